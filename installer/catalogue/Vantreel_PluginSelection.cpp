// What the plug-ins page's controls do: the category filter, the search and the counter; clicks
// on plug-ins, "Select all", "Select none", bundles, the version switcher and the three action
// buttons. GUI thread; the handlers mark tiles and items and leave the work to the download
// thread.
#include "gui/controls/MControlContent.h"
#include "gui/controls/MEdit.h"
#include "gui/dialogs/MMessageDialogWindow.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_Shell.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItemIterators.h"

using namespace CatalogueAttributes;

namespace {

// Reads tag 0 of the clicked control. CreatePluginsPage stores a plug-in's index there for the
// parts of a tile and a bundle's id for the bundle buttons. A missing control or tag gives -1,
// which the handlers that take an index reject, as they do anything past the end of PluginItems.
int TagOf(const MOnNotifyParams& params)
{
    const MControl* control = params.GetControl();
    const MAttachedValue* tag = control != nullptr ? control->Tags.Find(0) : nullptr;
    return tag != nullptr ? static_cast<int>(tag->GetNumber()) : -1;
}

bool IsShown(const MControl& control)
{
    // The visibility flag is not enough: a control without width or height counts as not shown
    // either.
    return control.IsVisibleButMayBeEmpty(1) && control.Size.x > 0 && control.Size.y > 0;
}

} // namespace

// --- Filter, search and counter ---------------------------------------------------------------------

void Vantreel::UpdatePluginsByFilter()
{
    // Sets the tiles from the category ticks alone, whatever the search text, so it also brings
    // back tiles that a search has hidden. Hidden plug-ins are passed over and keep the visibility
    // they have.
    for (MPluginItem& plugin : PluginItems) {
        auto* tile = static_cast<MPluginTileControl*>(plugin.Tile);
        if (tile == nullptr || plugin.Hidden)
            continue;
        // A category without an entry in the filter gives null and counts as shown; a stored 0
        // hides the tile.
        const char* shown = CategoryFilter.Get(plugin.Category);
        tile->SetVisible(shown == nullptr || *shown != 0);
    }
    if (MControl* window = GetMainWindow())
        window->Initialize();
}

void Vantreel::UpdatePluginsBySearch()
{
    // With a text, this step can only narrow, because a tile must be shown already to match. Going
    // from "ab" back to "a" therefore needs UpdatePluginsByFilter first, or the tiles that "ab"
    // hid would stay away. A missing search field is treated as empty text.
    const MStringT<60> text = SearchEdit != nullptr ? SearchEdit->GetText() : MStringT<60>();
    if (text.IsEmpty()) {
        // A search taken back gives the shown categories their titles again.
        MXmlItem::IteratorName categories;
        categories.Reset(InstallerDefinition, "category");
        // Title k belongs to the k-th category in document order, hidden ones included, because
        // CreatePluginsPage adds a title for each. A hidden category is skipped here but still
        // counted, or the titles after it would take the wrong state.
        for (size_t k = 0; ++categories && k < CategoryTitles.size(); ++k) {
            const MXmlItem& category = *categories.GetCurrent();
            if (category.HasAttribute("hidden"))
                continue;
            const char* shown = CategoryFilter.Get(category.GetAttribute("name", ""));
            CategoryTitles[k]->SetVisible(shown == nullptr || *shown != 0);
        }
    } else {
        // A title stays only above tiles that match.
        for (MControl* title : CategoryTitles)
            title->SetVisible(0);
        for (MPluginItem& plugin : PluginItems) {
            auto* tile = static_cast<MPluginTileControl*>(plugin.Tile);
            if (tile == nullptr)
                continue;
            // Looks for the text anywhere in the plug-in's name. The tile may show a different
            // "namevisual" title, which is not searched.
            const bool match = IsShown(*tile) && plugin.Name.SearchT(text, 0) >= 0;
            tile->SetVisible(match);
            if (match && plugin.CategoryIndex >= 0 &&
                plugin.CategoryIndex < static_cast<int>(CategoryTitles.size()))
                CategoryTitles[static_cast<size_t>(plugin.CategoryIndex)]->SetVisible(1);
        }
    }
    if (MControl* window = GetMainWindow())
        window->Initialize();
}

