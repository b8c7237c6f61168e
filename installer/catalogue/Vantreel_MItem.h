#pragma once

#include "installer/catalogue/Vantreel.h"

#include <chrono>

/// What an add-on row shows for an item's flags; the row turns it into its status text, text
/// colour, button caption, visibility and layout ratios.
struct Vantreel::MItemStatus
{
    MStringT<60> text;
    bool textVisible = false;
    /// "Installed version {0}" in the style's blue.
    bool blue = false;
    /// The button's caption becomes "Stop download".
    bool stopCaption = false;
    bool buttonVisible = false;
    /// The item asks for or runs a download (the row keeps a "Stop download" caption).
    bool downloadPending = false;
};

/// The add-on page's row of one add-on, implemented by the page. Show may be called from the
/// download thread; the row hands the change to the GUI thread.
class Vantreel::MItemRow
{
public:
    /// Shows the status; called by the item after every change of its flags.
    virtual void Show(const MItemStatus& status) = 0;

protected:
    ~MItemRow() = default;
};

/// One add-on of the add-on list ("PRODUCTSX.xml"), joined with its settings element and its
/// row; also the base of the package item. The list entry and the settings element are borrowed
/// from the controller's trees, which outlive the item. No lock of its own.
class Vantreel::MItem
{
public:
    /// Reads "Download", "Installed", "Version" from settings and the entry's "update" children.
    MItem(Vantreel& owner, MXmlItem& entry, MXmlItem& settings);
    MItem(const MItem&) = delete;
    MItem& operator=(const MItem&) = delete;
    virtual ~MItem();

    // --- The operations the queue, the download step and the installation share ------------

    /// The entry's "name"; throws when it is missing.
    [[nodiscard]] virtual MStringT<60> GetName() const;
    [[nodiscard]] virtual char IsContainsPlugins() const;
    [[nodiscard]] virtual char IsPackage() const;
    [[nodiscard]] virtual char IsLast() const;
    /// Does nothing.
    virtual void UpdateVersion(MStringT<60> version, char flag);
    /// Whether the queue should fetch the item now.
    [[nodiscard]] virtual char ShouldDownload() const;
    /// Marks the download running (an installed add-on first picks its next update).
    virtual void StartDownload();
    /// Downloaded.
    virtual char CheckDownloaded();
    /// The server path of the file: of the offline update, the current update or the entry.
    [[nodiscard]] virtual MStringT<60> GetUrl() const;
    /// The item's folder below its base folder (with the maker's name in front when asked).
    [[nodiscard]] virtual MStringT<60> GetFolder(char withMaker) const;
    /// The server path of the "md5" side file.
    [[nodiscard]] virtual MStringT<60> GetMD5Url() const;
    virtual void CancelInstall();
    virtual void SetNotInstalled();
    /// Installed at the current update's version; the caller calls UpdateStatus.
    virtual void SetInstalled();
    virtual void SetUninstall(char uninstall);
    [[nodiscard]] virtual char ShouldUninstall() const;
    /// Writes the flags into the settings element and shows them on the row.
    virtual void UpdateStatus();
    /// The item's share of a run's progress for done of total.
    [[nodiscard]] virtual float GetProgress(float done, float total);
    [[nodiscard]] virtual float GetMinProgress() const;
    [[nodiscard]] virtual float GetMaxProgress() const;

    // --- Add-on helpers ------------------------------------------------------------------------

    /// The first update, in document order, whose "version" (1 when absent) exceeds Version.
    [[nodiscard]] MXmlItem* GetFirstUpdate() const;
    /// "minversion", "15.00" when absent.
    [[nodiscard]] MStringT<60> GetMinVersionString() const;
    /// GetMinVersionString with everything but letters and digits removed, read as a number.
    [[nodiscard]] int GetMinVersion() const;
    /// Whether the current kernel version (its first four letters and digits) meets the minimum.
    [[nodiscard]] char IsAddonCompatible() const;
    /// "www"; throws when it is missing.
    [[nodiscard]] MStringT<60> GetWWW() const;
    /// Whether the entry has an attribute named after the plug-in with non-zero low 8 bits.
    [[nodiscard]] char IsForPlugin(const MStringT<60>& pluginName) const;
    /// What the row shows for the flags now.
    [[nodiscard]] MItemStatus GetStatus() const;
    /// The local file's path below its base folder: GetFolder(false) and the text after the
    /// last "/" of GetUrl(). Throws the unsafe-path error, after a log line, when server data
    /// would make it leave the base folder.
    [[nodiscard]] MStringT<60> GetLocalRelativePath() const;

