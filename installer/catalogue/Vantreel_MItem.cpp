#include "installer/catalogue/Vantreel_MItem.h"

#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "kernel/MCompany.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MVersion.h"
#include "xml/MXmlItemIterators.h"

using namespace CatalogueAttributes;

namespace {

int UpdateVersionOf(const MXmlItem& update)
{
    return static_cast<int>(GetInt(update, "version", 1));
}

// An optional "-" and the digits at the start; no digits read as 0.
int LeadingNumber(const MStringT<60>& text)
{
    return static_cast<int>(text.GetInt64(10, nullptr));
}

MStringT<60> LettersAndDigits(MStringT<60> text)
{
    text.CutOffInsideT<MStringT<60>::CutOffClassificators::AllExceptAlpha>();
    return text;
}

} // namespace

Vantreel::MItem::MItem(Vantreel& owner, MXmlItem& entry, MXmlItem& settings)
    : Owner(owner), Entry(entry), Settings(settings)
{
    Download = GetFlag(settings, "Download");
    Installed = GetFlag(settings, "Installed");
    Version = static_cast<int>(GetInt(settings, "Version", 1));
    MXmlItem::IteratorName updates;
    updates.Reset(entry, "update");
    while (++updates) {
        Updates.push_back(updates.GetCurrent());
        LatestUpdateVersion = std::max(LatestUpdateVersion, UpdateVersionOf(*updates.GetCurrent()));
    }
}

Vantreel::MItem::~MItem() = default;

MStringT<60> Vantreel::MItem::GetName() const
{
    return Entry.GetExistingAttribute("name").GetString();
}

char Vantreel::MItem::IsContainsPlugins() const
{
    return 0;
}

char Vantreel::MItem::IsPackage() const
{
    return 0;
}

char Vantreel::MItem::IsLast() const
{
    return 0;
}

void Vantreel::MItem::UpdateVersion(MStringT<60> /*version*/, char /*flag*/) {}

char Vantreel::MItem::ShouldDownload() const
{
    if (!Install)
        return 1;
    if (Installed && Version < LatestUpdateVersion) {
        if (const MXmlItem* update = GetFirstUpdate()) {
            if (Owner.KernelVersion.IsEmpty())
                Owner.KernelVersion = "17.00.00";
            if (!MIsNewerVersion(update->GetAttribute("minversion", "17.00"), Owner.KernelVersion))
                return 1;
        }
    }
    return Download && !Owner.InstallationRunning.load() && !Installed ? 1 : 0;
}

void Vantreel::MItem::StartDownload()
{
    CurrentUpdate = nullptr;
    if (Installed && Install) {
        CurrentUpdate = GetFirstUpdate();
        if (CurrentUpdate == nullptr)
            return;
    }
    Downloading = 1;
    UpdateStatus();
}

char Vantreel::MItem::CheckDownloaded()
{
    return Downloaded;
}

MStringT<60> Vantreel::MItem::GetUrl() const
{
    const MXmlItem& source = OfflineUpdate != nullptr   ? *OfflineUpdate
                             : CurrentUpdate != nullptr ? *CurrentUpdate
                                                        : Entry;
    return source.GetExistingAttribute("url").GetString();
}

MStringT<60> Vantreel::MItem::GetFolder(char withMaker) const
{
    return withMaker ? MStringT<60>(MCompany) : MStringT<60>();
}

MStringT<60> Vantreel::MItem::GetMD5Url() const
{
    const MXmlItem& source = CurrentUpdate != nullptr ? *CurrentUpdate : Entry;
    if (source.HasAttribute("md5"))
        return source.GetAttribute().GetString();
    return GetUrl() << MStringT<60>(".md5");
}

void Vantreel::MItem::CancelInstall()
{
    Download = 0;
    Install = 0;
    UpdateStatus();
}

void Vantreel::MItem::SetNotInstalled()
{
    Installed = 0;
    Version = 1;
    UpdateStatus();
}

void Vantreel::MItem::SetInstalled()
{
    Installed = 1;
    Version = CurrentUpdate != nullptr ? UpdateVersionOf(*CurrentUpdate) : 1;
    Download = 0;
    RefreshSecurityInfo = 0;
}

void Vantreel::MItem::SetUninstall(char /*uninstall*/) {}

char Vantreel::MItem::ShouldUninstall() const
{
    return 0;
}

void Vantreel::MItem::UpdateStatus()
{
    SetInt8(Settings, "Download", Download);
    SetInt8(Settings, "Installed", Installed);
    SetInt32(Settings, "Version", Version);
    if (Row != nullptr)
        Row->Show(GetStatus());
}

float Vantreel::MItem::GetProgress(float /*done*/, float /*total*/)
{
    return 0.0f;
}

float Vantreel::MItem::GetMinProgress() const
{
    return 0.0f;
}

float Vantreel::MItem::GetMaxProgress() const
{
    return 1.0f;
}

MXmlItem* Vantreel::MItem::GetFirstUpdate() const
{
    for (MXmlItem* update : Updates) {
        if (UpdateVersionOf(*update) > Version)
            return update;
    }
    return nullptr;
}

MStringT<60> Vantreel::MItem::GetMinVersionString() const
{
    return Entry.GetAttribute("minversion", "15.00");
}

int Vantreel::MItem::GetMinVersion() const
{
    return LeadingNumber(LettersAndDigits(GetMinVersionString()));
}

char Vantreel::MItem::IsAddonCompatible() const
{
    const MStringT<60> kernel = Owner.KernelVersion.IsEmpty() ? MStringT<60>("17.00") : Owner.KernelVersion;
    const MStringT<60> digits = LettersAndDigits(kernel);
    return GetMinVersion() <= LeadingNumber(digits.GetSubString(0, std::min(4, digits.GetLength()))) ? 1 : 0;
}

MStringT<60> Vantreel::MItem::GetWWW() const
{
    return Entry.GetExistingAttribute("www").GetString();
}

char Vantreel::MItem::IsForPlugin(const MStringT<60>& pluginName) const
{
    return GetFlag(Entry, MStringAndHashT<24>(pluginName));
}

Vantreel::MItemStatus Vantreel::MItem::GetStatus() const
{
    MItemStatus status;
    const bool current = Owner.InstallingItem.load() == this;
    status.textVisible = true;
    status.downloadPending = Download || Downloading;
    if (!Install) {
        status.text = Downloading ? "Downloading ..." : "Queued";
    } else if (Installed) {
        if (current)
            status.text = "Installing update...";
        else if (Downloading)
            status.text = "Downloading update...";
        else if (Download && Version < LatestUpdateVersion)
            status.text = "Update queued";
        else {
            status.text = MStringT<60>::Format("Installed version {0}").arg(Version);
            status.blue = true;
        }
    } else if (current) {
        status.text = "Installing...";
    } else if (Downloading || Download) {
        status.text = Downloading ? "Downloading..." : "Queued";
        status.stopCaption = true;
    } else {
        status.textVisible = false;
    }
    status.buttonVisible = !current && !Installed;
    return status;
}

MStringT<60> Vantreel::MItem::GetLocalRelativePath() const
{
    const MStringT<60> url = GetUrl();
    const MStringT<60> fileName = MPathFormat<0>::ExtractFileName(url);
    MStringT<60> relative = GetFolder(0);
    if (!relative.IsEmpty())
        relative << MStringT<60>("/");
    relative << fileName;
    if (!MRelativePath::IsSafe(relative)) {
        WriteToLog(MStringT<60>::Format("   Local path \"{0}\" of {1} refused: not a plain relative path.")
                       .arg(relative)
                       .arg(GetName()));
        MRelativePath::Check(relative);
    }
    return relative;
}
