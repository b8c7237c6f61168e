#pragma once

#include "graphics/MBitmap.h"
#include "gui/controls/MPanel.h"
#include "gui/core/MSystemEventParams.h"
#include "installer/catalogue/MPictureFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "io/MHTTPStream.h"
#include "kernel/MEventTarget.h"

#include <memory>
#include <vector>

class MStatic;

/// A plug-in's tile on the plug-ins page: a coloured container in toggle mode while its plug-in
/// is compatible (the switchable flag), selected when green. It shows the item's state and keeps
/// the status text. Owned by its parent control; GUI thread only (a refresh asked for on another
/// thread is queued to the GUI thread).
class Vantreel::MPluginTileControl final : public MContainerColored, public Vantreel::MPluginTile
{
public:
    MPluginTileControl(Vantreel& owner, MControl& parent, const MStringT<60>& title,
                       const MStringT<60>& name);

    [[nodiscard]] bool IsSelected() const override { return ToggleState != 0; }
    /// The status text and the colours of the item's flags (installed or marked for
    /// installation: selected; marked for removal: not), telling the counter of each change.
    void Refresh(const MPluginItem& item) override;
    void Deselect() override { SetSelected(false); }
    void Select() override { SetSelected(true); }
    [[nodiscard]] bool IsEnabled() const override { return MControl::IsEnabled(); }
    /// The switchable flag: a press toggles only while it is set, else it explains.
    void SetCompatible(bool compatible) override { SetFlag(MControlFlags::ShowsPressed, compatible); }
    [[nodiscard]] bool IsSwitchable() const { return HasFlag(MControlFlags::ShowsPressed); }
    /// Marks the tile selected or not and runs the selection callback; no repaint.
    void SetSelected(bool selected);

    /// The status text under the picture; null until the page makes it.
    MControlContent* StatusText = nullptr;
    /// The plug-in's picture (pixel scale 2), empty when none loaded.
    MBitmap Picture;
    /// The plug-in's web address.
    MStringT<60> WebAddress;

private:
    Vantreel& mOwner;
};

/// The plug-ins page's side that is no control: the event target its controls call (each
/// handler forwards to the controller) and the picture cache. Owned by the controller; it
/// outlives the page's controls.
class Vantreel::MPluginsPage : public MEventTarget
{
public:
    explicit MPluginsPage(Vantreel& owner);
    ~MPluginsPage() override;

    void OnPluginClick(MOnClickParams& params) { mOwner.OnPluginClick(params); }
    void OnExecutePluginWWW(MOnClickParams& params) { mOwner.OnExecutePluginWWW(params); }
    void OnFilterPluginList(MOnNotifyParams& params) { mOwner.OnFilterPluginList(params); }
    void OnSearchPlugins(MOnNotifyParams& params) { mOwner.OnSearchPlugins(params); }
    void OnClearSearchPlugins(MOnNotifyParams& params) { mOwner.OnClearSearchPlugins(params); }
    void OnSelectAllBundles(MOnNotifyParams& params) { mOwner.OnSelectAllBundles(params); }
    void OnSelectNoneBundles(MOnNotifyParams& params) { mOwner.OnSelectNoneBundles(params); }
    void OnSelectBundle(MOnNotifyParams& params) { mOwner.OnSelectBundle(params); }
    void OnPluginVersionChange(MOnNotifyParams& params) { mOwner.OnPluginVersionChange(params); }
    void OnInstallChangeSelectedPlugins(MOnClickParams& params)
    {
        mOwner.OnInstallChangeSelectedPlugins(params);
    }
    void OnInstallationRepair(MOnClickParams& params) { mOwner.OnInstallationRepair(params); }
    void OnUninstallAllPlugins(MOnClickParams& params) { mOwner.OnUninstallAllPlugins(params); }
    void OnScaleDown(MOnNotifyParams& params) { mOwner.OnScaleDown(params); }
    void OnScaleUp(MOnNotifyParams& params) { mOwner.OnScaleUp(params); }
    void OnStyleConfigurationClose(MOnNotifyParams& params) { mOwner.OnStyleConfigurationClose(params); }
    void OnCloseVantreel(MOnClickParams&) { mOwner.OnCloseVantreel(); }
    void OnManualInstall(MOnClickParams&) { mOwner.OnManualInstallORXBeatwrightAddOn(); }

    /// The plug-in's picture from the cache folder, fetched into it first when missing (over
    /// the page's one connection), decoded once; empty when the name cannot be a file name,
    /// nothing arrived or it does not decode (the cached file is then deleted). Waits for the
    /// server: the page itself fetches after it is built (MakePictureRequest).
    void LoadPicture(const MStringT<60>& name, MBitmap& picture);
    /// The plug-in's picture from the cache folder alone (empty when the name is refused or the
    /// file does not decode, which is then deleted). True when the cache has no file for it.
    bool LoadCachedPicture(const MStringT<60>& name, MBitmap& picture);
    /// Keeps fetched bytes as the plug-in's cached picture and decodes them; null (the file
    /// deleted) when they do not decode. Any thread; throws MException when the cache cannot
    /// be written.
    std::unique_ptr<MBitmap> StorePicture(const MStringT<60>& name, MMemoryStream& fetched);
    /// The server path of the plug-in's picture.
    [[nodiscard]] static MStringT<60> GetPicturePath(const MStringT<60>& name);
    /// A fetch request whose picture goes to the tile and its picture control, while the tile
    /// exists. GUI thread; kept until StopPictureFetch.
    MPictureFetch::MRequest MakePictureRequest(const MStringT<60>& name, MPluginTileControl& tile,
                                               MStatic& control);
    /// Fetches the requested pictures after the page is built, off the GUI thread.
    void FetchPictures(std::vector<MPictureFetch::MRequest> requests);
    /// Stops the fetch (after the picture in transfer) and forgets its tiles; the controller
    /// calls it before its members go.
    void StopPictureFetch();
    /// New connections LoadPicture opened so far.
    [[nodiscard]] long GetPictureConnectionCount() const;
    /// The pictures missing when the page was built.
    MPictureFetch Pictures;

    /// The category check boxes, in the map's order.
    std::vector<MControl*> FilterBoxes;
    /// The bundle buttons, in document order.
    std::vector<MControl*> BundleButtons;

private:
    struct MPictureSlot;

    Vantreel& mOwner;
    std::unique_ptr<MHTTPStream::MConnectionShare> mConnections;
    std::vector<std::shared_ptr<MPictureSlot>> mPictureSlots;
};

/// Command, Option and Shift all held on the window: the gesture for the page's hidden extras.
inline bool AreAllModifiersHeld(const MControl* window)
{
    const int all = MButtonBits::Command | MButtonBits::Option | MButtonBits::Shift;
    return window != nullptr && (window->GetButtons() & all) == all;
}

/// Whether a plug-in name from the server may become a file name in the picture cache: not
/// empty, no "/", backslash, control character or "..".
[[nodiscard]] bool IsSafePictureName(const MStringT<60>& name);
