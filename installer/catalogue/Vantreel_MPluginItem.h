#pragma once

#include "installer/catalogue/Vantreel.h"

/// The plug-ins page's tile of one plug-in, implemented by the page.
class Vantreel::MPluginTile
{
public:
    /// The user's choice: the tile is selected.
    [[nodiscard]] virtual bool IsSelected() const = 0;
    /// Shows the item's state; GUI thread.
    virtual void Refresh(const MPluginItem& item) = 0;
    /// Takes the selection off, as a click on a selected tile does; GUI thread.
    virtual void Deselect() {}
    /// Puts the selection on, as a click on an unselected tile does; GUI thread.
    virtual void Select() {}
    /// Whether the tile can be chosen (false while it is disabled).
    [[nodiscard]] virtual bool IsEnabled() const { return true; }
    /// Sets the tile's mark of a plug-in that needs a newer kernel.
    virtual void SetCompatible(bool /*compatible*/) {}

protected:
    ~MPluginTile() = default;
};

/// One plug-in of the catalogue (an "item" of a category) as the plug-ins page shows it: a plain
/// record copied by value. Entry, settings element and tile are borrowed; copies share them.
class Vantreel::MPluginItem
{
public:
    /// Reads the entry's fields (its "name" is required) and the settings flags.
    MPluginItem(Vantreel& owner, MXmlItem& entry, MXmlItem& settings, MStringT<60> category,
                int categoryIndex);

    /// "minkernel", "17.00.00" when absent.
    [[nodiscard]] MStringT<60> GetPluginMinKernelVersion() const;
    /// Writes "Install", "Installed", "Uninstall" into the settings element and refreshes the tile.
    void UpdateStatus();
    /// Whether the package must be installed for this plug-in; may append the plug-in's detect
    /// items to the package and mark a package disabled for this processor not installed.
    bool NeedsPackage(MPackageItem& package, char installAll, char withOptionalInstruments) const;
    /// Records an installed plug-in on the plug-ins package (and, unless skipped, every plug-in
    /// on a per-plug-in data package).
    void AddDetectItemsToPackage(MPackageItem& package, char skipPerPluginData) const;
    /// Appends the detect items (the name when there are none) to list.
    void AppendDetectItems(MStringList& list) const;
    /// True when one of the texts names a path in one of the plug-in's bundles or its binary: a
    /// detect item followed by an extension as a path component ("…/Zyxt.vst/…", "…/Zyxt.so").
    [[nodiscard]] bool IsNamedInPathOf(const MStringList& texts) const;
    /// Whether the plug-in can be chosen now: its minimum kernel met by KernelVersion ("17.00.00"
    /// when empty, which it then becomes), and a beta one only in the switcher's last mode. Sets
    /// the tile's switchable flag to the answer.
    [[nodiscard]] bool IsCompatibleWithCurrentKernel() const;

    Vantreel* Owner;
    MXmlItem* Entry;
    MXmlItem* Settings;
    MStringT<60> Name;
    MStringList DetectItems;
    MStringT<60> Flags;
    MStringT<60> NeedsPkg;
    char Installed = 0;
    /// Installed, but a bundle of a format the run places is missing (a run that failed or was
    /// cancelled placed only some): its tile does not read "Installed".
    char Incomplete = 0;
    char Install = 0;
    char Uninstall = 0;
    char Beta = 0;
    char All = 0;
    MStringT<60> Category;
    MStringT<60> Bundles;
    int CategoryIndex;
    /// Its category carries "hidden": no filter box, exempt from the filter.
    char Hidden = 0;
    /// Its place in PluginItems, carried by its controls.
    int Index = 0;
    /// The page's tile; null until the page binds it.
    MPluginTile* Tile = nullptr;
};