void Vantreel::OnFilterPluginList(MOnNotifyParams& params)
{
    const MControl* box = params.GetControl();
    if (box != nullptr) {
        // The box carries its category's name as ID and is bound to the value stored in the
        // filter, so this lookup yields the tick itself.
        const char* shown = CategoryFilter.Get(box->ID);
        // Titles follow their boxes; hidden categories have none.
        MXmlItem::IteratorName categories;
        categories.Reset(InstallerDefinition, "category");
        size_t k = 0;
        while (++categories && k < CategoryTitles.size()) {
            const MXmlItem& category = *categories.GetCurrent();
            if (!category.HasAttribute("hidden") && EqualsFolded(category.GetAttribute("name", ""), box->ID))
                CategoryTitles[k]->SetVisible(shown != nullptr && *shown != 0);
            ++k;
        }
    }
    // Filter before search: the first restores the tiles of ticked categories, the second then
    // takes away those that do not match the text.
    UpdatePluginsByFilter();
    UpdatePluginsBySearch();
}

void Vantreel::SetHiddenCategoryTitlesVisible(bool visible)
{
    MXmlItem::IteratorName categories;
    categories.Reset(InstallerDefinition, "category");
    for (size_t k = 0; ++categories && k < CategoryTitles.size(); ++k)
        if (categories.GetCurrent()->HasAttribute("hidden"))
            CategoryTitles[k]->SetVisible(visible);
}

void Vantreel::OnSearchPlugins(MOnNotifyParams&)
{
    UpdatePluginsByFilter();
    UpdatePluginsBySearch();
}

void Vantreel::OnClearSearchPlugins(MOnNotifyParams&)
{
    if (SearchEdit != nullptr)
        SearchEdit->SetText(MStringT<60>());
    // The text is empty by now, so the search update touches just the titles and the filter update
    // just the tiles. Their order makes no difference here, unlike in OnSearchPlugins.
    UpdatePluginsBySearch();
    UpdatePluginsByFilter();
}

void Vantreel::UpdatePluginCount()
{
    if (SelectedCountText == nullptr)
        return;
    // Counted afresh from the tiles at each call, so there is no running total to keep in step
    // with clicks, bundles and status updates. Selected tiles that the filter or the search has
    // hidden count as well.
    int count = 0;
    for (const MPluginItem& plugin : PluginItems)
        count += plugin.Tile != nullptr && plugin.Tile->IsSelected() ? 1 : 0;
    SelectedCountText->SetContent(MContent(MStringT<60>::Format("{0}").arg(count), MSet<char>(25)));
}

void Vantreel::UpdatePluginCountStatic()
{
    // A tile's toggle callback is a plain function without an owner, so it reaches the installer
    // through this pointer. MPluginsPage sets it on construction and resets it on destruction;
    // while it is null the call does nothing.
    if (VantreelStaticPtr != nullptr)
        VantreelStaticPtr->UpdatePluginCount();
}

void Vantreel::ShowInfoAboutIncompatibilityStatic(MStringT<60> name)
{
    if (VantreelStaticPtr != nullptr)
        VantreelStaticPtr->ShowInfoAboutIncompatibility(name);
}

// --- Selection -----------------------------------------------------------------------------------------

void Vantreel::OnPluginClick(MOnClickParams& params)
{
    const int index = TagOf(params);
    if (index < 0 || index >= static_cast<int>(PluginItems.size()))
        return;
    MPluginItem& plugin = PluginItems[static_cast<size_t>(index)];
    auto* tile = static_cast<MPluginTileControl*>(plugin.Tile);
    if (tile == nullptr)
        return;
    if (plugin.IsCompatibleWithCurrentKernel()) {
        tile->SetCompatible(true);
        // The handler sits on the parts of the tile, so the click is passed on to the tile itself.
        tile->Click(0);
        if (MControl* window = GetMainWindow())
            window->Initialize();
        return;
    }
    MStringT<60> text = MStringT<60>("The ") << plugin.Name;
    // An incompatible plug-in is not toggled; the user gets the reason instead. Beta is tested
    // first because a beta needs another version mode, not a minimum version. Installed picks the
    // word, so an installed beta reads "uninstallation".
    if (plugin.Beta) {
        text << MStringT<60>(" plugin is currently in beta, and its ")
             << MStringT<60>(plugin.Installed ? "uninstallation" : "installation")
             << MStringT<60>(" requires the Vantreel version mode to be set to 'Latest + Beta'!");
    } else {
        text << MStringT<60>(" plugin is not compatible with current version: ") << KernelVersion
             << MStringT<60>(". It requires minimum version: ") << plugin.GetPluginMinKernelVersion()
             << MStringT<60>(".\n\nTo ") << MStringT<60>(plugin.Installed ? "uninstall" : "install")
             << MStringT<60>(
                    " this plugin, update your plugins to a newer version by setting the version mode to "
                    "'Latest' or 'Latest + beta'.");
    }
    Inform(text);
}

