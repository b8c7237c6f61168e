#pragma once

#include "installer/engine/MInstallProcessing.h"
#include "io/MHTTPStream.h"
#include "kernel/MHashMap.h"
#include "kernel/MLock.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"
#include "xml/MXmlItem.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class MBitmap;
class MContainerWithTabSet;
class MControl;
class MControlContent;
class MEdit;
class MLayout;
class MException;
class MMemoryStream;
class MProgressReporter;
class MProgressTarget;
class MWindowsModule;
struct MOnClickParams;
struct MOnNotifyParams;

/// The installer's controller, its catalogue side: the server lists and the three settings
/// trees, the add-on, package and plug-in items built from them, the path-macro table and the
/// server fetch. The application shell builds its pages and the download thread on top. The
/// trees, lists and table are built on the GUI thread before the download thread starts; the
/// item lists are then guarded by the package-list lock of the shell (not taken here).
class Vantreel
{
public:
    class MItem;
    class MPackageItem;
    class MPluginItem;
    class MItemRow;
    class MPluginTile;
    struct MItemStatus;
    class MDownloadThread;
    class MQueueView;
    class MAddonInstaller;
    class MGuiPost;

    /// Where a package run stands, read from the run's flags (see the table in
    /// Vantreel_Queue.cpp); logs and tests name runs by it.
    enum class RunState : int32_t
    {
        Idle = 0,
        Marked,
        Downloading,
        AllDownloaded,
        Installing,
        Finalising,
        Uninstalling,
        Failed,
    };

    /// How fetching one server list ended, with the fetch's or the parser's error text.
    struct MListFetch
    {
        enum Outcome : int32_t
        {
            Loaded = 0,
            NetworkError,
            HTMLInsteadOfXML,
            Corrupted,
            NotXML, ///< empty, or bytes that are neither XML nor a web page; error says which
        };
        Outcome outcome = Loaded;
        MStringT<60> error;
        /// The HTTP status of a server that answered, kNoAnswer for one that took the connection
        /// and answered nothing, else 0 (the server was not reached).
        int status = 0;
    };

    /// Which settings file SaveSettings writes.
    enum ItemType : int32_t
    {
        Addons = 0,
        Packages = 1,
        Plugins = 2,
        All = 3,
    };

    /// Passes the path-macro expansion may make before it gives up (a macro naming itself).
    static constexpr int kMaxMacroPasses = 32;
    /// The longest text the expansion may produce before it gives up.
    static constexpr int kMaxExpandedLength = 32768;

    /// A controller keeping its settings in settingsPath ("Fetchkin" in the user's data folder
    /// for the program); reads nothing yet.
    explicit Vantreel(const MStringT<60>& settingsPath);
    Vantreel(const Vantreel&) = delete;
    Vantreel& operator=(const Vantreel&) = delete;
    ~Vantreel();

    /// "Fetchkin" in the user's data folder.
    [[nodiscard]] static MStringT<60> GetDefaultSettingsPath();
    /// True for a name the settings folder keeps for itself (the settings files, the state
    /// records' "Uninstall" folder), compared ignoring case: no package folder may take one.
    [[nodiscard]] static bool IsPrivateSettingsName(const MStringT<60>& name);

    // --- Settings files ----------------------------------------------------------------------

    /// Sets the three settings paths, loads each file that loads (a missing or broken one leaves
    /// an empty tree, noted in UnreadSettings) and gives each tree its root name. Creates the
    /// settings folder.
    void LoadSettings();
    /// Writes "Settings.xml", "SettingsPackage.xml", "SettingsPlugins.xml" or all three as XML
    /// text, each through a synced temporary file renamed over the old one; a failed write is
    /// logged and the next still happens. Other values write nothing.
    void SaveSettings(ItemType which);
    /// The plug-ins (by name) whose bundles are on disk: where the plug-in packages' state records
    /// say they were installed (a bundle of a plug-in today's catalogue no longer names counts
    /// under its own name), and any bundle of a plug-in of the catalogue that holds its binary
    /// ("Contents/<architecture>/<name>.so") in one of the program's own plug-in folders,
    /// recorded or not.
    [[nodiscard]] MStringList GetPluginsWithBundles();
    /// The names of the bundles in the program's own plug-in folders (the company's folder of
    /// the VST, VST3 and AAX folders, the AU components folder, the VST3 custom folder) that
    /// hold their binary, whatever the catalogue says: what may be installed plug-ins when no
    /// catalogue tells.
    [[nodiscard]] MStringList GetBundlesInPluginFolders() const;
    /// The error of the last save of a settings file that failed and has not been saved since;
    /// empty when every file was written.
    [[nodiscard]] MStringT<60> GetSettingsSaveError() const;
    /// What is installed when the settings cannot say it: with "SettingsPackage.xml" unread a
    /// package is installed when it has a state record; a plug-in whose bundles are on disk is
    /// installed (with its package), whatever "SettingsPlugins.xml" said or failed to say. At
    /// every start, and at the end of a failed run. The caller holds PackageListLock, or is the
    /// start.
    void RecoverInstalledState();
    /// What the last RecoverInstalledState could not sweep and is still there, each a sentence
    /// (MInstallProcessing::DescribeStayedTemporary) joined by spaces; empty when nothing is.
    [[nodiscard]] MStringT<60> DescribeStayedTemporaries() const;
    /// True when the package's state record still lists files of an earlier version that an
    /// installation could not remove (a read-only folder then).
    [[nodiscard]] bool HoldsFormerFiles(const MItem& package);
    /// At the close of a silent run: a failed run marks what it placed on disk; a run whose
    /// settings (the closing save included) could not be saved fails, and so does an
    /// uninstallation that left a plug-in it was asked to remove on disk.
    void CheckSilentRunOnDisk();
    /// After an uninstallation: the plug-ins of asked (every one when all) whose bundles are
    /// still on disk are marked installed again, and the failure is described (which stayed and
    /// why: the kept links and the mounts this run's removals noted, taken here); empty when none
    /// stayed and nothing was left behind a mount.
    MStringT<60> CheckUninstalledPluginsGone(const MStringList& asked, bool all);
    /// After an installation: the plug-ins of asked (by name) whose bundles are not on disk go
    /// into missing, and the failure is described (which and why: the plug-in package's
    /// installed version does not carry it, or its bundles are not where the package put
    /// them); empty when every one is there.
    MStringT<60> CheckInstalledPluginsPlaced(const MStringList& asked, MStringList& missing);

    // --- Server lists ------------------------------------------------------------------------

    /// Fetches the server path (from Server when useServer, else MainServer; from the download
    /// override folder for paths below "/download/" when one is set) into target, the bytes
    /// first to last (first -1: all; last -1: to the end). Empty on success, else the error
    /// text; never throws MException. A path that is not a safe server path is refused.
    MStringT<60> DownloadFile(MStringT<60> path, MMemoryStream& target, char useServer,
                              MProgressTarget* progress, long long first, long long last);
    /// Reads the override folder from "!FetchkinOverride.xml" in the user's data folder, when
    /// that file exists: the root element's value. A file that does not load is shown in a
    /// message box and leaves no override.
    void ReadDownloadOverride();
    /// Fetches "/download/" name from the main server and loads it into tree: a name holding
    /// ".xml" must pass IsValidXmlStream and loads as XML text, a ".mbx" name as compressed MBX,
    /// anything else as XML text. The outcome tells the start-up which message to give.
    MListFetch FetchList(const MStringT<60>& name, MXmlItem& tree);
    /// Loads the saved add-on list (XML text) and takes its "server" as Server; throws "The list
    /// of available addons is corrupted. Please reinstall the Vantreel." when it cannot.
    void LoadSavedAddonList(const MStringT<60>& path);
    /// Loads the saved package database (compressed or plain MBX) and sets OfflineDataLoaded
    /// when "PKG" exists in the settings folder; failures are logged only.
    void LoadSavedPackageDatabase(const MStringT<60>& path);

    // --- Items -------------------------------------------------------------------------------

