// The frame of a package run: its progress slices, the installation phase once every package
// of the run is downloaded, and its completion on the GUI thread.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/catalogue/detail/StateRecords.h"
#include "installer/engine/MInstallProcessing.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

using namespace CatalogueAttributes;
using namespace CatalogueStateRecords;

namespace {

/// The bundles (names without extension) at the top of a package's state record: what the
/// installed version carries (those of earlier versions it keeps apart are not).
MStringList CarriedBundleStems(MXmlItem& record)
{
    MStringList stems;
    MXmlItem::IteratorName dirs;
    for (dirs.Reset(record, "dir"); ++dirs;) {
        const MStringT<60> name = dirs.GetCurrent()->GetAttribute("name", MStringT<60>());
        const int dot = name.SearchFromEndT(".", name.GetLength());
        if (dot > 0)
            stems.Add(name.GetSubString(0, dot));
    }
    return stems;
}

} // namespace

void Vantreel::InitializePkgsProgress(char offline, char /*unused*/)
{
    WriteToLog("InitializePkgsProgress()");
    RunTotal = 0.0f;
    double sum = 0.0;
    MPackageItem* last = nullptr;
    for (const auto& package : PackageItems) {
        package->MinProgress = 0.0f;
        package->MaxProgress = 1.0f;
        package->Last = 0;
        if (!package->Install && !offline)
            continue;
        if (SilentInstall)
            WriteToLog(MStringT<60>("Request install for package ") << package->GetName());
        package->CheckDownloaded();
        sum += package->PackageSize;
        RunTotal += 1.0f;
        last = package.get();
    }
    if (last != nullptr)
        last->Last = 1;
    double share = 0.7;
    if (offline) {
        const int addons = OfflineAddonNames.GetCount();
        share = EqualsFolded(OfflineFolderPath, DownloadPath) || addons == 0
                    ? 0.8
                    : static_cast<double>(0.8f / (static_cast<float>(addons) + 0.5f));
    }
    // Sizes of 0 throughout (a database without sizes) share the bar equally.
    const bool equal = !(sum > 0.0);
    double position = 0.0;
    for (const auto& package : PackageItems) {
        if (!package->Install && !offline)
            continue;
        package->MinProgress = static_cast<float>(position);
        const double width = equal ? share / RunTotal : package->PackageSize * share / sum;
        package->MaxProgress = static_cast<float>(position + width);
        position = package->MaxProgress;
    }
    SetDownloadInfo(offline ? "\nPreparing offline folder..." : "\nBeginning installation...", 1, 0.0);
}

void Vantreel::ProcessPkgItemsInstallation(MItem* finished)
{
    float position = finished->GetMaxProgress();
    MPackageItem* pluginsPackage =
        finished->IsContainsPlugins() ? static_cast<MPackageItem*>(finished) : nullptr;
    {
        MLockerT<1> locker(PackageListLock);
        for (const auto& package : PackageItems) {
            if (!package->Install)
                continue;
            // A package of the run still to be fetched: the phase waits for the last download.
            if (package->Download || !package->Downloaded) {
                WriteToLog(MStringT<60>("Run state: ")
                           << MStringT<60>(GetRunStateName(RunState::Downloading)));
                return;
            }
            position = std::max(position, package->MaxProgress);
            if (pluginsPackage == nullptr && package->IsContainsPlugins())
                pluginsPackage = package.get();
        }
    }
    WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(RunState::AllDownloaded)));
    const float step = RunTotal > 0.0f ? (1.0f - position) / RunTotal : 0.0f;
    InstallingPackages = 1;
    WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(RunState::Installing)));
    try {
        for (const auto& package : PackageItems) {
            if (!package->Install)
                continue;
            if (package->ReinstallOnly) {
                // Fetched only to mark the run's end; nothing of it changes.
                package->ReinstallOnly = 0;
                package->Install = 0;
                package->UpdateStatus();
                continue;
            }
            InstallPackageItem(package.get(), 0, 0, position);
            position += step;
            SetDownloadInfo(MStringT<60>::Format("Package {0} installed.").arg(package->LocalFile), 1,
                            position);
        }
        if (pluginsPackage != nullptr) {
            pluginsPackage->DetectItems.Clear();
            for (const MPluginItem& plugin : PluginItems)
                if (plugin.Uninstall)
                    plugin.AppendDetectItems(pluginsPackage->DetectItems);
            if (pluginsPackage->DetectItems.GetCount() > 0)
                InstallPackageItem(pluginsPackage, 1, 1, 0.0f);
        }
    } catch (const MException&) {
        InstallingPackages = 0;
        throw;
    }
    // Success is said only once the disk shows the plug-ins asked for (the finalisation).
    SetDownloadInfo("Packages installed. Checking the plugins on disk...", 1, 1.0);
    InstallingPackages = 0;
    FinalizePending = 1;
    WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(RunState::Finalising)));
    if (SilentInstall)
        FinalizePluginInstallation();
}

