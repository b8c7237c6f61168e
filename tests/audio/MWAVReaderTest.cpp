/*
 * Builds WAV files byte by byte in memory, loads them through MAudioBuffer::LoadWAV, MWAVReader or
 * MWAVCustomChunks, and checks frames, channels, scaling and error messages. Most tests start from
 * WavStart, append chunks as little-endian fields, and compare samples with the integer ramp of
 * Ramp16 scaled by kStep16. MWAVReader must be initialized on a stream before Read is called, and
 * its Remaining then counts down the data bytes. The last two tests compare against files decoded
 * by sox or written by Python, so they depend on the prepared audio folder, a scratch folder and
 * an installed sox.
 */
#include "audio/MWAVReader.h"
#include "audio/MAudioBuffer.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

void LoadWAVBytes(MAudioBuffer& buffer, const std::string& bytes)
{
    // The lambda picks the WAV loader directly, so the outcome does not rest on format detection
    // by file name.
    LoadBytes(buffer, bytes, [](MAudioBuffer& b, MStream& s) { b.LoadWAV(s); });
}

// Gives interleaved 16-bit samples as little-endian bytes, two per value. Value i is i * 7 - 3000,
// so neighbours differ and a swapped channel or a shifted frame shows up. The ramp fits int16_t up
// to i = 5109 (32763); a longer one would wrap.
std::string Ramp16(int values)
{
    FileBytes data;
    for (int i = 0; i < values; ++i)
        data.LE(static_cast<uint16_t>(i * 7 - 3000), 2);
    return data.bytes;
}

// Full scale is 32767, not 32768, so 32767 maps to 1.0 and -32768 would land just below -1. The
// tests multiply by this same float constant because they compare for exact equality.
constexpr float kStep16 = 1.0f / 32767.0f;

} // namespace

TEST(MWAVReader, SixteenBitStereo)
{
    // 2000 values are 4000 bytes, the length written in the data chunk; at 4 bytes per stereo
    // frame that makes 1000 frames.
    const std::string samples = Ramp16(2000);
    MAudioBuffer buffer;
    LoadWAVBytes(buffer, WavStart(1, 2, 44100, 16).Text("data").LE(4000, 4).Raw(samples).bytes);
    EXPECT_EQ(buffer.GetChannelCount(), 2);
    EXPECT_EQ(buffer.GetLength(), 1000);
    EXPECT_EQ(buffer.GetSampleRate(), 44100.0);
    EXPECT_EQ(buffer.BitsPerSample, 16);
    EXPECT_FALSE(buffer.IsFloatSource());
    // The last right-hand sample is value 999 * 2 + 1 = 1999 of the ramp, 10993 before scaling.
    EXPECT_EQ(buffer.GetChannel(1)[999], static_cast<int16_t>(1999 * 7 - 3000) * kStep16);
    // Index 1000 is one past the last frame: the buffer keeps readable zero samples after its end.
    EXPECT_EQ(buffer.GetChannel(0)[1000], 0.0f);
}

