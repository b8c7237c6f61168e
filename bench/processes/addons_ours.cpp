// Whole processes for the add-on benchmark: one drum pack installed, or one offline
// installation folder written.
//   addons_ours pack PACK FACTORY
//   addons_ours offline SETTINGS CATALOGUE DATABASE TARGET   (the two lists as XML text files)
#include "bench/installer/QueueRun.h"
#include "installer/engine/MAudioPlugin.h"
#include "kernel/MException.h"

#include <cstdio>
#include <string>

namespace {

bool WriteOfflineFolder(char** argv)
{
    Vantreel v{MStringT<60>(argv[2])};
    v.LoadSettings();
    QueueRun::LoadText(v.InstallerDefinition, QueueRun::ReadFile(argv[3]));
    QueueRun::LoadText(v.PackageDatabase, QueueRun::ReadFile(argv[4]));
    v.FillPackageItems();
    v.PluginVersionList.Add("Latest");
    v.MSwitcherPluginVersion = v.PreviousMSwitcherPluginVersion = 0;
    v.AskYesNo = [](const MStringT<60>&, bool) { return false; };
    v.CheckForUpdates();
    v.DownloadPath = MStringT<60>(argv[2]) << MStringT<60>("/downloads");
    v.OfflineFolderPath = MStringT<60>(argv[5]);
    return v.CopyOfflineDataToDestinationFolder();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::string(argv[1]) == "pack") {
            MAudioPlugin::SetBeatwrightFactoryPath(MStringT<60>(argv[3]));
            MAudioPlugin::InstallBeatwrightPack(nullptr, MStringT<60>(argv[2]), "Bench");
            return 0;
        }
        if (argc == 6 && std::string(argv[1]) == "offline")
            return WriteOfflineFolder(argv) ? 0 : 1;
    } catch (const MException& error) {
        std::fprintf(stderr, "%s\n", error.message.GetSTDString().c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: addons_ours pack PACK FACTORY | offline SETTINGS CATALOGUE DATABASE TARGET\n");
    return 2;
}