void Vantreel::OnExecutePluginWWW(MOnClickParams& params)
{
    const int index = TagOf(params);
    if (index < 0 || index >= static_cast<int>(PluginItems.size()))
        return;
    auto* tile = static_cast<MPluginTileControl*>(PluginItems[static_cast<size_t>(index)].Tile);
    if (tile == nullptr)
        return;
    try {
        MFile::ExecuteWWW(tile->WebAddress);
    } catch (const MException& error) {
        ReportError(error.message);
    }
}

void Vantreel::OnSelectAllBundles(MOnNotifyParams&)
{
    MControl* window = GetMainWindow();
    // With all the modifiers held, the button reveals the hidden plug-ins and their titles and
    // selects nothing.
    if (AreAllModifiersHeld(window)) {
        for (MPluginItem& plugin : PluginItems) {
            auto* tile = static_cast<MPluginTileControl*>(plugin.Tile);
            if (tile != nullptr && tile->IsEnabled() && plugin.Hidden)
                tile->SetVisible(1);
        }
        SetHiddenCategoryTitlesVisible(true);
    } else {
        for (MPluginItem& plugin : PluginItems) {
            auto* tile = static_cast<MPluginTileControl*>(plugin.Tile);
            // Adds to the selection, and takes in just the tiles on show: with a text in the
            // search field, plug-ins that do not match it stay as they were.
            if (tile != nullptr && tile->IsEnabled() && IsShown(*tile) &&
                plugin.IsCompatibleWithCurrentKernel())
                tile->SetSelected(true);
        }
    }
    if (window != nullptr)
        window->Initialize();
}

void Vantreel::OnSelectNoneBundles(MOnNotifyParams&)
{
    for (MPluginItem& plugin : PluginItems) {
        auto* tile = static_cast<MPluginTileControl*>(plugin.Tile);
        // No IsShown here, unlike "Select all": tiles that the filter or the search has hidden are
        // de-selected too. Disabled tiles and incompatible plug-ins keep their state.
        if (tile != nullptr && tile->IsEnabled() && plugin.IsCompatibleWithCurrentKernel())
            tile->SetSelected(false);
    }
    if (MControl* window = GetMainWindow())
        window->Initialize();
}

void Vantreel::OnSelectBundle(MOnNotifyParams& params)
{
    // The tag holds the bundle's id, which goes on as text because a plug-in's Bundles are
    // searched as text.
    OnSelectConcreteBundle(MStringT<60>::Format("{0}").arg(TagOf(params)));
}

void Vantreel::OnSelectConcreteBundle(MStringT<60> id)
{
    // Tiles are selected and none de-selected, so clicking two bundles one after the other gives
    // the union of both.
    for (MPluginItem& plugin : PluginItems) {
        auto* tile = static_cast<MPluginTileControl*>(plugin.Tile);
        if (tile == nullptr || !tile->IsEnabled())
            continue;
        // A text search, as the catalogue's lists were always read: "1" also selects "12".
        if (plugin.Bundles.SearchT(id, 0) < 0)
            continue;
        if (plugin.IsCompatibleWithCurrentKernel() && IsShown(*tile))
            tile->SetSelected(true);
    }
    if (MControl* window = GetMainWindow())
        window->Initialize();
}

// --- Version mode ------------------------------------------------------------------------------------

void Vantreel::FillPluginVersionSwitcherList()
{
    // The order carries meaning, since the switcher stores a position: with stable versions A and
    // B the list is A, B, Latest, Latest + beta, at positions 0 to 3. With an empty package
    // database just "Latest + beta" is added, so the list ends up with at least one entry.
    PluginVersionList.Clear();
    if (!IsEmptyTree(PackageDatabase)) {
        MXmlItem::IteratorName versions;
        versions.Reset(PackageDatabase, "versions");
        if (++versions) {
            MXmlItem::Iterator children;
            children.Reset(*versions.GetCurrent(), 1);
            // A child without a "beta" attribute counts as stable. Beta versions are left out, so
            // none can be picked as a fixed version.
            while (++children)
                if (GetInt(*children.GetCurrent(), "beta", 0) == 0)
                    PluginVersionList.Add(children.GetCurrent()->GetAttribute("name", ""));
        }
        PluginVersionList.Add("Latest");
    }
    PluginVersionList.Add("Latest + beta");
}

void Vantreel::OnPluginVersionChange(MOnNotifyParams&)
{
    OnPluginVersionChange();
    if (VersionSwitcher != nullptr)
        VersionSwitcher->Actualise();
}

// --- Actions -------------------------------------------------------------------------------------------

void Vantreel::OnInstallChangeSelectedPlugins(MOnClickParams&)
{
    InstallChangeSelectedPlugins(0, 0);
}

