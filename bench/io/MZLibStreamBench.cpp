/*
 * Times zlib decompression of 256 MiB of plain data through MZLibStream and through Python's zlib
 * module. Compressed builds the input once, keeps it in memory for the first benchmark and saves
 * it to a file for the second.
 */
#include "io/MZLibStream.h"

#include "bench/io/BenchFiles.h"
#include "io/MMemoryStream.h"

namespace {

constexpr long long kDataSize = 256LL << 20;

// 256 MiB of mixed data compressed at zlib's default level.
const std::string& Compressed()
{
    static const std::string bytes = [] {
        MMemoryStream memory;
        MZLibStream stream;
        stream.Reset(&memory, 1, 61);
        const std::string plain = BenchFiles::MixedData(kDataSize);
        stream.Write(plain.data(), static_cast<long long>(plain.size()));
        // deflate may hold output back until the stream is finished, so the bytes are taken from
        // memory only after this.
        stream.Finalize();
        std::string compressed(reinterpret_cast<const char*>(memory.GetData()),
                               static_cast<size_t>(memory.GetSize()));
        BenchFiles::Save(BenchFiles::Path("zlib-data"), compressed);
        return compressed;
    }();
    return bytes;
}

void BM_ZLib_Decompress(benchmark::State& state)
{
    BenchFiles::DecompressEachIteration<MZLibStream>(state, Compressed(), kDataSize);
}
BENCHMARK(BM_ZLib_Decompress)->Unit(benchmark::kMillisecond)->UseRealTime();

// Python's zlib over the same bytes, timed inside Python so its start-up does not count.
void BM_ZLib_Decompress_python(benchmark::State& state)
{
    // Called for its side effect: the script needs the saved zlib-data file.
    Compressed();
    const std::string timing = BenchFiles::Path("zlib-time");
    // The clock starts after the file is read. bufsize is the first size of the output buffer, and
    // eight times the input leaves it less growing to do.
    const std::string command = "python3 -c 'import sys, time, zlib\n"
                                "data = open(sys.argv[1], \"rb\").read()\n"
                                "start = time.perf_counter()\n"
                                "zlib.decompress(data, bufsize=len(data) * 8)\n"
                                "print(time.perf_counter() - start)' " +
                                BenchFiles::Path("zlib-data") + " > " + timing;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("python3 failed");
        // The script prints seconds, the unit SetIterationTime takes, and each run overwrites the
        // timing file.
        state.SetIterationTime(std::stod(BenchFiles::Load(timing)));
    }
    state.SetBytesProcessed(state.iterations() * kDataSize);
}
BENCHMARK(BM_ZLib_Decompress_python)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
