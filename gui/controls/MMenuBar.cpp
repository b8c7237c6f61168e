/*
 * Runs a horizontal menu bar: measures and paints its items, tracks the highlighted one and drives
 * the drop-down menus. Input reaches Event, which switches MenusOpen and calls SetSelected; that
 * hides the old menu, moves the highlight and has ShowSubMenu open the next one while the mode is
 * on. A closing menu reports back as a Notify event, and choices wait in a queue until
 * OnQueuedMenu has checked that their menu and item still exist. Spans, hits and painting rely on
 * widths that ComputeItemSizes has stored. Showing a menu may end the bar's life, so a watch
 * guards what follows.
 */
#include "gui/controls/MMenuBar.h"

#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "kernel/MEventProcessor.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <climits>

// --- Items ------------------------------------------------------------------------------------------

template <class M>
MMenuBarT<M>::ItemCorrector::~ItemCorrector()
{
    // Runs when the tag set lets go of the corrector, either because the menu dies or because the
    // item takes out its slot. The item still exists in both cases, so the write is valid.
    mItem->Menu = nullptr;
}

template <class M>
MMenuBarT<M>::Item::Item(MContent content, M* menu, char ownsMenu, char enabled) : Content(std::move(content))
{
    if (menu != nullptr) {
        // The slot is taken first: a full tag set throws before the item holds the menu.
        MAttachedValue& slot = menu->Tags.Add(kCorrectorTag);
        slot.SetObject(std::make_unique<ItemCorrector>(*this));
    }
    Menu = menu;
    Flags = static_cast<uint8_t>((ownsMenu != 0 ? OwnsMenu : 0) | (enabled != 0 ? Enabled : 0));
}

template <class M>
MMenuBarT<M>::Item::~Item()
{
    // Null for a command, and also after a borrowed menu has died first: its corrector went with
    // it, so no slot is left to clear.
    if (Menu == nullptr)
        return;
    if ((Flags & OwnsMenu) != 0) {
        // The menu's tag set deletes every corrector with it, this item's too.
        M* menu = Menu;
        delete menu;
        // The delete has run this item's corrector and so cleared Menu; going on to the loop would
        // read through null.
        return;
    }
    // A borrowed menu outlives the item: its corrector must not write into the freed item later.
    for (int i = 0; i < 16; ++i) {
        const MTagSlot& slot = Menu->Tags.GetSlot(i);
        if (slot.tag != kCorrectorTag)
            continue;
        const auto* corrector = dynamic_cast<const ItemCorrector*>(slot.value.GetObject());
        if (corrector != nullptr && corrector->GetItem() == this) {
            // Several items may share one borrowed menu, with correctors under the same tag, so
            // the item's address picks the slot. The loop must end here: removing the slot
            // destroys the corrector, which clears the Menu that another pass would use.
            Menu->Tags.RemoveSlot(i);
            break;
        }
    }
}

// --- Bar ----------------------------------------------------------------------------------------------

template <class M>
MMenuBarT<M>::MMenuBarT(MControl& parent, const MStringT<60>& name) : MControl(parent, name)
{
    ControlType = MControlType::MenuBar;
    LayoutRatio.y = 0;
    SetFlag(MControlFlags::HoverSensitive, true);
    // Choices go through this relay instead of straight to OnMenu, so that OnQueuedMenu can check
    // them at the moment they run.
    mMenuRelay.Add(this, &MMenuBarT::OnQueuedMenu);
}

template <class M>
MMenuBarT<M>::~MMenuBarT()
{
    // Pending events go first, along with the queue that mirrors them, so that none runs against a
    // half-destroyed bar.
    OnMenu.RemovePendingEvents();
    mMenuRelay.RemovePendingEvents();
    mQueuedMenus.clear();
    // A borrowed menu outlives the bar: shown, it would tell the dead bar when it closes.
    for (Item* item : Items) {
        if (item->Menu == nullptr || item->Menu->Owner != this)
            continue;
        // Cleared before the menu is hidden, so that closing it has no bar to notify. It also
        // makes a second item on the same menu skip it. An owned menu isn't hidden here because
        // its item deletes it.
        item->Menu->Owner = nullptr;
        if ((item->Flags & Item::OwnsMenu) == 0)
            HideMenu(*item->Menu);
    }
}

