#include "gui/core/MControl.h"
#include "gui/core/MRenderer.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/OwnedWindows.h"
#include "gui/core/detail/PointerLists.h"
#include "gui/core/detail/PushInside.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"

#include <algorithm>

using MGuiDetail::ForEachOwned;
using MGuiDetail::RemoveItem;
namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {
MWindowSystem* PlatformOf(const MControl* control)
{
    MWindowSystem* system = MWindows::GetSystem();
    return system != nullptr && control != nullptr && control->HasFlag(F::HasSystemWindow) ? system : nullptr;
}

// A click handled inside its own dispatch (a button whose click runs a dialog) still holds the
// mouse when a modal loop starts: every window lets go, or the loop's first click would go back
// to the window that held it.
void ReleaseMouseCaptures(MWindowSystem& system)
{
    MWindows* root = MWindows::Instance;
    if (root == nullptr)
        return;
    for (MControl* window : root->Windows) {
        for (MControl* c = window; c != nullptr;) {
            MControl* next = c->CaptureChild;
            c->CaptureChild = nullptr;
            c = next;
        }
        system.SetMouseCapture(*window, 0);
    }
}

} // namespace

// --- Making windows -----------------------------------------------------------------------------------

void MControl::MakeWindow(char embedded, char mainWindow)
{
    MakeWindow(nullptr, CaptionText, 1, {0, 0}, {1, 1}, embedded, mainWindow);
}

void MControl::MakeWindow(MControl* parent, const MStringT<60>& caption, char flag,
                          const MVector2DT<int>& position, const MVector2DT<int>& size, char embedded,
                          char mainWindow)
{
    if (GetWindowSystem() == nullptr || HasFlag(F::HasSystemWindow))
        return;
    MControl* owner = nullptr;
    if (parent != nullptr && parent->Window != nullptr && parent->Window->HasFlag(F::HasSystemWindow) &&
        !parent->Window->HasFlag(F::Desktop)) {
        owner = parent->Window;
        // The owner's main style, never its per-window answer: a style's Initialize destroys its
        // per-window variants, and GetWindowStyle asks for the variant anew each time.
        if (owner->Style != nullptr)
            Style = owner->Style;
    }
    if (Parent != nullptr)
        SetParent(nullptr);
    Window = this;
    SetFlag2(F2::MoveByMouse, true);
    if (HasFlag2(F2::AutoDetectResizability)) {
        SetFlag2(F2::ResizableX, true);
        SetFlag2(F2::ResizableY, true);
    }
    SetFlag(F::TabStop | F::Modal, false);
    if (ControlType != MControlType::Empty && ControlType != MControlType::NoBackground &&
        ControlType != MControlType::Menu)
        ControlType = MControlType::Window;
    if (CaptionType == MCaptionType::None)
        CaptionType = MCaptionType::Large;
    if (position.x > 0 || position.y > 0) {
        Position = position;
        if (size.x >= 2) {
            MStyle& style = GetWindowStyle();
            Size = {std::max(1, style.ConvertStandardX(size.x)), std::max(1, style.ConvertStandardY(size.y))};
        }
    }
    CreateSystemWindow(caption, flag, Position, Size, owner, embedded, mainWindow);
}

void MControl::CreateSystemWindow(const MStringT<60>& caption, char flag, MVector2DT<int> position,
                                  MVector2DT<int> size, MControl* parentWindow, char embedded,
                                  char mainWindow)
{
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr)
        return;
    CaptionText = caption;
    size = {std::max(16, size.x), std::max(16, size.y)};
    const int step = MWindows::Instance->SizeStep;
    if (step >= 2)
        size = {(size.x + step - 1) / step * step, (size.y + step - 1) / step * step};
    system->CreateWindowControl(*this, caption, flag, position, size, embedded, mainWindow);
    SetFlag2(F2::EmbeddedView, embedded != 0);
    if (Renderer == nullptr) {
        Renderer = std::make_unique<MRenderer_MBitmap>(false, true);
        if (Module != nullptr)
            Renderer->Initialize(*Module);
    }
    OwnerWindow = nullptr;
    SetFlag(F::HasSystemWindow, true);
    SetParentWindow(parentWindow);
    SetFlag(F::Visible, false);
    MWindows::Instance->Windows.Add(this);
}

