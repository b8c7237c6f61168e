#include "gui/core/MWindows.h"

#include "graphics/MStyleEnums.h"
#include "gui/content/MContent.h"
#include "gui/core/MControl.h"
#include "gui/core/MFrameTimerIdle.h"
#include "gui/core/MMenu.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindowSystem.h"
#include "gui/core/detail/PointerLists.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MEventQueuedHook.h"
#include "kernel/MException.h"
#include "kernel/MGlobals.h"
#include "kernel/MLockerT.h"
#include "kernel/MThreadId.h"
#include "kernel/MTypeStorage.h"

#include <chrono>
#include <xmmintrin.h>

MWindows* MWindows::Instance = nullptr;

namespace {
// Set while the root's frame timer is stopped for want of work (one root per process).
std::atomic<bool> sFrameTimerIdle{false};
// Set by a wake for work queued off the GUI thread: the pass it makes restarts the timer, so a
// busy worker costs the frame rate, not a pass per queued item.
std::atomic<bool> sRestartAtPass{false};
// Counted for tests and benchmarks of an idle program, which must see none.
std::atomic<int64_t> sFrameTicks{0};
} // namespace
int MWindows::sDispatchDepth = 0;
MPointerList<MControl, 0> MWindows::sPendingDestroy;
bool MWindows::AllowWindowsBiggerThanScreen = false;
int MWindows::FlushMessagesEnabled = 1;
bool MWindows::EnableColorize = true;
bool MWindows::EnableColorizePanels = true;
bool MWindows::EnableTabletMode = false;
bool MWindows::EnablePluginKeyboardInput = true;
int32_t MWindows::EnableDocumentation = 0;
MControl* MWindows::TheOnlyRelevantControl = nullptr;
bool MWindows::RightClickDefault = false;

MControl& ModuleRootOf(MControl& control)
{
    return control.Module != nullptr ? control.Module->GetDesktop() : control;
}

MWindowsModule::MWindowsModule()
    : mOwnStyle(std::make_unique<MStyle>()), mDefaultStyle(mOwnStyle.get()),
      mDesktop(std::make_unique<MControl>())
{
    mDesktop->Module = this;
    mDesktop->SetFlag(MControlFlags::Desktop, true);
    mDesktop->Colorize = MColor(128, 128, 128, 0);
}

// Pop-ups waiting to be deleted, and the queued event that deletes them.
struct MWindowsModule::RetiredPopups : MEventTarget
{
    RetiredPopups() { Turn.Add(this, &RetiredPopups::DeleteAll); }
    void DeleteAll(MOnNotifyParams&)
    {
        std::vector<std::unique_ptr<MControlWatch>> list;
        list.swap(Watches);
        for (auto& watch : list)
            if (MControl* popup = watch->Get())
                popup->Destroy();
    }
    std::vector<std::unique_ptr<MControlWatch>> Watches;
    MEvent<MOnNotifyParams> Turn;
};

MWindowsModule::~MWindowsModule()
{
    // Pop-ups are windows nobody else owns: the current one and those waiting go with the module.
    if (mRetired != nullptr) {
        MOnNotifyParams params;
        mRetired->DeleteAll(params);
        mRetired.reset();
    }
    if (MControl* popup = GetCurrentPopup()) {
        mPopup.reset();
        delete popup;
    }
    if (Style != nullptr) {
        // The windows go before the style they use.
        mDesktop->BeforeDestruction();
        mDesktop.reset();
    }
    CloseMWindows();
}

void MWindowsModule::SetCurrentPopup(MControl* popup)
{
    if (MControl* previous = GetCurrentPopup(); previous != nullptr && previous != popup) {
        mPopup.reset();
        previous->BeforeDestruction();
        if (previous->IsTopLevel() && previous->HasFlag(MControlFlags::Visible))
            previous->Hide();
        if (mRetired == nullptr)
            mRetired = std::make_unique<RetiredPopups>();
        mRetired->Watches.push_back(std::make_unique<MControlWatch>(previous));
        MOnNotifyParams params;
        mRetired->Turn.Execute(MEventProcessor::Global(), params);
    }
    mPopup = popup != nullptr ? std::make_unique<MControlWatch>(popup) : nullptr;
}

