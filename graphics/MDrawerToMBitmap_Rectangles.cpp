/*
 * Draws outlines, solid fills and two-colour gradients into the target bitmap, after putting the
 * rectangle's corners in order. A fill that replaces the old pixels outright takes a block fill,
 * the others run the operation's template. A gradient goes to the base class's default, which
 * comes back to FillRectangle once for each strip.
 */
#include "graphics/MBitmap_Rectangles.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/detail/DrawGuard.h"

#include <algorithm>
#include <cstdint>

namespace {

// Orders each axis by itself: {9, 2, 3, 8} becomes {3, 2, 9, 8}.
MRectT<int> Normalised(MRectT<int> r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

} // namespace

void MDrawerToMBitmap::Rectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    rect = Normalised(rect);
    RunDrawGuarded("MDrawerToMBitmap::Rectangle",
                   [&] { MColorOp::Dispatch(op, colour, [&](auto o) { target->Rectangle(rect, o); }); });
}

void MDrawerToMBitmap::FillRectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    rect = Normalised(rect);
    RunDrawGuarded("MDrawerToMBitmap::FillRectangle", [&] {
        // Opaque fills write all four bytes in one block fill, which marks the bitmap changed.
        if (op == MColorOp::Copy || (op == MColorOp::AlphaBlend && colour.Alpha == 255)) {
            target->FillRectangleFast(rect, colour);
            return;
        }
        MColorOp::Dispatch(op, colour, [&](auto o) { target->FillRectangle(rect, o); });
    });
}

void MDrawerToMBitmap::FillRectangleGradient(MRectT<int> rect, MColor first, MColor second,
                                             MOrientation::Enum orientation, MColorOp::Enum op)
{
    // Only asks whether there is anything to draw into; FillRectangle looks the target up again
    // for its strip.
    if (GetDrawableTarget() == nullptr)
        return;
    rect = Normalised(rect);
    RunDrawGuarded("MDrawerToMBitmap::FillRectangleGradient",
                   [&] { FillRectangleGradientDefault(rect, first, second, orientation, op); });
}
