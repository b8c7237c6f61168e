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
