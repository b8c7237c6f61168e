// Turning the user's choice into item flags: the packages the chosen plug-ins need, the removal
// of plug-ins no longer chosen, updates, version modes and the clean-up of package folders.
// GUI thread; the item lists are changed under PackageListLock.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/catalogue/detail/StateRecords.h"
#include "installer/engine/MInstallProcessing.h"
#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

#include <cstring>
#include <string>
#include <utility>

using namespace CatalogueAttributes;
using namespace CatalogueStateRecords;

namespace {

bool IsChosen(const Vantreel::MPluginItem& plugin, const MStringList& silentList)
{
    return plugin.Tile->IsSelected() || IsNamed(silentList, plugin.Name);
}

/// A name the download gives a package's files: "<name>_<version>.pkg", or that and ".md5"
/// (ASCII case ignored).
bool IsPackageFileName(const MStringT<60>& file, const MStringT<60>& package)
{
    const MStringT<60> prefix = MStringT<60>(package) << MStringT<60>("_");
    for (const char* ending : {".pkg", ".pkg.md5"}) {
        const int length = static_cast<int>(std::strlen(ending));
        if (file.GetLength() > prefix.GetLength() + length &&
            EqualsFolded(file.GetSubString(0, prefix.GetLength()), prefix) &&
            EqualsFolded(file.GetSubString(file.GetLength() - length, length), ending))
            return true;
    }
    return false;
}

} // namespace

Vantreel::RunFormats Vantreel::GetRunFormats() const
{
    if (SilentInstall)
        return {!DAZurevUdevev, true, !DAZurevUdevev, true};
    return {CheckVSTBox != 0, CheckVST3Box != 0, CheckAAXBox != 0, CheckAUBox != 0};
}

void Vantreel::SetRunFormats()
{
    MInstallProcessing& engine = InstallProcessing;
    const RunFormats formats = GetRunFormats();
    engine.VSTEnabled = formats.vst;
    engine.VST3Enabled = formats.vst3;
    engine.AAXEnabled = formats.aax;
    engine.AUEnabled = formats.au;
}

char Vantreel::MarkRightPackagesForInstallOrUninstall(char reinstall, char forceDownload)
{
    SetRunFormats();
    MarkIncompletePlugins();
    bool installAll = false;
    for (const MPluginItem& plugin : PluginItems)
        if (plugin.Tile != nullptr && IsChosen(plugin, SilentInstallList) && plugin.All)
            installAll = true;

    MPackageItem* pluginsPackage = nullptr;
    for (const auto& package : PackageItems) {
        package->DetectItems.Clear();
        package->RefreshSecurityInfo = 0;
        if (package->IsContainsPlugins() && package->Installed)
            pluginsPackage = package.get();
    }

    bool marked = false;
    for (MPluginItem& plugin : PluginItems) {
        if (plugin.Tile == nullptr)
            continue;
        bool install = false, uninstall = false;
        if (SilentInstall) {
            install = IsNamed(SilentInstallList, plugin.Name);
        } else if (IsChosen(plugin, SilentInstallList)) {
            // A plug-in missing a chosen format's bundle gets what is missing.
            install = !plugin.Installed || reinstall || plugin.Incomplete;
        } else {
            uninstall = plugin.Installed != 0;
        }
        if (install) {
            plugin.Install = 1;
            plugin.UpdateStatus();
            for (const auto& package : PackageItems) {
                if (GetInt(package->Entry, "mac", 1) == 0)
                    continue;
                const bool needed = plugin.NeedsPackage(*package, installAll ? 1 : 0, CheckORXInstrBox);
                if (!needed && !(reinstall && package->Installed))
                    continue;
                if (GetInt(package->Entry, "archenabled", 1) == 0) {
                    package->SetNotInstalled();
                    continue;
                }
                if (forceDownload) {
                    package->Downloaded = 0;
                    package->RefreshSecurityInfo = 1;
                }
                package->Download = 1;
                package->Install = 1;
                marked = true;
                package->UpdateStatus();
            }
        } else if (uninstall) {
            plugin.Uninstall = 1;
            plugin.UpdateStatus();
            if (pluginsPackage != nullptr) {
                pluginsPackage->Queue();
            } else {
                Inform(MStringT<60>("Install / change, Request uninstall for ")
                       << plugin.Name << MStringT<60>(" failed.Database corrupt."));
                WriteToLog(MStringT<60>("Install/change, Request uninstall for ")
                           << plugin.Name << MStringT<60>(" failed. Database corrupt."));
            }
            WriteToLog(MStringT<60>("Install/change, Request uninstall for ") << plugin.Name);
            marked = true;
        }
    }

    RetryFormerFileRemoval();

    if (reinstall && marked) {
        // A repair fetches the side files again with the packages (they may be what is broken);
        // the clean-up below only tidies and cannot undo the marking.
        for (const auto& package : PackageItems)
            if (package->Install)
                package->RefreshSecurityInfo = 1;
        CleanUpMD5Files();
        return 1;
    }
    if (!SilentInstall && !marked) {
        const bool formatsChanged = CheckVSTBox != InstalledFormatVST ||
                                    CheckVST3Box != InstalledFormatVST3 ||
                                    CheckAAXBox != InstalledFormatAAX || CheckAUBox != InstalledFormatAU;
        if (formatsChanged && pluginsPackage != nullptr)
            pluginsPackage->Queue();
        return formatsChanged ? 1 : 0;
    }
    return marked ? 1 : 0;
}