    /// One add-on item per "item" of the add-on list, in order, with its settings element.
    void BuildAddonItems();
    /// One plug-in item per "item" of each "category" of the catalogue, categories numbered
    /// from 0, with its settings element.
    void BuildPluginItems();
    /// The names the plug-ins install under in the plug-in folders (their detect items), which
    /// the folder write checks and permission repairs walk.
    [[nodiscard]] MStringList GetPluginFolderNames() const;
    /// Rebuilds the package items from the catalogue's "files" entries, choosing the kernel
    /// variant for this processor. An entry whose path breaks the relative-path rule is refused
    /// with a log line and gets no item.
    void FillPackageItems();
    /// Marks an architecture variant ("archmin"/"archmax") enabled or not for this processor in
    /// "archenabled", counting enabled ones; other entries stay untouched.
    void SetArchitectureToKernelPackage(MXmlItem& entry, int& enabledCount);
    /// Logs why no variant, or more than one, fits this processor, with the support report.
    void LogIncompatibleArchitectureError(int enabledCount);

    // --- Path macros -------------------------------------------------------------------------

    /// Rebuilds the macro table: three entries per well-known folder (data .. temp), "{.exe}",
    /// then one per "directory" entry of the catalogue that applies here.
    void InitPathMacros();
    /// Appends "{name}" and value to the table (a name may occur twice; the first wins).
    void AddPathMacro(MStringT<60> name, MStringT<60> value);
    /// Replaces every macro name by its value, pass after pass while a pass replaced anything.
    /// Throws "Path macro {0} does not resolve in \"{1}\"." (code 0) naming the macro replaced
    /// last when kMaxMacroPasses passes did not settle it or the text outgrew kMaxExpandedLength.
    [[nodiscard]] MStringT<60> ExpandPathMacros(MStringT<60> text) const;

    // --- Package installation ----------------------------------------------------------------

    /// Chooses the targets of a package's installer definition for the format flags of
    /// InstallProcessing: "enabled" and "currentpath" on the root and its "copy" children, the
    /// destinations expanded and read as this system's folders (MTranslateSystemFolder).
    /// Throws the missing-attribute error.
    void UpdateSelectedComponentsAndPaths(MXmlItem* definition);
    /// The user's VST3 folder as the file system names it (MResolveFolder), so a link to it or
    /// another spelling is the same folder; empty when none is set, as written when relative.
    [[nodiscard]] MStringT<60> GetVST3Folder() const;
    /// Installs the package item's downloaded file, keeping its definition as the state record
    /// "Uninstall/<name>.state", or uninstalls it from that record: every target enabled when it
    /// was installed, at the folder it was installed to, and every target enabled now. Updates
    /// the item's flags and saves "SettingsPackage.xml". Throws the MException that ended it.
    void InstallPackageItem(MItem* item, char uninstall, char keepInstalled, float progress);
    /// Logs "  info : " and the text, and shows it (with the progress when setProgress is set).
    void SetDownloadInfo(const MStringT<60>& text, char setProgress, double progress);

    // --- Package needs, marking and versions (GUI thread) --------------------------------------

    /// Marks the chosen plug-ins and the packages they need for installation, and installed
    /// plug-ins no longer chosen for removal from the plug-ins package. True when something was
    /// marked or the format choice changed. The caller holds PackageListLock.
    char MarkRightPackagesForInstallOrUninstall(char reinstall, char forceDownload);
    /// Once per run of the program: for every installed package not marked for installation
    /// whose record still lists files of an earlier version (HoldsFormerFiles), retries their
    /// removal alone (MInstallProcessing::RetryFormerFileRemoval) and saves the record; the
    /// package is neither fetched nor installed again. The caller holds PackageListLock.
    void RetryFormerFileRemoval();
    /// Marks every installed package (under SilentUninstall only the plug-ins package) and the
    /// plug-ins for removal and starts an uninstall-all run. The caller holds PackageListLock.
    void MarkAllPkgsandPluginsForUninstall();
    /// The status an uninstall run ends with: "Uninstallation of all plugins finished
    /// successfully.", or with the installed plug-ins "/uninstall" named in place of "all plugins".
    [[nodiscard]] MStringT<60> GetUninstallRunText() const;
    /// Deletes the "md5" files at the top of the settings folder; a file that cannot be
    /// deleted is logged and left.
    void CleanUpMD5Files();
    /// Lets every package choose its version for the version mode and starts an update run
    /// when an installed package has a newer one (asking first unless automatic). True when a
    /// run started. versionsOnly: the versions are chosen and no update is offered.
    bool CheckForUpdates(char versionsOnly = 0);
    /// Deletes every file in each package's folder but the current package file and its side
    /// file; never throws.
    void CleanUpPKGAndMD5Files();
    /// Turns the plug-in selection into an install-or-change run (or an uninstall of all).
    void InstallChangeSelectedPlugins(char repair, char unused);
    /// Applies the version mode chosen with the switcher (or the offline data's), after asking.
    void OnPluginVersionChange();
    /// The message for a plug-in that needs a newer kernel than the mode provides.
    void ShowInfoAboutIncompatibility(MStringT<60> name);
    /// The formats a run places: all in a silent run (VST and AAX off for a run on behalf of
    /// another program), else the four ticks.
    struct RunFormats
    {
        bool vst = true, vst3 = true, aax = true, au = true;
    };
    [[nodiscard]] RunFormats GetRunFormats() const;
    /// The engine's format flags for a run: GetRunFormats.
    void SetRunFormats();
    /// Marks each installed plug-in Incomplete whose bundle is on disk in one format but missing
    /// in a format the run places, and the others not; refreshes the tiles that change.
    void MarkIncompletePlugins();

    // --- Old installations and essential add-ons (GUI thread) ---------------------------------

    /// Finds products of the old installers (the catalogue's "uninstall" list) and removes
    /// them after asking (silently in a silent run). True only when the user declined.
    bool CheckAnyOldInstallationExist(char& flag);
    /// Removes the known parts of the old shared program-data folder.
    void DeleteProgramDataFolderWithCare();
    /// Asks whether the essential add-ons of the instrument should be queued (interactive only).
    void InstallEssentialAddOn(MStringT<60> pluginName);

    // --- The download queue --------------------------------------------------------------------

