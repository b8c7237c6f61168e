#include "graphics/MBitmap_Rectangles.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/detail/DrawGuard.h"

#include <algorithm>
#include <cstdint>

namespace {

// The strip colour at weight w (0 to 255) between the two colours, every byte alike.
MColor GradientColor(MColor first, MColor second, int w)
{
    if (w == 0)
        return first;
    if (w == 255)
        return second;
    const auto mix = [w](int a, int b) { return static_cast<uint8_t>((b * w + a * (255 - w)) >> 8); };
    return MColor(mix(first.Red, second.Red), mix(first.Green, second.Green), mix(first.Blue, second.Blue),
                  mix(first.Alpha, second.Alpha));
}

} // namespace

void MDrawerToMBitmap::Rectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    rect = rect.Ordered();
    RunDrawGuarded("MDrawerToMBitmap::Rectangle",
                   [&] { MColorOp::Dispatch(op, colour, [&](auto o) { target->Rectangle(rect, o); }); });
}

void MDrawerToMBitmap::FillRectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    rect = rect.Ordered();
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
    if (GetDrawableTarget() == nullptr)
        return;
    rect = rect.Ordered();
    RunDrawGuarded("MDrawerToMBitmap::FillRectangleGradient", [&] {
        const MRectT<int> clip = GetClipRect();
        const bool columns = orientation == MOrientation::Horizontal;
        const int start = columns ? rect.left : rect.top;
        const int end = columns ? rect.right : rect.bottom;
        const int from = std::max(start, columns ? clip.left : clip.top);
        const int to = std::min(end, columns ? clip.right : clip.bottom);
        // Weights from the rectangle's own edge, so clipping hides strips without moving colours;
        // 64-bit, as a span of 2^31 pixels times 255 does not fit an int.
        int64_t span = int64_t{end} - start;
        if (span < 2)
            span = 1;
        for (int i = from; i <= to; ++i) {
            const int w = static_cast<int>(((int64_t{i} - start) * 255) / span);
            const MRectT<int> strip =
                columns ? MRectT<int>{i, rect.top, i, rect.bottom} : MRectT<int>{rect.left, i, rect.right, i};
            FillRectangle(strip, GradientColor(first, second, w), op);
        }
    });
}
