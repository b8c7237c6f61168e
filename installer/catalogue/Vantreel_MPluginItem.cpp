#include "installer/catalogue/Vantreel_MPluginItem.h"

#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/detail/Attributes.h"
#include "kernel/MVersion.h"

using namespace CatalogueAttributes;

Vantreel::MPluginItem::MPluginItem(Vantreel& owner, MXmlItem& entry, MXmlItem& settings,
                                   MStringT<60> category, int categoryIndex)
    : Owner(&owner), Entry(&entry), Settings(&settings), Name(entry.GetExistingAttribute("name").GetString()),
      Flags(entry.GetAttribute("flags", "")), NeedsPkg(entry.GetAttribute("needspkg", "")),
      Installed(GetFlag(settings, "Installed")), Install(GetFlag(settings, "Install")),
      Uninstall(GetFlag(settings, "Uninstall")), Beta(GetFlag(entry, "beta")), All(GetFlag(entry, "all")),
      Category(category), Bundles(entry.GetAttribute("bundles", "")), CategoryIndex(categoryIndex)
{
    const MStringT<60> detect = entry.GetValue().GetString();
    if (!detect.IsEmpty())
        detect.Split(MChar(';'), DetectItems);
}

MStringT<60> Vantreel::MPluginItem::GetPluginMinKernelVersion() const
{
    return Entry->GetAttribute("minkernel", "17.00.00");
}

void Vantreel::MPluginItem::UpdateStatus()
{
    SetInt8(*Settings, "Install", Install);
    SetInt8(*Settings, "Installed", Installed);
    SetInt8(*Settings, "Uninstall", Uninstall);
    if (Tile != nullptr)
        Tile->Refresh(*this);
}

namespace {

bool Contains(const MStringT<60>& text, const MStringT<60>& part)
{
    return text.SearchT(part, 0) >= 0;
}

bool IsShared(const MStringT<60>& flags)
{
    return EqualsFolded(flags, "global") || EqualsFolded(flags, "uglobal");
}

bool IsPerPlugin(const MStringT<60>& flags)
{
    return EqualsFolded(flags, "gbypluginname") || EqualsFolded(flags, "ubypluginname");
}

} // namespace

void Vantreel::MPluginItem::AppendDetectItems(MStringList& list) const
{
    if (DetectItems.GetCount() == 0)
        list.Add(Name);
    else
        list.AddList(DetectItems);
}

bool Vantreel::MPluginItem::IsNamedInPathOf(const MStringList& texts) const
{
    MStringList names;
    AppendDetectItems(names);
    for (int i = 0; i < texts.GetCount(); ++i)
        for (int j = 0; j < names.GetCount(); ++j)
            if (texts[i].SearchT(MStringT<60>("/") << names[j] << MStringT<60>("."), 0) >= 0)
                return true;
    return false;
}

bool Vantreel::MPluginItem::NeedsPackage(MPackageItem& package, char installAll,
                                         char withOptionalInstruments) const
{
    const bool cloud = Owner->DAZurevUdevev;
    if (IsShared(package.Flags)) {
        if (!package.IsCompatibleWithCurrentMachine())
            return false;
        if (package.IsContainsPlugins()) {
            AppendDetectItems(package.DetectItems);
            return true;
        }
        if (!package.Installed)
            return !(Contains(package.Name, "REDIST") && cloud);
        const MStringT<60> entryName = package.Entry.GetAttribute("name", "");
        return !(Contains(entryName, "Global data") || Contains(entryName, "Kernel") ||
                 Contains(package.Name, "REDIST") || Contains(package.Name, "USER_PRESETS"));
    }
    if (IsPerPlugin(package.Flags)) {
        if (!installAll)
            AppendDetectItems(package.DetectItems);
        return true;
    }
    if (EqualsFolded(package.Flags, "orxoptional") && withOptionalInstruments) {
        if (package.Installed)
            return false;
        return Contains(Name, "Orbisynth") || !cloud;
    }
    if (EqualsFolded(Flags, package.Flags))
        return !package.Installed;
    if (!installAll)
        return Contains(package.Name, Name) || (!NeedsPkg.IsEmpty() && Contains(package.Name, NeedsPkg));
    if (package.Installed)
        return false;
    return !Contains(package.Name, "Pellomir") || Contains(package.Name, Name);
}

void Vantreel::MPluginItem::AddDetectItemsToPackage(MPackageItem& package, char skipPerPluginData) const
{
    if (package.IsContainsPlugins()) {
        if (Installed)
            AppendDetectItems(package.DetectItems);
    } else if (IsPerPlugin(package.Flags) && !skipPerPluginData) {
        AppendDetectItems(package.DetectItems);
    }
}

bool Vantreel::MPluginItem::IsCompatibleWithCurrentKernel() const
{
    if (Owner->KernelVersion.IsEmpty())
        Owner->KernelVersion = "17.00.00";
    bool compatible = !MIsNewerVersion(GetPluginMinKernelVersion(), Owner->KernelVersion);
    // A beta plug-in exists only in the beta mode: the switcher's last entry.
    if (compatible && Beta)
        compatible = Owner->MSwitcherPluginVersion == Owner->PluginVersionList.GetCount() - 1;
    if (Tile != nullptr)
        Tile->SetCompatible(compatible);
    return compatible;
}
