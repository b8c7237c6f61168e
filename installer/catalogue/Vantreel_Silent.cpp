// The start-up after the package items (as far as it needs no page), "Uninstall all", and the
// result of a silent run: its first unrecoverable error and the progress its wait watches.
#include "gui/controls/MControlContent.h"
#include "gui/core/MWindows.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MAudioPlugin.h"
#include "installer/engine/MFixPermissionsSilent.h"
#include "io/MConsoleStream.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>

using namespace CatalogueAttributes;

namespace {

/// The sentence that names the names no plug-in has, as every kind of run says it: "No plugin is
/// named A.", "No plugins are named A and B.", "No plugins are named A, B and C."
MStringT<60> NoPluginIsNamed(const MStringList& unknown)
{
    const int count = unknown.GetCount();
    if (count == 1)
        return MStringT<60>::Format("No plugin is named {0}.").arg(unknown[0]);
    MStringT<60> names;
    for (int i = 0; i < count; ++i)
        names << MStringT<60>(i == 0 ? "" : i == count - 1 ? " and " : ", ") << unknown[i];
    return MStringT<60>::Format("No plugins are named {0}.").arg(names);
}

} // namespace

MStringList Vantreel::GetUnmatchedSilentNames() const
{
    MStringList unmatched;
    for (int i = 0; i < SilentInstallList.GetCount(); ++i) {
        const MStringT<60>& name = SilentInstallList[i];
        if (name.IsEmpty())
            continue;
        // A plug-in the catalogue dropped is still removed by its name.
        bool dropped = false;
        for (int j = 0; j < DroppedPlugins.GetCount() && SilentUninstall && !dropped; ++j)
            dropped = EqualsFolded(DroppedPlugins[j], name);
        if (!dropped && std::none_of(PluginItems.begin(), PluginItems.end(), [&](const MPluginItem& plugin) {
                return EqualsFolded(plugin.Name, name);
            }))
            unmatched.Add(name);
    }
    return unmatched;
}

bool Vantreel::KeepInstalledUninstallNames()
{
    if (SilentInstall || !SilentUninstall || SilentInstallList.GetCount() == 0)
        return true;
    const MStringList unknown = GetUnmatchedSilentNames();
    MStringList kept, notInstalled;
    for (int i = 0; i < SilentInstallList.GetCount(); ++i) {
        const MStringT<60>& name = SilentInstallList[i];
        if (name.IsEmpty() || IsNamed(unknown, name) || IsNamed(kept, name) || IsNamed(notInstalled, name))
            continue;
        // A plug-in the catalogue dropped is known only from the records that hold it.
        bool installed = IsNamed(DroppedPlugins, name);
        for (const MPluginItem& plugin : PluginItems)
            installed = installed || (plugin.Installed && EqualsFolded(plugin.Name, name));
        (installed ? kept : notInstalled).Add(name);
    }
    MStringT<60> text;
    if (unknown.GetCount() > 0)
        text = NoPluginIsNamed(unknown);
    if (notInstalled.GetCount() > 0) {
        const MStringT<60> sentence = MStringT<60>::Format("{0} {1} not installed.")
                                          .arg(notInstalled.GetString(", "))
                                          .arg(MStringT<60>(notInstalled.GetCount() == 1 ? "is" : "are"));
        text = text.IsEmpty() ? sentence : MStringT<60>(text) << MStringT<60>(" ") << sentence;
    }
    if (kept.GetCount() == 0)
        text = text.IsEmpty() ? MStringT<60>("Nothing was uninstalled.")
                              : MStringT<60>(text) << MStringT<60>(" Nothing was uninstalled.");
    if (!text.IsEmpty())
        WriteToLog(MStringT<60>(unknown.GetCount() > 0 ? "Error: " : "") << text);
    // A named plug-in that is not installed is gone already, as asked: a box only for a name that
    // is no plug-in, or when nothing is left to remove.
    if (unknown.GetCount() > 0)
        ReportError(text);
    else if (kept.GetCount() == 0)
        Inform(text);
    SilentInstallList = kept;
    return kept.GetCount() > 0;
}

void Vantreel::EndCommandLineRun()
{
    if (SilentInstall)
        return;
    SilentUninstall = false;
    SilentProcessAll = false;
    SilentInstallList.Clear();
}

