#pragma once

// The line members of MBitmap, one instance per colour operation; include where a line
// template is instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "graphics/detail/LineWalk.h"
#include "graphics/detail/ShapeSpans.h"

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
    if (GetPixels() != nullptr)
        ShapeSpans::Column(*this, GetClipRect(), x, std::min(y1, y2), std::max(y1, y2), op);
}

template <class Op>
void MBitmap::HLine(int x1, int y, int x2, Op op)
{
    if (GetPixels() != nullptr)
        ShapeSpans::Row(*this, GetClipRect(), y, std::min(x1, x2), std::max(x1, x2), op);
}
