#include "gui/core/MControl.h"

#include "gui/content/MContent.h"
#include "gui/controls/MCaptionButton.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/OwnedWindows.h"
#include "gui/core/detail/PointerLists.h"
#include "gui/layouts/MLayout.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"

using MGuiDetail::IndexOf;
using MGuiDetail::RemoveItem;
namespace F = MControlFlags;
namespace F2 = MControlFlags2;

bool MControl::CloseModalWindowsOnDeactivation = false;

// --- Watches (never inlined: inlined, the link to a stack watch looks dangling to gcc; a batch
// of sources puts the callers in this translation unit) ----------------------------------------

[[gnu::noinline]] MControlWatch::MControlWatch(MControl* control) : mControl(nullptr)
{
    *this = control;
}

[[gnu::noinline]] MControlWatch::~MControlWatch()
{
    *this = nullptr;
}

[[gnu::noinline]] MControlWatch& MControlWatch::operator=(MControl* control)
{
    if (control == mControl)
        return *this;
    if (mControl != nullptr) {
        for (MControlWatch** link = &mControl->mWatches; *link != nullptr; link = &(*link)->mNext) {
            if (*link == this) {
                *link = mNext;
                break;
            }
        }
    }
    mControl = control;
    mNext = nullptr;
    if (control != nullptr) {
        mNext = control->mWatches;
        control->mWatches = this;
    }
    return *this;
}

MControl::MControl()
{
    SetupStateDefaults();
}

MControl::MControl(MControl& parent, const MStringT<60>& name)
{
    SetupStateDefaults();
    ID = name;
    Module = parent.Module;
    if (parent.HasFlag(F::Desktop)) {
        Window = this;
    } else {
        Parent = &parent;
        Window = parent.Window;
        parent.Children.Add(this);
    }
    Colorize = parent.Colorize;
    Position = {};
    Size = {};
}

void MControl::SetupStateDefaults()
{
    Flags = F::Enabled | F::Visible | F::TabStop | F::CloseOnEscape | F::AutoDetectMinimalSize |
            F::ResetSizeOnReinitialize | F::MinimalSizeFromChildren | F::UseClientControlMinimalSize |
            F::UpperCase | F::CaptionUpperCase | F::ShowsPressed | F::TextShadow | F::HelpKey |
            F::HelpToParent | F::InDocumentation | F::InControlStructure;
    Flags2 = F2::MouseEnabled | F2::SubControlsEnabled | F2::ResizableX | F2::ResizableY | F2::AutoDetectResizability |
             F2::MoveByMouse | F2::MoveByCaptionOnly | F2::MoveToScreenCenter | F2::ShowResizeGrip | F2::AutoSaveState |
             F2::SaveWindowPos | F2::SaveWindowSize | F2::EnableSaveState | F2::SaveSubControlState;
    if (CloseModalWindowsOnDeactivation)
        Flags2 |= F2::CloseOnDeactivation;
    ID = "IDNotDefined";
    MinimalSize = {};
    MaximalSize = {INT_MAX, INT_MAX};
    MinClientSize = {};
    CollapsedSize = {};
    ScrollOffset = {};
    AbsolutePosition = {};
    ControlRect = ClientRect = ChildrenClipRect = VisibleRect = {0, 0, -1, -1};
    PlasticFactor = 1.0f;
    LayoutSpan = 0;
    LayoutRatio = {100, 100};
    LayoutBorder = EffectiveLayoutBorder = {};
    LayoutPlacement = MAlignment::Left;
    CaptionType = MCaptionType::None;
    ControlType = MControlType::Control;
    Font = 0;
    CaptionButtons = 31;
    ModalResult = MModalValue::None;
    ResizeBorderSize = 24;
}