void Vantreel::FailSilentRun(const MStringT<60>& reason)
{
    {
        MLockerT<1> locker(mSilentErrorLock);
        if (!mSilentError.IsEmpty()) {
            WriteToLog(MStringT<60>("Silent run: a further error: ") << reason);
            return;
        }
        mSilentError = reason.IsEmpty() ? MStringT<60>("An unknown error ended the run.") : reason;
    }
    WriteToLog(MStringT<60>("Silent run failed: ") << reason);
    {
        MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.abortRequest = true;
    }
    RequestDownloadThreadStop();
}

MStringT<60> Vantreel::GetSilentRunError() const
{
    MLockerT<1> locker(mSilentErrorLock);
    return mSilentError;
}

void Vantreel::RequestDownloadThreadStop()
{
    // Starting the thread clears a stop asked before: the start looks at this flag instead.
    mStopBeforeStart = true;
    if (mDownloadThread)
        mDownloadThread->Stop();
}

int Vantreel::GetSilentIdleLimitSeconds() const
{
    return static_cast<int>(std::clamp<long long>(GetInt(PackageSettings, "SilentIdleLimit", 600), 1, 86400));
}

int Vantreel::GetSilentStopLimitSeconds() const
{
    return static_cast<int>(std::clamp<long long>(GetInt(PackageSettings, "SilentStopLimit", 30), 1, 86400));
}

long long Vantreel::GetProgressMark()
{
    double progress = 0, start = 0;
    int64_t position = 0;
    std::string item;
    {
        MLockerT<1> locker(CurrentDownload.lock);
        progress = CurrentDownload.progress;
        position = CurrentDownload.receivedBytes;
        start = CurrentDownload.startOffset;
        item = CurrentDownload.itemName.GetSTDString();
    }
    // New bytes, a new share of the bar, a new phase of the run or a file the engine handled
    // (an installation or removal on a slow disk downloads nothing) are progress; a failed
    // attempt that only changes the status text (or sets the bar to 0) is not. Bytes count when
    // they take the file into a new block of 16 KiB, past the furthest it came in this run: a
    // server that trickles a few bytes into every attempt, each resumed from the same verified
    // end, is stalled however many attempts bring them, while a transfer at the lowest speed a
    // transfer may keep (100 bytes a second) still moves every few minutes. Only the atomics are
    // read: the items' flags belong to the download thread.
    constexpr int64_t kProgressBlock = 16384;
    const int phase =
        RunKind.load() << 4 | InstallingPackages.load() << 2 | FinalizePending.load() << 1 | RunFailed.load();
    const long long work = InstallProcessing.GetWorkMark();
    const int64_t block = (static_cast<int64_t>(start) + position) / kProgressBlock;
    const auto [furthest, first] = mFurthestBytes.try_emplace(item, block);
    bool moved = first || block > furthest->second;
    furthest->second = std::max(furthest->second, block);
    moved = moved || (progress != mProgressState.progress && progress != 0) ||
            phase != mProgressState.phase || work != mProgressState.work;
    mProgressState = MProgressState{progress, phase, work};
    if (moved)
        ++mProgressMark;
    return mProgressMark;
}

MStringT<60> Vantreel::TakeProgressLine()
{
    MLockerT<1> locker(CurrentDownload.lock);
    const int64_t position = CurrentDownload.lastReportedPosition;
    const std::string item = CurrentDownload.itemName.GetSTDString();
    if (position <= 0 || (position == mPrintedPosition && CurrentDownload.startOffset == mPrintedStart &&
                          item == mPrintedItem))
        return MStringT<60>();
    mPrintedPosition = position;
    mPrintedStart = CurrentDownload.startOffset;
    mPrintedItem = item;
    constexpr double kMB = 1048576.0;
    const double done = CurrentDownload.startOffset + static_cast<double>(position);
    const double total = std::max(CurrentDownload.totalSize, done);
    return MStringFormatter("Downloading {0}: {1.1} of {2.1} MB ({3}%)")
        .arg(mTransferWords)
        .arg(done / kMB)
        .arg(total / kMB)
        .arg(static_cast<long long>(total > 0 ? done * 100 / total : 0))
        .GetText();
}

