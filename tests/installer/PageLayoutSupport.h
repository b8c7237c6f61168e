#pragma once

// Observing how often a page lays its window out, and comparing two pictures of it. Test-only.

#include "graphics/MBitmap.h"
#include "gui/core/MControl.h"

/// Counts the layouts of the window it stands in: a window layout initialises every visible
/// control, a tile's own layout only the tile's controls. Place it as a child of the window.
struct WindowLayoutProbe : MControl
{
    using MControl::MControl;
    void InitializeControl() override
    {
        ++Count;
        MControl::InitializeControl();
    }
    int Count = 0;
};

/// The pixels in which two pictures differ; -1 when their sizes do.
inline int DifferingPixels(const MBitmap& a, const MBitmap& b)
{
    if (a.GetSize() != b.GetSize())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            differing += a.GetItem(x, y) != b.GetItem(x, y);
    return differing;
}

/// How wide the run of columns is from the first to the last in which two pictures of one size
/// differ: what was drawn between them; 0 when nothing was.
inline int DifferingWidth(const MBitmap& before, const MBitmap& after)
{
    int left = after.GetWidth(), right = -1;
    for (int y = 0; y < after.GetHeight(); ++y)
        for (int x = 0; x < after.GetWidth(); ++x)
            if (after.GetItem(x, y) != before.GetItem(x, y)) {
                left = x < left ? x : left;
                right = x > right ? x : right;
            }
    return right >= left ? right - left + 1 : 0;
}

/// The control's rectangle in its window's coordinates, for cutting it out of a window picture.
inline MRectT<int> RectInWindow(const MControl& control)
{
    return {control.AbsolutePosition.x, control.AbsolutePosition.y,
            control.AbsolutePosition.x + control.Size.x - 1, control.AbsolutePosition.y + control.Size.y - 1};
}
