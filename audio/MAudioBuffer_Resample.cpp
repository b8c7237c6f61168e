/*
 * Changes a buffer's length by resampling, and mixes a stretched source into a destination.
 * ResampleToLength builds the new channels in a temporary buffer, through the sinc kernel or
 * TransferStretch, then takes them over. TransferStretch works in blocks and returns the source
 * position reached, which the next block starts from.
 */
#include "audio/MAudioBuffer.h"

#include "audio/MArrayOp.h"
#include "audio/detail/ResampleSinc.h"
#include "audio/envelopes/MEnvelopeComputer.h"
#include "kernels/MArrayStretch.h"
#include "kernels/MArray_Float.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Being constinit, the pointer is set before any dynamic initialisation runs, so static
// constructors elsewhere can already call through it.
constinit MKernelPtrT<MResample_SincChannel_FloatKernel> MResample_SincChannel_FloatPtr{
    &MKernelSelectorT<MResample_SincChannel_FloatKernel>::Select<
        MResample_SincChannel_FloatPtr, MResample_SincChannel_Float<MKernelBuild::Default>,
        MResample_SincChannel_Float<MKernelBuild::AVX2>, MResample_SincChannel_Float<MKernelBuild::AVX512>>};

namespace {

// Frames handled at once; it sizes the stack arrays in TransferStretch, so no pass may exceed it.
constexpr int kBlock = 1024;
} // namespace

// The ratio is source frames per output frame: going from 48000 to 24000 frames gives 2, and with
// scaleGain the samples are doubled as well. An unchanged length returns at once.
void MAudioBuffer::ResampleToLength(int length, char sinc, char scaleGain)
{
    const int oldLength = Length;
    if (length == oldLength)
        return;
    MWAVCustomChunks* chunks = CustomChunks;
    if (length <= 0) {
        // No buffer has a negative length: the channels go, the shape's count and rate stay.
        CustomChunks = nullptr;
        // The chunks are detached around Clear so that it finds none to act on, then put back.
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
                MResample_SincChannel_FloatPtr(ChannelData[c], oldLength, resampled.ChannelData[c], length,
                                               ratio);
        // The sinc kernel takes no gain, so it is applied in place afterwards, unless it is
        // practically 1.
        if (scaleGain && channels >= 1 && std::fabs(gain - 1) >= 1e-10f)
            for (int c = 0; c < channels; ++c)
                MArrayOp::MultiplyOrAdd(resampled.ChannelData[c], resampled.ChannelData[c], length, gain, 0);
    } else if (channels >= 1) {
        // Pan 0 and width 1 keep the panning path out, so channels map one to one.
        resampled.TransferStretch(0, length, *this, 0.0, ratio, gain, 0, 1, nullptr, 0);
    }
    // The resampled channels become this buffer's; the kept chunks stay.
    CustomChunks = nullptr;
    // Clear has to come before the moves, or it would drop the new channels.
    Clear();
    CustomChunks = chunks;
    ChannelData = std::move(resampled.ChannelData);
    ChannelMemory = std::move(resampled.ChannelMemory);
    ChannelCount = channels;
    Length = resampled.Length;
    AllocatedLength = resampled.AllocatedLength;
    ReservedLength = resampled.ReservedLength;
    // The lists have been moved out, so the temporary must no longer claim any samples.
    resampled.Length = 0;
}

double MAudioBuffer::TransferStretch(int destinationStart, int count, MAudioBuffer& source, double position,
                                     double step, float gain, float pan, float width,
                                     MEnvelopeComputer* envelope, char add)
{
    // A count of 2500 runs as 1024, 1024 and a final 452 below, each block continuing at the
    // position the last one returned.
    while (count > kBlock) {
        position = TransferStretch(destinationStart, kBlock, source, position, step, gain, pan, width,
                                   envelope, add);
        destinationStart += kBlock;
        count -= kBlock;
    }
    const int channels = std::min(ChannelCount, ChannelData.GetCount());
    // When adding, silence changes nothing, so the destination is left as it is.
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
    // Frames before the source's start are silent. Position -5 with step 2 gives 3 silent frames
    // and goes on at 1.
    if (position < 0) {
        const int before = static_cast<int>(std::min<double>(std::ceil(-position / step), count));
        clear(destinationStart, before);
        position += before * step;
        if (before >= count)
            return position;
        destinationStart += before;
        count -= before;
        // Rounding may leave the position slightly below zero.
        position = std::max(position, 0.0);
    }
    // Frames whose positions stay below Length - 1: 100 source samples at step 1 from 0 give 99,
    // at positions 0 to 98. The last whole index is thus at most the limit of Length - 2 passed
    // below.
    const double available = std::trunc((static_cast<float>(source.Length) - 1 - position) / step);
    // The minimum is taken in double, because a tiny step can make available too large for an int.
    const int frames = available >= 1 ? static_cast<int>(std::min<double>(count, available)) : 0;
    if (frames >= 1) {
        const bool panning = channels == 2 && (std::fabs(pan) >= 1e-10f || std::fabs(width - 1) >= 1e-10f);
        float e[kBlock];
        float r[kBlock];
        float r2[kBlock];
        const float* levels = nullptr;
        if (envelope != nullptr) {
            envelope->GetIncreasing<float>(e, position, step, frames);
            // The gain moves into the levels and is then reset to 1, since the panning kernel
            // receives both and would apply it twice.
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
            // A mono source feeds both sides, with width 0.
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
                // Destination channels cycle through the source's: five from two take 0, 1, 0, 1,
                // 0.
                const int from = d % sourceChannels;
                // For the first channel r already holds source channel 0; later ones overwrite r
                // and must interpolate again.
                if (from != 0 || d != 0)
                    interpolate(r, from);
                scaled(ChannelData[d] + destinationStart, r);
            }
        }
    }
    // Whatever the source could not fill becomes silence; the returned position counts only the
    // frames delivered.
    clear(destinationStart + frames, count - frames);
    return position + frames * step;
}