// Limits the overlap so that an item starts at least one pixel right of the one before. With L and
// R of 4 and a narrowest content of 10, the smallest item is 18 wide and the overlap at most 17.
// The result depends on the stored widths, so measure first. A negative overlap becomes 0.
template <class M>
typename MMenuBarT<M>::Metrics MMenuBarT<M>::GetItemMetrics()
{
    MStyle& style = GetWindowStyle();
    Metrics m;
    m.L = style.GetMetrics(MStyleMetrics::MenuBarLeftSize);
    m.R = style.GetMetrics(MStyleMetrics::MenuBarRightSize);
    m.O = style.GetMetrics(MStyleMetrics::MenuBarOverlapSize);
    // A style file's overlap as wide as an item would run the items backwards.
    int smallest = INT_MAX;
    for (const Item* item : Items)
        smallest = std::min(smallest, m.L + item->Width + m.R);
    if (smallest != INT_MAX)
        m.O = std::min(m.O, smallest - 1);
    m.O = std::max(m.O, 0);
    return m;
}

// Stores the content sizes without the style's L and R, which are added wherever spans are
// computed. A plastic content of 40 by 16 in a bar 24 high is stored with height 24 and the larger
// of 40 and its width at that height. Centring the content is a lasting side effect.
template <class M>
void MMenuBarT<M>::ComputeItemSizes(int height)
{
    MMeasuringDrawer measuring(*this);
    MDrawer& drawer = measuring.Get();
    for (Item* item : Items) {
        MContentData& data = item->Content.MakeWritable();
        data.Alignment = MAlignment::Center;
        int width = 0;
        int contentHeight = 0;
        data.GetSize(item->Content, drawer, width, contentHeight);
        if (contentHeight < height && data.IsPlastic()) {
            width = std::max(width, data.GetWidth(item->Content, drawer, height));
            contentHeight = height;
        }
        item->Width = width;
        item->Height = contentHeight;
    }
}

// Reads height as the height on offer before overwriting it with the tallest item's. Contents of
// 30, 40 and 50 with L and R of 5 and an overlap of 3 need 120 + 30 - 6 = 144. An empty bar needs
// 0 by 0.
template <class M>
void MMenuBarT<M>::GetMinimalClientAreaSize(int& width, int& height)
{
    ComputeItemSizes(height);
    const int count = Items.GetCount();
    if (count == 0) {
        width = height = 0;
        return;
    }
    // Fetched after ComputeItemSizes, because the overlap limit is taken from the widths just
    // measured.
    const Metrics m = GetItemMetrics();
    width = -(count - 1) * m.O;
    height = 0;
    for (const Item* item : Items) {
        width += item->Width + m.L + m.R;
        height = std::max(height, static_cast<int>(item->Height));
    }
}

template <class M>
void MMenuBarT<M>::InitializeControl()
{
    MControl::InitializeControl();
    // The client edges are inclusive, hence the 1 in the height.
    ComputeItemSizes(ClientRect.bottom - ClientRect.top + 1);
}

// Sums the items before index, so index must name an item; it isn't checked here. With L and R of
// 5, an overlap of 3, contents of 30 and 40 and a client left of 0, item 1 starts at 5 + 30 + 5 -
// 3 = 37 and ends at 37 + 50 - 1 = 86.
template <class M>
MRectT<int> MMenuBarT<M>::GetItemSpan(int index)
{
    const Metrics m = GetItemMetrics();
    int left = ClientRect.left;
    for (int i = 0; i < index; ++i)
        left += m.L + Items[i]->Width + m.R - m.O;
    return {left, ClientRect.top, left + m.L + Items[index]->Width + m.R - 1, ClientRect.bottom};
}