void MControl::SetParentWindow(MControl* control)
{
    MControl* owner = control != nullptr ? control->Window : nullptr;
    if (owner == OwnerWindow)
        return;
    if (OwnerWindow != nullptr)
        RemoveItem(OwnerWindow->OwnedWindows, this);
    OwnerWindow = owner;
    if (owner != nullptr && MWindows::Instance != nullptr && MWindows::Instance->IsValidWindow(owner))
        owner->OwnedWindows.Add(this);
    if (owner != nullptr)
        SetStyle(owner);
    if (MWindowSystem* system = PlatformOf(this))
        system->SetParent(*this, owner, 0);
}

void MControl::SetSystemParent(void* view, void* window)
{
    if (MWindowSystem* system = PlatformOf(this))
        system->SetSystemParent(*this, view, window);
    SetFlag2(F2::SystemParentSet, view != nullptr);
}

// --- Modal protocol -------------------------------------------------------------------------------------

int MControl::DoModal()
{
    MWindowSystem* system = PlatformOf(this);
    if (system == nullptr)
        return MModalValue::Cancel;
    MWindowsModule* module = Module;
    MControl* flushing = module != nullptr ? module->FlushingWindow : nullptr;
    if (module != nullptr)
        module->FlushingWindow = nullptr;
    struct Restore
    {
        MWindowsModule* module;
        MControl* flushing;
        ~Restore()
        {
            if (module != nullptr)
                module->FlushingWindow = flushing;
        }
    } restore{module, flushing};

    ReleaseMouseCaptures(*system);
    MControlWatch self(this);
    SetFlag(F::Modal, true);
    SetFlag2(F2::ShownModal, false);
    const bool closeOnDeactivation = HasFlag2(F2::CloseOnDeactivation);
    SetFlag2(F2::CloseOnDeactivation, false);
    ModalResult = MModalValue::None;
    Show();
    if (!self.IsAlive())
        return MModalValue::Cancel;
    if (closeOnDeactivation)
        SetFlag2(F2::CloseOnDeactivation, true);
    try {
        system->DoModal(*this);
    } catch (...) {
        if (self.IsAlive()) {
            SetFlag2(F2::Shown, false);
            SetFlag(F::Modal, false);
        }
        throw;
    }
    // A window deleted by its own loop has no result left to give.
    if (!self.IsAlive())
        return MModalValue::Cancel;
    SetFlag2(F2::Shown, false);
    SetFlag(F::Modal, false);
    Hide();
    if (self.IsAlive() && OwnerWindow != nullptr) {
        OwnerWindow->ModalResult = MModalValue::None;
        OwnerWindow->Activate();
    }
    return self.IsAlive() ? ModalResult : MModalValue::Cancel;
}

void MControl::ShowModal()
{
    SetFlag(F::Modal, true);
    SetFlag2(F2::ShownModal, true);
    const bool closeOnDeactivation = HasFlag2(F2::CloseOnDeactivation);
    SetFlag2(F2::CloseOnDeactivation, false);
    ModalResult = MModalValue::None;
    MControlWatch self(this);
    Show();
    if (self.IsAlive() && closeOnDeactivation)
        SetFlag2(F2::CloseOnDeactivation, true);
}

void MControl::EndModal(MModalValue::Enum value)
{
    MControl& window = *Window;
    MWindowSystem* system = PlatformOf(&window);
    if (system == nullptr)
        return;
    if (window.HasFlag(F::Modal) && !window.HasFlag2(F2::ShownModal)) {
        system->EndModal(window, value);
        return;
    }
    window.ModalResult = value;
    window.CloseWindow();
}

