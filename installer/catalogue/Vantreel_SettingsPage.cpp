// The settings page: plug-in formats and automatic behaviour, the two package caches, the
// add-on, drum factory and sample folders, and the instrument folders check.
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "gui/core/MControlHelpers.h"
#include "gui/core/MWindows.h"
#include "gui/dialogs/MDirectoryDialog.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutSide.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_Pages.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MAudioPlugin.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MPathFormat.h"
#include "kernel/MCompany.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

using namespace CatalogueAttributes;

namespace {

/// A tick of the settings page: its control name, caption, key and member.
struct SettingsTick
{
    // Becomes the control name of the check box in MakeSettingsTick; the text the user sees is the
    // caption.
    const char* name;
    const char* caption;
    // Attribute looked up in PackageSettings when the page is built. IsAutoSelfUpdate reads
    // "CheckAutoSelfUpdate" under the same spelling, so renaming a key here splits the page from
    // the code that acts on it.
    const char* key;
    // A pointer to member, so one constant table serves any Vantreel object. It is used twice for
    // a row: to load the stored value into the member and to bind the check box to that same
    // member.
    char Vantreel::*box;
    const char* help;
};

// The order matters. CreateSettingsPage pairs rows 0 to 2 with the same rows of kHostLines and
// stores the box of row i in FormatBoxes[i]. AAX stands last because it has no host line; its help
// text names its host itself.
constexpr SettingsTick kFormatTicks[] = {
    {"VST", "VST", "CheckVST", &Vantreel::CheckVSTBox,
     "Installs all VST plugins. You can disable this if you do not need VST plugins."},
    {"VST3", "VST3", "CheckVST3", &Vantreel::CheckVST3Box,
     "Installs all VST3 plugins. You can disable this if you do not need VST3 plugins."},
    {"AU", "AU", "CheckAU", &Vantreel::CheckAUBox,
     "Installs all AU plugins. You can disable this if you do not need AU plugins."},
    {"AAX", "AAX", "CheckAAX", &Vantreel::CheckAAXBox,
     "Installs all AAX plugins. You can disable this if you do not need AAX plugins.<p>AAX is supported by "
     "ProTools."},
};

/// The host line of the first three formats and the definition's attribute that lists the hosts.
struct HostLine
{
    // Ends in a space because the host list from the definition is appended directly behind it,
    // and starts with a paragraph tag because it follows the format's own help text.
    const char* intro;
    const char* key;
};
// Matched to kFormatTicks by index, not by name: row 1 here extends the help of row 1 there, VST3.
// Inserting or moving a row in one table needs the same change in the other.
constexpr HostLine kHostLines[] = {
    {"<p>VST is supported by: ", "hostsVST"},
    {"<p>VST3 is supported by: ", "hostsVST3"},
    {"<p>AU is supported by: ", "hostsAU"},
};

// Row 0 is special: its box goes to ORXInstrBox, while rows 1 to 3 go to AutoBoxes[0] to
// AutoBoxes[2]. A new row in front would shift all of these.
constexpr SettingsTick kBehaviourTicks[] = {
    {"ORXInstr", "Install Orbisynth factory instruments", "CheckORXInstr", &Vantreel::CheckORXInstrBox,
     "Install main set of Orbisynth instruments, which can be used with Orbisynth and OrbisynthLE.<p>If you "
     "only want to install the free OrbisynthPlayer, you won't need this."},
    {"AutoPkgUpdate", "Auto plugin updates", "CheckAutoPkgUpdate", &Vantreel::CheckAutoPkgUpdateBox,
     "This option applies only to 'Latest' or 'Latest + beta' modes. It has no effect in Manual mode (when a "
     "specific plugin version is used). In either automatic mode, this option acts as a safeguard : If "
     "enabled, updates will be installed automatically without prompting you. If disabled, you will be asked "
     "whether to proceed with the update."},
    {"AutoSelfUpdate", "Auto installer updates", "CheckAutoSelfUpdate", &Vantreel::CheckAutoSelfUpdateBox,
     "Will the Vantreel itself be updated automatically without your prompt?<p>If automatic update is "
     "disabled, you can choose whether to update the Vantreel to the newest version or not. Note: It is "
     "strongly recommended to keep this option set to ON, as it brings all essential bug fixes and security "
     "updates to Vantreel."},
    {"AutoClearPkgs", "Auto clear packages", "CheckAutoClearPkgs", &Vantreel::CheckAutoClearPkgsBox,
     "Automatic delete of installation packages<p>If enabled Vantreel will automatically manage to clear "
     "unused installation packages - older or other versions packages.Disabling it is usefull in case you "
     "want to compare (performing installation) of some older plugin version behaviour with the current "
     "plugin version behaviour and did not want to download all the packages again on each version change. "
     "Note: It is recommended to keep this option set to ON unless you test different plugin versions, which "
     "can save a lot of disc space. "},
};

/// The key's low byte; 1 when it is missing.
char SettingsKeyTick(const MXmlItem& settings, const char* key)
{
    // The members are single chars, so the stored integer is cut down explicitly: 0 gives 0, 1
    // gives 1 and 257 gives 1. A missing key counts as 1, which turns an option on until the user
    // has switched it off.
    return static_cast<char>(GetInt(settings, MStringAndHashT<24>(MStringT<60>(key)), 1) & 0xFF);
}

// Builds the box for one table row and adds it to the given layout group. It sets neither help
// text nor handler, because the two loops in CreateSettingsPage differ in both.
MCheckBox* MakeSettingsTick(MControl& parent, MLayout& group, Vantreel& owner, const SettingsTick& tick)
{
    // The binding is given the address of the member inside owner, not a copy of its value. The
    // member therefore has to hold the loaded setting before this runs, and owner has to outlive
    // the box.
    auto* box = new MCheckBox(parent, tick.name, MContent(MStringT<60>(tick.caption), MSet<char>(8)),
                              MTypeStorage<char, char>::Binding(&(owner.*tick.box)));
    box->LayoutRatio.x = 0;
    group.Add(*box);
    return box;
}

MStatic* MakeSettingsText(MControl& parent, MLayout& group, const char* text)
{
    auto* label = new MStatic(parent, "", MContent(MStringT<60>(text), MSet<char>(8)), 0);
    label->LayoutRatio.x = 0;
    group.Add(*label);
    return label;
}

// Shared by the three folder rows. The path is filled in here, before the caller attaches its
// OnChange handler, so showing the stored folder cannot run a handler such as
// OnChangeDownloadPath, which saves settings.
MDirectoryEdit* MakeFolderEdit(MControl& panel, const char* label, const MStringT<60>& path, const char* help)
{
    auto* edit = new MDirectoryEdit(panel, "", "/");
    edit->SetPath(path);
    // No typing into the path field: a new folder comes in through the control's browse button,
    // and the help text of the download path tells the user so.
    edit->PathEdit->SetReadOnly(1);
    edit->SetButtonContent();
    edit->SetHelpMessage(help);
    panel.CreateLabelForControl<MLabel>(MContent(MStringT<60>(label), MSet<char>(8)), *edit);
    return edit;
}

/// Ends with the maker's folder name, letter case included.
bool EndsWithMakerFolder(const MStringT<60>& path)
{
    // Compares just the tail of the path. With a name of 8 characters and a path of 20, the
    // substring starts at 12. The length test comes first, since a path shorter than the name
    // would give a negative start.
    const MStringT<60> maker(MCompany);
    return path.GetLength() >= maker.GetLength() &&
           EqualsExact(path.GetSubString(path.GetLength() - maker.GetLength(), maker.GetLength()), maker);
}

} // namespace