void Vantreel::RetryFormerFileRemoval()
{
    // A file that cannot go now (a read-only folder) is tried once a run, so it is warned of
    // once. A package this run installs removes them itself.
    if (std::exchange(mFormerFilesRetried, true))
        return;
    for (const auto& package : PackageItems) {
        if (!package->Installed || (package->Install && !package->ReinstallOnly) ||
            !HoldsFormerFiles(*package))
            continue;
        WriteToLog(MStringT<60>::Format("Package {0}: its record lists files of an earlier version that are "
                                        "still to go; their removal is tried again.")
                       .arg(package->GetName()));
        const MStringT<60> record = GetStateRecordPath(UninstallStatePath, package->GetName());
        try {
            MXmlItem definition;
            definition.LoadXML(record);
            // An engine of its own: the download thread may be using the controller's.
            MInstallProcessing engine;
            engine.SilentInstall = SilentInstall;
            engine.QuietConsole = DAZurevUdevev;
            if (!VST3CustomPath.IsEmpty())
                engine.UserFolders.Add(GetVST3Folder());
            engine.PrivateFolders = InstallProcessing.PrivateFolders;
            if (engine.RetryFormerFileRemoval(definition))
                definition.SaveXML(record, 0);
        } catch (const MException& error) {
            WriteToLog(MStringT<60>("   ") << error.message);
        }
    }
}

void Vantreel::MarkAllPkgsandPluginsForUninstall()
{
    RunKind = 2;
    {
        MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.abortRequest = true;
    }
    EnableInstallControls(false);
    InstallProcessing.VSTEnabled = InstallProcessing.VST3Enabled = true;
    InstallProcessing.AAXEnabled = InstallProcessing.AUEnabled = true;
    RunTotal = 0.0f;
    RunDone = 0.0f;
    RunRemovedText = GetUninstallRunText();
    for (const auto& package : PackageItems) {
        if (!package->Installed || (SilentUninstall && !package->IsContainsPlugins()))
            continue;
        for (MPluginItem& plugin : PluginItems) {
            // "/uninstall" without names means every plug-in ("/silent" alone has named them all).
            if (SilentUninstall && SilentInstallList.GetCount() > 0 &&
                !IsNamed(SilentInstallList, plugin.Name))
                continue;
            plugin.AppendDetectItems(package->DetectItems);
            plugin.Uninstall = 1;
            plugin.UpdateStatus();
        }
        package->SetUninstall(1);
        RunTotal += 1.0f;
    }
}