// Takes the first span that holds x. If item 0 covers 0 to 39 and item 1 covers 37 to 86, x = 38
// gives 0.
template <class M>
int MMenuBarT<M>::GetItemAtPos(int x, int y)
{
    if (y < ClientRect.top || y > ClientRect.bottom)
        return -1;
    for (int i = 0; i < Items.GetCount(); ++i) {
        const MRectT<int> span = GetItemSpan(i);
        if (x >= span.left && x <= span.right)
            return i;
    }
    return -1;
}

// --- Selection and menus -----------------------------------------------------------------------------

template <class M>
void MMenuBarT<M>::HideMenu(M& menu)
{
    // The open submenus are closed before the menu they hang from.
    menu.HideSubMenuChain();
    menu.Hide();
}

template <class M>
void MMenuBarT<M>::SetSelected(int index)
{
    // Owners may remove items: an index that names none means no item.
    if (!IsValid(index))
        index = -1;
    if (!IsValid(Selected))
        Selected = -1;
    // Selecting the same item while the menus are open just shows its menu again, without hiding
    // it first and without OnChange. This is what repeated mouse moves over one item come to.
    if (index == Selected && MenusOpen != 0) {
        ShowSubMenu(index);
        return;
    }
    // Also reached with an unchanged index when MenusOpen is 0, which is how a second click on an
    // open item closes its menu.
    if (Selected >= 0) {
        Item& item = *Items[Selected];
        if (item.IsEnabled() && item.Menu != nullptr) {
            HideMenu(*item.Menu);
            mMenuShown = 0;
        }
    }
    if (index != Selected) {
        Selected = index;
        Invalidate();
        MOnNotifyParams params;
        params.control = this;
        OnChange.Execute(MEventProcessor::Global(), params);
    }
    // Does nothing when the menus are closed or index is -1, so it needs no test here.
    ShowSubMenu(index);
}

template <class M>
void MMenuBarT<M>::ShowSubMenu(int index)
{
    if (MenusOpen == 0 || !IsValid(index))
        return;
    Item& item = *Items[index];
    if (!item.IsEnabled() || item.Menu == nullptr)
        return;
    // The menu is placed in the coordinates of Window->Position, so the control's and the window's
    // offsets are added: a span at 37 in a bar at 10 in a window at 200 gives x = 247. y is the
    // first row below the bar.
    const MRectT<int> span = GetItemSpan(index);
    const int x = span.left + AbsolutePosition.x + Window->Position.x;
    const int y = AbsolutePosition.y + GetEffectiveSize().y + Window->Position.y;
    // The bar may be gone when ShowMenu returns, and mMenuShown is a member of it.
    MControlWatch self(this);
    item.Menu->ShowMenu(x, y, this);
    if (self.IsAlive())
        mMenuShown = 1;
}

// Compares addresses without looking into sender, so it can be asked about a pointer of unknown
// kind before that is cast to a menu.
template <class M>
bool MMenuBarT<M>::IsMenuOfBar(const MControl* sender) const
{
    if (sender == nullptr)
        return false;
    for (const Item* item : Items)
        if (item->Menu == sender)
            return true;
    return false;
}

// A submenu's window counts as well, because the test is made on the root of its chain. A null
// window fails the cast and gives false.
template <class M>
bool MMenuBarT<M>::IsMenuWindowOfBar(MControl* window) const
{
    auto* menu = dynamic_cast<MMenuBase*>(window);
    return menu != nullptr && IsMenuOfBar(&menu->GetRoot());
}

