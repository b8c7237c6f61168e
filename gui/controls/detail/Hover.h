#pragma once

#include "gui/core/MControl.h"

namespace MGuiDetail {

/// Makes item (-1: none) the control's hovered one; repaints the control when it changed.
inline void SetHovered(MControl& control, int& hovered, int item)
{
    if (hovered == item)
        return;
    hovered = item;
    control.Invalidate();
}

} // namespace MGuiDetail
