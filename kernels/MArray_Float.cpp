// Compiled once per build. Plain element loops, left to the vectoriser: it versions each loop
// with an overlap test, so overlapping arrays run one element at a time. Products and sums are
// fused only where MulAdd is written.
#include "kernels/MArray_Float.h"

#include "kernels/detail/ArrayLoops.h"
#include "kernels/detail/KernelBuild.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>

using namespace VANTREEL_KERNEL_NAMESPACE;

template <MKernelBuild kBuild>
void MArray_NegI_Float(float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = -values[i];
}

template <MKernelBuild kBuild>
void MArray_CopyIncreasing_Float(float* dst, int count, double start, double step)
{
    FillIncreasing(dst, count, start, step);
}

template <MKernelBuild kBuild>
void MArray_Limit_Float(float* dst, const float* src, int count, float low, float high)
{
    for (int i = 0; i < count; ++i)
        dst[i] = Max(Min(src[i], high), low);
}

template <MKernelBuild kBuild>
float MArray_Maximum_Float(const float* src, int count)
{
    // Eight independent lanes, so the loop becomes one vector maximum per block; a lane starts
    // below every number and Max keeps it against a NaN.
    constexpr int kLanes = 8;
    float lanes[kLanes];
    for (float& lane : lanes)
        lane = -INFINITY;
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (int r = 0; r < kLanes; ++r)
            lanes[r] = Max(lanes[r], src[i + r]);
    for (int r = 0; i < count; ++i, ++r)
        lanes[r] = Max(lanes[r], src[i]);
    float result = lanes[0];
    for (int r = 1; r < kLanes; ++r)
        result = Max(result, lanes[r]);
    return result;
}

template <MKernelBuild kBuild>
void MArray_Split_Float(float* dst, float* dst2, const float* src, int count)
{
    const int pairs = count / 2;
    for (int i = 0; i < pairs; ++i) {
        const float first = src[2 * i];
        const float second = src[2 * i + 1];
        dst[i] = first;
        dst2[i] = second;
    }
}

template <MKernelBuild kBuild>
void MArray_MultiplyAdd_Float(float* dst, const float* src, int count, float factor)
{
    for (int i = 0; i < count; ++i)
        dst[i] = MulAdd(src[i], factor, dst[i]);
}

template <MKernelBuild kBuild>
void MArray_AddThenMultiply_Float(float* dst, const float* src, int count, float offset, float factor)
{
    for (int i = 0; i < count; ++i)
        dst[i] = (src[i] + offset) * factor;
}

template <MKernelBuild kBuild>
void MArray_MultiplyThenAdd_Float(float* dst, const float* src, int count, float factor, float offset)
{
    MultiplyThenAdd(dst, src, count, factor, offset);
}

template <MKernelBuild kBuild>
void MArray_Multiply2Dst_Float(float* dst, float* dst2, const float* src, int count, float factor)
{
    for (int i = 0; i < count; ++i) {
        const float product = src[i] * factor;
        dst2[i] = product;
        dst[i] = product;
    }
}

template <MKernelBuild kBuild>
void MArray_Multiply2DstAdd_Float(float* dst, float* dst2, const float* src, int count, float factor)
{
    for (int i = 0; i < count; ++i) {
        const float product = src[i] * factor;
        dst[i] += product;
        dst2[i] += product;
    }
}

template <MKernelBuild kBuild>
void MArray_MultiplyArrays2Dst_Float(float* dst, float* dst2, const float* src, const float* src2, int count)
{
    for (int i = 0; i < count; ++i) {
        const float product = src[i] * src2[i];
        dst2[i] = product;
        dst[i] = product;
    }
}

template <MKernelBuild kBuild>
void MArray_MultiplyArrays2DstAdd_Float(float* dst, float* dst2, const float* src, const float* src2,
                                        int count)
{
    for (int i = 0; i < count; ++i) {
        const float product = src[i] * src2[i];
        dst[i] += product;
        dst2[i] += product;
    }
}

template <MKernelBuild kBuild>
void MArray_Combine_Float(float* dst, const float* src, const float* src2, int count, float factor,
                          float factor2)
{
    for (int i = 0; i < count; ++i)
        dst[i] = MulAdd(src2[i], factor2, src[i] * factor);
}

template <MKernelBuild kBuild>
void MArray_MultiplyArraysComplexConjugate_Float(float* dst, const float* src, const float* src2, int count)
{
    int k = 0;
    if constexpr (kFusesMultiplyAdd) {
        // The vectoriser leaves the interleaved parts scalar; four values per register instead.
        // With t = (aRe·bRe, aRe·bIm) rounded, one fmsubadd of (aIm, aIm) and (bIm, bRe) gives
        // (aIm·bIm + t0, aIm·bRe − t1) with the second products fused. Each step reads its
        // sources before it writes, so dst may be a source; other overlaps run one at a time.
        const auto isApartOrSame = [&](const float* source) {
            // As addresses: the arrays may be unrelated objects.
            const auto from = reinterpret_cast<uintptr_t>(source), to = reinterpret_cast<uintptr_t>(dst);
            const uintptr_t bytes = 2 * sizeof(float) * static_cast<uintptr_t>(count);
            return from == to || from + bytes <= to || to + bytes <= from;
        };
        const int blocked = isApartOrSame(src) && isApartOrSame(src2) ? count - count % 4 : 0;
        for (; k < blocked; k += 4) {
            const __m256 a = _mm256_loadu_ps(src + 2 * k);
            const __m256 b = _mm256_loadu_ps(src2 + 2 * k);
            const __m256 firstProducts = _mm256_mul_ps(_mm256_moveldup_ps(a), b);
            const __m256 swapped = _mm256_permute_ps(b, 0xB1);
            _mm256_storeu_ps(dst + 2 * k, _mm256_fmsubadd_ps(_mm256_movehdup_ps(a), swapped, firstProducts));
        }
    }
    for (; k < count; ++k) {
        const float aRe = src[2 * k];
        const float aIm = src[2 * k + 1];
        const float bRe = src2[2 * k];
        const float bIm = src2[2 * k + 1];
        dst[2 * k] = MulAdd(aIm, bIm, aRe * bRe);
        dst[2 * k + 1] = MulSub(aIm, bRe, aRe * bIm);
    }
}

