#include "installer/catalogue/Vantreel_MPluginItem.h"

#include "installer/catalogue/detail/Attributes.h"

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
