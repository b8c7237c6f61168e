#pragma once

// The table read-outs shared by the read-out kernels and every waveform transform, which reads
// through the read-out of its own build directly. Compiled once per build.

#include "kernels/MOscillatorInterpolator.h"
#include "kernels/MVecMath.h"

#include <immintrin.h>

#include <cmath>

namespace VANTREEL_KERNEL_NAMESPACE {

/// Indexes into one cycle of the table.
inline constexpr int kIndexMask = MOscillatorInterpolator::kCycleLength - 1;

/// Truncates towards zero; NaN and values outside the int range give INT_MIN, so the index
/// taken from it is always masked into the cycle.
[[gnu::always_inline]] inline int TruncateToInt(double x)
{
    return _mm_cvttsd_si32(_mm_set_sd(x));
}

/// Catmull-Rom through ym1, y0, y1, y2 at t, in a block's order.
template <class Vec>
[[gnu::always_inline]] inline Vec InterpolateCubicBlock(Vec ym1, Vec y0, Vec y1, Vec y2, Vec t, Vec halfT)
{
    if constexpr (kFusesMultiplyAdd) {
        const Vec a = Fused(Splat<Vec>(3.0f), y0 - y1, y2 - ym1);
        const Vec b =
            Fused(Splat<Vec>(-0.5f), Fused(y0, Splat<Vec>(5.0f), y2), Fused(y1, Splat<Vec>(2.0f), ym1));
        const Vec c = (y1 - ym1) * 0.5f;
        return Fused(Fused(t, Fused(halfT, a, b), c), t, y0);
    } else {
        const Vec a = ((y0 - y1) * 3.0f - ym1) + y2;
        const Vec b = (y0 * 5.0f + y2) * -0.5f + ((y1 + y1) + ym1);
        const Vec c = (y1 - ym1) * 0.5f;
        return (((halfT * a + b) * t + c) * t) + y0;
    }
}

/// Catmull-Rom through the samples around s[j] at t, one at a time: reads s[j - 1] to s[j + 2]
/// directly, so j must lie in the cycle (the guards cover the ends).
[[gnu::always_inline]] inline float InterpolateCubicElement(const float* s, int j, float t)
{
    const float ym1 = s[j - 1], y0 = s[j], y1 = s[j + 1], y2 = s[j + 2];
    const float c = (y1 - ym1) * 0.5f;
    const float a = MulAdd(y0 - y1, 3.0f, y2 - ym1);
    const float e = MulAdd(y0, 5.0f, y2);
    const float inner = MulAdd(MulSub(a, t, e), 0.5f, (y1 + y1) + ym1);
    return MulAdd(MulAdd(inner, t, c), t, y0);
}

/// Where one position reads: the cycle index and the fraction.
struct ElementTap
{
    int index;
    float t;
};

/// The one-at-a-time tap of a position: x = position·8192 in double, the index truncated and
/// masked into the cycle (which wraps whole cycles and keeps NaN and huge values in the table).
[[gnu::always_inline]] inline ElementTap GetElementTap(float position)
{
    const double x = static_cast<double>(position) * 8192.0;
    return {TruncateToInt(x) & kIndexMask, static_cast<float>(x - std::trunc(x))};
}

/// A block's taps: x = position·8192 in single precision, n truncated, t = x − n.
template <class Vec>
struct BlockTaps
{
    typename MVecInts<Vec>::Signed n;
    Vec t;
};

template <class Vec>
[[gnu::always_inline]] inline BlockTaps<Vec> GetBlockTaps(Vec position)
{
    const Vec x = position * 8192.0f;
    const auto n = TruncateToInt(x);
    return {n, x - __builtin_convertvector(n, Vec)};
}

/// The taps of a block's lanes around their indices j (each 0 to 8191).
template <class Vec>
struct CubicTaps
{
    Vec ym1, y0, y1, y2;
};

template <class Vec>
struct LinearTaps
{
    Vec y0, y1;
};

// Each lane's taps are consecutive in memory: s[j - 1] to s[j + 2] lie within the table and its
// guards, which hold exactly what the wrapped indices (j + k) & 0x1FFF would fetch. So a lane
// loads its four (or two) taps at once and the block transposes them, which is quicker than a
// gather per tap.

/// The four taps of four lanes, one unaligned load each, transposed.
[[gnu::always_inline]] inline CubicTaps<MVec4F> LoadCubicTaps4(const float* s, const int* j)
{
    __m128 a = _mm_loadu_ps(s + j[0] - 1), b = _mm_loadu_ps(s + j[1] - 1);
    __m128 c = _mm_loadu_ps(s + j[2] - 1), d = _mm_loadu_ps(s + j[3] - 1);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return {a, b, c, d};
}

/// The two taps of four lanes, one 64-bit load each, de-interleaved.
[[gnu::always_inline]] inline LinearTaps<MVec4F> LoadLinearTaps4(const float* s, const int* j)
{
    const auto load = [s](int first, int second) {
        return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(s + first)),
                            reinterpret_cast<const __m64*>(s + second));
    };
    const __m128 ab = load(j[0], j[1]), cd = load(j[2], j[3]);
    return {_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1))};
}

