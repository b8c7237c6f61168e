// Add-ons and the offline folder against the plain tools on the same bytes, whole processes in
// one run:
// - installing a drum pack of 1 GiB (four stored files of 256 MiB that do not compress) with
//   its side file: addons_ours (size check, MD5 beside the extraction into a temporary folder,
//   the move into the factory folder, the install log) against "md5sum" of the pack and
//   tests/tools/lrl.py extracting it, as one shell command;
// - writing an offline folder of 2 GiB (eight packages of 256 MiB with their side files and the
//   database): addons_ours against "cp -r" of the same "PKG" tree.
//
// Each repetition runs both in turn, the order swapped every time, and reports the median
// seconds of each and their ratio (ours / peer: below 1 is faster). Targets are removed,
// everything synced and the sources read once outside the timing, so both sides find them in
// the page cache; neither side syncs what it writes. Run it pinned:
//   taskset -c 7 build/bench/bench/installer_bench --benchmark_filter=Addons
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "tools/servertree/ServerTree.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include "BenchText.h"
#include "BenchWork.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileSize = size_t(256) << 20;
constexpr int kPackFiles = 4;
constexpr int kPackages = 8;

struct Fixture
{
    std::string work, pack, settings, catalogue, database;

    static Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

private:
    Fixture()
    {
        work = MakeBenchWork("addons-bench");

        // The pack: a flat definition of stored entries.
        const std::string staging = work + "/staging";
        MXmlItem definition("product");
        Set(definition, "name", "Bench Kit");
        Set(definition.AddSubItem("dir"), "path", "Kits");
        for (int i = 0; i < kPackFiles; ++i) {
            const std::string name = "Kits/part" + std::to_string(i) + ".wav";
            WriteNoise(staging + "/" + name, kFileSize, static_cast<uint64_t>(i));
            Set(definition.AddSubItem("file"), "path", name);
        }
        pack = work + "/BenchKit.beatwrightpack";
        CompileStored(staging, definition, pack);

        // The offline data: eight packages as the queue leaves them in the settings folder.
        settings = work + "/settings";
        std::string files, packages;
        for (int i = 0; i < kPackages; ++i) {
            const std::string name = "Big_data" + std::to_string(i);
            const std::string path =
                settings + "/PKG/Big/data" + std::to_string(i) + "/" + name + "_17.05.pkg";
            WriteNoise(path, kFileSize, 100 + static_cast<uint64_t>(i));
            ServerTree::WriteSideFile(Text(path));
            files += "<files path=\"PKG/Big/data" + std::to_string(i) + "\" flags=\"global\"/>";
            packages += "<packages name=\"" + name + "\"><version version=\"17.05\" size=\"" +
                        std::to_string(kFileSize) + "\" beta=\"0\" time=\"2026-11-02 10:00:00\"/></packages>";
        }
        catalogue = work + "/catalogue.xml";
        database = work + "/database.xml";
        std::ofstream(catalogue)
            << "<VantreelDefinition><category name=\"Big\"><item name=\"BigSynth\">BigSynth"
               "</item></category>"
            << files << "</VantreelDefinition>";
        std::ofstream(database) << "<PACKAGEDATABASE>" << packages << "</PACKAGEDATABASE>";
    }
};

/// Times ours and the peer in turn, each after clearing the targets and running warm (which reads
/// the sources, so that each side finds them in the page cache alike); check tells whether a
/// side left what it should.
void RunPair(benchmark::State& state, const std::string& ours, const std::string& peer,
             const std::vector<std::string>& targets, const std::string& warm,
             const std::function<bool(bool isOurs)>& check)
{
    std::vector<double> oursSeconds, peerSeconds;
    int round = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool isOurs = (side == 0) == (round % 2 == 0);
            for (const std::string& target : targets)
                fs::remove_all(target);
            sync();
            if (std::system(warm.c_str()) != 0)
                state.SkipWithError("the sources could not be read");
            const auto start = std::chrono::steady_clock::now();
            const bool ok = std::system((isOurs ? ours : peer).c_str()) == 0;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!ok || !check(isOurs))
                state.SkipWithError(isOurs ? "ours failed" : "the peer failed");
            (isOurs ? oursSeconds : peerSeconds).push_back(seconds);
        }
        ++round;
        state.SetIterationTime(oursSeconds.back() + peerSeconds.back());
    }
    for (const std::string& target : targets)
        fs::remove_all(target);
    if (oursSeconds.empty())
        return;
    state.counters["ours_s"] = Median(oursSeconds);
    state.counters["peer_s"] = Median(peerSeconds);
    state.counters["ratio"] = Median(oursSeconds) / Median(peerSeconds);
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

void BM_AddonsDrumPackOfOneGiB(benchmark::State& state)
{
    const Fixture& fixture = Fixture::Get();
    const std::string factory = fixture.work + "/factory";
    const std::string peer = fixture.work + "/peer";
    const std::string script = std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/tools/lrl.py";
    const std::string ours =
        std::string(VANTREEL_ADDONS_OURS) + " pack " + Quoted(fixture.pack) + " " + Quoted(factory);
    const std::string theirs = "mkdir -p " + Quoted(peer) + " && md5sum " + Quoted(fixture.pack) +
                               " > /dev/null && python3 " + Quoted(script) + " read " + Quoted(fixture.pack) +
                               " " + Quoted(peer) + " > /dev/null";
    std::error_code error;
    RunPair(state, ours, theirs, {factory, peer}, "cat " + Quoted(fixture.pack) + " > /dev/null",
            [&](bool isOurs) {
                return fs::file_size((isOurs ? factory : peer) + "/Kits/part3.wav", error) == kFileSize;
            });
}

void BM_AddonsOfflineFolderOfTwoGiB(benchmark::State& state)
{
    const Fixture& fixture = Fixture::Get();
    const std::string target = fixture.work + "/offline";
    const std::string peer = fixture.work + "/peer";
    const std::string ours = std::string(VANTREEL_ADDONS_OURS) + " offline " + Quoted(fixture.settings) +
                             " " + Quoted(fixture.catalogue) + " " + Quoted(fixture.database) + " " +
                             Quoted(target);
    const std::string theirs = "mkdir -p " + Quoted(peer) + " && cp -r " + Quoted(fixture.settings + "/PKG") +
                               " " + Quoted(peer + "/PKG");
    const std::string last = "/PKG/Big/data7/Big_data7_17.05.pkg";
    std::error_code error;
    RunPair(state, ours, theirs, {target, peer},
            "find " + Quoted(fixture.settings + "/PKG") + " -type f -exec cat {} + > /dev/null",
            [&](bool isOurs) { return fs::file_size((isOurs ? target : peer) + last, error) == kFileSize; });
}

} // namespace

BENCHMARK(BM_AddonsDrumPackOfOneGiB)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_AddonsOfflineFolderOfTwoGiB)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);
