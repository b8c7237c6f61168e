#pragma once

// The line members of MBitmap, one instance per colour operation; include where a line
// template is instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "graphics/detail/LineWalk.h"

#include <algorithm>

template <class Op>
void MBitmap::Line(MVector2DT<int> from, MVector2DT<int> to, Op op)
{
    if (GetPixels() == nullptr)
        return;
    LineWalk::DrawLine(GetClipRect(), from, to,
                       [&](int x, int y, unsigned coverage) { op.Paint(GetRow(y)[x], coverage); });
}

template <class Op>
void MBitmap::LineF(MVector2DT<double> from, MVector2DT<double> to, Op op)
{
    if (GetPixels() == nullptr)
        return;
    // Coverage 0 is skipped by the walk, so Copy, Overlay and Average write only where it reaches.
    LineWalk::DrawLineF(GetClipRect(), from, to,
                        [&](int x, int y, unsigned coverage) { op.Paint(GetRow(y)[x], coverage); });
}

template <class Op>
void MBitmap::VLine(int x, int y1, int y2, Op op)
{
    const MRectT<int> clip = GetClipRect();
    if (GetPixels() == nullptr || x < clip.left || x > clip.right)
        return;
    const int top = std::max(clip.top, std::min(y1, y2));
    const int bottom = std::min(clip.bottom, std::max(y1, y2));
    for (int y = top; y <= bottom; ++y)
        op.Paint(GetRow(y)[x], 255); // full coverage: the weight is the colour's alpha
}
