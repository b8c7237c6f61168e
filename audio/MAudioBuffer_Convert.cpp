/*
 * Converts interleaved integer or float samples into separate float channels. Each sample format
 * is a small struct with its byte width and a decoder; the Frames templates loop over them, and
 * MAudioConvert::Frames picks the instance by bit width. The routines that write into an
 * MAudioBuffer go through IntoChannels, which checks the range and builds the channel pointers.
 * The destination must already be allocated, which MAudioBuffer::Convert does itself when it
 * starts at frame 0.
 */
#include "audio/MAudioBuffer.h"
#include "audio/MAudioConvert.h"

#include "kernel/MException.h"
#include "kernels/MArray_Float.h"

#include <cstring>

namespace {

// The signed scales map the largest positive value to exactly 1, so the most negative one falls
// just below -1: -128 becomes about -1.008.
constexpr float k8 = 1.0f / 127.0f;
constexpr float k16 = 1.0f / 32767.0f;
constexpr float k24 = 1.0f / 8388607.0f;

// Unsigned 8-bit samples (WAV) centre on 128: silence is exactly 0 and the extremes stay within
// -1 .. 1, as other readers of the format decode them.
struct Unsigned8
{
    static constexpr int kBytes = 1;
    static float Get(const uint8_t* p) { return static_cast<float>(int{p[0]} - 128) * (1.0f / 128.0f); }
};

struct Signed8
{
    static constexpr int kBytes = 1;
    static float Get(const uint8_t* p) { return static_cast<float>(static_cast<int8_t>(p[0])) * k8; }
};

struct Signed16
{
    static constexpr int kBytes = 2;
    static float Get(const uint8_t* p)
    {
        // Built from single bytes, low byte first, so the result does not depend on the alignment
        // of p. The cast to int16_t restores the sign: FF FF gives -1.
        return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) * k16;
    }
};

struct Signed24
{
    static constexpr int kBytes = 3;
    static float Get(const uint8_t* p)
    {
        // The three bytes fill the top of a 32-bit word and the shift back down copies the sign:
        // FF FF FF becomes FFFFFF00 and then -1.
        const int32_t v =
            static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24) >> 8;
        return static_cast<float>(v) * k24;
    }
};

struct Signed32
{
    static constexpr int kBytes = 4;
    static float Get(const uint8_t* p)
    {
        int32_t v;
        // memcpy allows any alignment and takes the bytes in the host's order, as the other 4- and
        // 8-byte readers do.
        std::memcpy(&v, p, 4);
        // The product is formed in double because a float cannot hold 2147483647 exactly.
        return static_cast<float>(v * (1.0 / 2147483647.0));
    }
};

struct Float32
{
    static constexpr int kBytes = 4;
    static float Get(const uint8_t* p)
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
};

struct Signed64
{
    static constexpr int kBytes = 8;
    static float Get(const uint8_t* p)
    {
        int64_t v;
        std::memcpy(&v, p, 8);
        return static_cast<float>(static_cast<double>(v) * 0x1p-63);
    }
};

struct Float64
{
    static constexpr int kBytes = 8;
    static float Get(const uint8_t* p)
    {
        double v;
        std::memcpy(&v, p, 8);
        return static_cast<float>(v);
    }
};

// One loop per width and channel layout; the one- and two-channel forms let the compiler
// vectorise with a constant stride.
template <class Sample, int Fixed>
void Frames(const uint8_t* source, long long frames, int channels, int stride, float* const* out)
{
    const int used = Fixed > 0 ? Fixed : channels;
    // Bytes from one frame to the next. In 16-bit stereo the step is 4 and channel 1 starts at
    // byte 2, so its frame 3 is read at byte 14.
    const long long step = Fixed > 0 ? static_cast<long long>(Fixed) * Sample::kBytes
                                     : static_cast<long long>(stride) * Sample::kBytes;
    for (int c = 0; c < used; ++c) {
        const uint8_t* p = source + c * Sample::kBytes;
        float* target = out[c];
        for (long long f = 0; f < frames; ++f)
            target[f] = Sample::Get(p + f * step);
    }
}

// Chooses the loop form at run time. The fourth argument here counts the samples to skip after
// each frame, while the form above takes the full stride: 2 channels with 4 skipped make a stride
// of 6.
template <class Sample>
void Frames(const uint8_t* source, long long frames, int channels, int skip, float* const* out)
{
    if (skip == 0 && channels == 1)
        Frames<Sample, 1>(source, frames, 1, 1, out);
    else if (skip == 0 && channels == 2)
        Frames<Sample, 2>(source, frames, 2, 2, out);
    else
        Frames<Sample, 0>(source, frames, channels, channels + skip, out);
}

} // namespace

bool MAudioConvert::IsValidWidth(int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
}