    Vantreel& Owner;
    MXmlItem& Entry;
    MXmlItem& Settings;
    MStringList DetectItems;
    char Download = 0;
    char Downloading = 0;
    char Installed = 0;
    char Install = 1;
    char Downloaded = 0;
    char RefreshSecurityInfo = 0;
    char RequeueAfterOffline = 0;
    int Version = 1;
    int LatestUpdateVersion = 1;
    MStringT<60> LocalFile;
    MStringT<60> FileName;
    std::vector<MXmlItem*> Updates;
    MXmlItem* CurrentUpdate = nullptr;
    MXmlItem* OfflineUpdate = nullptr;
    /// The page's row; null until the page binds it, and for packages.
    MItemRow* Row = nullptr;
    /// Failed download attempts of this run, the earliest time of the next one, and whether
    /// the item gave up (download thread only).
    int Attempts = 0;
    std::chrono::steady_clock::time_point NextAttempt{};
    char Failed = 0;
};

/// One package of the catalogue (a "files" entry): its database entry (the versions offered,
/// may be null), its settings element and its run state. Borrows all three elements.
class Vantreel::MPackageItem : public Vantreel::MItem
{
public:
    /// Reads "Download", "Downloaded", "Install", "Installed", "Uninstall", "Version".
    MPackageItem(Vantreel& owner, MXmlItem& catalogueEntry, MXmlItem& settings, MXmlItem* databaseEntry,
                 MStringT<60> name, MStringT<60> path, MStringT<60> flags);

    [[nodiscard]] MStringT<60> GetName() const override;
    /// What a user reads for the package, from the catalogue, capitalised to open a line: the
    /// plug-ins it carries ("The plugin Zyxt", those of the run, else all) or what it holds
    /// ("The kernel", "The presets", "Orbisynth's samples"); "The package {Name}" when the
    /// catalogue tells neither. Takes PackageListLock.
    [[nodiscard]] MStringT<60> GetUserWords() const;
    /// True for the packages holding the plug-in binaries.
    [[nodiscard]] char IsContainsPlugins() const override;
    [[nodiscard]] char IsPackage() const override;
    [[nodiscard]] char IsLast() const override;
    [[nodiscard]] char ShouldDownload() const override;
    void StartDownload() override;
    /// Outside a silent run: whether the file and its side file are in the settings folder.
    char CheckDownloaded() override;
    /// "/download/" Path "/" Name "_" VersionText ".pkg".
    [[nodiscard]] MStringT<60> GetUrl() const override;
    [[nodiscard]] MStringT<60> GetFolder(char withMaker) const override;
    [[nodiscard]] MStringT<60> GetMD5Url() const override;
    void CancelInstall() override;
    void SetNotInstalled() override;
    void SetInstalled() override;
    void SetUninstall(char uninstall) override;
    [[nodiscard]] char ShouldUninstall() const override;
    /// Writes the six settings keys ("Version": PlacedVersion while installed); shows nothing.
    void UpdateStatus() override;
    /// MinProgress + done/total of the slice, kept inside the slice and at most 1.
    [[nodiscard]] float GetProgress(float done, float total) override;
    [[nodiscard]] float GetMinProgress() const override;
    [[nodiscard]] float GetMaxProgress() const override;

    // --- Versions ----------------------------------------------------------------------------

    /// Reads the database's version entries and picks UpdateVersionText; throws for an entry
    /// without a usable "time".
    void CheckAvailableVersions(char betaAllowed);
    /// Whether VersionText is older than StableVersion or, when allowed, BetaVersion.
    [[nodiscard]] bool IsPackageUpdateAvailable(char betaAllowed) const;
    /// Takes the offered version (followOffered) or the fixed one and queues when needed.
    void SetVersion(char followOffered, MStringT<60> version);
    /// Switches to the fixed version and queues when needed.
    void ChangeManualVersion(MStringT<60> version);
    /// Switches to the stable version, or a later beta when allowed, and queues when needed.
    void ChangeBetaVersion(char betaAllowed);
    /// The newest stable version not newer than version, with its size.
    void SetManualVersion(MStringT<60> version);
    /// The queueing rule after a version change.
    void RequestDownloadForManualVersionChange(char changed);
    /// KernelVersion := VersionText for this system's kernel package.
    void UpdateGlobalKernelVersion();
    /// False (and not installed any more) when the catalogue disables it for this processor.
    bool IsCompatibleWithCurrentMachine();
    /// Download and Install set, stored.
    void Queue();

    MStringT<60> VersionText;
    /// The version whose files an installation placed, which the settings keep while the package
    /// is installed: VersionText may already name the one a run is to place. Empty when unknown.
    MStringT<60> PlacedVersion;
    MStringT<60> StableVersion;
    MStringT<60> BetaVersion;
    MStringT<60> UpdateVersionText;
    char NewerBetaAvailable = 0;
    MXmlItem* DatabaseEntry;
    MStringT<60> Name;
    MStringT<60> Path;
    MStringT<60> Flags;
    float MinProgress = 0.0f;
    float MaxProgress = 1.0f;
    float PackageSize = 0.0f;
    char Uninstall = 0;
    char ReinstallOnly = 0;
    char Last = 0;
};
