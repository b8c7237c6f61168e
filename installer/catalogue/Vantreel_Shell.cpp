// The controller's start-up up to the package items, its timer, closing and destruction.
#include "installer/catalogue/Vantreel_Shell.h"

#include "gui/core/MWindowSystem.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBaseStyle.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MFixPermissions.h"
#include "installer/engine/MFixPermissionsSilent.h"
#include "io/MConsoleStream.h"
#include "io/MFile.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "kernel/MCompany.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace CatalogueAttributes;

namespace {

constexpr char kShellProgramName[] = "Vantreel";
constexpr char kShellDownloadFolder[] = "/download/";

// The settings page's ticks, in the order the destructor writes them after "CheckORXInstr".
struct ShellCheckKey
{
    const char* name;
    char Vantreel::*box;
    char fallback;
};

constexpr ShellCheckKey kShellCheckKeys[] = {
    {"CheckVST", &Vantreel::CheckVSTBox, 1},
    {"CheckVST3", &Vantreel::CheckVST3Box, 1},
    {"CheckAU", &Vantreel::CheckAUBox, 1},
    {"CheckAAX", &Vantreel::CheckAAXBox, 1},
    {"CheckAutoPkgUpdate", &Vantreel::CheckAutoPkgUpdateBox, 1},
    {"CheckAutoSelfUpdate", &Vantreel::CheckAutoSelfUpdateBox, 1},
    {"CheckAutoClearPkgs", &Vantreel::CheckAutoClearPkgsBox, 1},
    {"CheckOffInstallerPC", &Vantreel::PCInstallerBox, 0},
    {"CheckOffInstallerMac", &Vantreel::MacInstallerBox, 1},
};

// Owned by this user and writable by nobody else; links are not followed when noFollow.
bool IsPrivateToUser(const MStringT<60>& path, bool noFollow, bool directory)
{
    struct stat info;
    const std::string native = path.GetSTDString();
    if ((noFollow ? lstat(native.c_str(), &info) : stat(native.c_str(), &info)) != 0)
        return false;
    if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return false;
    return info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

// --- Window and timer -----------------------------------------------------------------------------

Vantreel::MMainWindow::MMainWindow(Vantreel& owner, MControl& parent)
    : MWindow(parent, kShellProgramName), mOwner(owner)
{
    mFit.Add(this, &MMainWindow::OnFit);
}

void Vantreel::MMainWindow::InitializeControl()
{
    MWindow::InitializeControl();
    MWindowSystem* system = GetWindowSystem();
    if (system == nullptr || !HasFlag(MControlFlags::HasSystemWindow) ||
        MWindows::AllowWindowsBiggerThanScreen)
        return;
    const auto* style = dynamic_cast<const MBaseStyle*>(&GetMainStyle());
    if (style == nullptr)
        return;
    // The window system keeps the window within its screen: a layout squeezed below its minimal
    // size would cut the texts. The style is changed after the layout, not inside it.
    const MRectT<int> screen = system->GetControlScreenRect(*this);
    const bool tooLarge = MinimalSize.x > screen.GetWidth() || MinimalSize.y > screen.GetHeight();
    if ((tooLarge && style->Scale > Vantreel::kLeastFittedScale) || LeftItsFit(*style, screen))
        mFit.Execute(MEventProcessor::Global(), MOnNotifyParams());
}

bool Vantreel::MMainWindow::LeftItsFit(const MBaseStyle& style, const MRectT<int>& screen) const
{
    return mFittedResize != 0 && (style.Resize != mFittedResize || screen != mFittedScreen);
}

void Vantreel::MMainWindow::OnFit(MOnNotifyParams&)
{
    const auto* style = dynamic_cast<const MBaseStyle*>(&GetMainStyle());
    MWindowSystem* system = GetWindowSystem();
    if (style == nullptr || system == nullptr)
        return;
    // Another Size, or another screen (which may be larger), starts from the user's Scale.
    const MRectT<int> screen = system->GetControlScreenRect(*this);
    const bool fromScale = LeftItsFit(*style, screen);
    // Noted first: the fit lays the window out again, which must not ask for another one.
    mFittedScreen = screen;
    mOwner.FitWindowToScreen(fromScale);
    mFittedResize = style->Resize;
}

void Vantreel::MMainTimer::OnTimer()
{
    mOwner.OnTimer();
    mOwner.UpdateDownloadInfo();
}

void Vantreel::CreateMainWindow(MControl& parent)
{
    mMainWindow = std::make_unique<MMainWindow>(*this, parent);
    mMainWindow->MakeWindow(nullptr, "Download & Install plugins and addons for Quorvane plugins", 0,
                            MVector2DT<int>(-1, -1), MVector2DT<int>(-1, -1), 0, 1);
    // Close, Maximize and Help; no Minimize, no Collapse.
    mMainWindow->CaptionButtons = 11;
    // Escape must not end a run by accident; the saved state keeps only the window's place.
    mMainWindow->SetFlag(MControlFlags::CloseOnEscape, false);
    mMainWindow->SetFlag2(MControlFlags2::SaveSubControlState, false);
    mMainWindow->SetHelpMessage(
        "<name>Download & Install</name> feature on addons tab lets you easily download and install various "
        "addons from our servers. Simply select which addons you want and let it run, and it will do all the "
        "magic ensuring data has been downloaded and installed correctly.");
}

MControl* Vantreel::GetMainWindow() const
{
    return mMainWindow.get();
}

void Vantreel::StartTimer()
{
    if (!mTimer)
        mTimer = std::make_unique<MMainTimer>(*this);
    mTimer->Start(100);
}

void Vantreel::UpdateDownloadInfo()
{
    // An idle window is left alone: repainting it whole three times a second, and the status
    // line ten times, kept the processor busy with nothing to show. The whole window is
    // repainted while the download thread works, and once after.
    const bool working = RunKind.load() != 0 || InstallingPackages.load() != 0 ||
                         InstallationRunning.load() != 0 || AddonInstallationRunning.load() != 0 ||
                         OfflinePhase.load() != 0 || CurrentItem.load() != nullptr;
    if (++TimerTicks >= 3) {
        TimerTicks = 0;
        if (mMainWindow && (working || mRepaintAfterWork))
            mMainWindow->Invalidate();
        mRepaintAfterWork = working;
    }
    if (InstallationRunning.load())
        return;
    MStringT<60> text;
    double progress = 0;
    {
        MLockerT<1> locker(CurrentDownload.lock);
        text = CurrentDownload.statusText;
        progress = CurrentDownload.progress;
    }
    if (ShowStatus && (!mStatusShown || progress != mShownProgress || text.GetSTDString() != mShownStatus)) {
        mStatusShown = true;
        mShownStatus = text.GetSTDString();
        mShownProgress = progress;
        ShowStatus(text, progress);
    }
    if (MItem* item = CurrentItem.load())
        item->UpdateStatus();
}

// --- Closing --------------------------------------------------------------------------------------

bool Vantreel::CanClose()
{
    // A silent run has nobody to answer: a request to end it (a signal) is taken as agreed.
    return AgreeToClose(!SilentInstall);
}

bool Vantreel::AgreeToClose(bool ask)
{
    if (InstallingPackages.load() || InstallationRunning.load()) {
        return !ask ||
               Ask("An (un)installation is in progress. Exiting now may result in an inconsistent data "
                   "state. Please wait a few seconds until the current process is finished, and then you "
                   "can close the application. Are you sure you want to exit now?",
                   false);
    }
    MStringT<60> question;
    if (RunKind.load() != 0)
        question = "Plugin (un)installation is in progress. Do you really want to cancel the whole "
                   "(un)installaion process? ";
    else if (OfflinePhase.load() != 0)
        question = "Download of offline installation data is in progress. Do you really want to cancel this "
                   "whole process? ";
    else
        return true;
    if (ask && !Ask(question, false))
        return false;
    CancelAllRequests();
    return true;
}

void Vantreel::Close()
{
    if (SilentInstall) {
        if (mWritesPluginFolders && !FixPermissionsSilent(GetPluginFolderNames())) {
            // A cause other than the permissions (a failing disk, no descriptors left) is named.
            const MStringT<60> cause = GetPermissionRepairCause();
            FailSilentRun(
                cause.IsEmpty()
                    ? MStringT<60>::Format("The plugin folders' permissions could not be repaired: {0} (see "
                                           "the log).")
                          .arg(GetPermissionRepairFailure())
                    : MStringT<60>::Format("The plugin folders' permissions could not be checked or "
                                           "repaired: {0} (see the log).")
                          .arg(cause));
        }
        CheckSilentRunOnDisk();
    } else if (UpToDate && RunOsaScriptToFixPermissions) {
        MStringList names = GetPluginFolderNames();
        RepairFolderPermissions(names, 0);
    }
    if (mMainWindow)
        mMainWindow->CloseWindowNow();
}

void Vantreel::CheckSilentRunOnDisk()
{
    if (!GetSilentRunError().IsEmpty()) {
        // What the failed run placed is marked, so that the next run (or an uninstallation)
        // knows it.
        RecoverInstalledState();
        return;
    }
    // The closing save comes before the run's end is told, so that its failure is told too (the
    // destructor's save then finds nothing changed). The work is done, but the next run would not
    // know it.
    if (StartedUp && UpToDate && !IsDownloadThreadRunning())
        WriteClosingSettings();
    if (const MStringT<60> error = GetSettingsSaveError(); !error.IsEmpty()) {
        FailSilentRun(MStringT<60>("The settings could not be saved: ") << error);
        return;
    }
    if (!SilentUninstall)
        return;
    // "/uninstall" alone asks for every plug-in, those the catalogue no longer names too.
    const MStringT<60> left =
        CheckUninstalledPluginsGone(SilentInstallList, SilentInstallList.GetCount() == 0 || SilentProcessAll);
    if (!left.IsEmpty()) {
        FailSilentRun(left);
        return;
    }
    MStringT<60> removed;
    {
        MLockerT<1> locker(PackageListLock);
        removed = RunRemovedText;
    }
    if (!removed.IsEmpty())
        SetDownloadInfo(removed, 1, 1.0);
}

MStringT<60> Vantreel::CheckUninstalledPluginsGone(const MStringList& asked, bool all)
{
    MStringList kept;
    MStringList failed;
    MStringList unproven;
    MStringList mounted;
    {
        MLockerT<1> locker(mSilentErrorLock);
        kept = mKeptPaths;
        mKeptPaths.Clear();
        failed = mFailedRemovals;
        mFailedRemovals.Clear();
        mounted = mMountedPaths;
        mMountedPaths.Clear();
        unproven = mUnprovenFiles;
        mUnprovenFiles.Clear();
    }
    MStringList present = GetPluginsWithBundles();
    // A plug-in with a mount in one of its bundles keeps the files of ours behind it: it stays
    // installed, as one whose bundle is itself mounted.
    MStringList behindMounts;
    for (const MPluginItem& plugin : PluginItems)
        if (plugin.IsNamedInPathOf(mounted) && !IsNamed(present, plugin.Name)) {
            behindMounts.Add(plugin.Name);
            present.Add(plugin.Name);
        }
    MStringT<60> left;
    for (int i = 0; i < present.GetCount(); ++i) {
        bool named = all;
        for (int j = 0; j < asked.GetCount() && !named; ++j)
            named = EqualsFolded(asked[j], present[i]);
        if (named)
            left << (left.IsEmpty() ? MStringT<60>() : MStringT<60>(", ")) << present[i];
    }
    // Behind a mount the files of ours stay, their binaries hidden or not.
    if (left.IsEmpty() && mounted.GetCount() == 0)
        return left;
    RecoverInstalledState();
    for (MPluginItem& plugin : PluginItems)
        if (IsNamed(behindMounts, plugin.Name) && !plugin.Installed) {
            plugin.Installed = 1;
            plugin.UpdateStatus();
        }
    MStringT<60> text =
        left.IsEmpty()
            ? MStringT<60>("The uninstallation left files of ours behind a mount.")
            : MStringT<60>::Format("The uninstallation left these plugins installed: {0}.").arg(left);
    if (kept.GetCount() > 0) {
        // The user's links (or files) where the plug-ins' folders were: theirs to remove.
        text << MStringT<60>(" Left as they are: ") << kept.GetString("; ")
             << MStringT<60>(". Nothing behind a link was touched; remove what is left yourself, or move the "
                             "folder a link points to back in place of the link and run the uninstallation "
                             "again.");
    }
    // A removal the system refused (a failing disk) is named with its cause, and with no link.
    if (failed.GetCount() > 0)
        text << MStringT<60>(" These files could not be removed: ") << failed.GetString("; ")
             << MStringT<60>(". Remove them yourself, or run the uninstallation again.");
    // A binary that may be another maker's is never removed on a guess: the user decides.
    if (unproven.GetCount() > 0)
        text << MStringT<60>(" Kept: ") << unproven.GetString("; ")
             << MStringT<60>(". Remove it yourself if it is the plugin's.");
    if (mounted.GetCount() > 0)
        text << MStringT<60>(" Not entered: ") << mounted.GetString("; ")
             << MStringT<60>(
                    ". Nothing is removed through a mount: unmount it and run the uninstallation again.");
    if (kept.GetCount() == 0 && failed.GetCount() == 0 && unproven.GetCount() == 0 && mounted.GetCount() == 0)
        text << MStringT<60>(
            " Their bundles could not be removed (see the log): remove them yourself, or run "
            "the uninstallation again.");
    return text;
}

void Vantreel::OnCloseVantreel()
{
    if (!CanClose())
        return;
    {
        const MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.abortRequest = true;
    }
    Close();
}

void Vantreel::StopForSignal()
{
    // No repair here: its prompt for the administrator's password would hold the end for a
    // user who is not there.
    AgreeToClose(false);
    const MLockerT<1> locker(CurrentDownload.lock);
    CurrentDownload.abortRequest = true;
}

void Vantreel::WriteClosingSettings()
{
    SetText(PackageSettings, "InstalledVersion", InstalledVersion);
    SetInt32(PackageSettings, "CheckORXInstr", CheckORXInstrBox);
    if (MSwitcherPluginVersion >= 0 && MSwitcherPluginVersion < PluginVersionList.GetCount())
        SetText(PackageSettings, "MSwitcherPluginVersion", PluginVersionList[MSwitcherPluginVersion]);
    for (const ShellCheckKey& key : kShellCheckKeys)
        SetInt32(PackageSettings, MStringAndHashT<24>(MStringT<60>(key.name)), this->*key.box != 0 ? 1 : 0);
    SaveSettings(All);
}

Vantreel::~Vantreel()
{
    // While the log and the settings are still there.
    SaveStyleConfigurationChanges();
    {
        const MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.abortRequest = true;
    }
    // A controller that never started has read no settings: writing would replace the user's.
    if (StartedUp && UpToDate) {
        StopDownloadThread();
        try {
            WriteClosingSettings();
            if (CheckAutoClearPkgsBox)
                CleanUpPKGAndMD5Files();
            CleanUpMD5Files();
        } catch (const MException&) {
            // The rest of the shutdown still runs.
        }
    }
    // The thread uses everything below: it ends before anything is freed.
    StopDownloadThread();
    if (Pages)
        Pages->Pictures.Stop();
    if (PluginsPage)
        PluginsPage->StopPictureFetch();
    RouteQuestionsToGuiThread(false);
    if (StartedUp)
        MProgramLog::Close();
    mTimer.reset();
    // The style window is the controller's: a window of its own, only owned by the main window.
    CloseStyleConfiguration();
    mMainWindow.reset();
}

// --- Start-up -------------------------------------------------------------------------------------

bool Vantreel::ReadCheckedDownloadOverride()
{
    const MStringT<60> file = MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::userdata),
                                                         "!FetchkinOverride.xml");
    if (!MFile::Exists(file))
        return false;
    // The file redirects every download, packages included: only the user's own may.
    if (!IsPrivateToUser(file, true, false)) {
        WriteToLog(MStringT<60>("Download override refused: ")
                   << file << MStringT<60>(" must be a file of this user that nobody else can write."));
        return false;
    }
    ReadDownloadOverride();
    if (DownloadOverridePath.IsEmpty())
        return false;
    if (!IsPrivateToUser(DownloadOverridePath, false, true)) {
        WriteToLog(MStringT<60>("Download override refused: ")
                   << DownloadOverridePath
                   << MStringT<60>(" must be a folder of this user that nobody else can write."));
        DownloadOverridePath = MStringT<60>();
        return false;
    }
    WriteToLog(MStringT<60>("Download override in use: ") << DownloadOverridePath);
    return true;
}

