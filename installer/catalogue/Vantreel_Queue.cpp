// The download queue: the thread, its queue step, one item's verified download, the removal of
// packages and the frame of a package run.
//
// The run-state machine. A package run's state is spread over RunKind, the items' flags, the
// atomics InstallingPackages, FinalizePending and RunFailed and the transfer's stop flag;
// GetRunState reads them into one of these states (names used in the log and the tests).
//
// | state         | flags that make it                                  | entered by (thread, lock) |
// |---------------|-----------------------------------------------------|--------------------------------------------|
// | Idle          | RunKind 0, no package with Download/Install/Uninstall | FinalizePluginInstallation or
// FinalizeFailedRun (GUI, PackageListLock) | | Marked        | RunKind != 0, run packages (Install) all still
// Download, none Downloading or Downloaded | InstallChangeSelectedPlugins, CheckForUpdates,
// OnPluginVersionChange (GUI, PackageListLock): Download+Install, RunKind, stop flag (CurrentDownload lock) |
// | Downloading   | some run package still Download, some fetched or Downloading | DownloadAndInstallItem
// (download thread, no lock): Downloading, then Download 0 + Downloaded 1 | | AllDownloaded | no run package
// waits for download, phase not begun   | the last download of the run, in any order (download thread) | |
// Installing    | InstallingPackages 1                                 | ProcessPkgItemsInstallation
// (download thread, atomic exchange) | | Finalising    | FinalizePending 1 | ProcessPkgItemsInstallation or
// the last UninstallItem (download thread, atomic) | | Uninstalling  | RunKind 2, some package Uninstall |
// MarkAllPkgsandPluginsForUninstall (GUI, PackageListLock) | | Failed        | RunFailed 1 | an item out of
// attempts or an installation error (download thread, FailRun under PackageListLock) |
//
// Events: Finalising -> Idle when the timer (GUI) sees FinalizePending; Failed -> Idle when it
// sees RunFailed; a silent run finalises at once on the download thread. A failed download
// leaves its item requested with a back-off (1 s doubling to 60 s, within "SilentIdleLimit");
// after AttemptLimit failures the run fails. The installation phase begins when no package of the run
// still waits for its download, whatever the order the downloads ended in.
#include "installer/catalogue/Vantreel_Queue.h"

#include "gui/content/MSTML.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MInstallProcessing.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MHTTPStream.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MShowQuestion.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

using namespace CatalogueAttributes;

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait a server's "Retry-After" gets before the next attempt.
constexpr long long kServerWaitMaxMs = 300000;

// The lower layers' Yes/No/Ignore questions (the engine's preset merge asks one on the download
// thread) reach the dialogs' presenter on the GUI thread, through the controller that routes them.
std::atomic<Vantreel*> gQuestionRouter{nullptr};
std::atomic<MQuestionPresenter> gGuiQuestionPresenter{nullptr};

MAnswer PresentOnGuiThread(MControl* parent, const MStringT<60>& text)
{
    const MQuestionPresenter gui = gGuiQuestionPresenter.load();
    Vantreel* router = gQuestionRouter.load();
    if (gui == nullptr || router == nullptr)
        return MAnswer::Ignore;
    const int answer =
        router->AskOnGuiThread([gui, parent, text] { return static_cast<int>(gui(parent, text)); },
                               static_cast<int>(MAnswer::Ignore));
    return static_cast<MAnswer>(answer);
}

} // namespace

// --- GUI calls --------------------------------------------------------------------------------------

Vantreel::MGuiPost::MGuiPost()
{
    mPosted.Add(this, &MGuiPost::OnPosted);
}

void Vantreel::MGuiPost::Post(std::function<void()> call)
{
    {
        MLockerT<1> locker(mLock);
        mCalls.push_back(std::move(call));
    }
    mPosted.Execute(MEventProcessor::Global(), MOnNotifyParams());
}

