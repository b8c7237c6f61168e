#include "graphics/MBitmap_RoundRects.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/detail/DrawGuard.h"
#include "graphics/detail/RoundShapes.h"

#include <algorithm>
#include <cstdint>

void MDrawerToMBitmap::RoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    rect = rect.Ordered();
    // A negative radius would put the corner centres outside the rectangle.
    radius = std::max(radius, 0);
    RunDrawGuarded("MDrawerToMBitmap::RoundRectangle", [&] {
        MColorOp::Dispatch(op, colour, [&](auto o) { target->RoundRectangle(rect, radius, o); });
    });
}

void MDrawerToMBitmap::FillRoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    rect = rect.Ordered();
    // Half the shorter side, counted in 64 bits: a side may span the whole int range.
    radius = static_cast<int>(RoundShapes::LimitRadius(rect, radius).radius);
    RunDrawGuarded("MDrawerToMBitmap::FillRoundRectangle", [&] {
        MColorOp::Dispatch(op, colour, [&](auto o) { target->FillRoundRectangle(rect, radius, o); });
    });
}
