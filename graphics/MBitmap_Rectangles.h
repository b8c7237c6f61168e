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
    // The rows own the corners; a one-row outline is painted twice there.
    HLine(rect.left, rect.top, rect.right, op);
    HLine(rect.left, rect.bottom, rect.right, op);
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