void MControl::Close()
{
    MControlWatch self(this);
    ForEachOwned(*this, [](MControl& owned) { owned.Close(); });
    if (!self.IsAlive())
        return;
    if (!HasFlag(F::Modal)) {
        CloseWindow();
        return;
    }
    MWindowSystem* system = PlatformOf(this);
    if (system == nullptr)
        return;
    if (HasFlag2(F2::ShownModal)) {
        ModalResult = MModalValue::Cancel;
        CloseWindow();
    } else {
        system->EndModal(*this, MModalValue::Cancel);
    }
}

void MControl::CloseAsAskedBySystem()
{
    Close();
}

void MControl::CloseWindow()
{
    MControlWatch self(this);
    ForEachOwned(*this, [](MControl& owned) { owned.CloseWindow(); });
    if (!self.IsAlive() || !HasFlag(F::Visible))
        return;
    Hide();
    if (!self.IsAlive())
        return;
    SetFlag2(F2::Shown, false);
    if (OwnerWindow != nullptr)
        OwnerWindow->Activate();
    if (!self.IsAlive())
        return;
    MWindows* root = MWindows::Instance;
    if (root != nullptr && root->EndWhenNoWindow && !root->IsThereVisibleWindow())
        root->GetWindowSystem().EndMWindows();
    ExecuteOnClose();
}

int MControl::ExecuteOnClose()
{
    MOnNotifyParams params;
    params.control = this;
    return OnClose.Execute(MEventProcessor::Global(), params) ? 1 : 0;
}

void MControl::Hide()
{
    MWindowSystem* system = PlatformOf(this);
    if (system == nullptr)
        return;
    MControlWatch self(this);
    // A window hidden while its loop runs ends the loop, so nothing waits for a hidden window.
    if (HasFlag(F::Modal) && !HasFlag2(F2::ShownModal) && ModalResult == MModalValue::None)
        system->EndModal(*this, MModalValue::Cancel);
    SetFlag(F::Modal, false);
    if (IsTopLevel() && HasFlag2(F2::AutoSaveState))
        SaveState();
    ForEachOwned(*this, [](MControl& owned) { owned.Hide(); });
    if (!self.IsAlive())
        return;
    ReleaseCaptureChain();
    system->Hide(*this);
    const bool wasVisible = HasFlag(F::Visible);
    SetFlag(F::Visible, false);
    if (wasVisible)
        NotifyHide();
}

void MControl::DestroySystemWindow()
{
    if (!HasFlag(F::HasSystemWindow))
        return;
    SetFlag(F::HasSystemWindow, false);
    if (MWindows::Instance != nullptr)
        RemoveItem(MWindows::Instance->Windows, this);
    if (OwnerWindow != nullptr)
        RemoveItem(OwnerWindow->OwnedWindows, this);
    if (MWindowSystem* system = GetWindowSystem())
        system->DestroyWindowControl(*this);
}

// --- Visibility and maximising ---------------------------------------------------------------------------

bool MControl::IsWindowVisible() const
{
    MWindowSystem* system = PlatformOf(Window);
    return system != nullptr && system->IsVisible(*Window);
}

bool MControl::IsMaximized() const
{
    MWindowSystem* system = PlatformOf(Window);
    return system != nullptr && system->IsMaximized(*Window);
}

void MControl::Maximize()
{
    MWindowSystem* system = PlatformOf(Window);
    if (system == nullptr || (!HasFlag2(F2::ResizableX) && !HasFlag2(F2::ResizableY)))
        return;
    system->SetMouseCapture(*Window, 0);
    system->Maximize(*Window);
    ResizeState = 0;
    SetFlag2(F2::Moving | F2::MoveOrResizeActive, false);
}

void MControl::UnMaximize()
{
    MWindowSystem* system = PlatformOf(Window);
    if (system == nullptr || (!HasFlag2(F2::ResizableX) && !HasFlag2(F2::ResizableY)))
        return;
    system->SetMouseCapture(*Window, 0);
    system->UnMaximize(*Window);
    ResizeState = 0;
    SetFlag2(F2::Moving | F2::MoveOrResizeActive, false);
}

