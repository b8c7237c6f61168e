/*
 * Checks how MAudioBuffer loads AIFF and AIFC, from built bytes and from real files. The built
 * ones pass a FileBytes from Form through Comm to an "SSND" chunk and test the chunk walk, both
 * byte orders and the exact message for malformed input. The real ones, written by sox and Python,
 * are compared with raw samples lying next to them in the audio folder. Integer samples are
 * expected divided by the largest positive value of their width, so a 16-bit 32767 becomes 1.
 */
#include "audio/MAudioBuffer.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void LoadAIFFBytes(MAudioBuffer& buffer, const std::string& bytes)
{
    LoadBytes(buffer, bytes, [](MAudioBuffer& b, MStream& s) { b.LoadAIFF(s); });
}

// The rate is an 80-bit extended float: exponent 0x400E - 0x3FFF = 15 and leading mantissa bits
// 0xAC44 = 44100, so the value is 44100 / 2^15 x 2^15. The explicit length of 10 is needed because
// a plain C string would end at the first zero byte.
const std::string kRate44100 = std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);

// A "COMM" chunk; AIFC ones carry a compression type and an empty name.
FileBytes Comm(FileBytes file, int channels, int bits, const std::string& rate,
               const char* compression = nullptr)
{
    // 18 bytes are channels (2), frames (4), bits (2) and rate (10); AIFC adds 4 for the type and
    // 2 for the empty name with its padding. The frame count of 12345 matches none of the sample
    // data here, so a loader that relied on it would fail the length checks.
    file.Text("COMM").BE(compression ? 24 : 18, 4).BE(channels, 2).BE(12345, 4).BE(bits, 2).Raw(rate);
    if (compression)
        file.Text(compression).Zeros(2);
    return file;
}

// The "FORM" length stays 0, even in files that are expected to load.
FileBytes Form(const char* type)
{
    return FileBytes().Text("FORM").BE(0, 4).Text(type);
}

// The cast wraps negative values to two's complement: the first sample, -900, becomes 0xFC7C and
// is stored as FC 7C or 7C FC. With 2000 samples the largest is 1999 x 13 - 900 = 25087, still
// within 16 bits.
std::string Samples16(int count, bool bigEndian)
{
    FileBytes data;
    for (int i = 0; i < count; ++i)
        bigEndian ? data.BE(static_cast<uint16_t>(i * 13 - 900), 2)
                  : data.LE(static_cast<uint16_t>(i * 13 - 900), 2);
    return data.bytes;
}

} // namespace