MStringT<60> Vantreel::GetUninstallRunText() const
{
    // "/silent" alone has named every plug-in: only names the command line gave are told.
    if (!SilentUninstall || SilentProcessAll || SilentInstallList.GetCount() == 0)
        return "Uninstallation of all plugins finished successfully.";
    MStringList names;
    for (int i = 0; i < SilentInstallList.GetCount(); ++i) {
        MStringT<60> name = SilentInstallList[i];
        if (name.IsEmpty())
            continue;
        // Spelt as the catalogue spells it, where it names the plug-in; only what is there to
        // remove is told.
        bool installed = false;
        for (const MPluginItem& plugin : PluginItems)
            if (EqualsFolded(plugin.Name, name)) {
                name = plugin.Name;
                installed = plugin.Installed != 0;
            }
        for (int j = 0; j < DroppedPlugins.GetCount(); ++j)
            if (EqualsFolded(DroppedPlugins[j], name)) {
                name = DroppedPlugins[j];
                installed = true;
            }
        if (installed && !IsNamed(names, name))
            names.Add(name);
    }
    if (names.GetCount() == 0)
        return "None of the named plugins was installed, so none was uninstalled.";
    MStringT<60> joined;
    for (int i = 0; i < names.GetCount(); ++i)
        joined << (i > 0 ? MStringT<60>(", ") : MStringT<60>()) << names[i];
    return MStringT<60>::Format("Uninstallation of {0} finished successfully.").arg(joined);
}

void Vantreel::CleanUpMD5Files()
{
    MFileFilter filter;
    filter.Add("md5", "md5");
    MStringList files;
    MFile::GetFileList(0, 1, SettingsPath, SettingsPath, 0, files, &filter, nullptr);
    for (int i = 0; i < files.GetCount(); ++i) {
        try {
            MFile::Delete(MPathFormat<0>::AppendPath(SettingsPath, files[i]));
        } catch (const MException& error) {
            // Only tidying: a file that stays does no harm, and the marking must stand.
            WriteToLog(MStringT<60>("   ") << error.message);
        }
    }
}

bool Vantreel::CheckForUpdates(char versionsOnly)
{
    WriteToLog("\nCheck for updates");
    const int count = PluginVersionList.GetCount();
    if (SilentInstall && DAZurevUdevev && count >= 2)
        MSwitcherPluginVersion = PreviousMSwitcherPluginVersion = count - 2;
    const int index = MSwitcherPluginVersion;
    const bool fixed = index >= 0 && index < count - 2;
    const bool beta = count >= 1 && index == count - 1 && !(SilentInstall && DAZurevUdevev);
    WriteToLog(MStringT<60>::Format("Check for updates, beta: {0}").arg(beta ? 1 : 0));
    bool available = false;
    for (const auto& package : PackageItems) {
        package->CheckAvailableVersions(beta ? 1 : 0);
        if (package->Installed && package->IsPackageUpdateAvailable(beta ? 1 : 0)) {
            WriteToLog(MStringT<60>::Format("Package {0} has update available.").arg(package->GetName()));
            available = true;
        }
    }
    WriteToLog(available ? "\nSome packages can be updated.\n"
                         : " No update for any package is available.\n");
    const MStringT<60> target = fixed ? PluginVersionList[index] : MStringT<60>();
    WriteToLog(MStringT<60>("Plugin version is set to: ")
               << (index >= 0 && index < count ? PluginVersionList[index] : MStringT<60>()));

    auto setVersions = [this, &target] {
        for (const auto& package : PackageItems)
            package->SetVersion(0, target);
        return false;
    };
    if ((available && fixed && OfflineMode) || !available || versionsOnly)
        return setVersions();
    if (!SilentInstall) {
        if (OfflineMode || (CheckAutoPkgUpdateBox && !fixed)) {
            Inform("A new version of the installed plugins is available. Updating now!");
        } else if (fixed) {
            return setVersions();
        } else if (!Ask("A new version of the installed plugins is available.\n\nWould you like to update "
                        "them now?",
                        true)) {
            return setVersions();
        }
        WriteToLog("Performing package update");
    }

    if (CheckVSTBox)
        WriteToLog("Update: VST64 folder OK");
    MLockerT<1> locker(PackageListLock);
    SetRunFormats();
    for (const auto& package : PackageItems)
        if (package->Installed)
            for (const MPluginItem& plugin : PluginItems)
                plugin.AddDetectItemsToPackage(*package, 1);
    for (const auto& package : PackageItems)
        package->SetVersion(1, target);
    RetryFormerFileRemoval();
    InitializePkgsProgress(0, 0);
    RunKind = SilentInstall ? 4 : 3;
    {
        MLockerT<1> download(CurrentDownload.lock);
        CurrentDownload.abortRequest = true;
    }
    EnableInstallControls(false);
    return true;
}

