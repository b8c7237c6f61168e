#pragma once

// Colour helpers and guarded fills of the styled-text items: a rectangle that shrank to nothing
// draws nothing (the drawer would take it with its corners swapped).

#include "graphics/MDrawer.h"

#include <algorithm>

namespace STMLDrawing {

inline bool IsEmpty(const MRectT<int>& rect)
{
    return rect.left > rect.right || rect.top > rect.bottom;
}

inline int Largest(MColor colour)
{
    return std::max({int{colour.Red}, int{colour.Green}, int{colour.Blue}});
}

/// R, G and B replaced by 255 minus themselves; alpha kept.
inline MColor Inverted(MColor colour)
{
    return MColor(static_cast<uint8_t>(255 - colour.Red), static_cast<uint8_t>(255 - colour.Green),
                  static_cast<uint8_t>(255 - colour.Blue), colour.Alpha);
}

inline void Fill(MDrawer& drawer, const MRectT<int>& rect, MColor colour)
{
    if (!IsEmpty(rect))
        drawer.FillRectangle(rect, colour, MColorOp::AlphaBlend);
}

inline void Outline(MDrawer& drawer, const MRectT<int>& rect, MColor colour)
{
    if (!IsEmpty(rect))
        drawer.Rectangle(rect, colour, MColorOp::AlphaBlend);
}

inline void Gradient(MDrawer& drawer, const MRectT<int>& rect, MColor first, MColor second)
{
    if (!IsEmpty(rect))
        drawer.FillRectangleGradient(rect, first, second, MOrientation::Vertical, MColorOp::AlphaBlend);
}

} // namespace STMLDrawing
