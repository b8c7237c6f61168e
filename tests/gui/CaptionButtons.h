#pragma once

// Finds a window's own caption buttons as a user sees them. Test-only.

#include "gui/controls/MCaptionButton.h"
#include "gui/core/MControl.h"

#include <string>

/// The control of the window's own caption button of that ID (such as "ScaleUp"); null when it
/// has none.
inline MControl* FindCaptionButton(MControl& window, const std::string& id)
{
    for (MCaptionButton* button : window.UserCaptionButtons)
        if (button->ID.GetSTDString() == id)
            return button->ButtonControl;
    return nullptr;
}
