#pragma once

// The rectangle members of MBitmap, one instance per colour operation; include where a
// rectangle template is instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MBitmap_Lines.h"
#include "graphics/MColorOp.h"

#include <algorithm>

template <class Op>
void MBitmap::Rectangle(const MRectT<int>& rect, Op op)
{
    if (GetPixels() == nullptr)
        return;
    const MRectT<int> clip = GetClipRect();
    const int left = std::min(rect.left, rect.right);
    const int right = std::max(rect.left, rect.right);
    // Each edge is clipped on its own; a one-row or one-column outline is painted twice there.
    const auto row = [&](int y) {
        if (y < clip.top || y > clip.bottom)
            return;
        const int x1 = std::max(clip.left, left);
        const int x2 = std::min(clip.right, right);
        for (int x = x1; x <= x2; ++x)
            op.Paint(GetRow(y)[x], 255);
    };
    row(rect.top);
    row(rect.bottom);
    if (int64_t{rect.bottom} - rect.top >= 2) {
        VLine(rect.left, rect.top + 1, rect.bottom - 1, op);
        VLine(rect.right, rect.top + 1, rect.bottom - 1, op);
    }
}

template <class Op>
void MBitmap::FillRectangle(MRectT<int> rect, Op op)
{
    if (GetPixels() == nullptr || ClipRectangle(rect))
        return;
    // Full coverage everywhere: the weight is the colour's alpha for the whole block.
    const unsigned weight = op.color.Alpha;
    const int count = rect.right - rect.left + 1;
    for (int y = rect.top; y <= rect.bottom; ++y)
        Op::BlendSpan(GetRow(y) + rect.left, count, op.color, weight);
}