TEST(MWAVReader, ChunkWalk)
{
    // 502 values are 1004 bytes, one more than the 1003 the data chunk claims. Only 250 * 4 = 1000
    // of them form whole frames; the other 3 claimed bytes must not become a frame.
    const std::string samples = Ramp16(502);
    {
        // A "LIST" chunk of odd length 5 is skipped with its pad byte; a data chunk of 1003 bytes
        // gives 250 whole frames.
        MAudioBuffer buffer;
        LoadWAVBytes(buffer, WavStart(1, 2, 8000, 16)
                                 .Text("LIST")
                                 .LE(5, 4)
                                 .Text("abcde")
                                 .Zeros(1)
                                 .Text("data")
                                 .LE(1003, 4)
                                 .Raw(samples)
                                 .bytes);
        EXPECT_EQ(buffer.GetLength(), 250);
        // The first sample being the start of the ramp shows that the pad byte was stepped over; a
        // walk off by one byte would miss the "data" identifier.
        EXPECT_EQ(buffer.GetChannel(0)[0], static_cast<int16_t>(-3000) * kStep16);
    }
    {
        // Extensible with integer data, 24 bits.
        FileBytes file;
        // A 40-byte format chunk with tag 65534 (extensible), so the real format has to come from
        // the extension on the next line.
        file.Text("RIFF").LE(0, 4).Text("WAVE").Text("fmt ").LE(40, 4).LE(65534, 2).LE(1, 2).LE(48000, 4);
        // 144000 is 48000 frames of 3 bytes. After the 24 bits come the extension size 22, the
        // valid bits, the channel mask and the subformat, whose first two bytes hold tag 1 for
        // integers. The other 14 subformat bytes are zero, so this case loads only while the
        // reader goes by the leading tag.
        file.LE(144000, 4).LE(3, 2).LE(24, 2).LE(22, 2).LE(24, 2).LE(4, 4).LE(1, 2).Zeros(14);
        // The two extremes of 24-bit data, largest positive first.
        file.Text("data").LE(6, 4).LE(0x7FFFFF, 3).LE(0x800000, 3);
        MAudioBuffer buffer;
        LoadWAVBytes(buffer, file.bytes);
        EXPECT_FALSE(buffer.IsFloatSource());
        EXPECT_EQ(buffer.BitsPerSample, 24);
        EXPECT_EQ(buffer.GetChannel(0)[0], 1.0f);
        // The most negative value comes out slightly below -1: it is scaled by 8388607 like the
        // others and not clamped.
        EXPECT_EQ(buffer.GetChannel(0)[1], -8388608.0f / 8388607.0f);
    }
}

TEST(MWAVReader, FloatFilesWithoutConversion)
{
    FileBytes data;
    // bit_cast stores the bit pattern of each float, so the exact comparison below fails if the
    // loader rescales or rounds anything.
    for (int i = 0; i < 2000; ++i)
        data.LE(std::bit_cast<uint32_t>(i * 0.001f), 4);
    // The same 8000 bytes are read as 2000 mono or 1000 stereo frames. Frame 10 of the last
    // channel is value 10 for mono and 10 * 2 + 1 = 21 for stereo.
    for (int channels : {1, 2}) {
        MAudioBuffer buffer;
        LoadWAVBytes(buffer, WavStart(3, channels, 44100, 32).Text("data").LE(8000, 4).Raw(data.bytes).bytes);
        EXPECT_TRUE(buffer.IsFloatSource());
        EXPECT_EQ(buffer.GetLength(), 2000 / channels);
        EXPECT_EQ(buffer.GetChannel(channels - 1)[10], (10 * channels + channels - 1) * 0.001f);
    }
    // Cut after 4000 of the 8000 claimed bytes: 500 frames, and the guards after the new end
    // are zero.
    MAudioBuffer buffer;
    LoadWAVBytes(buffer,
                 WavStart(3, 2, 44100, 32).Text("data").LE(8000, 4).Raw(data.bytes.substr(0, 4000)).bytes);
    EXPECT_EQ(buffer.GetLength(), 500);
    for (int i : {500, 501, 502})
        EXPECT_EQ(buffer.GetChannel(1)[i], 0.0f);
}

TEST(MWAVReader, ReadInBlocks)
{
    const std::string samples = Ramp16(1000);
    // 1000 values make 500 stereo frames, which a block of 300 cannot take in one read.
    const std::string bytes = WavStart(1, 2, 44100, 16).Text("data").LE(2000, 4).Raw(samples).bytes;
    MMemoryStream stream;
    stream.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    MWAVReader reader;
    reader.Initialize(stream);
    MAudioBuffer block;
    block.Allocate(1, 300); // fewer channels than the file: the second is skipped
    EXPECT_FALSE(reader.Read(block));
    // Frame 1 of the left channel is value 2 of the ramp, not value 1, because the skipped right
    // channel still takes its place in the file.
    EXPECT_EQ(block.GetChannel(0)[1], static_cast<int16_t>(2 * 7 - 3000) * kStep16);
    // Remaining counts bytes of the file's own frames: 500 - 300 = 200 frames of 4 bytes, although
    // the block has one channel.
    EXPECT_EQ(reader.Remaining, 800);
    EXPECT_TRUE(reader.Read(block)); // the data ends within this block
    // Read shortens the block to the frames it delivered, so a caller has to take the length from
    // the block after each call and not from its own request.
    EXPECT_EQ(block.GetLength(), 200);
    EXPECT_EQ(block.GetChannel(0)[200], 0.0f);
    EXPECT_EQ(reader.Remaining, 0);
    // Reading on after the end stays harmless: it reports the end again and leaves an empty block.
    EXPECT_TRUE(reader.Read(block));
    EXPECT_EQ(block.GetLength(), 0);
}

