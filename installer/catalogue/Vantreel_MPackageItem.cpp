#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "kernel/MCompany.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>

using namespace CatalogueAttributes;

Vantreel::MPackageItem::MPackageItem(Vantreel& owner, MXmlItem& catalogueEntry, MXmlItem& settings,
                                     MXmlItem* databaseEntry, MStringT<60> name, MStringT<60> path,
                                     MStringT<60> flags)
    : MItem(owner, catalogueEntry, settings), DatabaseEntry(databaseEntry), Name(name), Path(path),
      Flags(flags)
{
    Download = GetFlag(settings, "Download");
    Downloaded = GetFlag(settings, "Downloaded");
    Install = GetFlag(settings, "Install");
    Installed = GetFlag(settings, "Installed");
    Uninstall = GetFlag(settings, "Uninstall");
    VersionText = settings.GetAttribute("Version", "");
    PlacedVersion = VersionText;
}

MStringT<60> Vantreel::MPackageItem::GetName() const
{
    return Name;
}

char Vantreel::MPackageItem::IsContainsPlugins() const
{
    return EqualsFolded(Name, "ROREradozo_binx64") || EqualsFolded(Name, "ROREradozoMac_bin") ? 1 : 0;
}

namespace {

/// "A", "A and B", "A, B and C".
MStringT<60> JoinNames(const MStringList& names)
{
    MStringT<60> joined;
    for (int i = 0; i < names.GetCount(); ++i)
        joined << MStringT<60>(i == 0 ? "" : i == names.GetCount() - 1 ? " and " : ", ") << names[i];
    return joined;
}

} // namespace

MStringT<60> Vantreel::MPackageItem::GetUserWords() const
{
    const MStringList parts = MRelativePath::Split(Path);
    // "PKG/Kernel/x64avx2": the folder above the last names what the package holds.
    const MStringT<60> kind = parts.GetCount() >= 2 ? parts[parts.GetCount() - 2] : MStringT<60>();
    const MStringT<60> last = parts.GetCount() > 0 ? parts[parts.GetCount() - 1] : Name;
    MStringList run, all, owners;
    {
        const MLockerT<1> locker(Owner.PackageListLock);
        for (const MPluginItem& plugin : Owner.PluginItems) {
            all.Add(plugin.Name);
            if (plugin.Install || plugin.Uninstall)
                run.Add(plugin.Name);
            if (EqualsFolded(plugin.NeedsPkg, Name) || EqualsFolded(plugin.Name, last))
                owners.Add(plugin.Name);
        }
    }
    if (IsContainsPlugins()) {
        // The binaries of every plug-in: those this run is about, else all of them.
        const MStringList& named = run.GetCount() > 0 ? run : all;
        if (named.GetCount() > 0)
            return MStringT<60>(named.GetCount() == 1 ? "The plugin " : "The plugins ") << JoinNames(named);
    }
    if (EqualsFolded(kind, "Kernel") || Entry.GetAttribute("name", "").SearchT("Kernel", 0) >= 0)
        return "The kernel";
    if (EqualsFolded(kind, "Presets"))
        return owners.GetCount() > 0 ? MStringT<60>(JoinNames(owners)) << MStringT<60>("'s presets")
                                     : MStringT<60>("The presets");
    if (EqualsFolded(kind, "Samples"))
        return owners.GetCount() > 0 ? MStringT<60>(JoinNames(owners)) << MStringT<60>("'s samples")
                                     : MStringT<60>("The samples");
    return MStringT<60>("The package ") << Name;
}

char Vantreel::MPackageItem::IsPackage() const
{
    return 1;
}

char Vantreel::MPackageItem::IsLast() const
{
    return Last;
}

char Vantreel::MPackageItem::ShouldDownload() const
{
    return Download && !Owner.InstallationRunning.load() ? 1 : 0;
}

void Vantreel::MPackageItem::StartDownload()
{
    Downloading = 1;
    UpdateStatus();
}

char Vantreel::MPackageItem::CheckDownloaded()
{
    if (Owner.SilentInstall)
        return Downloaded;
    MStringT<60> local;
    try {
        local = MPathFormat<0>::AppendPath(Owner.SettingsPath, GetLocalRelativePath());
    } catch (const MException&) {
        // A version text from the database that would leave the settings folder: never on disk.
        Downloaded = 0;
        return Downloaded;
    }
    Downloaded = MFile::Exists(local) && MFile::Exists(MStringT<60>(local) << MStringT<60>(".md5")) ? 1 : 0;
    WriteToLog(
        MStringT<60>::Format("File: {0} | downloaded: {1}").arg(local).arg(static_cast<int>(Downloaded)));
    return Downloaded;
}

MStringT<60> Vantreel::MPackageItem::GetUrl() const
{
    MStringT<60> url = "/download/";
    url << Path << MStringT<60>("/") << Name << MStringT<60>("_") << VersionText << MStringT<60>(".pkg");
    return url;
}

MStringT<60> Vantreel::MPackageItem::GetFolder(char withMaker) const
{
    return withMaker ? MPathFormat<0>::AppendPath(MCompany, Path) : Path;
}

MStringT<60> Vantreel::MPackageItem::GetMD5Url() const
{
    return GetUrl() << MStringT<60>(".md5");
}

void Vantreel::MPackageItem::CancelInstall()
{
    Download = 0;
    Install = 0;
    Uninstall = 0;
    UpdateStatus();
}

void Vantreel::MPackageItem::SetNotInstalled()
{
    Installed = 0;
    MPackageItem::CancelInstall();
}

void Vantreel::MPackageItem::SetInstalled()
{
    Installed = 1;
    MPackageItem::CancelInstall();
}

void Vantreel::MPackageItem::SetUninstall(char uninstall)
{
    Uninstall = uninstall;
    if (!uninstall)
        SetNotInstalled();
    UpdateStatus();
}

char Vantreel::MPackageItem::ShouldUninstall() const
{
    return Uninstall;
}

void Vantreel::MPackageItem::UpdateStatus()
{
    SetInt8(Settings, "Download", Download);
    SetInt8(Settings, "Downloaded", Downloaded);
    SetInt8(Settings, "Install", Install);
    SetInt8(Settings, "Installed", Installed);
    SetInt8(Settings, "Uninstall", Uninstall);
    // A run that failed leaves the version it did not place unsaved, so the next run places it.
    SetText(Settings, "Version", Installed && !PlacedVersion.IsEmpty() ? PlacedVersion : VersionText);
}

float Vantreel::MPackageItem::GetProgress(float done, float total)
{
    const float p = MinProgress + done * (MaxProgress - MinProgress) / total;
    // A NaN (0 of 0) fails the comparison and gives the end of the slice.
    const float capped = p < MaxProgress ? p : MaxProgress;
    return std::min(std::max(capped, MinProgress), 1.0f);
}

float Vantreel::MPackageItem::GetMinProgress() const
{
    return MinProgress;
}

float Vantreel::MPackageItem::GetMaxProgress() const
{
    return MaxProgress;
}
