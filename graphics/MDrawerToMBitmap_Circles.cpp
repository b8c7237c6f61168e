/*
 * Draws one-pixel circles and filled discs by handing centre and radius to the target bitmap's
 * templates for the chosen operation. Both calls look the target up first and raise a negative
 * radius to 0, so the templates receive a radius of 0 or more.
 */
#include "graphics/MBitmap_Circles.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/detail/DrawGuard.h"

#include <algorithm>

void MDrawerToMBitmap::Circle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    radius = std::max(radius, 0);
    RunDrawGuarded("MDrawerToMBitmap::Circle", [&] {
        MColorOp::Dispatch(op, colour, [&](auto o) { target->Circle(centre, radius, o); });
    });
}

void MDrawerToMBitmap::FillCircle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    radius = std::max(radius, 0);
    RunDrawGuarded("MDrawerToMBitmap::FillCircle", [&] {
        MColorOp::Dispatch(op, colour, [&](auto o) { target->FillCircle(centre, radius, o); });
    });
}
