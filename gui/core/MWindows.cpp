#include "gui/core/MWindows.h"

#include "gui/core/MControl.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/detail/PointerLists.h"
#include "kernel/MEventProcessor.h"

#include <chrono>

MWindows* MWindows::Instance = nullptr;
int MWindows::sDispatchDepth = 0;
MPointerList<MControl, 0> MWindows::sPendingDestroy;
bool MWindows::AllowWindowsBiggerThanScreen = false;
bool MWindows::FlushMessagesEnabled = true;
bool MWindows::EnableColorize = true;
bool MWindows::EnableColorizePanels = true;
bool MWindows::EnableTabletMode = false;
bool MWindows::EnablePluginKeyboardInput = true;
bool MWindows::EnableDocumentation = false;
bool MWindows::RightClickDefault = false;

MWindowsModule::MWindowsModule()
    : mOwnStyle(std::make_unique<MStyle>()), mDefaultStyle(mOwnStyle.get()),
      mDesktop(std::make_unique<MControl>())
{
    mDesktop->Module = this;
    mDesktop->SetFlag(MControlFlags::Desktop, true);
    mDesktop->Colorize = MColor(128, 128, 128, 0);
}

MWindowsModule::~MWindowsModule()
{
    // The desktop deletes the pop-up with the other windows.
    mPopup.reset();
}

void MWindowsModule::SetCurrentPopup(MControl* popup)
{
    if (MControl* previous = GetCurrentPopup(); previous != nullptr && previous != popup) {
        mPopup.reset();
        previous->BeforeDestruction();
        previous->Destroy();
    }
    mPopup = popup != nullptr ? std::make_unique<MControlWatch>(popup) : nullptr;
}

MControl* MWindowsModule::GetCurrentPopup() const
{
    return mPopup != nullptr ? mPopup->Get() : nullptr;
}

void MWindowsModule::SetDefaultStyle(MStyle* style)
{
    mDefaultStyle = style != nullptr ? style : mOwnStyle.get();
}

MWindows::MWindows(std::unique_ptr<MWindowSystem> windowSystem) : mWindowSystem(std::move(windowSystem))
{
    Instance = this;
    mWindowSystem->Initialize(*this);
}

MWindows::~MWindows()
{
    mWindowSystem.reset();
    if (Instance == this)
        Instance = nullptr;
}

bool MWindows::IsThereVisibleWindow() const
{
    for (MControl* window : Windows)
        if (window->HasFlag(MControlFlags::Visible) && mWindowSystem->IsVisible(*window))
            return true;
    return false;
}

int64_t MWindows::GetTimeMs()
{
    if (MWindowSystem* system = GetSystem())
        return system->GetTimeMs();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void MWindows::ProcessEvents()
{
    MDispatchScope scope;
    MEventProcessor::Global().ExecuteEvents();
}

void MWindows::OnTimerHandler()
{
    ProcessEvents();
    for (int i = 0; i < Windows.GetCount(); ++i)
        Windows[i]->PerformInvalidate();
}

void MWindows::LeaveDispatch()
{
    if (--sDispatchDepth > 0)
        return;
    // A deleted control may delete others that wait here; each destructor takes itself off.
    while (sPendingDestroy.GetCount() > 0) {
        MControl* control = sPendingDestroy[0];
        sPendingDestroy.Delete(0, 1, 1);
        delete control;
    }
}

void MWindows::RequestDestroy(MControl* control)
{
    if (control == nullptr)
        return;
    if (sDispatchDepth == 0) {
        ForgetPendingDestroy(control);
        delete control;
        return;
    }
    if (MGuiDetail::IndexOf(sPendingDestroy, control) < 0)
        sPendingDestroy.Add(control);
}

void MWindows::ForgetPendingDestroy(MControl* control)
{
    MGuiDetail::RemoveItem(sPendingDestroy, control);
}

bool MWindows::IsValidWindow(const MControl* control) const
{
    return control != nullptr && MGuiDetail::IndexOf(Windows, control) >= 0;
}
