/*
 * Builds MAF streams in memory and checks what LoadMAF makes of them. MafHeader writes the 60
 * bytes that precede the samples, each test appends its own 32-bit values, and LoadMAFBytes passes
 * the result to the loader. Samples lie channel after channel, not interleaved, and are scaled by
 * the peak in the header.
 */
#include "audio/MAudioBuffer.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

FileBytes MafHeader(const char* marker, int rate, int channels, int length, float peak)
{
    FileBytes file;
    file.Text(marker).Zeros(32).LE(static_cast<uint32_t>(rate), 4).LE(static_cast<uint32_t>(channels), 4);
    // bit_cast stores the float's bit pattern, so 0.5f goes out as 0x3F000000; a plain conversion
    // to an integer would store 0.
    file.LE(static_cast<uint32_t>(length), 4).LE(std::bit_cast<uint32_t>(peak), 4).Zeros(8);
    return file;
}

void LoadMAFBytes(MAudioBuffer& buffer, const std::string& bytes)
{
    LoadBytes(buffer, bytes, [](MAudioBuffer& b, MStream& s) { b.LoadMAF(s); });
}

} // namespace

TEST(MAudioBufferMAF, ScaledByPeak)
{
    FileBytes file = MafHeader("MAF1", 48000, 2, 4, 0.5f);
    // The first four values are channel 0, the last four channel 1. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int and the list's values must share one
    // type.
    for (int32_t v : {2147483647, -2147483647, 0, 1073741824, 5, 6, 7, -2147483647 - 1})
        file.LE(static_cast<uint32_t>(v), 4);
    MAudioBuffer buffer;
    LoadMAFBytes(buffer, file.bytes);
    EXPECT_EQ(buffer.GetChannelCount(), 2);
    EXPECT_EQ(buffer.GetLength(), 4);
    EXPECT_EQ(buffer.GetSampleRate(), 48000.0);
    EXPECT_EQ(buffer.Peak, 0.5f);
    EXPECT_EQ(buffer.BitsPerSample, 32);
    EXPECT_EQ(buffer.GetChannel(0)[0], 0.5f);
    EXPECT_EQ(buffer.GetChannel(0)[1], -0.5f);
    // 1073741824 * (0.5 / 2147483647) is a hair above 0.25 and rounds to exactly 0.25f.
    EXPECT_EQ(buffer.GetChannel(0)[3], 0.25f);
    EXPECT_EQ(buffer.GetChannel(1)[3], static_cast<float>(-2147483648.0 * (0.5 / 2147483647.0)));

    MAudioBuffer silent;
    LoadMAFBytes(silent, MafHeader("MAF1", 48000, 1, 2, 0.0f).LE(2147483647, 4).LE(99, 4).bytes);
    EXPECT_EQ(silent.GetChannel(0)[0], 0.0f);
    EXPECT_EQ(silent.Peak, 0.0f);
}

TEST(MAudioBufferMAF, MalformedFiles)
{
    const std::string invalid = "Invalid file contents. Invalid MAF header.";
    const std::string noSamples = "Invalid file contents. Could not load samples.";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // The header alone is 60 bytes, so 59 is the longest input too short for one. The last case
    // claims 2147483647 * 2147483647 * 4 bytes, just under 2^64, which overflows a signed 64-bit
    // size.
    const Case cases[] = {
        {"59 bytes", MafHeader("MAF1", 48000, 1, 1, 1).bytes.substr(0, 59),
         "Invalid file contents. No MAF header found."},
        {"marker", MafHeader("MAF2", 48000, 1, 1, 1).LE(0, 4).bytes, invalid},
        {"channels 0", MafHeader("MAF1", 48000, 0, 1, 1).LE(0, 4).bytes, invalid},
        {"length -1", MafHeader("MAF1", 48000, 1, -1, 1).LE(0, 4).bytes, invalid},
        {"rate 0", MafHeader("MAF1", 0, 1, 1, 1).LE(0, 4).bytes, invalid},
        {"one sample short", MafHeader("MAF1", 48000, 2, 2, 1).LE(1, 4).LE(2, 4).LE(3, 4).bytes, noSamples},
        // A header claiming 16 GiB is refused before anything is allocated.
        {"claims 16 GiB", MafHeader("MAF1", 48000, 2, 2147483647, 1).LE(1, 4).bytes, noSamples},
        {"claims 2^64 bytes", MafHeader("MAF1", 48000, 2147483647, 2147483647, 1).LE(1, 4).bytes, noSamples},
    };
    for (const Case& c : cases) {
        MAudioBuffer buffer;
        EXPECT_EQ(MessageOf([&] { LoadMAFBytes(buffer, c.bytes); }), c.message) << c.name;
    }
}

// A stream that cannot tell its size: the samples are gathered as they arrive before the
// header's shape is allocated.
TEST(MAudioBufferMAF, UnsizedStreams)
{
    // 4096 channels of 1 << 20 samples claim 16 GiB, while a single sample follows the header.
    UnsizedStream claims(MafHeader("MAF1", 48000, 4096, 1 << 20, 1).LE(1, 4).bytes);
    MAudioBuffer buffer;
    EXPECT_EQ(MessageOf([&] { buffer.LoadMAF(claims); }), "Invalid file contents. Could not load samples.");
    UnsizedStream holds(MafHeader("MAF1", 48000, 1, 2, 1).LE(2147483647, 4).LE(0, 4).bytes);
    buffer.LoadMAF(holds);
    EXPECT_EQ(buffer.GetChannel(0)[0], 1.0f);
}
