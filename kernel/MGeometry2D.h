#pragma once

#include "kernel/MRectT.h"
#include "kernel/MVector2DT.h"

/// Static geometry helpers shared by the drawers.
class MGeometry2D
{
public:
    /// Clips the segment a-b to the inclusive rectangle in place, one outcode pass; afterwards
    /// a.x <= b.x (the points may be exchanged). False when nothing is left or the rectangle is
    /// empty. Intermediate products are 64-bit, divisions truncate toward zero.
    static bool ClipLine(const MRectT<int>& rect, MVector2DT<int>& a, MVector2DT<int>& b);
    /// The same in double precision without truncation; false for a rectangle narrower or lower
    /// than 1e-10.
    static bool ClipLine(const MRectT<double>& rect, MVector2DT<double>& a, MVector2DT<double>& b);
};
