/*
 * Compares array kernels in their Default and AVX2 builds with plain loops built for the same
 * instruction sets. Each benchmark body takes the kernel as a function pointer, so one body serves
 * all four variants, and BENCHMARK_CAPTURE supplies the pointer and the variant's name. The bodies
 * create their arrays once and hand a closure to Run, which holds the timed loop and reports the
 * throughput. Arrays aren't refilled between calls, so an in-place kernel works on its own earlier
 * output.
 */
#include "kernels/MArray_Double.h"
#include "kernels/MArray_Float.h"

#include "PlainLoops.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One audio block's worth of samples, in the first-level cache; the peers are the plain loops
// compiled -O3 for the same instruction sets.
constexpr int kCount = 4096;

// Since 37 and 101 share no factor, every 101 consecutive values visit each step from -50 to 50
// once, in scattered order. The result lies between -1.5 and 1.5: index 0 gives -1.5 and index 1
// gives -0.39.
std::vector<float> MakeFloats(int count)
{
    std::vector<float> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>((i * 37 % 101) - 50) * 0.03f;
    return values;
}

// The same pattern in double precision. Neighbouring values are 37 or 64 steps apart, so two
// neighbours are never both zero and no pair of them is a zero-length vector.
std::vector<double> MakeDoubles(int count)
{
    std::vector<double> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = ((i * 37 % 101) - 50) * 0.03;
    return values;
}

// The caller states how many bytes one call stands for. ClobberMemory makes the compiler assume
// that memory is read after each call, so the kernel's stores can't be left out.
template <class Call>
void Run(benchmark::State& state, int bytesPerCall, Call call)
{
    for (auto _ : state) {
        call();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytesPerCall));
}

void BM_MultiplyAdd_Float(benchmark::State& state, void (*kernel)(float*, const float*, int, float))
{
    std::vector<float> dst = MakeFloats(kCount), src = MakeFloats(kCount);
    // Counts only the 16,384 bytes of one array, although two are passed. dst carries over from
    // call to call; with a factor of 1e-6, a multiply-add of these inputs moves a value by at most
    // about 1.5e-6 per call.
    Run(state, kCount * 4, [&] { kernel(dst.data(), src.data(), kCount, 1e-6f); });
}
BENCHMARK_CAPTURE(BM_MultiplyAdd_Float, Default, MArray_MultiplyAdd_Float<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_MultiplyAdd_Float, PlainDefault, PlainMultiplyAdd<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_MultiplyAdd_Float, AVX2, MArray_MultiplyAdd_Float<MKernelBuild::AVX2>);
BENCHMARK_CAPTURE(BM_MultiplyAdd_Float, PlainAVX2, PlainMultiplyAdd<MKernelBuild::AVX2>);

// In place, as the audio format conversion calls it.
void BM_Limit_Float(benchmark::State& state, void (*kernel)(float*, const float*, int, float, float))
{
    std::vector<float> values = MakeFloats(kCount);
    // The inputs reach 1.5, so 34 of every 101 lie outside the limits at first. Once a call has
    // limited them in place, the later calls find every value within range.
    Run(state, kCount * 4, [&] { kernel(values.data(), values.data(), kCount, -1.0f, 1.0f); });
}
BENCHMARK_CAPTURE(BM_Limit_Float, Default, MArray_Limit_Float<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_Limit_Float, PlainDefault, PlainLimit<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_Limit_Float, AVX2, MArray_Limit_Float<MKernelBuild::AVX2>);
BENCHMARK_CAPTURE(BM_Limit_Float, PlainAVX2, PlainLimit<MKernelBuild::AVX2>);

void BM_Split_Float(benchmark::State& state, void (*kernel)(float*, float*, const float*, int))
{
    std::vector<float> src = MakeFloats(2 * kCount), left(kCount), right(kCount);
    // The count here is that of the source floats, 8192, twice the length of each output. Passing
    // kCount would cover only half of the source.
    Run(state, kCount * 8, [&] { kernel(left.data(), right.data(), src.data(), 2 * kCount); });
}
BENCHMARK_CAPTURE(BM_Split_Float, Default, MArray_Split_Float<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_Split_Float, PlainDefault, PlainSplit<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_Split_Float, AVX2, MArray_Split_Float<MKernelBuild::AVX2>);
BENCHMARK_CAPTURE(BM_Split_Float, PlainAVX2, PlainSplit<MKernelBuild::AVX2>);

// In place over one array, as the pitch detection calls it.
void BM_ComplexConjugate_Float(benchmark::State& state,
                               void (*kernel)(float*, const float*, const float*, int))
{
    std::vector<float> values = MakeFloats(2 * kCount);
    // The count is in complex numbers of two floats each: 4096 of them fill the 8192 floats, which
    // makes 8 bytes per element.
    Run(state, kCount * 8, [&] { kernel(values.data(), values.data(), values.data(), kCount); });
    benchmark::DoNotOptimize(values.data());
}
BENCHMARK_CAPTURE(BM_ComplexConjugate_Float, Default,
                  MArray_MultiplyArraysComplexConjugate_Float<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_ComplexConjugate_Float, PlainDefault, PlainComplexConjugate<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_ComplexConjugate_Float, AVX2,
                  MArray_MultiplyArraysComplexConjugate_Float<MKernelBuild::AVX2>);
BENCHMARK_CAPTURE(BM_ComplexConjugate_Float, PlainAVX2, PlainComplexConjugate<MKernelBuild::AVX2>);

void BM_CopyIncreasing_Float(benchmark::State& state, void (*kernel)(float*, int, double, double))
{
    std::vector<float> dst(kCount);
    // There is no input array; the kernel has only the two doubles to work from, so the byte count
    // is that of the output.
    Run(state, kCount * 4, [&] { kernel(dst.data(), kCount, 0.25, 1.0 / 48000); });
}
BENCHMARK_CAPTURE(BM_CopyIncreasing_Float, Default, MArray_CopyIncreasing_Float<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_CopyIncreasing_Float, PlainDefault, PlainRamp<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_CopyIncreasing_Float, AVX2, MArray_CopyIncreasing_Float<MKernelBuild::AVX2>);
BENCHMARK_CAPTURE(BM_CopyIncreasing_Float, PlainAVX2, PlainRamp<MKernelBuild::AVX2>);

// In place, as the line drawer calls it.
void BM_Normalize_Double(benchmark::State& state, void (*kernel)(double*, const double*, int))
{
    const std::vector<double> original = MakeDoubles(2 * kCount);
    std::vector<double> vectors = original;
    // The count is in vectors of two doubles, hence 16 bytes each and an array of 2 * kCount
    // values. From the second call on, the input is what the previous call wrote.
    Run(state, kCount * 16, [&] { kernel(vectors.data(), vectors.data(), kCount); });
}
BENCHMARK_CAPTURE(BM_Normalize_Double, Default, MArray_Normalize_Double<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_Normalize_Double, PlainDefault, PlainNormalize<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_Normalize_Double, AVX2, MArray_Normalize_Double<MKernelBuild::AVX2>);
BENCHMARK_CAPTURE(BM_Normalize_Double, PlainAVX2, PlainNormalize<MKernelBuild::AVX2>);

void BM_Perpendicular_Double(benchmark::State& state, void (*kernel)(double*, const double*, int))
{
    std::vector<double> vectors = MakeDoubles(2 * kCount);
    // Here too kCount counts pairs, so the array needs twice as many doubles.
    Run(state, kCount * 16, [&] { kernel(vectors.data(), vectors.data(), kCount); });
}
BENCHMARK_CAPTURE(BM_Perpendicular_Double, Default, MArray_Perpendicular_Double<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_Perpendicular_Double, PlainDefault, PlainPerpendicular<MKernelBuild::Default>);
BENCHMARK_CAPTURE(BM_Perpendicular_Double, AVX2, MArray_Perpendicular_Double<MKernelBuild::AVX2>);
BENCHMARK_CAPTURE(BM_Perpendicular_Double, PlainAVX2, PlainPerpendicular<MKernelBuild::AVX2>);

} // namespace
