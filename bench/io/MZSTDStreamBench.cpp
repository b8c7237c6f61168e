/*
 * Times decompression of zstd data made from 256 MiB of mixed data, through MZSTDStream from
 * memory and through the zstd tool from a file. Compressed makes that input once and serves both.
 */
#include "io/MZSTDStream.h"

#include "bench/io/BenchFiles.h"

namespace {

constexpr long long kDataSize = 256LL << 20;

// 256 MiB of mixed data compressed by the zstd tool at its default level.
const std::string& Compressed()
{
    static const std::string bytes = [] {
        const std::string plain = BenchFiles::Path("zstd-plain");
        BenchFiles::Save(plain, BenchFiles::MixedData(kDataSize));
        std::system(("zstd -q -f " + plain + " -o " + plain + ".zst").c_str());
        // The .zst file stays, since the tool benchmark reads it.
        std::remove(plain.c_str());
        return BenchFiles::Load(plain + ".zst");
    }();
    return bytes;
}

void BM_ZSTD_Decompress(benchmark::State& state)
{
    BenchFiles::DecompressEachIteration<MZSTDStream>(state, Compressed(), kDataSize);
}
BENCHMARK(BM_ZSTD_Decompress)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZSTD_Decompress_zstd_tool(benchmark::State& state)
{
    // Makes sure zstd-plain.zst exists before the tool is timed, even when this benchmark runs
    // alone.
    Compressed();
    BenchFiles::TimeCommand(state, "zstd -dc " + BenchFiles::Path("zstd-plain.zst") + " > /dev/null",
                            kDataSize);
}
BENCHMARK(BM_ZSTD_Decompress_zstd_tool)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