template <MKernelBuild kBuild>
void MArray_Sqr4_Float(float* dst, const float* src, int count)
{
    Sqr4(dst, src, count);
}

namespace {

/// The gains of one panorama call: left output = ll·l + lr·r, right output = rl·l + rr·r.
struct PanoramaMatrix
{
    float ll, lr, rl, rr;
};

PanoramaMatrix GetPanoramaMatrix(float volume, float pan, float width)
{
    // An exactly rounded root instead of the processor's estimate, whose last bits differ
    // between processors: width 1 is then the identity exactly.
    const float n = 0.5f / std::sqrt(MulAdd(0.5f * width, width, 0.5f));
    const float direct = (1.0f + width) * n;
    const float cross = (1.0f - width) * n;
    float keptLeft = volume, keptRight = volume, leftToRight = 0, rightToLeft = 0;
    if (pan >= 0) {
        keptLeft = (1.0f - pan) * volume;
        leftToRight = pan * volume;
    } else {
        keptRight = (1.0f + pan) * volume;
        rightToLeft = -pan * volume;
    }
    return {MulAdd(keptLeft, direct, rightToLeft * cross), MulAdd(keptLeft, cross, rightToLeft * direct),
            MulAdd(keptRight, cross, leftToRight * direct), MulAdd(keptRight, direct, leftToRight * cross)};
}

/// One loop per combination of gain array and adding, each sample's inputs read before its
/// outputs are written, left first.
template <bool kGains, bool kAdd>
void RunPanorama(const PanoramaMatrix& m, float* dstLeft, float* dstRight, const float* srcLeft,
                 const float* srcRight, int count, const float* gains)
{
    for (int i = 0; i < count; ++i) {
        float l = srcLeft[i], r = srcRight[i];
        if constexpr (kGains) {
            l *= gains[i];
            r *= gains[i];
        }
        const float left = MulAdd(m.lr, r, m.ll * l);
        const float right = MulAdd(m.rr, r, m.rl * l);
        if constexpr (kAdd) {
            dstLeft[i] += left;
            dstRight[i] += right;
        } else {
            dstLeft[i] = left;
            dstRight[i] = right;
        }
    }
}

} // namespace

template <MKernelBuild kBuild>
void MArray_PanoramaWidening_Float(float* dstLeft, float* dstRight, const float* srcLeft,
                                   const float* srcRight, int count, float volume, float pan, float width,
                                   char add, const float* gains)
{
    if (count <= 0)
        return;
    const PanoramaMatrix m = GetPanoramaMatrix(volume, pan, width);
    if (gains)
        (add ? RunPanorama<true, true> : RunPanorama<true, false>)(m, dstLeft, dstRight, srcLeft, srcRight,
                                                                   count, gains);
    else
        (add ? RunPanorama<false, true> : RunPanorama<false, false>)(m, dstLeft, dstRight, srcLeft, srcRight,
                                                                     count, gains);
}

template MArray_NegI_FloatKernel MArray_NegI_Float<kThisBuild>;
template MArray_CopyIncreasing_FloatKernel MArray_CopyIncreasing_Float<kThisBuild>;
template MArray_Limit_FloatKernel MArray_Limit_Float<kThisBuild>;
template MArray_Maximum_FloatKernel MArray_Maximum_Float<kThisBuild>;
template MArray_Split_FloatKernel MArray_Split_Float<kThisBuild>;
template MArray_MultiplyAdd_FloatKernel MArray_MultiplyAdd_Float<kThisBuild>;
template MArray_AddThenMultiply_FloatKernel MArray_AddThenMultiply_Float<kThisBuild>;
template MArray_MultiplyThenAdd_FloatKernel MArray_MultiplyThenAdd_Float<kThisBuild>;
template MArray_Multiply2Dst_FloatKernel MArray_Multiply2Dst_Float<kThisBuild>;
template MArray_Multiply2DstAdd_FloatKernel MArray_Multiply2DstAdd_Float<kThisBuild>;
template MArray_MultiplyArrays2Dst_FloatKernel MArray_MultiplyArrays2Dst_Float<kThisBuild>;
template MArray_MultiplyArrays2DstAdd_FloatKernel MArray_MultiplyArrays2DstAdd_Float<kThisBuild>;
template MArray_Combine_FloatKernel MArray_Combine_Float<kThisBuild>;
template MArray_MultiplyArraysComplexConjugate_FloatKernel
    MArray_MultiplyArraysComplexConjugate_Float<kThisBuild>;
template MArray_Sqr4_FloatKernel MArray_Sqr4_Float<kThisBuild>;
template MArray_PanoramaWidening_FloatKernel MArray_PanoramaWidening_Float<kThisBuild>;