void Vantreel::MGuiPost::OnPosted(MOnNotifyParams& /*params*/)
{
    std::function<void()> call;
    {
        MLockerT<1> locker(mLock);
        if (mCalls.empty())
            return;
        call = std::move(mCalls.front());
        mCalls.pop_front();
    }
    call();
}

void Vantreel::PostToGui(std::function<void()> call)
{
    if (std::this_thread::get_id() == mGuiThread)
        call();
    else
        mGuiPost->Post(std::move(call));
}

int Vantreel::AskOnGuiThread(std::function<int()> question, int ruleAnswer)
{
    if (std::this_thread::get_id() == mGuiThread)
        return question();
    struct Pending
    {
        std::mutex mutex;
        std::condition_variable done;
        bool taken = false;
        bool abandoned = false;
        bool answered = false;
        int answer = 0;
    };
    auto pending = std::make_shared<Pending>();
    PostToGui([pending, ruleAnswer, question = std::move(question)] {
        {
            std::lock_guard<std::mutex> hold(pending->mutex);
            if (pending->abandoned)
                return;
            pending->taken = true;
        }
        // A box that cannot be shown still answers, by its rule: the asking thread waits for it.
        int answer = ruleAnswer;
        try {
            answer = question();
        } catch (const MException& error) {
            WriteToLog(error.message);
        }
        {
            std::lock_guard<std::mutex> hold(pending->mutex);
            pending->answer = answer;
            pending->answered = true;
        }
        pending->done.notify_all();
    });
    std::unique_lock<std::mutex> hold(pending->mutex);
    while (!pending->answered) {
        pending->done.wait_for(hold, std::chrono::milliseconds(20));
        // A window that closes stops the thread and runs no more queued work: a question not
        // taken up by then is answered by its rule. One being shown is waited for.
        if (!pending->answered && !pending->taken && IsStopRequested()) {
            pending->abandoned = true;
            WriteToLog("A question of the download thread was answered by its rule: the thread is stopping.");
            return ruleAnswer;
        }
    }
    return pending->answer;
}

bool Vantreel::IsStopRequested() const
{
    return mStopBeforeStart.load() || (mDownloadThread && mDownloadThread->GetStopCounter() > 0);
}

void Vantreel::RouteQuestionsToGuiThread(bool route)
{
    if (route) {
        if (gQuestionRouter.exchange(this) == nullptr)
            gGuiQuestionPresenter = MSetQuestionPresenter(&PresentOnGuiThread);
        return;
    }
    Vantreel* self = this;
    if (!gQuestionRouter.compare_exchange_strong(self, nullptr))
        return;
    // Only ours is taken down: whatever replaced it stays.
    if (const MQuestionPresenter current = MSetQuestionPresenter(gGuiQuestionPresenter.exchange(nullptr));
        current != &PresentOnGuiThread)
        MSetQuestionPresenter(current);
}

namespace {

// A styled text becomes its document only for a box that is shown (on the GUI thread); where the
// rule answers, the rule logs the mark-up's plain text.
MContent MakeBoxTextContent(const MStringT<60>& text, Vantreel::BoxText kind, const MControl* parent)
{
    if (kind == Vantreel::BoxText::Plain || parent == nullptr)
        return MContent(text, MSet<char>(8));
    auto document = MSTML::Create();
    document->Load(text);
    return MContent(std::move(document));
}

/// Removes the add-on's file when it is empty and lies in the download folder.
void RemoveEmptyDownload(const MStringT<60>& downloadFolder, const MStringT<60>& local)
{
    // Only a file of the download folder is ours (one of the override folder is the user's), and
    // only an empty one holds nothing a later attempt could go on from.
    namespace fs = std::filesystem;
    const fs::path path = fs::path(local.GetSTDString()).lexically_normal();
    const fs::path below =
        path.lexically_relative(fs::path(downloadFolder.GetSTDString()).lexically_normal());
    if (downloadFolder.IsEmpty() || below.empty() || *below.begin() == "..")
        return;
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(path, error)) && fs::file_size(path, error) == 0 && !error &&
        fs::remove(path, error))
        WriteToLog(MStringT<60>("   Removed the empty file ") << local);
}

} // namespace

