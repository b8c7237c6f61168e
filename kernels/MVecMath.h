#pragma once

// The inline vector exponential, logarithm, power, sine and cosine of the wider builds' blocks,
// lane by lane on MVec8F or MVec4F, with the small vector helpers the blocks of every build
// share. Single precision throughout; "fused" is one multiply-add with a single rounding. The
// baseline build calls the C library instead and never instantiates the MVec_ functions.
// Included only by sources compiled once per build.

#include "kernels/MVectorize.h"

#include <immintrin.h>

#include <type_traits>

namespace VANTREEL_KERNEL_NAMESPACE {

using MVec4IBase = int __attribute__((vector_size(16)));
using MVec8IBase = int __attribute__((vector_size(32)));
using MVec4UBase = unsigned __attribute__((vector_size(16)));
using MVec8UBase = unsigned __attribute__((vector_size(32)));

/// The 32-bit integer lanes beside a float block vector, signed and unsigned.
template <class Vec>
struct MVecInts
{
    using Signed = std::conditional_t<sizeof(Vec) == 16, MVec4IBase, MVec8IBase>;
    using Unsigned = std::conditional_t<sizeof(Vec) == 16, MVec4UBase, MVec8UBase>;
};

/// Every lane set to value.
template <class Vec>
[[gnu::always_inline]] inline Vec Splat(float value)
{
    return Vec{} + value;
}

/// a·b + c rounded once (wider builds only).
template <class Vec>
[[gnu::always_inline]] inline Vec Fused(Vec a, Vec b, Vec c)
{
    if constexpr (sizeof(Vec) == 32)
        return _mm256_fmadd_ps(a, b, c);
    else
        return _mm_fmadd_ps(a, b, c);
}

/// a·b + c: fused in the wider builds, product and sum rounded separately in the baseline.
template <class Vec>
[[gnu::always_inline]] inline Vec VMulAdd(Vec a, Vec b, Vec c)
{
    if constexpr (kFusesMultiplyAdd)
        return Fused(a, b, c);
    return a * b + c;
}

/// Rounds to the nearest integer, ties to even, kept as floats.
template <class Vec>
[[gnu::always_inline]] inline Vec RoundToNearest(Vec x)
{
    if constexpr (sizeof(Vec) == 32)
        return _mm256_round_ps(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    else
        return _mm_round_ps(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

/// Rounds towards minus infinity, kept as floats.
template <class Vec>
[[gnu::always_inline]] inline Vec RoundDown(Vec x)
{
    if constexpr (sizeof(Vec) == 32)
        return _mm256_floor_ps(x);
    else
        return _mm_floor_ps(x);
}

/// Truncates towards zero; NaN and values out of range give INT_MIN, as the hardware does.
template <class Vec>
[[gnu::always_inline]] inline typename MVecInts<Vec>::Signed TruncateToInt(Vec x)
{
    if constexpr (sizeof(Vec) == 32)
        return (MVec8IBase)_mm256_cvttps_epi32(x);
    else
        return (MVec4IBase)_mm_cvttps_epi32(x);
}

/// The processor's reciprocal estimate (relative error at most 1.5·2^-12).
template <class Vec>
[[gnu::always_inline]] inline Vec ReciprocalEstimate(Vec x)
{
    if constexpr (sizeof(Vec) == 32)
        return _mm256_rcp_ps(x);
    else
        return _mm_rcp_ps(x);
}

/// n / d from the reciprocal estimate refined by one Newton step: q0 = n·r, q = q0 + r·(n − d·q0),
/// a fused chain in the wider builds.
template <class Vec>
[[gnu::always_inline]] inline Vec DivideRefined(Vec n, Vec d)
{
    const Vec r = ReciprocalEstimate(d);
    const Vec q0 = n * r;
    if constexpr (kFusesMultiplyAdd)
        return Fused(r, Fused(-d, q0, n), q0);
    return q0 + r * (n - d * q0);
}

/// Lane by lane: mask lane set (all ones) picks a, else b.
template <class Vec, class Mask>
[[gnu::always_inline]] inline Vec Select(Mask mask, Vec a, Vec b)
{
    using Ints = typename MVecInts<Vec>::Signed;
    return (Vec)(((Ints)a & mask) | ((Ints)b & ~mask));
}

/// True when any lane of a comparison mask is set.
template <class Mask>
[[gnu::always_inline]] inline bool IsAnyLaneSet(Mask mask)
{
    if constexpr (sizeof(Mask) == 32)
        return !_mm256_testz_si256((__m256i)mask, (__m256i)mask);
    else
        return _mm_movemask_ps((__m128)mask) != 0;
}

/// |x|: the sign bits cleared.
template <class Vec>
[[gnu::always_inline]] inline Vec Abs(Vec x)
{
    using Ints = typename MVecInts<Vec>::Signed;
    return (Vec)((Ints)x & 0x7FFFFFFF);
}

/// The larger of a and b lane by lane; b where they compare equal or either is NaN.
template <class Vec>
[[gnu::always_inline]] inline Vec VMax(Vec a, Vec b)
{
    return Select(a > b, a, b);
}

/// The smaller of a and b lane by lane; b where they compare equal or either is NaN.
template <class Vec>
[[gnu::always_inline]] inline Vec VMin(Vec a, Vec b)
{
    return Select(a < b, a, b);
}

/// f(lane) for every lane: the baseline's per-lane library calls.
template <class Vec, class Function>
[[gnu::always_inline]] inline Vec ForEachLane(Vec x, Function function)
{
    for (int j = 0; j < kBlockWidth<Vec, float>; ++j)
        x[j] = function(x[j]);
    return x;
}

/// As ForEachLane, for a function of two lanes.
template <class Vec, class Function>
[[gnu::always_inline]] inline Vec ForEachLane(Vec x, Vec y, Function function)
{
    for (int j = 0; j < kBlockWidth<Vec, float>; ++j)
        x[j] = function(x[j], y[j]);
    return x;
}

/// e^x with the step-1 integer n given (a whole number, held as floats): callers raising 2 to a
/// power they know take n from that power. Range reduction by ln 2 in two parts, a degree-7
/// polynomial and 2^n from bits; lanes with |x| ≥ 87.3 give 0 (negative) or +inf, NaN stays NaN.
template <class Vec>
[[gnu::always_inline]] inline Vec MVec_ExpWithN(Vec x, Vec n)
{
    using Ints = typename MVecInts<Vec>::Signed;
    const Vec r1 = Fused(n, Splat<Vec>(0.6933594f), -x);
    const Vec r = Fused(n, Splat<Vec>(0.00021219444f), -r1);
    const Vec r2 = r * r;
    const Vec r4 = r2 * r2;
    const Vec a = Fused(r, Splat<Vec>(0.0001984127f), Splat<Vec>(0.0013888889f));
    Vec b = Fused(r, Splat<Vec>(0.16666667f), Splat<Vec>(0.5f));
    b = Fused(r4, a, b);
    const Vec d = Fused(r, Splat<Vec>(0.008333334f), Splat<Vec>(0.041666668f));
    b = Fused(r2, d, b);
    const Vec p = Fused(b, r2, r);
    // The float n + 2^23 + 127 holds n + 127 in its low mantissa bits; shifted up they become 2^n.
    const Vec s = (Vec)((Ints)(n + 8388735.0f) << 23);
    Vec result = Fused(p, s, s);
    const Ints outOfRange = Abs(x) >= 87.3f;
    if (IsAnyLaneSet(outOfRange))
        result = Select(outOfRange, Select(x < 0.0f, Vec{}, Splat<Vec>(__builtin_inff())), result);
    return result;
}

/// e^x lane by lane.
template <class Vec>
[[gnu::always_inline]] inline Vec MVec_Exp(Vec x)
{
    return MVec_ExpWithN(x, RoundToNearest(x * 1.442695f));
}

/// The natural logarithm lane by lane: zero and subnormals of either sign give -inf, other
/// arguments below the smallest normal (negative numbers, -inf) a quiet NaN; +inf and NaN are
/// not treated specially.
template <class Vec>
[[gnu::always_inline]] inline Vec MVec_Log(Vec x)
{
    using Ints = typename MVecInts<Vec>::Signed;
    using Unsigned = typename MVecInts<Vec>::Unsigned;
    const Ints bits = (Ints)x;
    const Vec m = (Vec)((bits & 0x007FFFFF) | 0x3F000000);
    const Ints big = Splat<Vec>(0.70710677f) < m;
    const Vec t = (m - 1.0f) + Select(big, Vec{}, m);
    const Ints exponent = (Ints)(((Unsigned)bits >> 23) & 0xFF) - 127 - big; // big lanes are -1
    const Vec e = __builtin_convertvector(exponent, Vec);
    const Vec z = t * t;
    const Vec z2 = z * z;
    const Vec a = Fused(t, Splat<Vec>(-0.1151461f), Splat<Vec>(0.116769984f));
    Vec b = Fused(t, Splat<Vec>(-0.12420141f), Splat<Vec>(0.14249323f));
    b = Fused(z, a, b);
    const Vec f = Fused(t, Splat<Vec>(-0.24999994f), Splat<Vec>(0.3333333f));
    Vec d = Fused(z2 * z2, Splat<Vec>(0.070376836f), f);
    const Vec e2 = Fused(t, Splat<Vec>(-0.16668057f), Splat<Vec>(0.20000714f));
    d = Fused(z, e2, d);
    d = Fused(z2, b, d);
    const Vec y = (z * t) * d;
    Vec w = Fused(z, Splat<Vec>(0.5f), -t);
    const Vec v = Fused(e, Splat<Vec>(0.00021219444f), -y);
    w = w + v;
    Vec result = Fused(Splat<Vec>(0.6933594f), e, -w);
    const Ints tooSmall = x < 1.17549435e-38f;
    if (IsAnyLaneSet(tooSmall)) {
        const Ints zeroOrSubnormal = (bits & 0x7FFFFFFF) < 0x00800000;
        const Vec quietNaN = (Vec)(Ints{} + 0x7FC00101);
        result = Select(tooSmall, Select(zeroOrSubnormal, Splat<Vec>(-__builtin_inff()), quietNaN), result);
    }
    return result;
}

/// b^y as MVec_Exp(MVec_Log(b)·y), with no special case of its own: 0^y is 0 for y > 0,
/// 0^0 and a negative base give NaN.
template <class Vec>
[[gnu::always_inline]] inline Vec MVec_Pow(Vec b, Vec y)
{
    return MVec_Exp(MVec_Log(b) * y);
}

/// Sine and cosine of a block of angles: reduction by multiples of π/4 and two short
/// polynomials. NaN, infinities and |x| of about 1.7e9 or more give sine ±0 and cosine 1.
template <class Vec>
struct MVecSinCos
{
    Vec sine, cosine;
};

template <class Vec>
[[gnu::always_inline]] inline MVecSinCos<Vec> MVec_SinCos(Vec x)
{
    using Ints = typename MVecInts<Vec>::Signed;
    using Unsigned = typename MVecInts<Vec>::Unsigned;
    const Vec a = Abs(x);
    // Wrapping integer arithmetic: INT_MIN (NaN, out of range) plus 1 stays negative.
    const Ints j = (Ints)((Unsigned)TruncateToInt(a * 1.2732395f) + 1u);
    const Vec y = __builtin_convertvector(j & ~1, Vec);
    Vec r = Fused(y, Splat<Vec>(-0.78515625f), a);
    r = Fused(y, Splat<Vec>(-0.00024187565f), r);
    r = Fused(y, Splat<Vec>(-3.774895e-08f), r);
    const Vec z = r * r;
    const Vec z2 = z * z;
    Vec p = Fused(Splat<Vec>(0.008332161f), z, Splat<Vec>(-0.16666655f));
    p = Fused(Splat<Vec>(-0.00019515296f), z2, p);
    Vec s = Fused(p, z * r, r);
    Vec q = Fused(Splat<Vec>(-0.0013887316f), z, Splat<Vec>(0.041666646f));
    q = Fused(Splat<Vec>(0.000024433157f), z2, q);
    Vec k = Fused(Splat<Vec>(-0.5f), z, Splat<Vec>(1.0f));
    k = Fused(q, z2, k);
    const Ints negative = j < 0;
    if (IsAnyLaneSet(negative)) {
        s = Select(negative, Vec{}, s);
        k = Select(negative, Splat<Vec>(1.0f), k);
    }
    const Ints swap = (j & 2) != 0;
    const Ints sineSign = ((Ints)((Unsigned)j << 29) ^ (Ints)x) & (Ints{} + static_cast<int>(0x80000000u));
    const Ints cosineSign = (Ints)(((Unsigned)j + 2u) << 29) & (Ints{} + static_cast<int>(0x80000000u));
    return {(Vec)((Ints)Select(swap, k, s) ^ sineSign), (Vec)((Ints)Select(swap, s, k) ^ cosineSign)};
}

/// sin(x) lane by lane.
template <class Vec>
[[gnu::always_inline]] inline Vec MVec_Sin(Vec x)
{
    return MVec_SinCos(x).sine;
}

/// cos(x) lane by lane.
template <class Vec>
[[gnu::always_inline]] inline Vec MVec_Cos(Vec x)
{
    return MVec_SinCos(x).cosine;
}

} // namespace VANTREEL_KERNEL_NAMESPACE