MControl::~MControl()
{
    // Dispatches running on this control stop touching it.
    for (MControlWatch* watch = mWatches; watch != nullptr; watch = watch->mNext)
        watch->mControl = nullptr;
    mWatches = nullptr;
    if (HasFlag(F::Desktop))
        return;
    MWindows::ForgetPendingDestroy(this);
    MWindows* root = MWindows::Instance;

    // Nothing re-initialises while the tree is torn down.
    MControl* window = Window;
    const bool windowWasInitialized = window->HasFlag(F::WindowInitialized);
    window->SetFlag(F::WindowInitialized, false);

    MOnNotifyParams destroyParams;
    destroyParams.control = this;
    OnDestroy.ExecuteImmediately(destroyParams);

    for (MControl* child : Children)
        child->BeforeDestruction();

    window->FocusedControl = nullptr;
    ScrollOffset = {};
    LeaveFocusRing();
    FocusedControl = FocusPathChild = MouseInsideChild = CaptureChild = nullptr;
    DefaultButtons.Clear();
    if (window != this)
        RemoveItem(window->DefaultButtons, this);
    if (Parent != nullptr)
        Parent->ClearLinksTo(this);
    if (Module != nullptr && Module->FlushingWindow == this)
        Module->FlushingWindow = nullptr;
    if (root != nullptr && root->DragSource == this) {
        root->DragSource = nullptr;
        root->DragId = MStringT<60>();
    }
    // Leave the collapse group ring.
    if (CollapseGroupNext != nullptr && CollapseGroupNext != this) {
        MControl* previous = CollapseGroupNext;
        while (previous->CollapseGroupNext != nullptr && previous->CollapseGroupNext != this)
            previous = previous->CollapseGroupNext;
        if (previous->CollapseGroupNext == this)
            previous->CollapseGroupNext = CollapseGroupNext != previous ? CollapseGroupNext : nullptr;
    }
    CollapseGroupNext = nullptr;

    MWindowSystem* system = GetWindowSystem();
    if (HasFlag(F::HasSystemWindow) && system != nullptr && system->IsVisible(*this)) {
        // Owned windows are closed as if cancelled before they are hidden with this one: a
        // window shown modal keeps no result once hidden.
        MGuiDetail::ForEachOwned(*this, [](MControl& owned) { owned.Close(); });
        CloseWindow();
    }

    LeavePlacement();
    ClearLayouts();

    SetFlag(F::StyleInitialized, false);
    ForgetStyleData();

    UserCaptionButtons.Clear();
    while (Children.GetCount() > 0)
        delete Children[0];
    RemoveFromParentList();

    if (IsTopLevel()) {
        DestroySystemWindow();
        SetFlag2(F2::AutoSaveState, false);
        while (OwnedWindows.GetCount() > 0) {
            MControl* owned = OwnedWindows[0];
            OwnedWindows.Delete(0, 1, 1);
            owned->OwnerWindow = nullptr;
            // Closed as if cancelled: a modal owned window's result says so.
            owned->Close();
        }
        if (OwnerWindow != nullptr)
            RemoveItem(OwnerWindow->OwnedWindows, this);
    } else {
        window->SetFlag(F::WindowInitialized, windowWasInitialized);
    }
}

void MControl::LeavePlacement()
{
    // A control may be in a layout and its parent's client control at once: both links go.
    if (ParentLayout != nullptr)
        ParentLayout->Delete(*this);
    if (Parent != nullptr && Parent->ClientLayoutControl == this)
        Parent->ClientLayoutControl = nullptr;
    ParentLayout = nullptr;
    SetFlag(F::ClientControl, false);
}

void MControl::LeaveFocusRing()
{
    // The neighbours are joined, so the ring never reaches a control that left it.
    if (PrevInChain != nullptr && PrevInChain != this && PrevInChain->NextInChain == this)
        PrevInChain->NextInChain = NextInChain != this ? NextInChain : nullptr;
    if (NextInChain != nullptr && NextInChain != this && NextInChain->PrevInChain == this)
        NextInChain->PrevInChain = PrevInChain != this ? PrevInChain : nullptr;
    NextInChain = PrevInChain = nullptr;
}

void MControl::RemoveFromParentList()
{
    if (Parent != nullptr)
        RemoveItem(Parent->Children, this);
}

void MControl::ClearLinksTo(MControl* dying)
{
    if (MouseInsideChild == dying)
        MouseInsideChild = nullptr;
    if (FocusPathChild == dying)
        FocusPathChild = nullptr;
    if (CaptureChild == dying)
        ReleaseCaptureChain();
    if (ClientLayoutControl == dying) {
        ClientLayoutControl = nullptr;
        dying->SetFlag(F::ClientControl, dying->ParentLayout != nullptr);
    }
    if (Window != nullptr && Window->FocusedControl != nullptr && Window->FocusedControl->IsDescendantOf(dying))
        Window->FocusedControl = nullptr;
    for (MControl* sibling : Children)
        if (sibling->Companion == dying)
            sibling->Companion = nullptr;
}

