// The reply of the online preset exchange: 2,000 packed presets of about 10 kB each, about 40 MB
// of hexadecimal text, decoded and merged into an empty exchange folder, against python3 decoding
// the same lines of the same reply (binascii.unhexlify, then zlib.decompress) in one run. Python
// times its own loop, after reading the file, so neither side counts start-up or reading.
#include "presets/MPresetManager.h"

#include "ExchangeReplyText.h"
#include "bench/tools/ProcessTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kReplyPresets = 2000;

/// The reply body, made once per run.
const std::string& Reply()
{
    static const std::string reply = MakeExchangeReply(kReplyPresets);
    return reply;
}

void BM_ExchangeReply_Ours(benchmark::State& state)
{
    const std::string& reply = Reply();
    for (auto _ : state) {
        state.PauseTiming();
        MXmlItem root(MStringT<60>("kindpresets"));
        state.ResumeTiming();
        const MPresetManager::ExchangeMergeResult merged = MPresetManager::MergeExchangeReply(
            root, reply.data(), static_cast<long long>(reply.size()), MDateTime::GetCurrentUTC(), nullptr);
        if (merged.added != kReplyPresets)
            state.SkipWithError("not every preset was merged");
        state.PauseTiming();
        root.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Reply().size()));
}
BENCHMARK(BM_ExchangeReply_Ours)->Unit(benchmark::kMillisecond);

void BM_ExchangeReply_Python(benchmark::State& state)
{
    static const std::string folder = MakeBenchFolder("exchange", "true");
    std::ofstream(folder + "reply.txt", std::ios::binary) << Reply();
    const std::string command = "python3 -c 'import binascii, sys, time, zlib\n"
                                "lines = open(sys.argv[1], \"rb\").read().split(b\"\\n\")\n"
                                "start = time.perf_counter()\n"
                                "count = 0\n"
                                "for line in lines[1:]:\n"
                                "    line = line.strip()\n"
                                "    if line:\n"
                                "        zlib.decompress(binascii.unhexlify(line))\n"
                                "        count += 1\n"
                                "print(time.perf_counter() - start, count)' " +
                                folder + "reply.txt";
    for (auto _ : state) {
        double seconds = 0;
        int count = 0;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            if (std::fscanf(pipe, "%lf %d", &seconds, &count) != 2)
                count = 0;
            pclose(pipe);
        }
        if (count != kReplyPresets)
            state.SkipWithError("python3 did not decode every line");
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Reply().size()));
}
BENCHMARK(BM_ExchangeReply_Python)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
