// Extracting a package of 1 GiB in 2,000 zstd entries (VANTREEL_BENCH_PACKAGE_MIB changes the
// size) against the zstd tool decompressing the same entries, one file each, and writing them.
#include "bench/xml/BenchPackage.h"

#include <benchmark/benchmark.h>

#include <string>
#include <sys/stat.h>

namespace {

void BM_ExtractPackage(benchmark::State& state)
{
    const BenchPackage::Package& package = BenchPackage::GetPackage();
    const MStringT<60> target(BenchFiles::Path("ours").c_str());
    for (auto _ : state) {
        MLargeResourceLibrary library;
        library.Load(MStringT<60>(package.path.c_str()));
        library.ExtractFiles(target, nullptr, nullptr, nullptr, nullptr);
    }
    state.SetBytesProcessed(state.iterations() * package.bytes);
}
BENCHMARK(BM_ExtractPackage)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ZstdToolDecompressAndWrite(benchmark::State& state)
{
    const BenchPackage::Package& package = BenchPackage::GetPackage();
    const std::string out = BenchFiles::Path("tool");
    mkdir(out.c_str(), 0700);
    BenchFiles::TimeCommand(
        state, "zstd -d -q -f --output-dir-flat " + out + " " + BenchFiles::Path("zst") + "/*.zst",
        package.bytes);
}
BENCHMARK(BM_ZstdToolDecompressAndWrite)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
