// The version logic of a package: the versions the database offers, the one the version mode
// chooses, and when a package must be queued again.
#include "installer/catalogue/MCompareVersions.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/detail/Attributes.h"
#include "kernel/MDateTime.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MVersion.h"
#include "xml/MXmlItemIterators.h"

using namespace CatalogueAttributes;

namespace {

MStringList Components(const MStringT<60>& version)
{
    MStringList parts;
    version.Split(MChar('.'), parts);
    return parts;
}

// -1 when installed is older at the first differing component both have, 1 when newer, 0 when
// they agree over those components.
int CompareComponents(const MStringT<60>& installed, const MStringT<60>& offered)
{
    if (installed.IsEmpty() || offered.IsEmpty())
        return 0;
    const MStringList a = Components(installed);
    const MStringList b = Components(offered);
    for (int i = 0; i < a.GetCount() && i < b.GetCount(); ++i) {
        const int order = CompareVersions(a[i], b[i]);
        if (order != 0)
            return order;
    }
    return 0;
}

bool IsBeta(const MXmlItem& entry)
{
    return GetInt(entry, "beta", 0) != 0;
}

} // namespace

void Vantreel::MPackageItem::Queue()
{
    Download = 1;
    Install = 1;
    UpdateStatus();
}

void Vantreel::MPackageItem::CheckAvailableVersions(char betaAllowed)
{
    if (DatabaseEntry == nullptr) {
        UpdateVersionText = "n.a.";
        return;
    }
    MDateTime stableTime, betaTime;
    bool usable = false, skipped = false;
    MXmlItem::Iterator entries;
    entries.Reset(*DatabaseEntry, 1);
    while (++entries) {
        const MXmlItem& entry = *entries.GetCurrent();
        const MStringT<60> version = entry.GetAttribute("version", "");
        MDateTime time;
        try {
            time = MDateTime::ParseString(entry.GetExistingAttribute("time").GetString());
        } catch (const MException& e) {
            // One damaged entry of the server's list costs that version, not the run.
            WriteToLog(
                MStringT<60>::Format("   Package {0}: version {1} skipped, its time \"{2}\" is not a date "
                                     "({3}).")
                    .arg(Name)
                    .arg(version)
                    .arg(entry.GetAttribute("time", ""))
                    .arg(e.message));
            skipped = true;
            continue;
        }
        usable = true;
        PackageSize = static_cast<float>(GetInt(entry, "size", 0));
        if (IsBeta(entry)) {
            BetaVersion = version;
            betaTime = time;
        } else {
            StableVersion = version;
            stableTime = time;
        }
    }
    if (skipped && !usable) {
        // Nothing to offer: no file name may be made of an empty version.
        UpdateVersionText = "n.a.";
        WriteToLog(MStringT<60>::Format("   Package {0}: PACKAGEDATABASE.xml lists no version of it with a "
                                        "usable time; none is offered (n.a.).")
                       .arg(Name));
        return;
    }
    UpdateVersionText = StableVersion.IsEmpty() ? BetaVersion : StableVersion;
    const bool betaLater = betaTime.DateTimeToNanoSeconds() > stableTime.DateTimeToNanoSeconds();
    if (betaAllowed && !BetaVersion.IsEmpty() && betaLater)
        UpdateVersionText = BetaVersion;
    if (BetaVersion.IsEmpty())
        NewerBetaAvailable = 0;
    else if (betaLater)
        NewerBetaAvailable = 1;
    WriteToLog(MStringT<60>::Format(" Package {0}, UpdateVersion: {1} ").arg(Name).arg(UpdateVersionText));
}

bool Vantreel::MPackageItem::IsPackageUpdateAvailable(char betaAllowed) const
{
    if (betaAllowed && !BetaVersion.IsEmpty()) {
        const int order = CompareComponents(VersionText, BetaVersion);
        if (order < 0)
            return true;
    }
    return CompareComponents(VersionText, StableVersion) < 0;
}

void Vantreel::MPackageItem::SetVersion(char followOffered, MStringT<60> version)
{
    if (!EqualsFolded(UpdateVersionText, "n.a.")) {
        if (followOffered) {
            const bool changed = !EqualsFolded(VersionText, UpdateVersionText);
            if (changed)
                VersionText = UpdateVersionText;
            if (Installed) {
                if (changed) {
                    if (IsCompatibleWithCurrentMachine())
                        Queue();
                } else if (IsContainsPlugins()) {
                    Queue();
                    ReinstallOnly = 1;
                }
            } else if (GetInt(Entry, "new", 0) != 0 && IsCompatibleWithCurrentMachine()) {
                Queue();
            }
        } else if (!version.IsEmpty()) {
            SetManualVersion(version);
        } else if (!Installed || VersionText.IsEmpty()) {
            // An installed package of unknown version (its settings were lost) takes the offered one.
            VersionText = UpdateVersionText;
        }
    }
    UpdateGlobalKernelVersion();
    WriteToLog(MStringT<60>("  Package ")
               << GetName() << MStringT<60>(" CurrentPackageVersion set to: ") << VersionText);
    UpdateStatus();
}

void Vantreel::MPackageItem::ChangeManualVersion(MStringT<60> version)
{
    const MStringT<60> before = VersionText;
    if (DatabaseEntry == nullptr) {
        UpdateVersionText = "n.a.";
        return;
    }
    SetManualVersion(version);
    RequestDownloadForManualVersionChange(!EqualsFolded(VersionText, before) ? 1 : 0);
}

void Vantreel::MPackageItem::ChangeBetaVersion(char betaAllowed)
{
    const bool beta = betaAllowed && NewerBetaAvailable;
    const MStringT<60> target = beta ? BetaVersion : StableVersion;
    if (!beta && target.IsEmpty()) {
        RequestDownloadForManualVersionChange(0);
        return;
    }
    const bool changed = !EqualsFolded(VersionText, target);
    VersionText = target;
    RequestDownloadForManualVersionChange(changed ? 1 : 0);
}

void Vantreel::MPackageItem::SetManualVersion(MStringT<60> version)
{
    if (DatabaseEntry == nullptr)
        return;
    MXmlItem::Iterator entries;
    entries.Reset(*DatabaseEntry, 1);
    while (++entries) {
        const MXmlItem& entry = *entries.GetCurrent();
        if (IsBeta(entry))
            continue;
        const MStringT<60> offered = entry.GetAttribute("version", "");
        if (MIsNewerVersion(offered, version))
            break;
        VersionText = offered;
        PackageSize = static_cast<float>(GetInt(entry, "size", 0));
    }
}

void Vantreel::MPackageItem::RequestDownloadForManualVersionChange(char changed)
{
    UpdateGlobalKernelVersion();
    if (Installed) {
        if (changed) {
            Queue();
        } else if (IsContainsPlugins()) {
            Queue();
            ReinstallOnly = 1;
        }
    } else if (GetInt(Entry, "new", 0) != 0) {
        Queue();
    }
}

void Vantreel::MPackageItem::UpdateGlobalKernelVersion()
{
    if (GetInt(Entry, "mac", 1) != 0 && EqualsFolded(Entry.GetAttribute("name", ""), "Kernel"))
        Owner.KernelVersion = VersionText;
}

bool Vantreel::MPackageItem::IsCompatibleWithCurrentMachine()
{
    if (!Entry.HasAttribute("archenabled") || (GetInt(Entry, "archenabled", 1) & 0xFF) != 0)
        return true;
    SetNotInstalled();
    return false;
}
