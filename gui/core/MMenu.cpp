#include "gui/core/MMenu.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "gui/content/MSTML.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MListBox.h"
#include "gui/core/MMeasuringDrawer.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutCorner.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

// --- Menu items ------------------------------------------------------------------------------------

namespace {
MStringT<60> IconPart(MStdIcon::Enum icon)
{
    if (icon < 0 || icon >= static_cast<int>(std::size(MStdIcon::Names)))
        return MStringT<60>();
    return MStringFormatter("<img icon={0} align=center valign=center>")
        .arg(MStringT<60>(MStdIcon::Names[icon]))
        .GetText();
}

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
    title = MEscapeConvertor::ConvertToXML(title);
    if (bold) {
        MStringT<60> wrapped("<b>");
        wrapped << title;
        wrapped << MStringT<60>("</b>");
        title = wrapped;
    }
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

MMenuItem::MMenuItem(const MStringT<60>& title, const MStringT<60>& description, MStdIcon::Enum icon,
                     long long id)
    : Id(id), Content(MakeSTMLContent(GetMenuSTML(title, description, icon, 0)))
{}

MMenuItem::MMenuItem(const MStringT<60>& title, MStdIcon::Enum icon, long long id, char bold)
    : Id(id), Content(MakeSTMLContent(GetMenuSTML(title, icon, bold)))
{}

MMenuItem::MMenuItem(const MContent& content, long long id) : Id(id), Content(content) {}

MMenuItem::~MMenuItem()
{
    if (OwnsSubMenu && SubMenu != nullptr) {
        MMenuBase* menu = SubMenu;
        SubMenu = nullptr;
        delete menu;
    }
}

void MMenuItem::SetSubMenu(MMenuBase* menu, bool owns)
{
    if (OwnsSubMenu && SubMenu != nullptr && SubMenu != menu)
        delete SubMenu;
    SubMenu = menu;
    OwnsSubMenu = owns ? 1 : 0;
}

int MMenuItem::GetItemHeight(MControl& list, int)
{
    MContentData* data = Content.GetData();
    if (data == nullptr)
        return 0;
    MMeasuringDrawer drawer(list);
    return data->GetMinimalHeight(Content, drawer.Get());
}

// --- Menu --------------------------------------------------------------------------------------------

MMenuBase::MMenuBase(MControl& parent, const MStringT<60>& name) : MWindowMenu(parent, name)
{
    MinClientSize.x = 100;
    SetFlag2(F2::ResizableX | F2::ResizableY | F2::AutoDetectResizability | F2::MoveByMouse, false);
    SetFlag(F::HelpKey, false);
    // A menu closes when the activation leaves its chain, whatever the global default says.
    SetFlag2(F2::CloseOnDeactivation, true);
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
    if (OpenSubMenu != nullptr && OpenSubMenu->ParentMenu == this)
        OpenSubMenu->ParentMenu = nullptr;
}

MMenuBase& MMenuBase::GetRoot()
{
    MMenuBase* menu = this;
    while (menu->ParentMenu != nullptr)
        menu = menu->ParentMenu;
    return *menu;
}

bool MMenuBase::IsBelow(const MControl* window) const
{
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
    if (styleSource != reinterpret_cast<MControl*>(~uintptr_t{0}))
        SetStyle(styleSource);
    MWindowSystem* system = GetWindowSystem();
    const MVector2DT<int> p =
        system != nullptr && HasFlag(F::HasSystemWindow) ? system->GetMouseCursorPos() : MVector2DT<int>{};
    PlaceAt(p);
    DetectMinimalSize();
    SetSize(MinimalSize);
    PlaceAt(p);
    ScrollTop = 0;
    ChosenItem = nullptr;
    ChosenId = -1;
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
    ScrollTop = 0;
    ChosenItem = nullptr;
    ChosenId = -1;
    ParentMenu = nullptr;
    Owner = owner;
    MControlWatch self(this);
    Show();
    if (self.IsAlive())
        PaintNow();
}

void MMenuBase::HideSubMenuChain()
{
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
    if (subMenu == OpenSubMenu)
        return;
    HideSubMenuChain();
    OpenSubMenu = subMenu;
    if (subMenu == nullptr)
        return;
    subMenu->SetStyle(static_cast<MControl*>(this));
    subMenu->DetectMinimalSize();
    subMenu->SetSize(subMenu->MinimalSize);
    subMenu->ScrollTop = 0;
    const MRectT<int> rowRect = GetItemRect(row);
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
    ShowSubMenu(item->IsEnabled() ? item->SubMenu : nullptr, row);
}

void MMenuBase::ExecuteSelected()
{
    MMenuItem* item = GetItem(CurrentRow);
    if (item == nullptr)
        return;
    if (item->SubMenu != nullptr) {
        ShowSubMenu(item->IsEnabled() ? item->SubMenu : nullptr, CurrentRow);
        return;
    }
    if (!item->IsEnabled())
        return;
    MMenuBase& root = GetRoot();
    root.ChosenItem = item;
    MOnNotifyParams chosen;
    chosen.control = item;
    item->OnChosen.Execute(MEventProcessor::Global(), chosen);
    root.ChosenId = item->Id;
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
    if (Owner != nullptr) {
        MSystemEventParams notify;
        notify.Target = this;
        notify.Type = MSystemEventType::Notify;
        notify.Param1 = reinterpret_cast<uint64_t>(this);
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
    if (root.Owner != nullptr)
        return;
    if (activated != nullptr && (activated == this || IsBelow(activated) || IsAbove(activated)))
        return;
    CancelChain();
}

// --- Rows --------------------------------------------------------------------------------------------

void MMenuBase::SetCurrentRow(int row)
{
    const int count = GetItemCount();
    row = count == 0 ? -1 : std::clamp(row, -1, count - 1);
    if (row == CurrentRow)
        return;
    CurrentRow = row;
    if (row >= 0)
        EnsureVisible(row);
    Invalidate();
    MOnNotifyParams params;
    params.control = this;
    params.value = row;
    OnSelect.Execute(MEventProcessor::Global(), params);
}

MRectT<int> MMenuBase::GetItemRect(int row) const
{
    const int columns = std::max(ColumnCount, 1);
    const int cellWidth = (ClientRect.right - ClientRect.left + 1) / columns;
    const int x = ClientRect.left + (row % columns) * cellWidth;
    const int y = ClientRect.top + (row / columns) * RowHeight - ScrollTop;
    return {x, y, x + cellWidth - 1, y + RowHeight - 1};
}

int MMenuBase::GetRowsHeight() const
{
    const int columns = std::max(ColumnCount, 1);
    return (GetItemCount() + columns - 1) / columns * RowHeight;
}

void MMenuBase::EnsureVisible(int row)
{
    if (RowHeight <= 0 || ClientRect.bottom < ClientRect.top)
        return;
    const int top = (row / std::max(ColumnCount, 1)) * RowHeight;
    ScrollTop = static_cast<int>(MListBoxBase::ScrollToShow(
        top, top + RowHeight - 1, ScrollTop, ClientRect.bottom - ClientRect.top + 1, 0, GetRowsHeight() - 1));
}

void MMenuBase::ScrollBy(int pixels)
{
    const int page = ClientRect.bottom - ClientRect.top + 1;
    const int top = std::clamp(ScrollTop + pixels, 0, std::max(GetRowsHeight() - page, 0));
    if (top == ScrollTop)
        return;
    ScrollTop = top;
    Invalidate();
}

int MMenuBase::SelectRowAt(MVector2DT<int> windowPoint)
{
    const int row = GetRowAt({windowPoint.x - AbsolutePosition.x, windowPoint.y - AbsolutePosition.y});
    if (row >= 0)
        SetCurrentRow(row);
    return row;
}

int MMenuBase::GetRowAt(MVector2DT<int> point)
{
    if (RowHeight <= 0 || !ClientRect.Contains(point))
        return -1;
    const int columns = std::max(ColumnCount, 1);
    const int cellWidth = std::max((ClientRect.right - ClientRect.left + 1) / columns, 1);
    const int column = (point.x - ClientRect.left) / cellWidth;
    const int row = ((point.y - ClientRect.top + ScrollTop) / RowHeight) * columns + column;
    return column < columns && row >= 0 && row < GetItemCount() ? row : -1;
}

void MMenuBase::OnSelectMenuItem(MOnNotifyParams&)
{
    MMenuItem* item = GetItem(CurrentRow);
    if (item == nullptr || !IsWindowVisible())
        return;
    ShowSubMenu(item->IsEnabled() ? item->SubMenu : nullptr, CurrentRow);
}

// --- Size ----------------------------------------------------------------------------------------------

void MMenuBase::GetMinimalClientAreaSize(int& width, int& height)
{
    width = 0;
    height = 0;
    const int count = GetItemCount();
    if (count == 0)
        return;
    MWindowSystem* system = GetWindowSystem();
    MRectT<int> screen{0, 0, 1919, 1079};
    if (system != nullptr)
        screen = HasFlag(F::HasSystemWindow) ? system->GetControlScreenRect(*this)
                                             : system->GetScreenRect(nullptr);
    const int screenWidth = screen.right - screen.left + 1;
    // The rows share the screen with what the layouts keep below them (the Close button), so
    // a menu of many columns still ends on the screen.
    MLayoutMeasure below;
    for (MLayout* layout : Layouts)
        layout->GetMinSize(*this, below);
    const int screenHeight = std::max(screen.bottom - screen.top + 1 - below.UsedHeight, 1);
    MMeasuringDrawer measuring(*this);
    MDrawer& drawer = measuring.Get();

    HasSubMenus = 0;
    for (int i = 0; i < count; ++i)
        if (GetItem(i)->SubMenu != nullptr)
            HasSubMenus = 1;
    MStyle& style = GetWindowStyle();
    CheckBoxSize = MListBoxBase::StyleCheckBoxSize(style);
    const int extra = (HasSubMenus ? ArrowSpacing + drawer.GetIcon(MStdIcon::Right).GetWidth() : 0) +
                      (ItemChecks ? CheckBoxSize + 2 * CheckBoxSpacing : 0);

    int h0 = 0;
    for (int i = 0; i < count; ++i)
        h0 = std::max(h0, GetItem(i)->GetItemHeight(*this, 0));
    const int hmin = style.ConvertStandardY(style.GetMetrics(MStyleMetrics::DefaultListBoxItemHeight));
    int maxW = extra + 1;

    if (OneColumn) {
        for (int i = 0; i < count; ++i) {
            MContent content = GetItem(i)->GetContent();
            int w = 0, h = 0;
            if (MContentData* data = content.GetData())
                data->GetSize(content, drawer, w, h);
            maxW = std::max(maxW, extra + w);
            h0 = std::max(h0, h);
        }
        RowHeight = std::max(h0, 1);
        ColumnCount = 1;
        width = maxW;
        // More rows than the screen holds scroll.
        height = std::min(count, std::max(screenHeight / RowHeight, 1)) * RowHeight;
        return;
    }

    int heightMax = 1;
    bool complete = true;
    for (int i = 0; i < count; ++i) {
        MContent content = GetItem(i)->GetContent();
        MContentData* data = content.GetData();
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
        MContent content = GetItem(i)->GetContent();
        MContentData* data = content.GetData();
        if (data == nullptr)
            continue;
        int used = 0;
        const int h = data->GetHeight(content, drawer, screenWidth - extra, &used);
        maxW = std::max(maxW, used + extra);
        heightMax = std::max(heightMax, h);
    }
    RowHeight = std::max({heightMax + 2, hmin, h0, 1});
    const int cellWidth = maxW + 4;
    // A row taller than the screen still leaves one row per column.
    const int rowsPerScreen = std::max(screenHeight / RowHeight, 1);
    int columns = (count + rowsPerScreen - 1) / rowsPerScreen;
    columns = std::max(columns, ColumnCount);
    columns = std::min(columns, screenWidth / cellWidth);
    ColumnCount = std::max(columns, 1);
    width = cellWidth * ColumnCount;
    // Rows beyond what the columns beside each other hold scroll.
    height = std::min((count + ColumnCount - 1) / ColumnCount, rowsPerScreen) * RowHeight;
}

// --- Painting ------------------------------------------------------------------------------------------

void MMenuBase::PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect, bool selected, int row)
{
    if (HasSubMenus) {
        MAlphaMask& arrow = drawer.GetIcon(MStdIcon::Right);
        const int room = ArrowSpacing + arrow.GetWidth();
        MMenuItem* item = GetItem(row);
        if (item != nullptr && item->SubMenu != nullptr)
            drawer.AlignedBlt(MRectT<int>{rect.right - room + 1, rect.top, rect.right, rect.bottom}, arrow,
                              MRectT<int>{0, 0, arrow.GetWidth() - 1, arrow.GetHeight() - 1},
                              MSet<unsigned char>(), drawer.GetColor(MStdColor::Shape), MColorOp::AlphaBlend,
                              MVector2DT<int>{});
        rect.right -= room;
    }
    MContentData* data = content.GetData();
    if (data == nullptr)
        return;
    const MControlState::Set previous = drawer.GetControlState();
    MControlState::Set state = previous;
    if (selected)
        state = static_cast<MControlState::Set>(state | MControlState::Hot);
    drawer.SetControlState(state);
    MAlignment::Set alignment = MAlignment::Left | MAlignment::Center;
    data->Paint(content, drawer, {rect.left + 2, rect.top, rect.right - 2, rect.bottom}, &alignment, 255);
    drawer.SetControlState(previous);
}

void MMenuBase::Paint(MDrawer& drawer)
{
    const MClipRect clip(drawer, ClientRect, 1);
    if (clip.IsEmpty())
        return;
    MStyle& style = GetWindowStyle();
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        MMenuItem* item = GetItem(i);
        MRectT<int> rect = GetItemRect(i);
        if (rect.bottom < ClientRect.top || rect.top > ClientRect.bottom)
            continue;
        if (i == CurrentRow && item->IsEnabled()) {
            MColor highlight = drawer.GetColor(MStdColor::Shape);
            highlight.Alpha = 80;
            drawer.FillRectangle(rect, highlight, MColorOp::AlphaBlend);
        }
        // The check box as a list box with item checks paints it.
        if (ItemChecks && item->CheckBox) {
            const MRectT<int> check =
                MListBoxBase::CheckBoxRect(rect, RowHeight, CheckBoxSize, CheckBoxSpacing);
            style.PaintControlCheck(*this, drawer, check, item->Check);
            rect.left = check.right + 1 + CheckBoxSpacing;
        }
        MContent content = item->GetContent();
        PaintItemContent(drawer, content, rect, i == CurrentRow, i);
    }
}

