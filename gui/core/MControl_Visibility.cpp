#include "gui/core/MControl.h"
#include "gui/core/MFocus.h"

#include "gui/content/MContent.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

bool MControl::IsEnabled() const
{
    if (!HasFlag(F::Enabled))
        return false;
    for (const MControl* c = this; c->Parent != nullptr; c = c->Parent) {
        const MControl* p = c->Parent;
        const bool passes = c->HasFlag(F::TakesRest) || c->HasFlag2(F2::IgnoreParentSubControlsEnabled) ||
                            p->HasFlag2(F2::SubControlsEnabled);
        if (!passes || !p->HasFlag(F::Enabled))
            return false;
    }
    return true;
}

void MControl::SetEnabled(char enabled)
{
    if (enabled == static_cast<char>(HasFlag(F::Enabled) ? 1 : 0))
        return;
    SetFlag(F::Enabled, (enabled & 1) != 0);
    Invalidate();
    if (Companion != nullptr)
        Companion->SetEnabled(enabled);
    if ((enabled & 1) == 0)
        MoveFocusAway();
}

namespace {

int IndexAmongSiblings(const MControl& control)
{
    const MControl& parent = *control.Parent;
    for (int i = 0; i < parent.Children.GetCount(); ++i)
        if (parent.Children[i] == &control)
            return i;
    return -1;
}

// The row of a list that holds the control below it; null outside a list, and for a row itself.
MControl* RowHolding(const MControl& control)
{
    for (MControl* c = control.Parent; c != nullptr && c->Parent != nullptr; c = c->Parent)
        if (c->Parent->HasFlag(F::ListRows))
            return c;
    return nullptr;
}

// The control of another row at the place the control has in its own row (the same button of
// the next row): the same kind, reached by the same child indexes; null when that row has none.
MControl* CounterpartIn(MControl& row, const std::vector<int>& path, const MControl& control)
{
    MControl* c = &row;
    for (const int index : path) {
        if (index < 0 || index >= c->Children.GetCount())
            return nullptr;
        c = c->Children[index];
    }
    return typeid(*c) == typeid(control) ? c : nullptr;
}

// No control of the window holds the focus: keys go to the window alone.
void DropFocus(MControl& focused)
{
    focused.Window->FocusedControl = nullptr;
    for (MControl* c = &focused; c->Parent != nullptr; c = c->Parent)
        c->Parent->FocusPathChild = nullptr;
    MSystemEventParams out;
    out.Target = &focused;
    out.Type = MSystemEventType::FocusOut;
    focused.EventDispatcher(out);
}

// A row's control of a list that hides itself while it holds the focus hands it to the same
// control of the next row that shows one (the next row's button, wrapping to the first rows):
// a Return there does again what the user just did. A control whose press would stop or undo
// work is passed by. Without one, the nearest focusable control holding the rows (the list)
// takes it, and without that no control keeps it: the next control in the chain may be a web
// button or a check box, which the next Return would open or untick. Every other control (and
// focus inside a hiding container) moves on along the chain.
void HandFocusOnFromHidden(MControl& control)
{
    if (!control.ContainsFocus())
        return;
    MControl* row = RowHolding(control);
    if (row == nullptr || control.Window->FocusedControl != &control) {
        control.MoveFocusAway();
        return;
    }
    std::vector<int> path;
    for (const MControl* c = &control; c != row; c = c->Parent)
        path.insert(path.begin(), IndexAmongSiblings(*c));
    const MControl& list = *row->Parent;
    const int rows = list.Children.GetCount();
    const int at = IndexAmongSiblings(*row);
    for (int step = 1; step < rows; ++step) {
        MControl* other = CounterpartIn(*list.Children[(at + step) % rows], path, control);
        if (other != nullptr && other->IsFocusable() && !other->HasFlag(F::NoHandedFocus)) {
            other->SetFocus();
            return;
        }
    }
    for (MControl* c = control.Parent; c->Parent != nullptr; c = c->Parent)
        if (c->IsFocusable()) {
            c->SetFocus();
            return;
        }
    DropFocus(control);
}

} // namespace

void MDropFocus(MControl& window)
{
    MControl* focused = window.Window != nullptr ? window.Window->FocusedControl : nullptr;
    if (focused != nullptr)
        DropFocus(*focused);
}

bool MControl::IsVisible() const
{
    const MVector2DT<int> size = GetEffectiveSize();
    if (size.x <= 0 || size.y <= 0)
        return false;
    for (const MControl* c = this; c != nullptr; c = c->Parent)
        if (!c->HasFlag(F::Visible))
            return false;
    return true;
}

bool MControl::IsVisibleButMayBeEmpty(char includeTop) const
{
    for (const MControl* c = this; c != nullptr; c = c->Parent) {
        if (c->Parent == nullptr && !includeTop)
            break;
        if (!c->HasFlag(F::Visible))
            return false;
    }
    return true;
}

bool MControl::SetVisible(char visible)
{
    const bool on = visible != 0;
    if (HasFlag(F::Visible) == on)
        return false;
    const bool wasShown = IsVisible();
    SetFlag(F::Visible, on);
    if (Companion != nullptr)
        Companion->SetFlag(F::Visible, on);
    if (!on && wasShown)
        NotifyHide();
    if (!Window->HasFlag(F::WindowInitialized))
        return true;
    if (!on)
        HandFocusOnFromHidden(*this);
    if (Parent == nullptr)
        Invalidate();
    else if (Parent->IsVisible())
        Parent->Initialize();
    return true;
}

