/*
 * Builds pop-up menu windows and lifts an existing control into a window of its own and back. A
 * menu is created under the module root, turned into a window once, then placed and shown; an item
 * click closes it and passes the item's id on. The lifting half records where a control sat before
 * detaching it, and Hide replays those records. There is one set of records, so a Show must be
 * followed by Hide before the next Show, and the original parent and layout must still exist then.
 */
#include "gui/core/MWindow.h"

#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/core/detail/PointerLists.h"
#include "gui/layouts/MLayout.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace {
// The owner window of a new window: none when the owner is the desktop itself.
MControl* OwnerFor(MControl& owner)
{
    return owner.HasFlag(F::Desktop) ? nullptr : &owner;
}

// Forgets hover and focus records of a window that lost or gained a subtree.
void ResetRecords(MControl* window)
{
    if (window == nullptr)
        return;
    // The leave calls can end up destroying the window, so the watch is asked before each further
    // access to it. The child is told first, then the window itself.
    MControlWatch watch(window);
    if (window->MouseInsideChild != nullptr)
        window->MouseInsideChild->LetMouseLeave();
    if (watch.IsAlive())
        window->LetMouseLeave();
    if (!watch.IsAlive())
        return;
    window->FocusedControl = nullptr;
    window->FocusPathChild = nullptr;
}
} // namespace

// --- Menu window ---------------------------------------------------------------------------------------

MWindowMenu::MWindowMenu(MControl& owner, const MStringT<60>& id) : MWindow(ModuleRootOf(owner), id)
{
    MakeMenuWindow(*this, owner);
}

MControl& MWindowMenu::GetMenuParent(MControl& owner)
{
    return ModuleRootOf(owner);
}

// The owner only decides which window owns the menu; it does not become the parent. The 1 by 1
// size is a placeholder, since ShowMenu detects the minimal size before showing.
void MWindowMenu::MakeMenuWindow(MControl& menu, MControl& owner)
{
    menu.MakeWindow(OwnerFor(owner), MStringT<60>(), 1, {0, 0}, {1, 1}, 0, 0);
    menu.SetFlag2(F2::MoveToScreenCenter | F2::AutoSaveState | F2::MoveByCaptionOnly, false);
    menu.SetFlag2(F2::CloseOnDeactivation, true);
    menu.CaptionType = MCaptionType::None;
    menu.Initialize();
    menu.ControlType = MControlType::Menu;
}

void MWindowMenu::ShowMenu()
{
    // Comes before placing, because keeping the menu on its screen depends on its size.
    DetectMinimalSize();
    MWindowSystem* system = GetWindowSystem();
    const MVector2DT<int> p =
        system != nullptr && HasFlag(F::HasSystemWindow) ? system->GetMouseCursorPos() : MVector2DT<int>{};
    SetMenuPosition(p);
    ShowModal();
}

void MWindowMenu::OnItemClick(MOnNotifyParams& params)
{
    MControl* item = params.GetControl();
    if (item == nullptr)
        return;
    // An item without tag 0 still closes the menu and reports id 0.
    const MAttachedValue* id = item->Tags.Find(0);
    MenuItemClick(id != nullptr ? id->GetNumber() : 0);
}

void MWindowMenu::MenuItemClick(long long id)
{
    // Closing a menu shown without a loop leaves cancel; the chosen id is the result.
    Close();
    // Keeps the low 32 bits only: id 4294967301 is stored as 5, while the event parameters are
    // given the unnarrowed id.
    ModalResult = static_cast<int32_t>(id);
    MOnNotifyParams params;
    params.value = id;
    OnMenuItem.Execute(MEventProcessor::Global(), params);
}

// --- A control shown as a window ---------------------------------------------------------------------------

void MShowControlAsWindow::Show(MControl& control, MControl& owner, const MStringT<60>& caption)
{
    try {
        // Everything Hide needs is read here, before SetParent and MakeWindow change it.
        OriginalParent = control.Parent;
        SavedControlType = control.ControlType;
        SavedCaptionType = control.CaptionType;
        OriginalLayout = control.ParentLayout;
        OriginalLayoutIndex =
            OriginalLayout != nullptr ? MGuiDetail::IndexOf(OriginalLayout->Controls, &control) : -1;
        WasVisible = control.HasFlag(F::Visible) ? 1 : 0;
        WasClientLayoutControl = 0;
        if (OriginalParent != nullptr && OriginalParent->ClientLayoutControl == &control) {
            WasClientLayoutControl = 1;
            OriginalParent->SetClientLayout(nullptr);
        }
        // Taken while the control is still attached; this window needs its records reset and a new
        // initialisation once the control has gone.
        MControl* previousWindow = OriginalParent != nullptr ? OriginalParent->Window : nullptr;
        ShownControl = &control;
        control.SetParent(nullptr);
        control.SetFlag(F::Visible, true);
        control.MakeWindow(OwnerFor(owner), caption.IsEmpty() ? control.CaptionText : caption, 1, {0, 0},
                           {1, 1}, 0, 0);
        ResetRecords(previousWindow);
        ResetRecords(&control);
        if (HasWindowRect) {
            control.Position = {WindowRect.left, WindowRect.top};
            control.AcceptResize({WindowRect.GetWidth(), WindowRect.GetHeight()});
            control.UpdateSystemWindowPositionAndSize();
        }
        control.Initialize();
        control.SetFlag(F::HelpIncludesParts, true);
        control.SetFlag2(F2::SaveSubControlState, false);
        control.Show();
        if (previousWindow != nullptr)
            previousWindow->Initialize();
    } catch (...) {
        // The window may be half made; the control stays recorded so Hide can put it back.
        ShownControl = &control;
    }
}

void MShowControlAsWindow::Hide()
{
    if (ShownControl == nullptr)
        return;
    MControl& control = *ShownControl;
    try {
        // The rectangle is inclusive: position (100, 50) with size 300 by 200 gives (100, 50, 399,
        // 249), from which the next Show gets 300 by 200 back.
        WindowRect = {control.Position.x, control.Position.y, control.Position.x + control.Size.x - 1,
                      control.Position.y + control.Size.y - 1};
        HasWindowRect = 1;
        control.Hide();
        control.DestroySystemWindow();
        ResetRecords(OriginalParent != nullptr ? OriginalParent->Window : nullptr);
        ResetRecords(&control);
        control.SetParent(OriginalParent);
        control.ControlType = SavedControlType;
        control.CaptionType = SavedCaptionType;
        control.Initialize();
        // A layout slot takes precedence; the client-layout role is restored only for a control
        // that was in no layout.
        if (OriginalLayout != nullptr) {
            OriginalLayout->Insert(OriginalLayoutIndex, control);
        } else if (WasClientLayoutControl && OriginalParent != nullptr) {
            OriginalParent->SetClientLayout(&control);
        }
        control.SetFlag(F::Visible, WasVisible != 0);
        if (MControl* window = control.Window) {
            // Clearing the flag lets the host window work out its minimal size again with the
            // returned control.
            window->SetFlag(F::MinimalSizeDetected, false);
            window->Initialize();
        }
    } catch (...) {
    }
    // Reached after an exception too, so a second Hide does nothing. The window rectangle is kept
    // for the next Show.
    ShownControl = nullptr;
    OriginalParent = nullptr;
}
