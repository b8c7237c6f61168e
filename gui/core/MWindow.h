#pragma once

#include "gui/core/MControl.h"

class MLayout;

/// A plain window: a control made under the module's root control, then given a platform window.
class MWindow : public MControl
{
public:
    /// A control under parent (the desktop makes it top-level), not yet a window.
    MWindow(MControl& parent, const MStringT<60>& name) : MControl(parent, name) {}
    ~MWindow() override = default;
};

/// A borderless window of controls shown as a pop-up menu. Each item control carries its id as
/// tag 0 and has OnItemClick bound to its click event; a click stores the id as ModalResult,
/// closes the menu and raises OnMenuItem with the id as value.
class MWindowMenu : public MWindow
{
public:
    /// A menu window owned by owner's window.
    MWindowMenu(MControl& owner, const MStringT<60>& id);

    /// The control a menu window is made under: the GUI module's root control.
    static MControl& GetMenuParent(MControl& owner);
    /// Turns menu, made under GetMenuParent(owner), into a captionless menu window owned by
    /// owner's window that closes when it loses the activation, and initialises it.
    static void MakeMenuWindow(MControl& menu, MControl& owner);

    /// Places the menu at the mouse, kept on its screen, and shows it modally without a loop.
    void ShowMenu();
    /// The click handler of the items.
    void OnItemClick(MOnNotifyParams& params);
    /// Ends the menu with the item id.
    virtual void MenuItemClick(long long id);

    /// Raised through the global event processor after an item was chosen; value the item id.
    MEvent<MOnNotifyParams> OnMenuItem;
};

/// Lifts a control out of its parent into a window of its own, and puts it back.
struct MShowControlAsWindow
{
    /// Shows control as a window owned by owner's window, titled caption (or its own caption).
    void Show(MControl& control, MControl& owner, const MStringT<60>& caption);
    /// Puts the shown control back where it was, remembering the window's rectangle.
    void Hide();

    MControl* ShownControl = nullptr;
    MControl* OriginalParent = nullptr;
    MLayout* OriginalLayout = nullptr;
    int32_t OriginalLayoutIndex = -1;
    uint8_t WasClientLayoutControl = 0;
    uint8_t WasVisible = 0;
    int32_t SavedControlType = 0;
    int32_t SavedCaptionType = 0;
    uint8_t HasWindowRect = 0;
    MRectT<int> WindowRect{0, 0, -1, -1};
};
