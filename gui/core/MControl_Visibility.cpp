#include "gui/core/MControl.h"

#include "gui/content/MContent.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"

#include <algorithm>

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

// A control that hides while it holds the focus hands it past its own group: a row's other
// buttons would take the Return meant for the one that went. The next focusable control outside
// its parent takes it (the next row's button); without one, or when the focus was inside a
// hiding container, the next control after it in the chain.
void HandFocusOnFromHidden(MControl& control)
{
    if (!control.ContainsFocus())
        return;
    MControl* group = control.Parent;
    if (group != nullptr && control.Window->FocusedControl == &control)
        for (MControl* c = control.NextInChain; c != nullptr && c != &control; c = c->NextInChain)
            if (c->IsFocusable() && !c->IsDescendantOf(group)) {
                c->SetFocus();
                return;
            }
    control.MoveFocusAway();
}

} // namespace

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