/// The cubic taps of a block's lanes at indices j (0 to 8191).
template <class Vec>
[[gnu::always_inline]] inline CubicTaps<Vec> LoadCubicTaps(const float* s, typename MVecInts<Vec>::Signed j)
{
    alignas(32) int index[kBlockWidth<Vec, float>];
    StoreBlock(reinterpret_cast<float*>(index), (Vec)j);
    if constexpr (sizeof(Vec) == 16) {
        return LoadCubicTaps4(s, index);
    } else {
        const CubicTaps<MVec4F> low = LoadCubicTaps4(s, index), high = LoadCubicTaps4(s, index + 4);
        return {_mm256_set_m128(high.ym1, low.ym1), _mm256_set_m128(high.y0, low.y0),
                _mm256_set_m128(high.y1, low.y1), _mm256_set_m128(high.y2, low.y2)};
    }
}

/// The linear taps of a block's lanes at indices j (0 to 8191).
template <class Vec>
[[gnu::always_inline]] inline LinearTaps<Vec> LoadLinearTaps(const float* s, typename MVecInts<Vec>::Signed j)
{
    alignas(32) int index[kBlockWidth<Vec, float>];
    StoreBlock(reinterpret_cast<float*>(index), (Vec)j);
    if constexpr (sizeof(Vec) == 16) {
        return LoadLinearTaps4(s, index);
    } else {
        const LinearTaps<MVec4F> low = LoadLinearTaps4(s, index), high = LoadLinearTaps4(s, index + 4);
        return {_mm256_set_m128(high.y0, low.y0), _mm256_set_m128(high.y1, low.y1)};
    }
}

/// A block's indices masked into the cycle.
template <class Vec>
[[gnu::always_inline]] inline typename MVecInts<Vec>::Signed MaskIndex(typename MVecInts<Vec>::Signed n)
{
    return n & kIndexMask;
}

/// The linear read at positions (MOsc_GetFrom01ByIndices).
struct MOsc_GetFrom01ByIndices_Processor
{
    const float* samples;

    template <class Vec>
    [[gnu::always_inline]] Vec Block(Vec position)
    {
        const BlockTaps<Vec> taps = GetBlockTaps(position);
        const LinearTaps<Vec> y = LoadLinearTaps<Vec>(samples, MaskIndex<Vec>(taps.n));
        return VMulAdd(y.y1 - y.y0, taps.t, y.y0);
    }
    [[gnu::always_inline]] float Element(float position)
    {
        const ElementTap tap = GetElementTap(position);
        const float y0 = samples[tap.index];
        return MulAdd(samples[tap.index + 1] - y0, tap.t, y0);
    }
};

/// The cubic read at positions (MOsc_GetFrom01CubicByIndices): the block reads through samples,
/// the element through the interpolator, as the record of the read-out holds both.
struct MOsc_GetFrom01CubicByIndices_Processor
{
    const float* samples;
    const MOscillatorInterpolator* interpolator;

    template <class Vec>
    [[gnu::always_inline]] Vec Block(Vec position)
    {
        const BlockTaps<Vec> taps = GetBlockTaps(position);
        const CubicTaps<Vec> y = LoadCubicTaps<Vec>(samples, MaskIndex<Vec>(taps.n));
        return InterpolateCubicBlock(y.ym1, y.y0, y.y1, y.y2, taps.t, taps.t * 0.5f);
    }
    [[gnu::always_inline]] float Element(float position)
    {
        const ElementTap tap = GetElementTap(position);
        return InterpolateCubicElement(interpolator->samples, tap.index, tap.t);
    }
};

/// Reads the table at count positions into out (out may be positions), cubic or linear.
inline void ReadTable(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                      int count, bool cubic)
{
    if (cubic) {
        MOsc_GetFrom01CubicByIndices_Processor processor{interpolator.samples, &interpolator};
        MVectorize1to1<float, 16, MOsc_GetFrom01CubicByIndices_Processor, float, float>(processor, out,
                                                                                        positions, count);
        return;
    }
    MOsc_GetFrom01ByIndices_Processor processor{interpolator.samples};
    MVectorize1to1<float, 16, MOsc_GetFrom01ByIndices_Processor, float, float>(processor, out, positions,
                                                                               count);
}

} // namespace VANTREEL_KERNEL_NAMESPACE
