#pragma once
// The window side of the add-ons page, the settings page and the offline panel: the controls
// other code enables or changes, the add-on rows, and the event handlers that hand each event
// to the controller.
#include "gui/core/MControl.h"
#include "installer/catalogue/MPictureFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "kernel/MEvent.h"

#include <memory>
#include <vector>

class MButton;
class MCheckBox;
class MContainerColored;
class MDirectoryEdit;
class MPanel;
class MProgressBar;
class MStatic;

/// One add-on's tile: its status text and buttons. Show may come from the download thread; the
/// change reaches the controls on the GUI thread, and only while the row and its tile still
/// exist. Owned through a shared pointer (the posted change holds a weak one).
class Vantreel::MAddonRow final : public Vantreel::MItemRow, public std::enable_shared_from_this<MAddonRow>
{
public:
    explicit MAddonRow(Vantreel& owner) : mOwner(owner) {}
    void Show(const MItemStatus& status) override;
    /// Applies the status to the controls (GUI thread); nothing once the tile is gone.
    void Apply(const MItemStatus& status);

    MContainerColored* Tile = nullptr;
    /// The tile, cleared when the tile (and with it the row's controls) is deleted. GUI thread.
    MControlWatch TileWatch;
    MStatic* StatusText = nullptr;
    MButton* ActionButton = nullptr;
    MButton* WebButton = nullptr;
    /// The add-on's picture; pixel scale 2.
    std::unique_ptr<MBitmap> Image;
    /// The control showing Image.
    MStatic* Picture = nullptr;
    /// Shows the picture (GUI thread) without laying anything out; returns the tile when it
    /// shows something new, null when it is gone or the picture is empty.
    MControl* ShowPicture(std::unique_ptr<MBitmap> picture);

private:
    Vantreel& mOwner;
};

/// The controls of the two pages the controller and the queue reach, and the pages' event
/// target. Controls belong to the window; this object only points at them.
class Vantreel::MPages final : public MEventTarget, public Vantreel::MQueueView
{
public:
    explicit MPages(Vantreel& owner) : Pictures(owner, "Addon pictures"), mOwner(owner) {}

    // MQueueView (GUI thread).
    void EnableMainProgress(bool enable) override;
    void EnableInstallControls(bool enable) override;
    void RestoreOfflineButton() override;
    void EnableRowButton(MItem& item) override;

    // Event handlers.
    void OnFilterChange(MOnNotifyParams& params);
    void OnStatusClick(MOnClickParams& params);
    void OnAddonDownload(MOnClickParams& params);
    void OnAddOnWWW(MOnClickParams& params);
    void OnInstallAll(MOnClickParams& params);
    void OnManualInstall(MOnClickParams& params);
    void OnDrop(MOnItemParams<MStringList*>& params);
    void OnUninstallAddOns(MOnClickParams& params);
    void OnFormatChange(MOnNotifyParams& params);
    void OnClearPluginPackages(MOnClickParams& params);
    void OnClearAddonPackages(MOnClickParams& params);
    void OnDownloadPathChange(MOnNotifyParams& params);
    void OnFactoryPathChange(MOnNotifyParams& params);
    void OnSamplePathChange(MOnNotifyParams& params);
    void OnOfflineDownload(MOnClickParams& params);
    void OnOfflineLoad(MOnClickParams& params);
    void OnOfflineAddons(MOnClickParams& params);
    void OnOfflineFolderChange(MOnNotifyParams& params);

    /// The add-on pictures missing from the cache, fetched after the page is built.
    MPictureFetch Pictures;

    MControl* Window = nullptr;
    // Add-ons page.
    MPanel* AddonsPage = nullptr;
    MControl* AddonsScroller = nullptr;
    std::vector<std::shared_ptr<MAddonRow>> Rows;
    std::vector<MCheckBox*> FilterBoxes;
    MButton* InstallAllButton = nullptr;
    MButton* ManualInstallButton = nullptr;
    MButton* UninstallAddonsButton = nullptr;
    MStatic* StatusText = nullptr;
    MProgressBar* DownloadProgressBar = nullptr;
    // Settings page.
    MControl* SettingsPage = nullptr;
    MCheckBox* FormatBoxes[4] = {}; // VST, VST3, AU, AAX
    MCheckBox* ORXInstrBox = nullptr;
    MCheckBox* AutoBoxes[3] = {}; // AutoPkgUpdate, AutoSelfUpdate, AutoClearPkgs
    MButton* ClearPluginPackagesButton = nullptr;
    MButton* ClearAddonPackagesButton = nullptr;
    MDirectoryEdit* DownloadPathEdit = nullptr;
    MDirectoryEdit* FactoryPathEdit = nullptr;
    MDirectoryEdit* SamplePathEdit = nullptr;
    // Offline panel.
    MPanel* OfflinePanel = nullptr;
    MDirectoryEdit* OfflineFolderEdit = nullptr;
    MButton* OfflineDownloadButton = nullptr;
    MButton* OfflineLoadButton = nullptr;
    MCheckBox* InstallerPCBox = nullptr;
    MCheckBox* InstallerMacBox = nullptr;
    MButton* OfflineAddonsButton = nullptr;

private:
    /// Puts the focus back where it was before the install controls were disabled; the INSTALL
    /// button when that control can no longer take it.
    void RestoreFocusAfterRun();

    Vantreel& mOwner;
    /// The focused control when a run disabled the install controls.
    MControlWatch mFocusBeforeRun;
    /// Where disabling them walked the focus.
    MControlWatch mFocusWalkedTo;
};