int MMenuBase::GetCursor(MVector2DT<int> position, MCursor**)
{
    return GetRowAt(position) >= 0 ? MStdCursor::Link : MStdCursor::No;
}

// --- Events ----------------------------------------------------------------------------------------------

int MMenuBase::KeyDown(const MSystemEventParams& params)
{
    const int count = GetItemCount();
    const int columns = std::max(ColumnCount, 1);
    switch (params.KeyCode) {
    case 13:
    case 32:
        ExecuteSelected();
        return 1;
    case MKeyCode::Escape:
        CancelChain();
        return 1;
    case MKeyCode::Left:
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
        MMenuItem* item = GetItem(CurrentRow);
        if (item != nullptr && item->SubMenu != nullptr) {
            ShowSubMenuByIndex(CurrentRow);
            if (OpenSubMenu != nullptr) {
                if (OpenSubMenu->CurrentRow < 0)
                    OpenSubMenu->SetCurrentRow(0);
                OpenSubMenu->Activate();
            }
        } else if (Owner != nullptr) {
            ResendEvent(*Owner, params);
        }
        return 1;
    }
    case MKeyCode::Up:
        SetCurrentRow(CurrentRow < 0 ? count - 1 : std::max(CurrentRow - columns, 0));
        return 1;
    case MKeyCode::Down:
        SetCurrentRow(CurrentRow < 0 ? 0 : std::min(CurrentRow + columns, count - 1));
        return 1;
    case MKeyCode::Home:
        SetCurrentRow(0);
        return 1;
    case MKeyCode::End:
        SetCurrentRow(count - 1);
        return 1;
    case MKeyCode::PageUp:
    case MKeyCode::PageDown: {
        const int page =
            std::max((ClientRect.bottom - ClientRect.top + 1) / std::max(RowHeight, 1), 1) * columns;
        SetCurrentRow(params.KeyCode == MKeyCode::PageUp ? std::max(CurrentRow - page, 0)
                                                         : std::min(CurrentRow + page, count - 1));
        return 1;
    }
    default:
        return 0;
    }
}

int MMenuBase::Event(const MSystemEventParams& params)
{
    switch (params.Type) {
    case MSystemEventType::KeyDown:
        if (const int used = KeyDown(params); used != 0)
            return used;
        break;
    case MSystemEventType::KeyUp:
        switch (params.KeyCode) {
        case 13:
        case 32:
        case MKeyCode::Escape:
        case MKeyCode::Left:
        case MKeyCode::Right:
        case MKeyCode::Up:
        case MKeyCode::Down:
        case MKeyCode::Home:
        case MKeyCode::End:
        case MKeyCode::PageUp:
        case MKeyCode::PageDown:
            return 1;
        default:
            break;
        }
        break;
    case MSystemEventType::WindowActivation:
        if ((params.Param1 & 0xFF) == 0 && ModalResult == MModalValue::None &&
            HasFlag2(F2::CloseOnDeactivation)) {
            OnDeactivate(reinterpret_cast<MControl*>(params.Param2));
            return 1;
        }
        break;
    case MSystemEventType::MouseMove:
        SelectRowAt(params.Position);
        return 1;
    case MSystemEventType::MouseWheel:
        // Three rows a notch (up for a positive delta), as far as the rows go.
        ScrollBy(-params.WheelDelta * 3 * std::max(RowHeight, 1) / 120);
        SelectRowAt(params.Position);
        return 1;
    case MSystemEventType::LMouseButtonDown:
    case MSystemEventType::RMouseButtonDown:
    case MSystemEventType::MMouseButtonDown: {
        // A press outside the window reaches the menu when the menu blocks the window under
        // the mouse: the user clicked elsewhere.
        const MVector2DT<int> size = GetEffectiveSize();
        if (params.Position.x < 0 || params.Position.y < 0 || params.Position.x >= size.x ||
            params.Position.y >= size.y) {
            OnDeactivate(nullptr);
            return 1;
        }
        SelectRowAt(params.Position);
        return 1;
    }
    case MSystemEventType::LMouseButtonUp: {
        const MVector2DT<int> local{params.Position.x - AbsolutePosition.x,
                                    params.Position.y - AbsolutePosition.y};
        const int row = GetRowAt(local);
        if (row < 0)
            return 1;
        MMenuItem* item = GetItem(row);
        // Clicks on disabled rows are ignored.
        if (item == nullptr || !item->IsEnabled())
            return 1;
        SetCurrentRow(row);
        ExecuteSelected();
        return 1;
    }
    default:
        break;
    }
    return MWindowMenu::Event(params);
}