void MControl::ReleaseCaptureChain()
{
    MControl* top = this;
    for (MControl* c = this; c != nullptr; c = c->Parent) {
        c->CaptureChild = nullptr;
        top = c;
    }
    MWindowSystem* system = GetWindowSystem();
    if (system != nullptr && top->HasFlag(F::HasSystemWindow))
        system->SetMouseCapture(*top, 0);
}

bool MControl::IsDescendantOf(const MControl* ancestor) const
{
    for (const MControl* c = this; c != nullptr; c = c->Parent)
        if (c == ancestor)
            return true;
    return false;
}

void MControl::Destroy()
{
    MWindows::RequestDestroy(this);
}

MWindowSystem* MControl::GetWindowSystem()
{
    return MWindows::GetSystem();
}

void MControl::SetParent(MControl* parent)
{
    if (parent == Parent || (parent == nullptr && Parent == nullptr))
        return;
    LeavePlacement();
    DeInitializeStyle();

    // Every link of the old tree that reaches into this subtree goes.
    MControl* oldWindow = Window;
    LeaveFocusRing();
    if (Parent != nullptr)
        Parent->ClearLinksTo(this);
    if (oldWindow != this) {
        for (int i = oldWindow->DefaultButtons.GetCount() - 1; i >= 0; --i)
            if (oldWindow->DefaultButtons[i]->IsDescendantOf(this))
                oldWindow->DefaultButtons.Delete(i, 1, 1);
        if (oldWindow->FocusedControl != nullptr && oldWindow->FocusedControl->IsDescendantOf(this))
            oldWindow->FocusedControl = nullptr;
    }
    RemoveFromParentList();

    if (parent != nullptr && !parent->HasFlag(F::Desktop)) {
        Parent = parent;
        Window = parent->Window;
        parent->Children.Add(this);
    } else {
        Parent = nullptr;
        Window = this;
    }
    MControl* window = Window;
    window->PropagateWindowToSubControls();
    window->FocusedControl = nullptr;
    window->ScrollOffset = {};
    window->NextInChain = window->PrevInChain = nullptr;
    window->FocusPathChild = window->MouseInsideChild = window->CaptureChild = nullptr;
    window->DefaultButtons.Clear();
    // A control that takes dropped files makes its new window a drop target.
    window->DetectAcceptFiles();
    // Controls of the moved subtree keep no chain links into the old ring.
    NextInChain = PrevInChain = nullptr;
}

bool MControl::DestroyControls(int first)
{
    if (CaptureChild != nullptr && !IsTopLevel())
        ReleaseCaptureChain();
    if (ClientLayoutControl != nullptr) {
        ClientLayoutControl->SetFlag(F::ClientControl, false);
        ClientLayoutControl = nullptr;
    }
    ClearLayouts();
    if (first == 0) {
        SetFlag(F::StyleInitialized, false);
        ForgetStyleData();
    }
    bool focusDeleted = false;
    int index = first < 0 ? 0 : first;
    while (index < Children.GetCount()) {
        MControl* child = Children[index];
        if (index > 0 && child->HasFlag(F::KeepOnPartialDestroy)) {
            ++index;
            continue;
        }
        if (CaptureChild == child && child->CaptureChild == nullptr)
            ReleaseCaptureChain();
        const bool wasFocused = Window->FocusedControl == child;
        focusDeleted = child->DestroyControls(0) || wasFocused || focusDeleted;
        delete child;
    }
    Window->FocusedControl = nullptr;
    ScrollOffset = {};
    NextInChain = PrevInChain = nullptr;
    FocusedControl = FocusPathChild = MouseInsideChild = CaptureChild = nullptr;
    DefaultButtons.Clear();
    return focusDeleted;
}

