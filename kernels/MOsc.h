#pragma once

#include "kernels/MKernelDispatch.h"
#include "kernels/MOscillatorInterpolator.h"

// The oscillator table read-outs, each called through its pointer (the kernel's name and "Ptr").
// A phase is an unsigned 32-bit integer, 2^32 to the cycle: its top 13 bits are the sample index
// and its low 19 bits the fraction. A value v in cycles becomes the phase trunc(frac(v)·(2^32 − 1))
// modulo 2^32, so only the fractional part counts and -0.25 lands on 3·2^30 + 1; a phase p becomes
// p·R cycles, R the double nearest 1/(2^32 − 1). Positions are floats in cycles. A count of zero or
// less writes nothing; no array needs alignment.

/// Fills count samples read linearly along the phase ramp from start by step (cycles); returns
/// the phase after the run in cycles (the phase of start when count ≤ 0).
using MOsc_GetFrom01Kernel = double(const MOscillatorInterpolator& interpolator, float* out, double start,
                                    double step, int count);
/// As MOsc_GetFrom01, read with cubic (Catmull-Rom) interpolation.
using MOsc_GetFrom01CubicKernel = MOsc_GetFrom01Kernel;
/// Writes the ramp's positions (phase·R rounded once to float, in [0, 1]); returns the phase
/// after the run converted to float and scaled by 2^-32.
using MOsc_GeneratePositionsKernel = double(float* out, double start, double step, int count);
/// Reads the table linearly at each position; out may be positions. Positions wrap by whole
/// cycles; any float, NaN and infinities included, reads only the table and its guards.
using MOsc_GetFrom01ByIndicesKernel = void(const MOscillatorInterpolator& interpolator, float* out,
                                           const float* positions, int count);
/// As MOsc_GetFrom01ByIndices, read with cubic interpolation.
using MOsc_GetFrom01CubicByIndicesKernel = MOsc_GetFrom01ByIndicesKernel;

extern MKernelPtrT<MOsc_GetFrom01Kernel> MOsc_GetFrom01Ptr;
extern MKernelPtrT<MOsc_GetFrom01CubicKernel> MOsc_GetFrom01CubicPtr;
extern MKernelPtrT<MOsc_GeneratePositionsKernel> MOsc_GeneratePositionsPtr;
extern MKernelPtrT<MOsc_GetFrom01ByIndicesKernel> MOsc_GetFrom01ByIndicesPtr;
extern MKernelPtrT<MOsc_GetFrom01CubicByIndicesKernel> MOsc_GetFrom01CubicByIndicesPtr;

// The builds; callers go through the pointers.
template <MKernelBuild kBuild>
MOsc_GetFrom01Kernel MOsc_GetFrom01;
template <MKernelBuild kBuild>
MOsc_GetFrom01CubicKernel MOsc_GetFrom01Cubic;
template <MKernelBuild kBuild>
MOsc_GeneratePositionsKernel MOsc_GeneratePositions;
template <MKernelBuild kBuild>
MOsc_GetFrom01ByIndicesKernel MOsc_GetFrom01ByIndices;
template <MKernelBuild kBuild>
MOsc_GetFrom01CubicByIndicesKernel MOsc_GetFrom01CubicByIndices;
