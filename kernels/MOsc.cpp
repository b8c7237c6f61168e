// Compiled once per build.
#include "kernels/MOsc.h"

#include "kernels/detail/OscReadOut.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

/// The double nearest 1/(2^32 − 1): 2^-32 + 2^-64.
constexpr double kPhaseToCycles = 0x1.00000001p-32;

/// The phase of a value in cycles: its fractional part (sign kept) times 2^32 − 1, truncated to
/// 64 bits, low 32 bits. NaN and infinities give phase 0 (the conversion's INT64_MIN).
uint32_t GetPhase(double cycles)
{
    const double fraction = cycles - std::trunc(cycles);
    return static_cast<uint32_t>(_mm_cvttsd_si64(_mm_set_sd(fraction * 4294967295.0)));
}

/// The fraction of a phase between its sample and the next: its low 19 bits times 2^-19.
constexpr float kFractionScale = 0x1p-19f;

float ReadLinearAtPhase(const float* s, uint32_t phase)
{
    const int j = static_cast<int>(phase >> 19);
    const float t = static_cast<float>(phase & 0x7FFFF) * kFractionScale;
    return MulAdd(s[j + 1] - s[j], t, s[j]);
}

float ReadCubicAtPhase(const float* s, uint32_t phase)
{
    return InterpolateCubicElement(s, static_cast<int>(phase >> 19),
                                   static_cast<float>(phase & 0x7FFFF) * kFractionScale);
}

/// Runs blocks of Vec consecutive phases from phase0 + i·step while whole blocks fit, handing
/// read(indices, t, t/2) each block's indices (top 13 bits) and fractions; returns where it stopped.
template <class Vec, class Read>
int ReadPhaseBlocks(float* out, uint32_t phase0, uint32_t step, int count, Read read)
{
    using Ints = typename MVecInts<Vec>::Signed;
    using Unsigned = typename MVecInts<Vec>::Unsigned;
    constexpr int kWidth = kBlockWidth<Vec, float>;
    Unsigned lanes;
    for (int j = 0; j < kWidth; ++j)
        lanes[j] = static_cast<unsigned>(j);
    int i = 0;
    for (; i + kWidth <= count; i += kWidth) {
        const Unsigned phases = phase0 + (lanes + static_cast<unsigned>(i)) * step;
        const Ints fraction = (Ints)(phases & 0x7FFFFu);
        const Vec t = __builtin_convertvector(fraction, Vec) * kFractionScale;
        const Vec halfT = __builtin_convertvector(fraction, Vec) * 0x1p-20f;
        StoreBlock(out + i, read((Ints)(phases >> 19), t, halfT));
    }
    return i;
}

/// The kernel's blocks: 8 lanes in the wider builds, Narrow-wide (or none) in the baseline.
template <class Vec, class ReadBlock, class ReadElement>
double ReadAlongPhases(float* out, double start, double step, int count, ReadBlock readBlock,
                       ReadElement readElement)
{
    const uint32_t phase0 = GetPhase(start);
    if (count <= 0)
        return phase0 * kPhaseToCycles;
    const uint32_t delta = GetPhase(step);
    int i = 0;
    if constexpr (!std::is_void_v<Vec>)
        i = ReadPhaseBlocks<Vec>(out, phase0, delta, count, readBlock);
    for (; i < count; ++i)
        out[i] = readElement(phase0 + static_cast<uint32_t>(i) * delta);
    return static_cast<uint32_t>(phase0 + static_cast<uint32_t>(count) * delta) * kPhaseToCycles;
}

} // namespace

template <MKernelBuild kBuild>
double MOsc_GetFrom01(const MOscillatorInterpolator& interpolator, float* out, double start, double step,
                      int count)
{
    const float* s = interpolator.samples;
    // The baseline reads one sample at a time; the wider builds in blocks of 8.
    using Vec = std::conditional_t<kHas256BitBlocks, MVec8F, void>;
    return ReadAlongPhases<Vec>(
        out, start, step, count,
        [s]<class V, class Ints>(Ints j, V t, V) {
            const LinearTaps<V> y = LoadLinearTaps<V>(s, j);
            return VMulAdd(y.y1 - y.y0, t, y.y0);
        },
        [s](uint32_t phase) { return ReadLinearAtPhase(s, phase); });
}

template <MKernelBuild kBuild>
double MOsc_GetFrom01Cubic(const MOscillatorInterpolator& interpolator, float* out, double start, double step,
                           int count)
{
    const float* s = interpolator.samples;
    using Vec = std::conditional_t<kHas256BitBlocks, MVec8F, MVec4F>;
    return ReadAlongPhases<Vec>(
        out, start, step, count,
        [s]<class V, class Ints>(Ints j, V t, V halfT) {
            const CubicTaps<V> y = LoadCubicTaps<V>(s, j);
            return InterpolateCubicBlock(y.ym1, y.y0, y.y1, y.y2, t, halfT);
        },
        [s](uint32_t phase) { return ReadCubicAtPhase(s, phase); });
}

template <MKernelBuild kBuild>
double MOsc_GeneratePositions(float* out, double start, double step, int count)
{
    const uint32_t phase0 = GetPhase(start);
    uint32_t after = phase0;
    if (count > 0) {
        const uint32_t delta = GetPhase(step);
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<float>((phase0 + static_cast<uint32_t>(i) * delta) * kPhaseToCycles);
        after = phase0 + static_cast<uint32_t>(count) * delta;
    }
    return static_cast<float>(after) * 0x1p-32f;
}

template <MKernelBuild kBuild>
void MOsc_GetFrom01ByIndices(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                             int count)
{
    ReadTable(interpolator, out, positions, count, /*cubic=*/false);
}

template <MKernelBuild kBuild>
void MOsc_GetFrom01CubicByIndices(const MOscillatorInterpolator& interpolator, float* out,
                                  const float* positions, int count)
{
    ReadTable(interpolator, out, positions, count, /*cubic=*/true);
}

template MOsc_GetFrom01Kernel MOsc_GetFrom01<kThisBuild>;
template MOsc_GetFrom01CubicKernel MOsc_GetFrom01Cubic<kThisBuild>;
template MOsc_GeneratePositionsKernel MOsc_GeneratePositions<kThisBuild>;
template MOsc_GetFrom01ByIndicesKernel MOsc_GetFrom01ByIndices<kThisBuild>;
template MOsc_GetFrom01CubicByIndicesKernel MOsc_GetFrom01CubicByIndices<kThisBuild>;