void Vantreel::OnInstallationRepair(MOnClickParams&)
{
    // A first installation that never completed (a damaged package or side file in the cache)
    // leaves nothing installed: the repair then takes the selection, fetching afresh what it needs.
    bool anyInstalled = false, anySelected = false;
    for (const MPluginItem& plugin : PluginItems) {
        anyInstalled = anyInstalled || plugin.Installed;
        anySelected = anySelected || (plugin.Tile != nullptr && plugin.Tile->IsSelected());
    }
    if (!anyInstalled && !anySelected) {
        ReportError(
            "No plugins or instruments are installed; there is nothing to repair in this installation!");
        return;
    }
    const bool kept = MFile::IsDirectory(MPathFormat<0>::AppendPath(SettingsPath, "PKG"));
    if (!kept && OfflineMode) {
        ReportError("No installation packages were found, please load the offline installation data again!");
        return;
    }
    bool redownload = false;
    if (kept && !OfflineMode) {
        MControl* window = GetMainWindow();
        // Answer 2 cancels, and is also assumed when there is no window to ask in. Answer 3
        // downloads again; any other answer reuses the kept packages.
        const int answer =
            window != nullptr
                ? MShowYesNoCancel(
                      *window,
                      MContent("Do you want to re-download all the installation packages?", MSet<char>(8)))
                : 2;
        if (answer == 2)
            return;
        redownload = answer == 3;
    } else if (!kept) {
        if (!Ask("No installation packages were found. All packages must be re-downloaded. Do you want to "
                 "continue with the repair?",
                 true))
            return;
        redownload = true;
    }
    InstallChangeSelectedPlugins(1, redownload ? 1 : 0);
}

void Vantreel::OnUninstallAllPlugins(MOnClickParams&)
{
    UninstallPlugins();
}

// UninstallPlugins calls this with PackageListLock held. Outside a silent uninstall anyPlugin
// starts out true, so one installed package is enough. In a silent one, an installed package must
// contain plug-ins, and a plug-in must be installed or listed in DroppedPlugins.
bool Vantreel::HasPluginsToUninstall() const
{
    // "/uninstall" removes installed plug-ins from the packages holding them (which stay
    // installed): with no plug-in installed it has nothing to do.
    bool anyPlugin = !SilentUninstall || DroppedPlugins.GetCount() > 0;
    for (const MPluginItem& plugin : PluginItems)
        anyPlugin = anyPlugin || plugin.Installed;
    bool anyPackage = false;
    for (const auto& package : PackageItems)
        anyPackage = anyPackage || (package->Installed && (!SilentUninstall || package->IsContainsPlugins()));
    return anyPackage && anyPlugin;
}

void Vantreel::UninstallPlugins()
{
    // The list lock is never held across a question: the download thread would wait behind it.
    char flag = 0;
    if (!SilentUninstall && CheckAnyOldInstallationExist(flag))
        return;
    bool anyPackage = false;
    {
        const MLockerT<1> locker(PackageListLock);
        if (RunKind != 0)
            return;
        anyPackage = HasPluginsToUninstall();
    }
    if (anyPackage) {
        if (!SilentUninstall && !Ask("Do you want to uninstall all plugins?", false))
            return;
        // The lock was let go for the question, so a run may have begun meanwhile. RunKind is
        // therefore tested again, under the same lock that covers the marking.
        const MLockerT<1> locker(PackageListLock);
        if (RunKind == 0) {
            MarkAllPkgsandPluginsForUninstall();
            // Busy from now on: closing asks before it cancels the queued removal.
            InstallingPackages = 1;
        }
        return;
    }
    // No installed package qualifies, yet plug-ins may still be flagged as installed. The loop
    // below clears those flags, together with any install or uninstall mark on the same plug-ins.
    WriteToLog("Error: No pkg is installed and attempting to uninstall some plugin!");
    bool cleared = false;
    {
        const MLockerT<1> locker(PackageListLock);
        for (MPluginItem& plugin : PluginItems) {
            if (!plugin.Installed)
                continue;
            plugin.Installed = plugin.Install = plugin.Uninstall = 0;
            plugin.UpdateStatus();
            cleared = true;
        }
    }
    if (SilentInstall && SilentUninstall) {
        WriteToLog(
            "Maybe the plugins have been completely uninstalled by Vantreel with GUI and later is someone "
            "attempting to uninstall plugin(s) silently, i.e. via FLCloud app. Exitting the app.");
        EndWithoutGui = true;
        return;
    }
    // Clearing the flags is itself a result: it is saved and the window laid out again. The
    // message below appears when there was no flag to clear.
    if (cleared) {
        SaveSettings(Plugins);
        if (MControl* window = GetMainWindow())
            window->Initialize();
        return;
    }
    const MStringT<60> text = "Nothing to uninstall, you have to install some plugin first!";
    if (!SilentInstall)
        ReportError(text);
    WriteToLog(text);
}
