// The frame of a package run: its progress slices, the installation phase once every package
// of the run is downloaded, and its completion on the GUI thread.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "installer/catalogue/detail/Attributes.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

using namespace CatalogueAttributes;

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
    if (RunKind == 3)
        SetDownloadInfo("Update of selected plugins finished successfully.", 1, 1.0);
    else if (RunKind == 1)
        SetDownloadInfo("Install/change of selected plugins finished successfully.", 1, 1.0);
    InstallingPackages = 0;
    FinalizePending = 1;
    WriteToLog(MStringT<60>("Run state: ") << MStringT<60>(GetRunStateName(RunState::Finalising)));
    if (SilentInstall)
        FinalizePluginInstallation();
}

void Vantreel::FinalizePluginInstallation()
{
    FinalizePending = 0;
    bool stopThread = false;
    // A window run with "/uninstall" finalises as any window run: its controls come back.
    if (SilentInstall) {
        for (MPluginItem& plugin : PluginItems) {
            if (plugin.Tile == nullptr && !SilentUninstall)
                continue;
            if (plugin.Install) {
                plugin.Installed = 1;
                plugin.Install = 0;
                plugin.UpdateStatus();
            } else if (plugin.Uninstall) {
                plugin.Installed = plugin.Install = plugin.Uninstall = 0;
                plugin.UpdateStatus();
            }
        }
        SaveSettings(All);
        if (RunKind == 4) {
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
                plugin.Installed = 1;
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
        EnableInstallControls(true);
        // A plug-in whose bundle stayed (a link of the user's where it was) is still installed:
        // the run failed, and says what stayed and why.
        MStringT<60> left;
        if (removesAll || removing.GetCount() > 0)
            left = CheckUninstalledPluginsGone(removing, removesAll);
        if (!left.IsEmpty()) {
            SetDownloadInfo(MStringT<60>("Package run failed. ") << left, 1, 0);
            ReportError(left);
        } else if (RunKind == 1) {
            // The hint to restart macOS so that AU plug-ins register with Core Audio has no meaning
            // on Linux.
            SetDownloadInfo("Install/change of selected plugins finished successfully.", 1, 1.0);
            announce = true;
        }
        RunKind = 0;
        InstallingPackages = 0;
        SaveSettings(All);
        locker.reset();
        if (announce)
            Inform("Install/change of selected plugins finished successfully.");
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