MControl* Vantreel::GetBoxParent() const
{
    // Off the GUI thread, or where no window may be shown, the rule answers.
    if (!MQuestionRules::CanShowWindows() || std::this_thread::get_id() != mGuiThread)
        return nullptr;
    MControl* window = GetMainWindow();
    if (window == nullptr && Pages)
        window = Pages->Window;
    if (window == nullptr)
        return nullptr;
    if (window->IsVisible())
        return FileInfoText != nullptr ? FileInfoText : window;
    // Before the window is shown (the start-up) a box stands on its own on the screen.
    if (window->Module != nullptr)
        return &window->Module->GetDesktop();
    return window->Parent;
}

bool Vantreel::Ask(const MStringT<60>& text, bool defaultYes, BoxText kind)
{
    if (AskYesNo)
        return AskYesNo(text, defaultYes);
    // Where nobody can be asked (a silent run, no window) the default answer stands, on any
    // thread; a box is only ever made on the GUI thread.
    const auto ask = [this, text, defaultYes, kind] {
        MControl* parent = GetBoxParent();
        return MShowYesNo(parent, MakeBoxTextContent(text, kind, parent), defaultYes ? 1 : 0, {}, 0,
                          MSilentAnswer::Take(defaultYes ? 0 : 1, false))
                   ? 1
                   : 0;
    };
    if (!MQuestionRules::CanShowWindows())
        return ask() != 0;
    return AskOnGuiThread(ask, defaultYes ? 1 : 0) != 0;
}

void Vantreel::Inform(const MStringT<60>& text, BoxText kind)
{
    if (ShowInfo) {
        ShowInfo(text);
        return;
    }
    const auto show = [this, text, kind] {
        MControl* parent = GetBoxParent();
        MShowInfo(parent, MakeBoxTextContent(text, kind, parent));
    };
    if (!MQuestionRules::CanShowWindows())
        show();
    else
        PostToGui(show);
}

void Vantreel::ReportError(const MStringT<60>& text, BoxText kind)
{
    ShowExclamation(text, kind, MStringT<60>());
}

void Vantreel::Warn(const MStringT<60>& text, BoxText kind)
{
    // The toolkit's boxes have one picture for what went wrong: a warning is that box, named so.
    ShowExclamation(text, kind, "Warning");
}

void Vantreel::ShowExclamation(const MStringT<60>& text, BoxText kind, const MStringT<60>& title)
{
    auto hook = ShowError;
    PostToGui([this, hook, text, kind, title] {
        if (hook) {
            hook(text);
            return;
        }
        MControl* parent = GetBoxParent();
        MShowError(parent, MakeBoxTextContent(text, kind, parent), title);
    });
}

void Vantreel::EnableInstallControls(bool enable)
{
    MQueueView* view = View;
    if (view != nullptr)
        PostToGui([view, enable] { view->EnableInstallControls(enable); });
}

void Vantreel::ShowMainProgress(bool enable)
{
    if (mMainProgressShown.exchange(enable ? 1 : 0) == (enable ? 1 : 0))
        return;
    MQueueView* view = View;
    if (view != nullptr)
        PostToGui([view, enable] { view->EnableMainProgress(enable); });
}

// --- Run state ----------------------------------------------------------------------------------------

