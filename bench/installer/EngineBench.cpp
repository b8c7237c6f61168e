// Installing a package against the plain tools on the same bytes, in one run: a package of
// 1 GiB in three large files and one of 20,000 files of 16 KiB, each installed by the engine
// and by "zstd -d" of the same files (compressed at the package's level, 3) followed by
// "cp -r" into the target; the same as whole processes (vantreel_install_package against a
// shell running zstd and cp), with their peak memory; and a second installation of the
// package (nothing changed) against the first.
//
// Each benchmark runs its pair in turn, the order swapped every repetition, and reports the
// median seconds of each side and their ratio (ours / peer: below 1 is faster). The previous
// target is removed and everything synced outside the timing. The engine syncs what it writes
// before it renames it into place; the peer syncs nothing ("peer_sync_s" adds one syncfs of
// the target's file system, as "sync -f" does, for a like-for-like figure). Run it pinned:
//   taskset -c 5 build/bench/bench/installer_bench --benchmark_filter=Engine
#include "installer/engine/MInstallProcessing.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MBuffer.h"
#include "kernel/MException.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include "BenchText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

/// One finished child: its wall seconds and, when run under /usr/bin/time, the peak resident
/// memory of it and the children it waited for. (A child spawned straight from this process
/// would report this process's own peak: the peak survives the exec.)
struct Outcome
{
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

Outcome Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return outcome;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

/// Runs the program under /usr/bin/time, which reports its peak resident memory.
Outcome RunMeasured(const std::vector<std::string>& arguments, const std::string& report)
{
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), arguments.begin(), arguments.end());
    Outcome outcome = Run(timed);
    std::ifstream in(report);
    double kibibytes = 0;
    if (in >> kibibytes)
        outcome.peakMiB = kibibytes / 1024.0;
    return outcome;
}

template <class F>
double Seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Takes a folder out of the way and puts every pending write on disk, so no run pays for the
/// one before. Removing 20,000 files costs far more than writing them where the file system
/// discards freed blocks at once, so many files are renamed into the trash, emptied at the end.
void Clear(const std::string& folder, bool manyFiles)
{
    static int count = 0;
    std::error_code ignored;
    if (!manyFiles) {
        fs::remove_all(folder, ignored);
    } else if (fs::exists(folder)) {
        const fs::path trash = fs::path(folder).parent_path() / "trash";
        fs::create_directories(trash, ignored);
        fs::rename(folder, trash / std::to_string(++count), ignored);
    }
    sync();
}

void EmptyTrash(const std::string& set)
{
    std::error_code ignored;
    fs::remove_all(set + "/trash", ignored);
}

/// One data set: its files staged, packed into a package and, for the peer, each compressed
/// by zstd at the package's level.
struct DataSet
{
    std::string folder, package, compressed;
    long long bytes = 0;
    bool manyFiles = false;
    bool ready = false;

