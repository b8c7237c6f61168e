#include "audio/MAudioBuffer.h"
#include "audio/MWAVReader.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::string SmallWav()
{
    FileBytes file = WavStart(1, 1, 8000, 16).Text("data").LE(8, 4);
    for (int v : {100, 200, 300, 400})
        file.LE(static_cast<uint16_t>(v), 2);
    return file.bytes;
}

std::string EmptyAiff()
{
    return FileBytes()
        .Text("FORM")
        .BE(0, 4)
        .Text("AIFFCOMM")
        .BE(18, 4)
        .BE(1, 2)
        .BE(0, 4)
        .BE(16, 2)
        .Raw(std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10))
        .Text("SSND")
        .BE(8, 4)
        .Zeros(8)
        .bytes;
}

// Loads bytes written under a name; returns the message thrown, or "" and the buffer.
std::string LoadNamed(MAudioBuffer& buffer, const std::string& name, const std::string& bytes)
{
    const std::string path = ScratchFolder() + name;
    WriteAudioFileBytes(path, bytes);
    try {
        buffer.Load(MStringT<60>(path.c_str()));
    } catch (const MException& e) {
        return ToUTF8(e.message);
    }
    return "";
}

} // namespace

// Which reader a name leads to: its message when the contents are not its kind, the samples
// when they are.
TEST(MAudioBufferLoad, ExtensionAndFallbackTable)
{
    const std::string wav = SmallWav();
    const std::string flac = ReadAudioFileBytes(AudioFolder() + "flac_s16.flac");
    const std::string mp3 = ReadAudioFileBytes(AudioFolder() + "mp3_stereo.mp3");
    const std::string aiff = ReadAudioFileBytes(AudioFolder() + "aiff_s16.aiff");
    const std::string junk = RandomBytes(3000, 5);
    const std::string scratch = ScratchFolder();
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message; // empty: loads
        int channels;
    };
    const Case cases[] = {
        {"Song.WAV", wav, "", 1},
        {"song.wav", wav, "", 1},
        {"x.aiff", aiff, "", 2},
        {"x.aifc", aiff, "", 2},
        {"x.aifx", aiff, "", 2},
        {"x.AIF", aiff, "", 2},
        {"x.Flac", flac, "", 2},
        {"x.dat", wav, "", 1},   // the system decoder refuses it; the WAV reader takes it
        {"x.wave", flac, "", 2}, // tried in turn up to FLAC
        {"x.mp3", mp3, "", 2},
        {"noextension", aiff, "", 2},
        {"x.wav", aiff, "Invalid file contents. The stream is not a RIFF standard file.", 0},
        {"x.ai", wav, "", 1}, // "ai" does not begin with "aif": tried in turn
        {"x.flac", wav, "Could not load FLAC file.", 0},
        {"x.mp3", wav, "Empty or incompatible mp3 file.", 0}, // the MP3 reader alone
        {"x.mpeg", junk, "Unknown audio format " + scratch + "x.mpeg.", 0},
        {"x.mpg", mp3, "", 2}, // MP3 last
        {"x.dat", mp3, "Unknown audio format " + scratch + "x.dat.", 0},
        {"noext", junk, "Unknown audio format " + scratch + "noext.", 0},
        {"x.dat", EmptyAiff(), "Empty audio file.", 0},
        {"x.aif", EmptyAiff(), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAudioBuffer buffer;
        EXPECT_EQ(LoadNamed(buffer, c.name, c.bytes), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(buffer.ChannelData.GetCount(), c.channels);
        }
    }
}

TEST(MAudioBufferLoad, PathsAreNormalised)
{
    MAudioBuffer buffer;
    WriteAudioFileBytes(ScratchFolder() + "norm.dat", SmallWav());
    // Backslashes become slashes for every reader, not only for the system decoder.
    std::string path = ScratchFolder() + "norm.dat";
    std::replace(path.begin(), path.end(), '/', '\\');
    buffer.Load(MStringT<60>(path.c_str()));
    EXPECT_EQ(buffer.GetLength(), 4);
}

TEST(MAudioBufferLoad, SystemDecoderAbsent)
{
    MAudioBuffer buffer;
    EXPECT_EQ(MessageOf([&] { buffer.LoadOSX("/x.wav"); }), "Error loading audio file /x.wav (error -1).");
}