void MWindowsModule::ShowPopupMenu(MControl& owner, const std::vector<MPopupMenuItem>& items, int columns,
                                   std::function<void(int64_t)> onItem)
{
    auto* menu = new MMenu(owner, "Menu");
    SetCurrentPopup(menu);
    int current = -1;
    for (const MPopupMenuItem& entry : items) {
        const MStringT<60> title = entry.Content.GetText();
        const auto icon = static_cast<MStdIcon::Enum>(entry.Icon);
        MMenuItem* row = nullptr;
        // A hint or an icon makes the menu's own row of icon and text; other contents show as they are.
        if (!entry.Hint.IsEmpty())
            row = new MMenuItem(title, entry.Hint, icon, entry.Id);
        else if (entry.Icon >= 0)
            row = new MMenuItem(title, icon, entry.Id, static_cast<char>(entry.Current));
        else
            row = new MMenuItem(entry.Content, entry.Id);
        if (entry.Current != 0) {
            if (current < 0)
                current = menu->GetList().GetCount();
            // The current value in bold and red; a row of the menu's own mark-up is bold already.
            if (entry.Hint.IsEmpty() && entry.Icon < 0) {
                MContentData& data = row->Content.MakeWritable();
                data.Font = MStdFont::Bold;
                data.TextColor = MStdColor::Red;
            }
        }
        menu->GetList().Add(row);
    }
    menu->ColumnCount = std::max(columns, 1);
    menu->ChoiceHandler = std::move(onItem);
    // The menu opens on the current value's row, so Return keeps it.
    if (current >= 0)
        menu->SetSelected(MTypeStorage<int, int>::Value(current), 0);
    menu->Popup();
}

void MWindowsModule::ShowHelpMenu(MControl& control)
{
    auto* menu = new MMenu(control, "Menu");
    SetCurrentPopup(menu);
    menu->GetList().Add(new MMenuItem("Help", "Displays information about the control.", MStdIcon::Help, 2));
    auto alive = std::make_shared<MControlWatch>(&control);
    menu->ChoiceHandler = [alive](int64_t id) {
        if (MControl* target = alive->Get()) {
            MOnNotifyParams params;
            params.control = target;
            params.value = id;
            target->OnRMouseButtonMenuHandler(params);
        }
    };
    menu->Popup();
}

MControl* MWindowsModule::GetCurrentPopup() const
{
    return mPopup != nullptr ? mPopup->Get() : nullptr;
}

void MWindowsModule::SetDefaultStyle(MStyle* style)
{
    mDefaultStyle = style != nullptr ? style : mOwnStyle.get();
}

MWindows::MWindows()
{
    mDisplaced = Instance;
    Instance = this;
    mGUIThread = MCurrentThreadId();
    LoadGPUSettings();
    MInstallDialogQuestionPresenter(true);
    sFrameTimerIdle = false;
    MOnGlobalEventQueued = &MWantFrame;
}

MWindows::MWindows(std::unique_ptr<MWindowSystem> windowSystem) : MWindows()
{
    Initialize(std::move(windowSystem));
}

MWindows::~MWindows()
{
    Stop();
    mWindowSystem.reset();
    if (Instance != this) {
        // Ended while displaced: the root that took its place hands the instance to the one
        // this root displaced.
        for (MWindows* root = Instance; root != nullptr; root = root->mDisplaced)
            if (root->mDisplaced == this) {
                root->mDisplaced = mDisplaced;
                break;
            }
        return;
    }
    sFrameTimerIdle = false;
    Instance = mDisplaced;
    if (Instance == nullptr) {
        MOnGlobalEventQueued = nullptr;
        MInstallDialogQuestionPresenter(false);
    }
}

void MWindows::Initialize(std::unique_ptr<MWindowSystem> windowSystem)
{
    if (mWindowSystem != nullptr)
        return;
    if (windowSystem == nullptr && CreateDefaultWindowSystem != nullptr)
        windowSystem = CreateDefaultWindowSystem();
    if (windowSystem == nullptr)
        throw MException("", "No window system is available.", 0);
    mWindowSystem = std::move(windowSystem);
    try {
        mWindowSystem->Initialize(*this);
    } catch (const MException&) {
        mWindowSystem.reset();
        throw;
    }
    if (EnableHDPI && ForcedDPIFactor > 0)
        MainDPIFactor = ForcedDPIFactor;
    // The frame timer runs from here on, before any window exists.
    Start(GetTimerPeriod());
}