void MControl::NotifyHide()
{
    if (Window != nullptr && Window->Renderer != nullptr)
        Window->Renderer->HideControl(*this);
    MSystemEventParams params;
    params.Target = Window;
    params.Type = MSystemEventType::Hide;
    {
        MDispatchScope scope;
        Event(params);
    }
    for (int i = 0; i < Children.GetCount(); ++i)
        if (Children[i]->HasFlag(F::Visible))
            Children[i]->NotifyHide();
}

void MControl::Show()
{
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr || !HasFlag(F::HasSystemWindow))
        return;
    SetFlag2(F2::Shown, true);
    SetFlag(F::Visible, true);
    {
        const bool initialized = Window->HasFlag(F::WindowInitialized);
        Window->SetFlag(F::WindowInitialized, false);
        const MRectT<int> rect = system->GetPositionAndSize(*this);
        Position = {rect.left, rect.top};
        Window->SetFlag(F::WindowInitialized, initialized);
    }
    if (!Window->HasFlag(F::WindowInitialized) || IsTopLevel()) {
        Window->FirstInitialize();
    } else if (HasFlag(F::Visible)) {
        Invalidate();
        InitializeAllControls();
    }
    // The size a window opens at is the one it was given, unless the screen cut it below its
    // minimal size (a window fitted to its screen afterwards takes its fitted size then).
    if (IsTopLevel() && (GivenSize.x <= 0 || GivenSize.y <= 0) && Size.x >= MinimalSize.x &&
        Size.y >= MinimalSize.y && Size.x > 0 && Size.y > 0)
        SetGivenSize(Size);
    if (FocusedControl == nullptr) {
        if (HasFlag2(F2::EmbeddedView)) {
            SetFlag(F::TabStop, true);
            SetFocus();
        } else {
            for (MControl* c = this; c != nullptr; c = c->NextInChain) {
                if (c->IsFocusable()) {
                    c->SetFocus();
                    break;
                }
                if (c == PrevInChain || c->NextInChain == this)
                    break;
            }
        }
    }
    system->Show(*this);
    for (int i = 0; i < OwnedWindows.GetCount(); ++i)
        if (OwnedWindows[i]->HasFlag2(F2::Shown))
            OwnedWindows[i]->Show();
    Activate();
}

void MControl::SetCollapsed(MTypeStorage<char, char> collapsed)
{
    if (!Collapsed.Apply(collapsed))
        return;
    OnCollapsedChanged();
    for (MControl* c = CollapseGroupNext; c != nullptr && c != this; c = c->CollapseGroupNext)
        c->Collapsed.Apply(collapsed);
    MControl* window = Window;
    if (!window->HasFlag(F::WindowInitialized))
        return;
    if (Parent == nullptr) {
        SetFlag(F::MinimalSizeDetected, false);
        Initialize();
        UpdateSystemWindowPositionAndSize();
        return;
    }
    const MVector2DT<int> before = window->GetEffectiveSize();
    int w = before.x;
    int h = before.y;
    const bool now = IsCollapsed();
    if (HasFlag(F::ShrinkWindowOnCollapse) && now) {
        window->GetWindowStyle().SetMinimalSizeAfterCollapse(*window);
        window->SetFlag2(F2::SaveWindowSize, false);
    }
    if (now) {
        if (HasFlag(F::ExpandGrewWidth))
            w -= std::max(0, Size.x - CollapsedSize.x);
        if (HasFlag(F::ExpandGrewHeight))
            h -= std::max(0, Size.y - CollapsedSize.y);
        if (HasFlag(F::ExpandGrewWidth) || HasFlag(F::ExpandGrewHeight))
            window->Size = {w, h};
    }
    window->SetFlag(F::MinimalSizeDetected, false);
    window->Initialize();
    if (!now) {
        const MVector2DT<int> after = window->GetEffectiveSize();
        SetFlag(F::ExpandGrewWidth, w < after.x);
        SetFlag(F::ExpandGrewHeight, h < after.y);
    }
}

void MControl::SetCaption(const MStringT<60>& text, MCaptionType::Enum type)
{
    CaptionContent.reset();
    const bool sameText = text.GetLength() == CaptionText.GetLength() &&
                          MStringT<60>::CompareStrings(text, 0, CaptionText, 0, text.GetLength()) == 0;
    if (type == CaptionType && sameText)
        return;
    CaptionText = text;
    CaptionType = type;
    MWindowSystem* system = GetWindowSystem();
    if (system != nullptr && HasFlag(F::HasSystemWindow))
        system->SetCaption(*this);
    Initialize();
}

void MControl::SetCaptionContent(const MContent& content)
{
    // Setting the single-line flag must not reach the caller's content: the caption's copy
    // becomes its own first.
    auto caption = std::make_unique<MContent>(content);
    MContentData& data = caption->MakeWritable();
    data.TextFlags = data.TextFlags.With(16);
    CaptionContent = std::move(caption);
}

MContent MControl::GetCaptionContent() const
{
    if (CaptionContent != nullptr)
        return *CaptionContent;
    return MContent(CaptionText, 24);
}

void MControl::SetCaptionType(MCaptionType::Enum type)
{
    CaptionType = type;
    Initialize();
}

void MControl::AddUserCaptionButton(MCaptionButton* button)
{
    UserCaptionButtons.Add(button);
    button->Owner = this;
    if (button->Colorize.Alpha == 0)
        button->Colorize = Colorize;
}