    /// Starts the download thread (once).
    void StartDownloadThread();
    /// Sets the transfer's stop flag, asks the thread to stop and waits for it.
    void StopDownloadThread();
    /// True while the download thread runs (any thread).
    [[nodiscard]] bool IsDownloadThreadRunning() const;
    /// True while the running download thread may hold a package item outside PackageListLock:
    /// a package run, an offline preparation or a failed run's end is under way, an item is
    /// fetched or installed, or a package is requested (waiting, in a back-off). Rebuilding the
    /// package items then would free one in use. Takes PackageListLock.
    [[nodiscard]] bool ArePackageItemsInUse();
    /// Why offline installation data is not loaded while ArePackageItemsInUse.
    static constexpr char kWaitForPackageWork[] =
        "Please wait until the packages being downloaded or installed are done (or stop their run), then "
        "load the offline installation data.";
    /// One queue step on the download thread: the most urgent piece of work, carried out.
    void ProcessOne();
    /// Fetches the item's side file and file (resuming verified whole MiB) and hands it on.
    void DownloadAndInstallItem(MItem* item);
    /// Sleeps the download thread for milliseconds, ending early once it is asked to stop
    /// (PauseHook instead when set).
    void PauseDownloadThread(int milliseconds);
    /// Installs an add-on file; for a null item (a hand-picked file) FindAddonOfFile picks the
    /// add-on, and a file it finds none for installs under the name it carries (else its file
    /// name without extension), which a box then says.
    void InstallItem(MItem* item, MStringT<60> path);
    /// The listed add-on a hand-picked file holds: the one whose name and kind (the extension
    /// of its server path) the pack itself names (its definition's "name", the file's
    /// extension); for a file that names none, the one whose server path or one of whose
    /// updates' ends in the file's name. The update the file's name names becomes the add-on's
    /// current update, else it has none (the list entry's own file). Null when none is found;
    /// carried receives the name the file carries (empty: none).
    MItem* FindAddonOfFile(const MStringT<60>& path, MStringT<60>& carried);
    /// Removes one package marked for removal and advances the uninstall run.
    void UninstallItem(MItem* item);
    /// Shares the bar among the packages of the run by their sizes (equally when all are 0).
    void InitializePkgsProgress(char offline, char unused);
    /// After a package download: once no package of the run waits for its download, installs
    /// every queued package and removes what deselected plug-ins had installed.
    void ProcessPkgItemsInstallation(MItem* finished);
    /// Ends a finished run on the GUI thread (directly in a silent run).
    void FinalizePluginInstallation();
    /// Ends a failed run on the GUI thread (directly in a silent run): nothing left marked, and
    /// the plug-ins shown as the next start shows them (RecoverInstalledState; a plug-in of the
    /// run with no bundle on disk not installed, its tile not chosen).
    void FinalizeFailedRun();
    /// The window's timer step: finalises a finished or failed run.
    void OnTimer();
    /// Enables or disables the controls that would start conflicting work (on the GUI thread).
    void EnableInstallControls(bool enable);
    /// Where the run stands now; reads flags the download thread writes, so tests and logs call
    /// it between steps.
    [[nodiscard]] RunState GetRunState() const;
    [[nodiscard]] static const char* GetRunStateName(RunState state);
    /// Runs the call on the GUI thread: queued on the global event processor from any other
    /// thread, at once on the GUI thread.
    void PostToGui(std::function<void()> call);
    /// How a box reads its text: as it stands, or as styled mark-up ("<b>", "<p>", "<cgreen>").
    enum class BoxText
    {
        Plain,
        Styled
    };
    /// Asks a Yes/No question: AskYesNo when set, else a box over GetBoxParent (where nobody can
    /// be asked, defaultYes).
    bool Ask(const MStringT<60>& text, bool defaultYes, BoxText kind = BoxText::Plain);
    /// Shows an information text: ShowInfo when set, else an information box over GetBoxParent.
    void Inform(const MStringT<60>& text, BoxText kind = BoxText::Plain);
    /// Shows an error text: ShowError when set, else an error box over GetBoxParent; handed to
    /// the GUI thread from any other.
    void ReportError(const MStringT<60>& text, BoxText kind = BoxText::Plain);
    /// Shows a text that warns (a run that did its work but replaced another maker's bundle):
    /// ShowError when set, else the error box titled "Warning"; handed to the GUI thread.
    void Warn(const MStringT<60>& text, BoxText kind = BoxText::Plain);
    /// What the controller's boxes are shown over: the status line once the main window is
    /// shown; before that the desktop, so a start-up box is a top-level box; null without a
    /// main window (the rule answers). GUI thread.
    [[nodiscard]] MControl* GetBoxParent() const;

    // --- Self-update (Vantreel_SelfUpdate.cpp) ---------------------------------------------------

    /// The version group of this system's setups in the version list.
    static constexpr char kSetupGroup[] = "AVAILABLE_VERSIONS_LINUX";
    /// Asks the main server for the current version and, when it is newer (asking unless
    /// "CheckAutoSelfUpdate"), fetches its signed setup into the Downloads folder; reports in
    /// UpToDate, LatestVersion and SelfUpdateSetupPath. GUI thread, interactive runs only.
    void CheckForSelfUpdates();
    /// The settings page's "Auto installer updates" ("CheckAutoSelfUpdate", on when absent):
    /// a newer program is installed after an information box instead of a question.
    [[nodiscard]] bool IsAutoSelfUpdate() const;
    /// The version of the last entry of the first setup group ending in one; stores its setup
    /// name in setupName. Throws the missing-attribute error or, logged, "No corresponding ...".
    MStringT<60> GetLatestVantreelVersion(MStringT<60>& setupName);
    /// Fetches the setup and its signature into OfflineFolderPath unless the setup is there;
    /// failures of the download are logged, of saving shown.
    void DownloadInstaller(MStringT<60> fileName);
    /// The trusted public key of setups: SetupKeyPath, else "SetupSigningKey.pem" in
    /// GetSetupKeyFolder (placed by the installation); no user setting changes it.
    [[nodiscard]] MStringT<60> GetSetupKeyPath() const;
    /// The folder of the trusted key's default place: "<root>/usr/local/share/vantreel", beside
    /// the maker's data folder, which the permission repair gives to the user.
    [[nodiscard]] static MStringT<60> GetSetupKeyFolder();
    /// Raises unless the setup's signature file verifies with the trusted key (SetupKeyPath).
    void VerifySetup(const MStringT<60>& setupPath) const;
    /// Verifies the setup, unpacks its program folder beside the installed one, switches the
    /// link "<ProgramsFolder>/Vantreel" to it and starts the new program; the caller then ends
    /// with code 0. Raises MException (nothing changed, or the link switched back) on failure.
    void PerformSelfUpdate(MStringT<60> setupPath);
    /// The new program's first start: removes the replaced program folder "Vantreel-<version>"
    /// named on its command line, unless the link names it. Failures are ignored.
    static void RemoveReplacedProgram(const MStringT<60>& programsFolder, const MStringT<60>& folderName);
    /// The folder holding the link "Vantreel" and the program folders: the parent of the running
    /// program's folder when that is a "Vantreel-<version>" folder, else empty.
    [[nodiscard]] static MStringT<60> GetInstalledProgramsFolder();

    /// True unless a setup waits at SelfUpdateSetupPath.
    bool UpToDate = true;
    /// The current version the list names; empty when it was not read.
    MStringT<60> LatestVersion;
    MStringT<60> SelfUpdateSetupPath;
    /// The trusted public key of setups (PEM), set by the program, never from the settings;
    /// empty: see GetSetupKeyPath.
    MStringT<60> SetupKeyPath;
    /// Where PerformSelfUpdate installs (GetInstalledProgramsFolder unless set) and the program
    /// file in each program folder.
    MStringT<60> ProgramsFolder;
    MStringT<60> ProgramFileName = "vantreel";
    /// How long a started program may take to fail before the update counts as started.
    int SelfUpdateStartWaitMs = 1500;
    /// The maker's web site, named in the manual-download hint.
    MStringT<60> WebSite = "https://www.quorvane.com";

    // --- Add-ons and the offline installation folder (Vantreel_Addons.cpp, Vantreel_Offline.cpp)

    /// Queues the add-ons that "AddonsInstall.xml" in the settings folder names and deletes the
    /// file; does nothing in a silent run. Either thread.
    void InstallAddonsFromXML();
    /// Removes the files and emptied folders of every flagged install log in
    /// UninstallAddonLogs, deletes those logs and marks the add-ons not installed; a log with a
    /// file that stays is kept and its add-on stays installed. Download thread, under MainLock.
    void ManualUninstallAddOns();
    /// Removes the plain files a section of an install log names below root, then the folders it
    /// names and their parents as they become empty; never through a link, never outside root.
    /// Adds step to progress per file; a failed deletion adds a line to errors. Returns the
    /// number of plain files that stayed.
    int RemoveLoggedEntries(const MStringT<60>& root, MXmlItem& section, const MStringT<60>& name,
                            double& progress, double step, MStringT<60>& errors);
    /// The offline preparation's package phase: every package queued for download only.
    void StartOfflineDownloadPKGs();
    /// After an add-on file fetched for the offline folder: its next update file, or done (the
    /// last chosen add-on starts the package phase). Throws the missing-attribute error.
    void FinalizeOfflineItemsDownloads(MItem* item);
    /// Writes the offline installation folder from the downloaded files and records what it
    /// wrote in the folder's manifest; refuses a non-empty folder without one. True when
    /// complete.
    bool CopyOfflineDataToDestinationFolder();
    /// Loads an offline installation folder into the settings and download folders after
    /// checking every package against its side file; a folder with a damaged package is refused
    /// before anything is copied.
    void LoadOfflineInstallationData(MStringT<60> path);
    /// Copies the add-on list and the installer definition an offline folder carries into the
    /// settings folder where it has none; true when one was copied. Failures are logged.
    bool TakeOfflineLists(const MStringT<60>& folder);
    /// A start without saved lists: the offline folder to load ("OfflineDataStartupPath", else
    /// OfflineFolderPath) when it holds a package database and an add-on list, its lists taken
    /// into the settings folder; empty when there is none.
    MStringT<60> TakeStartListsFromOfflineFolder();
    /// A window start without its server: each saved list in the settings folder (add-on list,
    /// installer definition, package database) that is there but does not load is renamed to
    /// "<name>.damaged" (replacing an older one), so the start treats it as missing; the paths
    /// set aside go to DamagedSavedLists. Failures are logged.
    void SetAsideDamagedSavedLists();
    /// The saved lists SetAsideDamagedSavedLists set aside in this start, for its offline box.
    MStringList DamagedSavedLists;
    /// Reads the installer definition and the add-on list from the settings folder into a start
    /// that had neither, and the path macros the definition names; false, with an error box,
    /// when they cannot be read.
    bool LoadTakenLists();
    /// The manifest of an offline folder: the paths it holds that this program wrote.
    static constexpr char kOfflineManifestName[] = "VantreelOffline.manifest";