// Malformed files: each must fail with its message, never hang, divide by zero or allocate
// what the file does not hold.
TEST(MWAVReader, MalformedFiles)
{
    // 8 values are 16 bytes, matching the data length 16 in the cases below. Their data chunk is
    // therefore valid, and only the field named by the case can cause the error.
    const std::string samples = Ramp16(8);
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // The length -8 is chosen on purpose: a chunk header is 8 bytes, so skipping by -8 from its
    // end would lead back to the same chunk and loop for ever. The channel count 0xFFFF is -1 as a
    // signed 16-bit number and must be refused like 0.
    const Case cases[] = {
        {"short header", "RIFF\0\0\0\0WAV", "Invalid file contents. No WAVe header found."},
        {"not RIFF", FileBytes().Text("RIFX").LE(0, 4).Text("WAVE").bytes,
         "Invalid file contents. The stream is not a RIFF standard file."},
        {"not WAVE", FileBytes().Text("RIFF").LE(0, 4).Text("AVI ").bytes,
         "Invalid file contents. Note a WAVe file."},
        {"tag 2", WavStart(2, 1, 8000, 16).Text("data").LE(16, 4).Raw(samples).bytes,
         "Invalid file contents. Invalid WAVe file format tag contents."},
        {"data length 0", WavStart(1, 1, 8000, 16).Text("data").LE(0, 4).bytes,
         "Invalid file contents. Invalid data chunk length."},
        {"negative chunk", WavStart(1, 1, 8000, 16).Text("junk").LE(static_cast<uint32_t>(-8), 4).bytes,
         "Invalid file contents. Invalid unknown chunk length."},
        {"short fmt",
         FileBytes().Text("RIFF").LE(0, 4).Text("WAVEfmt ").LE(4, 4).LE(1, 2).LE(1, 2).Zeros(12).bytes,
         "Invalid file contents. No format chunk found."},
        {"negative fmt",
         FileBytes().Text("RIFF").LE(0, 4).Text("WAVEfmt ").LE(static_cast<uint32_t>(-8), 4).Zeros(16).bytes,
         "Invalid file contents. No format chunk found."},
        {"no fmt", FileBytes().Text("RIFF").LE(0, 4).Text("WAVEdata").LE(16, 4).Raw(samples).bytes,
         "Invalid file contents. No format chunk found."},
        {"zero channels", WavStart(1, 0, 8000, 16).Text("data").LE(16, 4).Raw(samples).bytes,
         "Invalid file contents. Invalid WAVe format chunk contents."},
        {"negative channels", WavStart(1, 0xFFFF, 8000, 16).Text("data").LE(16, 4).Raw(samples).bytes,
         "Invalid file contents. Invalid WAVe format chunk contents."},
        {"4 bits", WavStart(1, 1, 8000, 4).Text("data").LE(16, 4).Raw(samples).bytes,
         "Invalid file contents. Invalid WAVe format chunk contents."},
        {"20 bits", WavStart(1, 1, 8000, 20).Text("data").LE(16, 4).Raw(samples).bytes,
         "Invalid file contents. Invalid WAVe format chunk contents."},
        {"rate 0", WavStart(1, 1, 0, 16).Text("data").LE(16, 4).Raw(samples).bytes,
         "Invalid file contents. Invalid WAVe format chunk contents."},
        {"no data", WavStart(1, 1, 8000, 16).Text("LIST").LE(2, 4).Zeros(2).bytes,
         "Invalid file contents. No data chunk found."},
        {"cut identifier", WavStart(1, 1, 8000, 16).Text("da").bytes,
         "Invalid file contents. No chunk identifier found."},
    };
    for (const Case& c : cases) {
        MAudioBuffer buffer;
        // The whole text is compared, so changing the wording of a loader error means changing
        // this table as well.
        EXPECT_EQ(MessageOf([&] { LoadWAVBytes(buffer, c.bytes); }), c.message) << c.name;
    }
}