void Vantreel::SaveOfflineLists()
{
    try {
        // The lists are saved at every start; most starts fetch what the last one saved.
        AddonList.SaveXMLIfChanged(MPathFormat<0>::AppendPath(SettingsPath, "PRODUCTSX.xml"), 0);
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("Could not save PRODUCTSX.xml. Error: ") << e.message);
    }
    if (IsEmptyTree(InstallerDefinition))
        return;
    try {
        InstallerDefinition.SaveMBXIfChanged(
            MPathFormat<0>::AppendPath(SettingsPath, "VantreelDefinition.mbx"), 1);
    } catch (const MException& e) {
        WriteToLog(MStringT<60>("Could not save VantreelDefinition.mbx. Error: ") << e.message);
    }
}

void Vantreel::ReportSilentConnectionError()
{
    // An uninstallation goes on from the saved lists: for it the missing connection is a warning
    // (one that cannot go on says why itself).
    const MStringT<60> text = MStringT<60>(SilentUninstall ? "Warning: " : "Error: ")
                              << (!ListFailure.IsEmpty()         ? ListFailure
                                  : !ConnectionFailure.IsEmpty() ? ConnectionFailure
                                                                 : NoConnectionText());
    WriteToLog(text);
    if (!DAZurevUdevev)
        MConsoleStream().WriteLine(text, 1);
    if (!SilentUninstall)
        SilentReturnErrCode = 2;
}