MStringT<60> MControl::GetCompoundID(int length) const
{
    MStringT<60> result;
    const MControl* chain[256];
    int count = 0;
    for (const MControl* c = this; c != nullptr && count < 256; c = c->Parent) {
        chain[count++] = c;
        if (c == Window)
            break;
    }
    for (int i = count - 1; i >= 0; --i) {
        const MStringT<60>& id = chain[i]->ID;
        if (id.IsEmpty())
            continue;
        if (!result.IsEmpty())
            result << MStringT<60>("_");
        result << (id.GetLength() > length ? id.GetSubString(0, length < 0 ? 0 : length) : id);
    }
    return result;
}

int MControl::GetSubControlTotalCount() const
{
    int count = Children.GetCount();
    for (const MControl* child : Children)
        count += child->GetSubControlTotalCount();
    return count;
}

MControl* MControl::ActualiseControlChain(MControl* previous)
{
    PrevInChain = previous;
    if (previous != nullptr)
        previous->NextInChain = this;
    MControl* last = this;
    for (MControl* child : Children)
        last = child->ActualiseControlChain(last);
    return last;
}

void MControl::PropagateWindowToSubControls()
{
    for (MControl* child : Children) {
        child->Window = Window;
        child->PropagateWindowToSubControls();
    }
}

void MControl::SetClientLayout(MControl* child)
{
    if (ClientLayoutControl != nullptr && ClientLayoutControl != child && ClientLayoutControl->ParentLayout == nullptr)
        ClientLayoutControl->SetFlag(F::ClientControl, false);
    ClientLayoutControl = child;
    if (child != nullptr)
        child->SetFlag(F::ClientControl, true);
}

void MControl::Initialize()
{
    if (Window == nullptr || !Window->HasFlag(F::WindowInitialized))
        return;
    if (IsTopLevel()) {
        FirstInitialize();
    } else if (HasFlag(F::Visible)) {
        Invalidate();
        InitializeAllControls();
    }
}

void MControl::ReInitialize()
{
    if (HasFlag(F::ResetSizeOnReinitialize)) {
        // A window is measured again from the size it was given, at this scale (none: from
        // nothing, its minimal size): a shorter text does not shrink it below that size, and a
        // scale step scales it by new / old whatever its content needed at the scale before.
        Size = IsTopLevel() ? GetGivenSizeAtThisScale() : MVector2DT<int>{};
    }
    ReInitializeAfterChange();
}

void MControl::ReInitializeAfterChange()
{
    if (!Window->HasFlag(F::WindowInitialized)) {
        DetectMinimalSize();
        return;
    }
    SetFlag(F::MinimalSizeDetected, false);
    Initialize();
}

void MControl::SetupDefaultSize()
{
    if (HasFlag(F::ClientControl) && HasFlag(F::ResetSizeOnReinitialize))
        Size = {};
    for (MControl* child : Children)
        child->SetupDefaultSize();
}

MStyle& MControl::GetMainStyle() const
{
    const MControl* window = Window != nullptr ? Window : this;
    if (window->Style != nullptr)
        return *window->Style;
    if (window->Module != nullptr)
        return window->Module->GetDefaultStyle();
    static MStyle plain;
    return plain;
}

MFont& MControl::GetFontObject()
{
    return GetWindowStyle().GetFont(static_cast<MStdFont::Enum>(Font), this, GetControlState());
}

MColor MControl::GetColor(MStdColor::Enum colour)
{
    return GetWindowStyle().GetColor(colour, this, GetControlState());
}

MStyle& MControl::GetWindowStyle() const
{
    MControl* window = Window != nullptr ? Window : const_cast<MControl*>(this);
    return GetMainStyle().GetStyleForWindow(*window);
}

void MControl::SetStyle(MStyle* style)
{
    MStyle* current = &GetWindowStyle();
    if (style == current)
        return;
    DeInitializeStyle();
    Window->Style = style;
    ReInitializeAfterChange();
}

void MControl::SetStyle(MControl* other)
{
    if (other == nullptr || other->Window->Style == Window->Style)
        return;
    DeInitializeStyle();
    Window->Style = other->Window->Style;
    ReInitializeAfterChange();
}

