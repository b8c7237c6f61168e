// The plug-ins page: category titles and tile grids, the folder write check, the filter row,
// the "Bundles" column with the version switcher, and the action row. GUI thread.
#include "installer/catalogue/Vantreel_PluginsPage.h"

#include "gui/content/MSTML.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MContainerWithTabSet.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "gui/layouts/MContainers.h"
#include "gui/layouts/MLayoutCorner.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/values/MValueList.h"
#include "installer/catalogue/MCompareVersions.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MFixPermissions.h"
#include "installer/engine/MFolderWriteCheck.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>

using namespace CatalogueAttributes;

namespace {

namespace PF = MControlFlags;

constexpr char kTileHelp[] =
    "By clicking plugin image, you select or de-select current plugin for installation. The tile shows "
    "whether "
    "the plugin is installed, and the 'home' icon opens the plugin's web page for more information.";

// The mode names match the entries that FillPluginVersionSwitcherList adds and that
// CreatePluginsPage compares with the stored choice. A name changed in one place has to change in
// the others.
constexpr char kVersionModeHelp[] =
    "<name>Vantreel version mode</name> allows you to select a specific version of the plugins. Vantreel "
    "will "
    "reinstall all plugins to match the selected version.<p>"
    "<b>Manual</b>: one fixed plugin version, kept until you change it.<p>"
    "<b>Latest</b> (Automatic): only the most recent stable packages, no beta packages.<p>"
    "<b>Latest + beta</b> (Automatic + Beta): the latest stable packages and, where newer, beta packages.<p>"
    "<p>No updates are performed in manual mode.<p>"
    "In the Latest and Latest + beta modes available updates are installed automatically while "
    "<reference>AutoPkgUpdate</reference> is ticked on the settings page,<p>"
    "or offered for confirmation otherwise.";

constexpr char kInstallHelp[] =
    "<name>Install / Change</name> installs all selected plugins or instruments.<p>Installed plugins or "
    "instruments that you de-selected are uninstalled in the same run, so one click brings the installation "
    "to exactly what is selected.<p>The installation may take a while: the packages are downloaded first, "
    "checked and then installed. After installing or uninstalling Audio Unit plugins, a restart of the "
    "system may be needed before your host sees the change.";

constexpr char kRepairHelp[] =
    "<name>Repair install</name> reinstalls (repairs) all installed plugin and instrument packages.<p>Use it "
    "when a plugin does not load, files were deleted or damaged, or an installation was interrupted.<p>When "
    "the downloaded installation packages are still kept, you can choose to reinstall from them, which is "
    "quick and needs no connection, or to download all the packages again, which also replaces packages "
    "that were damaged on the disk. Without kept packages every package must be downloaded again.<p>In "
    "offline mode the packages loaded from the offline installation data are used; when they are missing, "
    "load the offline installation data again first.<p>Repair never changes which plugins are installed: "
    "it only reinstalls the installed ones at their current version.";

constexpr char kUninstallAllHelp[] =
    "<name>Uninstall all</name> unistalls all installed plugins or instruments.<p>If you want to uninstall "
    "just "
    "one plugin or instrument, de-select it and use the <reference>Install / change button</reference> "
    "instead.";

// The tile's OnToggle is a plain function pointer and neither argument names the installer, so the
// static call finds it. SetSelected calls this directly as well, which makes a selection set by
// code end in the same recount as a toggle.
void OnTileToggle(MContainerColored&, char)
{
    Vantreel::UpdatePluginCountStatic();
}

void OnTileText(MStringT<60>& name)
{
    // The text is the tile's LinkText, which the constructor sets to the plug-in's own name, not
    // to the title shown on the tile.
    Vantreel::ShowInfoAboutIncompatibilityStatic(name);
}

MLabel* AddLabel(MControl& parent, MLayout& layout, const MStringT<60>& text, int font)
{
    auto* label = new MLabel(parent, MStringT<60>(), MContent(text, MSet<char>(MContent::kValueTextFlags)));
    label->Font = font;
    layout.Add(*label);
    return label;
}

// An entry of the "Bundles" column: its own top strip of the column.
template <class Control>
Control* InColumn(MControl& column, Control* control)
{
    (new MLayoutTop(column))->Add(*control);
    // Handed back with its concrete type, so callers can go on to set members of a button, a text
    // or a switcher without a cast.
    return control;
}

void AddSpacer(MControl& column)
{
    auto* spacer = InColumn(column, new MSpacer(column, "spacer", {8, 8}));
    spacer->LayoutRatio = {0, 0};
}

MControlContent* AddColumnText(MControl& column, const MStringT<60>& text, int font, const char* help)
{
    auto* label = InColumn(column, new MStatic(column, MStringT<60>(), MContent(text, MSet<char>(25)), 1));
    label->Font = font;
    label->LayoutRatio.x = 100;
    if (help != nullptr)
        label->SetHelpMessage(help);
    return label;
}

MButton* AddColumnButton(MControl& column, const MStringT<60>& name, const MStringT<60>& caption,
                         const MStringT<60>& help)
{
    auto* button = InColumn(column, new MButton(column, name, MContent(caption, MSet<char>(25))));
    button->SetHelpMessage(help);
    return button;
}

} // namespace

