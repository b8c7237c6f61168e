#pragma once

// The blit members of MBitmap, one instance per colour operation; include where a blit
// template is instantiated.

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"

#include <algorithm>
#include <cstdint>

template <class Op, class Source>
void MBitmap::BitBlt(MRectT<int> rect, Source& source, MVector2DT<int> sourcePos, Op op)
{
    // Both sides must hold RGBA pixels: a palette block is not four bytes per pixel.
    if (GetPixels() == nullptr || source.GetPixels() == nullptr || ClipBlockTransfer(rect, source, sourcePos))
        return;
    const int count = rect.right - rect.left + 1;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        MColor* target = GetRow(y) + rect.left;
        const MColor* from = source.GetRow(sourcePos.y + (y - rect.top)) + sourcePos.x;
        op.BlitSpan(target, from, count);
    }
}

// The narrowest pattern whose rows go to the operation's span form: below a vector step a
// call per run costs more than the pixels.
inline constexpr int64_t kMinPatternRun = 8;

template <class Op, class Source>
void MBitmap::PatBltFromRect(MRectT<int> rect, Source& source, MRectT<int> sourceRect, Op op, int originX,
                             int originY)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    // A pattern reaching outside the source is cut to it; the pixels left keep their places.
    int64_t ox = originX;
    int64_t oy = originY;
    if (sourceRect.left < 0) {
        ox -= sourceRect.left;
        sourceRect.left = 0;
    }
    if (sourceRect.top < 0) {
        oy -= sourceRect.top;
        sourceRect.top = 0;
    }
    sourceRect.right = std::min(sourceRect.right, source.GetWidth() - 1);
    sourceRect.bottom = std::min(sourceRect.bottom, source.GetHeight() - 1);
    const int64_t width = int64_t{sourceRect.right} - sourceRect.left + 1;
    const int64_t height = int64_t{sourceRect.bottom} - sourceRect.top + 1;
    if (width <= 0 || height <= 0 || ClipRectangle(rect))
        return;
    // The only divisions of a call: the phase of the first column and row, in 0 to width - 1.
    const auto phase = [](int64_t offset, int64_t period) { return ((offset % period) + period) % period; };
    const int firstColumn = sourceRect.left + static_cast<int>(phase(rect.left - ox, width));
    int row = sourceRect.top + static_cast<int>(phase(rect.top - oy, height));
    for (int y = rect.top; y <= rect.bottom; ++y, ++row) {
        if (row > sourceRect.bottom)
            row = sourceRect.top;
        MColor* target = GetRow(y);
        const MColor* pattern = source.GetRow(row);
        int column = firstColumn;
        if (width < kMinPatternRun) {
            // A narrow pattern (a one-pixel gradient strip) repeats too often for spans to pay.
            for (int x = rect.left; x <= rect.right; ++x) {
                op.Blit(target[x], pattern[column]);
                column = column == sourceRect.right ? sourceRect.left : column + 1;
            }
            continue;
        }
        // Whole runs of the pattern's row at a time, so the operation's span form does the work.
        for (int x = rect.left; x <= rect.right;) {
            const int count = std::min(rect.right - x + 1, sourceRect.right - column + 1);
            op.BlitSpan(target + x, pattern + column, count);
            x += count;
            column = sourceRect.left;
        }
    }
}

template <class Op>
void MBitmap::AlphaMask(MRectT<int> rect, MAlphaMask& mask, MVector2DT<int> maskPos, Op op)
{
    if (GetPixels() == nullptr || mask.GetData() == nullptr || ClipBlockTransfer(rect, mask, maskPos))
        return;
    // Every pixel of the block is handed to the rule, coverage 0 too (Copy writes there).
    const int count = rect.right - rect.left + 1;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        MColor* target = GetRow(y) + rect.left;
        const uint8_t* coverage = mask.GetRow(maskPos.y + (y - rect.top)) + maskPos.x;
        for (int i = 0; i < count; ++i)
            op.Paint(target[i], coverage[i]);
    }
}
