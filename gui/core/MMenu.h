#pragma once

#include "gui/content/MContent.h"
#include "gui/core/MWindow.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MList.h"
#include "kernel/MTagSet.h"

#include <cstdint>
#include <functional>

class MButton;
class MDrawer;
class MMenuBase;

/// One row of a pop-up menu: its look (a content, normally one table row of mark-up with an
/// icon cell and a text cell), the id the menu reports when the row is chosen, an optional
/// sub-menu opened beside it, and its own queued OnChosen. GUI thread only.
class MMenuItem : public MEventTarget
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

    /// The row's look, the same for every state.
    virtual MContent GetContent() { return Content; }
    /// The content's minimal height measured for list (the width is not used).
    virtual int GetItemHeight(MControl& list, int width);

    bool IsEnabled() const { return Enabled; }
    void SetEnabled(bool enabled) { Enabled = enabled; }
    /// Gives the row a sub-menu, owned (deleted with the row) when owns is set.
    void SetSubMenu(MMenuBase* menu, bool owns);

    /// The two-line row mark-up: the title escaped and bold, the description as mark-up.
    static MStringT<60> GetMenuSTML(MStringT<60> title, const MStringT<60>& description, MStdIcon::Enum icon,
                                    char bold);
    /// The one-line row mark-up; bold opens a bold run that lasts to the end of the cell.
    static MStringT<60> GetMenuSTML(MStringT<60> title, MStdIcon::Enum icon, char bold);

    long long Id = 0;
    MMenuBase* SubMenu = nullptr;
    uint8_t OwnsSubMenu = 0;
    MContent Content;
    /// Queued when the menu executes this row; the item itself is the sender.
    MEvent<MOnNotifyParams> OnChosen;
    MTagSet<8> Tags;
    bool Enabled = true;
    /// Shown only while the menu's ItemChecks is on: 0 off, 1 on, 2 grayed.
    uint8_t Check = 0;
    /// The row shows a check box while the menu's ItemChecks is on.
    bool CheckBox = true;
};

/// A pop-up menu: rows of menu items in a top-level window of its own, laid out in columns that
/// fit the screen, opened at the mouse and shifted into the screen. The row under the mouse or
/// moved to by the keys is current; a row with a sub-menu opens it beside itself; releasing the
/// left button on a command row, Return or Space chooses it: the chain of menus closes and the
/// root queues OnItemChosen with the row's id. Escape, the "Close" button below the rows, or
/// activating a window outside the chain, closes the chain without a choice (chosen id -1); a
/// menu with an owner tells it through a Notify event (sender the menu, value the result). Hidden menus stay alive; the GUI
/// module deletes its current pop-up when the next replaces it. GUI thread only.
class MMenuBase : public MWindowMenu
{
public:
    /// A menu window under the GUI module's root, owned by parent's window.
    MMenuBase(MControl& parent, const MStringT<60>& name);
    ~MMenuBase() override;

    /// Rows in display order.
    virtual int GetItemCount() const = 0;
    virtual MMenuItem* GetItem(int row) = 0;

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
    void ShowSubMenuByIndex(int row);
    /// Acts on the current row: opens its sub-menu or chooses it.
    void ExecuteSelected();
    /// Closes the chain from this menu down and ends it with result.
    void CloseMenuWindows(MModalValue::Enum result);
    /// The menu window lost the activation to activated (null: to no window of the chain).
    void OnDeactivate(MControl* activated);
    /// The root of the chain this menu belongs to.
    MMenuBase& GetRoot();

    /// Makes row current (clamped to the rows, -1 for none) and queues OnSelect on a change.
    void SetCurrentRow(int row);
    /// Makes the row under a window point current; the row, -1 when none.
    int SelectRowAt(MVector2DT<int> windowPoint);
    /// The row under a point in control coordinates; -1 when none.
    int GetRowAt(MVector2DT<int> point);
    /// The rectangle of a row in control coordinates, moved up by the scrolled pixels.
    MRectT<int> GetItemRect(int row) const;
    /// Scrolls so that row is whole in view.
    void EnsureVisible(int row);
    /// Scrolls by pixels (positive: down), kept within the rows.
    void ScrollBy(int pixels);
    /// The height of all rows of the columns, in pixels.
    int GetRowsHeight() const;
    /// Paints a row's content (and its sub-menu arrow) into rect.
    void PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect, bool selected, int row);
    void OnSelectMenuItem(MOnNotifyParams& params);

    void GetMinimalClientAreaSize(int& width, int& height) override;
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    void Paint(MDrawer& drawer) override;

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
    /// Columns; callers may preset more than the rows need.
    int32_t ColumnCount = 1;
    int32_t RowHeight = 0;
    int32_t CurrentRow = -1;
    /// Rows show their check boxes, as a list box's with item checks; off by default.
    uint8_t ItemChecks = 0;
    int32_t CheckBoxSize = 0;
    int32_t CheckBoxSpacing = 4;
    /// Pixels scrolled off the top: a menu with more rows than fit on the screen in the columns
    /// that fit beside each other scrolls to the current row, and with the wheel.
    int32_t ScrollTop = 0;
    /// Queued when the chain closed with a choice; the value is the chosen id.
    MEvent<MOnNotifyParams> OnItemChosen;
    /// Queued when the current row changed.
    MEvent<MOnNotifyParams> OnSelect;
    /// Run with the chosen id from OnItemChosen (the module's pop-up menus use it).
    std::function<void(int64_t)> ChoiceHandler;
    /// "Close" below the rows: a click closes the chain without a choice.
    MButton* CloseButton = nullptr;

private:
    /// Closes the whole chain without a choice (Escape, the Close button, a click elsewhere).
    void CancelChain();
    void OnCloseButton(MOnClickParams& params);
    void OnChoiceHandler(MOnNotifyParams& params);
    /// Hides the open sub-menu chain below this menu.
    void HideSubMenuChain();
    bool IsBelow(const MControl* window) const;
    bool IsAbove(const MControl* window) const;
    int KeyDown(const MSystemEventParams& params);
};

/// A pop-up menu over an owned list of rows of type Item (MMenuItem or a kind of it).
template <class Item>
class MMenuT : public MMenuBase
{
public:
    MMenuT(MControl& parent, const MStringT<60>& name) : MMenuBase(parent, name) {}
    ~MMenuT() override
    {
        // Rows may own sub-menus: they go before the window does.
        HideSubMenuChainOnDestroy();
        Items.Clear();
    }

    int GetItemCount() const override { return Items.GetCount(); }
    MMenuItem* GetItem(int row) override { return row >= 0 && row < Items.GetCount() ? Items[row] : nullptr; }

    /// The rows, owned.
    MList<Item, 0> Items;

private:
    void HideSubMenuChainOnDestroy()
    {
        OpenSubMenu = nullptr;
        ChosenItem = nullptr;
    }
};

/// The menu every control uses: rows of MMenuItem, definitions and separators.
class MMenu : public MMenuT<MMenuItem>
{
public:
    MMenu(MControl& parent, const MStringT<60>& name) : MMenuT<MMenuItem>(parent, name) {}

    /// Appends the "item" children as rows; an "item" with "item" children gets a sub-menu.
    void LoadDefinition(MXmlItem& element) override;
    /// Appends a disabled line row, but only after another row.
    void AddSeparator();
    /// Appends a one-line row and returns it.
    MMenuItem& AddItem(const MStringT<60>& title, MStdIcon::Enum icon, long long id);
};