void MControl::PrepareChangeStyle()
{
    PrepareStructuralChange();
    if (MWindowSystem* system = GetWindowSystem(); system != nullptr && Window->HasFlag(F::HasSystemWindow))
        system->PrepareChangeStyle(*Window);
    DeInitializeStyle();
    SetupDefaultSize();
    SetFlag(F::MinimalSizeDetected, false);
}

void MControl::DPIChanged(double oldFactor, double newFactor)
{
    PrepareStructuralChange();
    DeInitializeStyle();
    const MVector2DT<int> before = GetEffectiveSize();
    const double f = oldFactor != 0.0 ? newFactor / oldFactor : 1.0;
    const MVector2DT<int> after{static_cast<int>(before.x * f), static_cast<int>(before.y * f)};
    Size = after;
    MWindowSystem* system = GetWindowSystem();
    if (system != nullptr && HasFlag(F::HasSystemWindow)) {
        const MRectT<int> rect = system->GetPositionAndSize(*this);
        Position = {rect.left, rect.top};
    }
    SetFlag(F::MinimalSizeDetected, false);
    Initialize();
    AfterChangeSize(before, after);
}

void MControl::ExecuteOnChangeImmediately()
{
    MOnNotifyParams params;
    params.control = this;
    try {
        OnChange.ExecuteImmediately(params);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("ExecuteOnChange");
    }
}

void MControl::ExecuteOnStateLoaded()
{
    MOnNotifyParams params;
    params.control = this;
    OnStateLoaded.ExecuteImmediately(params);
}

void MControl::OnChangeForward(MOnNotifyParams&)
{
    MOnNotifyParams params;
    params.control = this;
    OnChange.Execute(MEventProcessor::Global(), params);
}

void MControl::OnPerformActualise(MOnNotifyParams&)
{
    Actualise();
}

void MControl::OnPerformInvalidate(MOnNotifyParams&)
{
    Invalidate();
}

void MControl::ForgetStyleData()
{
    // The renderer first: it may keep pictures the style made for the control.
    if (Window != nullptr && Window->Renderer != nullptr)
        Window->Renderer->DestroyControl(*this);
    GetWindowStyle().DestroyControl(*this);
}

void MControl::DeInitializeStyle()
{
    if (!HasFlag(F::StyleInitialized))
        return;
    SetFlag(F::StyleInitialized, false);
    ForgetStyleData();
    for (MControl* child : Children)
        child->DeInitializeStyle();
}

void MControl::PrepareStructuralChange()
{
    // The hovered path leaves as the mouse would: a control lit on hover goes dark, and its
    // leave handlers run before the controls under the pointer change.
    MControlWatch self(this);
    LetMouseLeave();
    if (!self.IsAlive())
        return;
    if (MControl* inside = MouseInsideChild; inside != nullptr) {
        MouseInsideChild = nullptr;
        inside->LetMouseLeave();
        if (!self.IsAlive())
            return;
    }
    MouseInsideChild = nullptr;
    FocusedControl = nullptr;
    FocusPathChild = nullptr;
}

MColor MControl::GetColorizeValue() const
{
    MColor colour = Colorize;
    const bool enabled = ControlType > 6 ? MWindows::EnableColorize : MWindows::EnableColorizePanels;
    if (!enabled)
        colour.Alpha = 0;
    return colour;
}

int MControl::GetContainerType() const
{
    for (const MControl* c = Parent; c != nullptr; c = c->Parent)
        if (MControlType::IsContainer(c->ControlType))
            return c->ControlType;
    return MControlType::Window;
}

bool MControl::PaintBackground(MDrawer& drawer)
{
    return GetWindowStyle().PaintBackground(*this, drawer);
}

MControlState::Set MControl::GetControlState()
{
    MControlState::Set state = 0;
    if (IsEnabled())
        state |= MControlState::Enabled;
    if (Window != nullptr && Window->FocusedControl == this)
        state |= MControlState::Focused;
    if (HasFlag2(F2::MouseInside) && HasFlag(F::HoverSensitive))
        state |= MControlState::Hot;
    if (HasFlag(F::LeftPressed) && HasFlag(F::ShowsPressed))
        state |= MControlState::Pressed;
    return state;
}

void MControl::BeforeDestruction()
{
    if (HasFlag(F::HasSystemWindow))
        Hide();
}
