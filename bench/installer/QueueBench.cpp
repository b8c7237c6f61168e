// A package run through the download queue against the plain tools on the same bytes, in one
// run: one package of 1 GiB (four stored files of 256 MiB that do not compress) served by nginx
// over TLS on loopback. Ours: the queue's run of one plug-in that needs the package (its side
// file, the transfer checked per MiB, the whole-file MD5, the installation by the engine into a
// folder). The peer: "curl -o" of the side file and the package, "md5sum" of the package and
// tests/tools/lrl.py extracting it into a folder, as one shell command.
//
// Each repetition runs both in turn, the order swapped every time, and reports the median
// seconds of each and their ratio (ours / peer: below 1 is faster). The local copy and the
// target are removed and everything synced outside the timing. The engine syncs what it
// writes; the peer syncs nothing. Run it pinned:
//   taskset -c 7 build/bench/bench/installer_bench --benchmark_filter=Queue
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/Vantreel_Queue.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MHTTPStream.h"
#include "kernel/MBuffer.h"
#include "kernel/MEventProcessor.h"
#include "tools/servertree/ServerTree.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include "../../tests/io/TestHTTPSServers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 4;
constexpr size_t kFileSize = size_t(256) << 20;

MStringT<60> Text(const std::string& bytes)
{
    MStringT<60> text;
    MBuffer buffer;
    buffer.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    text.SetUTF8(buffer);
    return text;
}

void Set(MXmlItem& item, const char* name, const std::string& value)
{
    MVariant text;
    text.SetString(Text(value));
    item.SetAttribute(MStringAndHashT<24>(MStringT<60>(name)), text);
}

class NoTile : public Vantreel::MPluginTile
{
public:
    bool IsSelected() const override { return true; }
    void Refresh(const Vantreel::MPluginItem&) override {}
};

/// The served package, its catalogue and database, and the bench's own folders.
struct ServedPackage
{
    bool ready = false;
    std::string work, server, ca, served, url, catalogue, database;

