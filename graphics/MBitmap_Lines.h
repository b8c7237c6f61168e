#pragma once

// The line members of MBitmap, one instance per colour operation; include where a line
// template is instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "graphics/detail/LineWalk.h"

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