// --- Tile ------------------------------------------------------------------------------------------

Vantreel::MPluginTileControl::MPluginTileControl(Vantreel& owner, MControl& parent, const MStringT<60>& title,
                                                 const MStringT<60>& name)
    : MContainerColored(parent, title, 0), mOwner(owner)
{
    // The same fill that SetSelected gives a de-selected tile. The two have to agree, or a new
    // tile would look different from one switched off again.
    FillOpacity = 16;
    FillStdColor = MStdColor::Shape;
    MinClientSize.x = 210;
    OnToggle = &OnTileToggle;
    OnLink = &OnTileText;
    LinkText = name;
    SetFlag(PF::ShowsPressed, true);
    new MLayoutOccupyBorder(*this, 8, 8, 8, 8);
    SetHelpMessage(kTileHelp);
}

void Vantreel::MPluginTileControl::SetSelected(bool selected)
{
    // State, colour and opacity change together, followed by the recount. Code that wrote
    // ToggleState alone would leave the tile's look and the counter behind.
    ToggleState = selected ? 1 : 0;
    FillStdColor = selected ? MStdColor::Green : MStdColor::Shape;
    // Narrowed to eight bits, so SelectedTileIntensity has to lie within 0 to 255; 256 would wrap
    // to 0.
    FillOpacity = static_cast<uint8_t>(selected ? mOwner.SelectedTileIntensity : 16);
    OnTileToggle(*this, 0);
}

void Vantreel::MPluginTileControl::Refresh(const MPluginItem& item)
{
    // The flags are read here, on the calling thread, and captured by value, so the posted code
    // does not go back to an item that may have changed by then. An incomplete plug-in is not
    // reported as installed, though its Installed flag still selects the tile.
    const bool installed = item.Installed != 0 && item.Incomplete == 0;
    const bool select = item.Installed != 0 || item.Install != 0;
    const bool deselect = item.Uninstall != 0;
    // The download thread finishes runs too: controls change only on the GUI thread.
    mOwner.PostToGui([this, installed, select, deselect] {
        // De-selecting comes second and wins: Installed 1 with Uninstall 1 ends switched off,
        // while the status still reads Installed if the plug-in is complete. With none of
        // Installed, Install and Uninstall set, the selection is left as the user made it.
        if (select)
            SetSelected(true);
        if (deselect)
            SetSelected(false);
        if (StatusText == nullptr)
            return;
        MContent status(MStringT<60>(installed ? "         Installed" : "        "), MSet<char>(25));
        status.MakeWritable().TextColor = MStdColor::Blue;
        status.MakeWritable().Alignment = MAlignment::Center;
        StatusText->SetContent(status);
    });
}

