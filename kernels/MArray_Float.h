#pragma once

#include "kernels/MKernelDispatch.h"

// Element-wise kernels over float arrays, each called through its pointer (the kernel's name and
// "Ptr"). No alignment is needed and a count of zero or less writes nothing. Each behaves as one
// loop over the elements in increasing order that reads element i's sources before writing its
// destinations, so a destination may be a source, and any other overlap gives that same
// element-by-element result. "Fused" marks a product and sum that the AVX2 and AVX-512 builds
// round once and the baseline build rounds separately.

/// values[i] = -values[i]: the sign bit flips, so 0 becomes -0 and a NaN keeps its payload.
using MArray_NegI_FloatKernel = void(float* values, int count);
/// dst[i] = start + i·step in double, rounded once to float; element 0 is exactly start rounded.
/// The builds form the double in lanes of their own and differ only in its last bits.
using MArray_CopyIncreasing_FloatKernel = void(float* dst, int count, double start, double step);
/// dst[i] = max(min(src[i], high), low): low wins when low > high.
using MArray_Limit_FloatKernel = void(float* dst, const float* src, int count, float low, float high);
/// The largest of src[0 .. count - 1]; NaNs are passed over, and -infinity is the answer for no
/// number at all (count 0 or only NaNs).
using MArray_Maximum_FloatKernel = float(const float* src, int count);
/// De-interleaves count source floats: dst[i] = src[2i], dst2[i] = src[2i + 1] for i < count / 2;
/// a trailing odd float is ignored.
using MArray_Split_FloatKernel = void(float* dst, float* dst2, const float* src, int count);
/// dst[i] += src[i]·factor (fused).
using MArray_MultiplyAdd_FloatKernel = void(float* dst, const float* src, int count, float factor);
/// dst[i] = (src[i] + offset)·factor.
using MArray_AddThenMultiply_FloatKernel = void(float* dst, const float* src, int count, float offset,
                                                float factor);
/// dst[i] = src[i]·factor + offset (fused).
using MArray_MultiplyThenAdd_FloatKernel = void(float* dst, const float* src, int count, float factor,
                                                float offset);
/// p = src[i]·factor; dst2[i] = p, then dst[i] = p.
using MArray_Multiply2Dst_FloatKernel = void(float* dst, float* dst2, const float* src, int count,
                                             float factor);
/// p = src[i]·factor rounded; dst[i] += p, then dst2[i] += p (never fused).
using MArray_Multiply2DstAdd_FloatKernel = void(float* dst, float* dst2, const float* src, int count,
                                                float factor);
/// p = src[i]·src2[i]; dst2[i] = p, then dst[i] = p.
using MArray_MultiplyArrays2Dst_FloatKernel = void(float* dst, float* dst2, const float* src,
                                                   const float* src2, int count);
/// p = src[i]·src2[i] rounded; dst[i] += p, then dst2[i] += p (never fused).
using MArray_MultiplyArrays2DstAdd_FloatKernel = void(float* dst, float* dst2, const float* src,
                                                      const float* src2, int count);
/// dst[i] = src[i]·factor + src2[i]·factor2; the second product is fused into the sum.
using MArray_Combine_FloatKernel = void(float* dst, const float* src, const float* src2, int count,
                                        float factor, float factor2);
/// count complex values (real, imaginary): dst[k] = src[k]·conj(src2[k]); in each part the first
/// product is rounded and the second fused into the sum or difference.
using MArray_MultiplyArraysComplexConjugate_FloatKernel = void(float* dst, const float* src,
                                                               const float* src2, int count);
/// dst[i] = y·y with y = src[i]·src[i] rounded: the fourth power.
using MArray_Sqr4_FloatKernel = void(float* dst, const float* src, int count);
/// A stereo pair through a width stage and a pan stage with one volume, written (add zero) or
/// added (add nonzero) to a stereo destination. Width w: 1 keeps the image, 0 folds it to the
/// centre, −1 swaps the sides, above 1 widens (direct gain (1 + w)·n, cross gain (1 − w)·n,
/// n = 0.5/√(0.5·w² + 0.5)). Pan p: 0 centre, 1 all right, −1 all left; the favoured output keeps
/// its own side and takes what the other side loses. gains, when not null, scales both inputs of
/// sample i. srcRight may be srcLeft; the destinations may be the sources.
using MArray_PanoramaWidening_FloatKernel = void(float* dstLeft, float* dstRight, const float* srcLeft,
                                                 const float* srcRight, int count, float volume, float pan,
                                                 float width, char add, const float* gains);

extern MKernelPtrT<MArray_NegI_FloatKernel> MArray_NegI_FloatPtr;
extern MKernelPtrT<MArray_CopyIncreasing_FloatKernel> MArray_CopyIncreasing_FloatPtr;
extern MKernelPtrT<MArray_Limit_FloatKernel> MArray_Limit_FloatPtr;
extern MKernelPtrT<MArray_Maximum_FloatKernel> MArray_Maximum_FloatPtr;
extern MKernelPtrT<MArray_Split_FloatKernel> MArray_Split_FloatPtr;
extern MKernelPtrT<MArray_MultiplyAdd_FloatKernel> MArray_MultiplyAdd_FloatPtr;
extern MKernelPtrT<MArray_AddThenMultiply_FloatKernel> MArray_AddThenMultiply_FloatPtr;
extern MKernelPtrT<MArray_MultiplyThenAdd_FloatKernel> MArray_MultiplyThenAdd_FloatPtr;
extern MKernelPtrT<MArray_Multiply2Dst_FloatKernel> MArray_Multiply2Dst_FloatPtr;
extern MKernelPtrT<MArray_Multiply2DstAdd_FloatKernel> MArray_Multiply2DstAdd_FloatPtr;
extern MKernelPtrT<MArray_MultiplyArrays2Dst_FloatKernel> MArray_MultiplyArrays2Dst_FloatPtr;
extern MKernelPtrT<MArray_MultiplyArrays2DstAdd_FloatKernel> MArray_MultiplyArrays2DstAdd_FloatPtr;
extern MKernelPtrT<MArray_Combine_FloatKernel> MArray_Combine_FloatPtr;
extern MKernelPtrT<MArray_MultiplyArraysComplexConjugate_FloatKernel>
    MArray_MultiplyArraysComplexConjugate_FloatPtr;
extern MKernelPtrT<MArray_Sqr4_FloatKernel> MArray_Sqr4_FloatPtr;
extern MKernelPtrT<MArray_PanoramaWidening_FloatKernel> MArray_PanoramaWidening_FloatPtr;

// The builds; callers go through the pointers.
template <MKernelBuild kBuild>
MArray_NegI_FloatKernel MArray_NegI_Float;
template <MKernelBuild kBuild>
MArray_CopyIncreasing_FloatKernel MArray_CopyIncreasing_Float;
template <MKernelBuild kBuild>
MArray_Limit_FloatKernel MArray_Limit_Float;
template <MKernelBuild kBuild>
MArray_Maximum_FloatKernel MArray_Maximum_Float;
template <MKernelBuild kBuild>
MArray_Split_FloatKernel MArray_Split_Float;
template <MKernelBuild kBuild>
MArray_MultiplyAdd_FloatKernel MArray_MultiplyAdd_Float;
template <MKernelBuild kBuild>
MArray_AddThenMultiply_FloatKernel MArray_AddThenMultiply_Float;
template <MKernelBuild kBuild>
MArray_MultiplyThenAdd_FloatKernel MArray_MultiplyThenAdd_Float;
template <MKernelBuild kBuild>
MArray_Multiply2Dst_FloatKernel MArray_Multiply2Dst_Float;
template <MKernelBuild kBuild>
MArray_Multiply2DstAdd_FloatKernel MArray_Multiply2DstAdd_Float;
template <MKernelBuild kBuild>
MArray_MultiplyArrays2Dst_FloatKernel MArray_MultiplyArrays2Dst_Float;
template <MKernelBuild kBuild>
MArray_MultiplyArrays2DstAdd_FloatKernel MArray_MultiplyArrays2DstAdd_Float;
template <MKernelBuild kBuild>
MArray_Combine_FloatKernel MArray_Combine_Float;
template <MKernelBuild kBuild>
MArray_MultiplyArraysComplexConjugate_FloatKernel MArray_MultiplyArraysComplexConjugate_Float;
template <MKernelBuild kBuild>
MArray_Sqr4_FloatKernel MArray_Sqr4_Float;
template <MKernelBuild kBuild>
MArray_PanoramaWidening_FloatKernel MArray_PanoramaWidening_Float;
