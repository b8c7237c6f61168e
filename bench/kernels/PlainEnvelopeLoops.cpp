// Compiled once per build.
#include "PlainEnvelopeLoops.h"

#include "kernels/detail/KernelBuild.h"

#include <cmath>

using namespace VANTREEL_KERNEL_NAMESPACE;

// Each position is computed from i instead of by repeated addition, so rounding does not build up
// over a long run. The work is in double and narrows to float at the end: start 2, step 0.5, slope
// 3 and intercept 1 give (2 + 1) * 3 + 1 = 10 at i = 2.
template <MKernelBuild kBuild>
void PlainLinearRun(float* out, double start, double step, int count, double slope, double intercept)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>((start + i * step) * slope + intercept);
}

template <MKernelBuild kBuild>
void PlainSaw(float* out, const float* x, int count, float x0, float rate, float amplitude, float base)
{
    for (int i = 0; i < count; ++i) {
        // Subtracting the floor keeps the fraction rising for negative phases as well: u = -0.25
        // gives 0.75, where truncation would give -0.25. With u = 1.5, amplitude 4 and base 1 the
        // output is 3.
        const float u = (x[i] - x0) * rate;
        out[i] = (u - std::floor(u)) * amplitude + base;
    }
}

// The quarter-turn shift starts the wave at its lowest point: x = x0 gives middle - amplitude, and
// half a period later it reaches middle + amplitude. Casting the constant to T keeps the float
// version in float throughout.
template <MKernelBuild kBuild, class T>
void PlainSines(T* out, const T* x, int count, T x0, T w, T amplitude, T middle)
{
    for (int i = 0; i < count; ++i)
        out[i] = std::sin((x[i] - x0) * w - static_cast<T>(1.5707963267948966)) * amplitude + middle;
}

// Adds to out instead of overwriting it, so the caller must fill out beforehand and can stack
// several bells. The centre arrives negated: with minusCentre = -3 and scale 2, x = 3 adds the
// full height and x = 3.5 gives t = 1, adding height / e.
template <MKernelBuild kBuild>
void PlainBell(double* out, const double* x, int count, double minusCentre, double scale, double height)
{
    for (int i = 0; i < count; ++i) {
        const double t = (x[i] + minusCentre) * scale;
        out[i] += height * std::exp(-t * t);
    }
}

// Takes four coefficients, highest power first: 1, 2, 3, 4 at x = 2 give 26.
template <MKernelBuild kBuild>
void PlainCubicRun(float* out, double start, double step, int count, const double* c)
{
    for (int i = 0; i < count; ++i) {
        const double x = start + i * step;
        out[i] = static_cast<float>(((c[0] * x + c[1]) * x + c[2]) * x + c[3]);
    }
}

// Finds the curve parameter t from x through a square root, then evaluates a quadratic in t whose
// coefficients run from highest power to constant. The sign of scale selects which of the two
// roots is followed.
template <MKernelBuild kBuild>
void PlainBezier(double* out, const double* x, int count, const double* c, double offset, double base,
                 double slope, double scale)
{
    for (int i = 0; i < count; ++i) {
        const double r = slope * x[i] + base;
        // Rounding near the end of the curve can push r just below zero; clamping it avoids a NaN.
        const double t = offset + scale * std::sqrt(r > 0 ? r : 0);
        out[i] = (c[0] * t + c[1]) * t + c[2];
    }
}

template <MKernelBuild kBuild, class T>
void PlainExponential(T* out, const T* x, int count, const double* record)
{
    // The six doubles are narrowed once, before the loop, so the float version computes wholly in
    // T.
    const T offset = static_cast<T>(record[0]), scale = static_cast<T>(record[1]);
    const T base = static_cast<T>(record[2]), span = static_cast<T>(record[3]);
    const T inner = static_cast<T>(record[4]), outer = static_cast<T>(record[5]);
    for (int i = 0; i < count; ++i) {
        const T w = 1 - std::pow((x[i] + offset) * scale, inner);
        // The clamp keeps a negative or NaN w out of the outer power. With positive powers, a
        // scaled x of 0 gives base and 1 gives base + span. For 0.5, inner 2 and outer 1, w is
        // 0.75 and the output is base + span / 4.
        out[i] = base + span * (1 - std::pow(w > 0 ? w : 0, outer));
    }
}