MStringT<60> Vantreel::NoConnectionText() const
{
    MStringT<60> text = MStringT<60>::Format(
                            "Could not establish a connection to the company servers. Please ensure you have "
                            "an active internet connection or configure your firewall/VPN to allow HTTP "
                            "traffic on port {0} (TCP).")
                            .arg(ConnectionPort > 0 ? ConnectionPort : 443);
    // The address it tried and the system's cause ("Couldn't connect to server", "Couldn't
    // resolve host name").
    if (!ConnectionCause.IsEmpty())
        text << MStringT<60>(" ") << ConnectionCause;
    if (text[text.GetLength() - 1] != u'.')
        text << MStringT<60>(".");
    return text;
}

void Vantreel::FailUninstallationWithoutDefinition(const MStringT<60>& fault)
{
    // Only the definition tells which packages and bundles are plug-ins. Without it nothing is
    // removed and nothing marked, but a run that cannot tell must not say it uninstalled:
    // recorded installations are there.
    std::error_code error;
    bool recorded = false;
    for (std::filesystem::directory_iterator entry(UninstallStatePath.GetSTDString(), error), end;
         !error && entry != end && !recorded; entry.increment(error))
        recorded = entry->path().extension() == ".state";
    const MStringT<60> saved = MPathFormat<0>::AppendPath(SettingsPath, "VantreelDefinition.mbx");
    // Bundles in the plug-in folders may be installed plug-ins whose records went with the
    // settings folder: an uninstallation that cannot tell does not say it is done.
    const MStringList bundles = GetBundlesInPluginFolders();
    if (!recorded && bundles.GetCount() == 0) {
        WriteToLog(MStringT<60>("No installation is recorded, no plugin bundle is in the plugin folders, and "
                                "the saved list of plugins ")
                   << saved << MStringT<60>(" is missing or cannot be used: ") << fault);
        return;
    }
    MStringT<60> reason = !fault.IsEmpty()       ? MStringT<60>("cannot be used: ") << fault
                          : MFile::Exists(saved) ? MStringT<60>("names no plugin")
                                                 : MStringT<60>("is missing");
    if (reason[reason.GetLength() - 1] != u'.')
        reason << MStringT<60>(".");
    // A server that answered with what could not be used (an HTML page, 404, a cut file) was
    // reached: its answer, not a missing connection, is named.
    MStringT<60> answer = !ListFailure.IsEmpty() ? ListFailure : ConnectionFailure;
    if (!answer.IsEmpty() && answer[answer.GetLength() - 1] != u'.')
        answer << MStringT<60>(".");
    MStringT<60> text =
        MStringT<60>::Format("Error: The saved list of plugins \"{0}\" {1} Without it, and without {2} the "
                             "servers, the installed plugins are not known: nothing was uninstalled.")
            .arg(saved)
            .arg(reason)
            .arg(MStringT<60>(answer.IsEmpty() ? "a connection to" : "a usable answer from"));
    if (!answer.IsEmpty())
        text << MStringT<60>(" ") << answer;
    if (bundles.GetCount() > 0)
        text << MStringT<60>(" These plugin bundles are in the plugin folders: ") << bundles.GetString(", ")
             << MStringT<60>(answer.IsEmpty()
                                 ? ". Run the uninstallation again with a connection to the servers."
                                 : ". Run the uninstallation again once the servers answer with a "
                                   "usable list.");
    WriteToLog(text);
    if (!DAZurevUdevev)
        MConsoleStream().WriteLine(text, 1);
    SilentReturnErrCode = kSilentRunFailed;
}

