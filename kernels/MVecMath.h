#pragma once

// The inline vector exponential, logarithm, power, sine and cosine of the wider builds' blocks,
// lane by lane on MVec8F or MVec4F, their double forms on MVec4D or MVec2D, and the small vector
// helpers the blocks of every build share. "Fused" is one multiply-add with a single rounding.
// The baseline build calls the C library instead and never instantiates the MVec_ functions.
// Included only by sources compiled once per build.

#include "kernels/MVectorize.h"

#include <immintrin.h>

#include <type_traits>

namespace VANTREEL_KERNEL_NAMESPACE {

using MVec4IBase = int __attribute__((vector_size(16)));
using MVec8IBase = int __attribute__((vector_size(32)));
using MVec4UBase = unsigned __attribute__((vector_size(16)));
using MVec8UBase = unsigned __attribute__((vector_size(32)));
// The comparisons of double lanes give long lanes (64 bits here).
using MVec2LBase = long __attribute__((vector_size(16)));
using MVec4LBase = long __attribute__((vector_size(32)));
using MVec2ULBase = unsigned long __attribute__((vector_size(16)));
using MVec4ULBase = unsigned long __attribute__((vector_size(32)));

/// The element type of a block vector.
template <class Vec>
using MVecElement = std::remove_cvref_t<decltype(std::declval<Vec>()[0])>;

/// True for the double block vectors (named, so that asking of a scalar is no error).
template <class Vec>
inline constexpr bool kIsDoubleVec = std::is_same_v<Vec, MVec2DBase> || std::is_same_v<Vec, MVec4DBase>;

/// The integer lanes as wide as the elements of a block vector (what its comparisons give),
/// signed and unsigned.
template <class Vec>
struct MVecInts
{
    using Signed =
        std::conditional_t<kIsDoubleVec<Vec>, std::conditional_t<sizeof(Vec) == 16, MVec2LBase, MVec4LBase>,
                           std::conditional_t<sizeof(Vec) == 16, MVec4IBase, MVec8IBase>>;
    using Unsigned =
        std::conditional_t<kIsDoubleVec<Vec>, std::conditional_t<sizeof(Vec) == 16, MVec2ULBase, MVec4ULBase>,
                           std::conditional_t<sizeof(Vec) == 16, MVec4UBase, MVec8UBase>>;
};

/// Every lane set to value.
template <class Vec>
[[gnu::always_inline]] inline Vec Splat(MVecElement<Vec> value)
{
    return Vec{} + value;
}

/// a·b + c rounded once (wider builds only).
template <class Vec>
[[gnu::always_inline]] inline Vec Fused(Vec a, Vec b, Vec c)
{
    if constexpr (kIsDoubleVec<Vec> && sizeof(Vec) == 32)
        return _mm256_fmadd_pd(a, b, c);
    else if constexpr (kIsDoubleVec<Vec>)
        return _mm_fmadd_pd(a, b, c);
    else if constexpr (sizeof(Vec) == 32)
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

/// Rounds to the nearest integer, ties to even, kept as floating values.
template <class Vec>
[[gnu::always_inline]] inline Vec RoundToNearest(Vec x)
{
    constexpr int kMode = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    if constexpr (kIsDoubleVec<Vec> && sizeof(Vec) == 32)
        return _mm256_round_pd(x, kMode);
    else if constexpr (kIsDoubleVec<Vec>)
        return _mm_round_pd(x, kMode);
    else if constexpr (sizeof(Vec) == 32)
        return _mm256_round_ps(x, kMode);
    else
        return _mm_round_ps(x, kMode);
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
    if constexpr (kIsDoubleVec<Vec>)
        return (Vec)((Ints)x & 0x7FFFFFFFFFFFFFFF);
    else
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
    for (int j = 0; j < kBlockWidth<Vec, MVecElement<Vec>>; ++j)
        x[j] = function(x[j]);
    return x;
}

/// As ForEachLane, for a function of two lanes.
template <class Vec, class Function>
[[gnu::always_inline]] inline Vec ForEachLane(Vec x, Vec y, Function function)
{
    for (int j = 0; j < kBlockWidth<Vec, MVecElement<Vec>>; ++j)
        x[j] = function(x[j], y[j]);
    return x;
}

/// e^x with the step-1 integer n given (a whole number, held as floats): callers raising 2 to a
/// power they know take n from that power. Range reduction by ln 2 in two parts, a degree-7
/// polynomial and 2^n from bits; lanes with |x| ≥ 87.3 give 0 (negative) or +inf, NaN stays NaN.
template <class Vec>
requires(!kIsDoubleVec<Vec>) [[gnu::always_inline]] inline Vec MVec_ExpWithN(Vec x, Vec n)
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
requires(!kIsDoubleVec<Vec>) [[gnu::always_inline]] inline Vec MVec_Exp(Vec x)
{
    return MVec_ExpWithN(x, RoundToNearest(x * 1.442695f));
}

/// The natural logarithm lane by lane: zero and subnormals of either sign give -inf, other
/// arguments below the smallest normal (negative numbers, -inf) a quiet NaN; +inf and NaN are
/// not treated specially.
template <class Vec>
requires(!kIsDoubleVec<Vec>) [[gnu::always_inline]] inline Vec MVec_Log(Vec x)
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
requires(!kIsDoubleVec<Vec>) [[gnu::always_inline]] inline Vec MVec_Pow(Vec b, Vec y)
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
requires(!kIsDoubleVec<Vec>) [[gnu::always_inline]] inline MVecSinCos<Vec> MVec_SinCos(Vec x)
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
requires(!kIsDoubleVec<Vec>) [[gnu::always_inline]] inline Vec MVec_Sin(Vec x)
{
    return MVec_SinCos(x).sine;
}

/// cos(x) lane by lane.
template <class Vec>
requires(!kIsDoubleVec<Vec>) [[gnu::always_inline]] inline Vec MVec_Cos(Vec x)
{
    return MVec_SinCos(x).cosine;
}

// ---- Double precision: the Cephes double-precision polynomials on MVec4D or MVec2D ----

/// e^y lane by lane: range reduction by ln 2 in two parts, the degree-13 Taylor polynomial and
/// 2^n from bits; lanes with |y| not below 708.39 give 0 (negative), +inf (positive) or y (NaN).
template <class Vec>
requires kIsDoubleVec<Vec>
[[gnu::always_inline]] inline Vec MVec_Exp(Vec y)
{
    using Ints = typename MVecInts<Vec>::Signed;
    const Vec n = RoundToNearest(y * 1.4426950408889634);
    const Vec r1 = Fused(n, Splat<Vec>(0.693145751953125), -y);
    const Vec r = Fused(n, Splat<Vec>(-1.4286068203094172e-6), -r1);
    const Vec r2 = r * r;
    const Vec r4 = r2 * r2;
    const Vec r8 = r4 * r4;
    const Vec a = Fused(r, Splat<Vec>(1.0 / 6227020800.0), Splat<Vec>(1.0 / 479001600.0));
    const Vec b = Fused(r, Splat<Vec>(1.0 / 39916800.0), Splat<Vec>(1.0 / 3628800.0));
    Vec h = Fused(r, Splat<Vec>(1.0 / 362880.0), Splat<Vec>(1.0 / 40320.0));
    h = Fused(r2, b, h);
    const Vec d = Fused(r, Splat<Vec>(1.0 / 5040.0), Splat<Vec>(1.0 / 720.0));
    Vec f = Fused(r, Splat<Vec>(1.0 / 120.0), Splat<Vec>(1.0 / 24.0));
    f = Fused(r2, d, f);
    Vec g = Fused(r, Splat<Vec>(1.0 / 6.0), Splat<Vec>(0.5));
    g = Fused(r2, g, r);
    h = Fused(r4, a, h);
    g = Fused(r4, f, g);
    const Vec p = Fused(r8, h, g);
    // The double n + 2^52 + 1023 holds n + 1023 in its low mantissa bits; shifted up they become 2^n.
    const Vec s = (Vec)((Ints)(n + 4503599627371519.0) << 52);
    Vec result = Fused(p, s, s);
    const Ints outOfRange = !(Abs(y) < 708.39);
    if (IsAnyLaneSet(outOfRange)) {
        const Vec limit = Select(y < 0.0, Vec{}, Splat<Vec>(__builtin_inf()));
        result = Select(outOfRange, Select(y == y, limit, y), result);
    }
    return result;
}

/// The natural logarithm lane by lane: zero and subnormals of either sign give -inf, other
/// arguments below the smallest normal (negative numbers, -inf) a quiet NaN; +inf and NaN are
/// not treated specially.
template <class Vec>
requires kIsDoubleVec<Vec>
[[gnu::always_inline]] inline Vec MVec_Log(Vec b)
{
    using Ints = typename MVecInts<Vec>::Signed;
    using Unsigned = typename MVecInts<Vec>::Unsigned;
    const Ints bits = (Ints)b;
    const Vec m = (Vec)((bits & 0x000FFFFFFFFFFFFF) | 0x3FE0000000000000);
    const Ints big = 0.70710678118654757 < m;
    const Vec tPlusOne = Select(big, Vec{}, m) + m;
    const Vec t = tPlusOne - 1.0;
    // The exponent field, sign bit included (such lanes are replaced below), placed in the low
    // mantissa of 2^52 and taken out again exactly.
    const Vec field = (Vec)((Ints)((Unsigned)bits >> 52) | 0x4330000000000000);
    const Vec e = (field - 4503599627371519.0) + (Vec)((Ints)Splat<Vec>(1.0) & big);
    const Vec z = t * t;
    const Vec z2 = z * z;
    const Vec pa = Fused(t, Splat<Vec>(1.0187566380458093e-4), Splat<Vec>(0.49749499497674698));
    Vec pb = Fused(t, Splat<Vec>(17.936867850781983), Splat<Vec>(7.7083873375588539));
    pb = Fused(z2, pa, pb);
    const Vec pk = Fused(t, Splat<Vec>(4.7057911987888170), Splat<Vec>(14.498922534161093));
    const Vec p = Fused(z, pk, pb);
    const Vec qd = tPlusOne + 10.287358718916746;
    Vec qe = Fused(t, Splat<Vec>(71.154475061856388), Splat<Vec>(23.125162012676533));
    qe = Fused(z2, qd, qe);
    const Vec qf = Fused(t, Splat<Vec>(45.227914583753225), Splat<Vec>(82.987526691277665));
    const Vec q = Fused(z, qf, qe);
    const Vec y = ((z * t) * p) / q;
    Vec w = Fused(z, Splat<Vec>(0.5), -t);
    const Vec v = Fused(e, Splat<Vec>(0.00021219444005469057), -y);
    w = w + v;
    Vec result = Fused(Splat<Vec>(0.693359375), e, -w);
    const Ints tooSmall = b < 2.2250738585072014e-308;
    if (IsAnyLaneSet(tooSmall)) {
        const Ints zeroOrSubnormal = (bits & 0x7FFFFFFFFFFFFFFF) < 0x0010000000000000;
        const Vec quietNaN = (Vec)(Ints{} + 0x7FF8000000000101);
        result = Select(tooSmall, Select(zeroOrSubnormal, Splat<Vec>(-__builtin_inf()), quietNaN), result);
    }
    return result;
}

/// b^y as MVec_Exp(MVec_Log(b)·y), with no special case of its own.
template <class Vec>
requires kIsDoubleVec<Vec>
[[gnu::always_inline]] inline Vec MVec_Pow(Vec b, Vec y)
{
    return MVec_Exp(MVec_Log(b) * y);
}

/// sin(x) lane by lane: reduction by multiples of π/4 in three parts and the Cephes sine and
/// cosine polynomials. NaN, infinities and |x| of 2^31·π/4 or more give ±0.
template <class Vec>
requires kIsDoubleVec<Vec>
[[gnu::always_inline]] inline Vec MVec_Sin(Vec x)
{
    using Ints = typename MVecInts<Vec>::Signed;
    const Vec a = Abs(x);
    // The octant counter in 32-bit lanes (the conversion gives INT_MIN out of range and for NaN;
    // adding 1 wraps), then widened to the double lanes' 64 bits for the masks.
    __m128i j;
    Vec y;
    Ints wide;
    if constexpr (sizeof(Vec) == 32) {
        j = _mm_add_epi32(_mm256_cvttpd_epi32(a * 1.2732395447351628), _mm_set1_epi32(1));
        y = _mm256_cvtepi32_pd(_mm_and_si128(j, _mm_set1_epi32(~1)));
        wide = (Ints)_mm256_cvtepi32_epi64(j);
    } else {
        j = _mm_add_epi32(_mm_cvttpd_epi32(a * 1.2732395447351628), _mm_set1_epi32(1));
        y = _mm_cvtepi32_pd(_mm_and_si128(j, _mm_set1_epi32(~1)));
        wide = (Ints)_mm_cvtepi32_epi64(j);
    }
    Vec r = Fused(y, Splat<Vec>(-0.78539815545082092), a);
    r = Fused(y, Splat<Vec>(-7.9466273561479284e-9), r);
    r = Fused(y, Splat<Vec>(-3.061616997868383e-17), r);
    const Vec z = r * r;
    const Vec z2 = z * z;
    // S1 + S2·z + … + S6·z⁵ and C1 + … + C6·z⁵, terms paired by powers of z².
    const Vec s56 = Fused(z, Splat<Vec>(1.5896230157654656e-10), Splat<Vec>(-2.5050747762857807e-8));
    const Vec s34 = Fused(z, Splat<Vec>(2.7557313621385722e-6), Splat<Vec>(-1.9841269829589539e-4));
    const Vec s12 = Fused(z, Splat<Vec>(8.3333333333221182e-3), Splat<Vec>(-0.1666666666666663));
    const Vec sp = Fused(z * r, Fused(z2, Fused(z2, s56, s34), s12), r);
    const Vec c56 = Fused(z, Splat<Vec>(-1.1358536521387682e-11), Splat<Vec>(2.087570084197473e-9));
    const Vec c34 = Fused(z, Splat<Vec>(-2.755731417929674e-7), Splat<Vec>(2.4801587288851704e-5));
    const Vec c12 = Fused(z, Splat<Vec>(-1.3888888888873056e-3), Splat<Vec>(4.1666666666666595e-2));
    const Vec cp =
        Fused(z2, Fused(z2, Fused(z2, c56, c34), c12), Fused(z, Splat<Vec>(-0.5), Splat<Vec>(1.0)));
    Vec s = sp, c = cp;
    const Ints negative = wide < 0;
    if (IsAnyLaneSet(negative)) {
        s = Select(negative, Vec{}, s);
        c = Select(negative, Splat<Vec>(1.0), c);
    }
    const Ints swap = (wide & 2) != 0;
    const Ints sign = ((wide << 61) ^ (Ints)x) & (Ints{} + static_cast<long>(0x8000000000000000ul));
    return (Vec)((Ints)Select(swap, c, s) ^ sign);
}

} // namespace VANTREEL_KERNEL_NAMESPACE