// A 100-byte file claiming 2 GiB of data loads what it holds.
TEST(MWAVReader, DataLengthCappedByFile)
{
    MAudioBuffer buffer;
    // The header takes 12 + 24 + 8 = 44 bytes, leaving 56 bytes of data, which are 56 frames of
    // 8-bit mono.
    LoadWAVBytes(buffer, WavStart(1, 1, 8000, 8).Text("data").LE(0x7FFFFFFF, 4).Zeros(56).bytes);
    EXPECT_EQ(buffer.GetLength(), 56);
    // Unsigned 8-bit data has its zero level at 128, so a zero byte is the lowest value and not
    // silence.
    EXPECT_EQ(buffer.GetChannel(0)[0], -1.0f);
    // A stream that cannot tell its size is read up to what arrives.
    UnsizedStream unsized(WavStart(1, 1, 8000, 8).Text("data").LE(0x7FFFFFFF, 4).Zeros(56).bytes);
    MAudioBuffer other;
    other.LoadWAV(unsized);
    EXPECT_EQ(other.GetLength(), 56);
}

namespace {

// Builds a "smpl" chunk with length bytes of content, where byte i holds i + 1 so that a check can
// tell which offset it came from. Bytes 28 to 31 are the exception: they form the little-endian
// loop count. An odd length gets the pad byte that the chunk format asks for, not counted in the
// length field.
std::string SamplerChunk(int length, int loops)
{
    FileBytes chunk;
    chunk.Text("smpl").LE(length, 4);
    for (int i = 0; i < length; ++i)
        chunk.LE(i == 28 ? loops : i > 28 && i < 32 ? 0 : i + 1, 1);
    if (length & 1)
        chunk.Zeros(1);
    return chunk.bytes;
}

// Returns what Load gathered even when it throws part way, since several cases here use files
// without a data chunk. A test that needs the error text has to call Load itself.
MWAVCustomChunks ChunksOf(const std::string& bytes)
{
    MWAVCustomChunks chunks;
    MMemoryStream stream;
    stream.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    try {
        chunks.Load(stream);
    } catch (const MException&) {
    }
    return chunks;
}

} // namespace

