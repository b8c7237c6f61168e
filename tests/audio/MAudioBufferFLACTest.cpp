/*
 * Checks MAudioBuffer's FLAC loading and saving against the flac command-line tool, so that an
 * error common to loader and saver cannot cancel out. Loaded integers are expected shifted to the
 * top of 32 bits and divided by 2147483647. Saved floats are expected multiplied by 32765 or
 * 8388605, cut toward zero and limited to the integer range, so a round trip returns slightly
 * smaller magnitudes. Several refused streams are spliced from real files at the point FramesStart
 * finds.
 */
#include "audio/MAudioBuffer.h"
#include "io/MFileStream.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void LoadFLACBytes(MAudioBuffer& buffer, const std::string& bytes, int maxSamples = 2147483647)
{
    LoadBytes(buffer, bytes, [&](MAudioBuffer& b, MStream& s) { b.LoadFLAC(s, maxSamples); });
}

// Where the audio frames start: after "fLaC" and the metadata blocks.
size_t FramesStart(const std::string& flac)
{
    // Each metadata block has a 4-byte header: a byte whose top bit marks the last block, then a
    // big-endian length of 3 bytes. A single block of 34 bytes gives 4 + 4 + 34 = 42. The walk
    // stops only at a marked block, so the input must be a complete file.
    size_t at = 4;
    for (;;) {
        const auto* p = reinterpret_cast<const uint8_t*>(flac.data() + at);
        const size_t length = size_t{p[1]} << 16 | size_t{p[2]} << 8 | p[3];
        at += 4 + length;
        if (p[0] & 0x80)
            return at;
    }
}

std::string SaveToBytes(MAudioBuffer& buffer)
{
    MMemoryStream stream;
    buffer.SaveFLAC(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()),
                       static_cast<size_t>(stream.GetSize()));
}

// What flac itself decodes a stream of ours to, as 32-bit integers (16-bit or 24-bit raw).
std::vector<int32_t> DecodedByFlac(const std::string& bytes, int bits)
{
    const std::string path = ScratchFolder() + "ours.flac";
    WriteAudioFileBytes(path, bytes);
    // The stream is tested first, so that an invalid one is reported as such and not only as wrong
    // samples. Each call overwrites the same scratch file.
    EXPECT_EQ(std::system(("flac -s -t '" + path + "'").c_str()), 0) << "flac -t refused our stream";
    const std::string raw =
        RunCommand("flac -s -d -c --force-raw-format --endian=little --sign=signed '" + path + "'");
    std::vector<int32_t> values;
    const size_t width = bits / 8;
    for (size_t i = 0; i + width <= raw.size(); i += width) {
        uint32_t v = 0;
        for (size_t b = 0; b < width; ++b)
            v |= uint32_t{static_cast<uint8_t>(raw[i + b])} << (8 * b);
        // Shifting up and back down extends the sign: the 24-bit 0x800000 becomes 0x80000000 and
        // then -8388608. For 16 bits the shift is 16.
        values.push_back(static_cast<int32_t>(v << (32 - bits)) >> (32 - bits));
    }
    return values;
}

} // namespace

// flac's files load to the integers flac decodes them to, brought to full 32-bit scale.
TEST(MAudioBufferFLAC, FilesOfFlac)
{
    for (int bits : {16, 24}) {
        const std::string path = AudioFolder() + (bits == 16 ? "flac_s16.flac" : "flac_s24.flac");
        const std::string rawBytes = ReadAudioFileBytes(path + ".raw");
        MAudioBuffer buffer;
        buffer.LoadFLAC(MStringT<60>(path.c_str()), 2147483647);
        EXPECT_EQ(buffer.BitsPerSample, bits);
        EXPECT_EQ(buffer.GetSampleRate(), 44100.0);
        ASSERT_EQ(buffer.GetChannelCount(), 2);
        const size_t width = bits / 8;
        ASSERT_EQ(static_cast<size_t>(buffer.GetLength()) * 2 * width, rawBytes.size());
        for (size_t i = 0; i < rawBytes.size() / width; ++i) {
            // Here the bytes go straight to the top of the word, so the sign bit falls into place
            // by itself. A 16-bit 16384 becomes 16384 x 65536 = 1073741824, about 0.5 after the
            // division.
            uint32_t v = 0;
            for (size_t b = 0; b < width; ++b)
                v |= uint32_t{static_cast<uint8_t>(rawBytes[i * width + b])} << (8 * b + 32 - bits);
            const float expected = static_cast<float>(static_cast<int32_t>(v) * (1 / 2147483647.0));
            ASSERT_EQ(buffer.GetChannel(static_cast<int>(i % 2))[i / 2], expected) << bits << " bits, " << i;
        }
    }
}

// A stream that does not announce its length (total 0 in the stream information) loads whole,
// its samples gathered in growing room; the same stream with its length announced gives the
// same samples.
TEST(MAudioBufferFLAC, UnannouncedLength)
{
    const std::string announced = ReadAudioFileBytes(AudioFolder() + "flac_s16.flac");
    std::string unknown = announced;
    // The stream information starts at byte 8, after "fLaC" and a block header. Its 36-bit sample
    // total is the low half of byte 13 and bytes 14 to 17; the high half of byte 13 belongs to the
    // bits per sample and must stay.
    unknown[8 + 13] = static_cast<char>(unknown[8 + 13] & 0xF0);
    for (int i = 14; i < 18; ++i)
        unknown[8 + i] = 0;
    MAudioBuffer expected;
    LoadFLACBytes(expected, announced);
    MAudioBuffer buffer;
    LoadFLACBytes(buffer, unknown);
    ASSERT_EQ(buffer.GetLength(), expected.GetLength());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(
            std::memcmp(buffer.GetChannel(c), expected.GetChannel(c), sizeof(float) * expected.GetLength()),
            0);
}