bool MWindows::IsGUIThread() const
{
    return mGUIThread.load() == MCurrentThreadId();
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
    if (StopProcessingEvents)
        return;
    if (!IsGUIThread()) {
        // Handlers and repaints belong to the GUI thread: another thread (the download thread
        // reporting progress) has its invalidations merged already and only wakes the GUI loop.
        if (mWindowSystem != nullptr)
            mWindowSystem->Wake();
        return;
    }
    if (sRestartAtPass.exchange(false) && sFrameTimerIdle.exchange(false))
        Start(GetTimerPeriod());
    MLockerT<1> pass(MGlobalsInstance().EventProcessingLock);
    try {
        // Denormals flush to zero and read as zero in every handler of the pass.
        _mm_setcsr(_mm_getcsr() | 0x8040);
        {
            MDispatchScope scope;
            MEventProcessor::Global().ExecuteEvents();
        }
        MPointerList<MControl, 0> queued;
        mActivePasses.push_back(&queued);
        {
            MLockerT<1> locker(mRepaintQueueLock);
            for (MControl* control : mRepaintQueue)
                queued.Add(control);
            mRepaintQueue.Clear();
        }
        try {
            // A control destroyed while the list is walked is nulled in it (NotifyDestroyControl).
            for (int i = 0; i < queued.GetCount(); ++i)
                if (MControl* control = queued[i])
                    control->Invalidate();
        } catch (...) {
            mActivePasses.pop_back();
            throw;
        }
        mActivePasses.pop_back();
        for (int i = 0; i < Windows.GetCount(); ++i)
            Windows[i]->PerformInvalidate();
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MWindows::ProcessEvents");
    }
}

void MWindows::OnTimer()
{
    sFrameTicks.fetch_add(1, std::memory_order_relaxed);
    ProcessEvents();
    MTimer::OnTimer();
    // Forty empty passes a second are most of an idle program's processor time. With nobody on
    // the tick's event the timer stops once a pass leaves nothing behind. The flag goes up before
    // the check, and queuing threads read it after queuing: one side always sees the other.
    if (TimerEvent.GetHandlerCount() != 0 || StopProcessingEvents || InstalledTimer == 0)
        return;
    sFrameTimerIdle.store(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    bool pending = MEventProcessor::Global().GetQueueCount() != 0;
    {
        MLockerT<1> locker(mRepaintQueueLock);
        pending = pending || mRepaintQueue.GetCount() != 0;
    }
    {
        const MLockerT<1> locker(MControl::MPaintingInfo::Lock);
        for (int i = 0; i < Windows.GetCount() && !pending; ++i)
            pending = Windows[i]->WindowRepaintPending != 0;
    }
    if (pending)
        sFrameTimerIdle.store(false);
    else
        Stop();
}

void MWantFrame()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    MWindows* root = MWindows::Instance;
    if (!sFrameTimerIdle.load() || root == nullptr)
        return;
    if (!root->IsGUIThread()) {
        sRestartAtPass = true;
        if (MWindowSystem* system = MWindows::GetSystem())
            system->Wake();
    } else if (sFrameTimerIdle.exchange(false)) {
        root->Start(MWindows::GetTimerPeriod());
    }
}

bool MIsFrameTimerIdle()
{
    return sFrameTimerIdle.load();
}

int64_t MGetFrameTickCount()
{
    return sFrameTicks.load(std::memory_order_relaxed);
}

void MWindows::OnTimerHandlerAdded()
{
    // The tick idles only while nobody listens: a new listener is work for the next pass.
    if (Instance == this)
        MWantFrame();
}

void MWindows::OnTimerHandler()
{
    ProcessEvents();
}

void MWindows::QueueRepaint(MControl& control)
{
    {
        MLockerT<1> locker(mRepaintQueueLock);
        mRepaintQueue.Add(&control);
    }
    MWantFrame();
}

void MWindows::NotifyDestroyControl(MControl& control)
{
    MLockerT<1> locker(mRepaintQueueLock);
    MGuiDetail::RemoveItem(mRepaintQueue, &control);
    for (MPointerList<MControl, 0>* pass : mActivePasses)
        for (int i = 0; i < pass->GetCount(); ++i)
            if ((*pass)[i] == &control)
                (*pass)[i] = nullptr;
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
    if (Instance != nullptr && control != nullptr)
        Instance->NotifyDestroyControl(*control);
}

bool MWindows::IsValidWindow(const MControl* control) const
{
    return control != nullptr && MGuiDetail::IndexOf(Windows, control) >= 0;
}