// Builds the page from top to bottom: format ticks, behaviour ticks, cache buttons, the three
// folders and the offline panel. For a tick the order is load the member, create the box bound to
// it, then attach the handler. The controls that later code needs are remembered in Pages.
void Vantreel::CreateSettingsPage(MContainerWithTabSet& tabs)
{
    // Pages is created on first need and then kept, so calling this again reuses the object and
    // overwrites the control pointers in it.
    if (!Pages)
        Pages = std::make_shared<MPages>(*this);
    MPages& pages = *Pages;
    pages.Window = tabs.Window;
    auto* page = new MContainer(*tabs.Pages, "Settings");
    pages.SettingsPage = page;
    tabs.AddPage(MContent("Settings", MSet<char>(1 | 8)), *page);

    auto* pluginPanel = new MPanel(*page, "PluginSettingsPanel", 1);
    pluginPanel->SetCaption("Plugin settings", MCaptionType::Normal);
    pluginPanel->LayoutBorder.y = 10;
    (new MLayoutTop(*page))->Add(*pluginPanel);

    auto* formats = new MLayoutTop(*pluginPanel);
    MakeSettingsText(*pluginPanel, *formats, "Audio plugins installation type");
    // The bound 4 has to equal the number of rows in kFormatTicks; the loop does not take it from
    // the table.
    for (int i = 0; i < 4; ++i) {
        const SettingsTick& tick = kFormatTicks[i];
        // Loaded before MakeSettingsTick, because the box created there is bound to this member
        // and not to the settings key.
        this->*tick.box = SettingsKeyTick(PackageSettings, tick.key);
        MCheckBox* box = MakeSettingsTick(*pluginPanel, *formats, *this, tick);
        MStringT<60> help(tick.help);
        // A definition that names no hosts for a format gets no line that would end in nothing.
        if (i < 3) {
            // The host names come from the installer definition. If the attribute is absent, the
            // default is an empty string and the test below leaves the help text as the table
            // gives it.
            const MStringT<60> hosts = InstallerDefinition.GetAttribute(
                MStringAndHashT<24>(MStringT<60>(kHostLines[i].key)), MStringT<60>());
            if (!hosts.IsEmpty())
                help << MStringT<60>(kHostLines[i].intro) << hosts;
        }
        box->SetHelpMessage(help);
        // The handler is registered with the raw address of the MPages object, so Pages must stay
        // alive as long as these controls can raise events.
        box->OnChange.Add(&pages, &MPages::OnFormatChange);
        pages.FormatBoxes[i] = box;
    }
    // Takes a snapshot of the format choice as loaded, before the user can change a box on this
    // page. In a silent install the four InstalledFormat members are left as they were.
    if (!SilentInstall) {
        InstalledFormatVST = CheckVSTBox;
        InstalledFormatVST3 = CheckVST3Box;
        InstalledFormatAU = CheckAUBox;
        InstalledFormatAAX = CheckAAXBox;
    }

    auto* behaviour = new MLayoutTop(*pluginPanel);
    MakeSettingsText(*pluginPanel, *behaviour, "Additional installation settings");
    for (int i = 0; i < 4; ++i) {
        const SettingsTick& tick = kBehaviourTicks[i];
        // Same order as for the formats: the member first, then the box bound to it. These boxes
        // get no change handler, so any combination of them is accepted, including all off.
        this->*tick.box = SettingsKeyTick(PackageSettings, tick.key);
        MCheckBox* box = MakeSettingsTick(*pluginPanel, *behaviour, *this, tick);
        box->SetHelpMessage(tick.help);
        // The index is shifted by one for the others: "AutoPkgUpdate" is row 1 and lands in
        // AutoBoxes[0], "AutoClearPkgs" is row 3 and lands in AutoBoxes[2].
        if (i == 0)
            pages.ORXInstrBox = box;
        else
            pages.AutoBoxes[i - 1] = box;
    }

    auto* clearing = new MLayoutTop(*pluginPanel);
    // Gives both cache buttons the same look and places them in the same row. It returns the
    // button so that the caller can store it in Pages and attach its own click handler.
    const auto clearButton = [pluginPanel, clearing](const char* caption, const char* help) {
        auto* button = new MButton(*pluginPanel, "", MContent(MStringT<60>(caption), MSet<char>(1 | 8)));
        button->LayoutRatio.x = 0;
        button->MinClientSize.y = 24;
        button->LayoutBorder = MVector2DT<int>(8, 8);
        button->SetHelpMessage(help);
        clearing->Add(*button);
        return button;
    };
    pages.ClearPluginPackagesButton = clearButton(
        "Clear plugin packages",
        "<name>Clear plugin installation packages</name> allows you to delete ALL installation package files "
        "(package cache). While it is generally not recommended, as the installer maintains this cache with "
        "minimal size, it can be helpful for users with very limited disk space. You can use this option "
        "after completing the plugin or instrument installation. In other words, it\u2019s best to clear the "
        "cache only when no further installations or updates are expected. Please note that clearing the "
        "cache can free up to 700MB of disk space, but future plugin installations will require "
        "re-downloading the necessary packages");
    pages.ClearPluginPackagesButton->OnButtonClick.Add(&pages, &MPages::OnClearPluginPackages);
    pages.ClearAddonPackagesButton = clearButton(
        "Clear addon packages",
        "<name>Clear addon installation packages</name> this allows you to delete ALL installation files of "
        "addons. Once your addons are installed, you no longer need their installation files in your "
        "download folder. Performing this action can free up a significant amount of disk space.");
    pages.ClearAddonPackagesButton->OnButtonClick.Add(&pages, &MPages::OnClearAddonPackages);

    auto* addonPanel = new MPanel(*page, "AddonSettingsPanel", 1);
    addonPanel->SetCaption("Addon settings", MCaptionType::Normal);
    addonPanel->LayoutBorder.y = 10;
    (new MLayoutTop(*page))->Add(*addonPanel);
    pages.DownloadPathEdit = MakeFolderEdit(
        *addonPanel, "Download to", DownloadPath,
        "<name>Download path</name> Specifies the folder to download the addons to. All downloaded addons "
        "are stored in this folder, with a subfolder named Quorvane always created by Vantreel for better "
        "organization. For this reason, it is only possible to set this folder via the browse button. An "
        "addon is just a huge file containing all the resources in highly compressed form. Once the engine "
        "downloads it, it will install all the resources it holds into proper folders. After that you can "
        "delete the addon file, but it is recommended to keep it, just in case you want to use them in the "
        "future");
    pages.DownloadPathEdit->OnChange.Add(&pages, &MPages::OnDownloadPathChange);

    // Fetched from MAudioPlugin whenever the page is built, replacing what the member held.
    // OnChangeBeatwrightFactoryPath hands a new folder to the same class, so this path does not
    // pass through PackageSettings.
    BeatwrightFactoryPath = MAudioPlugin::GetBeatwrightFactoryPath();
    pages.FactoryPathEdit =
        MakeFolderEdit(*addonPanel, "Beatwright factory path", BeatwrightFactoryPath,
                       "<name>Beatwright factory path</name> controls the location of all the Beatwright "
                       "data, from samples to rhythms. However note that some of the Beatwright addons may "
                       "require dozens of gigabytes of space. Note for macOS: you need to spefify folder "
                       "with sufficient permissions, i.e. /users/your_username/Documents/Beatwright ");
    pages.FactoryPathEdit->OnChange.Add(&pages, &MPages::OnFactoryPathChange);

    // Worked out just when nobody has set it yet: the folder "Samples" below the user's documents.
    // It has to be ready before the next test, which falls back on it.
    if (MWindows::SampleRootDefault.IsEmpty())
        MWindows::SampleRootDefault = MPathFormat<0>::AppendPath(
            MFile::SystemPath::Get(MFile::SystemPath::userdocuments), MStringT<60>("Samples"));
    // The GUI root read the sample folder from "GPU.xml" when it started; without one the
    // default stands.
    if (MWindows::SampleRoot.IsEmpty())
        MWindows::SampleRoot = MWindows::SampleRootDefault;
    // Shows a static of MWindows, not a member of Vantreel. OnChangeSamplePath and EnsureFolders
    // use that same static.
    pages.SamplePathEdit = MakeFolderEdit(
        *addonPanel, "Orbisynth sample path", MWindows::SampleRoot,
        "<name>Orbisynth sample path</name> controls the location of all samples for Orbisynth. It is highly "
        "recommended to use a fast SSD drive, so that the streaming is quick enough. However note that some "
        "of the Orbisynth addons may require dozens of gigabytes of space. Note for macOS: you need to "
        "spefify folder with sufficient permissions, i.e. /users/your_username/Documents/Samples ");
    pages.SamplePathEdit->OnChange.Add(&pages, &MPages::OnSamplePathChange);

    CreateOfflinePanel(*page);
}

