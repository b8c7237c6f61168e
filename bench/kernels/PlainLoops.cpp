// Compiled once per build.
#include "PlainLoops.h"

#include "kernels/detail/KernelBuild.h"

using namespace VANTREEL_KERNEL_NAMESPACE;

// Accumulates into dst, which must therefore hold valid values beforehand.
template <MKernelBuild kBuild>
void PlainMultiplyAdd(float* dst, const float* src, int count, float factor)
{
    for (int i = 0; i < count; ++i)
        dst[i] += src[i] * factor;
}

// The upper bound is applied first, so low wins if the bounds are crossed. A NaN fails both
// comparisons and passes through.
template <MKernelBuild kBuild>
void PlainLimit(float* dst, const float* src, int count, float low, float high)
{
    for (int i = 0; i < count; ++i) {
        const float value = src[i] > high ? high : src[i];
        dst[i] = value < low ? low : value;
    }
}

// Here count is the number of interleaved floats, not pairs: 5 gives two pairs and ignores the
// last float.
template <MKernelBuild kBuild>
void PlainSplit(float* dst, float* dst2, const float* src, int count)
{
    for (int i = 0; i < count / 2; ++i) {
        dst[i] = src[2 * i];
        dst2[i] = src[2 * i + 1];
    }
}

// Multiplies a by the conjugate of b, with count in complex pairs: 1 + 2i and 3 + 4i give 11 + 2i.
// All four parts are loaded first, so dst may be the same array as either source.
template <MKernelBuild kBuild>
void PlainComplexConjugate(float* dst, const float* src, const float* src2, int count)
{
    for (int k = 0; k < count; ++k) {
        const float aRe = src[2 * k], aIm = src[2 * k + 1], bRe = src2[2 * k], bIm = src2[2 * k + 1];
        dst[2 * k] = aRe * bRe + aIm * bIm;
        dst[2 * k + 1] = aIm * bRe - aRe * bIm;
    }
}

template <MKernelBuild kBuild>
void PlainRamp(float* dst, int count, double start, double step)
{
    for (int i = 0; i < count; ++i)
        dst[i] = static_cast<float>(start + i * step);
}

template <MKernelBuild kBuild>
void PlainNormalize(double* dst, const double* src, int count)
{
    for (int i = 0; i < count; ++i) {
        const double x = src[2 * i], y = src[2 * i + 1];
        const double squaredLength = x * x + y * y;
        // The floor caps the factor at 1e5 and avoids division by zero: (3, 4) becomes (0.6, 0.8),
        // while (0, 0) stays zero.
        const double factor = 1.0 / __builtin_sqrt(squaredLength > 1e-10 ? squaredLength : 1e-10);
        dst[2 * i] = x * factor;
        dst[2 * i + 1] = y * factor;
    }
}

template <MKernelBuild kBuild>
void PlainPerpendicular(double* dst, const double* src, int count)
{
    for (int i = 0; i < count; ++i) {
        // Both coordinates are saved before writing, so turning (x, y) into (-y, x) also works in
        // place.
        const double x = src[2 * i], y = src[2 * i + 1];
        dst[2 * i] = -y;
        dst[2 * i + 1] = x;
    }
}

template void PlainMultiplyAdd<kThisBuild>(float*, const float*, int, float);
template void PlainLimit<kThisBuild>(float*, const float*, int, float, float);
template void PlainSplit<kThisBuild>(float*, float*, const float*, int);
template void PlainComplexConjugate<kThisBuild>(float*, const float*, const float*, int);
template void PlainRamp<kThisBuild>(float*, int, double, double);
template void PlainNormalize<kThisBuild>(double*, const double*, int);
template void PlainPerpendicular<kThisBuild>(double*, const double*, int);