// Fills out[0] to out[channels - 1] with frames samples each. isFloat matters only at 32 and 64
// bits, and 8-bit data is taken as unsigned. An unlisted width writes nothing and raises no error,
// so callers check IsValidWidth first.
void MAudioConvert::Frames(const void* data, long long frames, int bits, bool isFloat, int channels,
                           int skipChannels, float* const* out)
{
    const auto* source = static_cast<const uint8_t*>(data);
    if (frames <= 0 || channels <= 0)
        return;
    switch (bits) {
    case 8:
        ::Frames<Unsigned8>(source, frames, channels, skipChannels, out);
        break;
    case 16:
        ::Frames<Signed16>(source, frames, channels, skipChannels, out);
        break;
    case 24:
        ::Frames<Signed24>(source, frames, channels, skipChannels, out);
        break;
    case 32:
        if (!isFloat) {
            ::Frames<Signed32>(source, frames, channels, skipChannels, out);
        } else if (skipChannels == 0 && channels == 1) {
            // Mono float data already has the target layout, so one copy replaces the loop.
            std::memcpy(out[0], source, static_cast<size_t>(frames) * 4);
        } else if (skipChannels == 0 && channels == 2 && frames <= 1073741823) {
            // The split takes the total sample count as an int; the frame limit above keeps frames
            // * 2 at or below 2147483646.
            MArray_Split_FloatPtr(out[0], out[1], reinterpret_cast<const float*>(source),
                                  static_cast<int>(frames * 2));
        } else {
            ::Frames<Float32>(source, frames, channels, skipChannels, out);
        }
        break;
    case 64:
        if (!isFloat) {
            ::Frames<Signed64>(source, frames, channels, skipChannels, out);
        } else {
            ::Frames<Float64>(source, frames, channels, skipChannels, out);
            // Doubles can reach far beyond audio levels, so the converted floats are limited to
            // -100 .. 100.
            for (int c = 0; c < channels; ++c)
                MArray_Limit_FloatPtr(out[c], out[c], static_cast<int>(frames), -100.0f, 100.0f);
        }
        break;
    default:
        break;
    }
}

namespace {

// Points targets at channels 0 .. channels - 1 of buffer from startFrame on and converts into them.
template <class Convert>
void IntoChannels(MAudioBuffer& buffer, long long startFrame, long long frames, int channels, Convert convert)
{
    // Checked before pointers are formed, since the loops that write through them test no bounds.
    if (channels > buffer.ChannelData.GetCount() || startFrame < 0 ||
        startFrame + frames > buffer.GetLength())
        throw MException("", "The converted frames lie outside the buffer.", 0);
    float* out[256];
    MListT<float*, (MItemType::Enum)0, 1, 0> many;
    float** targets = out;
    // Up to 256 channels need no heap memory; beyond that the list owns the pointers and has to
    // live until convert returns.
    if (channels > 256) {
        many.AddMultiple(channels, nullptr);
        targets = many.GetItems();
    }
    for (int c = 0; c < channels; ++c)
        targets[c] = buffer.GetChannel(c) + startFrame;
    convert(targets);
}

} // namespace

void MAudioConvert::FramesInto(MAudioBuffer& buffer, long long startFrame, const void* data, long long frames,
                               int bits, bool isFloat, int channels, int skipChannels)
{
    IntoChannels(buffer, startFrame, frames, channels, [&](float* const* targets) {
        Frames(data, frames, bits, isFloat, channels, skipChannels, targets);
    });
}

// Separate from FramesInto because width 8 means unsigned samples there. It starts at frame 0 and
// skips no channels.
void MAudioConvert::Signed8FramesInto(MAudioBuffer& buffer, const void* data, long long frames, int channels)
{
    IntoChannels(buffer, 0, frames, channels, [&](float* const* targets) {
        if (frames > 0 && channels > 0)
            ::Frames<Signed8>(static_cast<const uint8_t*>(data), frames, channels, 0, targets);
    });
}

// A startFrame below 1 makes the buffer anew, sized for just this block. A later startFrame writes
// into the existing buffer, which must already have room, or FramesInto throws.
void MAudioBuffer::Convert(void* data, int bytes, int bits, int channels, char isFloat, int skipChannels,
                           int startFrame)
{
    if (!MAudioConvert::IsValidWidth(bits))
        throw MException("", "Invalid source bitrate.", 0);
    const int frameBytes = (channels + skipChannels) * (bits / 8);
    // Leaves the buffer untouched for unusable counts, and has to come before the division by
    // frameBytes.
    if (channels < 1 || skipChannels < 0 || bytes < 0)
        return;
    // An incomplete last frame is dropped: 1003 bytes of 16-bit stereo give 250 frames.
    const int frames = bytes / frameBytes;
    if (startFrame < 1) {
        startFrame = 0;
        Allocate(channels, frames);
    }
    MAudioConvert::FramesInto(*this, startFrame, data, frames, bits, isFloat != 0, channels, skipChannels);
}
