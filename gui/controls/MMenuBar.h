#pragma once

#include "gui/content/MContent.h"
#include "gui/core/MControl.h"
#include "gui/core/MMenu.h"
#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MList.h"
#include "kernel/MTagSet.h"

#include <cstdint>
#include <deque>
#include <memory>

/// A horizontal row of items in a window, each showing a content and optionally dropping down a
/// pop-up menu under itself. A click opens the menus; while they are open, the mouse along the
/// bar and Left and Right switch from one item's menu to the next. A choice in a menu, or a
/// click on an item without menu, is queued as OnMenu. The bar owns its items; an item owns its
/// menu or borrows it. A borrowed menu that dies first leaves its items without a menu (each item
/// keeps a corrector in the menu's tag set). The items' menus are never modal: the bar shows and
/// hides them and they tell it when they close. GUI thread only.
template <class M>
class MMenuBarT : public MControl
{
public:
    class Item;

    /// Lives in a menu's tag set for one item built on that menu; when the menu dies, the item
    /// is left without a menu.
    class ItemCorrector final : public MAttachedObject
    {
    public:
        explicit ItemCorrector(Item& item) : mItem(&item) {}
        ~ItemCorrector() override;
        const Item* GetItem() const { return mItem; }

    private:
        Item* mItem;
    };

    /// One item of the bar.
    class Item : public MEventTarget
    {
    public:
        /// Bits of Flags.
        enum : uint8_t
        {
            OwnsMenu = 1,
            Enabled = 2
        };

        /// Shows content (shared); menu (may be null) drops down under it, deleted with the item
        /// when ownsMenu is set. Throws the tag set's MException (code 0), storing nothing, when
        /// the menu's tag set has no free slot for the item's corrector.
        Item(MContent content, M* menu, char ownsMenu, char enabled);
        /// Deletes an owned menu; takes its corrector out of a borrowed one.
        ~Item() override;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        bool IsEnabled() const { return (Flags & Enabled) != 0; }

        MContent Content;
        /// The drop-down menu; null makes the item a command.
        M* Menu = nullptr;
        uint8_t Flags = 0;
        /// The content's size, set by ComputeItemSizes.
        int32_t Width = 0;
        int32_t Height = 0;
        /// For the owner; an owned object is deleted with the item.
        MAttachedValue UserObject;
        /// Numbers the items the process makes, never twice: tells this item from one made later
        /// at its address once it is freed.
        const uint64_t Serial = MMenuItem::MakeSerial();
        /// Queued when the item, having no menu, is clicked; the item is the sender.
        MEvent<MOnNotifyParams> OnChosen;
    };

    /// The tag under which items keep their correctors in a menu's tag set.
    static constexpr int32_t kCorrectorTag = MMakeTag("MbIC");

    /// An empty bar of control type "menubar", kept at its minimal height by layouts.
    MMenuBarT(MControl& parent, const MStringT<60>& name);
    /// Drops queued OnMenu records, then deletes the items and with them their owned menus.
    ~MMenuBarT() override;

    /// Paints the content of the item at index into rect with the drawer's state set to state.
    virtual void PaintItemContent(MDrawer& drawer, int index, MRectT<int> rect, MControlState::Set state);

    int GetCount() const { return Items.GetCount(); }
    /// Measures every item's content; a plastic content lower than height takes that height.
    void ComputeItemSizes(int height);
    /// The item whose span holds x while y lies in the client area (control coordinates); the
    /// lowest index where items overlap; -1 for none.
    int GetItemAtPos(int x, int y);
    /// The horizontal span of the item at index (control coordinates, inclusive).
    MRectT<int> GetItemSpan(int index);
    /// Highlights the item at index (-1, or any index that is no item, for none), hiding the
    /// menu shown so far and showing the new one while the menus are open.
    void SetSelected(int index);
    /// Shows the menu of the item at index below it, when the menus are open and the item is
    /// enabled and has one.
    void ShowSubMenu(int index);
    /// True while the selected item's menu is shown.
    bool IsMenuShown() const { return mMenuShown != 0; }

    void GetMinimalClientAreaSize(int& width, int& height) override;
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    int Event(const MSystemEventParams& params) override;
    /// "link" over an enabled item, otherwise the control's cursor.
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;

    /// The bar's items, left to right; owned.
    MList<Item> Items;
    /// The highlighted item; -1 for none.
    int32_t Selected = -1;
    /// The bar is in the mode in which the selected item's menu is shown.
    uint8_t MenusOpen = 0;
    /// Queued when a menu of the bar closes with a choice (the menu and its chosen MMenuItem), or
    /// when an item without menu is clicked (no menu, the Item); the bar is the sender. A record
    /// whose menu has died by the time it runs is dropped.
    MEvent<MOnMenuParams> OnMenu;

private:
    struct Metrics
    {
        int L = 0;
        int R = 0;
        int O = 0;
    };
    /// The style's item metrics, the overlap limited to what the items can share.
    Metrics GetItemMetrics();
    bool IsValid(int index) const { return index >= 0 && index < Items.GetCount(); }
    bool IsMenuOfBar(const MControl* sender) const;
    /// True for a window of the chain of one of the items' menus.
    bool IsMenuWindowOfBar(MControl* window) const;
    void HideMenu(M& menu);
    /// Queues OnMenu for item, a row of menu or (menu null) an item of the bar, whose Serial is
    /// serial.
    void QueueOnMenu(M* menu, MEventTarget* item, uint64_t serial);
    void OnQueuedMenu(MOnMenuParams& params);

    /// What a queued OnMenu record needs to know when it runs.
    struct QueuedMenu
    {
        /// Watches the menu: a record whose menu has died is dropped.
        std::unique_ptr<MControlWatch> Menu;
        /// The chosen row's or item's Serial: a record whose row or item has gone is dropped,
        /// even when another was made at its address.
        uint64_t Serial = 0;
    };

    uint8_t mMenuShown = 0;
    /// One per queued OnMenu record, oldest first.
    std::deque<QueuedMenu> mQueuedMenus;
    /// Whether item is still the row of menu (the item of the bar when menu is null) it was
    /// when its record was queued: found by address and by serial.
    bool StillHolds(M* menu, MEventTarget* item, uint64_t serial) const;
    MEvent<MOnMenuParams> mMenuRelay;
};

extern template class MMenuBarT<MMenu>;

/// The menu bar of definition XML ("menubar"): "item" children are its items, their own "item"
/// children the rows of their menus.
class MMenuBar : public MMenuBarT<MMenu>
{
public:
    MMenuBar(MControl& parent, const MStringT<60>& name) : MMenuBarT(parent, name) {}

    /// The control attributes, then one item per "item" child: its content attributes, and a
    /// menu it owns when it has "item" children. Every item is enabled.
    void LoadDefinition(MXmlItem& element) override;
};