    // --- Start-up, timer and closing (Vantreel_Shell.cpp) -----------------------------------------

    class MMainWindow;

    /// The start-up up to the package items: the settings files and the folder settings, the
    /// download override, the connection test, the self-update check (interactive runs), the
    /// installer definition, add-on list and package database from the server or their saved
    /// copies, the mode announcement, the path macros, the "Uninstall" folder and the package
    /// items, then the window's frame and plug-ins page (when there is a window). Throws MException
    /// when the construction cannot go on (no add-on list offline, a broken fallback definition).
    void StartUp();
    /// The main window under parent, named "Vantreel", with its caption, caption buttons and help
    /// text; its caption's close button asks CanClose and calls Close.
    void CreateMainWindow(MControl& parent);
    /// The main window; null until CreateMainWindow.
    [[nodiscard]] MControl* GetMainWindow() const;
    /// Starts the 100 ms timer (OnTimer, then UpdateDownloadInfo) on the window system's run loop.
    void StartTimer();
    /// The timer's display step: the window is repainted every third tick; unless an item is
    /// being installed, the running transfer's text and progress go to ShowStatus.
    void UpdateDownloadInfo();
    /// Asks before closing while work runs (in a silent run, where nobody can answer, closing
    /// is agreed); "Yes" to cancelling a run cancels every request and saves the settings.
    bool CanClose();
    /// Repairs the plug-in folders' permissions when start-up found them unwritable (interactive
    /// runs that are up to date) and closes the main window.
    void Close();
    /// The "Close" button and the quit callback: when CanClose agrees, the running transfer is
    /// told to stop and Close runs.
    void OnCloseVantreel();
    /// A signal's end of a window run: the running work stops as a close answered "Yes" stops it
    /// (queued work cancelled and the settings saved, the transfer told to stop), without asking
    /// and without the permission repair; the destructor then stops the thread and saves.
    void StopForSignal();
    /// True (logged, StartedUp cleared) when StartInterrupted says a signal asked the run to end:
    /// StartUp then returns at once.
    bool EndStartIfInterrupted();
    /// Reads "!FetchkinOverride.xml" (see ReadDownloadOverride) only when it and the folder it
    /// names belong to this user and neither is group- or world-writable; a refused file is
    /// logged and leaves no override. True when an override is in use.
    bool ReadCheckedDownloadOverride();
    /// Saves "PRODUCTSX.xml" and "VantreelDefinition.mbx" into the settings folder (each through
    /// a temporary file renamed over the old one), so the next start without a connection has
    /// them; failures are logged.
    void SaveOfflineLists();
    /// The settings as the window's closing writes them: the settings page's ticks, the installed
    /// and chosen versions, then all three files.
    void WriteClosingSettings();
    /// A silent run without a server connection: the error line on the console and in the log,
    /// and exit code 2 for an installation. When the server answered but one of its lists could
    /// not be used, that list's failure is the line instead; so is a known cause of the failed
    /// connection test.
    void ReportSilentConnectionError();
    /// An offline silent uninstallation without the plug-ins' definition (fault: why the saved
    /// copy could not be used, empty when missing): when state records show installations, it
    /// ends with kSilentRunFailed and a line naming the file; else only the log says it.
    void FailUninstallationWithoutDefinition(const MStringT<60>& fault);
    /// The silent run's line for a server never reached: the connection sentence with the port
    /// the test tried, then the address and the system's cause when known.
    [[nodiscard]] MStringT<60> NoConnectionText() const;
    /// The first server list that could not be used at the start, and how; empty when none.
    MStringT<60> ListFailure;
    /// Why the connection test failed when the cause is known (the server's status, a stall,
    /// no descriptors left); empty when it passed or no server was reached.
    MStringT<60> ConnectionFailure;
    /// Why the connection test reached no server, with the address it tried ("Cannot download
    /// https://…/ConnectionTest.pkgm: Couldn't connect to server."); empty otherwise.
    MStringT<60> ConnectionCause;
    /// The port the connection test tried (443 for https without one); 0 before it ran.
    int ConnectionPort = 0;

    /// Set by StartUp: the destructor then saves the settings and closes the program log.
    bool StartedUp = false;
    /// A silent installation that cannot go on: the exit code (2: no server connection).
    int SilentReturnErrCode = 0;
    /// An uninstallation was asked for on the command line and nothing is installed.
    bool EndWithoutGui = false;
    /// Timer ticks since the last whole repaint.
    int TimerTicks = 0;
    /// Start-up found a plug-in folder that is not writable: Close repairs the permissions.
    bool RunOsaScriptToFixPermissions = false;
    /// The settings page's "CheckAutoSelfUpdate" and "CheckAutoClearPkgs" ticks.
    char CheckAutoSelfUpdateBox = 1;
    char CheckAutoClearPkgsBox = 1;
    /// The status line and progress bar of the window; null: none.
    std::function<void(const MStringT<60>& text, double progress)> ShowStatus;

    // --- Main window frame and plug-ins page (Vantreel_Frame.cpp, Vantreel_PluginsPage.cpp,
    // Vantreel_PluginPictures.cpp, Vantreel_PluginSelection.cpp) ------------------------------------

    class MPluginsPage;
    class MPluginTileControl;
    /// A bundle of the catalogue: its id and its button's caption.
    struct MBundle
    {
        int Id = 0;
        MStringT<60> Name;
    };

    /// Builds the main window's frame (caption, scale buttons, the tab set, the hidden simple
    /// view), the plug-ins page and the "Close" button; nothing without a window or while a
    /// newer program waits (UpToDate clear). Throws the catalogue's missing-attribute error.
    void CreateFrame();
    /// Everything of the frame below its caption: the tab set with the three pages, the simple
    /// view, the "Close" button and the status line; what it adds to window is remembered.
    void CreateFrameContent(MControl& window);
    /// The content CreateFrameContent adds, built.
    void BuildFrameContent(MControl& window);
    /// Builds the window's content again from the lists now held (those an offline folder brought
    /// to a start that had none) and shows the plug-ins page; without a window, the items alone.
    void RebuildPages();
    /// The plug-ins page in the tab set: categories, tiles, pictures, the folder write check,
    /// the filter row, the "Bundles" column and the action row. Creates the plug-in items.
    void CreatePluginsPage(MContainerWithTabSet& tabs);
    /// The permission repair with administrator rights for the plug-ins named (startupForm: the
    /// start-up's form); logs the outcome and tells of a cancelled prompt. 0 done, -128
    /// cancelled, anything else failed.
    int RepairFolderPermissions(MStringList& names, char startupForm);
    /// Changes Scale by delta within 0.4 .. 2.0, applies it to the style and stores it as
    /// "Scale"; 0 re-applies. Nothing while the window is maximized.
    void UpdateScale(double delta);
    /// When the window's minimal size exceeds its screen, lowers the style's applied scale until
    /// the window fits (Scale, the user's choice, stays); fromScale starts again from Scale.
    /// Nothing while maximized.
    void FitWindowToScreen(bool fromScale);
    /// The least scale a window is fitted down to; below it the window stays larger than its screen.
    static constexpr double kLeastFittedScale = 0.1;
    void OnScaleDown(MOnNotifyParams& params);
    /// Up a step; with Command, Option and Shift held, the style's configuration window.
    void OnScaleUp(MOnNotifyParams& params);
    /// The style window closed: its changes go to the style settings file unless it was cancelled.
    void OnStyleConfigurationClose(MOnNotifyParams& params);
    /// Saves the style settings when the style window holds changes it did not cancel; once.
    void SaveStyleConfigurationChanges();
    /// Lays the style settings the style window saved (the module's own file) over the module's
    /// style, which starts as the built-in one; a file that cannot be read or applied leaves the
    /// built-in style. Before the main window is made.
    static void ApplySavedStyleSettings(MWindowsModule& module);
    /// Saves the style window's changes, then deletes the window; nothing without one.
    void CloseStyleConfiguration();
    /// The panel "SimpleView" with its two add-on buttons, shown as visible says.
    void CreateSimpleView(char visible);

