/*
 * Times a 1 GiB HTTPS download from loopback servers through MHTTPStream and through the curl
 * program. ServedFile::Get prepares the shared input at its first call: it writes the file,
 * collects the digests, registers the CA and sets ready as the last step. Both benchmarks check
 * ready first and skip with an error when it is false. They write to the same target path, so they
 * must not run at the same time.
 */
#include "io/MHTTPStream.h"

#include "../../tests/io/TestHTTPSServers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace {

constexpr long long kFileSize = 1LL << 30;

// A 1 GiB file served over TLS on loopback, and its chunk digests made by split and md5sum.
struct ServedFile
{
    MStringList digests;
    std::string url;
    bool ready = false;

    static ServedFile& Get()
    {
        static ServedFile file;
        return file;
    }

private:
    ServedFile()
    {
        const HTTPSServers& servers = HTTPSServers::Get();
        if (!servers.IsRunning())
            return;
        {
            // The inner scope closes the stream, which flushes it, before split reads the file.
            std::ofstream out(servers.FilePath("big.bin"), std::ios::binary);
            std::mt19937_64 random(1);
            std::string block(1 << 20, '\0');
            for (long long written = 0; written < kFileSize;
                 written += static_cast<long long>(block.size())) {
                for (size_t i = 0; i < block.size(); i += 8) {
                    const uint64_t value = random();
                    block.replace(i, 8, reinterpret_cast<const char*>(&value), 8);
                }
                out << block;
            }
        }
        // split starts one md5sum for each 1 MiB piece, and each prints a line whose first 32
        // characters are the hex digest. 1 GiB gives 1024 lines, in file order.
        const std::string command =
            "cd '" + servers.work + "/files' && split -b 1048576 --filter=md5sum big.bin";
        FILE* pipe = popen(command.c_str(), "r");
        char line[256];
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
            digests.Add(MStringT<60>(std::string(line, 32).c_str()));
        if (pipe != nullptr)
            pclose(pipe);
        url = servers.Url("big.bin");
        MHTTPStream::GetSettings().extraCABundle = MStringT<60>(servers.ca.c_str());
        // A failed popen leaves no digests, so ready stays false. The 1024 digests match when
        // kChunkSize is 1 MiB, the piece size given to split.
        ready = digests.GetCount() == kFileSize / MHTTPStream::kChunkSize;
    }
};

// Adds user and system time of child processes that have ended and been waited for; a child still
// running is not in the figure.
double GetChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

std::string GetTarget()
{
    return HTTPSServers::Get().work + "/download.bin";
}

void BM_MHTTPStreamDownload(benchmark::State& state)
{
    ServedFile& file = ServedFile::Get();
    if (!file.ready) {
        state.SkipWithError("the loopback servers did not start");
        return;
    }
    for (auto _ : state) {
        MHTTPStream http;
        http.InitGET(MStringT<60>(file.url.c_str()), MStringT<60>(GetTarget().c_str()), 0, file.digests,
                     nullptr);
        if (!http.Process(1))
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The peer: curl's own program writing the same file, verifying the same CA, no digests.
void BM_CurlCLI(benchmark::State& state)
{
    ServedFile& file = ServedFile::Get();
    if (!file.ready) {
        state.SkipWithError("the loopback servers did not start");
        return;
    }
    const std::string command =
        "curl -s --cacert '" + HTTPSServers::Get().ca + "' -o '" + GetTarget() + "' '" + file.url + "'";
    // Read after ServedFile::Get, whose split and md5sum children would otherwise count as curl's
    // time. std::system waits for each curl, so the second reading includes it.
    const double cpuBefore = GetChildrenCpuSeconds();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    // The mean per download: 1.5 s of child CPU time over 3 iterations shows as 0.5.
    state.counters["curl_cpu_s"] =
        benchmark::Counter((GetChildrenCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

} // namespace

BENCHMARK(BM_MHTTPStreamDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CurlCLI)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