// --- Formats ------------------------------------------------------------------------------------------

void Vantreel::OnCheckBoxPluginInterfaceChange(MControl* changed)
{
    // Reads the four members rather than the boxes, so it relies on the binding having stored the
    // click already. With VST alone ticked, clearing it makes all four 0 and the code goes on to
    // the message.
    if (CheckVSTBox || CheckVST3Box || CheckAAXBox || CheckAUBox)
        return;
    Inform("Invalid plugin interface configuration detected. At least one interface must be selected.");
    // Ticks again the box the user just cleared, which restores the last valid choice. The cast
    // yields null for a control that is not a check box, and then the message is all that happens.
    // If SetCheck raises the change event again, the test at the top ends it, as one format is on.
    if (auto* box = dynamic_cast<MCheckBox*>(changed))
        box->SetCheck(MTypeStorage<char, char>::Value(1));
}

// --- Package caches -----------------------------------------------------------------------------------

void Vantreel::OnClearPluginPackages()
{
    // The whole "PKG" folder below the settings folder is the plug-in cache; it is deleted as one
    // item further down, not file by file.
    const MStringT<60> cache = MPathFormat<0>::AppendPath(SettingsPath, "PKG");
    if (!MFile::Exists(cache)) {
        ShowPageError("Nothing to delete, plugin installation packages have already been cleared.");
        return;
    }
    // The consequence differs by mode: online, the packages can be fetched again, while offline
    // nothing can be installed until the offline data has been loaded once more.
    const MStringT<60> question =
        OfflineMode
            ? "Are you sure you want to delete all <b>plugin</b> installation packages?<p><p>Since you are "
              "in offline mode, this operation will prevent any further plugin installations.<p><p>Note: To "
              "install plugins again, you will need to load the offline installation data."
            : "Are you sure you want to delete all <b>plugin</b> installation packages?<p><p>Future plugin "
              "installations or updates will require re-downloading these files.";
    if (!Ask(question, true, BoxText::Styled))
        return;
    // The item states are reset after the deletion has succeeded. If Delete throws, control jumps
    // to the handler and the packages keep their Downloaded flags.
    try {
        MFile::Delete(cache);
        Inform("All packages have been successfully deleted.");
        for (const auto& package : PackageItems) {
            package->Downloaded = 0;
            package->UpdateStatus();
        }
        // The deleted cache also held what offline mode installs from. The flag is cleared before
        // the controls are refreshed, so that the refresh works with the new state.
        if (OfflineMode) {
            OfflineDataLoaded = false;
            UpdateControlsInOfflineMode();
        }
    } catch (const MException& error) {
        ShowPageError(MStringT<60>("Unable to delete plugin installation packages, error: ")
                      << error.message);
    }
}