    static ServedPackage& Get()
    {
        static ServedPackage package;
        return package;
    }

private:
    ServedPackage()
    {
        // Our well-known folders point into the bench's own folder, before anything asks.
        work = fs::temp_directory_path().string() + "/vantreel-queue-bench-" + std::to_string(getpid());
        fs::create_directories(work + "/home");
        setenv("HOME", (work + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (work + "/home/data").c_str(), 1);
        setenv("VANTREEL_ROOT", (work + "/root").c_str(), 1);
        const HTTPSServers& servers = HTTPSServers::Get();
        if (!servers.IsRunning())
            return;
        server = "https://127.0.0.1:" + std::to_string(servers.port) + "/queue-bench";
        ca = servers.ca;
        const std::string relative = "PKG/Big/data/Big_data_17.05.pkg";
        served = servers.FilePath("queue-bench/download/" + relative);
        url = server + "/download/" + relative;
        fs::create_directories(fs::path(served).parent_path());

        // Four incompressible files staged and compiled stored into the package.
        const std::string staging = work + "/staging";
        fs::create_directories(staging + "/Big");
        MXmlItem definition("component");
        Set(definition, "LRLVersion", "1");
        Set(definition, "name", "Big_data");
        Set(definition, "destination", work + "/target");
        MXmlItem& dir = definition.AddSubItem("dir");
        Set(dir, "name", "Big");
        Set(dir, "path", "Big");
        Set(dir, "op", "create");
        std::vector<uint64_t> block(kFileSize / 8);
        uint64_t state = 0x9E3779B97F4A7C15ULL;
        for (int i = 0; i < kFiles; ++i) {
            for (uint64_t& word : block) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                word = state;
            }
            const std::string name = "part" + std::to_string(i) + ".bin";
            std::ofstream(staging + "/Big/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kFileSize));
            MXmlItem& file = dir.AddSubItem("file");
            Set(file, "name", name);
            Set(file, "path", "Big/" + name);
            Set(file, "op", "update");
            Set(file, "filesize", std::to_string(kFileSize));
            Set(file, "time", "2026-11-02 10:00:00");
        }
        {
            MSet<unsigned char> mode = MFileMode::Write;
            MFileStream output(Text(served), mode.With(MFileMode::Create));
            MLargeResourceLibrary::MItemResolver resolver;
            MLargeResourceLibrary::Compile(Text(staging), definition, output, resolver, nullptr,
                                           MLargeResourceLibrary::kFlagDefinitionCompressed |
                                               MLargeResourceLibrary::kFlagCallingThread,
                                           15);
            output.Close();
        }
        fs::remove_all(staging);
        ServerTree::WriteSideFile(Text(served));
        catalogue =
            "<VantreelDefinition><category name=\"Big\"><item name=\"BigSynth\">BigSynth</item></category>"
            "<files path=\"PKG/Big/data\" flags=\"global\"/></VantreelDefinition>";
        database = "<PACKAGEDATABASE><packages name=\"Big_data\"><version version=\"17.05\" size=\"" +
                   std::to_string(fs::file_size(served)) +
                   "\" beta=\"0\" time=\"2026-11-02 10:00:00\"/></packages></PACKAGEDATABASE>";
        MHTTPStream::GetSettings().extraCABundle = Text(ca);
        ready = true;
    }
};

void LoadText(MXmlItem& tree, const std::string& text)
{
    MMemoryStream stream;
    stream.Write(text.data(), static_cast<long long>(text.size()));
    stream.Seek(0, MStream::SeekOrigin::Start);
    tree.LoadXML(stream);
}

// One run of the queue from marking to its end; false when it did not install the package.
bool RunQueue(const ServedPackage& package, const std::string& settings)
{
    MainServer = Text(package.server);
    Server = MainServer;
    Vantreel v(Text(settings));
    v.LoadSettings();
    LoadText(v.InstallerDefinition, package.catalogue);
    LoadText(v.PackageDatabase, package.database);
    v.FillPackageItems();
    v.BuildPluginItems();
    v.InitPathMacros();
    NoTile tile;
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
    return v.PackageItems[0]->Installed != 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_QueueRunOfOneGiBPackage(benchmark::State& state)
{
    const ServedPackage& package = ServedPackage::Get();
    if (!package.ready) {
        state.SkipWithError("the loopback servers did not start");
        return;
    }
    const std::string settings = package.work + "/settings";
    const std::string peer = package.work + "/peer";
    const std::string script = std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/lrl.py";
    const std::string command = "cd '" + peer + "' && curl -sf --cacert '" + package.ca + "' -o pkg.md5 '" +
                                package.url + ".md5' -o pkg '" + package.url +
                                "' && md5sum pkg > /dev/null && python3 '" + script +
                                "' read pkg out > /dev/null";
    std::vector<double> ours, theirs;
    int round = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == (round % 2 == 0);
            fs::remove_all(settings);
            fs::remove_all(package.work + "/target");
            fs::remove_all(peer);
            fs::create_directories(peer);
            sync();
            const auto start = std::chrono::steady_clock::now();
            const bool ok = isOurs ? RunQueue(package, settings) : std::system(command.c_str()) == 0;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!ok)
                state.SkipWithError(isOurs ? "the queue did not install the package" : "the peer failed");
            (isOurs ? ours : theirs).push_back(seconds);
        }
        ++round;
        state.SetIterationTime(ours.back() + theirs.back());
    }
    if (ours.empty())
        return;
    state.counters["ours_s"] = Median(ours);
    state.counters["peer_s"] = Median(theirs);
    state.counters["ratio"] = Median(ours) / Median(theirs);
    fs::remove_all(settings);
    fs::remove_all(package.work + "/target");
    fs::remove_all(peer);
}

} // namespace

BENCHMARK(BM_QueueRunOfOneGiBPackage)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);