TEST(MAudioBufferFLAC, RefusedStreams)
{
    const std::string stereo = ReadAudioFileBytes(AudioFolder() + "flac_s16.flac");
    const std::string mono = ReadAudioFileBytes(AudioFolder() + "flac_mono.flac");
    const std::string message = "Could not load FLAC file.";
    struct Case
    {
        const char* name;
        std::string bytes;
        int maxSamples;
    };
    // Every refusal gives the same message, so the case name tells which one failed. The explicit
    // length of 8 keeps the zero bytes of the header, which describes an empty last block, so the
    // frames follow at once.
    const Case cases[] = {
        {"8000 Hz", ReadAudioFileBytes(AudioFolder() + "flac_8000.flac"), 2147483647},
        {"random bytes", RandomBytes(5000, 3), 2147483647},
        {"empty", "", 2147483647},
        {"limit reached", stereo, 1000},
        // Frames without stream information, and mono frames under stereo stream information:
        // the channel lists are never indexed past their end.
        {"no stream information", std::string("fLaC\x81\0\0\0", 8) + stereo.substr(FramesStart(stereo)),
         2147483647},
        {"fewer channels than announced",
         stereo.substr(0, FramesStart(stereo)) + mono.substr(FramesStart(mono)), 2147483647},
    };
    for (const Case& c : cases) {
        MAudioBuffer buffer;
        EXPECT_EQ(MessageOf([&] { LoadFLACBytes(buffer, c.bytes, c.maxSamples); }), message) << c.name;
    }
}

TEST(MAudioBufferFLAC, SavedStreamsAreValidFlac)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Beside ordinary values there are a NaN, expected as 0, and values out of range, expected at
    // the integer limits. For 16 bits 0.5 x 32765 = 16382.5 is cut to 16382, and 2.0 ends at
    // 32767.
    const std::vector<float> samples = {1.0f, -1.0f, 0.5f, nan, 2.0f, -inf, 1e-3f, -0.25f};
    struct Case
    {
        // FLAC is written with 16 or 24 bits here: an 8-bit buffer is saved with 16 and a 32-bit
        // one with 24.
        int bufferBits;
        int savedBits;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {16, 16, {32765, -32765, 16382, 0, 32767, -32768, 32, -8191}},
        {8, 16, {32765, -32765, 16382, 0, 32767, -32768, 32, -8191}},
        {24, 24, {8388605, -8388605, 4194302, 0, 8388607, -8388608, 8388, -2097151}},
        {32, 24, {8388605, -8388605, 4194302, 0, 8388607, -8388608, 8388, -2097151}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bufferBits);
        MAudioBuffer buffer;
        buffer.Create(1, 44100.0, static_cast<int>(samples.size()), 0);
        std::copy(samples.begin(), samples.end(), buffer.GetChannel(0));
        buffer.BitsPerSample = c.bufferBits;
        const std::string bytes = SaveToBytes(buffer);
        EXPECT_EQ(DecodedByFlac(bytes, c.savedBits), c.expected);
        MAudioBuffer back;
        LoadFLACBytes(back, bytes);
        EXPECT_EQ(back.BitsPerSample, c.savedBits);
        ASSERT_EQ(back.GetLength(), static_cast<int>(samples.size()));
        // The shift is done unsigned because the values can be negative. A saved 1.0 comes back as
        // 32765 x 65536 / 2147483647, about 0.9999.
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(back.GetChannel(0)[i],
                      static_cast<float>(
                          static_cast<int32_t>(static_cast<uint32_t>(c.expected[i]) << (32 - c.savedBits)) *
                          (1 / 2147483647.0)));
    }
}

TEST(MAudioBufferFLAC, RoundTripOfThreeChannelsInBlocks)
{
    MAudioBuffer buffer;
    buffer.Create(3, 48000.0, 5000, 0);
    // Each channel has its own frequency, so swapped or mixed channels would show.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 5000; ++i)
            buffer.GetChannel(c)[i] = std::sin(0.001f * static_cast<float>(i * (c + 1)));
    buffer.BitsPerSample = 16;
    MAudioBuffer back;
    LoadFLACBytes(back, SaveToBytes(buffer));
    ASSERT_EQ(back.GetChannelCount(), 3);
    ASSERT_EQ(back.GetLength(), 5000);
    EXPECT_EQ(back.GetSampleRate(), 48000.0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 5000; i += 7) {
            // The saver's cut to an integer is repeated here for an exact comparison. 32765 x
            // 65536 = 2147287040 still fits in a 32-bit int.
            const float x = buffer.GetChannel(c)[i];
            ASSERT_EQ(back.GetChannel(c)[i],
                      static_cast<float>(static_cast<int32_t>(x * 32765.0f) * 65536 * (1 / 2147483647.0)));
        }
}

TEST(MAudioBufferFLAC, SaveErrors)
{
    // A new buffer has no channels, which the encoder refuses; its status name follows the message
    // without a space.
    MAudioBuffer empty;
    EXPECT_EQ(MessageOf([&] { SaveToBytes(empty); }),
              "Error initializing FLAC encoder.FLAC__STREAM_ENCODER_INIT_STATUS_INVALID_NUMBER_OF_CHANNELS");
}