// Pairs the event with a queue entry holding a watch and the serial, so that later checks needn't
// read the item itself. With no OnMenu handler at this moment nothing is queued.
template <class M>
void MMenuBarT<M>::QueueOnMenu(M* menu, MEventTarget* item, uint64_t serial)
{
    if (OnMenu.GetHandlerCount() == 0)
        return;
    MOnMenuParams params;
    params.control = this;
    params.menu = menu;
    params.item = item;
    mQueuedMenus.push_back({std::make_unique<MControlWatch>(menu), serial});
    // A refused event never reaches OnQueuedMenu, so its entry is taken back; otherwise later
    // records would be matched with the wrong entry.
    if (!mMenuRelay.Execute(MEventProcessor::Global(), params))
        mQueuedMenus.pop_back();
}

template <class M>
void MMenuBarT<M>::OnQueuedMenu(MOnMenuParams& params)
{
    if (mQueuedMenus.empty())
        return;
    // A command's record has no menu, so its watch is left out of the decision.
    const bool menuDied = params.menu != nullptr && !mQueuedMenus.front().Menu->IsAlive();
    const uint64_t serial = mQueuedMenus.front().Serial;
    // Removed before the checks and the handlers, so that a dropped record keeps the queue in step
    // and a handler that queues or destroys something finds it consistent.
    mQueuedMenus.pop_front();
    // The record would hand its handlers a freed menu, a freed row or a freed command item, or
    // a row or item made since in the freed one's place (a handler that ran before it may have
    // refilled the menu or replaced the item).
    if (menuDied || !StillHolds(params.menu, params.item, serial))
        return;
    // Stays the last statement: a handler may destroy the bar, and nothing here touches it
    // afterwards.
    OnMenu.ExecuteImmediately(params);
}

// The item pointer may be stale, so it is compared with the addresses of the present rows or items
// and never read. A serial is then read from the live match: if row 41 was freed and row 57 now
// sits at its address, the result is false. A null item means the record names none and passes.
template <class M>
bool MMenuBarT<M>::StillHolds(M* menu, MEventTarget* item, uint64_t serial) const
{
    if (item == nullptr)
        return true;
    if (menu != nullptr) {
        for (int row = 0; row < menu->GetCount(); ++row) {
            const MMenuItem* candidate = menu->GetItem(row);
            if (static_cast<const MEventTarget*>(candidate) == item)
                return candidate->Serial == serial;
        }
        return false;
    }
    for (int i = 0; i < Items.GetCount(); ++i)
        if (static_cast<MEventTarget*>(Items[i]) == item)
            return Items[i]->Serial == serial;
    return false;
}

// --- Painting -------------------------------------------------------------------------------------------

template <class M>
void MMenuBarT<M>::PaintItemContent(MDrawer& drawer, int index, MRectT<int> rect, MControlState::Set state)
{
    if (!IsValid(index))
        return;
    MContent& content = Items[index]->Content;
    MContentData* data = content.GetData();
    if (data == nullptr)
        return;
    const MControlState::Set before = drawer.GetControlState();
    drawer.SetControlState(state);
    // The state is restored on an exception too, so that whoever paints next with this drawer
    // doesn't inherit this item's state.
    try {
        data->Paint(content, drawer, rect, nullptr, 255);
    } catch (...) {
        drawer.SetControlState(before);
        throw;
    }
    drawer.SetControlState(before);
}

