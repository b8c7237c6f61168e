/*
 * Checks the zlib stream in both directions against Python's zlib module and on its own round
 * trips. Writing goes through Reset, Write and Finalize, and reading through Reset and Read until
 * nothing more comes. Further cases cover damaged data, restarting by a seek, closing an
 * unfinished compressor, ownership of the inner stream and scrambling.
 */
#include "io/MZLibStream.h"

#include "tests/io/TestCompression.h"

#include <gtest/gtest.h>

namespace {

// The call is the name of a zlib function pasted into a one-line script, with the data passed
// through standard input and output as raw bytes.
std::string PythonZlib(const std::string& call, const std::string& input)
{
    return RunTool("python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib." + call +
                       "(sys.stdin.buffer.read()))'",
                   input);
}

TEST(MZLibStream, PythonReadsWhatWeWriteAndWeReadWhatPythonWrites)
{
    for (const std::string& data : CompressionInputs()) {
        SCOPED_TRACE(data.size());
        const std::string ours = CompressWith<MZLibStream>(data, 100, 1000);
        EXPECT_EQ(PythonZlib("decompress", ours), data);
        // The source hands out at most 7 bytes per read, so the decompressor has to keep its state
        // across many tiny refills.
        EXPECT_EQ(DecompressWith<MZLibStream>(ours, 7), data);
        EXPECT_EQ(DecompressWith<MZLibStream>(PythonZlib("compress", data)), data);
    }
}

TEST(MZLibStream, QualityPicksTheLevelAndLowQualityStores)
{
    const std::string data(50000, 'a');
    const std::string stored = CompressWith<MZLibStream>(data, 5);
    EXPECT_GT(stored.size(), data.size()); // level 0: stored blocks
    EXPECT_EQ(PythonZlib("decompress", stored), data);
    EXPECT_LT(CompressWith<MZLibStream>(data, 100).size(), 200u);
    EXPECT_EQ(DecompressWith<MZLibStream>(CompressWith<MZLibStream>(data, 100)), data);
}

TEST(MZLibStream, BadDataRaisesTheContentError)
{
    const std::string good = CompressWith<MZLibStream>(RandomBytes(20000, 3), 100);
    ExpectContentErrors<MZLibStream>(good, {0, good.size() - 2} /* header, Adler-32 */);
}

TEST(MZLibStream, EndsQuietlyAndRestartsOnASeekToTheStart)
{
    const std::string data = "hello, compressed world";
    // The bytes behind the compressed data must not show up in the output or turn the end into an
    // error.
    BytesStream source(CompressWith<MZLibStream>(data, 100) + "trailing");
    MZLibStream stream;
    stream.Reset(&source, 0, 100);
    char read[100];
    EXPECT_EQ(stream.Read(read, 100), static_cast<long long>(data.size()));
    EXPECT_TRUE(stream.Eof());
    EXPECT_EQ(stream.Read(read, 100), 0);
    stream.Seek(0, MStream::SeekOrigin::Start);
    EXPECT_FALSE(stream.Eof());
    EXPECT_EQ(stream.Read(read, 5), 5);
    EXPECT_EQ(std::string(read, 5), "hello");
    stream.Seek(2, MStream::SeekOrigin::Current); // forward by reading
    // 5 bytes read and 2 skipped give 7, the offset of the word after the comma and space.
    EXPECT_EQ(stream.GetPosition(), 7);
    EXPECT_EQ(stream.Read(read, 3), 3);
    EXPECT_EQ(std::string(read, 3), "com");
}

TEST(MZLibStream, AnUnfinishedCompressorRefusesToCloseButDiesQuietly)
{
    MMemoryStream memory;
    {
        MZLibStream stream;
        stream.Reset(&memory, 1, 100);
        stream.Write("abc", 3);
        EXPECT_TRUE(ThrowsMException([&] { stream.Close(); }, u"ZLIB stream has not been terminated.", 256));
        EXPECT_TRUE(ThrowsMException([&] { stream.Reset(nullptr, 0, 100); },
                                     u"ZLIB stream has not been terminated.", 256));
        // The refused calls leave the stream as it was, and the position counts the 3 uncompressed
        // bytes. Leaving the scope then destroys the unfinished compressor, which must not throw.
        EXPECT_EQ(stream.GetPosition(), 3);
    }
    MZLibStream finished;
    finished.Reset(&memory, 1, 100);
    // Finalize is what permits the close, even when nothing was written.
    finished.Finalize();
    finished.Close();
    EXPECT_EQ(finished.GetStream(), nullptr);
}

TEST(MZLibStream, DeletesAnOwnedInnerStream)
{
    // A leak here shows under the address sanitizer.
    MZLibStream stream;
    stream.Reset(new MMemoryStream, 1, 100);
    // From here the stream deletes the memory stream in its destructor, so nothing else may free
    // it.
    stream.ownsInner = 1;
    stream.Write("abc", 3);
    stream.Finalize();
}

TEST(MZLibStream, ScrambledDataReadsBackOnlyThroughTheScrambleFlag)
{
    ExpectScrambledRoundTrip<MZLibStream>(100);
}

} // namespace