    DataSet(const std::string& name, int files, long long size)
    {
        folder =
            (fs::temp_directory_path() / ("vantreel-engine-bench-" + std::to_string(getpid()) + "-" + name))
                .string();
        fs::create_directories(folder + "/staging/Data");
        // Sound-like bytes: compressible by about half, as packed samples are.
        std::mt19937_64 random(7);
        std::string block(1 << 20, '\0');
        MXmlItem definition("component");
        Set(definition, "name", "Data");
        Set(definition, "destination", "/Library/Application Support/Quorvane");
        Set(definition, "LRLVersion", "1");
        MXmlItem& dir = definition.AddSubItem("dir");
        Set(dir, "name", "Data");
        Set(dir, "path", "Data");
        Set(dir, "op", "create");
        for (int i = 0; i < files; ++i) {
            const std::string file = "file" + std::to_string(i) + ".wav";
            std::ofstream out(folder + "/staging/Data/" + file, std::ios::binary);
            for (long long left = size; left > 0;) {
                const long long count = std::min<long long>(left, static_cast<long long>(block.size()));
                for (long long j = 0; j < count; j += 8) {
                    const uint64_t value = random() & 0x0F0F0F0F0F0F0F0FULL;
                    std::memcpy(&block[static_cast<size_t>(j)], &value, 8);
                }
                out.write(block.data(), count);
                left -= count;
            }
            MXmlItem& entry = dir.AddSubItem("file");
            Set(entry, "name", file);
            Set(entry, "path", "Data/" + file);
            Set(entry, "op", "update");
            Set(entry, "filesize", std::to_string(size));
            Set(entry, "time", "2024-03-04 05:06:07");
        }
        bytes = static_cast<long long>(files) * size;
        manyFiles = files > 100;
        package = folder + "/data.pkg";
        {
            // On the calling thread the entries get the package compiler's level (quality / 5);
            // the pool would use level 20.
            MSet<unsigned char> mode = MFileMode::Write;
            MFileStream output(Text(package), mode.With(MFileMode::Create));
            MLargeResourceLibrary::MItemResolver resolver;
            MLargeResourceLibrary::Compile(Text(folder + "/staging"), definition, output, resolver, nullptr,
                                           MLargeResourceLibrary::kFlagDefinitionCompressed |
                                               MLargeResourceLibrary::kFlagFilesCompressed |
                                               MLargeResourceLibrary::kFlagCallingThread,
                                           15);
        }
        compressed = folder + "/compressed";
        ready = Run({"zstd", "-3", "-q", "-r", "-T1", folder + "/staging/Data", "--output-dir-mirror",
                     compressed})
                    .ok;
        std::error_code ignored;
        fs::remove_all(folder + "/staging", ignored);
        sync();
    }
    ~DataSet()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

DataSet& Large()
{
    static DataSet set("large", 3, (1LL << 30) / 3);
    return set;
}

DataSet& Small()
{
    static DataSet set("small", 20000, 16384);
    return set;
}

DataSet* Pick(benchmark::State& state)
{
    DataSet& set = state.range(0) == 0 ? Large() : Small();
    state.SetLabel(state.range(0) == 0 ? "1 GiB in 3 files" : "20000 files of 16 KiB");
    if (!set.ready) {
        state.SkipWithError("zstd could not prepare the peer's files");
        return nullptr;
    }
    return &set;
}

/// Where the in-process engine installs: a folder below the data folder of the benchmark's own
/// home, which the engine's confined destinations accept as they accept the process form's root.
std::string EngineTarget(const DataSet& set, const char* name)
{
    const std::string data = MFile::SystemPath::Locate(MFile::SystemPath::data).GetSTDString();
    return data + "/Quorvane/" + fs::path(set.folder).filename().string() + "-" + name;
}

/// Installs the package into target in this process, as the download thread does; false (with
/// the message skipping the benchmark) when the engine throws, which must not end the program.
bool InstallInProcess(benchmark::State& state, const DataSet& set, const std::string& target)
try {
    MLargeResourceLibrary library;
    library.Load(Text(set.package));
    Set(library.GetDefinition(), "enabled", "1");
    Set(library.GetDefinition(), "currentpath", target);
    MInstallProcessing engine;
    engine.SilentInstall = true;
    engine.QuietConsole = true;
    engine.Process(&library.GetDefinition(), &library, nullptr, nullptr, 0);
    return true;
} catch (const MException& e) {
    state.SkipWithError(e.message.GetSTDString().c_str());
    return false;
}

/// The peer as programs: zstd unpacks into a staging folder, cp copies it into the target.
bool PeerInProcess(const DataSet& set, const std::string& staging, const std::string& target)
{
    return Run({"zstd", "-d", "-q", "-r", "-T1", set.compressed, "--output-dir-mirror", staging}).ok &&
           Run({"cp", "-r", staging, target}).ok;
}

/// One syncfs of the file system holding folder.
void SyncFileSystem(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        syncfs(descriptor);
        close(descriptor);
    }
}

void Report(benchmark::State& state, const char* ours, const std::vector<double>& mine, const char* peer,
            const std::vector<double>& theirs)
{
    const double a = Median(mine), b = Median(theirs);
    state.counters[ours] = a;
    state.counters[peer] = b;
    state.counters["ratio"] = b > 0 ? a / b : 0;
}

