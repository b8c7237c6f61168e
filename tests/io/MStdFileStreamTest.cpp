/*
 * Exercises a file stream on real files in a fresh folder, with the helpers WriteBytes and
 * ReadBytes preparing and checking the disk contents apart from the stream. The mode sets build on
 * one another, from read to read-write to create. The cases cover replacing a file, cutting one at
 * the current position, and the errors and state left by failed opens.
 */
#include "io/MStdFileStream.h"

#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const MSet<unsigned char> kModeRead = MFileMode::Read;
const MSet<unsigned char> kModeReadWrite = kModeRead.With(MFileMode::Write);
const MSet<unsigned char> kModeCreate = kModeReadWrite.With(MFileMode::Create);

TEST(MStdFileStream, CreateReplacesAndReadsBack)
{
    const std::string path = FreshFolder() + "/std ü \"q\" $(x)";
    WriteBytes(path, "old content that is longer");
    MStdFileStream stream;
    stream.Open(Utf8(path), kModeCreate);
    stream.Write("hello", 5);
    stream.Flush();
    // The stream is still open here, so the flush has to come before the file is read by path.
    EXPECT_EQ(ReadBytes(path), "hello");
    stream.Seek(1, MStream::SeekOrigin::Start);
    char bytes[8] = {};
    // Eight bytes are asked for at offset 1 of a 5-byte file, so 4 arrive, and the zeroed array
    // ends the text.
    EXPECT_EQ(stream.Read(bytes, 8), 4);
    EXPECT_EQ(std::string(bytes), "ello");
    EXPECT_EQ(stream.GetSize(), 5);
    EXPECT_EQ(stream.GetPosition(), 5);
}

TEST(MStdFileStream, TruncateLeavesTheStreamReadOnly)
{
    const std::string path = FreshFolder() + "/f";
    WriteBytes(path, "0123456789");
    MStdFileStream stream;
    stream.Open(Utf8(path), kModeReadWrite);
    stream.Seek(4, MStream::SeekOrigin::Start);
    stream.Truncate();
    EXPECT_EQ(ReadBytes(path), "0123");
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_THROW(stream.Write("x", 1), MException);
}

TEST(MStdFileStream, OpenFailures)
{
    const std::string missing = FreshFolder() + "/missing";
    MStdFileStream stream;
    EXPECT_TRUE(ThrowsMException([&] { stream.Open("", kModeRead); },
                                 u"Empty filename cannot be created. This is an internal error.", 0));
    EXPECT_TRUE(
        Throws([&] { stream.Open(Utf8(missing), kModeRead); },
               "File \"" + missing +
                   "\" could not be opened. Make sure that it exists.\nError: \"No such file or directory\".",
               257));
    // Neither read nor write: the C library refuses the empty mode.
    WriteBytes(missing, "x");
    EXPECT_THROW(stream.Open(Utf8(missing), MSet<unsigned char>()), MException);
    EXPECT_FALSE(stream.IsOpen());
    // The refused open left no file behind, so even asking for the position raises an error.
    EXPECT_TRUE(ThrowsMException([&] { stream.GetPosition(); }, u"File stream is not initialized.", 258));
}

} // namespace
