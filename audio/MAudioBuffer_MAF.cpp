/*
 * Reads a MAF stream: a 60-byte header, then 32-bit integer samples, one whole channel after
 * another. The header is checked against the bytes present before the channels are allocated, then
 * the samples are scaled to floats block by block. Malformed or short input raises through
 * ThrowInvalid, after the previous contents are cleared.
 */
#include "audio/MAudioBuffer.h"
#include "audio/MAudioStreams.h"

#include "io/MMemoryStream.h"
#include "kernel/MStream.h"

#include <algorithm>
#include <cstring>

using MAudioStreams::GetLE32;
using MAudioStreams::ThrowInvalid;

void MAudioBuffer::LoadMAF(MStream& stream)
{
    Clear();
    uint8_t header[60];
    if (stream.ReadFully(header, 60) < 60)
        ThrowInvalid("No MAF header found.");
    // The fields are read as signed, so a count of 2^31 or more turns negative and is rejected
    // below.
    const auto rate = static_cast<int32_t>(GetLE32(header + 36));
    const auto channels = static_cast<int32_t>(GetLE32(header + 40));
    const auto length = static_cast<int32_t>(GetLE32(header + 44));
    float peak;
    std::memcpy(&peak, header + 48, 4);
    if (std::memcmp(header, "MAF1", 4) != 0 || channels <= 0 || length <= 0 || !IsValidSampleRate(rate))
        ThrowInvalid("Invalid MAF header.");
    SampleRate = rate;
    Peak = peak;
    BitsPerSample = 32;

    // The header's shape is allocated only when the file holds that many samples.
    const long long samples = static_cast<long long>(channels) * length;
    MMemoryStream held;
    // Two 31-bit factors can give nearly 2^62 samples; the cap keeps the multiplication by 4 from
    // overflowing.
    MStream& source = MAudioStreams::WithKnownSize(stream, std::min(samples, 1LL << 40) * 4, held);
    if (MAudioStreams::BytesLeft(source) / 4 < samples)
        ThrowInvalid("Could not load samples.");
    Allocate(channels, length);

    // Full scale maps to the peak: with peak 0.5, a stored 1073741824 becomes about 0.25.
    const double gain = static_cast<double>(peak) * (1 / 2147483647.0);
    constexpr int kBlock = 16384;
    int32_t block[kBlock];
    for (int c = 0; c < channels; ++c) {
        float* samples = ChannelData[c];
        for (int done = 0; done < length;) {
            const int n = std::min(kBlock, length - done);
            const long long got = source.ReadFully(block, static_cast<long long>(n) * 4);
            // A trailing partial sample is dropped here, and the shortfall raises below.
            const int whole = static_cast<int>(got / 4);
            for (int i = 0; i < whole; ++i) {
                int32_t v;
                std::memcpy(&v, reinterpret_cast<const uint8_t*>(block) + i * 4, 4);
                samples[done + i] = static_cast<float>(v * gain);
            }
            if (whole < n)
                ThrowInvalid("Could not load samples.");
            done += n;
        }
    }
}