template <MKernelBuild kBuild>
void PlainPanorama(float* dstLeft, float* dstRight, const float* srcLeft, const float* srcRight, int count,
                   float volume, float pan, float width, const float* gains)
{
    // Scales the width matrix so that d * d + x * x = 1. Width 1 gives d = 1 and x = 0, leaving
    // stereo unchanged; width 0 gives about 0.707 for both, so the two sides become equal.
    const float n = 0.5f / std::sqrt(0.5f * width * width + 0.5f);
    const float d = (1 + width) * n, x = (1 - width) * n;
    // Panning moves signal across rather than just lowering one side: at pan 0.25 and volume 1 the
    // left keeps 0.75 of itself, and the other 0.25 is added to the right.
    const float kL = pan >= 0 ? (1 - pan) * volume : volume, kR = pan >= 0 ? volume : (1 + pan) * volume;
    const float mLR = pan >= 0 ? pan * volume : 0, mRL = pan >= 0 ? 0 : -pan * volume;
    // Folds width, then pan and volume, into one 2 by 2 matrix, so the loop needs only four
    // products besides the gains.
    const float ll = kL * d + mRL * x, lr = kL * x + mRL * d, rl = kR * x + mLR * d, rr = kR * d + mLR * x;
    for (int i = 0; i < count; ++i) {
        // Both inputs are read before either output is written, which allows processing in place.
        const float l = srcLeft[i] * gains[i], r = srcRight[i] * gains[i];
        dstLeft[i] = ll * l + lr * r;
        dstRight[i] = rl * l + rr * r;
    }
}

template <MKernelBuild kBuild>
void PlainStretch(float* dst, int count, const float* src, int maxPosition, double position, double step)
{
    for (int k = 0; k < count; ++k) {
        const double p = position + k * step;
        // Positions whose next step would pass maxPosition give silence, and the loop continues so
        // that the rest of dst is zeroed too. With maxPosition 10, position 8 and step 0.75, k = 0
        // and 1 are read, but k = 2 gives 9.5 + 0.75 and is zeroed.
        if (p + step > maxPosition) {
            dst[k] = 0;
            continue;
        }
        const int j = static_cast<int>(p);
        const float t = static_cast<float>(p - j);
        // Four neighbours are read, so src needs valid samples one before and two after each
        // position read.
        const float ym1 = src[j - 1], y0 = src[j], y1 = src[j + 1], y2 = src[j + 2];
        // Coefficients of a cubic that passes through y0 at t = 0 and y1 at t = 1, with slopes
        // taken from the neighbours on either side.
        const float a3 = 0.5f * ((y2 - ym1) + 3 * (y0 - y1)), a2 = (2 * y1 + ym1) - 0.5f * (5 * y0 + y2);
        const float a1 = 0.5f * (y1 - ym1);
        dst[k] = ((a3 * t + a2) * t + a1) * t + y0;
    }
}

// The template bodies live in this source file, so callers can link only to what is instantiated
// here; a further element type needs its own line.
template void PlainLinearRun<kThisBuild>(float*, double, double, int, double, double);
template void PlainSaw<kThisBuild>(float*, const float*, int, float, float, float, float);
template void PlainSines<kThisBuild, float>(float*, const float*, int, float, float, float, float);
template void PlainSines<kThisBuild, double>(double*, const double*, int, double, double, double, double);
template void PlainBell<kThisBuild>(double*, const double*, int, double, double, double);
template void PlainCubicRun<kThisBuild>(float*, double, double, int, const double*);
template void PlainBezier<kThisBuild>(double*, const double*, int, const double*, double, double, double,
                                      double);
template void PlainExponential<kThisBuild, float>(float*, const float*, int, const double*);
template void PlainExponential<kThisBuild, double>(double*, const double*, int, const double*);
template void PlainPanorama<kThisBuild>(float*, float*, const float*, const float*, int, float, float, float,
                                        const float*);
template void PlainStretch<kThisBuild>(float*, int, const float*, int, double, double);