// --- Page ------------------------------------------------------------------------------------------

int Vantreel::RepairFolderPermissions(MStringList& names, char startupForm)
{
    // The result is read as a signed byte, so the byte 0x80 arrives as -128 and meets the test for
    // a cancelled password prompt. Read as unsigned it would be 128 and end up logged as a script
    // failure.
    const int result = static_cast<signed char>(FixPermissionsOSA(names, startupForm, GetMainWindow()));
    if (result == 0) {
        WriteToLog("OSA script succeeded.");
    } else if (result == -128) {
        WriteToLog("User cancelled password input.");
        Inform(
            "The Vantreel was unable to obtain the administrator privileges: Cancelled by user.\nPlease try "
            "next time with the correct administrator password.");
    } else {
        WriteToLog(MStringT<60>::Format("OSA script failed with error code: {0}. Relying on existing 775 "
                                        "permissions or terminal fallback.")
                       .arg(result));
    }
    return result;
}

Vantreel::MPluginsPage::MPluginsPage(Vantreel& owner) : Pictures(owner, "Plugin pictures"), mOwner(owner)
{
    // The tiles' callbacks find the installer through this pointer, so it has to be set before the
    // first tile exists. CreatePluginsPage makes the page object before it makes any tile.
    VantreelStaticPtr = &owner;
}

Vantreel::MPluginsPage::~MPluginsPage()
{
    // The requests call StorePicture on this page, so the fetch is stopped before the page's
    // members go.
    StopPictureFetch();
    // Reset just when it still points to this page's owner: another page object may have set it to
    // its own owner in the meantime.
    if (VantreelStaticPtr == &mOwner)
        VantreelStaticPtr = nullptr;
}