template <class M>
void MMenuBarT<M>::Paint(MDrawer& drawer)
{
    const int count = Items.GetCount();
    if (count == 0)
        return;
    const Metrics m = GetItemMetrics();
    const int lastRow = GetEffectiveSize().y - 1;
    const int selected = IsValid(Selected) ? Selected : -1;
    const MControlState::Set state = GetControlState();
    MStyle& style = GetWindowStyle();
    // Every item but the selected one in order, then the selected one over the pixels it shares.
    for (int k = 0; k <= count; ++k) {
        // The extra pass at k == count draws the selected item. With three items and item 1
        // selected the order is 0, 2, 1; with none selected i is -1 and the pass is skipped.
        const int i = k < count ? k : selected;
        if (i < 0 || (k < count && i == selected))
            continue;
        const MRectT<int> span = GetItemSpan(i);
        // The frame takes the control's full height from row 0, while the label below stays within
        // the client area's top and bottom. The clip cuts the frame to the client area's left and
        // right.
        const MRectT<int> frame{span.left, 0, span.right, lastRow};
        MClipRect clip(drawer, frame.Intersect(MRectT<int>{ClientRect.left, 0, ClientRect.right, lastRow}),
                       1);
        if (clip.IsEmpty())
            continue;
        const bool enabled = Items[i]->IsEnabled();
        style.PaintMenuBarItem(*this, drawer, frame, i == selected ? 1 : 0, enabled ? 1 : 0);
        // A disabled item's label is drawn disabled too, or it would look like the others.
        PaintItemContent(drawer, i, {span.left + m.L, ClientRect.top, span.right - m.R, ClientRect.bottom},
                         enabled ? state : static_cast<MControlState::Set>(state & ~MControlState::Enabled));
    }
}

// --- Input ------------------------------------------------------------------------------------------------

template <class M>
int MMenuBarT<M>::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    const int index = GetItemAtPos(position.x, position.y);
    if (index >= 0 && Items[index]->IsEnabled())
        return MStdCursor::Link;
    return MControl::GetCursor(position, cursor);
}

template <class M>
int MMenuBarT<M>::Event(const MSystemEventParams& params)
{
    const int x = params.Position.x - AbsolutePosition.x;
    // Only x decides which item is hit.
    const int y = (ClientRect.top + ClientRect.bottom) / 2;
    // SetSelected can show a menu, and the bar may not survive that; cases that go on to use the
    // bar ask this watch first.
    MControlWatch self(this);
    switch (params.Type) {
    case MSystemEventType::LMouseButtonDown: {
        // A click flips the mode: the first opens the menus, the next closes them, even when it
        // hits no item.
        MenusOpen = MenusOpen != 0 ? 0 : 1;
        const int index = GetItemAtPos(x, y);
        if (index >= 0 && Items[index]->Menu == nullptr) {
            Item& item = *Items[index];
            // Undoes the flip above, since a command has no menu to open.
            MenusOpen = 0;
            // A disabled command stays highlighted and runs nothing.
            if (!item.IsEnabled()) {
                SetSelected(index);
                return 1;
            }
            MOnNotifyParams chosen;
            chosen.control = &item;
            item.OnChosen.Execute(MEventProcessor::Global(), chosen);
            // Queued with the item's serial before the highlight is cleared, so the record can be
            // told from an item made later at the same address.
            QueueOnMenu(nullptr, &item, item.Serial);
            SetSelected(-1);
            return 1;
        }
        SetSelected(index);
        return 1;
    }
    case MSystemEventType::MouseMove:
        SetSelected(GetItemAtPos(x, y));
        return 1;
    case MSystemEventType::MouseLeave:
        // The highlight stays while the bar has the focus or the menus are open, as the mouse may
        // just be on its way into the menu.
        if (Window->FocusedControl != this && MenusOpen == 0)
            SetSelected(-1);
        if (!self.IsAlive())
            return 1;
        return MControl::Event(params);
    case MSystemEventType::KeyDown:
        switch (params.KeyCode) {
        case 13:
            MenusOpen = 1;
            // Selected may be -1 or name a command; ShowSubMenu then shows nothing, though the
            // mode stays on.
            ShowSubMenu(Selected);
            return 1;
        case MKeyCode::Right:
        case MKeyCode::Left: {
            const int count = Items.GetCount();
            if (count == 0)
                return 1;
            const int step = params.KeyCode == MKeyCode::Right ? 1 : -1;
            // Stops at the ends instead of wrapping: with three items, Right on item 2 stays on 2.
            // With no selection, both keys land on item 0, as -1 + 1 is 0 and -2 is clamped to 0.
            SetSelected(std::clamp(Selected + step, 0, count - 1));
            return 1;
        }
        default:
            if (Selected < 0)
                SetSelected(0);
            if (!self.IsAlive())
                return 1;
            return MControl::Event(params);
        }
    case MSystemEventType::KeyUp:
        // KeyDown has already acted on these keys, so their release goes no further.
        if (params.KeyCode == 13 || params.KeyCode == MKeyCode::Left || params.KeyCode == MKeyCode::Right)
            return 1;
        if (Selected < 0)
            SetSelected(0);
        if (!self.IsAlive())
            return 1;
        return MControl::Event(params);
    case MSystemEventType::FocusIn:
        if (Selected < 0)
            SetSelected(0);
        if (!self.IsAlive())
            return 1;
        return MControl::Event(params);
    case MSystemEventType::FocusOut:
        // The window hands its activation to the bar's own menu: the bar keeps its focus there.
        if (!IsMenuWindowOfBar(GetWindowSystem() != nullptr ? GetWindowSystem()->GetActiveWindow() : nullptr))
            SetSelected(-1);
        if (!self.IsAlive())
            return 1;
        return MControl::Event(params);
    case MSystemEventType::Notify: {
        auto* sender = reinterpret_cast<MControl*>(params.Param1);
        // Must precede the cast below: a sender that is not one of the items' menus belongs to the
        // base class.
        if (!IsMenuOfBar(sender))
            return MControl::Event(params);
        M* menu = static_cast<M*>(sender);
        if (static_cast<int64_t>(params.Param2) == MModalValue::None) {
            // Its menu lost the activation to a window outside the bar's chain.
            SetSelected(-1);
            return 1;
        }
        // Cleared before SetSelected, which would otherwise show a menu again.
        MenusOpen = 0;
        if (static_cast<int64_t>(params.Param2) != MModalValue::Cancel) {
            // Read while the menu still holds its choice, before SetSelected(-1) hides it.
            QueueOnMenu(menu, menu->ChosenItem, menu->ChosenItem != nullptr ? menu->ChosenItem->Serial : 0);
            SetSelected(-1);
        } else {
            // On Cancel the index is unchanged and the mode is off, so this hides the menu but
            // keeps the highlight and raises no OnChange.
            SetSelected(Selected);
        }
        if (self.IsAlive())
            Activate();
        return 1;
    }
    default:
        return MControl::Event(params);
    }
}