bool MControl::IsMinimizable() const
{
    for (const MControl* w = Window; w != nullptr; w = w->OwnerWindow) {
        if (w->HasFlag2(F2::SystemParentSet))
            return false;
        if (!w->HasFlag(F::Modal))
            return true;
    }
    return true;
}

// --- Position and size ---------------------------------------------------------------------------------

void MControl::SetWindowPosition(const MVector2DT<int>& position)
{
    if (MWindowSystem* system = PlatformOf(this))
        system->SetPosition(*this, position);
}

void MControl::SetWindowPositionAndSize(const MRectT<int>& rect)
{
    Position = {rect.left, rect.top};
    AcceptResize({rect.right - rect.left + 1, rect.bottom - rect.top + 1});
    // Placed on purpose (maximized, restored): the size given.
    if (IsTopLevel() && !IsCollapsed())
        SetGivenSize(Size);
    UpdateSystemWindowPositionAndSize();
}

void MControl::UpdateWindowPositionAndSize(char withSize)
{
    MWindowSystem* system = PlatformOf(this);
    if (system == nullptr)
        return;
    const MRectT<int> frame = system->GetPositionAndSize(*this);
    Position = {frame.left, frame.top};
    if (!withSize)
        return;
    const int width = frame.GetWidth();
    const int height = frame.GetHeight();
    if (IsCollapsed()) {
        if (CollapsedSize.x != width || CollapsedSize.y != height) {
            CollapsedSize = {width, height};
            Initialize();
        }
        return;
    }
    SetSize({std::max(width, MinimalSize.x), std::max(height, MinimalSize.y)});
    Initialize();
}

void MControl::UpdateSystemWindowPositionAndSize()
{
    MWindowSystem* system = PlatformOf(this);
    if (system == nullptr)
        return;
    int32_t expected = 0;
    if (!PositionUpdateGuard.compare_exchange_strong(expected, 1))
        return;
    struct Release
    {
        std::atomic<int32_t>& guard;
        ~Release() { guard.store(0); }
    } release{PositionUpdateGuard};

    const MVector2DT<int> entry = GetEffectiveSize();
    MRectT<int> r{Position.x, Position.y, Position.x + entry.x - 1, Position.y + entry.y - 1};
    const MRectT<int> screen = system->GetControlScreenRect(*this);
    // Only a window larger than its screen is pushed inside; one that fits may stay partly off.
    if (!MWindows::AllowWindowsBiggerThanScreen &&
        (r.right - r.left > screen.right - screen.left || r.bottom - r.top > screen.bottom - screen.top)) {
        MGuiDetail::PushInside(r.left, r.right, screen.left, screen.right);
        MGuiDetail::PushInside(r.top, r.bottom, screen.top, screen.bottom);
    }
    int width = r.right - r.left + 1;
    int height = r.bottom - r.top + 1;
    const int step = MWindows::Instance->SizeStep;
    if (step >= 2) {
        width = (width + step - 1) / step * step;
        height = (height + step - 1) / step * step;
    }
    r.right = r.left + width - 1;
    r.bottom = r.top + height - 1;
    const MVector2DT<int> before = Size;
    if (!IsCollapsed() && (Size.x != width || Size.y != height))
        Size = {width, height};
    const int count = static_cast<int>(RequestedSizes.size());
    const MVector2DT<int> asked{width, height};
    if (RequestedSizes[static_cast<size_t>((NextRequestedSize + count - 1) % count)] != asked) {
        RequestedSizes[static_cast<size_t>(NextRequestedSize)] = asked;
        NextRequestedSize = (NextRequestedSize + 1) % count;
    }
    system->SetPositionAndSize(*this, r);
    AfterChangeSize(Size, Size);
    if (Size.x != before.x || Size.y != before.y)
        Initialize();
}

// --- Placement -------------------------------------------------------------------------------------------