    /// Shows the tiles of non-hidden categories as the category boxes say; lays out again.
    void UpdatePluginsByFilter();
    /// Hides the shown tiles whose name lacks the search text, and the titles left empty.
    void UpdatePluginsBySearch();
    void OnFilterPluginList(MOnNotifyParams& params);
    void OnSearchPlugins(MOnNotifyParams& params);
    void OnClearSearchPlugins(MOnNotifyParams& params);
    /// The counter: selected tiles, hidden ones included.
    void UpdatePluginCount();
    /// Every tile's selection callback: UpdatePluginCount on the one controller.
    static void UpdatePluginCountStatic();
    /// Every tile's text callback: ShowInfoAboutIncompatibility on the one controller.
    static void ShowInfoAboutIncompatibilityStatic(MStringT<60> name);

    /// Toggles the clicked plug-in's selection, or explains why it cannot be chosen.
    void OnPluginClick(MOnClickParams& params);
    void OnExecutePluginWWW(MOnClickParams& params);
    /// Selects every shown, compatible plug-in; with Command, Option and Shift held, shows the
    /// hidden category instead.
    void OnSelectAllBundles(MOnNotifyParams& params);
    /// Deselects every compatible plug-in, hidden ones too.
    void OnSelectNoneBundles(MOnNotifyParams& params);
    void OnSelectBundle(MOnNotifyParams& params);
    /// Selects the shown, compatible plug-ins whose "bundles" text holds id (a text search).
    void OnSelectConcreteBundle(MStringT<60> id);
    void OnPluginVersionChange(MOnNotifyParams& params);
    /// The stable versions of the database, then "Latest", then "Latest + beta" (only that one
    /// without a database).
    void FillPluginVersionSwitcherList();
    void OnInstallChangeSelectedPlugins(MOnClickParams& params);
    /// Repairs what is installed, with kept or fetched packages as the user and the mode decide.
    void OnInstallationRepair(MOnClickParams& params);
    void OnUninstallAllPlugins(MOnClickParams& params);
    /// "Uninstall all": hands every installed package to the download thread, or clears the
    /// marks of plug-ins that no package backs.
    void UninstallPlugins();
    /// Whether "Uninstall all" (or "/uninstall") finds installed plug-ins to remove: a package
    /// holding them installed and, for "/uninstall", a plug-in installed or one only the records
    /// name. The caller holds PackageListLock.
    [[nodiscard]] bool HasPluginsToUninstall() const;

    /// DownloadFile over the share's connections (null: a connection of its own); *status (when
    /// given) receives the HTTP status of a server that answered, kNoAnswer for one that took the
    /// connection and answered nothing, kCertificateRefused for one whose certificate was refused,
    /// else 0 (the server was not reached); *retryAfter (when given) the seconds the answer's
    /// "Retry-After" asked for, else 0.
    MStringT<60> DownloadFileShared(MStringT<60> path, MMemoryStream& target, char useServer,
                                    MProgressTarget* progress, long long first, long long last,
                                    MHTTPStream::MConnectionShare* share, int* status = nullptr,
                                    int64_t* retryAfter = nullptr);

    /// The one controller the tiles' static callbacks reach; null when none has a page.
    static Vantreel* VantreelStaticPtr;
    /// The GUI scale, 0.4 .. 2.0.
    double Scale = 1.0;
    /// The caption icon ("ico.tga" of the settings folder, 44 x 44, pixel scale 2).
    std::unique_ptr<MBitmap> WindowIcon;
    MControl* RootContainer = nullptr;
    /// What CreateFrameContent added to the main window (controls and layouts): what a rebuild
    /// of the pages removes. The caption and the engine questions' parent stay.
    std::vector<MControl*> FrameContentControls;
    std::vector<MLayout*> FrameContentLayouts;
    MControl* ViewHost = nullptr;
    MContainerWithTabSet* TabsContainer = nullptr;
    MControl* SimpleView = nullptr;
    MControl* StyleConfigurationWindow = nullptr;
    /// The category titles in document order, hidden categories included.
    std::vector<MControl*> CategoryTitles;
    /// Shows or hides the titles of the hidden categories (theirs alone). GUI thread.
    void SetHiddenCategoryTitlesVisible(bool visible);
    /// Category name (ASCII case ignored) to its box's shown byte; non-hidden categories only.
    MHashMapStringT<char, MItemType::Plain> CategoryFilter;
    /// Sorted by id once the page is built.
    std::vector<MBundle> BundleList;
    MEdit* SearchEdit = nullptr;
    MControlContent* SelectedCountText = nullptr;
    MControlContent* PluginVersionText = nullptr;
    /// Shows label ("Plugin v…") in PluginVersionText, centred both ways; GUI thread.
    void ShowPluginVersion(const MStringT<60>& label);
    /// "Plugin v" and the version; v17, the version shown by default, when it is empty.
    static MStringT<60> PluginVersionLabel(const MStringT<60>& version);
    MControlContent* InstallerVersionText = nullptr;
    MControl* InstallChangeButton = nullptr;
    MControl* RepairButton = nullptr;
    MControl* UninstallAllButton = nullptr;
    /// The version-mode switcher; null until the page is built.
    MControl* VersionSwitcher = nullptr;
    /// A silent installation of every plug-in ("/silent" without names): the page names them all.
    bool SilentProcessAll = false;
    /// The fill alpha of a selected tile.
    int SelectedTileIntensity = 55;
    /// The page's event target, tiles' bridge and picture cache.
    std::unique_ptr<MPluginsPage> PluginsPage;

    // --- Add-ons page, settings page and offline panel ---------------------------------------------
    // (Vantreel_AddonsPage.cpp, Vantreel_SettingsPage.cpp, Vantreel_OfflinePanel.cpp)

    class MPages;
    class MAddonRow;

    /// The add-ons page "ORXBeatwrightInstallation" (tab "Orbisynth & Beatwright Addons") with a
    /// tile per add-on, then the status line and progress bar at the bottom of the tab set's
    /// window. Binds the rows to the add-on items and the window side of the queue (View).
    void CreateAddonsPage(MContainerWithTabSet& tabs);
    /// The settings page "Settings" with its format and behaviour ticks, the two clear buttons,
    /// the three folder edits and the offline installation panel.
    void CreateSettingsPage(MContainerWithTabSet& tabs);
    /// Whether the add-on filter shows the add-on: its own plug-in ticked (or not in the filter),
    /// or its entry naming a ticked plug-in.
    [[nodiscard]] bool IsAddonEnabled(const MItem& item) const;
    /// Both instrument folders set and different (ignoring case and diacritics); otherwise the
    /// add-on of row (when row >= 0) is taken off the queue, the window repainted and the reason
    /// shown. GUI thread.
    bool EnsureFolders(int row);
    /// The offline folder exists or was created (normalised); errors are shown. GUI thread.
    bool EnsureOfflineFolder();
    /// Sets or clears the offline preparation's stop request; setting it also moves the
    /// preparation to its package phase and stops the running transfer.
    void SetStopAllOfflineDownloads(bool stop);
    /// The offline panel's installer ticks, "Addons" and folder edit, and the add-on page's
    /// three buttons. GUI thread.
    void EnableOfflineControls(char enable);
    /// Offline mode: the offline download, the installer ticks and "Addons" off, loading on.
    void UpdateControlsInOfflineMode();
    /// The timer's report of a finished offline folder (once per folder).
    void FinalizeOfflineDataDownload();