Vantreel::RunState Vantreel::GetRunState() const
{
    if (RunFailed.load())
        return RunState::Failed;
    if (FinalizePending.load())
        return RunState::Finalising;
    // "Uninstall all" keeps the busy flag up for its whole run, which is no installation.
    if (InstallingPackages.load() && RunKind != 2)
        return RunState::Installing;
    MLockerT<1> locker(const_cast<MLock&>(PackageListLock));
    bool uninstalling = false, waiting = false, fetched = false, inRun = false;
    for (const auto& package : PackageItems) {
        uninstalling = uninstalling || package->Uninstall;
        if (!package->Install)
            continue;
        inRun = true;
        if (package->Download && !package->Downloading)
            waiting = true;
        else
            fetched = true;
    }
    if (uninstalling && RunKind == 2)
        return RunState::Uninstalling;
    if (RunKind == 0 && !inRun && !uninstalling)
        return RunState::Idle;
    if (!inRun)
        return RunKind == 0 ? RunState::Idle : RunState::AllDownloaded;
    if (waiting && !fetched)
        return RunState::Marked;
    return waiting ? RunState::Downloading : RunState::AllDownloaded;
}

const char* Vantreel::GetRunStateName(RunState state)
{
    static const char* const names[] = {"Idle",       "Marked",     "Downloading",  "AllDownloaded",
                                        "Installing", "Finalising", "Uninstalling", "Failed"};
    return names[static_cast<int>(state)];
}

// --- The thread and the queue step -------------------------------------------------------------------

Vantreel::MDownloadThread::~MDownloadThread()
{
    Stop();
    WaitFor(1);
}

int32_t Vantreel::MDownloadThread::Thread()
{
    while (GetStopCounter() == 0) {
        MThread::Sleep(mOwner.SleepInterval.load());
        if (GetStopCounter() != 0)
            break;
        try {
            mOwner.ProcessOne();
        } catch (const MException& error) {
            WriteToLog(MStringT<60>("  Exception ") << error.message);
            // Nobody can retry a silent run's engine error: the run ends with it.
            if (mOwner.SilentInstall)
                mOwner.FailSilentRun(error.message);
        } catch (...) {
            MReportUnexpectedException("Vantreel::MDownloadThread::Thread");
        }
    }
    return 0;
}

void Vantreel::PauseDownloadThread(int milliseconds)
{
    if (PauseHook) {
        PauseHook(milliseconds);
        return;
    }
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Short slices: a closing program waits for one of them at most, not the whole pause.
    constexpr int kSliceMs = 10;
    while (!IsStopRequested()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return;
        MThread::Sleep(static_cast<int>(std::min<long long>(left, kSliceMs)));
    }
}

void Vantreel::StartDownloadThread()
{
    if (mDownloadThread)
        return;
    mDownloadThread = std::make_unique<MDownloadThread>(*this);
    mDownloadThread->Run();
}

bool Vantreel::IsDownloadThreadRunning() const
{
    return mDownloadThread && mDownloadThread->IsRunning();
}

bool Vantreel::ArePackageItemsInUse()
{
    if (!IsDownloadThreadRunning())
        return false;
    if (RunKind.load() != 0 || InstallingPackages.load() != 0 || FinalizePending.load() != 0 ||
        RunFailed.load() != 0 || OfflinePhase.load() != 0 || InstallationRunning.load() != 0 ||
        AddonInstallationRunning.load() != 0 || CurrentItem.load() != nullptr)
        return true;
    MLockerT<1> locker(PackageListLock);
    return std::any_of(PackageItems.begin(), PackageItems.end(), [](const auto& package) {
        return package->Download || package->Install || package->Uninstall || package->Downloading;
    });
}

void Vantreel::StopDownloadThread()
{
    if (!mDownloadThread)
        return;
    {
        MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.abortRequest = true;
    }
    mDownloadThread->Stop();
    mDownloadThread->WaitFor(1);
    mDownloadThread.reset();
}

void Vantreel::ProcessOne()
{
    // Files the user chose go first.
    MStringT<60> file;
    bool haveFile = false;
    {
        MLockerT<1> locker(MainLock);
        if (ManualAddonFiles.GetCount() > 0) {
            file = ManualAddonFiles[0];
            ManualAddonFiles.Delete(0);
            haveFile = true;
        }
    }
    if (haveFile) {
        ShowMainProgress(true);
        InstallItem(nullptr, file);
        return;
    }

    // Removing add-ons goes before packages; a request with no logs stays pending.
    {
        MLockerT<1> locker(MainLock);
        if (UninstallAddonsRequest.load() && !UninstallAddonLogs.empty()) {
            ShowMainProgress(true);
            ManualUninstallAddOns();
            UninstallAddonsRequest = 0;
            UninstallAddonLogs.clear();
            UninstallAddonLogNames.Clear();
            return;
        }
    }

    // Packages, in list order; one waiting out its back-off lets the next one go first.
    MItem* chosen = nullptr;
    bool backingOff = false;
    {
        MLockerT<1> locker(PackageListLock);
        const Clock::time_point now = Clock::now();
        for (const auto& package : PackageItems) {
            if (package->ShouldUninstall() || package->ShouldDownload()) {
                if (now < package->NextAttempt) {
                    backingOff = true;
                    continue;
                }
                chosen = package.get();
                break;
            }
        }
    }
    if (chosen != nullptr) {
        if (chosen->ShouldUninstall())
            UninstallItem(chosen);
        else
            DownloadAndInstallItem(chosen);
        return;
    }
    if (backingOff) {
        SleepInterval = std::min(IdleInterval, 50);
        return;
    }

    // The offline folder, once no package needs work.
    if (StopAllOfflineDownloads.load() || OfflinePhase == 2) {
        const char* cancelled = "Download of offline installation data was cancelled.";
        if (StopAllOfflineDownloads.load())
            SetDownloadInfo(cancelled, 1, 0);
        else if (CopyOfflineDataToDestinationFolder())
            OfflineDataReady = 1;
        else
            SetDownloadInfo(cancelled, 1, 0);
        MQueueView* view = View;
        for (const auto& item : AddonItems) {
            MItem* addon = item.get();
            if (view != nullptr)
                PostToGui([view, addon] { view->EnableRowButton(*addon); });
            if (addon->RequeueAfterOffline) {
                addon->Download = 1;
                addon->Install = 1;
                addon->UpdateStatus();
                addon->RequeueAfterOffline = 0;
            }
        }
        StopAllOfflineDownloads = 0;
        OfflinePhase = 0;
        // The preparation is over before the controls come back, and all of them do: the
        // offline panel's and the add-ons page's too, whenever the GUI thread gets to it.
        if (view != nullptr)
            PostToGui([this, view] {
                view->RestoreOfflineButton();
                view->EnableInstallControls(true);
                EnableOfflineControls(1);
            });
        SaveSettings(Addons);
    }

    if (InstallationRunning.exchange(0) != 0)
        EnableInstallControls(true);

    const Clock::time_point now = Clock::now();
    for (const auto& item : AddonItems) {
        if (item->ShouldDownload() && now >= item->NextAttempt) {
            DownloadAndInstallItem(item.get());
            return;
        }
    }

    ShowMainProgress(false);
    SleepInterval = IdleInterval;
    InstallAddonsFromXML();
}

// --- Failures -----------------------------------------------------------------------------------------

bool Vantreel::IsPermanentFailure(const MException& error)
{
    // 256: the parsers' "Invalid file contents": a damaged file reads the same the next time.
    // A process out of descriptors stays so while the run holds what it has open.
    return error.code == kPermanentFailure || error.code == 256 || NamesMissingDescriptors(error.message);
}

bool Vantreel::IsClientErrorStatus(int status)
{
    return status >= 400 && status < 500 && status != 408 && status != 425 && status != 429;
}

MStringT<60> Vantreel::GetLastAttemptError() const
{
    MLockerT<1> locker(mSilentErrorLock);
    return mLastAttemptError;
}

int Vantreel::GetAttemptLimit(bool permanent) const
{
    return permanent ? std::min(PermanentAttemptLimit, AttemptLimit) : AttemptLimit;
}

int Vantreel::GetAttemptLimit(const MException& error) const
{
    return error.code == kFinalFailure || error.code == kSettingRefused
               ? 1
               : GetAttemptLimit(IsPermanentFailure(error));
}

