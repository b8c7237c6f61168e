/*
 * Measures the throughput of MArray_MCypher in its Default and AVX2 builds, with std::memcpy as
 * the yardstick, on buffers of 4 KiB and 1 MiB.
 */
#include "kernels/MArray_MCypher.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The scrambler runs over the compressed streams' buffers; its peer is copying the same bytes.
template <MKernelBuild kBuild>
void BM_MCypher(benchmark::State& state)
{
    std::vector<unsigned char> data(state.range(0), 0x3C);
    // Set once before the loop. The buffer isn't refilled either, so each pass starts from the
    // bytes the last one left.
    unsigned char cypherState = kMCypherInitialState;
    for (auto _ : state) {
        MArray_MCypher<kBuild>(data.data(), static_cast<int>(data.size()), cypherState);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MCypher<MKernelBuild::Default>)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_MCypher<MKernelBuild::AVX2>)->Arg(4096)->Arg(1 << 20);

void BM_Memcpy(benchmark::State& state)
{
    std::vector<unsigned char> source(state.range(0), 0x3C);
    // The constructor zeroes the target, so its pages are already in use before the copying is
    // timed.
    std::vector<unsigned char> target(state.range(0));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(4096)->Arg(1 << 20);

} // namespace
