/*
 * Checks the zstd stream against the zstd command line tool in both directions, and on its own for
 * the window size, the end of a frame, damaged data, restarts and scrambling. It uses the same
 * compression helpers as the zlib tests, but the errors are its own: a frame cut short and invalid
 * content have different messages.
 */
#include "io/MZSTDStream.h"

#include "tests/io/TestCompression.h"

#include <gtest/gtest.h>

namespace {

TEST(MZSTDStream, TheToolReadsWhatWeWriteAndWeReadWhatItWrites)
{
    for (const std::string& data : CompressionInputs()) {
        SCOPED_TRACE(data.size());
        const std::string ours = CompressWith<MZSTDStream>(data, 5, 1000);
        EXPECT_EQ(RunTool("zstd -dc", ours), data);
        EXPECT_EQ(DecompressWith<MZSTDStream>(ours, 7), data);
        EXPECT_EQ(DecompressWith<MZSTDStream>(RunTool("zstd -19 -c", data)), data);
    }
}

TEST(MZSTDStream, WritesWithA64KiBWindow)
{
    // The input of 1 MiB is far larger than the window, so the header states the window and not
    // just a small content size.
    const std::string ours = CompressWith<MZSTDStream>(RandomBytes(1 << 20, 9), 20);
    // Frame header: magic, descriptor (no single segment), window descriptor 2^(10 + e) + m/8.
    ASSERT_GT(ours.size(), 6u);
    // This bit marks a single segment. If it were set, the header would have no window byte and
    // the next byte would mean something else.
    EXPECT_EQ(ours[4] & 0x20, 0);
    // The upper five bits are the exponent and the lower three the mantissa, so 6 and 0 give 2^(10
    // + 6) = 65536 bytes.
    const int exponent = static_cast<unsigned char>(ours[5]) >> 3;
    const int mantissa = ours[5] & 7;
    EXPECT_EQ(exponent, 6);
    EXPECT_EQ(mantissa, 0);
}

TEST(MZSTDStream, StopsAfterTheFirstFrame)
{
    const std::string first = RunTool("zstd -19 -c", "first frame");
    const std::string second = RunTool("zstd -c", "second frame");
    EXPECT_EQ(DecompressWith<MZSTDStream>(first + second), "first frame");
}

TEST(MZSTDStream, BadDataRaisesTheFrameErrors)
{
    const std::string good = CompressWith<MZSTDStream>(RandomBytes(20000, 5), 5);
    std::string corrupt = good;
    // The first byte belongs to the magic number, so the frame is refused at its start.
    corrupt[0] = 'X';
    const auto truncated = ThrownBy([&] { DecompressWith<MZSTDStream>(good.substr(0, good.size() - 5)); });
    EXPECT_EQ(truncated,
              std::make_pair(std::string("Source compressed stream ended before the ZSTD frame was "
                                         "complete."),
                             256));
    const auto bad = ThrownBy([&] { DecompressWith<MZSTDStream>(corrupt); });
    EXPECT_EQ(bad.first.rfind("Source compressed stream has invalid content.\n\nError: ", 0), 0u)
        << bad.first;
    // The fixed beginning has 54 characters, so this demands that a reason follows it.
    EXPECT_GT(bad.first.size(), 55u);
    EXPECT_EQ(bad.second, 256);
}

TEST(MZSTDStream, RestartsOnASeekToTheStartAndAtEveryReset)
{
    BytesStream source(CompressWith<MZSTDStream>("abcdef", 5));
    MZSTDStream stream;
    stream.Reset(&source, 0, 2);
    char read[10];
    EXPECT_EQ(stream.Read(read, 10), 6);
    EXPECT_EQ(stream.Read(read, 10), 0);
    stream.Seek(0, MStream::SeekOrigin::Start);
    EXPECT_EQ(stream.Read(read, 2), 2);
    EXPECT_EQ(std::string(read, 2), "ab");
    // A reset drops an unfinished frame quietly.
    MMemoryStream memory;
    stream.Reset(&memory, 1, 5);
    stream.Write("x", 1);
    // Unlike the zlib stream, this one accepts a reset without a Finalize.
    stream.Reset(nullptr, 0, 0);
    EXPECT_EQ(stream.GetStream(), nullptr);
}

TEST(MZSTDStream, ScrambledDataReadsBackOnlyThroughTheScrambleFlag)
{
    ExpectScrambledRoundTrip<MZSTDStream>(5);
}

} // namespace
