#pragma once

#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/engine/MAudioPluginBase.h"
#include "kernel/MString.h"

#include <functional>

class MControl;
class MPresetManager;
class MProgressReporter;
class MWindows;

/// A plug-in of the framework, and the instruments' add-on content on this machine: the drum
/// instrument's factory folder and its packs ("beatwrightpack"), the sampler's sample root,
/// device folders and products ("mproduct"). Every entry path of a pack or product passes the
/// relative-path rule and is written through folders that never follow links. The static
/// members run on the caller's thread; an instance is used on the GUI thread. This program makes
/// no plug-in of its own.
class MAudioPlugin : public MAudioPluginBase
{
public:
    /// What a plug-in shares between its processing and its editor.
    struct MSharedState
    {
        /// Whether the plug-in's editor window shows in the host.
        char PluginWindowDisplayed = 0;
    };

    MAudioPlugin() = default;
    MAudioPlugin(const MAudioPlugin&) = delete;
    MAudioPlugin& operator=(const MAudioPlugin&) = delete;
    virtual ~MAudioPlugin() = default;

    /// Records whether the editor window is displayed; when it is not and the editor has a window
    /// of its own, tells the plug-in (NotifyEditorDisplayed), hides the editor, takes it out of the
    /// host's view and releases its window.
    void SetPluginWindowDisplayed(char displayed);
    /// The editor's window is about to leave the host's view (displayed false); nothing by default.
    virtual void NotifyEditorDisplayed(char /*displayed*/) {}

    MSharedState SharedState;
    /// The plug-in's editor control; borrowed, null without an editor. Its owner clears it before
    /// destroying the control.
    MControl* Editor = nullptr;

    /// The host information of a plug-in that has none.
    static MAudioPluginHostInfo HostInfoEmpty;
    static MInstrumentDefaults DefaultInstrumentSettings;

    /// Gives the sample root the GUI thread holds, asking the user for a folder when there is
    /// none (the sample-root chooser); empty text: none chosen.
    using MFolderChooser = std::function<MStringT<60>()>;

    // --- Drum packs ----------------------------------------------------------------------------

    /// The drum packs' settings file at the root of the user data folder.
    static constexpr char kBeatwrightConfigName[] = "BeatwrightConfig.xml";
    /// The factory folder: "Path" of "BeatwrightConfig.xml" at the root of the user data folder,
    /// else "Beatwright" in the documents folder. Never throws.
    [[nodiscard]] static MStringT<60> GetBeatwrightFactoryPath();
    /// Stores the folder in "BeatwrightConfig.xml", keeping the file's other content; raises the
    /// file errors.
    static void SetBeatwrightFactoryPath(const MStringT<60>& path);
    /// Installs the pack into the factory folder and writes its install log. With a side file
    /// beside it the pack's size is checked first and its MD5 while it is extracted into a
    /// temporary folder; only a matching pack is moved into place. Raises "Error installing pack
    /// '{0}'.\n\n{1}".
    static void InstallBeatwrightPack(MProgressReporter* progress, const MStringT<60>& packPath,
                                      const MStringT<60>& name);

    // --- Sampler products --------------------------------------------------------------------------

    /// The sample root for an installation: chooser's answer (it hands over the root the GUI
    /// thread holds, asking the user when there is none), else, without a window to ask in, the
    /// one set. Raises "Sample root folder needs to be specified first." when there is none.
    [[nodiscard]] static MStringT<60> EnsureSampleRoot(const MFolderChooser& chooser);
    /// The instrument's device folder in the user data folder ("OrbisynthInstruments",
    /// "Quorvane Zyxt/ActivePresets", else the name and "Devices"), copied from the global data
    /// folder or (with create) made when missing; empty when neither. Raises the unsafe-path
    /// error for a name that is not one folder name.
    [[nodiscard]] static MStringT<60> GetPluginDevicePath(const MStringT<60>& plugin, char create);
    /// Installs the product: merges its presets into the instrument's preset file, extracts its
    /// devices and samples and writes its install log. Raises the errors unchanged.
    static void InstallProduct(const MFolderChooser& chooser, MPresetManager* presets,
                               const MStringT<60>& productPath, MProgressReporter* progress,
                               const MStringT<60>& name);

    /// The queue's installer of add-on files over these members.
    class MInstaller;
};

/// Hands the download queue's add-on files to MAudioPlugin; borrows the reporter (may be null).
class MAudioPlugin::MInstaller final : public Vantreel::MAddonInstaller
{
public:
    MInstaller(MProgressReporter* progress, MFolderChooser chooser)
        : mProgress(progress), mChooser(std::move(chooser))
    {}
    void InstallBeatwrightPack(const MStringT<60>& path, const MStringT<60>& name) override;
    void InstallProduct(const MStringT<60>& path, const MStringT<60>& name) override;

private:
    MProgressReporter* mProgress;
    MFolderChooser mChooser;
};