void Vantreel::CancelAllRequests()
{
    {
        const MLockerT<1> locker(PackageListLock);
        for (const auto& package : PackageItems)
            package->CancelInstall();
        for (MPluginItem& plugin : PluginItems) {
            plugin.Install = 0;
            plugin.Uninstall = 0;
            plugin.UpdateStatus();
        }
    }
    SaveSettings(All);
}

void Vantreel::ShowFirstPageState()
{
    // Settings other modules own are written back; a failure does not stop the start. Without
    // the settings page (a start that ended before its pages) there is no path to write back.
    try {
        if (!BeatwrightFactoryPath.IsEmpty())
            MAudioPlugin::SetBeatwrightFactoryPath(BeatwrightFactoryPath);
    } catch (const MException&) {
    }
    if (MWindows::Instance != nullptr) {
        try {
            MWindows::Instance->StoreGPUSettings();
        } catch (const MException&) {
        }
    }
    if (!PluginsPage)
        return;
    UpdatePluginsByFilter();
    for (MPluginItem& plugin : PluginItems)
        if (plugin.Tile != nullptr && plugin.Hidden && plugin.Tile->IsEnabled())
            static_cast<MControl*>(static_cast<MPluginTileControl*>(plugin.Tile))->SetVisible(0);
    SetHiddenCategoryTitlesVisible(false);
    UpdatePluginCount();
    OnUpdateORXBeatwrightList();
    if (MControl* window = GetMainWindow())
        window->Initialize();
    ShowPluginVersion(OfflineMode && IsEmptyTree(PackageDatabase) ? PluginVersionLabel(MStringT<60>())
                                                                  : PluginVersionLabel(InstalledVersion));
}

MStringT<60> Vantreel::PluginVersionLabel(const MStringT<60>& version)
{
    return MStringT<60>("Plugin v") << (version.IsEmpty() ? MStringT<60>("17") : version);
}

void Vantreel::ShowPluginVersion(const MStringT<60>& label)
{
    if (PluginVersionText == nullptr)
        return;
    MContent content(label, MSet<char>(MContent::kValueTextFlags));
    content.MakeWritable().Alignment = MAlignment::Center;
    PluginVersionText->SetContent(content);
}

