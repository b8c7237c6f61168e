#pragma once

#include "kernels/MKernelDispatch.h"

/// One channel through the resampler's 37-tap sinc: out[m] is the source read at m ratio, for m
/// below length; outputs past the source's end are 0. Every build computes the same products
/// and sums in the same order, so all builds give the same bits.
using MResample_SincChannel_FloatKernel = void(const float* source, int sourceLength, float* out, int length,
                                               double ratio);

template <MKernelBuild B>
MResample_SincChannel_FloatKernel MResample_SincChannel_Float;

/// Called through its pointer (the build for the running processor).
extern MKernelPtrT<MResample_SincChannel_FloatKernel> MResample_SincChannel_FloatPtr;