    // Handlers of the pages (GUI thread); a row handler takes the add-on's index.
    void OnUpdateORXBeatwrightList();
    void OnAddonDownload(int row);
    void OnStatusClick(int row);
    void OnAddOnWWW(int row);
    void OnInstallAllAddOns();
    void OnManualInstallORXBeatwrightAddOn();
    void OnOfflineInstallDrop(const MStringList& files);
    void OnUninstallAddOns();
    void OnCheckBoxPluginInterfaceChange(MControl* changed);
    void OnClearPluginPackages();
    void OnClearAddonPackages();
    void OnChangeDownloadPath();
    void OnChangeBeatwrightFactoryPath();
    void OnChangeSamplePath();
    void OnDownloadOfflineInstallData();
    void OnSelectOfflineAddons();
    void OnChangeOfflineFolderPath();
    void OnLoadOfflineInstallData();

    /// The offline installation panel, the settings page's third panel.
    void CreateOfflinePanel(MControl& page);
    /// An error box of the pages: ShowError when set, else the error box.
    void ShowPageError(const MStringT<60>& text, BoxText kind = BoxText::Plain);

    /// One plug-in of the add-on filter and its tick, in the order first met.
    struct MAddonFilterEntry
    {
        MStringT<60> PluginName;
        char Ticked = 1;
    };
    std::vector<std::unique_ptr<MAddonFilterEntry>> AddonFilter;
    /// The drum instrument's factory folder as the settings page shows it.
    MStringT<60> BeatwrightFactoryPath;
    /// Beta add-ons keep their tiles.
    char ShowBetaAddons = 1;
    /// The file dialog of the manual add-on installation: fills the chosen paths, false when
    /// cancelled; null: the toolkit's file dialog "Install addons".
    std::function<bool(MStringList& files)> ChooseAddonFiles;
    /// The folder chooser of "Load offline installation data"; null: the toolkit's chooser.
    std::function<bool(MStringT<60>& folder)> ChooseOfflineFolder;
    /// The web button's browser; null: the system's.
    std::function<void(const MStringT<60>& address)> OpenAddress;
    /// The pages' controls and rows; null until a page is built.
    std::shared_ptr<MPages> Pages;

    // --- Data --------------------------------------------------------------------------------

    MStringT<60> SettingsPath;
    MStringT<60> AddonSettingsPath;
    MStringT<60> PackageSettingsPath;
    MStringT<60> PluginSettingsPath;
    MXmlItem AddonSettings;
    MXmlItem PackageSettings;
    MXmlItem PluginSettings;
    /// Per ItemType (Addons, Packages, Plugins): the file was missing, not a file or broken.
    std::array<bool, 3> UnreadSettings{};
    /// The names of bundles on disk that the plug-in packages' records hold and today's
    /// catalogue names no plug-in for (set at the start): an uninstallation removes them too,
    /// and "/silent /uninstall NAME" may name them.
    MStringList DroppedPlugins;
    /// The catalogue ("VantreelDefinition.mbx").
    MXmlItem InstallerDefinition;
    /// "PRODUCTSX.xml".
    MXmlItem AddonList;
    /// "PACKAGEDATABASE.xml", saved as "PACKAGEDATABASE.mbx".
    MXmlItem PackageDatabase;
    /// "VANTREELDATABASE.xml".
    MXmlItem VersionList;
    std::vector<std::unique_ptr<MItem>> AddonItems;
    std::vector<std::unique_ptr<MPackageItem>> PackageItems;
    std::vector<MPluginItem> PluginItems;
    MStringList PathMacroNames;
    MStringList PathMacroValues;
    /// The download override folder; empty: the network.
    MStringT<60> DownloadOverridePath;
    /// The kernel version of the current package choice.
    MStringT<60> KernelVersion;
    /// An installation runs (set by the download thread, read without a lock).
    std::atomic<char> InstallationRunning{0};
    /// The item being installed; null when none.
    std::atomic<MItem*> InstallingItem{nullptr};
    bool SilentInstall = false;
    bool OfflineDataLoaded = false;
    /// The processor's architecture index (0 .. 8) the kernel variant is chosen for; the
    /// running processor's unless set.
    int ArchitectureIndex;

    /// The installation engine, reused by every package run.
    MInstallProcessing InstallProcessing;
    /// Where the engine shows its progress; null until the window gives one.
    MProgressReporter* InstallProgress = nullptr;
    /// The parent of the engine's questions; null until the window exists.
    MControl* FileInfoText = nullptr;
    /// The package state records: "Uninstall" in the settings folder.
    MStringT<60> UninstallStatePath;
    /// The user's VST3 folder; empty: the package's.
    MStringT<60> VST3CustomPath;
    /// The installed kernel's version (its first five characters), "17" until one is installed.
    MStringT<60> InstalledVersion = "17";
    /// The running download or installation, shown by the window's timer.
    MHTTPStream::MDownloadProgress CurrentDownload;
    bool SilentUninstall = false;
    /// A silent run on behalf of another program: no console output.
    bool DAZurevUdevev = false;

    // --- Run state (see the table in Vantreel_Queue.cpp) ----------------------------------------

