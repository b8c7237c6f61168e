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

TEST(MBZIPStream, BadDataRaisesTheContentError)
{
    const std::string good = RunTool("bzip2 -c", RandomBytes(20000, 5));
    std::string corrupt = good;
    corrupt[0] = 'X';
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    const struct
    {
        std::string bytes;
        int code;
    } cases[] = {
        {good.substr(0, good.size() - 5), 0},
        {"", 0},
        {corrupt, 256},
        {flipped, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const auto thrown = ThrownBy([&] { DecompressWith<MBZIPStream>(c.bytes); });
        EXPECT_EQ(thrown.first, "Source compressed stream has invalid content.");
        EXPECT_EQ(thrown.second, c.code);
    }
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
