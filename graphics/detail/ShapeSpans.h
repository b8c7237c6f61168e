#pragma once

#include "kernel/MRectT.h"

#include <algorithm>
#include <cstdint>

// Pixel, row and column painting at a coverage for the shape templates. Positions come in 64
// bits, so a shape's own arithmetic (corner centres, offsets, far ends) never overflows; each
// helper clips against the bitmap's clip rectangle before a position becomes an index.
namespace ShapeSpans {

inline bool Inside(const MRectT<int>& clip, int64_t x, int64_t y)
{
    return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

/// One pixel at the coverage, skipped outside the clip.
template <class Bitmap, class Op>
void Pixel(Bitmap& bitmap, const MRectT<int>& clip, int64_t x, int64_t y, unsigned coverage, const Op& op)
{
    if (Inside(clip, x, y))
        op.Paint(bitmap.GetRow(static_cast<int>(y))[x], coverage);
}

/// Row y from column from to column to (inclusive; nothing when to < from) at full coverage.
template <class Bitmap, class Op>
void Row(Bitmap& bitmap, const MRectT<int>& clip, int64_t y, int64_t from, int64_t to, const Op& op)
{
    if (y < clip.top || y > clip.bottom)
        return;
    from = std::max<int64_t>(from, clip.left);
    to = std::min<int64_t>(to, clip.right);
    if (from > to)
        return;
    auto* row = bitmap.GetRow(static_cast<int>(y));
    // Full coverage: the weight is the colour's alpha for the whole run. An operator without a
    // span form (a test's recorder) is applied pixel by pixel.
    if constexpr (requires { Op::BlendSpan(row, 1, op.color, 0u); }) {
        Op::BlendSpan(row + from, static_cast<int>(to - from + 1), op.color, op.color.Alpha);
    } else {
        for (int64_t x = from; x <= to; ++x)
            op.Paint(row[x], 255);
    }
}

/// Column x from row from to row to (inclusive; nothing when to < from) at full coverage.
template <class Bitmap, class Op>
void Column(Bitmap& bitmap, const MRectT<int>& clip, int64_t x, int64_t from, int64_t to, const Op& op)
{
    if (x < clip.left || x > clip.right)
        return;
    from = std::max<int64_t>(from, clip.top);
    to = std::min<int64_t>(to, clip.bottom);
    for (int64_t y = from; y <= to; ++y)
        op.Paint(bitmap.GetRow(static_cast<int>(y))[x], 255);
}

} // namespace ShapeSpans
