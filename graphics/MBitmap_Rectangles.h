#pragma once

// The rectangle members of MBitmap, one instance per colour operation; include where a
// rectangle template is instantiated.

#include "graphics/MBitmap.h"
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
    const auto column = [&](int x) {
        if (int64_t{rect.bottom} - rect.top < 2 || x < clip.left || x > clip.right)
            return;
        const int y1 = std::max(clip.top, rect.top + 1);
        const int y2 = std::min(clip.bottom, rect.bottom - 1);
        for (int y = y1; y <= y2; ++y)
            op.Paint(GetRow(y)[x], 255);
    };
    row(rect.top);
    row(rect.bottom);
    column(rect.left);
    column(rect.right);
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
