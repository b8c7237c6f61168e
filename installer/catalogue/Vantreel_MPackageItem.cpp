#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "kernel/MCompany.h"
#include "kernel/MException.h"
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
}

MStringT<60> Vantreel::MPackageItem::GetName() const
{
    return Name;
}

char Vantreel::MPackageItem::IsContainsPlugins() const
{
    return EqualsFolded(Name, "ROREradozo_binx64") || EqualsFolded(Name, "ROREradozoMac_bin") ? 1 : 0;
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
    SetText(Settings, "Version", VersionText);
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