void Vantreel::CleanUpPKGAndMD5Files()
{
    for (const auto& package : PackageItems) {
        try {
            const MStringT<60> url = package->GetUrl();
            const MStringT<60> name = MPathFormat<0>::ExtractFileName(url);
            const MStringT<60> sideName = MStringT<60>(name) << MStringT<60>(".md5");
            const MStringT<60> relative = package->GetFolder(0);
            if (!MRelativePath::IsSafe(relative) || IsPrivateSettingsName(MRelativePath::Split(relative)[0]))
                continue; // only the package cache is cleaned
            const MStringT<60> folder = MPathFormat<0>::AppendPath(SettingsPath, relative);
            // The package the record was placed from stays until a newer record names another:
            // an update whose download fails or is cut leaves it the proof of the placed files.
            std::string placed;
            MXmlItem record;
            MStringT<60> unread;
            if (ReadStateRecord(UninstallStatePath, package->GetName(), record, unread)) {
                const MStringT<60> file =
                    record.GetAttribute(MInstallProcessing::kPackageFile, MStringT<60>());
                if (!file.IsEmpty() && MRelativePath::IsSafe(file))
                    placed = MPathFormat<0>::AppendPath(SettingsPath, file).GetSTDString();
            }
            MStringList files;
            MFile::GetFileList(0, 1, folder, folder, 0, files, nullptr, nullptr);
            for (int i = 0; i < files.GetCount(); ++i) {
                const std::string path = MPathFormat<0>::AppendPath(folder, files[i]).GetSTDString();
                if (EqualsFolded(files[i], name) || EqualsFolded(files[i], sideName) ||
                    !IsPackageFileName(files[i], package->Name) ||
                    (!placed.empty() && (path == placed || path == placed + ".md5")))
                    continue;
                try {
                    MFile::Delete(MPathFormat<0>::AppendPath(folder, files[i]));
                } catch (const MException&) {
                }
            }
        } catch (const MException&) {
        }
    }
}

void Vantreel::InstallChangeSelectedPlugins(char repair, char second)
{
    MLockerT<1> locker(PackageListLock);
    if (CheckAnyOldInstallationExist(repair) || RunKind != 0)
        return;
    try {
        bool anySelected = false, anyInstalled = false;
        for (const MPluginItem& plugin : PluginItems) {
            const bool selected = plugin.Tile != nullptr && IsChosen(plugin, SilentInstallList);
            anySelected = anySelected || selected;
            anyInstalled = anyInstalled || plugin.Installed;
            if (!SilentInstall && selected && (!plugin.Installed || repair))
                InstallEssentialAddOn(plugin.Name);
        }
        if (!anySelected && !SilentInstall) {
            if (!anyInstalled) {
                ReportError(
                    "No plugin or instrument is selected for install!\nYou have to select some i.e. by "
                    "clicking its image or using some bundle.");
                return;
            }
            MarkAllPkgsandPluginsForUninstall();
            return;
        }
        if (!SilentInstall && CheckVSTBox)
            WriteToLog("Install/change: VST64 folder OK");
        if (MarkRightPackagesForInstallOrUninstall(repair, second)) {
            InitializePkgsProgress(0, second);
            RunKind = 1;
            {
                MLockerT<1> download(CurrentDownload.lock);
                CurrentDownload.abortRequest = true;
            }
            EnableInstallControls(false);
            WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(GetRunState())));
        } else {
            WriteToLog("Install/change: Nothing new to install / change.");
            if (SilentInstall) {
                FinalizePluginInstallation();
            } else if (const MStringT<60> stayed = DescribeStayedTemporaries(); !stayed.IsEmpty()) {
                // A killed run's leftover in a folder hosts scan, which the start could not
                // sweep, is not "installed correctly".
                SetDownloadInfo(MStringT<60>("Package run failed. ") << stayed, 1, 0);
                ReportError(stayed);
            } else {
                Inform("Nothing to install or uninstall.\nAll selected plugins are installed correctly.");
            }
        }
    } catch (const MException& error) {
        Inform(error.message);
    }
}