// Matches the extern template in the header: users of the header link to the members generated
// here.
template class MMenuBarT<MMenu>;

// --- Definition -------------------------------------------------------------------------------------------

namespace {
bool IsItemElement(MXmlItem& element)
{
    return MStringT<60>::CompareStrings(element.GetName(), 0, MStringT<60>("item"), 0, INT_MAX) == 0;
}
} // namespace

void MMenuBar::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    for (MXmlItem* child = element.GetChildren().GetFirst(); child != nullptr; child = child->GetNext()) {
        if (!IsItemElement(*child))
            continue;
        // One nested item element is enough to make this a menu. The same child element then
        // serves twice, for the menu's rows and for the bar item's own content.
        bool nested = false;
        for (MXmlItem* sub = child->GetChildren().GetFirst(); sub != nullptr && !nested; sub = sub->GetNext())
            nested = IsItemElement(*sub);
        std::unique_ptr<MMenu> menu;
        if (nested) {
            menu = std::make_unique<MMenu>(*this, MStringT<60>());
            menu->LoadDefinition(*child);
        }
        MContent content;
        content.LoadDefinition(*child);
        // The item registers with the menu and may throw, so the unique_ptr keeps the menu until
        // the constructor has succeeded and only then gives it up. Passing ownership along with a
        // null menu does no harm, because the item's destructor tests the pointer first.
        auto item = std::make_unique<Item>(content, menu.get(), 1, 1);
        menu.release();
        Items.Add(item.release());
    }
}