void MControl::MoveToScreenCenter()
{
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr)
        return;
    const MRectT<int> screen =
        OwnerWindow != nullptr ? system->GetControlScreenRect(*OwnerWindow) : system->GetScreenRect(nullptr);
    const MVector2DT<int> size = GetEffectiveSize();
    const int x = std::max(0, (screen.left + screen.right) / 2 - size.x / 2);
    const int y = std::max(0, (screen.top + screen.bottom) / 2 - size.y / 2);
    if (HasFlag(F::HasSystemWindow))
        system->SetPosition(*this, {x, y});
}

void MControl::SetMenuPosition(const MVector2DT<int>& p)
{
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr)
        return;
    const MRectT<int> screen = system->GetScreenRect(&p);
    const MVector2DT<int> size = GetEffectiveSize();
    int x = p.x;
    int y = p.y;
    if (x + size.x - 1 > screen.right)
        x -= x + size.x - 1 - screen.right;
    x = std::max(x, screen.left);
    if (y + size.y - 1 > screen.bottom)
        y -= y + size.y - 1 - screen.bottom;
    y = std::max(y, screen.top);
    if (HasFlag(F::HasSystemWindow))
        system->SetPosition(*this, {x, y});
}

void MControl::PlaceWindowOverControl(MControl& target, char below)
{
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr)
        return;
    SetFlag2(F2::MoveToScreenCenter | F2::SaveWindowPos, false);
    DetectMinimalSize();
    SetFlag(F::MinimalSizeDetected, true);
    MControl* targetWindow = target.Window;
    MVector2DT<int> origin;
    if (PlatformOf(targetWindow) != nullptr) {
        const MVector2DT<int> screen = system->GetMouseCursorPos();
        const MVector2DT<int> inside = system->GetWindowMouseCursorPos(*targetWindow);
        origin = {screen.x - inside.x, screen.y - inside.y};
    }
    const MVector2DT<int> targetSize = target.GetEffectiveSize();
    const MVector2DT<int> own = GetEffectiveSize();
    const int x = origin.x + target.AbsolutePosition.x + targetSize.x / 2 - own.x / 2;
    int y = origin.y + target.AbsolutePosition.y;
    if (below)
        y += target.IsCollapsed() ? target.CollapsedSize.y : target.Size.y;
    const MRectT<int> screen = targetWindow != nullptr ? system->GetControlScreenRect(*targetWindow)
                                                       : system->GetScreenRect(nullptr);
    const int w = Size.x;
    const int h = Size.y;
    const int placedX = x + w > screen.right ? x - (x + w - screen.right) : x;
    const int placedY = y + h > screen.bottom ? screen.bottom - h : y;
    Position = {std::max(screen.left, placedX), std::max(screen.top, placedY)};
    AcceptResize({w + 1, h + 1});
    UpdateSystemWindowPositionAndSize();
}

// --- Modality and flushing ---------------------------------------------------------------------------------

MControl* MControl::GetTopLevelModalChild() const
{
    if (Module != nullptr && Module->FlushingWindow != nullptr)
        return Module->FlushingWindow;
    return Window->GetDeepestModalChild();
}

MControl* MControl::GetDeepestModalChild() const
{
    // Modality is decided by this window when modal, else by the first modal owner, else by
    // the last owner of the chain.
    const MControl* decider = this;
    if (!HasFlag(F::Modal)) {
        for (const MControl* o = OwnerWindow; o != nullptr; o = o->OwnerWindow) {
            decider = o;
            if (o->HasFlag(F::Modal))
                break;
        }
    }
    MControl* deepest = nullptr;
    for (MControl* m = decider->GetModalChild(); m != nullptr; m = m->GetModalChild())
        deepest = m;
    return deepest;
}

void MControl::FlushMessagesOfThisWindow()
{
    MWindowsModule* module = Module;
    MControl* previous = module != nullptr ? module->FlushingWindow : nullptr;
    if (module != nullptr)
        module->FlushingWindow = this;
    try {
        if (MWindowSystem* system = PlatformOf(Window))
            system->FlushMessages(*Window);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MControl::FlushMessagesOfThisWindow");
    }
    if (module != nullptr)
        module->FlushingWindow = previous;
}