MStringT<60> Vantreel::GetItemWords(const MItem& item) const
{
    if (item.IsPackage())
        return static_cast<const MPackageItem&>(item).GetUserWords();
    return MStringT<60>("Addon ") << item.GetName();
}

bool Vantreel::NoteFailedAttempt(MItem& item, const MStringT<60>& reason, int limit, bool naming,
                                 int64_t serverWaitSeconds)
{
    ++item.Attempts;
    const MStringT<60> words = naming ? GetItemWords(item) : MStringT<60>();
    const MStringT<60> named = !naming ? reason : MStringT<60>::Format("{0}: {1}").arg(words).arg(reason);
    // The user reads what the package holds; the log keeps its name beside it.
    if (naming && item.IsPackage())
        WriteToLog(
            MStringT<60>::Format("   Package {0} ({1}): {2}").arg(item.GetName()).arg(words).arg(reason));
    {
        MLockerT<1> locker(mSilentErrorLock);
        mLastAttemptError = named;
    }
    if (item.Attempts < limit) {
        long long wait = std::min<long long>(
            static_cast<long long>(RetryBaseMs) << std::min(item.Attempts - 1, 20), RetryMaxMs);
        // A server that said when to ask again (503 or 429 with "Retry-After") is asked no sooner,
        // within a bound: a server's wait of hours would hold the run as long.
        if (serverWaitSeconds > 0)
            wait = std::max<long long>(wait, std::min<long long>(serverWaitSeconds * 1000, kServerWaitMaxMs));
        if (RetryCapMs > 0)
            wait = std::min<long long>(wait, RetryCapMs);
        if (RetryDelayHook) {
            RetryDelayHook(static_cast<int>(wait));
            item.NextAttempt = Clock::now();
        } else {
            item.NextAttempt = Clock::now() + std::chrono::milliseconds(wait);
        }
        WriteToLog(MStringT<60>::Format("   attempt {0} of {1} failed, next in {2} ms")
                       .arg(item.Attempts)
                       .arg(limit)
                       .arg(wait));
        // While it waits, the status line says which attempt failed and that another follows.
        MStringT<60> shown = named;
        if (!shown.IsEmpty() && shown[shown.GetLength() - 1] != u'.' && shown[shown.GetLength() - 1] != u')')
            shown << MStringT<60>(".");
        const long long seconds = (wait + 999) / 1000;
        shown << MStringT<60>(MStringT<60>::Format(" Attempt {0} of {1} failed; trying again in {2} {3}.")
                                  .arg(item.Attempts)
                                  .arg(limit)
                                  .arg(seconds)
                                  .arg(MStringT<60>(seconds == 1 ? "second" : "seconds")));
        SetDownloadInfo(shown, 0, 0);
        return false;
    }
    WriteToLog(
        MStringT<60>::Format("   {0} failed {1} times, giving up").arg(item.GetName()).arg(item.Attempts));
    item.Failed = 1;
    item.Attempts = 0;
    item.NextAttempt = {};
    if (item.IsPackage()) {
        FailRun(named);
    } else {
        item.Download = 0;
        item.Downloading = 0;
        RemoveEmptyDownload(DownloadPath, item.LocalFile);
        item.UpdateStatus();
        // The last attempt's own words alone would not say that the add-on is given up; one
        // fetched only for the offline folder was not to be installed.
        const MStringT<60> failed =
            MStringT<60>::Format(item.Install ? "Installation of {0} addon failed. {1}"
                                              : "Download of {0} failed. {1}")
                .arg(item.GetName())
                .arg(reason);
        SetDownloadInfo(failed, 1, 0);
        if (!SilentInstall)
            ReportError(failed);
    }
    return true;
}

