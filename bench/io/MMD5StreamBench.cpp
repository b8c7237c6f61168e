/*
 * Times MMD5Stream::GenerateMD5 and the md5sum program over one 512 MiB file, which File creates
 * at its first call and both share.
 */
#include "io/MMD5Stream.h"

#include "bench/io/BenchFiles.h"

#include <vector>

namespace {

constexpr long long kFileSize = 512LL << 20;

const std::string& File()
{
    static const std::string path = [] {
        const std::string made = BenchFiles::Path("md5-input");
        BenchFiles::Save(made, BenchFiles::MixedData(kFileSize));
        return made;
    }();
    return path;
}

// The file read with POSIX read in 1 MiB pieces into the hash stream, as GenerateMD5 does.
void BM_MD5_File(benchmark::State& state)
{
    // Fetched before the loop, so creating the input is not timed.
    const std::string& path = File();
    for (auto _ : state)
        benchmark::DoNotOptimize(MMD5Stream::GenerateMD5(path.c_str()));
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_MD5_File)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MD5_File_md5sum(benchmark::State& state)
{
    BenchFiles::TimeCommand(state, "md5sum " + File() + " > /dev/null", kFileSize);
}
// With manual time the figure comes from iteration times reported to the state, not from the
// library's own clock.
BENCHMARK(BM_MD5_File_md5sum)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
