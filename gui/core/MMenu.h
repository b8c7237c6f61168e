#pragma once

#include "gui/content/MContent.h"
#include "gui/controls/MListBox.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MList.h"
#include "kernel/MTagSet.h"

#include <cstdint>
#include <functional>

class MButton;
class MDrawer;
class MMenuBase;

/// One row of a pop-up menu, a list-box item: its look (a content, normally one table row of
/// mark-up with an icon cell and a text cell), the id the menu reports when the row is chosen, an
/// optional sub-menu opened beside it, and its own queued OnChosen. Its check box shows only
/// while the menu's item checks are on. GUI thread only.
class MMenuItem : public MEventTarget, public MListBoxItemWithFeatures
{
public:
    /// A two-line row: bold title over a dimmed description (mark-up allowed in it).
    MMenuItem(const MStringT<60>& title, const MStringT<60>& description, MStdIcon::Enum icon, long long id);
    /// A one-line row; icon -1 for none.
    MMenuItem(const MStringT<60>& title, MStdIcon::Enum icon, long long id, char bold);
    /// A row showing content as it is.
    MMenuItem(const MContent& content, long long id);
    /// Deletes the sub-menu when it owns it.
    ~MMenuItem() override;
    MMenuItem(const MMenuItem&) = delete;
    MMenuItem& operator=(const MMenuItem&) = delete;

    /// The row's look, shared, the same for every state.
    MContent GetContent(MListBox&, MListItemState::Set) override { return Content; }
    /// The content's minimal height in list's style; the width and state are not used.
    int GetItemHeight(MListBox& list, int width, MListItemState::Set state) override;

    /// Gives the row a sub-menu, owned (deleted with the row) when owns is set.
    void SetSubMenu(MMenuBase* menu, bool owns);

    /// The two-line row mark-up: the title escaped and bold, the description as mark-up.
    static MStringT<60> GetMenuSTML(MStringT<60> title, const MStringT<60>& description, MStdIcon::Enum icon,
                                    char bold);
    /// The one-line row mark-up; bold opens a bold run that lasts to the end of the cell.
    static MStringT<60> GetMenuSTML(MStringT<60> title, MStdIcon::Enum icon, char bold);

    long long Id = 0;
    /// Numbers the rows the process makes, never twice: tells this row from one made later at
    /// its address once it is freed.
    const uint64_t Serial = MakeSerial();
    MMenuBase* SubMenu = nullptr;
    uint8_t OwnsSubMenu = 0;
    MContent Content;
    /// Queued when the menu executes this row; the item itself is the sender.
    MEvent<MOnNotifyParams> OnChosen;
    MTagSet<8> Tags;

    /// A number the process has not given before: the serials of menu rows and menu-bar items.
    static uint64_t MakeSerial();
};

/// A pop-up menu: a list box in a top-level window of its own whose rows are menu items, laid
/// out in columns that fit the screen, opened at the mouse and shifted into the screen. The list
/// box keeps the current row (moved by the mouse, which skips disabled rows, and by the keys),
/// paints the rows through the style's item painter and scrolls a menu longer than the screen.
/// A row with a sub-menu opens it beside itself once current; releasing the left button on a
/// command row, Return or Space chooses it: the chain of menus closes and the root queues
/// OnItemChosen with the row's id. Escape, the "Close" button below the rows, or activating a
/// window outside the chain, closes the chain without a choice (chosen id -1); a menu with an
/// owner tells it through a Notify event (sender the menu, value the result). Hidden menus stay
/// alive; the GUI module deletes its current pop-up when the next replaces it. Every row of a
/// menu is an MMenuItem. GUI thread only.
class MMenuBase : public MListBox
{
public:
    /// A menu window under the GUI module's root, owned by parent's window; no provider yet.
    MMenuBase(MControl& parent, const MStringT<60>& name);
    ~MMenuBase() override;

    /// The row's item; null for an invalid row.
    MMenuItem* GetItem(int row) const { return static_cast<MMenuItem*>(MListBox::GetItem(row)); }