TEST(MWAVCustomChunks, SamplerAndInstrument)
{
    const std::string data = FileBytes().Text("data").LE(4, 4).Zeros(4).bytes;
    {
        const MWAVCustomChunks chunks =
            ChunksOf(WavStart(1, 1, 8000, 16).Raw(SamplerChunk(60, 1)).Raw(data).bytes);
        EXPECT_TRUE(chunks.HasSampler);
        EXPECT_TRUE(chunks.HasLoop);
        EXPECT_EQ(chunks.Sampler[0], 1);
        // The loop record starts at content byte 36, after the fixed sampler part, and byte 36
        // holds 37. Its 24 bytes end at byte 59, which holds 60.
        EXPECT_EQ(chunks.Loop[0], 37);
        EXPECT_EQ(chunks.Loop[23], 60);
        ASSERT_EQ(chunks.Chunks.GetCount(), 1);
        // 8 bytes of header and 60 of content. The count of 1 also shows that the format and data
        // chunks are not kept.
        EXPECT_EQ(chunks.Chunks.GetItem(0).size, 68);
    }
    {
        // The 24 bytes of a loop record are present here too, but the loop count is 0, and the
        // count decides.
        const MWAVCustomChunks chunks = ChunksOf(WavStart(1, 1, 8000, 16).Raw(SamplerChunk(60, 0)).bytes);
        EXPECT_TRUE(chunks.HasSampler);
        EXPECT_FALSE(chunks.HasLoop);
    }
    {
        // A chunk of 2000000 bytes ends the walk: the sampler chunk after it is not read.
        FileBytes file = WavStart(1, 1, 8000, 16);
        file.Text("big ").LE(2000000, 4).Zeros(2000000).Raw(SamplerChunk(60, 1));
        const MWAVCustomChunks chunks = ChunksOf(file.bytes);
        EXPECT_FALSE(chunks.HasSampler);
        EXPECT_EQ(chunks.Chunks.GetCount(), 0);
    }
    {
        // An "inst" chunk of 7 bytes is kept as 16 bytes: identifier, length 8, content and pad.
        const MWAVCustomChunks chunks = ChunksOf(WavStart(1, 1, 8000, 16)
                                                     .Text("inst")
                                                     .LE(7, 4)
                                                     .Text("\x3C\x01\x02\x03\x04\x05\x06")
                                                     .Zeros(1)
                                                     .bytes);
        EXPECT_TRUE(chunks.HasInstrument);
        EXPECT_EQ(chunks.Instrument[0], 0x3C);
        EXPECT_EQ(chunks.Instrument[6], 6);
        ASSERT_EQ(chunks.Chunks.GetCount(), 1);
        const MBuffer& kept = chunks.Chunks.GetItem(0);
        EXPECT_EQ(kept.size, 16);
        // The explicit length 8 is needed because the text contains zero bytes, at which the
        // string would otherwise end.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data), 8), std::string("inst\x08\0\0\0", 8));
    }
    {
        // A negative length stops the pass; the chunks before it stay.
        FileBytes file = WavStart(1, 1, 8000, 16);
        // 36 bytes are the sampler part alone, with no loop record, and this is enough for
        // HasSampler.
        file.Raw(SamplerChunk(36, 0)).Text("bad ").LE(static_cast<uint32_t>(-8), 4);
        MWAVCustomChunks chunks;
        MMemoryStream stream;
        stream.Attach(file.bytes.data(), static_cast<long long>(file.bytes.size()));
        EXPECT_EQ(MessageOf([&] { chunks.Load(stream); }),
                  "Invalid file contents. The file format seems to be broken.");
        EXPECT_EQ(chunks.Chunks.GetCount(), 1);
        EXPECT_TRUE(chunks.HasSampler);
    }
}

