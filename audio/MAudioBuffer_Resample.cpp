#include "audio/MAudioBuffer.h"

#include "audio/MArrayOp.h"
#include "audio/MSincCoefficients.h"
#include "audio/envelopes/MEnvelopeComputer.h"
#include "kernels/MArrayStretch.h"
#include "kernels/MArray_Float.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBlock = 1024;
constexpr int kTaps = 18;             // on each side of the centre tap
constexpr int kLookAhead = kTaps + 1; // samples read past a block
constexpr int kWindow = kTaps + kBlock + kLookAhead;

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
void ResampleChannelSinc(const float* source, int sourceLength, float* out, int length, double ratio)
{
    float window[kWindow] = {};
    double t = 0;
    int m = 0;
    for (int i = 0; i < sourceLength && m < length; i += kBlock) {
        const int n = std::min(sourceLength - i, kBlock);
        const int copied = std::min(sourceLength - i, kBlock + kLookAhead);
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
        std::memcpy(window, window + kBlock, sizeof(float) * kTaps);
    }
    std::fill(out + m, out + length, 0.0f);
}

} // namespace

void MAudioBuffer::ResampleToLength(int length, char sinc, char scaleGain)
{
    const int oldLength = Length;
    if (length == oldLength)
        return;
    MWAVCustomChunks* chunks = CustomChunks;
    if (length <= 0) {
        // No buffer has a negative length: the channels go, the shape's count and rate stay.
        CustomChunks = nullptr;
        Clear();
        CustomChunks = chunks;
        return;
    }
    const double ratio = static_cast<double>(oldLength) / length;
    const float gain = scaleGain ? static_cast<float>(ratio) : 1.0f;
    MAudioBuffer resampled;
    resampled.SampleRate = SampleRate;
    const int channels = std::min(ChannelCount, ChannelData.GetCount());
    resampled.Allocate(channels, length);
    if (sinc) {
        if (channels >= 1 && oldLength >= 1)
            for (int c = 0; c < channels; ++c)
                ResampleChannelSinc(ChannelData[c], oldLength, resampled.ChannelData[c], length, ratio);
        if (scaleGain && channels >= 1 && std::fabs(gain - 1) >= 1e-10f)
            for (int c = 0; c < channels; ++c)
                MArrayOp::MultiplyOrAdd(resampled.ChannelData[c], resampled.ChannelData[c], length, gain, 0);
    } else if (channels >= 1) {
        resampled.TransferStretch(0, length, *this, 0.0, ratio, gain, 0, 1, nullptr, 0);
    }
    // The resampled channels become this buffer's; the kept chunks stay.
    CustomChunks = nullptr;
    Clear();
    CustomChunks = chunks;
    ChannelData = std::move(resampled.ChannelData);
    ChannelMemory = std::move(resampled.ChannelMemory);
    ChannelCount = channels;
    Length = resampled.Length;
    AllocatedLength = resampled.AllocatedLength;
    ReservedLength = resampled.ReservedLength;
    resampled.Length = 0;
}

double MAudioBuffer::TransferStretch(int destinationStart, int count, MAudioBuffer& source, double position,
                                     double step, float gain, float pan, float width,
                                     MEnvelopeComputer* envelope, char add)
{
    while (count > kBlock) {
        position = TransferStretch(destinationStart, kBlock, source, position, step, gain, pan, width,
                                   envelope, add);
        destinationStart += kBlock;
        count -= kBlock;
    }
    const int channels = std::min(ChannelCount, ChannelData.GetCount());
    const auto clear = [&](int start, int frames) {
        if (!add && frames > 0)
            for (int c = 0; c < channels; ++c)
                std::fill(ChannelData[c] + start, ChannelData[c] + start + frames, 0.0f);
    };
    if (count <= 0)
        return position;
    const int sourceChannels = std::min(source.ChannelCount, source.ChannelData.GetCount());
    // A source without channels or a step that never advances has nothing to give.
    if (sourceChannels < 1 || !(step > 0)) {
        clear(destinationStart, count);
        return position;
    }
    if (position < 0) {
        const int before = static_cast<int>(std::min<double>(std::ceil(-position / step), count));
        clear(destinationStart, before);
        position += before * step;
        if (before >= count)
            return position;
        destinationStart += before;
        count -= before;
        position = std::max(position, 0.0);
    }
    const double available = std::trunc((static_cast<float>(source.Length) - 1 - position) / step);
    const int frames = available >= 1 ? static_cast<int>(std::min<double>(count, available)) : 0;
    if (frames >= 1) {
        const bool panning = channels == 2 && (std::fabs(pan) >= 1e-10f || std::fabs(width - 1) >= 1e-10f);
        float e[kBlock];
        float r[kBlock];
        float r2[kBlock];
        const float* levels = nullptr;
        if (envelope != nullptr) {
            envelope->GetIncreasing<float>(e, position, step, frames);
            for (int k = 0; k < frames; ++k)
                e[k] *= gain;
            gain = 1;
            levels = e;
        }
        const int limit = source.Length - 2;
        const auto interpolate = [&](float* into, int channel) {
            MArrayStretch_CubicFastPtr(into, frames, source.ChannelData[channel], limit, position, step);
        };
        const auto scaled = [&](float* into, const float* from) {
            if (levels != nullptr)
                MArrayOp::MultiplyArraysOrAdd(into, from, levels, frames, add);
            else
                MArrayOp::MultiplyOrAdd(into, from, frames, gain, add);
        };
        float* left = channels > 0 ? ChannelData[0] + destinationStart : nullptr;
        float* right = channels > 1 ? ChannelData[1] + destinationStart : nullptr;
        interpolate(r, 0);
        if (panning && sourceChannels == 1) {
            MArray_PanoramaWidening_FloatPtr(left, right, r, r, frames, gain, pan, 0, add, levels);
        } else if (panning) {
            interpolate(r2, 1);
            MArray_PanoramaWidening_FloatPtr(left, right, r, r2, frames, gain, pan, width, add, levels);
        } else if (channels == 1) {
            scaled(left, r);
        } else if (channels == 2 && sourceChannels == 1) {
            if (levels != nullptr)
                (add ? MArray_MultiplyArrays2DstAdd_FloatPtr
                     : MArray_MultiplyArrays2Dst_FloatPtr)(left, right, r, levels, frames);
            else
                (add ? MArray_Multiply2DstAdd_FloatPtr : MArray_Multiply2Dst_FloatPtr)(left, right, r, frames,
                                                                                       gain);
        } else {
            for (int d = 0; d < channels; ++d) {
                const int from = d % sourceChannels;
                if (from != 0 || d != 0)
                    interpolate(r, from);
                scaled(ChannelData[d] + destinationStart, r);
            }
        }
    }
    clear(destinationStart + frames, count - frames);
    return position + frames * step;
}