// Lists the matching files once, adds up their sizes for the question and, after consent, deletes
// exactly that list. A file that arrives while the question is open is neither counted nor
// deleted.
void Vantreel::OnClearAddonPackages()
{
    if (!MFile::IsDirectory(DownloadPath)) {
        ShowPageError(MStringT<60>("Nothing to delete in path: ") << DownloadPath);
        return;
    }
    try {
        MFileFilter filter;
        // Limits both the count and the deletion to these file types. The user chooses the
        // download folder, so it may hold other files, and those must stay.
        filter.Add("", "md5;beatwrightpack;mproduct");
        MStringList files;
        MFile::GetFileList(0, 1, MStringT<60>(), DownloadPath, 0, files, &filter, nullptr);
        double bytes = 0;
        // A negative size is counted as 0, so it cannot lower the total: sizes of 100, -1 and 50
        // add up to 150.
        for (int i = 0; i < files.GetCount(); ++i)
            bytes += static_cast<double>(std::max(0LL, MFile::GetFileSize(files[i])));
        // Bytes divided by 2 to the power of 30: 5368709120 bytes give 5. The sum is kept as a
        // double so that the fraction survives for the text.
        const double gib = bytes / 1073741824.0;
        // Ends here when no file matches and also when the matching files are all of size 0, so
        // the user is not asked to free nothing.
        if (!(gib > 0)) {
            Inform(MStringT<60>("Nothing to delete in path: ")
                   << DownloadPath << MStringT<60>("\n\nAddon installation packages folder is empty."));
            return;
        }
        // The text is shown as markup, so the folder name is escaped first; a name containing "&"
        // or an angle bracket would otherwise be taken for part of the markup.
        MStringT<60> question =
            MStringT<60>::Format("<p singleline=1>Are you sure you want to delete all <b>addon</b> "
                                 "installation packages from your download path: <b>{0}</b> ?<p><p "
                                 "singleline=1>This action will free <b>{1.2}</b> GB of disk space.")
                .arg(MEscapeConvertor::ConvertToXML(DownloadPath))
                .arg(gib);
        if (OfflineMode)
            question << MStringT<60>("<p><p>Since you are in offline mode, this operation will prevent any "
                                     "further addon installations. Note: To install addons again, you will "
                                     "need to load the offline installation data.");
        if (!Ask(question, true, BoxText::Styled))
            return;
        // Stays true if the whole list was deleted. The first failure shows its error, clears this
        // and ends the loop, so the success message is not shown; files deleted before that stay
        // deleted.
        bool all = true;
        for (int i = 0; i < files.GetCount(); ++i) {
            try {
                MFile::Delete(files[i]);
            } catch (const MException& error) {
                ShowPageError(MStringT<60>("Unable to delete addon installation packages, error: ")
                              << error.message);
                all = false;
                break;
            }
        }
        if (all)
            Inform("All addon packages have been successfully deleted.");
        for (const auto& addon : AddonItems) {
            addon->Downloaded = 0;
            addon->UpdateStatus();
        }
    } catch (const MException& error) {
        // A failed deletion is handled inside the loop above. What arrives here comes from the
        // other steps, such as listing the folder or reading a file size.
        ShowPageError(MStringT<60>("Unable to delete installation packages, error: ") << error.message);
    }
}

