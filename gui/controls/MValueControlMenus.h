#pragma once

#include "gui/core/MWindows.h"

#include <functional>
#include <memory>

class MControl;

/// The menus value controls and check boxes share.
namespace MValueControlMenus {
/// The GUI module serving control's window; null when none.
MWindowsModule* ModuleOf(MControl& control);
/// Shows the default menu ("Default value", id 1, and with a help text "Help", id 2) through
/// the module's pop-up; the choice goes to onItem only while control lives.
void ShowDefaultMenu(MControl& control, std::function<void(int64_t)> onItem);
/// Shows a pop-up menu of items under control; the choice goes to onItem only while control
/// lives.
void ShowPopup(MControl& control, const std::vector<MPopupMenuItem>& items, int columns,
               std::function<void(int64_t)> onItem);
} // namespace MValueControlMenus
