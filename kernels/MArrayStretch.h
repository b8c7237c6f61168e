#pragma once

#include "kernels/MKernelDispatch.h"

// Resampling a float array with Catmull-Rom cubic interpolation at evenly spaced positions, and
// the 64-bit integer ramp it forms its positions with. Called through their pointers.

/// Writes count samples read from src at position, position + step, ... (in source samples,
/// both at least 0). Positions run in 32.32 fixed point (the step truncated to a multiple of
/// 2^-32, no drift); output k is interpolated while the positions of k + 1 and of every earlier
/// output stay at or below maxPosition, and every later output is 0. The taps read one sample
/// before src up to two after maxPosition: the caller keeps a guard sample before the source and
/// passes its length minus 2. Positions and steps below 0 count as 0, beyond 2^30 samples as
/// 2^30 (so does a NaN), which the fixed point holds without overflow. No run takes heap memory.
using MArrayStretch_CubicFastKernel = void(float* dst, int count, const float* src, int maxPosition,
                                           double position, double step);
/// Stores start, start + step, ... into dst (room for count) until a value's successor exceeds
/// limit (signed), and reports in written how many values are usable: the values whose successor
/// stays at or below limit (the first value stored past them is stored but not counted). written
/// is count when the ramp runs to the end, and count itself when count ≤ 0. The sums wrap
/// modulo 2^64.
using MArray_CopyIncreasingMaxCntInt64_Int64Kernel = void(long long* dst, int count, long long start,
                                                          long long step, long long limit, int& written);

extern MKernelPtrT<MArrayStretch_CubicFastKernel> MArrayStretch_CubicFastPtr;
extern MKernelPtrT<MArray_CopyIncreasingMaxCntInt64_Int64Kernel> MArray_CopyIncreasingMaxCntInt64_Int64Ptr;

// The builds; callers go through the pointers.
template <MKernelBuild kBuild>
MArrayStretch_CubicFastKernel MArrayStretch_CubicFast;
template <MKernelBuild kBuild>
MArray_CopyIncreasingMaxCntInt64_Int64Kernel MArray_CopyIncreasingMaxCntInt64_Int64;