void Vantreel::OnPluginVersionChange()
{
    const int count = PluginVersionList.GetCount();
    int index;
    MStringT<60> text;
    if (OfflineMode) {
        const MStringT<60> target = PackageDatabase.GetAttribute("TargetVersion", "");
        if (target.IsEmpty()) {
            index = count - 3;
            text = index >= 0 ? PluginVersionList[index] : MStringT<60>();
        } else {
            text = target;
            index = -1;
            for (int i = 0; i < count; ++i)
                if (EqualsFolded(PluginVersionList[i], target)) {
                    index = i;
                    break;
                }
        }
        MSwitcherPluginVersion = PreviousMSwitcherPluginVersion = index;
    } else {
        if (MSwitcherPluginVersion == PreviousMSwitcherPluginVersion)
            return;
        index = MSwitcherPluginVersion;
        text = index >= 0 && index < count ? PluginVersionList[index] : MStringT<60>();
    }
    const bool latestBeta = count >= 2 && index == count - 1;
    const bool latest = count >= 2 && index == count - 2;
    const char* modeText =
        latestBeta
            ? "This is automatic mode with beta enabled. Vantreel will use the latest stable packages, and "
              "if newer beta packages are available, they will also be used."
        : latest
            ? "This is automatic mode. Vantreel will use the most recent stable packages only. Beta packages "
              "will not be used."
            : "This is a manual version. It will remain fixed until you change it again.";
    const MStringT<60> question =
        MStringT<60>("You are about to change the plugin version to ")
        << text << MStringT<60>(".\n\n") << MStringT<60>(modeText)
        << MStringT<60>("\n\nThis will download any missing packages and re-install all "
                        "installed packages. Are you sure you want to proceed?");
    if (!OfflineMode && !Ask(question, true)) {
        MSwitcherPluginVersion = PreviousMSwitcherPluginVersion;
        return;
    }
    PreviousMSwitcherPluginVersion = MSwitcherPluginVersion;
    if (CheckVSTBox)
        WriteToLog("Update: VST64 folder OK");

    MLockerT<1> locker(PackageListLock);
    bool anyInstalled = false;
    for (const auto& package : PackageItems) {
        package->CheckAvailableVersions(latestBeta ? 1 : 0);
        anyInstalled = anyInstalled || package->Installed;
    }
    if (anyInstalled) {
        for (MPluginItem& plugin : PluginItems)
            if (!plugin.Installed && plugin.Tile != nullptr && plugin.Tile->IsSelected()) {
                MPluginTile* tile = plugin.Tile;
                PostToGui([tile] { tile->Deselect(); });
            }
        SetRunFormats();
        for (const auto& package : PackageItems)
            if (package->Installed)
                for (const MPluginItem& plugin : PluginItems)
                    plugin.AddDetectItemsToPackage(*package, 1);
    }
    for (const auto& package : PackageItems) {
        if (latestBeta || latest)
            package->ChangeBetaVersion(latestBeta ? 1 : 0);
        else
            package->ChangeManualVersion(text);
    }
    if (anyInstalled) {
        InitializePkgsProgress(0, 0);
        RunKind = 3;
        {
            MLockerT<1> download(CurrentDownload.lock);
            CurrentDownload.abortRequest = true;
        }
        EnableInstallControls(false);
    }
}

void Vantreel::ShowInfoAboutIncompatibility(MStringT<60> name)
{
    Inform(
        MStringT<60>("The ") << name << MStringT<60>(" plugin is not compatible with the current version: ")
                             << KernelVersion
                             << MStringT<60>(".\n\nTo (un)install this plugin, update to a newer version by "
                                             "setting the version mode to 'Latest' or 'Latest + beta'."));
}