TEST(MAudioBufferLoad, WavEntryKeepsCustomChunks)
{
    // A chunk with a negative length after the samples: the samples load and the chunks read
    // before it are kept.
    FileBytes file =
        WavStart(1, 1, 8000, 16).Text("inst").LE(7, 4).Text("\x3C\x01\x02\x03\x04\x05\x06").Zeros(1);
    file.Text("data").LE(4, 4).LE(1000, 2).LE(2000, 2).Text("bad ").LE(static_cast<uint32_t>(-2), 4);
    MAudioBuffer buffer;
    EXPECT_EQ(LoadNamed(buffer, "chunks.wav", file.bytes), "");
    EXPECT_EQ(buffer.GetLength(), 2);
    ASSERT_NE(buffer.CustomChunks, nullptr);
    EXPECT_TRUE(buffer.CustomChunks->HasInstrument);
    EXPECT_EQ(buffer.CustomChunks->Chunks.GetCount(), 1);
    buffer.Clear();
    EXPECT_EQ(buffer.CustomChunks, nullptr);

    MAudioBuffer missing;
    EXPECT_EQ(MessageOf([&] { missing.LoadWAV(MStringT<60>((ScratchFolder() + "none.wav").c_str())); }),
              "File \"" + ScratchFolder() +
                  "none.wav\" could not be opened. Make sure that it exists. No such file or directory");
}

// A header may claim any rate; outside 1 Hz .. 768 kHz no file carries one, so the file is
// broken. A 40 KB WAV claiming 2,000,000,000 Hz must not reach the analyses that size their
// transforms by the rate.
TEST(MAudioBufferLoad, RatesNoFileCarriesAreRefused)
{
    const auto wav = [](uint32_t rate) {
        FileBytes file = WavStart(1, 1, 8000, 16);
        file.bytes.replace(24, 4, FileBytes().LE(rate, 4).bytes);
        return file.Text("data").LE(40000, 4).Zeros(40000).bytes;
    };
    // 80-bit extended: exponent 16383 + 31 with the rate's bits at the top of the mantissa.
    const auto aiff = [](uint32_t rate) {
        FileBytes extended = FileBytes().BE(16383 + 31, 2).BE(rate, 4).Zeros(4);
        if (rate == 0)
            extended = FileBytes().Zeros(10);
        return FileBytes()
            .Text("FORM")
            .BE(0, 4)
            .Text("AIFFCOMM")
            .BE(18, 4)
            .BE(1, 2)
            .BE(0, 4)
            .BE(16, 2)
            .Raw(extended.bytes)
            .Text("SSND")
            .BE(208, 4)
            .Zeros(208)
            .bytes;
    };
    const auto maf = [](uint32_t rate) {
        return FileBytes()
            .Text("MAF1")
            .Zeros(32)
            .LE(rate, 4)
            .LE(1, 4)
            .LE(100, 4)
            .LE(0x3F800000, 4)
            .Zeros(8)
            .Zeros(400)
            .bytes;
    };
    const struct
    {
        const char* name;
        std::string bytes;
        double rate; // 0: refused
    } cases[] = {
        {"claims2G.wav", wav(2000000000), 0},
        {"zero.wav", wav(0), 0},
        {"above.wav", wav(768001), 0},
        {"highest.wav", wav(768000), 768000},
        {"lowest.wav", wav(1), 1},
        {"claims2G.aiff", aiff(2000000000), 0},
        {"zero.aiff", aiff(0), 0},
        {"above.aiff", aiff(768001), 0},
        {"highest.aiff", aiff(768000), 768000},
        {"claims2G.maf", maf(2000000000), 0},
        {"above.maf", maf(768001), 0},
        {"highest.maf", maf(768000), 768000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MAudioBuffer buffer;
        const std::string message = LoadNamed(buffer, c.name, c.bytes);
        if (c.rate == 0) {
            EXPECT_EQ(message.rfind("Invalid file contents. ", 0), 0u) << message;
            continue;
        }
        EXPECT_EQ(message, "");
        EXPECT_EQ(buffer.GetSampleRate(), c.rate);
    }
}