TEST(MAudioBufferAIFF, SixteenBitStereoBothByteOrders)
{
    MAudioBuffer aiff;
    // 4008 bytes are the 8 of offset and block size plus 2000 samples of 2 bytes, which makes 1000
    // stereo frames.
    LoadAIFFBytes(aiff, Comm(Form("AIFF"), 2, 16, kRate44100)
                            .Text("SSND")
                            .BE(4008, 4)
                            .Zeros(8)
                            .Raw(Samples16(2000, true))
                            .bytes);
    EXPECT_EQ(aiff.GetSampleRate(), 44100.0);
    EXPECT_EQ(aiff.BitsPerSample, 16);
    EXPECT_FALSE(aiff.IsFloatSource());
    ASSERT_EQ(aiff.GetLength(), 1000); // whatever "COMM" says
    MAudioBuffer sowt;
    LoadAIFFBytes(sowt, Comm(Form("AIFC"), 2, 16, kRate44100, "sowt")
                            .Text("SSND")
                            .BE(4008, 4)
                            .Zeros(8)
                            .Raw(Samples16(2000, false))
                            .bytes);
    ASSERT_EQ(sowt.GetLength(), 1000);
    for (int f = 0; f < 1000; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(aiff.GetChannel(c)[f], sowt.GetChannel(c)[f]);
    // Samples are interleaved, so the second one stored, 13 - 900 = -887, is the first of channel
    // 1. Comparing the two files alone would not notice a wrong scale or swapped channels in both.
    EXPECT_EQ(aiff.GetChannel(1)[0], static_cast<int16_t>(13 - 900) / 32767.0f);
}

TEST(MAudioBufferAIFF, ChunkWalkAndOffsets)
{
    // A "NAME" chunk of length 5 is skipped by 6 bytes; an "SSND" offset of 4 skips 4 bytes.
    FileBytes file = Form("AIFF").Text("NAME").BE(5, 4).Text("hello").Zeros(1);
    // The "SSND" length covers the offset and block size (8), the skipped bytes (4) and three
    // 16-bit samples (6). Reading "skip" as audio would give five frames instead of three.
    file = Comm(file, 1, 16, kRate44100)
               .Text("SSND")
               .BE(8 + 4 + 6, 4)
               .BE(4, 4)
               .BE(0, 4)
               .Text("skip")
               .BE(1, 2)
               .BE(2, 2)
               .BE(3, 2);
    MAudioBuffer buffer;
    LoadAIFFBytes(buffer, file.bytes);
    ASSERT_EQ(buffer.GetLength(), 3);
    EXPECT_EQ(buffer.GetChannel(0)[0], 1 / 32767.0f);

    // A stream that cannot tell its size: what arrives is read, a false length takes no memory.
    UnsizedStream unsized(file.bytes);
    MAudioBuffer fromUnsized;
    fromUnsized.LoadAIFF(unsized);
    EXPECT_EQ(fromUnsized.GetLength(), 3);
    UnsizedStream claims(
        Comm(Form("AIFF"), 1, 16, kRate44100).Text("SSND").BE(0x7FFFFFFF, 4).Zeros(100).bytes);
    EXPECT_EQ(MessageOf([&] { fromUnsized.LoadAIFF(claims); }),
              "Invalid file contents. Could not load AIFF samples.");

    // No sample frames: an empty buffer, no exception.
    MAudioBuffer empty;
    LoadAIFFBytes(empty, Comm(Form("AIFF"), 2, 16, kRate44100).Text("SSND").BE(8, 4).Zeros(8).bytes);
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST(MAudioBufferAIFF, MalformedFiles)
{
    // A well-formed chunk with 4 bytes of samples, so that in the cases using it the refusal comes
    // from the "COMM" chunk before it or from its absence.
    const std::string ssnd = FileBytes().Text("SSND").BE(12, 4).Zeros(12).bytes;
    const std::string notAiff = "Invalid file contents. The stream is not an AIFF standard file.";
    const std::string huge80 = std::string("\x43\xFF\x80\0\0\0\0\0\0\0", 10);  // 2^1024-ish
    const std::string above63 = std::string("\x40\x3F\x80\0\0\0\0\0\0\0", 10); // 2^64
    const std::string negative = std::string("\xC0\x0E\xAC\x44\0\0\0\0\0\0", 10);
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // A chunk length of -8 would lead a reader that followed it back to the same chunk header
    // again and again. The short "COMM" has 30 bytes after it, so it is its declared length of 4
    // that is refused, not the end of the stream. The offset 0xFFFFFFF0 is -16 when read as
    // signed.
    const Case cases[] = {
        {"AIFX", Form("AIFX").bytes, notAiff},
        {"ends before SSND", Comm(Form("AIFF"), 1, 16, kRate44100).bytes,
         "Could not read the required data from stream."},
        {"12 bits", Comm(Form("AIFF"), 1, 12, kRate44100).Raw(ssnd).bytes, "Invalid source bitrate."},
        {"SSND before COMM", Form("AIFF").Raw(ssnd).bytes, notAiff},
        {"zero channels", Comm(Form("AIFF"), 0, 16, kRate44100).Raw(ssnd).bytes, notAiff},
        {"rate 0", Comm(Form("AIFF"), 1, 16, std::string(10, '\0')).Raw(ssnd).bytes, notAiff},
        {"rate beyond 2^63", Comm(Form("AIFF"), 1, 16, above63).Raw(ssnd).bytes, notAiff},
        {"rate beyond doubles", Comm(Form("AIFF"), 1, 16, huge80).Raw(ssnd).bytes, notAiff},
        {"negative rate", Comm(Form("AIFF"), 1, 16, negative).Raw(ssnd).bytes, notAiff},
        {"negative chunk", Form("AIFF").Text("NAME").BE(static_cast<uint32_t>(-8), 4).bytes, notAiff},
        {"short COMM", Form("AIFF").Text("COMM").BE(4, 4).Zeros(30).bytes, notAiff},
        {"offset past chunk",
         Comm(Form("AIFF"), 1, 16, kRate44100).Text("SSND").BE(12, 4).BE(100, 4).Zeros(8).bytes,
         "Invalid file contents. Could not load AIFF samples."},
        {"offset negative",
         Comm(Form("AIFF"), 1, 16, kRate44100).Text("SSND").BE(12, 4).BE(0xFFFFFFF0u, 4).Zeros(8).bytes,
         "Invalid file contents. Could not load AIFF samples."},
        {"claims 2 GiB",
         Comm(Form("AIFF"), 1, 16, kRate44100).Text("SSND").BE(0x7FFFFFFF, 4).Zeros(100).bytes,
         "Invalid file contents. Could not load AIFF samples."},
    };
    for (const Case& c : cases) {
        MAudioBuffer buffer;
        EXPECT_EQ(MessageOf([&] { LoadAIFFBytes(buffer, c.bytes); }), c.message) << c.name;
    }
}

// sox's AIFF and AIFC files of every width (integers and floats) and Python's aifc files load
// to what sox decodes them to.
TEST(MAudioBufferAIFF, RealFilesAgreeWithSox)
{
    const struct
    {
        const char* name;
        // Largest difference allowed from sox, which divides integers by a power of two where the
        // loader divides by one less. For 8 bits, 127 / 127 - 127 / 128 is about 0.008, below 1 /
        // 60; wider integers differ less, and floats must match exactly.
        double tolerance;
    } files[] = {
        {"aiff_s8.aiff", 1.0 / 60}, {"aiff_s16.aiff", 1e-4}, {"aiff_s24.aiff", 1e-6}, {"aiff_s32.aiff", 1e-6},
        {"aifc_s16.aifc", 1e-4},    {"aifc_f32.aifc", 0},    {"aifc_f64.aifc", 0},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = AudioFolder() + file.name;
        const std::vector<float> expected = ReadValues<float>(path + ".f32");
        MAudioBuffer buffer;
        buffer.LoadAIFF(MStringT<60>(path.c_str()));
        EXPECT_EQ(buffer.GetSampleRate(), 44100.0);
        // The raw file holds both channels interleaved, hence two values per frame. The length
        // must match before the loop below indexes the expected values.
        ASSERT_EQ(static_cast<size_t>(buffer.GetLength()) * 2, expected.size());
        double worst = 0;
        for (int f = 0; f < buffer.GetLength(); ++f)
            for (int c = 0; c < 2; ++c)
                worst = std::max(worst, std::abs(double{buffer.GetChannel(c)[f]} - expected[f * 2 + c]));
        EXPECT_LE(worst, file.tolerance);
    }
    // These comparisons are exact, so they multiply by the rounded float reciprocal; a division
    // can differ in the last bit for some values.
    const std::vector<int16_t> ints = ReadValues<int16_t>(AudioFolder() + "py_s16.wav.i16");
    for (const char* name : {"py_s16.aiff", "py_s16.aifc"}) {
        MAudioBuffer buffer;
        buffer.LoadAIFF(MStringT<60>((AudioFolder() + name).c_str()));
        ASSERT_EQ(buffer.GetLength(), 1000) << name;
        EXPECT_EQ(buffer.GetSampleRate(), 22050.0);
        for (int f = 0; f < 1000; ++f)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(buffer.GetChannel(c)[f], ints[f * 2 + c] * (1.0f / 32767.0f)) << name << " " << f;
    }
    // The 24-bit samples are kept one per 32-bit integer at their own scale, so the largest is
    // 8388607 and not the 32-bit maximum.
    const std::vector<int32_t> ints24 = ReadValues<int32_t>(AudioFolder() + "py_s24.wav.i32");
    MAudioBuffer mono;
    mono.LoadAIFF(MStringT<60>((AudioFolder() + "py_s24.aiff").c_str()));
    ASSERT_EQ(mono.GetLength(), 1000);
    for (int f = 0; f < 1000; ++f)
        ASSERT_EQ(mono.GetChannel(0)[f], static_cast<float>(ints24[f]) * (1.0f / 8388607.0f)) << f;
}

// AIFF keeps 8-bit samples signed: silence is 0, as sox reads it, and a sample s is s / 127 as
// every integer width maps its largest value to 1 (sox divides by 128).
TEST(MAudioBufferAIFF, EightBitSamplesAreSignedAroundZero)
{
    const std::string silence = ScratchFolder() + "silence_s8.aiff";
    // -D turns off sox's dither, which could put noise into the silence. 0.01 seconds at 8000 Hz
    // are the 80 frames expected below.
    ASSERT_EQ(std::system(("sox -V1 -D -n -r 8000 -c 2 -b 8 -e signed '" + silence + "' trim 0 0.01").c_str()),
              0);
    MAudioBuffer quiet;
    quiet.LoadAIFF(MStringT<60>(silence.c_str()));
    ASSERT_EQ(quiet.GetLength(), 80);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 80; ++f)
            ASSERT_EQ(quiet.GetChannel(c)[f], 0.0f) << c << " " << f;

    const std::string path = AudioFolder() + "aiff_s8.aiff";
    const std::vector<float> bySox = ReadValues<float>(path + ".f32");
    MAudioBuffer buffer;
    buffer.LoadAIFF(MStringT<60>(path.c_str()));
    ASSERT_EQ(static_cast<size_t>(buffer.GetLength()) * 2, bySox.size());
    for (int f = 0; f < buffer.GetLength(); ++f)
        for (int c = 0; c < 2; ++c) {
            // Gets the stored integer back from sox's float: 0.9921875 x 128 = 127, which the
            // loader must turn into 127 / 127 = 1.
            const float s = std::nearbyint(bySox[f * 2 + c] * 128.0f);
            ASSERT_EQ(buffer.GetChannel(c)[f], s * (1.0f / 127.0f)) << f;
        }
}