bool Vantreel::EndStartIfInterrupted()
{
    // The requests a signal cut short are no missing connection: the start ends before it says
    // so or saves anything, and the settings read stay as they are on disk.
    if (!StartInterrupted || !StartInterrupted())
        return false;
    WriteToLog("A signal ended the start.");
    StartedUp = false;
    return true;
}

void Vantreel::StartUp()
{
    StartedUp = true;
    LoadSettings();
    ReadCheckedDownloadOverride();

    MStringT<60> downloads = PackageSettings.GetAttribute(
        "DownloadPath",
        MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::download), MCompany));
    const int companyLength = static_cast<int>(sizeof(MCompany) - 1);
    if (downloads.GetLength() < companyLength ||
        !EqualsExact(downloads.GetSubString(downloads.GetLength() - companyLength, companyLength), MCompany))
        downloads = MPathFormat<0>::AppendPath(downloads, MCompany);
    DownloadPath = downloads;
    VST3CustomPath = PackageSettings.GetAttribute("VST3CustomPath", MStringT<60>());
    OfflineFolderPath = PackageSettings.GetAttribute("OfflineFolderPath", DownloadPath);
    if (OfflineFolderPath.IsEmpty())
        OfflineFolderPath = DownloadPath;
    CheckORXInstrBox =
        GetFlag(PackageSettings, "CheckORXInstr") || !PackageSettings.HasAttribute("CheckORXInstr");
    for (const ShellCheckKey& key : kShellCheckKeys)
        this->*key.box = static_cast<char>(
            GetInt(PackageSettings, MStringAndHashT<24>(MStringT<60>(key.name)), key.fallback) != 0);

    // The connection test and the lists go to one server: one connection carries them all.
    const MHTTPStream::MConnectionReuse oneConnection;
    // Connection test.
    {
        MStringT<60> host, path;
        MPORT port = 0;
        MHTTPStream::ParseURL(Server, host, path, port);
        ConnectionPort = port;
    }
    try {
        MMemoryStream probe;
        int status = 0;
        MStringT<60> error =
            DownloadFileShared(MStringT<60>(kShellDownloadFolder) << MStringT<60>("ConnectionTest.pkgm"),
                               probe, 1, nullptr, -1, -1, nullptr, &status);
        if (error.IsEmpty() && probe.GetSize() == 0)
            error = "The server's file is empty.";
        if (!error.IsEmpty()) {
            OfflineMode = true;
            // A server that answered, or a process out of descriptors, is no missing connection.
            if (status != 0 || NamesMissingDescriptors(error))
                ConnectionFailure = MStringT<60>("The connection test ConnectionTest.pkgm failed. ") << error;
            else
                ConnectionCause = error;
        }
    } catch (const MException& e) {
        OfflineMode = true;
        ConnectionCause = e.message;
    }
    if (EndStartIfInterrupted())
        return;

    if (!SilentInstall && !OfflineMode)
        CheckForSelfUpdates();

    InstalledVersion = PackageSettings.GetAttribute("InstalledVersion", MStringT<60>("17"));
    if (InstalledVersion.IsEmpty())
        InstalledVersion = "17";

    const auto fail = [this](const MStringT<60>& base, const MListFetch& fetch) {
        MStringT<60> line = base;
        MStringT<60> dialog = base;
        // What was wrong with the server's file, for the silent run's error line.
        MStringT<60> how;
        switch (fetch.outcome) {
        case MListFetch::NetworkError:
            line << MStringT<60>(" (Network error: ") << fetch.error << MStringT<60>(").");
            if (fetch.status != 0 || NamesMissingDescriptors(fetch.error)) {
                // The server was reached, or the process could not open a connection at all:
                // the connection is not what failed.
                how = fetch.error;
                dialog << MStringT<60>(".\n\nReason: ") << fetch.error;
                break;
            }
            dialog
                << MStringT<60>(
                       ".\n\nReason: Connection failed.\nPlease check your internet connection.\nDetails: ")
                << fetch.error;
            break;
        case MListFetch::HTMLInsteadOfXML:
            line << MStringT<60>(" (Downloaded file is not a valid XML / HTML proxy response received).");
            dialog << MStringT<60>(
                ".\n\nReason: The downloaded file was blocked or modified (received HTML "
                "instead of XML).\nPlease check your Firewall, Proxy, or Antivirus settings "
                "(e.g., Web Protection).");
            how =
                MStringT<60>::Format("The server's answer is not {0} but an HTML page (a proxy, firewall or "
                                     "antivirus program may have replaced it).")
                    .arg(MStringT<60>(base.SearchT(".mbx", 0) >= 0 ? "an MBX file" : "XML"));
            break;
        case MListFetch::NotXML:
            line << MStringT<60>(" (") << fetch.error << MStringT<60>(").");
            dialog << MStringT<60>(".\n\nReason: ") << fetch.error;
            how = fetch.error;
            break;
        default:
            line << MStringT<60>(" (Downloaded stream is corrupted or unparseable).");
            dialog << MStringT<60>(
                ".\n\nReason: The downloaded file is corrupted or incomplete.\nThis can be "
                "caused by network instability or Antivirus content inspection.");
            how = MStringT<60>("The server's file is damaged or cut short: ") << fetch.error;
            break;
        }
        // A server that answered was reached: its list, not the connection, is the reason.
        if (!how.IsEmpty() && ListFailure.IsEmpty())
            ListFailure = MStringT<60>(base) << MStringT<60>(". ") << how;
        WriteToLog(line << MStringT<60>("\n\n"));
        if (!SilentInstall)
            ReportError(dialog);
        OfflineMode = true;
        WriteToLog("Switching to offline mode...\n\n");
    };
    bool definitionOnline = false;
    bool addonsOnline = false;
    // A machine that was never online has no saved lists: an offline folder to load brings
    // them, and is loaded at the end of the start. A window start takes a saved list that does
    // not load for a missing one (reinstalling would not mend it): the folder replaces it, or
    // the window opens offline with the offline panel as the way forward. Once, when the start
    // first turns to the saved lists.
    const MStringT<60> savedAddonList = MPathFormat<0>::AppendPath(SettingsPath, "PRODUCTSX.xml");
    bool savedListsChecked = false;
    MStringT<60> takenFolder;
    const auto takeListsIfNeverOnline = [this, &savedAddonList, &savedListsChecked, &takenFolder] {
        if (SilentInstall || savedListsChecked)
            return;
        savedListsChecked = true;
        SetAsideDamagedSavedLists();
        if (MFile::IsFile(savedAddonList) && DamagedSavedLists.GetCount() == 0)
            return;
        takenFolder = TakeStartListsFromOfflineFolder();
        if (!takenFolder.IsEmpty())
            SetText(PackageSettings, "OfflineDataStartupPath", takenFolder);
    };
    if (OfflineMode)
        takeListsIfNeverOnline();

    // Installer definition.
    MStringT<60> savedDefinitionFault;
    try {
        const MStringT<60> saved = MPathFormat<0>::AppendPath(SettingsPath, "VantreelDefinition.mbx");
        if (!OfflineMode) {
            const MListFetch fetch = FetchList("VantreelDefinition.mbx", InstallerDefinition);
            if (fetch.outcome == MListFetch::Loaded) {
                definitionOnline = true;
            } else {
                InstallerDefinition.Clear();
                fail("Could not download the file VantreelDefinition.mbx", fetch);
            }
        }
        if (OfflineMode && !definitionOnline)
            takeListsIfNeverOnline();
        // A saved copy that is there in any form is read: one that is no file fails as damaged.
        if (OfflineMode && !definitionOnline && MFile::Exists(saved)) {
            InstallerDefinition.LoadMBXCompressed(saved);
            WriteToLog("\nFile VantreelDefinition.mbx loaded successfully.\n");
        }
    } catch (const MException& fault) {
        if (!OfflineMode) {
            WriteToLog(
                "Could not load the file VantreelDefinition.mbx. Re-downloading VantreelDefinition.install "
                "instead...");
            MMemoryStream stream;
            const MStringT<60> error =
                DownloadFile(MStringT<60>(kShellDownloadFolder) << MStringT<60>("VantreelDefinition.install"),
                             stream, 0, nullptr, -1, -1);
            stream.Seek(0, MStream::SeekOrigin::Start);
            if (!error.IsEmpty()) {
                const MStringT<60> text =
                    "Could not download the file VantreelDefinition.install.\nPlease check "
                    "your internet connection.\n\n";
                if (!SilentInstall)
                    ReportError(MStringT<60>(text) << error);
                WriteToLog(text);
            } else {
                try {
                    InstallerDefinition.LoadXML(stream);
                    definitionOnline = true;
                } catch (const MException& e) {
                    const MStringT<60> text =
                        MStringT<60>("Could not load the file VantreelDefinition.install.\n"
                                     "Please reinstall the application.\n\nError: ")
                        << e.message;
                    if (!SilentInstall)
                        ReportError(text);
                    WriteToLog(text);
                    throw MException(
                        "", "VantreelDefinition.mbx is likely corrupted. Please reinstall the application.",
                        0);
                }
            }
        } else {
            InstallerDefinition.Clear();
            savedDefinitionFault = fault.message;
        }
    }

    if (EndStartIfInterrupted())
        return;

    // Add-on list.
    if (!OfflineMode) {
        MListFetch fetch = FetchList("PRODUCTSX.xml", AddonList);
        if (fetch.outcome == MListFetch::Loaded) {
            try {
                Server = AddonList.GetExistingAttribute("server").GetString();
                addonsOnline = true;
            } catch (const MException& e) {
                fetch.outcome = MListFetch::Corrupted;
                fetch.error = e.message;
            }
        }
        if (!addonsOnline) {
            AddonList.Clear();
            fail("Could not download the list of available addons (PRODUCTSX.xml)", fetch);
        }
    }
    if (EndStartIfInterrupted())
        return;
    bool noSavedLists = false;
    if (OfflineMode && !addonsOnline)
        takeListsIfNeverOnline();
    if (OfflineMode && !addonsOnline && !SilentInstall && !MFile::IsFile(savedAddonList)) {
        // Nothing is damaged: there is nothing yet. The window opens offline, and the offline
        // panel is the way forward.
        noSavedLists = true;
        AddonList.Clear();
        WriteToLog("No connection and no saved lists: starting offline without them.");
    } else if (OfflineMode && !addonsOnline) {
        try {
            LoadSavedAddonList(savedAddonList);
        } catch (const MException& e) {
            if (!SilentInstall)
                throw;
            if (SilentUninstall) {
                // Removing plug-ins needs no add-on: the run goes on without any.
                AddonList.Clear();
                WriteToLog(e.message);
                WriteToLog("The uninstallation goes on without the list of available addons.");
            } else {
                // A silent installation without a connection ends with its connection error,
                // whether or not an earlier run left the lists: there is nothing more to build.
                WriteToLog(e.message);
                WriteToLog("Vantreel is in OFFLINE mode.");
                ReportSilentConnectionError();
                return;
            }
        }
    }

    // Package database.
    bool databaseOnline = false;
    if (!OfflineMode) {
        const MListFetch fetch = FetchList("PACKAGEDATABASE.xml", PackageDatabase);
        if (fetch.outcome == MListFetch::Loaded) {
            databaseOnline = true;
            try {
                PackageDatabase.SaveMBXIfChanged(
                    MPathFormat<0>::AppendPath(SettingsPath, "PACKAGEDATABASE.mbx"), 1);
            } catch (const MException& e) {
                WriteToLog(MStringT<60>("Could not save PACKAGEDATABASE.mbx. Error: ") << e.message);
            }
        } else {
            PackageDatabase.Clear();
            fail("Could not download the list of available packages (PACKAGEDATABASE.xml)", fetch);
        }
    }
    if (EndStartIfInterrupted())
        return;
    if (OfflineMode && !databaseOnline)
        LoadSavedPackageDatabase(MPathFormat<0>::AppendPath(SettingsPath, "PACKAGEDATABASE.mbx"));
    // Lists taken from the server are kept for the next start without a connection.
    if (definitionOnline && addonsOnline)
        SaveOfflineLists();

    if (OfflineMode) {
        WriteToLog("Vantreel is in OFFLINE mode.");
        if (SilentInstall) {
            ReportSilentConnectionError();
            if (SilentUninstall && IsEmptyTree(InstallerDefinition))
                FailUninstallationWithoutDefinition(savedDefinitionFault);
        } else {
            // A server that answered with a list it could not use was reached: the box before
            // this one gave the list's fault. A connection test the server answered, or one the
            // process could not open, is named as the silent run names it.
            MStringT<60> cause;
            if (!ListFailure.IsEmpty()) {
                cause = MStringT<60>("The ") << MStringT<60>(MCompany)
                                             << MStringT<60>(" servers answered, but a list they sent could "
                                                             "not be used. ");
            } else if (!ConnectionFailure.IsEmpty()) {
                cause = ConnectionFailure;
                if (cause.IsEmpty() || cause[cause.GetLength() - 1] != u'.')
                    cause << MStringT<60>(".");
                cause << MStringT<60>(" ");
            } else {
                cause = MStringT<60>("Could not establish a connection to the ")
                        << MStringT<60>(MCompany)
                        << MStringT<60>(" servers. You might not be connected to the internet, or a firewall "
                                        "may be blocking the connection. ");
                if (!ConnectionCause.IsEmpty())
                    cause << ConnectionCause << MStringT<60>(" ");
            }
            // A damaged saved list is named, with what takes its place.
            MStringT<60> lists;
            for (int i = 0; i < DamagedSavedLists.GetCount(); ++i)
                lists << MStringT<60>("\n\nThe saved list \"") << DamagedSavedLists[i]
                      << MStringT<60>("\" is damaged; it was set aside as \"") << DamagedSavedLists[i]
                      << MStringT<60>(".damaged\".");
            const char* loadHint = " Load the offline installation data with \"Load offline installation "
                                   "data\" on the Settings page, or start Vantreel again once connected.";
            if (DamagedSavedLists.GetCount() > 0 && !takenFolder.IsEmpty())
                lists << MStringT<60>("\n\nThe offline installation data in \"") << takenFolder
                      << MStringT<60>("\" is loaded in its place.");
            else if (DamagedSavedLists.GetCount() > 0)
                lists << MStringT<60>("\n\n") << MStringT<60>(loadHint + 1);
            else if (noSavedLists)
                lists << MStringT<60>("\n\nThis computer holds no lists of plugins and addons from an "
                                      "earlier start yet.")
                      << MStringT<60>(loadHint);
            Inform(MStringT<60>(cause)
                   << MStringT<60>(kShellProgramName)
                   << MStringT<60>(" is now running in OFFLINE mode.\n\nPlease visit ") << MainServer
                   << MStringT<60>("/downloads/offline to download the offline installation data.") << lists);
        }
    } else {
        WriteToLog("Vantreel is in ONLINE mode.");
    }

    InitPathMacros();
    if (!MFile::IsDirectory(UninstallStatePath))
        MFile::CreatePrivatePath(UninstallStatePath);
    // The packages and their state records come from the definition: an uninstallation needs no
    // database (a damaged one must not make every plug-in look uninstalled).
    if (!IsEmptyTree(PackageDatabase) || SilentUninstall)
        FillPackageItems();
    CreateFrame();
}
