#include "gui/controls/MValueControlMenus.h"

#include "gui/core/MControl.h"

MWindowsModule* MValueControlMenus::ModuleOf(MControl& control)
{
    MControl* window = control.Window;
    return window != nullptr && window->Module != nullptr ? window->Module : control.Module;
}

void MValueControlMenus::ShowPopup(MControl& control, const std::vector<MPopupMenuItem>& items, int columns,
                                   std::function<void(int64_t)> onItem)
{
    MWindowsModule* module = ModuleOf(control);
    if (module == nullptr)
        return;
    auto alive = std::make_shared<MControlWatch>(&control);
    module->ShowPopupMenu(control, items, columns, [alive, onItem = std::move(onItem)](int64_t id) {
        if (alive->IsAlive())
            onItem(id);
    });
}

void MValueControlMenus::ShowDefaultMenu(MControl& control, std::function<void(int64_t)> onItem)
{
    std::vector<MPopupMenuItem> items(1);
    items[0].Content = MContent(MStringT<60>("Default value"), MSet<char>(MContent::kValueTextFlags));
    items[0].Hint = "Resets the parameter to its default value.";
    items[0].Icon = MStdIcon::Reset;
    items[0].Id = 1;
    if (!control.HelpMessage.IsEmpty()) {
        MPopupMenuItem help;
        help.Content = MContent(MStringT<60>("Help"), MSet<char>(MContent::kValueTextFlags));
        help.Hint = "Displays information about the parameter.";
        help.Icon = MStdIcon::Help;
        help.Id = 2;
        items.push_back(help);
    }
    ShowPopup(control, items, 0, std::move(onItem));
}
