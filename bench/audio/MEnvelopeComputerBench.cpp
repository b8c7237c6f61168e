/*
 * Times a million ascending positions from 0 to just under 1, once through a single GetIncreasing
 * call and once through a Get per position. Both benchmarks take the same computer from Shared(),
 * built on first use from a fixed seed, so they differ only in how they evaluate. Each fills a
 * float buffer allocated before its timed loop.
 */
#include "audio/envelopes/MEnvelopeComputer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

// A run of positions through GetIncreasing against the loop of single evaluations (Get) that it
// replaces, over the same smoothed envelope and positions in the same run.

namespace {

constexpr int kPositions = 1000000;

struct Fixture
{
    // Declared before the computer built from it, so it is destroyed after it.
    MEnvelope envelope;
    std::unique_ptr<MEnvelopeComputer> computer;

    Fixture()
    {
        std::mt19937 random(5);
        std::uniform_real_distribution<double> level(0, 1), curve(-0.8, 0.8), smooth(0.2, 0.9);
        const MEnvelopeItemType::Enum types[] = {MEnvelopeItemType::Mode1, MEnvelopeItemType::Mode2,
                                                 MEnvelopeItemType::Mode3, MEnvelopeItemType::Smooth2};
        // Point i sits at i / 31, so the 32 points span 0 to 1 exactly. Type and smoothing type
        // cycle with i: point 5 gets Mode2 and smoothing type 1.
        for (int i = 0; i < 32; ++i) {
            auto* point = new MEnvelopeItem(i / 31.0, level(random), curve(random));
            point->Type = types[i % 4];
            point->SmoothX1 = smooth(random);
            point->SmoothingType = static_cast<MEnvelopeSmoothingType::Enum>(i % 2);
            envelope.Points.Add(point);
        }
        envelope.BumpVersion();
        computer = std::make_unique<MEnvelopeComputer>(envelope);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_Envelope_GetIncreasing_Float(benchmark::State& state)
{
    MEnvelopeComputer& computer = *Shared().computer;
    std::vector<float> out(kPositions);
    for (auto _ : state) {
        computer.GetIncreasing(out.data(), 0.0, 1.0 / kPositions, kPositions);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_Envelope_GetIncreasing_Float)->Unit(benchmark::kMillisecond);

// The peer: one Get per position, rounded to float as the run stores it.
void BM_Envelope_GetLoop_Float(benchmark::State& state)
{
    MEnvelopeComputer& computer = *Shared().computer;
    std::vector<float> out(kPositions);
    // Position k is k * step, not a running sum, so rounding does not build up.
    const double step = 1.0 / kPositions;
    for (auto _ : state) {
        for (int k = 0; k < kPositions; ++k)
            out[k] = static_cast<float>(computer.Get(k * step));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_Envelope_GetLoop_Float)->Unit(benchmark::kMillisecond);

} // namespace
