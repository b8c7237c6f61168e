#include "io/MBZIPStream.h"

#include "tests/io/TestCompression.h"

#include <gtest/gtest.h>

namespace {

TEST(MBZIPStream, TheToolReadsWhatWeWriteAndWeReadWhatItWrites)
{
    for (const std::string& data : CompressionInputs()) {
        SCOPED_TRACE(data.size());
        const std::string ours = CompressWith<MBZIPStream>(data, 100, 1000);
        EXPECT_EQ(RunTool("bzip2 -dc", ours), data);
        EXPECT_EQ(DecompressWith<MBZIPStream>(ours, 7), data);
        EXPECT_EQ(DecompressWith<MBZIPStream>(RunTool("bzip2 -c -1", data)), data);
    }
    // Qualities of 10 and below still compress, with the smallest blocks.
    EXPECT_EQ(RunTool("bzip2 -dc", CompressWith<MBZIPStream>("low", 1)), "low");
}

TEST(MBZIPStream, JoinedStreamsReadWholeAsTheToolReadsThem)
{
    const std::string first = RandomBytes(30000, 3);
    const std::string second = "second part\n";
    // What `cat a.bz2 empty.bz2 b.bz2` gives, as parallel writers produce it.
    const std::string joined =
        RunTool("bzip2 -c", first) + RunTool("bzip2 -c", "") + RunTool("bzip2 -c", second);
    const std::string expected = RunTool("bzip2 -dc", joined);
    ASSERT_EQ(expected, first + second);
    EXPECT_EQ(DecompressWith<MBZIPStream>(joined), expected);
    EXPECT_EQ(DecompressWith<MBZIPStream>(joined, 5), expected);
    // The tool ignores bytes after a stream that start no other one, with a warning.
    const std::string trailing = joined + "\ntrailing text";
    EXPECT_EQ(RunTool("bzip2 -dcq 2>/dev/null", trailing), expected);
    EXPECT_EQ(DecompressWith<MBZIPStream>(trailing), expected);
    // A second stream that starts but is damaged or cut stays an error.
    std::string damaged = joined;
    damaged[damaged.size() - 20] ^= 0x55;
    EXPECT_EQ(ThrownBy([&] { DecompressWith<MBZIPStream>(damaged); }).second, 256);
    EXPECT_EQ(ThrownBy([&] { DecompressWith<MBZIPStream>(joined.substr(0, joined.size() - 5)); }).second, 0);
}

TEST(MBZIPStream, BadDataRaisesTheContentError)
{
    const std::string good = RunTool("bzip2 -c", RandomBytes(20000, 5));
    ExpectContentErrors<MBZIPStream>(good, {0, good.size() / 2});
}

TEST(MBZIPStream, AnUnfinishedCompressorRefusesToCloseButDiesQuietly)
{
    MMemoryStream memory;
    MBZIPStream stream;
    stream.Reset(&memory, 1, 100);
    stream.Write("abc", 3);
    EXPECT_TRUE(ThrowsMException([&] { stream.Close(); }, u"BZIP2 stream has not been terminated.", 256));
}

} // namespace