    /// Guards the manual add-on file queue and the pending add-on removal.
    MLock MainLock;
    /// Guards the item lists and their flags against the download thread.
    MLock PackageListLock;
    /// Add-on files the user chose, first in first out (MainLock).
    MStringList ManualAddonFiles;
    /// The add-on removal request (Part of the add-ons page; MainLock).
    std::atomic<char> UninstallAddonsRequest{0};
    /// 0 none, 1 install/change, 2 uninstall all, 3 version change or update, 4 silent update.
    std::atomic<int> RunKind{0};
    /// Packages in the run and the share of the uninstall run done.
    float RunTotal = 0.0f;
    float RunDone = 0.0f;
    /// What an uninstall run says once it has removed its packages: the plug-ins "/uninstall"
    /// named, else all plug-ins (PackageListLock).
    MStringT<60> RunRemovedText;
    /// Set while the installation phase installs the queued packages.
    std::atomic<char> InstallingPackages{0};
    /// Set when the installation phase has ended; the timer finalises the run.
    std::atomic<char> FinalizePending{0};
    /// Set when a run failed for good; the timer ends it (FinalizeFailedRun).
    std::atomic<char> RunFailed{0};
    /// Set while an add-on file is installed.
    std::atomic<char> AddonInstallationRunning{0};
    /// Offline preparation: 0 idle, 1 add-ons, 2 packages.
    std::atomic<int> OfflinePhase{0};
    std::atomic<char> StopAllOfflineDownloads{0};
    std::atomic<char> OfflineDataReady{0};
    bool OfflineMode = false;
    /// The add-on download folder (the system's download folder and the maker's name).
    MStringT<60> DownloadPath;
    /// The offline installation folder and the add-ons chosen for it.
    MStringT<60> OfflineFolderPath;
    MStringList OfflineAddonNames;
    /// The item being downloaded or installed now; null when none.
    std::atomic<MItem*> CurrentItem{nullptr};
    /// Milliseconds the download thread sleeps before each step.
    std::atomic<int> SleepInterval{500};
    /// The idle step's interval (500 ms; tests shorten it).
    int IdleInterval = 500;
    /// A wait of the download thread inside a step (milliseconds); null: PauseDownloadThread's
    /// own sleep. Tests record the waits instead of sleeping them.
    std::function<void(int milliseconds)> PauseHook;
    /// A failed item is taken again after a back-off: RetryBaseMs, doubling up to RetryMaxMs,
    /// and never longer than RetryCapMs when that is set (the start-up sets it to
    /// "SilentIdleLimit"); after AttemptLimit failed attempts the item fails and the run ends
    /// failed. So a short outage (a server restart) is waited out, and a server that stays away
    /// ends the run after about two minutes.
    int RetryBaseMs = 1000;
    int RetryMaxMs = 60000;
    int RetryCapMs = 0;
    int AttemptLimit = 8;
    /// Attempts of an error that a retry cannot mend (a client error status such as 404, a
    /// damaged local file): the first failure and one retry.
    int PermanentAttemptLimit = 2;
    /// The status DownloadFileShared gives for a server that took the connection but answered
    /// nothing (closed it, or stayed silent).
    static constexpr int kNoAnswer = -1;
    /// The status DownloadFileShared gives for a server that answered the handshake with a
    /// certificate that was refused (not trusted, expired, for another host name).
    static constexpr int kCertificateRefused = -2;
    /// The code of an MException whose cause a retry cannot mend (see PermanentAttemptLimit).
    static constexpr int kPermanentFailure = 4000;
    /// The code of an MException that ends a transfer or a removal because a stop was asked for
    /// (the user, closing, a signal): no fault of the server's and no failed attempt.
    static constexpr int kStopRequested = 4001;
    /// The code of an MException whose cause a later attempt would meet again (a removal's local
    /// condition: a link where a folder was, a folder it may not change): no retry.
    static constexpr int kFinalFailure = 4002;
    /// The code of an MException that refuses a run for a setting the user must change (a VST3
    /// folder that is not a full path): final as kFinalFailure, and its line names no package.
    static constexpr int kSettingRefused = 4003;
    /// True for an error a retry cannot mend: kPermanentFailure, a file whose contents cannot
    /// be read (the parsers' code), or a process out of descriptors.
    [[nodiscard]] static bool IsPermanentFailure(const MException& error);
    /// True for an HTTP status that names a fault of the request or its file, which asking
    /// again does not change (4xx other than a time-out or a rate limit).
    [[nodiscard]] static bool IsClientErrorStatus(int status);
    /// Takes each back-off (milliseconds) in place of waiting it out; the item is then taken
    /// again at the next step. Null: the item waits. Tests count the delays asked for.
    std::function<void(int milliseconds)> RetryDelayHook;
    /// The plug-in names of a silent run.
    MStringList SilentInstallList;
    /// The format ticks of the settings page and the optional-data tick.
    char CheckVSTBox = 1;
    char CheckVST3Box = 1;
    char CheckAAXBox = 1;
    char CheckAUBox = 1;
    char CheckORXInstrBox = 0;
    /// "CheckAutoPkgUpdate".
    char CheckAutoPkgUpdateBox = 1;
    /// The ticks as they were at the end of the last finished installation.
    char InstalledFormatVST = 1;
    char InstalledFormatVST3 = 1;
    char InstalledFormatAAX = 1;
    char InstalledFormatAU = 1;
    /// The version switcher: fixed versions, then "Latest", then "Latest + beta".
    MStringList PluginVersionList;
    int MSwitcherPluginVersion = -1;
    int PreviousMSwitcherPluginVersion = -1;
    /// The window's side of the queue (progress bar, install controls, rows); null: none.
    MQueueView* View = nullptr;
    /// The drum-pack and product installers; null: add-on files cannot be installed. The
    /// start-up sets the instruments' own unless a test set others.
    MAddonInstaller* AddonInstaller = nullptr;
    /// Makes AddonInstaller the instruments' installers (MAudioPlugin): their progress on the
    /// status line; in a window run a missing sample root is asked for.
    void UseInstrumentAddonInstallers();
    /// The sample root of a product installation, handed over by the GUI thread to any thread;
    /// when none is set, the request: the information box, then the folder chooser; the chosen
    /// folder is stored with the GUI settings. Empty when none was chosen.
    MStringT<60> AskForSampleRoot();
    /// A copy of the sample root, taken on the GUI thread (the settings page writes it there).
    MStringT<60> TakeSampleRoot();
    /// The add-on removal request: the install logs and their file names (MainLock).
    std::vector<std::unique_ptr<MXmlItem>> UninstallAddonLogs;
    MStringList UninstallAddonLogNames;
    /// Brings the main window's page to the front (1: add-ons); null: no window. GUI thread.
    std::function<void(int page)> SelectPage;
    /// Error boxes; null: the message box.
    std::function<void(const MStringT<60>& text)> ShowError;
    /// The offline panel's "PC installer" and "macOS installer" ticks (the latter: this
    /// system's signed setup).
    char PCInstallerBox = 0;
    char MacInstallerBox = 0;
    /// Yes/No questions and information boxes; null: the presenter and the message box.
    std::function<bool(const MStringT<60>& text, bool defaultYes)> AskYesNo;
    std::function<void(const MStringT<60>& text)> ShowInfo;
    /// Lets the application's single-instance lock go before a setup from the offline folder
    /// starts the new program, which takes the lock at its start; null: none is held.
    std::function<void()> ReleaseInstanceLock;
    /// Takes the lock again after that setup failed; false when another copy took it
    /// meanwhile. Null: none is held.
    std::function<bool()> RetakeInstanceLock;
    /// Asked by StartUp once its server requests are done: true (a signal asked the run to end)
    /// leaves the start there, before anything is saved, with StartedUp cleared. Null: never.
    std::function<bool()> StartInterrupted;

    // --- Silent run result (Vantreel_Silent.cpp) -------------------------------------------------