// Files of sox and Python's wave module load to what sox decodes them to (or to the integers
// Python wrote). sox scales integers by 2^(bits-1) where we scale the wider ones by
// 2^(bits-1) - 1, so each width has its tolerance; unsigned 8-bit data decode exactly as sox's.
TEST(MWAVReader, RealFilesAgreeWithSox)
{
    // For 16 bits the two scales differ by at most about 3.1e-5 at full level, for 24 bits by
    // about 1.2e-7, so the tolerances leave a small margin. Float data is not scaled and has to
    // match exactly.
    const struct
    {
        const char* name;
        double tolerance;
        bool isFloat;
        int bits;
    } files[] = {
        {"wav_u8.wav", 0, false, 8},        {"wav_s16.wav", 1e-4, false, 16},
        {"wav_s24.wav", 1e-6, false, 24},   {"wav_s24_plain.wav", 1e-6, false, 24},
        {"wav_s32.wav", 1e-6, false, 32},   {"wav_f32.wav", 0, true, 32},
        {"wav_f32_plain.wav", 0, true, 32}, {"wav_f32_mono.wav", 0, true, 32},
        {"wav_f64.wav", 0, true, 64},       {"wav_s16_3ch.wav", 1e-4, false, 16},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = AudioFolder() + file.name;
        const std::vector<float> expected = ReadValues<float>(path + ".f32");
        MAudioBuffer buffer;
        buffer.LoadWAV(MStringT<60>(path.c_str()));
        // Without this an empty buffer would pass against an empty reference, as the loops below
        // would compare nothing.
        ASSERT_GT(buffer.GetLength(), 0);
        EXPECT_EQ(buffer.IsFloatSource(), file.isFloat);
        EXPECT_EQ(buffer.BitsPerSample, file.bits);
        const int channels = buffer.GetChannelCount();
        // The reference is interleaved, channels values per frame; the size is settled first
        // because expected is indexed by f * channels + c below.
        ASSERT_EQ(static_cast<size_t>(buffer.GetLength()) * channels, expected.size());
        double worst = 0;
        for (int f = 0; f < buffer.GetLength(); ++f)
            for (int c = 0; c < channels; ++c)
                worst =
                    std::max(worst, std::abs(double{buffer.GetChannel(c)[f]} - expected[f * channels + c]));
        EXPECT_LE(worst, file.tolerance);
    }
    {
        const std::vector<int16_t> ints = ReadValues<int16_t>(AudioFolder() + "py_s16.wav.i16");
        MAudioBuffer buffer;
        buffer.LoadWAV(MStringT<60>((AudioFolder() + "py_s16.wav").c_str()));
        ASSERT_EQ(buffer.GetLength(), 1000);
        EXPECT_EQ(buffer.GetSampleRate(), 22050.0);
        // Equality is exact because the expected value is formed with the same float factor; both
        // channels are read from the interleaved integers.
        for (int f = 0; f < 1000; ++f)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(buffer.GetChannel(c)[f], ints[f * 2 + c] * kStep16) << f;
    }
    {
        const std::vector<int32_t> ints = ReadValues<int32_t>(AudioFolder() + "py_s24.wav.i32");
        MAudioBuffer buffer;
        buffer.LoadWAV(MStringT<60>((AudioFolder() + "py_s24.wav").c_str()));
        ASSERT_EQ(buffer.GetLength(), 1000);
        for (int f = 0; f < 1000; ++f)
            ASSERT_EQ(buffer.GetChannel(0)[f], static_cast<float>(ints[f]) * (1.0f / 8388607.0f)) << f;
    }
}

// Every unsigned 8-bit value, in a WAV file sox writes from the raw bytes, loads to the float sox
// decodes it to: 128 is silence, 0 and 255 stay within -1 .. 1.
TEST(MWAVReader, UnsignedEightBitValuesAsSoxDecodesThem)
{
    std::string raw;
    for (int v = 0; v < 256; ++v)
        raw += static_cast<char>(v);
    const std::string rawPath = ScratchFolder() + "all_u8.raw";
    const std::string wavPath = ScratchFolder() + "all_u8.wav";
    WriteAudioFileBytes(rawPath, raw);
    // The first sox run wraps the raw bytes in a WAV header, the second decodes that file to plain
    // floats. Joined with &&, a failure of either gives a non-zero status and stops the test
    // before a missing or old result is read.
    ASSERT_EQ(std::system(("sox -V1 -t raw -r 8000 -c 1 -b 8 -e unsigned '" + rawPath + "' '" + wavPath +
                           "' && sox -V1 '" + wavPath + "' -t f32 '" + wavPath + ".f32'")
                              .c_str()),
              0);
    const std::vector<float> bySox = ReadValues<float>(wavPath + ".f32");
    ASSERT_EQ(bySox.size(), 256u);
    MAudioBuffer buffer;
    buffer.LoadWAV(MStringT<60>(wavPath.c_str()));
    ASSERT_EQ(buffer.GetLength(), 256);
    EXPECT_EQ(buffer.BitsPerSample, 8);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(buffer.GetChannel(0)[v], bySox[static_cast<size_t>(v)]) << v;
    EXPECT_EQ(buffer.GetChannel(0)[128], 0.0f);
    EXPECT_EQ(buffer.GetChannel(0)[0], -1.0f);
    EXPECT_LE(buffer.GetChannel(0)[255], 1.0f);
}