void Vantreel::FailRun(const MStringT<60>& reason, RunEnd end)
{
    {
        MLockerT<1> locker(PackageListLock);
        for (const auto& package : PackageItems) {
            package->Attempts = 0;
            package->NextAttempt = {};
            package->ReinstallOnly = 0;
            package->Downloading = 0;
            if (package->Download || package->Install || package->Uninstall)
                package->CancelInstall();
        }
    }
    InstallingPackages = 0;
    InstallationRunning = 0;
    // What the run did before it failed and warned of (another maker's bundle replaced) is said
    // with the failure, in the status line and a box, as a run that ends well says it; a silent
    // run has said each on its own line already.
    MStringT<60> warned = SilentInstall ? MStringT<60>() : TakeRunWarnings();
    // So are the files the user skipped before the failure.
    if (const MStringList skipped = SilentInstall ? MStringList() : TakeRunSkippedFiles();
        skipped.GetCount() > 0)
        warned << MStringT<60>(warned.IsEmpty() ? "" : " ")
               << MInstallProcessing::DescribeSkippedFiles(skipped);
    const MStringT<60> cause =
        end == RunEnd::Cancelled ? MStringT<60>("Installation has been cancelled.") : reason;
    const MStringT<60> told = warned.IsEmpty() ? cause : MStringT<60>(cause) << MStringT<60>(" ") << warned;
    SetDownloadInfo(end == RunEnd::Cancelled ? told : MStringT<60>("Package run failed. ") << told, 1, 0);
    WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(RunState::Failed)));
    RunFailed = 1;
    if (SilentInstall) {
        FailSilentRun(reason);
        FinalizeFailedRun();
    } else if (!warned.IsEmpty()) {
        ReportError(told);
    }
}

MStringT<60> Vantreel::TakeRunWarnings()
{
    MLockerT<1> locker(mSilentErrorLock);
    const MStringT<60> warned = mRunWarnings.GetString(" ");
    mRunWarnings.Clear();
    return warned;
}

MStringList Vantreel::TakeRunSkippedFiles()
{
    MLockerT<1> locker(mSilentErrorLock);
    MStringList skipped = mRunSkippedFiles;
    mRunSkippedFiles.Clear();
    return skipped;
}

void Vantreel::FinalizeFailedRun()
{
    if (RunFailed.exchange(0) == 0)
        return;
    // The next window run reports only the links its own removals keep (a silent run reports
    // them at its close).
    if (!SilentInstall) {
        MLockerT<1> kept(mSilentErrorLock);
        mKeptPaths.Clear();
        mFailedRemovals.Clear();
        mMountedPaths.Clear();
        mUnprovenFiles.Clear();
        mRunWarnings.Clear();
        mRunSkippedFiles.Clear();
    }
    MLockerT<1> locker(PackageListLock);
    // The page shows what is on disk, as the next start shows it: what the run placed before it
    // failed is installed (the start's own recovery marks it, and the packages that placed it),
    // and a plug-in of the run with no bundle left is not, its tile no longer chosen.
    RecoverInstalledState();
    const MStringList present = GetPluginsWithBundles();
    for (MPluginItem& plugin : PluginItems) {
        if (plugin.Install || plugin.Uninstall) {
            const bool onDisk = IsNamed(present, plugin.Name);
            plugin.Installed = onDisk ? 1 : 0;
            plugin.Install = 0;
            plugin.Uninstall = 0;
            plugin.UpdateStatus();
            if (!onDisk && plugin.Tile != nullptr) {
                MPluginTile* tile = plugin.Tile;
                PostToGui([tile] { tile->Deselect(); });
            }
        }
    }
    RunKind = 0;
    InstallingPackages = 0;
    FinalizePending = 0;
    EndCommandLineRun();
    EnableInstallControls(true);
    SaveSettings(All);
    WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(RunState::Idle)));
    if (SilentInstall)
        RequestDownloadThreadStop();
}

void Vantreel::OnTimer()
{
    // A silent run finalises on the download thread itself.
    if (SilentInstall)
        return;
    if (FinalizePending.load())
        FinalizePluginInstallation();
    if (RunFailed.load())
        FinalizeFailedRun();
    if (OfflineDataReady.load())
        FinalizeOfflineDataDownload();
}