    /// Exit codes of a silent run beyond the module's own: the run failed (an item out of
    /// attempts, an engine error, a question no rule could answer, the permission repair, no
    /// progress within the limit), and a name on the command line that matches no plug-in.
    static constexpr int kSilentRunFailed = 4;
    static constexpr int kSilentUnknownPlugin = 6;
    /// The start-up after the pages: their first state, the left-over requests cleared, the
    /// stored scale, the silent permission repair, the queued work of the command line and the
    /// update check, the download thread, the closing log lines and the offline folder.
    void CompleteStartUp();
    /// The pages' first state: the settings other modules keep written back, the filter applied,
    /// hidden categories' tiles and the last title hidden, the counter, the add-on tiles, the
    /// version label.
    void ShowFirstPageState();
    /// Started from one of the maker's plug-ins: the window opens on the add-ons page.
    bool LaunchFromPlugin = false;
    /// Cancels every package request and the plug-ins' "Install" and "Uninstall" requests, and
    /// saves the three settings files.
    void CancelAllRequests();
    /// The names of the silent list that name no plug-in (empty pieces are no names).
    [[nodiscard]] MStringList GetUnmatchedSilentNames() const;
    /// A window started with "/uninstall" and names keeps only the names of installed plug-ins
    /// and tells in a box which names are no plug-in or nothing to remove; false when none is left.
    bool KeepInstalledUninstallNames();
    /// A window's command-line run is over (done, failed, stopped or never started): from now on
    /// the window acts on its tiles and buttons alone. A silent run keeps its names to its end.
    void EndCommandLineRun();
    /// Records the first unrecoverable error of a silent run and stops the download thread;
    /// later errors are only logged. Any thread.
    void FailSilentRun(const MStringT<60>& reason);
    /// The first error's reason; empty while the run has none.
    [[nodiscard]] MStringT<60> GetSilentRunError() const;
    /// The last failed attempt of an item ("<its words>: <reason>"), until an item finishes
    /// its download; empty when none failed. Any thread.
    [[nodiscard]] MStringT<60> GetLastAttemptError() const;
    /// Stops the download thread, or keeps it from starting when it has not started yet.
    void RequestDownloadThreadStop();
    /// The longest a silent run may go without progress, in seconds ("SilentIdleLimit" of the
    /// package settings, 600 when absent).
    [[nodiscard]] int GetSilentIdleLimitSeconds() const;
    /// A number that changes whenever the running work makes progress (bytes, the bar or the
    /// run's phase); the silent wait compares it between turns. GUI thread, while the download
    /// thread runs.
    [[nodiscard]] long long GetProgressMark();
    /// A line for the silent run's output when the running transfer reported a new MiB since
    /// the last call ("Downloading Orbisynth's samples: 4.0 of 12.0 MB (33%)"); empty otherwise.
    [[nodiscard]] MStringT<60> TakeProgressLine();

private:
    /// CanClose's work: with ask, the user is asked while work runs; without, the close is
    /// taken as agreed (a "Yes" to cancelling a run cancels every request and saves).
    bool AgreeToClose(bool ask);
    /// ReportError's and Warn's work: the box with the exclamation picture under title (empty:
    /// "Error").
    void ShowExclamation(const MStringT<60>& text, BoxText kind, const MStringT<60>& title);
    /// The warnings this run gave so far, one sentence after another, and none kept after.
    [[nodiscard]] MStringT<60> TakeRunWarnings();
    /// The files this run's installations did not place (MInstallProcessing::SkippedFiles), and
    /// none kept after.
    [[nodiscard]] MStringList TakeRunSkippedFiles();
    /// Per ItemType: the error of the file's last failed save, cleared by a successful one.
    std::array<MStringT<60>, 3> mSettingsSaveErrors;
    mutable MLock mSettingsSaveLock;
    mutable MLock mSilentErrorLock;
    MStringT<60> mSilentError;
    // Under mSilentErrorLock.
    MStringT<60> mLastAttemptError;
    // Under mSilentErrorLock: what the uninstallations of this run left in place of a bundle
    // folder (MInstallProcessing::KeptPaths: links and other files, and links in bundles no
    // record held) and why.
    MStringList mKeptPaths;
    // Under mSilentErrorLock: the plug-in binaries this run's uninstallations could not remove,
    // each with the system's cause.
    MStringList mFailedRemovals;
    // Under mSilentErrorLock: what this run's uninstallations did not enter because it is
    // mounted (MInstallProcessing::MountedPaths): files of ours may stay behind it.
    MStringList mMountedPaths;
    // Under mSilentErrorLock: the binaries this run's uninstallations kept in folders other makers
    // share, as nothing showed them the package's (MInstallProcessing::UnprovenFiles).
    MStringList mUnprovenFiles;
    // Under mSilentErrorLock: the warnings this run's installations and uninstallations gave
    // (MInstallProcessing::Warnings), for the message a window run ends with.
    MStringList mRunWarnings;
    // Under mSilentErrorLock: the files this run's installations skipped, each with its cause.
    MStringList mRunSkippedFiles;
    // Under PackageListLock: what the last recovery could not sweep from the folders the records
    // install into (MInstallProcessing::SweepStaging), each path with its cause; a run that ends
    // with one still there fails.
    std::vector<std::pair<MStringT<60>, MStringT<60>>> mStayedTemporaries;
    std::atomic<bool> mStopBeforeStart{false};
    // RetryFormerFileRemoval has run in this run of the program (under PackageListLock).
    bool mFormerFilesRetried = false;
    // Cleared by the start-up of a silent run that ends there, or of an uninstallation that finds
    // nothing installed: the run writes nothing, so its folders are neither made nor repaired.
    // GUI thread.
    bool mWritesPluginFolders = true;
    // What GetProgressMark saw last: a new share of the bar, phase or work mark is progress.
    struct MProgressState
    {
        double progress = 0;
        int phase = 0;
        long long work = 0;
    };
    MProgressState mProgressState;
    long long mProgressMark = 0;
    // The furthest block of its file each item's transfers reached in this run (GUI thread).
    std::map<std::string, int64_t> mFurthestBytes;
    // What TakeProgressLine gave last: the transfer's item, offset and reported position.
    std::string mPrintedItem;
    double mPrintedStart = -1;
    int64_t mPrintedPosition = -1;
    // Under CurrentDownload's lock: what the running transfer brings, in the user's words.
    MStringT<60> mTransferWords;
    // What UpdateDownloadInfo showed last, and whether the download thread worked at its last
    // full repaint.
    std::string mShownStatus;
    double mShownProgress = 0;
    bool mStatusShown = false;
    bool mRepaintAfterWork = false;

public:
    // --- End of the silent run result --------------------------------------------------------

    // --- Page run (Vantreel_Queue.cpp) -----------------------------------------------------------

    /// Runs a question (a modal box and its answer) on the GUI thread: at once there; from any
    /// other thread it is handed to the GUI thread's queue and waited for, holding no lock. When
    /// the download thread is asked to stop before the GUI thread took the question up (a
    /// closing window runs no more queued work), ruleAnswer stands, as where nobody can be asked.
    int AskOnGuiThread(std::function<int()> question, int ruleAnswer);
    /// The download thread was asked to stop, or not to start.
    [[nodiscard]] bool IsStopRequested() const;
    /// While route is set, the lower layers' Yes/No/Ignore questions (the engine's preset merge)
    /// reach the dialogs' presenter through AskOnGuiThread; the frame sets it in a window run and
    /// the destructor clears it. One controller routes at a time.
    void RouteQuestionsToGuiThread(bool route);
    /// The engine's rewrite question in a window run (the frame installs it): the box "Try
    /// again", "Ignore", "Cancel" (1, 2, 3) over parent, asked on the GUI thread from any thread.
    /// One the stopping download thread could no longer have answered cancels the run.
    int AskRewriteQuestion(MControl* parent, const MStringT<60>& text);
    /// How long a silent run waits for the download thread once it was asked to stop, in
    /// seconds ("SilentStopLimit" of the package settings, 30 when absent).
    [[nodiscard]] int GetSilentStopLimitSeconds() const;

private:
    /// Counts a failed attempt of the item; after limit attempts (GetAttemptLimit) the item
    /// gives up (a package ends its run failed, its words (GetItemWords), unless naming is
    /// cleared, and the reason in the run's error). The next attempt waits the back-off, or the
    /// server's serverWaitSeconds when longer (bounded). True when it gave up.
    bool NoteFailedAttempt(MItem& item, const MStringT<60>& reason, int limit, bool naming = true,
                           int64_t serverWaitSeconds = 0);
    /// The words a failure line opens with for the item: a package's GetUserWords, an add-on's
    /// "Addon {name}".
    [[nodiscard]] MStringT<60> GetItemWords(const MItem& item) const;
    /// Attempts an error gets: PermanentAttemptLimit (at most AttemptLimit) for one a retry
    /// cannot mend, else AttemptLimit.
    [[nodiscard]] int GetAttemptLimit(bool permanent) const;
    /// Attempts the error gets: one for kFinalFailure and kSettingRefused, else as
    /// IsPermanentFailure tells.
    [[nodiscard]] int GetAttemptLimit(const MException& error) const;
    /// How a package run that stops before its end ends.
    enum class RunEnd
    {
        Failed,
        Cancelled // by the user: said as a cancel, not as a failure
    };
    /// Ends the package run failed or cancelled: nothing stays marked; the timer (or a silent run
    /// at once) finishes it.
    void FailRun(const MStringT<60>& reason, RunEnd end = RunEnd::Failed);
    /// Shows the main progress bar enabled or not (posted only on a change).
    void ShowMainProgress(bool enable);
    /// The program setups of the offline folder (the self-update's part); adds what it wrote
    /// to written. False when stopped.
    bool WriteOfflineSetups(const MStringT<60>& folder, MStringList& written);
    /// Offers the newer program setup a loaded offline folder carries; true when the program is
    /// being updated and nothing is to be loaded now.
    bool OfferOfflineSetup(const MStringT<60>& folder);
    /// The self-update check's last step: a setup at SelfUpdateSetupPath that holds no newer
    /// program than this one is not run (logged; a damaged one shown) and deleted with its
    /// signature; UpToDate becomes true.
    void StopOlderSetup();

    std::atomic<char> mMainProgressShown{-1};
    /// Whether the last rewrite question was answered Cancel by the user (its button, or the box
    /// closed), not by the rule where nobody could answer.
    std::atomic<bool> mRewriteCancelledByUser{false};
    std::unique_ptr<MDownloadThread> mDownloadThread;
    std::unique_ptr<MGuiPost> mGuiPost;
    std::unique_ptr<MMainWindow> mMainWindow;
    class MMainTimer;
    std::unique_ptr<MMainTimer> mTimer;
    std::thread::id mGuiThread = std::this_thread::get_id();
    /// What UseInstrumentAddonInstallers made (the installers and their reporter).
    std::shared_ptr<void> mAddonInstallers;
};
