// Compiled once per kernel build: the wider builds run the same loops on wider registers. The
// operations per value, and so the bits, are the same in every build.
#include "audio/detail/ResampleSinc.h"

#include "audio/MSincCoefficients.h"
#include "kernels/detail/KernelBuild.h"

#include <algorithm>
#include <cstring>

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

constexpr int kSincBlock = 1024;
constexpr int kTaps = 18;             // on each side of the centre tap
constexpr int kLookAhead = kTaps + 1; // samples read past a block
constexpr int kWindow = kTaps + kSincBlock + kLookAhead;

// The table regrouped by phase: row q holds T[128 d + q] and the step to the next entry for
// d = 0 .. 18, so the taps at distances d + f (f = (q + a) / 128, 0 <= a < 1) are
// row[d] + step[d] a, read in one contiguous run. Rows 0 .. 128: the taps at d - f are those of
// d - 1 + (1 - f), phase 128 - q - a.
struct SincPhases
{
    double Value[129][kTaps + 1];
    double Step[129][kTaps + 1];

    SincPhases()
    {
        const double* t = MInterpolation::SincCoefficients;
        for (int q = 0; q <= 128; ++q)
            for (int d = 0; d <= kTaps; ++d) {
                Value[q][d] = t[128 * d + q];
                Step[q][d] = t[128 * d + q + 1] - t[128 * d + q];
            }
    }
};

const SincPhases& Phases()
{
    static const SincPhases phases;
    return phases;
}

// The kernel at the distances d + fraction of phase p = 128 fraction (0 <= p <= 128).
void KernelRun(double* out, double p, int count)
{
    const int q = static_cast<int>(p);
    const double a = p - q;
    const double* value = Phases().Value[q];
    const double* step = Phases().Step[q];
    for (int d = 0; d < count; ++d)
        out[d] = value[d] + step[d] * a;
}

// One channel through the 37-tap sinc: source positions 0, ratio, 2 ratio, ... (by repeated
// addition), in blocks of 1024 source samples held with 18 samples before and 19 after.
} // namespace

template <MKernelBuild B>
void MResample_SincChannel_Float(const float* source, int sourceLength, float* out, int length, double ratio)
{
    float window[kWindow] = {};
    double t = 0;
    int m = 0;
    for (int i = 0; i < sourceLength && m < length; i += kSincBlock) {
        const int n = std::min(sourceLength - i, kSincBlock);
        const int copied = std::min(sourceLength - i, kSincBlock + kLookAhead);
        std::memcpy(window + kTaps, source + i, sizeof(float) * copied);
        std::fill(window + kTaps + copied, window + kWindow, 0.0f);
        const int limit = i + n;
        for (; t < limit && m < length; ++m, t += ratio) {
            const int k0 = static_cast<int>(t);
            const double f = t - k0;
            const float* x = window + kTaps + (k0 - i);
            double before[kTaps + 1]; // H(d + f), d = 0 .. 18
            double after[kTaps];      // H(d - f), d = 1 .. 18
            KernelRun(before, 128 * f, kTaps + 1);
            KernelRun(after, 128 - 128 * f, kTaps);
            // Four sums instead of one chain: the adds of one chain wait on each other, and the
            // double sums agree with the single chain far below a float's precision.
            double sums[4] = {x[0] * before[0], 0, 0, 0};
            for (int d = 1; d <= kTaps; d += 2) {
                sums[0] += x[-d] * before[d];
                sums[1] += x[d] * after[d - 1];
                sums[2] += x[-d - 1] * before[d + 1];
                sums[3] += x[d + 1] * after[d];
            }
            const double value = (sums[0] + sums[2]) + (sums[1] + sums[3]);
            out[m] = static_cast<float>(value);
        }
        std::memcpy(window, window + kSincBlock, sizeof(float) * kTaps);
    }
    std::fill(out + m, out + length, 0.0f);
}

template MResample_SincChannel_FloatKernel MResample_SincChannel_Float<kThisBuild>;
