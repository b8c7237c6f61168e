// Compiled once per build.
#include "kernels/MArrayStretch.h"

#include "kernels/detail/OscReadOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

/// Positions, steps and limits are kept below 2^30 samples, so that in 32.32 fixed point a value
/// at or below the limit plus a step stays below 2^63: the ramp then never wraps.
constexpr double kMaxSamples = 1073741823.0; // 2^30 − 1

/// A position or step in samples as 32.32 fixed point, clamped first to 0 … 2^30 − 1 (NaN to
/// the top): a negative one would read before the source.
long long ToFixedPoint(double samples)
{
    const double clamped = std::isnan(samples) ? kMaxSamples : std::clamp(samples, 0.0, kMaxSamples);
    return static_cast<long long>(clamped * 4294967296.0);
}

/// Where one output reads: the integer index j and the fraction t in [0, 1] (t reaches 1 for a
/// fraction within 2^-25 of the next sample).
struct StretchTap
{
    int j;
    float t;
};

[[gnu::always_inline]] inline StretchTap GetStretchTap(const int* positions, int index)
{
    long long fixed;
    std::memcpy(&fixed, positions + 2 * index, sizeof fixed); // the fraction's word, then the index's
    return {static_cast<int>(fixed >> 32), static_cast<float>(static_cast<unsigned>(fixed)) * 0x1p-32f};
}

/// The Catmull-Rom read at 32.32 fixed-point positions, handed over as pairs of 32-bit words.
/// table[j] .. table[j + 3] are the taps of index j: the samples j − 1 to j + 2.
struct MArray_InterpolateByIndicesCubic_Processor
{
    const float* table;
    char increasing;

    template <class Vec>
    [[gnu::always_inline]] Vec Block(const int* positions, int index)
    {
        constexpr int kWidth = kBlockWidth<Vec, float>;
        alignas(32) int j[kWidth];
        alignas(32) float t[kWidth];
        for (int lane = 0; lane < kWidth; ++lane) {
            const StretchTap tap = GetStretchTap(positions, index + lane);
            j[lane] = tap.j;
            t[lane] = tap.t;
        }
        const Vec fraction = LoadBlock<Vec>(t);
        CubicTaps<Vec> y;
        // Evenly spaced increasing positions one sample apart or less: the lanes' taps are four
        // contiguous runs.
        if (increasing &&
            static_cast<unsigned>(j[kWidth - 1]) == static_cast<unsigned>(j[0]) + (kWidth - 1)) {
            const float* first = table + j[0];
            y = {LoadBlock<Vec>(first), LoadBlock<Vec>(first + 1), LoadBlock<Vec>(first + 2),
                 LoadBlock<Vec>(first + 3)};
        } else {
            typename MVecInts<Vec>::Signed indices;
            std::memcpy(&indices, j, sizeof indices);
            y = LoadCubicTaps<Vec>(table + 1, indices);
        }
        return InterpolateCubicBlock(y.ym1, y.y0, y.y1, y.y2, fraction, fraction * 0.5f);
    }
    [[gnu::always_inline]] float Element(const int* positions, int index)
    {
        const StretchTap tap = GetStretchTap(positions, index);
        return InterpolateCubicElement(table + 1, tap.j, tap.t);
    }
};

} // namespace

template <MKernelBuild kBuild>
void MArray_CopyIncreasingMaxCntInt64_Int64(long long* dst, int count, long long start, long long step,
                                            long long limit, int& written)
{
    written = count;
    unsigned long long value = static_cast<unsigned long long>(start);
    for (int i = 0; i < count; ++i) {
        dst[i] = static_cast<long long>(value);
        value += static_cast<unsigned long long>(step);
        if (static_cast<long long>(value) > limit) {
            written = i;
            return;
        }
    }
}

// The positions are made and read in pieces of 1024 on the stack, so no run of any length takes
// heap memory: each piece's ramp starts where the last one stopped, which gives the same values
// and the same count as one ramp over the whole run.
template <MKernelBuild kBuild>
void MArrayStretch_CubicFast(float* dst, int count, const float* src, int maxPosition, double position,
                             double step)
{
    if (count <= 0)
        return;
    constexpr int kPiece = 1024;
    alignas(32) long long positions[kPiece];
    const long long limit =
        static_cast<long long>(std::min(maxPosition, static_cast<int>(kMaxSamples))) * 4294967296LL;
    const long long increment = ToFixedPoint(step);
    long long next = ToFixedPoint(position);
    MArray_InterpolateByIndicesCubic_Processor processor{src - 1, 1};
    int done = 0;
    while (done < count) {
        const int piece = std::min(count - done, kPiece);
        int written = 0;
        MArray_CopyIncreasingMaxCntInt64_Int64Ptr(positions, piece, next, increment, limit, written);
        MVectorizeManualto1<float, 8, MArray_InterpolateByIndicesCubic_Processor, int, float>(
            processor, dst + done, reinterpret_cast<const int*>(positions), written);
        done += written;
        if (written < piece)
            break;
        next = static_cast<long long>(static_cast<unsigned long long>(positions[piece - 1]) +
                                      static_cast<unsigned long long>(increment));
    }
    std::fill(dst + done, dst + count, 0.0f);
}

template MArrayStretch_CubicFastKernel MArrayStretch_CubicFast<kThisBuild>;
template MArray_CopyIncreasingMaxCntInt64_Int64Kernel MArray_CopyIncreasingMaxCntInt64_Int64<kThisBuild>;
