/*
 * Reads an AIFF or AIFC stream into the float channels of an MAudioBuffer. LoadAIFF walks the
 * chunks up to the sound chunk and takes the sample layout from the common chunk on the way, so
 * the common chunk has to come first. The sound bytes are read into one temporary block, turned to
 * little-endian in place when needed, and handed to MAudioConvert, which spreads them over the
 * channels.
 */
#include "audio/MAudioBuffer.h"
#include "audio/MAudioConvert.h"
#include "audio/MAudioStreams.h"

#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using MAudioStreams::GetBE16;
using MAudioStreams::GetBE32;
using MAudioStreams::ReadExact;
using MAudioStreams::ThrowInvalid;

namespace {

bool IsChunkId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// The 80-bit extended rate of a "COMM" chunk. Values beyond the 64-bit range are clamped
// before they become integers; the caller refuses the rates no file carries.
double ExtendedRate(const uint8_t* p)
{
    // The exponent is biased by 16383 and the mantissa is a 64-bit integer whose top bit counts as
    // 1, hence e - 16414 for its high half and e - 16446 for its low half. For 44100 Hz, e is
    // 16398 and hi is 44100 * 65536, so a shift by -16 gives 44100.
    const int e = (p[0] & 127) * 256 + p[1];
    const uint32_t hi = GetBE32(p + 2);
    const uint32_t lo = GetBE32(p + 6);
    if ((e == 0 && hi == 0 && lo == 0) || e == 32767)
        return 0;
    double v =
        std::ldexp(static_cast<double>(hi), e - 16414) + std::ldexp(static_cast<double>(lo), e - 16446);
    if (p[0] & 128)
        v = -v;
    constexpr double kLimit = 0x1p63;
    long long whole;
    // Infinity, which ldexp yields for large exponents, must be caught here because llrint has no
    // defined result for it.
    if (!(v < kLimit))
        whole = 9223372036854775807LL;
    else if (!(v >= -kLimit))
        whole = -9223372036854775807LL - 1;
    else
        whole = std::llrint(v);
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole))));
}

template <int N>
void ReverseEach(uint8_t* data, long long bytes)
{
    // A tail shorter than N stays as it is: 7 bytes at N = 3 reverse two samples and leave the
    // last byte.
    for (long long i = 0; i + N <= bytes; i += N)
        std::reverse(data + i, data + i + N);
}

void ReverseSamples(uint8_t* data, long long bytes, int width)
{
    switch (width) {
    case 2:
        ReverseEach<2>(data, bytes);
        break;
    case 3:
        ReverseEach<3>(data, bytes);
        break;
    case 4:
        ReverseEach<4>(data, bytes);
        break;
    case 8:
        ReverseEach<8>(data, bytes);
        break;
    default:
        break;
    }
}

} // namespace

void MAudioBuffer::LoadAIFF(MStream& stream)
{
    Clear();
    uint8_t header[12];
    ReadExact(stream, header, 12);
    if (!IsChunkId(header, "FORM") || !(IsChunkId(header + 8, "AIFC") || IsChunkId(header + 8, "AIFF")))
        ThrowInvalid("The stream is not an AIFF standard file.");

    bool swap = true;
    bool isFloat = false;
    bool hasCommon = false;
    long long length = 0;
    for (;;) {
        uint8_t chunk[8];
        ReadExact(stream, chunk, 8);
        length = static_cast<int32_t>(GetBE32(chunk + 4));
        if (length < 0)
            ThrowInvalid("The stream is not an AIFF standard file.");
        // Leaves the stream just behind the chunk header, with length holding the size of the
        // sound chunk for the code after the loop.
        if (IsChunkId(chunk, "SSND"))
            break;
        if (IsChunkId(chunk, "COMM")) {
            if (length < 18)
                ThrowInvalid("The stream is not an AIFF standard file.");
            // The compression type follows in AIFC chunks only; it is read only when the chunk
            // holds it, so no stream has to step back over the next chunk's identifier.
            uint8_t common[22] = {};
            const long long read = length >= 22 ? 22 : 18;
            ReadExact(stream, common, read);
            // The frame count in bytes 2 to 5 is not used; the number of frames comes from the
            // size of the sound data.
            const int channels = static_cast<int16_t>(GetBE16(common));
            BitsPerSample = static_cast<int16_t>(GetBE16(common + 6));
            SetFloatSource(false);
            const double rate = ExtendedRate(common + 8);
            if (channels < 1 || !IsValidSampleRate(rate))
                ThrowInvalid("The stream is not an AIFF standard file.");
            ChannelCount = channels;
            SampleRate = rate;
            const uint8_t* compression = common + 18;
            // When only 18 bytes were read the type is still all zero, so the samples count as
            // big-endian integers.
            swap = !IsChunkId(compression, "sowt");
            isFloat = IsChunkId(header + 8, "AIFC") &&
                      (IsChunkId(compression, "fl32") || IsChunkId(compression, "FL32") ||
                       IsChunkId(compression, "fl64") || IsChunkId(compression, "FL64"));
            hasCommon = true;
            if (length > read)
                stream.Seek(length - read, MStream::SeekOrigin::Current);
        } else {
            // Chunks are padded to an even size: a length of 5 skips 6 bytes.
            stream.Seek(length + (length & 1), MStream::SeekOrigin::Current);
        }
    }
    if (!hasCommon)
        ThrowInvalid("The stream is not an AIFF standard file.");

    uint8_t sound[8];
    ReadExact(stream, sound, 8);
    const long long offset = GetBE32(sound);
    const long long bytes = length - offset - 8;
    // Past this test bytes is at least 0; a chunk of 1008 bytes with offset 0 leaves 1000.
    if (offset > length - 8)
        ThrowInvalid("Could not load AIFF samples.");
    // Never allocate more than the file holds: a short file may claim a long chunk.
    MMemoryStream held;
    MStream& source = MAudioStreams::WithKnownSize(stream, length - 8, held);
    // The sum is everything after the 8 bytes just read, so it has to be compared before the seek.
    if (offset + bytes > MAudioStreams::BytesLeft(source))
        ThrowInvalid("Could not load AIFF samples.");
    source.Seek(offset, MStream::SeekOrigin::Current);

    std::unique_ptr<uint8_t, decltype(&std::free)> data(nullptr, &std::free);
    if (bytes >= 1) {
        data.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))));
        if (!data)
            throw MException("", "Out of memory.", 0);
        if (source.ReadFully(data.get(), bytes) != bytes)
            ThrowInvalid("Could not load AIFF samples.");
    }
    if (!MAudioConvert::IsValidWidth(BitsPerSample))
        throw MException("", "Invalid source bitrate.", 0);
    const int width = BitsPerSample / 8;
    // The converters expect the low byte first, so the order is turned before they run.
    if (swap)
        ReverseSamples(data.get(), bytes, width);
    // Bytes beyond the last whole frame are dropped: 1002 bytes of 16-bit stereo make 250 frames.
    const long long frames = bytes / (static_cast<long long>(ChannelCount) * width);
    if (frames > kMaxLength)
        throw MException("", "Out of memory.", 0);
    Allocate(ChannelCount, static_cast<int>(frames));
    // AIFF stores 8-bit samples signed, silence as 0, where WAV's are unsigned around 128.
    if (width == 1)
        MAudioConvert::Signed8FramesInto(*this, data.get(), frames, ChannelCount);
    else
        MAudioConvert::FramesInto(*this, 0, data.get(), frames, BitsPerSample, isFloat, ChannelCount, 0);
}