void Vantreel::CompleteStartUp()
{
    // The pages have made the items and their tiles (and named every plug-in for "/silent" alone).
    ShowFirstPageState();

    // Requests of an earlier run that did not end are cleared.
    CancelAllRequests();
    RecoverInstalledState();

    // The stored scale; a silent run shows nothing to scale.
    const MStringT<60> storedScale = PackageSettings.GetAttribute("Scale", MStringT<60>());
    Scale = storedScale.IsEmpty() ? 1.0 : storedScale.GetDouble();
    if (!SilentInstall && Scale != 1.0)
        UpdateScale(0);

    if (SilentInstall && SilentReturnErrCode == 0) {
        // A mistyped name must not turn into a run that installs something else or nothing.
        const MStringList unmatched = GetUnmatchedSilentNames();
        if (unmatched.GetCount() > 0) {
            const MStringT<60> text = MStringT<60>("Error: ") << NoPluginIsNamed(unmatched);
            WriteToLog(text);
            if (!DAZurevUdevev)
                MConsoleStream().WriteLine(text, 1);
            SilentReturnErrCode = kSilentUnknownPlugin;
        }
    }
    // A run that ends at its start (a name that is no plug-in) and an uninstallation with nothing
    // installed write nothing: they make no plug-in folder and need none writable.
    if (SilentInstall && SilentReturnErrCode != 0)
        mWritesPluginFolders = false;
    if (SilentInstall && SilentUninstall && mWritesPluginFolders) {
        const MLockerT<1> locker(PackageListLock);
        mWritesPluginFolders = HasPluginsToUninstall();
    }
    if (SilentInstall && mWritesPluginFolders) {
        if (!FixPermissionsSilent(GetPluginFolderNames())) {
            // A cause outside the folders (no descriptors left) stopped the check itself: nothing
            // is known of the folders' permissions.
            const MStringT<60> cause = GetPermissionRepairCause();
            const MStringT<60> text =
                cause.IsEmpty()
                    ? MStringT<60>::Format("Error: The plugin folders are not writable and their permissions "
                                           "could not be repaired: {0} (see the log).")
                          .arg(GetPermissionRepairFailure())
                    : MStringT<60>::Format("Error: The plugin folders' permissions could not be checked or "
                                           "repaired: {0} (see the log).")
                          .arg(cause);
            if (!DAZurevUdevev)
                MConsoleStream().WriteLine(text, 1);
            SilentReturnErrCode = kSilentRunFailed;
        }
    }

    if (AddonInstaller == nullptr)
        UseInstrumentAddonInstallers();

    // The thread object exists before the work is queued: finishing a run during start-up may
    // already ask it to stop.
    mDownloadThread = std::make_unique<MDownloadThread>(*this);
    if (SilentReturnErrCode == 0) {
        if (SilentUninstall) {
            // The window goes on after the removal: its tiles judge the plug-ins by the kernel
            // version a start without names would choose.
            if (!SilentInstall && !IsEmptyTree(PackageDatabase))
                CheckForUpdates(/*versionsOnly=*/1);
            if (KeepInstalledUninstallNames())
                UninstallPlugins();
            // Nothing was queued: the command line's run is over already.
            if (RunKind.load() == 0)
                EndCommandLineRun();
        } else if (!IsEmptyTree(PackageDatabase)) {
            const bool queued = CheckForUpdates(0);
            if (CheckAutoClearPkgsBox)
                CleanUpPKGAndMD5Files();
            if (SilentInstall && !queued)
                InstallChangeSelectedPlugins(0, 0);
        }
    }
    if (!SilentInstall)
        for (MPluginItem& plugin : PluginItems)
            if (plugin.Tile != nullptr)
                plugin.Tile->SetCompatible(plugin.IsCompatibleWithCurrentKernel());
    // A window started with names shows those tiles chosen; from then on the tiles alone decide,
    // so a name the user deselects is not installed after all.
    if (!SilentInstall && !SilentUninstall && SilentInstallList.GetCount() > 0) {
        // A mistyped name says so, as the uninstall switch's does; the known names still count.
        if (const MStringList unknown = GetUnmatchedSilentNames(); unknown.GetCount() > 0) {
            const MStringT<60> text = NoPluginIsNamed(unknown);
            WriteToLog(MStringT<60>("Error: ") << text);
            ReportError(text);
        }
        for (MPluginItem& plugin : PluginItems)
            if (plugin.Tile != nullptr && IsNamed(SilentInstallList, plugin.Name) &&
                plugin.Tile->IsEnabled() && plugin.IsCompatibleWithCurrentKernel())
                plugin.Tile->Select();
        EndCommandLineRun();
        if (MControl* window = GetMainWindow())
            window->Initialize();
    }
    if (LaunchFromPlugin && SelectPage)
        SelectPage(1);
    InstallAddonsFromXML();

    // The offline folder a start took its lists from is loaded before the download thread
    // starts: loading rebuilds the package items (with new lists the pages too), which the
    // thread works on outside the list lock. An uninstallation leaves it to the next start:
    // loading queues the folder's versions for installation and marks every installed plug-in
    // on the rebuilt items, where only the named ones are to go.
    const MStringT<60> offline = PackageSettings.GetAttribute("OfflineDataStartupPath", MStringT<60>());
    if (OfflineMode && !offline.IsEmpty() && !SilentUninstall && !(SilentInstall && SilentReturnErrCode > 0))
        LoadOfflineInstallationData(offline);

    if (!EndWithoutGui && SilentReturnErrCode == 0) {
        // A back-off longer than the idle limit would only be cut short by it.
        RetryCapMs = GetSilentIdleLimitSeconds() * 1000;
        if (!mStopBeforeStart.load()) {
            WriteToLog("\nStarting download thread ...");
            mDownloadThread->Run();
            // A stop asked while the thread was being started is not lost.
            if (mStopBeforeStart.load())
                mDownloadThread->Stop();
            WriteToLog("Download thread started.");
        } else {
            WriteToLog("No need to start download thread. Exiting.");
        }
    }

    if (OfflineMode)
        UpdateControlsInOfflineMode();

    if (SilentInstall) {
        WriteToLog("All Vantreel controls were created successfully.");
        if (SilentReturnErrCode > 0) {
            WriteToLog(MStringT<60>::Format("\nClosing Vantreel, error code: {0}").arg(SilentReturnErrCode));
            return;
        }
    } else {
        WriteToLog("\nVantreel GUI created successfully.");
    }
}