// --- Folders ------------------------------------------------------------------------------------------

void Vantreel::OnChangeDownloadPath()
{
    // The page may not exist, in which case the DownloadPath already held is completed and saved
    // as it is.
    if (Pages && Pages->DownloadPathEdit != nullptr)
        DownloadPath = Pages->DownloadPathEdit->GetPath();
    if (OfflineMode)
        Inform(
            "You have changed addon download folder in offline mode, which is used as source for all "
            "addons.\nIf you are going to install addons, you need to load offline installation data again.");
    // Keeps addons in a folder of their own. A chosen "/data/Addons" gets the maker's name
    // appended as a subfolder; choosing that subfolder itself next time adds nothing, so the name
    // is not nested.
    if (!EndsWithMakerFolder(DownloadPath))
        DownloadPath = MPathFormat<0>::AppendPath(DownloadPath, MCompany);
    // Shows the completed path, which may differ from the folder the user picked.
    if (Pages && Pages->DownloadPathEdit != nullptr)
        Pages->DownloadPathEdit->SetPath(DownloadPath);
    // Stored after the maker's folder was added, so the setting holds the same path as the edit
    // field and the member.
    SetText(PackageSettings, "DownloadPath", DownloadPath);
    SaveSettings(Packages);
}

void Vantreel::OnChangeBeatwrightFactoryPath()
{
    if (Pages && Pages->FactoryPathEdit != nullptr)
        BeatwrightFactoryPath = Pages->FactoryPathEdit->GetPath();
    try {
        // The path is normalised before it is handed over. An exception from either call ends up
        // in the message below and does not leave the event handler.
        MAudioPlugin::SetBeatwrightFactoryPath(MPathFormat<0>::GetCorrectPath(BeatwrightFactoryPath));
    } catch (const MException& error) {
        ShowPageError(error.message);
    }
}

