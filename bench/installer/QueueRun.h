#pragma once
// One package run through the download queue, from marking to its end, for the queue benchmark
// and its whole-process side (bench/processes/queue_run_ours.cpp).
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "kernel/MEventProcessor.h"
#include "xml/MXmlItem.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace QueueRun {

class SelectedTile : public Vantreel::MPluginTile
{
public:
    bool IsSelected() const override { return true; }
    void Refresh(const Vantreel::MPluginItem&) override {}
};

/// A file's bytes; empty when it cannot be read.
inline std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void LoadText(MXmlItem& tree, const std::string& text)
{
    MMemoryStream stream;
    stream.Write(text.data(), static_cast<long long>(text.size()));
    stream.Seek(0, MStream::SeekOrigin::Start);
    tree.LoadXML(stream);
}

/// Installs the first plug-in of the catalogue, with every package it needs, from server into
/// the definitions' folders, keeping the settings in settings; true when every package of the
/// run ended installed.
inline bool Install(const MStringT<60>& server, const MStringT<60>& ca, const std::string& catalogue,
                    const std::string& database, const MStringT<60>& settings)
{
    MainServer = server;
    Server = server;
    MHTTPStream::GetSettings().extraCABundle = ca;
    Vantreel v(settings);
    v.LoadSettings();
    LoadText(v.InstallerDefinition, catalogue);
    LoadText(v.PackageDatabase, database);
    v.FillPackageItems();
    v.BuildPluginItems();
    v.InitPathMacros();
    SelectedTile tile;
    v.PluginItems[0].Tile = &tile;
    v.PluginVersionList.Add("Latest");
    v.PluginVersionList.Add("Latest + beta");
    v.MSwitcherPluginVersion = v.PreviousMSwitcherPluginVersion = 0;
    v.ShowInfo = [](const MStringT<60>&) {};
    v.IdleInterval = 5;
    v.CheckForUpdates();
    v.InstallChangeSelectedPlugins(0, 0);
    v.StartDownloadThread();
    while (v.RunKind != 0 || v.FinalizePending || v.RunFailed) {
        MEventProcessor::Global().ExecuteEvents();
        v.OnTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    v.StopDownloadThread();
    for (const auto& package : v.PackageItems)
        if (package->Download || (package->Install && !package->Installed))
            return false;
    return true;
}

} // namespace QueueRun