namespace {

/// The status of an installation (1) or update (3) run whose plug-ins are all on disk.
const char* GetRunSuccessText(int runKind)
{
    return runKind == 3 ? "Update of selected plugins finished successfully."
                        : "Install/change of selected plugins finished successfully.";
}

// The end of a run that did its work but skipped files: never a success alone.
MStringT<60> GetRunSkippedText(int runKind, const MStringList& skipped)
{
    return MStringT<60>(runKind == 3 ? "Update of selected plugins finished. "
                                     : "Install/change of selected plugins finished. ")
           << MInstallProcessing::DescribeSkippedFiles(skipped);
}

} // namespace

void Vantreel::FinalizePluginInstallation()
{
    FinalizePending = 0;
    bool stopThread = false;
    // A plug-in asked for is installed only once its bundles are on disk: a package that does
    // not carry it places none.
    MStringList missing;
    MStringT<60> notPlaced;
    const MStringList skipped = TakeRunSkippedFiles();
    {
        MLockerT<1> locker(PackageListLock);
        MStringList asked;
        for (const MPluginItem& plugin : PluginItems)
            if (plugin.Tile != nullptr && plugin.Install)
                asked.Add(plugin.Name);
        if (asked.GetCount() > 0)
            notPlaced = CheckInstalledPluginsPlaced(asked, missing);
    }
    // A window run with "/uninstall" finalises as any window run: its controls come back.
    if (SilentInstall) {
        for (MPluginItem& plugin : PluginItems) {
            if (plugin.Tile == nullptr && !SilentUninstall)
                continue;
            if (plugin.Install) {
                plugin.Installed = IsNamed(missing, plugin.Name) ? 0 : 1;
                plugin.Install = 0;
                plugin.UpdateStatus();
            } else if (plugin.Uninstall) {
                plugin.Installed = plugin.Install = plugin.Uninstall = 0;
                plugin.UpdateStatus();
            }
        }
        SaveSettings(All);
        if (!notPlaced.IsEmpty())
            FailSilentRun(notPlaced);
        else if (RunKind == 1 || RunKind == 3)
            SetDownloadInfo(GetRunSuccessText(RunKind), 1, 1.0);
        if (RunKind == 4 && notPlaced.IsEmpty()) {
            RunKind = 0;
            InstallingPackages = 0;
            InstallChangeSelectedPlugins(0, 0);
        } else {
            RunKind = 0;
            InstallingPackages = 0;
            stopThread = true;
        }
    } else {
        // Released before the closing message: the download thread's queue step takes the lock
        // and must not wait behind a dialog.
        auto locker = std::make_unique<MLockerT<1>>(PackageListLock);
        bool announce = false;
        // The plug-ins this run was to remove ("Uninstall all": every one, also those the
        // catalogue no longer names).
        MStringList removing;
        const bool removesAll = RunKind == 2 && SilentInstallList.GetCount() == 0;
        for (const MPluginItem& plugin : PluginItems)
            if ((plugin.Tile != nullptr || RunKind == 2) && plugin.Uninstall)
                removing.Add(plugin.Name);
        for (MPluginItem& plugin : PluginItems) {
            if (plugin.Tile != nullptr && plugin.Install) {
                // A plug-in whose file the user skipped is not whole on disk.
                plugin.Installed = IsNamed(missing, plugin.Name) || plugin.IsNamedInPathOf(skipped) ? 0 : 1;
                plugin.Install = 0;
                plugin.UpdateStatus();
            } else if ((plugin.Tile != nullptr || RunKind == 2) && plugin.Uninstall) {
                plugin.Installed = plugin.Install = plugin.Uninstall = 0;
                plugin.UpdateStatus();
            }
            if (plugin.Tile != nullptr)
                plugin.Tile->SetCompatible(plugin.IsCompatibleWithCurrentKernel());
        }
        // A plug-in "/uninstall" did not name stays installed, its tile chosen.
        if (RunKind == 2)
            for (MPluginItem& plugin : PluginItems)
                if (plugin.Tile != nullptr && !plugin.Installed && plugin.Tile->IsEnabled() &&
                    plugin.IsCompatibleWithCurrentKernel())
                    plugin.Tile->Deselect();
        InstalledFormatVST = CheckVSTBox;
        InstalledFormatVST3 = CheckVST3Box;
        InstalledFormatAAX = CheckAAXBox;
        InstalledFormatAU = CheckAUBox;
        MarkIncompletePlugins();
        EnableInstallControls(true);
        // A plug-in whose bundle stayed (a link of the user's where it was) is still installed:
        // the run failed, and says what stayed and why.
        MStringT<60> left;
        if (removesAll || removing.GetCount() > 0)
            left = CheckUninstalledPluginsGone(removing, removesAll);
        // A plug-in asked for that the run did not place fails it as well.
        if (!notPlaced.IsEmpty())
            left = left.IsEmpty() ? notPlaced : MStringT<60>(notPlaced) << MStringT<60>(" ") << left;
        // So does a killed run's leftover in a folder hosts scan that the start could not sweep.
        if (const MStringT<60> stayed = DescribeStayedTemporaries(); !stayed.IsEmpty())
            left = left.IsEmpty() ? stayed : MStringT<60>(left) << MStringT<60>(" ") << stayed;
        // What the run warned of (another maker's bundle replaced) ends its message, and is shown
        // in a box when none would be.
        const MStringT<60> warned = TakeRunWarnings();
        const auto withWarnings = [&warned](const MStringT<60>& text) {
            return warned.IsEmpty() ? text : MStringT<60>(text) << MStringT<60>(" ") << warned;
        };
        MStringT<60> outcome;
        bool ends = true;
        if (!left.IsEmpty()) {
            ends = false;
            SetDownloadInfo(withWarnings(MStringT<60>("Package run failed. ") << left), 1, 0);
            ReportError(withWarnings(left));
        } else if ((RunKind == 1 || RunKind == 3) && skipped.GetCount() > 0) {
            // Said in a warning box: the files to place are named with how to place them.
            outcome = GetRunSkippedText(RunKind, skipped);
            announce = true;
        } else if (RunKind == 1) {
            // The hint to restart macOS so that AU plug-ins register with Core Audio has no meaning
            // on Linux.
            outcome = GetRunSuccessText(RunKind);
            announce = true;
        } else if (RunKind == 3) {
            outcome = GetRunSuccessText(RunKind);
            announce = !warned.IsEmpty();
        } else if (RunKind == 2) {
            outcome = RunRemovedText;
            announce = !warned.IsEmpty();
        } else {
            ends = false;
        }
        if (ends)
            SetDownloadInfo(withWarnings(outcome), 1, 1.0);
        RunKind = 0;
        InstallingPackages = 0;
        EndCommandLineRun();
        SaveSettings(All);
        locker.reset();
        // A run that did its work but warned, or skipped files, ends with a warning, not a note.
        if (announce && warned.IsEmpty() && skipped.GetCount() == 0)
            Inform(outcome);
        else if (announce)
            Warn(withWarnings(outcome));
    }
    bool anyInstalled = false;
    for (const MPluginItem& plugin : PluginItems)
        anyInstalled = anyInstalled || plugin.Installed;
    if (!anyInstalled)
        InstalledVersion = "17";
    WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(RunState::Idle)));
    if (stopThread)
        RequestDownloadThreadStop();
}

