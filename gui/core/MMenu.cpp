/*
 * Builds menu rows from mark-up, sizes a menu window to its rows and the screen, and runs a chain
 * of such windows until a row is chosen or the chain is cancelled. Open menus are linked both ways
 * through ParentMenu and OpenSubMenu, and the menu at the top holds the choice and, for a
 * drop-down, the owner. Keys, clicks and loss of activation arrive in Event or the list box's
 * callbacks and end in ShowSubMenu, ExecuteSelected or CancelChain. A menu must have its style
 * before it is measured, and be measured before it is sized and shown. Showing, hiding and closing
 * can run code that deletes a menu, so several methods hold a MControlWatch across those calls.
 */
#include "gui/core/MMenu.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "gui/content/MSTML.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindow.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutCorner.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <atomic>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

// --- Menu items ------------------------------------------------------------------------------------

namespace {
// An icon outside the name table, such as -1, gives empty text. The callers still write the icon's
// cell, so titles line up with those of rows that have an icon.
MStringT<60> IconPart(MStdIcon::Enum icon)
{
    if (icon < 0 || icon >= static_cast<int>(std::size(MStdIcon::Names)))
        return MStringT<60>();
    return MStringFormatter("<img icon={0} align=center valign=center>")
        .arg(MStringT<60>(MStdIcon::Names[icon]))
        .GetText();
}

// The zero border keeps a row's measured size to what the mark-up itself takes.
MContent MakeSTMLContent(const MStringT<60>& markup)
{
    MContent content;
    content.MakeWritable().SetSTML(markup);
    content.MakeWritable().SetBorderSize({0, 0});
    return content;
}
} // namespace

MStringT<60> MMenuItem::GetMenuSTML(MStringT<60> title, const MStringT<60>& description, MStdIcon::Enum icon,
                                    char bold)
{
    // Escaping comes before the bold tags are added; the other way round the tags would be escaped
    // too and show as text.
    title = MEscapeConvertor::ConvertToXML(title);
    if (bold) {
        MStringT<60> wrapped("<b>");
        wrapped << title;
        wrapped << MStringT<60>("</b>");
        title = wrapped;
    }
    // The description goes in unescaped, so a caller with plain text has to escape characters such
    // as < itself.
    return MStringFormatter(
               "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
               "fillalpha=50 padding=3><center>{0}</center></td><td valign=center autosize=1><left>"
               "<b>{1}</b><p><alpha value=128>{2}</td></tr>")
        .arg(IconPart(icon))
        .arg(title)
        .arg(description)
        .GetText();
}

MStringT<60> MMenuItem::GetMenuSTML(MStringT<60> title, MStdIcon::Enum icon, char bold)
{
    title = MEscapeConvertor::ConvertToXML(title);
    if (bold) {
        MStringT<60> opened("<b>");
        opened << title;
        title = opened;
    }
    return MStringFormatter(
               "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
               "fillalpha=50 padding=3><center>{0}</center></td><td valign=center><left>{1}</td></tr>")
        .arg(IconPart(icon))
        .arg(title)
        .GetText();
}

// Passes 0 for bold because the two-line template already puts the title in a bold run.
MMenuItem::MMenuItem(const MStringT<60>& title, const MStringT<60>& description, MStdIcon::Enum icon,
                     long long id)
    : Id(id), Content(MakeSTMLContent(GetMenuSTML(title, description, icon, 0)))
{}

MMenuItem::MMenuItem(const MStringT<60>& title, MStdIcon::Enum icon, long long id, char bold)
    : Id(id), Content(MakeSTMLContent(GetMenuSTML(title, icon, bold)))
{}

MMenuItem::MMenuItem(const MContent& content, long long id) : Id(id), Content(content) {}