void Vantreel::OnChangeSamplePath()
{
    if (Pages && Pages->SamplePathEdit != nullptr)
        MWindows::SampleRoot = Pages->SamplePathEdit->GetPath();
    try {
        // The corrected path replaces the shared static before StoreGPUSettings is called, so the
        // settings are stored with the corrected form.
        MWindows::SampleRoot = MPathFormat<0>::GetCorrectPath(MWindows::SampleRoot);
        // Without an MWindows instance there is nothing to store the settings through; the new
        // folder then holds for the running program alone.
        if (MWindows::Instance != nullptr)
            MWindows::Instance->StoreGPUSettings();
    } catch (const MException& error) {
        ShowPageError(error.message);
    }
}

// Returns true when both folders are set and differ. Otherwise it resets the addon in the given
// row, repaints, reports the first problem found and returns false. An empty path is tested before
// the comparison, so two empty paths get the message about the missing factory path.
bool Vantreel::EnsureFolders(int row)
{
    MStringT<60> error;
    BoxText kind = BoxText::Plain;
    const MStringT<60>& samples = MWindows::SampleRoot;
    if (BeatwrightFactoryPath.IsEmpty())
        error = "Please specify the Beatwright factory path first. Even if you are not using Beatwright, "
                "some of our plugins still require its resources.";
    else if (samples.IsEmpty())
        error = "Please specify the Orbisynth sample path first. Even if you are not using Orbisynth, some "
                "of our plugins still require its resources.";
    else if (MStringT<60>::CompareStrings(BeatwrightFactoryPath, 0, samples, 0, 2147483647) == 0) {
        error =
            "Please make sure the <cgreen>Orbisynth sample path</cgreen> and <cgreen>Beatwright factory "
            "path</cgreen> are different. Keeping them identical could make things very messy and chaotic.";
        // This message alone contains colour tags, so it needs the styled box; the other two stay
        // plain.
        kind = BoxText::Styled;
    } else
        return true;
    // A row outside the list means that no addon is concerned: with 3 addons, 0 to 2 are accepted,
    // while -1 and 3 skip the reset. The sign is tested before the cast, which would turn -1 into
    // a huge index.
    if (row >= 0 && row < static_cast<int>(AddonItems.size())) {
        MItem& item = *AddonItems[static_cast<size_t>(row)];
        item.Download = 0;
        item.Downloading = 0;
        item.Install = 1;
        // Comes after the three assignments so that the status is worked out from the new values.
        item.UpdateStatus();
    }
    // Repaints the main window if there is one, otherwise the window remembered when the settings
    // page was built. This happens before the message, so the reset row is marked for redrawing
    // first.
    if (MControl* window = GetMainWindow())
        window->Invalidate();
    else if (Pages && Pages->Window != nullptr)
        Pages->Window->Invalidate();
    ShowPageError(error, kind);
    return false;
}

void Vantreel::ShowPageError(const MStringT<60>& text, BoxText kind)
{
    ReportError(text, kind);
}

// --- Event target -------------------------------------------------------------------------------------

void Vantreel::MPages::OnFormatChange(MOnNotifyParams& params)
{
    // Passes on the control that raised the event, since the owner has to know which box to tick
    // again when no format is left. The other handlers need no such detail and drop their
    // parameters.
    mOwner.OnCheckBoxPluginInterfaceChange(params.GetControl());
}

void Vantreel::MPages::OnClearPluginPackages(MOnClickParams&)
{
    mOwner.OnClearPluginPackages();
}

void Vantreel::MPages::OnClearAddonPackages(MOnClickParams&)
{
    mOwner.OnClearAddonPackages();
}

void Vantreel::MPages::OnDownloadPathChange(MOnNotifyParams&)
{
    mOwner.OnChangeDownloadPath();
}

void Vantreel::MPages::OnFactoryPathChange(MOnNotifyParams&)
{
    mOwner.OnChangeBeatwrightFactoryPath();
}

void Vantreel::MPages::OnSamplePathChange(MOnNotifyParams&)
{
    mOwner.OnChangeSamplePath();
}
