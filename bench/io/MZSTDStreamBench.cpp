#include "io/MZSTDStream.h"

#include "bench/io/BenchFiles.h"
#include "io/MMemoryStream.h"

#include <vector>

namespace {

constexpr long long kDataSize = 256LL << 20;

// 256 MiB of mixed data compressed by the zstd tool at its default level.
const std::string& Compressed()
{
    static const std::string bytes = [] {
        const std::string plain = BenchFiles::Path("zstd-plain");
        BenchFiles::Save(plain, BenchFiles::MixedData(kDataSize));
        std::system(("zstd -q -f " + plain + " -o " + plain + ".zst").c_str());
        std::remove(plain.c_str());
        return BenchFiles::Load(plain + ".zst");
    }();
    return bytes;
}

void BM_ZSTD_Decompress(benchmark::State& state)
{
    const std::string& bytes = Compressed();
    std::vector<char> piece(1 << 16);
    for (auto _ : state) {
        MMemoryStream source;
        source.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
        MZSTDStream stream;
        stream.Reset(&source, 0, 2);
        long long total = 0;
        for (long long got; (got = stream.Read(piece.data(), static_cast<long long>(piece.size()))) > 0;)
            total += got;
        if (total != kDataSize)
            state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed(state.iterations() * kDataSize);
}
BENCHMARK(BM_ZSTD_Decompress)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZSTD_Decompress_zstd_tool(benchmark::State& state)
{
    Compressed();
    BenchFiles::TimeCommand(state, "zstd -dc " + BenchFiles::Path("zstd-plain.zst") + " > /dev/null", kDataSize);
}
BENCHMARK(BM_ZSTD_Decompress_zstd_tool)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