uint64_t MMenuItem::MakeSerial()
{
    // Relaxed order is enough: the number only has to be unique, and no other data is published
    // through it. Counting starts at 1, which leaves 0 free to mean no row.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

MMenuItem::~MMenuItem()
{
    // The pointer is cleared before the delete, so code that reaches this row while the sub-menu
    // is being destroyed does not find it. A sub-menu that is not owned is left alone.
    if (OwnsSubMenu && SubMenu != nullptr) {
        MMenuBase* menu = SubMenu;
        SubMenu = nullptr;
        delete menu;
    }
}

void MMenuItem::SetSubMenu(MMenuBase* menu, bool owns)
{
    // Setting the same menu again must not delete it; that call changes the ownership alone.
    // Passing null deletes an owned sub-menu and leaves the row a plain command.
    if (OwnsSubMenu && SubMenu != nullptr && SubMenu != menu)
        delete SubMenu;
    SubMenu = menu;
    OwnsSubMenu = owns ? 1 : 0;
}

int MMenuItem::GetItemHeight(MListBox& list, int, MListItemState::Set)
{
    MContentData* data = Content.GetData();
    if (data == nullptr)
        return 0;
    // The drawer is bound to the list for the measurement and handed back when it leaves scope.
    MMeasuringDrawer drawer(list);
    return data->GetMinimalHeight(Content, drawer.Get());
}

// --- Menu --------------------------------------------------------------------------------------------

MMenuBase::MMenuBase(MControl& parent, const MStringT<60>& name)
    : MListBox(MWindowMenu::GetMenuParent(parent), name)
{
    // The row under the mouse becomes current; a disabled row never does, and clicks on it are
    // ignored.
    SetListFlag(SelectOnMove | SkipDisabled, true);
    MinVisibleRows = 0;
    // A long menu scrolls with the keys and the wheel, without a bar.
    ScrollBar->SetFlag(F::Visible, false);
    MWindowMenu::MakeMenuWindow(*this, parent);
    MinClientSize.x = 100;
    SetFlag2(F2::ResizableX | F2::ResizableY | F2::AutoDetectResizability | F2::MoveByMouse, false);
    SetFlag(F::HelpKey, false);
    OnSelect.Add(this, &MMenuBase::OnSelectMenuItem);
    OnItemChosen.Add(this, &MMenuBase::OnChoiceHandler);
    // Below the rows, for screens without Escape: closes the chain without a choice.
    CloseButton = new MButton(*this, "Close", MButton::Preset::Close);
    CloseButton->ControlType = MControlType::NoBackground;
    // The keys stay the rows': Return and Space choose, they do not press the button.
    CloseButton->SetFlag(F::TabStop, false);
    CloseButton->OnButtonClick.Add(this, &MMenuBase::OnCloseButton);
    (new MLayoutBottom(*this))->Add(*CloseButton);
    new MLayoutOccupyBorder(*this, 0, 0, 0, 8);
}

MMenuBase::~MMenuBase()
{
    // A parent that still shows this menu beside a row forgets it.
    if (ParentMenu != nullptr && ParentMenu->OpenSubMenu == this)
        ParentMenu->OpenSubMenu = nullptr;
    // The rows, and the sub-menus they own, go with the list box after this part: the sub-menus
    // must not look back at it.
    const int count = GetCount();
    // A sub-menu that is not owned can be shown by another menu by now, so its back link is
    // cleared only while it still points here.
    for (int i = 0; i < count; ++i)
        if (MMenuBase* sub = GetItem(i)->SubMenu; sub != nullptr && sub->ParentMenu == this)
            sub->ParentMenu = nullptr;
    // ShowSubMenu takes any menu, not just one belonging to a row, so the open one is unlinked
    // separately.
    if (OpenSubMenu != nullptr && OpenSubMenu->ParentMenu == this)
        OpenSubMenu->ParentMenu = nullptr;
}

MMenuBase& MMenuBase::GetRoot()
{
    // A menu without a parent is its own root, which is also the case for a sub-menu after Left
    // has detached it.
    MMenuBase* menu = this;
    while (menu->ParentMenu != nullptr)
        menu = menu->ParentMenu;
    return *menu;
}

bool MMenuBase::IsBelow(const MControl* window) const
{
    // Compares addresses without reading through window, so null or a control that is no menu
    // simply gives false. This menu itself does not count as below.
    for (const MMenuBase* m = OpenSubMenu; m != nullptr; m = m->OpenSubMenu)
        if (m == window)
            return true;
    return false;
}

bool MMenuBase::IsAbove(const MControl* window) const
{
    for (const MMenuBase* m = ParentMenu; m != nullptr; m = m->ParentMenu)
        if (m == window)
            return true;
    return false;
}

void MMenuBase::OnChoiceHandler(MOnNotifyParams& params)
{
    if (ChoiceHandler) {
        // The handler may replace this menu as the module's pop-up: run a copy.
        const auto handler = ChoiceHandler;
        // Nothing may use this menu's members after the call, since the handler may have deleted
        // it.
        handler(params.value);
    }
}

// --- Showing ------------------------------------------------------------------------------------------

void MMenuBase::PlaceAt(MVector2DT<int> point)
{
    SetMenuPosition(point);
}

void MMenuBase::PrepareForDisplay(MControl* styleSource)
{
    // The all-ones address is a marker and must not be dereferenced; any other value, null
    // included, is passed on to SetStyle.
    if (styleSource != reinterpret_cast<MControl*>(~uintptr_t{0}))
        SetStyle(styleSource);
    MWindowSystem* system = GetWindowSystem();
    const MVector2DT<int> p =
        system != nullptr && HasFlag(F::HasSystemWindow) ? system->GetMouseCursorPos() : MVector2DT<int>{};
    // Placed twice on purpose. Measuring reads the screen the window is on, so the window first
    // moves to the mouse's screen; once it has its new size it is placed again so that the shift
    // into the screen fits that size.
    PlaceAt(p);
    DetectMinimalSize();
    SetSize(MinimalSize);
    PlaceAt(p);
    ScrollBar->SetPosition(0, 0);
    ChosenItem = nullptr;
    ChosenId = -1;
    // The links are dropped without hiding anything. With no owner, closing takes the EndModal
    // path in CloseMenuWindows.
    OpenSubMenu = nullptr;
    ParentMenu = nullptr;
    Owner = nullptr;
}

void MMenuBase::Popup()
{
    PrepareForDisplay(reinterpret_cast<MControl*>(~uintptr_t{0}));
    MControlWatch self(this);
    ShowModal();
    if (self.IsAlive())
        PaintNow();
}

void MMenuBase::PaintNow()
{
    MWindowSystem* system = GetWindowSystem();
    // Does nothing until the system window exists, is initialized and is visible, so it can be
    // called straight after showing.
    if (system != nullptr && HasFlag(F::HasSystemWindow) && HasFlag(F::WindowInitialized) &&
        system->IsVisible(*this)) {
        PerformInvalidate();
        system->Update(*this);
    }
}

void MMenuBase::ShowMenu(int x, int y, MControl* owner)
{
    DetectMinimalSize();
    SetSize(MinimalSize);
    PlaceAt({x, y});
    ScrollBar->SetPosition(0, 0);
    ChosenItem = nullptr;
    ChosenId = -1;
    ParentMenu = nullptr;
    // A non-null owner changes how the menu closes: CloseMenuWindows then sends a Notify event
    // instead of ending a modal run.
    Owner = owner;
    MControlWatch self(this);
    Show();
    if (self.IsAlive())
        PaintNow();
}

void MMenuBase::HideSubMenuChain()
{
    // The link is cut before any window is hidden, so code run from Hide finds the chain already
    // shortened. From root, A and B, root lets go of A, then A of B, and A is hidden before B.
    // ParentMenu stays set, so GetRoot still reaches the root from a hidden sub-menu.
    MMenuBase* sub = OpenSubMenu;
    OpenSubMenu = nullptr;
    while (sub != nullptr) {
        MMenuBase* next = sub->OpenSubMenu;
        sub->OpenSubMenu = nullptr;
        sub->Hide();
        sub = next;
    }
}

void MMenuBase::ShowSubMenu(MMenuBase* subMenu, int row)
{
    // Without this test, selecting the same row again would hide its sub-menu and show it anew.
    if (subMenu == OpenSubMenu)
        return;
    HideSubMenuChain();
    // Linked before Show, because showing can take the activation from this menu; OnDeactivate
    // then recognises the new window through IsBelow and keeps the chain open.
    OpenSubMenu = subMenu;
    if (subMenu == nullptr)
        return;
    // The style comes first because the measurement below depends on its fonts and metrics.
    subMenu->SetStyle(static_cast<MControl*>(this));
    subMenu->DetectMinimalSize();
    subMenu->SetSize(subMenu->MinimalSize);
    subMenu->ScrollBar->SetPosition(0, 0);
    const MRectT<int> rowRect = GetItemRect(row);
    // Starts at this window's right edge, level with the row. A menu at (100, 50) that is 120
    // wide, with its content 2 down and the row's top at 40, opens the sub-menu at (220, 92)
    // before any shift into the screen.
    subMenu->PlaceAt({Position.x + GetEffectiveSize().x, Position.y + AbsolutePosition.y + rowRect.top});
    subMenu->ChosenItem = nullptr;
    subMenu->OpenSubMenu = nullptr;
    subMenu->ParentMenu = this;
    // Its Close button may have ended it last time: the result would stop its deactivation.
    subMenu->ModalResult = MModalValue::None;
    MControlWatch self(this);
    subMenu->Show();
    // The keyboard stays with this menu until Right moves it into the sub-menu.
    if (self.IsAlive())
        Activate();
}

void MMenuBase::ShowSubMenuByIndex(int row)
{
    MMenuItem* item = GetItem(row);
    if (item == nullptr)
        return;
    // Null is passed for a disabled row and for a row without a sub-menu, which closes whatever
    // sub-menu was open beside another row.
    ShowSubMenu(item->IsEnabled() ? item->SubMenu : nullptr, row);
}

void MMenuBase::ExecuteSelected()
{
    const int row = GetCurrent();
    MMenuItem* item = GetItem(row);
    if (item == nullptr)
        return;
    // A row with a sub-menu is not a choice: its id is not reported and OnChosen is not raised.
    if (item->SubMenu != nullptr) {
        ShowSubMenuByIndex(row);
        return;
    }
    if (!item->IsEnabled())
        return;
    MMenuBase& root = GetRoot();
    // The choice is recorded on the root, whichever menu of the chain the row is in, since the
    // root raises OnItemChosen.
    root.ChosenItem = item;
    MOnNotifyParams chosen;
    chosen.control = item;
    // Raised while the row surely exists; closing the menus below may delete it. It also puts the
    // row's own event ahead of the menu's OnItemChosen.
    item->OnChosen.Execute(MEventProcessor::Global(), chosen);
    root.ChosenId = item->Id;
    // Closing can delete the root, for instance when its owner reacts to the Notify event; root
    // must not be touched then, and OnItemChosen is not raised.
    MControlWatch rootWatch(&root);
    root.CloseMenuWindows(MModalValue::Ok);
    if (!rootWatch.IsAlive())
        return;
    MOnNotifyParams params;
    params.value = root.ChosenId;
    root.OnItemChosen.Execute(MEventProcessor::Global(), params);
}

void MMenuBase::CloseMenuWindows(MModalValue::Enum result)
{
    HideSubMenuChain();
    // With an owner, this method hides just the sub-menus; the root window is left for the owner
    // to hide when it gets the event.
    if (Owner != nullptr) {
        MSystemEventParams notify;
        notify.Target = this;
        notify.Type = MSystemEventType::Notify;
        notify.Param1 = reinterpret_cast<uint64_t>(this);
        // Widening through a signed type keeps the value of a negative result when the receiver
        // casts it back.
        notify.Param2 = static_cast<uint64_t>(static_cast<int64_t>(result));
        Owner->EventDispatcher(notify);
        return;
    }
    if (!HasFlag(F::HasSystemWindow))
        return;
    EndModal(result);
}

void MMenuBase::CancelChain()
{
    // Escape or a click can arrive at any level, so both this menu's id and the root's are reset.
    // OnItemChosen is not raised for a cancelled chain.
    ChosenId = -1;
    MMenuBase& root = GetRoot();
    root.ChosenId = -1;
    root.CloseMenuWindows(MModalValue::Cancel);
}

void MMenuBase::OnCloseButton(MOnClickParams&)
{
    // The button then ends its own window too, which by now is hidden.
    CancelChain();
}

void MMenuBase::OnDeactivate(MControl* activated)
{
    MMenuBase& root = GetRoot();
    // Activation moving within the chain, as when Right enters a sub-menu, must not close it. A
    // null argument skips this test and always closes the chain.
    if (activated != nullptr && (activated == this || IsBelow(activated) || IsAbove(activated)))
        return;
    if (root.Owner != nullptr) {
        // A bar's menu: the bar hides it, as when the bar loses the focus (no result, and the bar
        // does not take the activation back).
        root.HideSubMenuChain();
        MSystemEventParams notify;
        notify.Target = &root;
        notify.Type = MSystemEventType::Notify;
        notify.Param1 = reinterpret_cast<uint64_t>(&root);
        notify.Param2 = static_cast<uint64_t>(static_cast<int64_t>(MModalValue::None));
        root.Owner->EventDispatcher(notify);
        return;
    }
    CancelChain();
}

void MMenuBase::OnSelectMenuItem(MOnNotifyParams&)
{
    // A selection can be reported with no current row, or while the window is hidden; neither may
    // open a sub-menu window.
    if (GetItem(GetCurrent()) == nullptr || !IsWindowVisible())
        return;
    ShowSubMenuByIndex(GetCurrent());
}

void MMenuBase::OnItemClick(const MSystemEventParams& params, int index)
{
    // The list box goes first because ExecuteSelected works on the current row and does not look
    // at index.
    MListBox::OnItemClick(params, index);
    if (params.Type == MSystemEventType::LMouseButtonUp)
        ExecuteSelected();
}

// --- Size ----------------------------------------------------------------------------------------------

void MMenuBase::GetMinimalClientAreaSize(int& width, int& height)
{
    // The list box's size is a lower bound: the code below only raises width and height. An empty
    // menu keeps it unchanged.
    MListBox::GetMinimalClientAreaSize(width, height);
    const int count = GetCount();
    if (count == 0)
        return;
    MWindowSystem* system = GetWindowSystem();
    MRectT<int> screen{0, 0, 1919, 1079};
    // Rectangles include their last pixel, so 0 to 1919 is 1920 wide. The values preset above
    // serve when there is no window system.
    if (system != nullptr)
        screen = HasFlag(F::HasSystemWindow) ? system->GetControlScreenRect(*this)
                                             : system->GetScreenRect(nullptr);
    const int screenWidth = screen.right - screen.left + 1;
    // The rows share the screen with what the layouts keep below them (the Close button), so
    // a menu of many columns still ends on the screen.
    MLayoutMeasure below;
    for (MLayout* layout : Layouts)
        layout->GetMinSize(*this, below);
    // With 1080 screen pixels and 40 kept below the rows, 1040 remain. The floor of 1 covers
    // layouts that need more than the whole screen.
    const int screenHeight = std::max(screen.bottom - screen.top + 1 - below.UsedHeight, 1);
    MMeasuringDrawer measuring(*this);
    MDrawer& drawer = measuring.Get();

    // PaintItemContent relies on this flag, so the menu has to be measured again after rows gain
    // or lose sub-menus, before it is painted.
    HasSubMenus = 0;
    for (int i = 0; i < count; ++i)
        if (GetItem(i)->SubMenu != nullptr)
            HasSubMenus = 1;
    // Every row reserves this room, whether or not it shows an arrow or a check box, so the texts
    // share one width. An arrow 16 wide with the spacing of 12 takes 28.
    const int extra = (HasSubMenus ? ArrowSpacing + drawer.GetIcon(MStdIcon::Right).GetWidth() : 0) +
                      (HasItemChecks() ? CheckBoxSize + 2 * CheckBoxSpacing : 0);

    // The list box's row height already holds the style's default row height.
    int h0 = ItemHeight;
    MStyle& style = GetWindowStyle();
    const int hmin = style.ConvertStandardY(style.GetMetrics(MStyleMetrics::DefaultListBoxItemHeight));
    int maxW = extra + 1;

    if (OneColumn) {
        for (int i = 0; i < count; ++i) {
            MContent content = GetItem(i)->Content;
            int w = 0, h = 0;
            if (MContentData* data = content.GetData())
                data->GetSize(content, drawer, w, h);
            maxW = std::max(maxW, extra + w);
            h0 = std::max(h0, h);
        }
        // Keeps the division by h0 below from dividing by zero.
        h0 = std::max(h0, 1);
        // The list box measures the rows again, down to the default height.
        ItemHeightRequest = 0;
        ColumnCount = 1;
        width = std::max(width, maxW);
        // More rows than the screen holds scroll.
        height = std::max(height, std::min(count, std::max(screenHeight / h0, 1)) * h0);
        return;
    }

    // The widths take two passes. The first asks how wide each row is at the current row height;
    // the second asks how high each row gets at full screen width and how much width it uses. The
    // larger results decide the cell.
    int heightMax = 1;
    bool complete = true;
    for (int i = 0; i < count; ++i) {
        MContent content = GetItem(i)->Content;
        MContentData* data = content.GetData();
        // Two pixels of the row height are kept free of content: a height of 22 is measured as 20,
        // and the 2 are added back in ItemHeightRequest.
        const int cw = (data != nullptr ? data->GetWidth(content, drawer, h0 - 2) : 0) + extra;
        if (cw > screenWidth) {
            // A row wider than the screen: the widths come from the wrapped heights alone.
            maxW = 1;
            heightMax = 1;
            complete = false;
            break;
        }
        maxW = std::max(maxW, cw);
    }
    if (complete)
        heightMax = h0 - 2;
    for (int i = 0; i < count; ++i) {
        MContent content = GetItem(i)->Content;
        MContentData* data = content.GetData();
        if (data == nullptr)
            continue;
        // Receives the width the wrapped content really takes, which can be less than the width
        // offered.
        int used = 0;
        const int h = data->GetHeight(content, drawer, screenWidth - extra, &used);
        maxW = std::max(maxW, used + extra);
        heightMax = std::max(heightMax, h);
    }
    ItemHeightRequest = std::max({heightMax + 2, hmin, h0, 1});
    // The flag has to be set before ActualiseItemHeight so that the request is read as pixels.
    // ItemHeight is read only afterwards, as the call may change it.
    BaseFlags |= ItemHeightInPixels;
    ActualiseItemHeight();
    const int rowHeight = ItemHeight;
    const int cellWidth = maxW + 4;
    // A row taller than the screen still leaves one row per column.
    const int rowsPerScreen = std::max(screenHeight / rowHeight, 1);
    // Rounds up: 60 rows at 52 to a screen need 2 columns.
    int columns = (count + rowsPerScreen - 1) / rowsPerScreen;
    // ColumnCount also acts as a minimum, so a count set beforehand, or found by an earlier
    // measurement, is kept unless the screen is too narrow for it.
    columns = std::max(columns, ColumnCount);
    columns = std::min(columns, screenWidth / cellWidth);
    // A cell wider than the screen makes the division above give 0; one column is still laid out.
    // The 60 rows in 2 columns then need a height of 30 rows.
    ColumnCount = std::max(columns, 1);
    width = std::max(width, cellWidth * ColumnCount);
    // Rows beyond what the columns beside each other hold scroll.
    height = std::max(height, std::min((count + ColumnCount - 1) / ColumnCount, rowsPerScreen) * rowHeight);
}

// --- Painting ------------------------------------------------------------------------------------------

void MMenuBase::PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect, uint8_t controlState,
                                 int index)
{
    if (HasSubMenus) {
        // The arrow at its own size, centred in the room every row leaves for it.
        MAlphaMask& arrow = drawer.GetIcon(MStdIcon::Right);
        // The same sum as in GetMinimalClientAreaSize; the two must stay equal or the text would
        // be cut or run under the arrow.
        const int room = ArrowSpacing + arrow.GetWidth();
        MMenuItem* item = GetItem(index);
        if (item != nullptr && item->SubMenu != nullptr)
            drawer.AlignedBlt(MRectT<int>{rect.right - room + 1, rect.top, rect.right, rect.bottom}, arrow,
                              MRectT<int>{0, 0, arrow.GetWidth() - 1, arrow.GetHeight() - 1},
                              MSet<unsigned char>(), drawer.GetColor(MStdColor::Shape), MColorOp::AlphaBlend,
                              MVector2DT<int>{-1, -1});
        // Rows without an arrow are narrowed too, which keeps all texts in one column. With right
        // at 199 and a room of 28, the arrow's area is 172 to 199 and the content ends at 171.
        rect.right -= room;
    }
    MListBox::PaintItemContent(drawer, content, rect, controlState, index);
}

int MMenuBase::GetCursor(MVector2DT<int> position, MCursor**)
{
    return GetItemAtPos(position) >= 0 ? MStdCursor::Link : MStdCursor::No;
}

// --- Events ----------------------------------------------------------------------------------------------

int MMenuBase::KeyDown(const MSystemEventParams& params)
{
    switch (params.KeyCode) {
    case 13:
    case 32:
        ExecuteSelected();
        return 1;
    case MKeyCode::Escape:
        CancelChain();
        return 1;
    case MKeyCode::Left:
        // Both links are cut before Hide, so a deactivation it causes can end at most this menu
        // and not the chain it has just left.
        if (ParentMenu != nullptr) {
            MMenuBase* parent = ParentMenu;
            MControlWatch self(this);
            parent->OpenSubMenu = nullptr;
            ParentMenu = nullptr;
            HideSubMenuChain();
            Hide();
            if (self.IsAlive())
                parent->Activate();
        } else if (Owner != nullptr) {
            ResendEvent(*Owner, params);
        }
        return 1;
    case MKeyCode::Right: {
        MMenuItem* item = GetItem(GetCurrent());
        if (item != nullptr && item->SubMenu != nullptr) {
            ShowSubMenuByIndex(GetCurrent());
            // Stays null when the current row is disabled; the keyboard then remains in this menu.
            // Otherwise this activation takes it over from the one ShowSubMenu gave back to this
            // menu.
            if (OpenSubMenu != nullptr)
                OpenSubMenu->Activate();
        } else if (Owner != nullptr) {
            ResendEvent(*Owner, params);
        }
        return 1;
    }
    default:
        // The list box moves the current row.
        return MListBox::Event(params);
    }
}

