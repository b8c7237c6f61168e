#pragma once

#include "kernels/MKernelDispatch.h"

/// The butterfly stages of the FFT's complex transform of m values (a power of two), in place
/// on split arrays re and im, after a bit-reversed load; the twiddles of each stage of half size
/// h follow each other in stageCos and stageSin (h = 1, 2, 4 ...). Every build computes the
/// same products and sums in the same order, so all builds give the same bits.
using MFFT_Stages_FloatKernel = void(float* re, float* im, int m, const float* stageCos,
                                     const float* stageSin);

template <MKernelBuild B>
MFFT_Stages_FloatKernel MFFT_Stages_Float;

/// Called through its pointer (the build for the running processor).
extern MKernelPtrT<MFFT_Stages_FloatKernel> MFFT_Stages_FloatPtr;