MStringT<60> Vantreel::CheckInstalledPluginsPlaced(const MStringList& asked, MStringList& missing)
{
    missing.Clear();
    const MStringList present = GetPluginsWithBundles();
    for (int i = 0; i < asked.GetCount(); ++i)
        if (!IsNamed(present, asked[i]) && !IsNamed(missing, asked[i]))
            missing.Add(asked[i]);
    if (missing.GetCount() == 0)
        return MStringT<60>();
    // What the installed plug-in package carries, by its record.
    MStringList carried;
    MStringT<60> package;
    for (const auto& item : PackageItems) {
        if (!item->IsContainsPlugins() || !item->Installed)
            continue;
        MXmlItem record;
        MStringT<60> why;
        if (!ReadStateRecord(UninstallStatePath, item->GetName(), record, why)) {
            if (!why.IsEmpty())
                WriteToLog(MStringT<60>("   ") << why);
            continue;
        }
        carried.AddList(CarriedBundleStems(record));
        if (package.IsEmpty())
            package = MStringT<60>::Format("{0} (version {1})").arg(item->GetName()).arg(item->VersionText);
    }
    MStringList notCarried, notThere;
    for (int i = 0; i < missing.GetCount(); ++i) {
        MStringList names;
        for (const MPluginItem& plugin : PluginItems)
            if (EqualsFolded(plugin.Name, missing[i]))
                plugin.AppendDetectItems(names);
        if (names.GetCount() == 0)
            names.Add(missing[i]);
        bool inPackage = false;
        for (int j = 0; j < names.GetCount() && !inPackage; ++j)
            inPackage = IsNamed(carried, names[j]);
        (inPackage || package.IsEmpty() ? notThere : notCarried).Add(missing[i]);
        WriteToLog(MStringT<60>::Format("Plugin {0}: not installed, as no bundle of it is on disk.")
                       .arg(missing[i]));
    }
    MStringT<60> text =
        MStringT<60>::Format("These plugins were not installed: {0}.").arg(missing.GetString(", "));
    if (notCarried.GetCount() > 0) {
        const MStringT<60> why = MStringT<60>::Format(" The plugin package {0} does not carry {1}.")
                                     .arg(package)
                                     .arg(notCarried.GetString(", "));
        text << why;
    }
    if (notThere.GetCount() > 0) {
        const MStringT<60> why =
            MStringT<60>::Format(" The bundles of {0} are not on disk after the installation (see the log).")
                .arg(notThere.GetString(", "));
        text << why;
    }
    return text;
}