// --- Definitions and separators ---------------------------------------------------------------------

MMenuItem& MMenu::AddItem(const MStringT<60>& title, MStdIcon::Enum icon, long long id)
{
    auto* item = new MMenuItem(title, icon, id, 0);
    Items.Add(item);
    return *item;
}

void MMenu::AddSeparator()
{
    if (Items.GetCount() == 0)
        return;
    MContent content = MakeSTMLContent("<hline>");
    content.MakeWritable().Alignment = MAlignment::Left | MAlignment::Center;
    auto* item = new MMenuItem(content, 0);
    item->SetEnabled(false);
    Items.Add(item);
}

void MMenu::LoadDefinition(MXmlItem& element)
{
    MControl::LoadDefinition(element);
    for (MXmlItem* child = element.GetChildren().GetFirst(); child != nullptr; child = child->GetNext()) {
        if (MStringT<60>::CompareStrings(child->GetName(), 0, MStringT<60>("item"), 0, INT_MAX) != 0)
            continue;
        const MStringT<60> text =
            child->GetAttribute(MStringAndHashT<24>(MStringT<60>("text")), MStringT<60>());
        int icon = -1;
        if (child->HasAttribute(MStringAndHashT<24>(MStringT<60>("icon"))))
            icon = std::max(MStdIcon::ParseString(child->GetAttribute().GetString()), 0);
        long long id = 0;
        if (child->HasAttribute(MStringAndHashT<24>(MStringT<60>("id"))))
            id = child->GetAttribute().GetInt32();
        auto* item = new MMenuItem(text, static_cast<MStdIcon::Enum>(icon), id, 0);
        Items.Add(item);
        bool nested = false;
        for (MXmlItem* sub = child->GetChildren().GetFirst(); sub != nullptr && !nested; sub = sub->GetNext())
            nested = MStringT<60>::CompareStrings(sub->GetName(), 0, MStringT<60>("item"), 0, INT_MAX) == 0;
        if (nested) {
            auto* menu = new MMenu(*this, MStringT<60>());
            item->SetSubMenu(menu, true);
            menu->LoadDefinition(*child);
        }
    }
}