// The engine in this process against zstd -d + cp -r; "peer_sync_s" adds a syncfs after cp.
void BM_EngineInstall(benchmark::State& state)
{
    DataSet* set = Pick(state);
    if (set == nullptr)
        return;
    const std::string target = EngineTarget(*set, "ours"), staging = set->folder + "/peer-staging",
                      peerTarget = set->folder + "/peer";
    std::vector<double> ours, peer, peerSynced;
    bool failed = false;
    for (auto _ : state) {
        const bool oursFirst = ours.size() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                Clear(target, set->manyFiles);
                const double seconds = Seconds([&] { failed |= !InstallInProcess(state, *set, target); });
                if (failed)
                    break;
                ours.push_back(seconds);
                state.SetIterationTime(seconds);
            } else {
                Clear(staging, set->manyFiles);
                Clear(peerTarget, set->manyFiles);
                bool ok = false;
                const double seconds = Seconds([&] { ok = PeerInProcess(*set, staging, peerTarget); });
                const double synced = seconds + Seconds([&] { SyncFileSystem(peerTarget); });
                failed |= !ok;
                peer.push_back(seconds);
                peerSynced.push_back(synced);
            }
        }
        if (failed)
            break;
    }
    if (failed && !state.error_occurred())
        state.SkipWithError("zstd or cp failed");
    Report(state, "ours_s", ours, "peer_s", peer);
    state.counters["peer_sync_s"] = Median(peerSynced);
    state.counters["MiB"] = static_cast<double>(set->bytes) / 1048576.0;
    EmptyTrash(set->folder);
    EmptyTrash(fs::path(target).parent_path().string());
}

// Both as whole processes: vantreel_install_package against sh running zstd -d and cp -r, with
// the peak resident memory of each as /usr/bin/time reports it (the shell's: its largest child).
void BM_EngineInstallProcess(benchmark::State& state)
{
    DataSet* set = Pick(state);
    if (set == nullptr)
        return;
    const std::string root = set->folder + "/root", staging = set->folder + "/peer-staging",
                      peerTarget = set->folder + "/peer";
    setenv("VANTREEL_ROOT", root.c_str(), 1);
    setenv("HOME", (set->folder + "/home").c_str(), 1);
    const std::vector<std::string> ours = {VANTREEL_INSTALL_PACKAGE, "install", set->package,
                                           set->folder + "/state.xml"};
    const std::vector<std::string> peer = {"sh",
                                           "-c",
                                           "zstd -d -q -r -T1 \"$1\" --output-dir-mirror \"$2\" && cp -r "
                                           "\"$2\" \"$3\"",
                                           "sh",
                                           set->compressed,
                                           staging,
                                           peerTarget};
    const std::string report = set->folder + "/peak.txt";
    std::vector<double> mine, theirs, again;
    double minePeak = 0, theirPeak = 0;
    bool failed = false;
    for (auto _ : state) {
        const bool oursFirst = mine.size() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                Clear(root, set->manyFiles);
                const Outcome first = RunMeasured(ours, report);
                const Outcome second = RunMeasured(ours, report); // nothing changed
                failed |= !first.ok || !second.ok;
                mine.push_back(first.seconds);
                again.push_back(second.seconds);
                minePeak = std::max({minePeak, first.peakMiB, second.peakMiB});
                state.SetIterationTime(first.seconds);
            } else {
                Clear(staging, set->manyFiles);
                Clear(peerTarget, set->manyFiles);
                const Outcome outcome = RunMeasured(peer, report);
                failed |= !outcome.ok;
                theirs.push_back(outcome.seconds);
                theirPeak = std::max(theirPeak, outcome.peakMiB);
            }
        }
    }
    if (failed)
        state.SkipWithError("a process failed");
    Report(state, "ours_s", mine, "peer_s", theirs);
    state.counters["again_s"] = Median(again);
    state.counters["ours_peak_MiB"] = minePeak;
    state.counters["peer_peak_MiB"] = theirPeak;
    EmptyTrash(set->folder);
}

// A second installation of the unchanged package against the first, in this process.
void BM_EngineReinstallUnchanged(benchmark::State& state)
{
    DataSet* set = Pick(state);
    if (set == nullptr)
        return;
    const std::string target = EngineTarget(*set, "again");
    std::vector<double> first, second;
    for (auto _ : state) {
        Clear(target, set->manyFiles);
        bool ok = true;
        first.push_back(Seconds([&] { ok = InstallInProcess(state, *set, target); }));
        if (!ok)
            break;
        second.push_back(Seconds([&] { ok = InstallInProcess(state, *set, target); }));
        if (!ok)
            break;
        state.SetIterationTime(second.back());
    }
    Report(state, "second_s", second, "first_s", first);
    EmptyTrash(fs::path(target).parent_path().string());
}

} // namespace

// Each pair interleaved inside one benchmark; the large set first, then the small one.
BENCHMARK(BM_EngineInstall)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_EngineInstallProcess)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_EngineReinstallUnchanged)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
