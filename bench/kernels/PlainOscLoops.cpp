// Compiled once per build.
#include "PlainOscLoops.h"

#include "kernels/detail/KernelBuild.h"

#include <cmath>

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

// Reads a table of 8192 samples per cycle at a position in cycles, which is expected to be
// non-negative because the cast truncates toward zero. The mask wraps whole cycles: 1.5 gives n =
// 12288 and j = 4096. Neighbours are not wrapped, so the table needs one guard sample before it
// and, for cubic reads, two after.
float ReadAt(const float* s, float position, bool cubic)
{
    const float x = position * 8192.0f;
    const int n = static_cast<int>(x);
    const float t = x - static_cast<float>(n);
    const int j = n & 8191;
    if (!cubic)
        return s[j] + (s[j + 1] - s[j]) * t;
    const float ym1 = s[j - 1], y0 = s[j], y1 = s[j + 1], y2 = s[j + 2];
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
    // Gives y0 at t = 0 and approaches y1 as t nears 1, so adjacent segments join.
    return y0 + t * (c1 + t * (c2 + t * c3));
}

} // namespace

template <MKernelBuild kBuild>
void PlainRead(const float* samples, float* out, const float* positions, int count, bool cubic)
{
    for (int i = 0; i < count; ++i)
        out[i] = ReadAt(samples, positions[i], cubic);
}

template <MKernelBuild kBuild>
void PlainTransformLoop(PlainTransform transform, const float* samples, float* out, const float* positions,
                        const float* amounts, int count)
{
    for (int i = 0; i < count; ++i) {
        const float p = positions[i], a = amounts[i];
        switch (transform) {
        case PlainTransform::Sync:
            // The amount raises the rate from 1 to 16 cycles: p = 0.5 and a = 0.2 read position 2,
            // which wraps to the table start.
            out[i] = ReadAt(samples, p * (1 + 15 * a), false);
            break;
        case PlainTransform::SyncWindowFull:
            // The window is 0 at p = 0 and p = 1 and reaches 1 at p = 0.5, fading out the jump
            // where the faster read restarts.
            out[i] = ReadAt(samples, p * (1 + 15 * a), false) *
                     static_cast<float>(0.5 - 0.5 * std::cos(6.283185307179586 * p));
            break;
        case PlainTransform::SyncAM:
            out[i] = ReadAt(samples, p, false) * sinf(6.2831855f * p * (1 + 15 * a));
            break;
        case PlainTransform::PWMSmooth: {
            // The exponent is 1 at a = 0.5, leaving p unchanged, and rises to 8 at either extreme.
            // Below 0.5 the curve is mirrored, so it bends the other way.
            const float e = exp2f(3 * std::fabs(2 * a - 1));
            out[i] = ReadAt(samples, a >= 0.5f ? powf(p, e) : std::fmax(0.0f, 1 - powf(1 - p, e)), false);
            break;
        }
        case PlainTransform::Bend: {
            // At a = 0.5 k is 1 and p is unchanged. Each half is bent separately, so 0.5 stays
            // put: k = 2 maps 0.25 to 0.125 and 0.75 to 0.875.
            const float k = expf(8 * a - 4);
            out[i] =
                ReadAt(samples, p <= 0.5f ? 0.5f * powf(2 * p, k) : 1 - 0.5f * powf(2 - 2 * p, k), false);
            break;
        }
        case PlainTransform::Power: {
            const float v = ReadAt(samples, p, false);
            // The power applies to the magnitude, since a negative base with a fractional exponent
            // gives NaN, and copysign restores the sign. The exponent runs from about 1/20 at a =
            // 0 through 1 to about 20 at a = 1.
            out[i] = std::copysign(powf(std::fabs(v), exp2f((2 * a - 1) * 4.321928f)), v);
            break;
        }
        }
    }
}

template <MKernelBuild kBuild>
void PlainMath(int function, float* out, const float* in, int count)
{
    // Choosing the function outside the loops leaves one library call per loop body, which the
    // compiler may vectorise. Any number other than 0, 1 or 2 selects cosf.
    switch (function) {
    case 0:
        for (int i = 0; i < count; ++i)
            out[i] = expf(in[i]);
        break;
    case 1:
        for (int i = 0; i < count; ++i)
            out[i] = logf(in[i]);
        break;
    case 2:
        for (int i = 0; i < count; ++i)
            out[i] = sinf(in[i]);
        break;
    default:
        for (int i = 0; i < count; ++i)
            out[i] = cosf(in[i]);
        break;
    }
}

template <MKernelBuild kBuild>
void PlainPow(float* out, const float* base, const float* exponent, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = powf(base[i], exponent[i]);
}

// Other source files see only declarations of these templates, so each one needs its instantiation
// here to link.
template void PlainRead<kThisBuild>(const float*, float*, const float*, int, bool);
template void PlainTransformLoop<kThisBuild>(PlainTransform, const float*, float*, const float*, const float*,
                                             int);
template void PlainMath<kThisBuild>(int, float*, const float*, int);
template void PlainPow<kThisBuild>(float*, const float*, const float*, int);
