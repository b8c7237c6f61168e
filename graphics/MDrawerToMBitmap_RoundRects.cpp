#include "graphics/MBitmap_RoundRects.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/detail/DrawGuard.h"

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
    const int64_t shorter = std::min(int64_t{rect.right} - rect.left, int64_t{rect.bottom} - rect.top);
    radius = static_cast<int>(std::clamp<int64_t>(radius, 0, shorter / 2));
    RunDrawGuarded("MDrawerToMBitmap::FillRoundRectangle", [&] {
        MColorOp::Dispatch(op, colour, [&](auto o) { target->FillRoundRectangle(rect, radius, o); });
    });
}
