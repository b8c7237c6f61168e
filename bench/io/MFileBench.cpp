/*
 * Times MFile::CopyFile against the dd program on the same 1 GiB source. Both benchmarks take
 * their paths from SourceFile and TargetFile, and the first of them to run creates the source
 * before its timed loop. Throughput is worked out from kCopySize, so the file must really have
 * that length.
 */
#include "io/MFile.h"

#include "bench/io/BenchFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long kCopySize = 1LL << 30;

// A 1 GiB file of random bytes, made once in the benchmarks' folder.
const std::string& SourceFile()
{
    static const std::string path = [] {
        const std::string file = BenchFiles::Path("source");
        FILE* out = std::fopen(file.c_str(), "wb");
        std::mt19937_64 random(3);
        // The block is 131072 words of 8 bytes, 1 MiB, so 1024 passes end exactly on kCopySize.
        std::vector<uint64_t> block(1 << 17);
        for (long long written = 0; written < kCopySize;
             written += static_cast<long long>(block.size() * 8)) {
            for (auto& word : block)
                word = random();
            std::fwrite(block.data(), 8, block.size(), out);
        }
        std::fclose(out);
        return file;
    }();
    return path;
}

std::string TargetFile()
{
    return BenchFiles::Path("target");
}

void BM_CopyFile(benchmark::State& state)
{
    const std::string source = SourceFile();
    const std::string target = TargetFile();
    for (auto _ : state) {
        state.PauseTiming();
        // Removed with the clock stopped, so each copy creates its target anew and the deletion is
        // not measured.
        unlink(target.c_str());
        state.ResumeTiming();
        MFile::CopyFile(source.c_str(), target.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kCopySize);
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The peer: dd with 64 KiB blocks over the same file.
void BM_CopyFile_Peer_dd(benchmark::State& state)
{
    const std::string command = "dd if=" + SourceFile() + " of=" + TargetFile() + " bs=64k status=none";
    for (auto _ : state) {
        state.PauseTiming();
        unlink(TargetFile().c_str());
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("dd failed");
    }
    state.SetBytesProcessed(state.iterations() * kCopySize);
}
// dd works in a child process, which the CPU clock of this process would miss, so wall time is
// used.
BENCHMARK(BM_CopyFile_Peer_dd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace
