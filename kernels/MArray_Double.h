#pragma once

#include "kernels/MKernelDispatch.h"

// Element-wise kernels over double arrays, with the loop rules of the float kernels
// (kernels/MArray_Float.h): called through their pointers, no alignment needed, a count of zero
// or less writes nothing, a destination may be its source and any other overlap gives the
// element-by-element result. A 2-D vector array holds (x, y) pairs, x first; for the two vector
// kernels count counts vectors, for the others doubles.

/// dst[i] = start + i·step; element 0 is exactly start. The builds form the values in lanes of
/// their own and differ only in the last bits.
using MArray_CopyIncreasing_DoubleKernel = void(double* dst, int count, double start, double step);
/// dst[i] = src[i]·factor + offset, fused in the AVX2 and AVX-512 builds.
using MArray_MultiplyThenAdd_DoubleKernel = void(double* dst, const double* src, int count, double factor,
                                                 double offset);
/// Each vector (x, y) scaled by 1 / sqrt(max(x·x + y·y, 1e-10)): a zero vector stays zero and one
/// shorter than 1e-5 grows by 1e5 only. The wider builds fuse one square into the sum.
using MArray_Normalize_DoubleKernel = void(double* dst, const double* src, int count);
/// Each vector (x, y) becomes (-y, x), a quarter turn counter-clockwise; exact.
using MArray_Perpendicular_DoubleKernel = void(double* dst, const double* src, int count);
/// dst[i] = y·y with y = src[i]·src[i] rounded: the fourth power.
using MArray_Sqr4_DoubleKernel = void(double* dst, const double* src, int count);

extern MKernelPtrT<MArray_CopyIncreasing_DoubleKernel> MArray_CopyIncreasing_DoublePtr;
extern MKernelPtrT<MArray_MultiplyThenAdd_DoubleKernel> MArray_MultiplyThenAdd_DoublePtr;
extern MKernelPtrT<MArray_Normalize_DoubleKernel> MArray_Normalize_DoublePtr;
extern MKernelPtrT<MArray_Perpendicular_DoubleKernel> MArray_Perpendicular_DoublePtr;
extern MKernelPtrT<MArray_Sqr4_DoubleKernel> MArray_Sqr4_DoublePtr;

// The builds; callers go through the pointers.
template <MKernelBuild kBuild>
MArray_CopyIncreasing_DoubleKernel MArray_CopyIncreasing_Double;
template <MKernelBuild kBuild>
MArray_MultiplyThenAdd_DoubleKernel MArray_MultiplyThenAdd_Double;
template <MKernelBuild kBuild>
MArray_Normalize_DoubleKernel MArray_Normalize_Double;
template <MKernelBuild kBuild>
MArray_Perpendicular_DoubleKernel MArray_Perpendicular_Double;
template <MKernelBuild kBuild>
MArray_Sqr4_DoubleKernel MArray_Sqr4_Double;
