// Installing a package against the plain tools on the same bytes: a package of 1 GiB in three
// large files and one of 20,000 files of 16 KiB, installed by the engine (in the process, and
// as the whole program vantreel_install_package), against "zstd -d" of the same files
// compressed at the package's level followed by "cp -r" into the target; and a second
// installation of the package (nothing changed) against the first. The engine syncs what it
// writes before it renames it into place; the peer syncs nothing.
#include "installer/catalogue/MProgramLog.h"
#include "installer/engine/MInstallProcessing.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MBuffer.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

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

int Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// One data set: its files staged, packed into a package and, for the peer, each compressed
/// by zstd at the package's level.
struct DataSet
{
    std::string folder, package, compressed;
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
            const std::string name = "file" + std::to_string(i) + ".wav";
            std::ofstream out(folder + "/staging/Data/" + name, std::ios::binary);
            for (long long left = size; left > 0;) {
                const long long count = std::min<long long>(left, static_cast<long long>(block.size()));
                for (long long j = 0; j < count; j += 8) {
                    const uint64_t value = random() & 0x0F0F0F0F0F0F0F0FULL;
                    std::memcpy(&block[static_cast<size_t>(j)], &value, 8);
                }
                out.write(block.data(), count);
                left -= count;
            }
            MXmlItem& file = dir.AddSubItem("file");
            Set(file, "name", name);
            Set(file, "path", "Data/" + name);
            Set(file, "op", "update");
            Set(file, "filesize", std::to_string(size));
            Set(file, "time", "2024-03-04 05:06:07");
        }
        package = folder + "/data.pkg";
        {
            MSet<unsigned char> mode = MFileMode::Write;
            MFileStream output(Text(package), mode.With(MFileMode::Create));
            MLargeResourceLibrary::MItemResolver resolver;
            MLargeResourceLibrary::Compile(Text(folder + "/staging"), definition, output, resolver, nullptr,
                                           MLargeResourceLibrary::kFlagDefinitionCompressed |
                                               MLargeResourceLibrary::kFlagFilesCompressed,
                                           15);
        }
        compressed = folder + "/compressed";
        ready = Run({"zstd", "-3", "-q", "-r", "-T1", folder + "/staging/Data", "--output-dir-mirror",
                     compressed}) == 0;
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

DataSet& Pick(const benchmark::State& state)
{
    return state.range(0) == 0 ? Large() : Small();
}

void Label(benchmark::State& state)
{
    state.SetLabel(state.range(0) == 0 ? "1 GiB in 3 files" : "20000 files of 16 KiB");
}

/// Installs into a fresh target each time (the previous one removed outside the timing).
void InstallOnce(DataSet& set, const std::string& target)
{
    MLargeResourceLibrary library;
    library.Load(Text(set.package));
    Set(library.GetDefinition(), "enabled", "1");
    Set(library.GetDefinition(), "currentpath", target);
    MInstallProcessing engine;
    engine.SilentInstall = true;
    engine.Process(&library.GetDefinition(), &library, nullptr, nullptr, 0);
}

void BM_EngineInstall(benchmark::State& state)
{
    DataSet& set = Pick(state);
    const std::string target = set.folder + "/ours";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        sync();
        state.ResumeTiming();
        InstallOnce(set, target);
    }
    Label(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(set.package)));
}

void BM_EngineInstallProcess(benchmark::State& state)
{
    DataSet& set = Pick(state);
    const std::string program = VANTREEL_INSTALL_PACKAGE;
    setenv("VANTREEL_ROOT", (set.folder + "/root").c_str(), 1);
    setenv("HOME", (set.folder + "/home").c_str(), 1);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(set.folder + "/root");
        sync();
        state.ResumeTiming();
        if (Run({program, "install", set.package, set.folder + "/state.xml"}) != 0)
            state.SkipWithError("the engine program failed");
    }
    Label(state);
}

void BM_ZstdAndCopyPeer(benchmark::State& state)
{
    DataSet& set = Pick(state);
    if (!set.ready) {
        state.SkipWithError("zstd could not prepare the peer's files");
        return;
    }
    const std::string staging = set.folder + "/peer-staging", target = set.folder + "/peer";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(staging);
        fs::remove_all(target);
        sync();
        state.ResumeTiming();
        const int unpacked =
            Run({"zstd", "-d", "-q", "-r", "-T1", set.compressed, "--output-dir-mirror", staging});
        const int copied = Run({"cp", "-r", staging, target});
        if (unpacked != 0 || copied != 0)
            state.SkipWithError("zstd or cp failed");
    }
    Label(state);
}

void BM_EngineReinstallUnchanged(benchmark::State& state)
{
    DataSet& set = Pick(state);
    const std::string target = set.folder + "/again";
    InstallOnce(set, target);
    for (auto _ : state)
        InstallOnce(set, target);
    Label(state);
}

} // namespace

// Interleaved: each data set's runs one after another, the large set first.
BENCHMARK(BM_EngineInstall)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineInstallProcess)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ZstdAndCopyPeer)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineReinstallUnchanged)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
