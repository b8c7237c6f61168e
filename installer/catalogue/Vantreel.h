#pragma once

#include "installer/engine/MInstallProcessing.h"
#include "io/MHTTPStream.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"
#include "xml/MXmlItem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MMemoryStream;
class MProgressReporter;
class MProgressTarget;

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

    /// How fetching one server list ended, with the fetch's or the parser's error text.
    struct MListFetch
    {
        enum Outcome : int32_t
        {
            Loaded = 0,
            NetworkError,
            HTMLInsteadOfXML,
            Corrupted,
        };
        Outcome outcome = Loaded;
        MStringT<60> error;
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

    // --- Settings files ----------------------------------------------------------------------

    /// Sets the three settings paths, loads each file that loads (a missing or broken one leaves
    /// an empty tree) and gives each tree its root name. Creates the settings folder.
    void LoadSettings();
    /// Writes "Settings.xml", "SettingsPackage.xml", "SettingsPlugins.xml" or all three as XML
    /// text, each through a synced temporary file renamed over the old one; a failed write is
    /// dropped and the next still happens. Other values write nothing.
    void SaveSettings(ItemType which);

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
    /// Installs the package item's downloaded file, keeping its definition as the state record
    /// "Uninstall/<name>.state", or uninstalls it from that record: every target enabled when it
    /// was installed, at the folder it was installed to, and every target enabled now. Updates
    /// the item's flags and saves "SettingsPackage.xml". Throws the MException that ended it.
    void InstallPackageItem(MItem* item, char uninstall, char keepInstalled, float progress);
    /// Logs "  info : " and the text, and shows it (with the progress when setProgress is set).
    void SetDownloadInfo(const MStringT<60>& text, char setProgress, double progress);

    // --- Data --------------------------------------------------------------------------------

    MStringT<60> SettingsPath;
    MStringT<60> AddonSettingsPath;
    MStringT<60> PackageSettingsPath;
    MStringT<60> PluginSettingsPath;
    MXmlItem AddonSettings;
    MXmlItem PackageSettings;
    MXmlItem PluginSettings;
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
};
