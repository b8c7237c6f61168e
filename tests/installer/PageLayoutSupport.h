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