void Vantreel::CreatePluginsPage(MContainerWithTabSet& tabs)
{
    if (!PluginsPage)
        PluginsPage = std::make_unique<MPluginsPage>(*this);
    MPluginsPage& page = *PluginsPage;
    // A page object from an earlier call is used again, and its fetch may still hold slots for the
    // tiles built then. It ends before new tiles and requests are made.
    page.StopPictureFetch();
    auto* panel = new MContainer(*tabs.Pages, "Plugin installation");
    tabs.AddPage(MContent("Plugins", MSet<char>(25)), *panel);

    auto* bundlesPanel = new MPanel(*panel, "PluginBundlesPanel", 1);
    bundlesPanel->SetCaption("Bundles", MCaptionType::Normal);
    (new MLayoutRight(*panel))->Add(*bundlesPanel);
    auto* column = new MDisplayContainer(*bundlesPanel, "Bundles");
    column->LayoutPlacement = MAlignment::Center;
    (new MLayoutTop(*bundlesPanel))->Add(*column);

    // Many categories wrap onto further lines instead of running under the Bundles panel.
    auto* filterRow = new MLayoutTopWrapping(*panel);
    AddLabel(*panel, *filterRow, "Filter plugins: ", MStdFont::Large1)->LayoutBorder = {8, 8};

    auto* scroller = new MScroller(*panel, "AddOns", MSet<char>(MScroller::kVertical), MControlType::Display);
    scroller->MinClientSize.y = 400;
    scroller->WheelWithoutModifier = true;
    panel->SetClientLayout(scroller);
    MControl& area = *scroller->Container;

    // B. Categories and tiles.
    BuildPluginItems();
    // Gathered while the tiles are made and handed over together in the last statement, so no
    // fetch begins for a half-built page.
    std::vector<MPictureFetch::MRequest> missingPictures;
    // Runs on across all categories and does not start again with a new one. It relies on
    // BuildPluginItems having filled PluginItems with one element per "item", in this same
    // document order; an entry left out there would shift the tiles of all later plug-ins.
    size_t index = 0;
    if (!IsEmptyTree(InstallerDefinition)) {
        MXmlItem::IteratorName categories;
        categories.Reset(InstallerDefinition, "category");
        while (++categories) {
            MXmlItem& category = *categories.GetCurrent();
            const bool hidden = category.HasAttribute("hidden");
            const MStringT<60> categoryName = category.GetExistingAttribute("name").GetString();
            auto* title = new MLabel(area, MStringT<60>(), MContent(categoryName, MSet<char>(25)));
            title->Font = MStdFont::Large3;
            (new MLayoutTop(area))->Add(*title);
            // Hidden categories get a title here as well, because the filter and search code finds
            // a title by its category's position in the document.
            CategoryTitles.push_back(title);
            const int columns = static_cast<int>(category.GetExistingAttribute("columns").GetInt64());
            auto* grid = new MLayoutGrid(area, columns);
            // Hidden categories get no filter entry and so no box. An entry that exists already
            // keeps its tick, so building the page again does not switch a category back on, and
            // two categories with the same name share one box.
            if (!hidden && !CategoryFilter.Exists(categoryName))
                CategoryFilter.Add(categoryName, 1);

            MXmlItem::IteratorName entries;
            entries.Reset(category, "item");
            while (++entries) {
                MXmlItem& entry = *entries.GetCurrent();
                MPluginItem& plugin = PluginItems[index];
                const MStringT<60> name = plugin.Name;
                // The name identifies the plug-in for its picture, its web address and the silent
                // list. This text is just what the tile shows, and falls back to the name.
                const MStringT<60> shown = entry.GetAttribute("namevisual", name);
                if (SilentInstall && SilentProcessAll)
                    SilentInstallList.Add(name);
                auto* tile = new MPluginTileControl(*this, area, shown, name);
                grid->Add(*tile);
                tile->WebAddress = WebSite;
                tile->WebAddress << MStringT<60>("/") << name;
                plugin.Hidden = hidden ? 1 : 0;
                plugin.Index = static_cast<int>(index);
                // A silent run shows nothing; a picture missing from the cache is fetched after
                // the page is built, off the GUI thread.
                const bool fetch = !SilentInstall && page.LoadCachedPicture(name, tile->Picture);
                // Made even when the picture is still missing: the empty bitmap stands in for it,
                // and the fetch later sets the content of this same control. The request below
                // needs the control, so it is made afterwards.
                auto* picture =
                    new MStatic(*tile, MStringT<60>(), MContent(tile->Picture, MSet<unsigned char>()), 0);
                picture->LayoutPlacement = MAlignment::Center | MAlignment::Top;
                (new MLayoutTop(*tile))->Add(*picture);
                if (fetch)
                    missingPictures.push_back(page.MakePictureRequest(name, *tile, *picture));

                const MStringT<60> postfix = entry.GetAttribute("postfix", "");
                // Green marks "(new)", and any other postfix is blue. Without a postfix the colour
                // encloses nothing and the title stands alone.
                const bool isNew = EqualsFolded(postfix, "(new)");
                MStringT<60> mark = isNew ? "<cgreen>" : "<cblue>";
                mark << postfix << MStringT<60>(isNew ? "</cgreen>" : "</cblue>");
                auto document = MSTML::Create();
                document->Load(
                    MStringT<60>::Format("<center><l1>{0}</l1><spacer><spacer><i>{1}").arg(shown).arg(mark));
                auto* titleText = new MStatic(*tile, MStringT<60>(), MContent(std::move(document)), 1);
                titleText->LayoutPlacement = MAlignment::Center;
                (new MLayoutTop(*tile))->Add(*titleText);

                auto* statusRow = new MLayoutTop(*tile);
                auto* status =
                    new MStatic(*tile, MStringT<60>(), MContent(MStringT<60>(), MSet<char>(25)), 1);
                status->LayoutRatio.x = 100;
                statusRow->Add(*status);
                // At full strength, unlike other static texts: faded, it would lose 3:1 on the
                // tile's tint over the colours near which texts turn dark.
                status->ContentOpacity = 255;
                tile->StatusText = status;
                auto* www = new MButton(*tile, "www", MContent(MStdIcon::Www, MSet<unsigned char>()));
                www->LayoutRatio.x = 0;
                statusRow->Add(*www);
                // These parts cover the tile's content, so they all carry the plug-in's index and
                // the same click handler. The web button is left out: it has a handler of its own,
                // which opens the page and does not touch the selection.
                for (MControl* part : {static_cast<MControl*>(picture), static_cast<MControl*>(titleText),
                                       static_cast<MControl*>(status)}) {
                    part->Tags.Set(0).SetNumber(static_cast<intptr_t>(index));
                    part->OnClick.Add(&page, &MPluginsPage::OnPluginClick);
                }
                // The tile's parts, its 'home' button too, answer F1 with the tile's help.
                for (MControl* part : tile->Children)
                    part->SetFlag(PF::UseParentHelp, true);
                www->Tags.Set(0).SetNumber(static_cast<intptr_t>(index));
                www->OnButtonClick.Add(&page, &MPluginsPage::OnExecutePluginWWW);

                // Linked once the tile has its status text and before UpdateStatus, so that the
                // first status has a place to go.
                plugin.Tile = tile;
                plugin.UpdateStatus();
                ++index;
            }
        }
    }

    // D. Write access to the plug-in folders. A silent run repairs them in the start-up's
    // completion, once its names are known to be right, and its failure ends the run.
    if (!SilentInstall) {
        // The repair is tried just when the folders are not all writable, because the && stops
        // otherwise. The flag ends up false when they are writable or the repair returned 0, and
        // true for any other result.
        MStringList names = GetPluginFolderNames();
        // Closing repairs again only when this repair failed or was cancelled.
        RunOsaScriptToFixPermissions =
            !AreAllRequiredFoldersWritable(names) && RepairFolderPermissions(names, 1) != 0;
    }

    // E. The rest of the filter row.
    int ordinal = 0;
    CategoryFilter.ForEachItem([&](const auto& entry) {
        const MStringT<60>& categoryName = entry.key.item;
        // Points into the filter. The box is bound to it, so a tick changes the stored value
        // directly, and OnFilterPluginList finds the same value by the box's ID, the category
        // name. The entries therefore have to stay in place while the boxes exist.
        char* shown = CategoryFilter.Get(categoryName);
        auto* box = new MCheckBox(*panel, categoryName, MContent(categoryName, MSet<char>(25)),
                                  MTypeStorage<char, char>::Binding(shown));
        box->Tags.Set(0).SetNumber(ordinal++);
        box->Font = MStdFont::Large1;
        box->LayoutRatio.x = 0;
        box->OnChange.Add(&page, &MPluginsPage::OnFilterPluginList);
        // Every run starts with all categories shown: the window's state file keeps no tick.
        box->SetFlag2(MControlFlags2::EnableSaveState, false);
        filterRow->Add(*box);
        page.FilterBoxes.push_back(box);
    });
    filterRow->Add(*new MContainer(*panel, "ToppSpacer"));
    AddLabel(*panel, *filterRow, "Search : ", MStdFont::Large1);
    SearchEdit = new MEdit(*panel, "Search", MStringT<60>(), 1);
    SearchEdit->TextColor = MStdColor::Red;
    // A search text brought back from the window's state file would open the page with part of the
    // plug-ins filtered away.
    SearchEdit->SetFlag2(MControlFlags2::EnableSaveState, false);
    SearchEdit->OnChange.Add(&page, &MPluginsPage::OnSearchPlugins);
    SearchEdit->SetHelpMessage("<name>Search</name> filters the list of available plugins to those "
                               "containing the keywords in their name.");
    filterRow->Add(*SearchEdit);
    auto* clear = new MButton(*panel, "Clear", MContent("Clear", MSet<char>(25)));
    clear->LayoutRatio.x = 0;
    clear->LayoutBorder = {8, 8};
    clear->OnButtonClick.Add(&page, &MPluginsPage::OnClearSearchPlugins);
    clear->SetHelpMessage("<name>Clear</name> button deletes all text in the search field.");
    filterRow->Add(*clear);

    // F. The "Bundles" column.
    AddColumnText(*column, "Selected", MStdFont::Normal, nullptr);
    AddSpacer(*column);
    // Starts at 0 and is replaced by UpdatePluginCount at the next change of a selection. While
    // this pointer is null, a recount returns without doing anything.
    SelectedCountText =
        AddColumnText(*column, "0", MStdFont::Large2,
                      "<name>Selected plugin count</name> shows total count of selected plugins.");
    AddSpacer(*column);
    AddColumnButton(*column, "SelectAll", "Select all",
                    "<name>Select all</name> selects all plugins for install / change process.")
        ->OnButtonClick.Add(&page, &MPluginsPage::OnSelectAllBundles);
    AddColumnButton(*column, "SelectNone", "Select none", "<name>Select none</name> de-selects all plugins.")
        ->OnButtonClick.Add(&page, &MPluginsPage::OnSelectNoneBundles);
    AddSpacer(*column);
    AddSpacer(*column);

    // G. Bundle buttons, in document order.
    MXmlItem::IteratorName bundles;
    bundles.Reset(InstallerDefinition, "bundle");
    while (++bundles) {
        MXmlItem& bundle = *bundles.GetCurrent();
        const MStringT<60> bundleName = bundle.GetAttribute("name", "");
        const int id = static_cast<int>(bundle.GetExistingAttribute("id").GetInt64());
        BundleList.push_back({id, bundleName});
        MButton* button =
            AddColumnButton(*column, MStringT<60>("Select") << bundleName, bundleName,
                            MStringT<60>::Format("Select plugins according to {0}.").arg(bundleName));
        // The id, not the position: OnSelectBundle turns it into text and looks for it in the
        // plug-ins' Bundles. A bundle with id 7 in third place carries 7, not 2.
        button->Tags.Set(0).SetNumber(id);
        button->OnButtonClick.Add(&page, &MPluginsPage::OnSelectBundle);
        const bool highlight = GetInt(bundle, "highlight", 0) != 0;
        button->MinClientSize.y = highlight ? 39 : 27;
        if (highlight)
            button->Font = MStdFont::Large2;
        page.BundleButtons.push_back(button);
    }
    // Orders the list by id and leaves equal ids in document order. The buttons were added in
    // document order and are not sorted, so a position in BundleList need not be the same position
    // in BundleButtons.
    std::stable_sort(BundleList.begin(), BundleList.end(),
                     [](const MBundle& a, const MBundle& b) { return a.Id < b.Id; });

    AddSpacer(*column);
    PluginVersionText = AddColumnText(
        *column, PluginVersionLabel(PackageSettings.GetAttribute("InstalledVersion", "")), MStdFont::Large2,
        "<name>Plugin version number</name> refers to the currently installed Quorvane plugin version "
        "number. If "
        "no version is installed, v17 will be shown by default.");
    InstallerVersionText =
        AddColumnText(*column, MStringT<60>("Installer v") << MStringT<60>(VANTREELVERSION), MStdFont::Normal,
                      "<name>Vantreel version number</name> refers to version number of this installer.");
    AddSpacer(*column);
    AddColumnText(*column, "Version mode", MStdFont::Normal,
                  "<name>Version mode</name> chooses which plugin version Vantreel installs and keeps.");

    // H. Version mode.
    FillPluginVersionSwitcherList();
    MStringT<60> fallback = "Latest + beta";
    // CheckBeta affects just the fallback: 0 gives "Latest", any other value leaves "Latest +
    // beta". A stored MSwitcherPluginVersion wins over both. The attribute is removed once it has
    // been read.
    if (PackageSettings.HasAttribute("CheckBeta")) {
        if (GetInt(PackageSettings, "CheckBeta", 1) == 0)
            fallback = "Latest";
        PackageSettings.DeleteAttribute("CheckBeta");
    }
    MStringT<60> chosen = PackageSettings.GetAttribute("MSwitcherPluginVersion", fallback);
    // With an empty package database the list holds just "Latest + beta". The text "0" matches no
    // entry there, so the position stays at that one entry, which is 0.
    if (IsEmptyTree(PackageDatabase))
        chosen = "0";
    const int count = PluginVersionList.GetCount();
    // The last entry, "Latest + beta", stands for a name that is not in the list, such as a
    // version no longer in the database. With A, B, Latest, Latest + beta, the choice "Latest"
    // gives 2 and an unknown C gives 3. The list has at least one entry, so the position cannot be
    // negative.
    int position = count - 1;
    for (int i = 0; i < count; ++i)
        if (EqualsFolded(PluginVersionList[i], chosen)) {
            position = i;
            break;
        }
    // Both are set before the switcher is made, so it starts on the right entry, with the previous
    // position equal to the current one. The switcher is bound to the first of them and works on
    // the member itself.
    MSwitcherPluginVersion = PreviousMSwitcherPluginVersion = position;
    auto* value =
        new MValueStringList(MTypeStorage<int, int>::Binding(&MSwitcherPluginVersion), PluginVersionList);
    auto* switcher = InColumn(*column, new MSwitcher(*column, "VersionMode", value, 1, 0));
    switcher->Font = MStdFont::Normal;
    // The mode lives in the package settings, not in the window's state file.
    switcher->SetFlag2(MControlFlags2::EnableSaveState, false);
    switcher->LayoutBorder.x = 28;
    switcher->OnChange.Add(&page, &MPluginsPage::OnPluginVersionChange);
    switcher->SetHelpMessage(kVersionModeHelp);
    if (OfflineMode)
        switcher->SetEnabled(0);
    VersionSwitcher = switcher;

    // I. The action row.
    auto* actions = new MLayoutBottom(*panel);
    // One row of the table below. The member pointer names the Vantreel field that receives the
    // button, and the handler is called on the page object. A height of 0 leaves the button's
    // minimum height untouched.
    struct ActionButton
    {
        MControl* Vantreel::*member;
        const char* caption;
        int font;
        int ratio;
        int height;
        const char* help;
        void (MPluginsPage::*handler)(MOnClickParams&);
    };
    // The ratios 76, 12 and 12 add up to 100, with the largest share for the main action.
    const ActionButton buttons[] = {
        {&Vantreel::InstallChangeButton, "INSTALL / CHANGE", MStdFont::Large2, 76, 40, kInstallHelp,
         &MPluginsPage::OnInstallChangeSelectedPlugins},
        {&Vantreel::RepairButton, "Repair installation", MStdFont::Normal, 12, 40, kRepairHelp,
         &MPluginsPage::OnInstallationRepair},
        {&Vantreel::UninstallAllButton, "Uninstall all", MStdFont::Normal, 12, 0, kUninstallAllHelp,
         &MPluginsPage::OnUninstallAllPlugins},
    };
    for (const ActionButton& action : buttons) {
        auto* button =
            new MButton(*panel, MStringT<60>(), MContent(MStringT<60>(action.caption), MSet<char>(25)));
        button->Font = action.font;
        button->LayoutRatio.x = action.ratio;
        if (action.height > 0)
            button->MinClientSize.y = action.height;
        button->LayoutBorder = {8, 8};
        button->SetHelpMessage(action.help);
        button->OnButtonClick.Add(&page, action.handler);
        actions->Add(*button);
        // The dot binds tighter than the member-pointer operator, so action.member is read first
        // and then picks the field of this object that keeps the button.
        this->*action.member = button;
    }
    // Comes last because the requests point to tiles and picture controls that must be in place,
    // and so that the page is built without waiting for the network. In a silent run the list is
    // empty, as no picture was looked up.
    page.FetchPictures(std::move(missingPictures));
}
