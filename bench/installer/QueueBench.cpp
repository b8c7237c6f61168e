// A package run through the download queue against the plain tools on the same bytes, in one
// run: one package of 1 GiB (four stored files of 256 MiB that do not compress) served by nginx
// over TLS on loopback. Ours: the queue's run of one plug-in that needs the package (its side
// file, the transfer checked per MiB, the whole-file MD5, the installation by the engine into a
// folder). The peer: "curl -o" of the side file and the package, "md5sum" of the package and
// tests/tools/lrl.py extracting it into a folder, as one shell command.
//
// Each repetition runs both in turn, the order swapped every time, and reports the median
// seconds of each and their ratio (ours / peer: below 1 is faster). The local copy and the
// installed files (below a sandbox root) are removed and everything synced outside the timing. The engine
// syncs what it writes; the peer syncs nothing. Run it pinned:
//   taskset -c 7 build/bench/bench/installer_bench --benchmark_filter=Queue
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MHTTPStream.h"
#include "tools/servertree/ServerTree.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include "../../tests/io/TestHTTPSServers.h"

#include "BenchText.h"
#include "BenchWork.h"
#include "QueueRun.h"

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
        work = MakeBenchWork("queue-bench");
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
        // Installs land below the bench's root (VANTREEL_ROOT), as a user's would below "/".
        Set(definition, "destination", "/Library/Application Support/Quorvane");
        MXmlItem& dir = definition.AddSubItem("dir");
        Set(dir, "name", "Big");
        Set(dir, "path", "Big");
        Set(dir, "op", "create");
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "part" + std::to_string(i) + ".bin";
            WriteNoise(staging + "/Big/" + name, kFileSize, static_cast<uint64_t>(i));
            MXmlItem& file = dir.AddSubItem("file");
            Set(file, "name", name);
            Set(file, "path", "Big/" + name);
            Set(file, "op", "update");
            Set(file, "filesize", std::to_string(kFileSize));
            Set(file, "time", "2026-11-02 10:00:00");
        }
        CompileStored(staging, definition, served);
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

// ours: the run in this process (asProcesses false) or as queue_run_ours; the peer is the same
// shell command both times.
void BM_QueueRunOfOneGiBPackage(benchmark::State& state, bool asProcesses)
{
    const ServedPackage& package = ServedPackage::Get();
    if (!package.ready) {
        state.SkipWithError("the loopback servers did not start");
        return;
    }
    const std::string settings = package.work + "/settings";
    const std::string root = package.work + "/root";
    // "/Library/Application Support" is the shared data folder below the root.
    const std::string installed = root + "/usr/local/share/Quorvane";
    const std::string peer = package.work + "/peer";
    const std::string script = std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/lrl.py";
    const std::string command = "cd '" + peer + "' && curl -sf --cacert '" + package.ca + "' -o pkg.md5 '" +
                                package.url + ".md5' -o pkg '" + package.url +
                                "' && md5sum pkg > /dev/null && python3 '" + script +
                                "' read pkg out > /dev/null";
    std::ofstream(package.work + "/catalogue.xml") << package.catalogue;
    std::ofstream(package.work + "/database.xml") << package.database;
    const std::string ourProcess = std::string(VANTREEL_QUEUE_RUN) + " '" + package.server + "' '" +
                                   package.ca + "' '" + package.work + "/catalogue.xml' '" + package.work +
                                   "/database.xml' '" + settings + "'";
    std::vector<double> ours, theirs;
    std::error_code error;
    int round = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == (round % 2 == 0);
            fs::remove_all(settings);
            fs::remove_all(root);
            fs::remove_all(peer);
            fs::create_directories(peer);
            sync();
            const auto start = std::chrono::steady_clock::now();
            bool ok;
            if (!isOurs)
                ok = std::system(command.c_str()) == 0;
            else if (asProcesses)
                ok = std::system(ourProcess.c_str()) == 0;
            else
                ok = QueueRun::Install(Text(package.server), Text(package.ca), package.catalogue,
                                       package.database, Text(settings));
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::string last = isOurs ? installed + "/Big/part3.bin" : peer + "/out/Big/part3.bin";
            if (!ok || fs::file_size(last, error) != kFileSize)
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
    fs::remove_all(root);
    fs::remove_all(peer);
}

} // namespace

BENCHMARK_CAPTURE(BM_QueueRunOfOneGiBPackage, InProcess, false)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_QueueRunOfOneGiBPackage, Processes, true)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(3);