int MMenuBase::Event(const MSystemEventParams& params)
{
    switch (params.Type) {
    case MSystemEventType::KeyDown:
        return KeyDown(params);
    case MSystemEventType::KeyUp:
        // The releases of the keys handled in KeyDown are swallowed as well, so the list box does
        // not see a release without its press.
        switch (params.KeyCode) {
        case 13:
        case 32:
        case MKeyCode::Escape:
        case MKeyCode::Left:
        case MKeyCode::Right:
            return 1;
        default:
            break;
        }
        break;
    case MSystemEventType::WindowActivation:
        // A bar's menu goes whatever the flag says: the bar never keeps a menu of another window.
        if ((params.Param1 & 0xFF) == 0 && ModalResult == MModalValue::None &&
            (HasFlag2(F2::CloseOnDeactivation) || GetRoot().Owner != nullptr)) {
            // The event's second parameter carries the window that gets the activation, or null. A
            // menu that already has a result skips this branch, so its own closing does not cancel
            // it again.
            OnDeactivate(reinterpret_cast<MControl*>(params.Param2));
            return 1;
        }
        break;
    case MSystemEventType::MouseWheel: {
        // Three rows a notch (up for a positive delta), as far as the rows go; then the row under
        // the mouse is current, as after a move.
        const long long step = static_cast<long long>(params.WheelDelta) * 3 * std::max(ItemHeight, 1) / 120;
        // A delta of 120 with rows 20 high is a step of 60, so position 100 becomes 40.
        // Multiplying before dividing keeps small deltas: 40 still moves 20 pixels.
        ScrollBar->SetPosition(ScrollBar->ClampPosition(ScrollBar->Position - step), 1);
        // The wheel event is passed on as a move at the same position, because scrolling puts
        // another row under a mouse that has not moved.
        MSystemEventParams move = params;
        move.Type = MSystemEventType::MouseMove;
        return MListBox::Event(move);
    }
    case MSystemEventType::LMouseButtonDown:
    case MSystemEventType::RMouseButtonDown:
    case MSystemEventType::MMouseButtonDown: {
        // A press outside the window reaches the menu when the menu blocks the window under
        // the mouse: the user clicked elsewhere.
        const MVector2DT<int> size = GetEffectiveSize();
        // The position is relative to the window and the size is exclusive: in a window 120 wide,
        // x 119 is inside and 120 is outside.
        if (params.Position.x < 0 || params.Position.y < 0 || params.Position.x >= size.x ||
            params.Position.y >= size.y) {
            OnDeactivate(nullptr);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return MListBox::Event(params);
}

// --- Definitions and separators ---------------------------------------------------------------------

MMenuItem& MMenu::AddItem(const MStringT<60>& title, MStdIcon::Enum icon, long long id)
{
    auto* item = new MMenuItem(title, icon, id, 0);
    // The list owns the row from here on, so the returned reference is good only until the row is
    // removed.
    GetList().Add(item);
    return *item;
}

void MMenu::AddSeparator()
{
    if (GetCount() == 0)
        return;
    MContent content = MakeSTMLContent("<hline>");
    content.MakeWritable().Alignment = MAlignment::Left | MAlignment::Center;
    auto* item = new MMenuItem(content, 0);
    // Disabled, so the mouse skips the line and ExecuteSelected ignores it; its id 0 is therefore
    // not reported.
    item->SetEnabled(0);
    GetList().Add(item);
}

void MMenu::LoadDefinition(MXmlItem& element)
{
    MListBox::LoadDefinition(element);
    for (MXmlItem* child = element.GetChildren().GetFirst(); child != nullptr; child = child->GetNext()) {
        if (MStringT<60>::CompareStrings(child->GetName(), 0, MStringT<60>("item"), 0, INT_MAX) != 0)
            continue;
        const MStringT<60> text =
            child->GetAttribute(MStringAndHashT<24>(MStringT<60>("text")), MStringT<60>());
        // Without an icon attribute the row has no icon; a name the parser answers with a negative
        // number is raised to icon 0 instead.
        int icon = -1;
        if (child->HasAttribute(MStringAndHashT<24>(MStringT<60>("icon"))))
            icon = std::max(MStdIcon::ParseString(child->GetAttribute().GetString()), 0);
        long long id = 0;
        // HasAttribute also selects the attribute that the GetAttribute call without arguments
        // reads, so the two must stay together. The id is read as 32 bits, and a missing one
        // leaves 0.
        if (child->HasAttribute(MStringAndHashT<24>(MStringT<60>("id"))))
            id = child->GetAttribute().GetInt32();
        auto* item = new MMenuItem(text, static_cast<MStdIcon::Enum>(icon), id, 0);
        GetList().Add(item);
        bool nested = false;
        for (MXmlItem* sub = child->GetChildren().GetFirst(); sub != nullptr && !nested; sub = sub->GetNext())
            nested = MStringT<60>::CompareStrings(sub->GetName(), 0, MStringT<60>("item"), 0, INT_MAX) == 0;
        if (nested) {
            auto* menu = new MMenu(*this, MStringT<60>());
            // The row owns the new menu, so deleting the top menu's rows deletes the whole tree of
            // sub-menus.
            item->SetSubMenu(menu, true);
            // The same element describes both the row and its sub-menu, so list-box attributes
            // written on it apply to the sub-menu, and its "item" children become that menu's
            // rows, to any depth.
            menu->LoadDefinition(*child);
        }
    }
}