    /// Takes styleSource's style (the pointer value -1 keeps the menu's own), sizes the menu
    /// and places it at the mouse; clears the run state.
    void PrepareForDisplay(MControl* styleSource);
    /// PrepareForDisplay with the menu's own style, ShowModal (it does not block) and an
    /// immediate paint.
    void Popup();
    /// Paints the shown window now instead of at the next frame.
    void PaintNow();
    /// Sizes and shows the menu, not modal, at a screen point as the drop-down of owner.
    void ShowMenu(int x, int y, MControl* owner);
    /// Shows subMenu beside row, or only closes the open sub-menu chain with null.
    void ShowSubMenu(MMenuBase* subMenu, int row);
    /// ShowSubMenu with the row's sub-menu, or none for a disabled row; nothing for an invalid row.
    void ShowSubMenuByIndex(int row);
    /// Acts on the current row: opens its sub-menu or chooses it.
    void ExecuteSelected();
    /// Closes the chain from this menu down and ends it with result.
    void CloseMenuWindows(MModalValue::Enum result);
    /// The menu window lost the activation to activated (null: to no window of the chain).
    void OnDeactivate(MControl* activated);
    /// The root of the chain this menu belongs to.
    MMenuBase& GetRoot();
    /// Bound to OnSelect: opens the current row's sub-menu, or closes the open one.
    void OnSelectMenuItem(MOnNotifyParams& params);

    void GetMinimalClientAreaSize(int& width, int& height) override;
    int Event(const MSystemEventParams& params) override;
    /// "link" over a row, "no" elsewhere.
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    /// The row's content after the room of the sub-menu arrow, which rows with a sub-menu show.
    void PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect, uint8_t controlState,
                          int index) override;
    /// The list box's click, then a left-button release chooses the row.
    void OnItemClick(const MSystemEventParams& params, int index) override;

    /// Places the window with its current size at point, shifted into the screen holding it.
    void PlaceAt(MVector2DT<int> point);

    MMenuItem* ChosenItem = nullptr;
    /// The chosen row's id; -1 while the menu closed without a choice (or has not closed).
    int64_t ChosenId = -1;
    uint8_t HasSubMenus = 0;
    MMenuBase* OpenSubMenu = nullptr;
    MMenuBase* ParentMenu = nullptr;
    /// The control whose drop-down this menu is (a menu bar); told when it closes.
    MControl* Owner = nullptr;
    int32_t ArrowSpacing = 12;
    /// Rows in one column at their natural size instead of columns fitted to the screen.
    uint8_t OneColumn = 0;
    /// Hides the open sub-menu chain below this menu; the menu itself stays.
    void HideSubMenuChain();
    /// Queued when the chain closed with a choice; the value is the chosen id.
    MEvent<MOnNotifyParams> OnItemChosen;
    /// Run with the chosen id from OnItemChosen (the module's pop-up menus use it).
    std::function<void(int64_t)> ChoiceHandler;
    /// "Close" below the rows: a click closes the chain without a choice.
    MButton* CloseButton = nullptr;

private:
    /// Closes the whole chain without a choice (Escape, the Close button, a click elsewhere).
    void CancelChain();
    void OnCloseButton(MOnClickParams& params);
    void OnChoiceHandler(MOnNotifyParams& params);
    bool IsBelow(const MControl* window) const;
    bool IsAbove(const MControl* window) const;
    int KeyDown(const MSystemEventParams& params);
};

/// A pop-up menu over an owned list L of rows (MMenuItem or a kind of it): the menu owns its
/// provider, the provider the list, the list the rows.
template <class L>
class MMenuT : public MListBoxWithListT<MListBoxItemProvider_FromList<L>, MMenuBase>
{
public:
    MMenuT(MControl& parent, const MStringT<60>& name)
        : MListBoxWithListT<MListBoxItemProvider_FromList<L>, MMenuBase>(parent, name)
    {}
};

/// The menu every control uses: rows of MMenuItem, definitions and separators.
class MMenu : public MMenuT<MList<MMenuItem, 0>>
{
public:
    MMenu(MControl& parent, const MStringT<60>& name) : MMenuT(parent, name) {}

    /// The list-box attributes, then the "item" children as rows; an "item" with "item" children
    /// gets a sub-menu.
    void LoadDefinition(MXmlItem& element) override;
    /// Appends a disabled line row, but only after another row.
    void AddSeparator();
    /// Appends a one-line row and returns it.
    MMenuItem& AddItem(const MStringT<60>& title, MStdIcon::Enum icon, long long id);
};
