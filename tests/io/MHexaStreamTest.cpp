/*
 * Checks that MHexaStream turns bytes into hexadecimal text on an inner stream and back. Its own
 * size and position count bytes while the inner stream counts characters, two for each byte. The
 * inner streams are a memory stream, one that delivers little at a time, and none.
 */
#include "io/MHexaStream.h"

#include "io/MMemoryStream.h"
#include "tests/io/TestCompression.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MHexaStream, WritesAndReadsBackBytesAsHexadecimalText)
{
    MMemoryStream memory;
    MHexaStream hexa(&memory);
    const unsigned char bytes[] = {1, 171};
    hexa.Write(bytes, 2);
    // 171 is 0xAB: the high digit comes first and letters are upper case.
    EXPECT_EQ(Contents(memory), "01AB");
    EXPECT_EQ(hexa.GetSize(), 2);
    EXPECT_EQ(hexa.GetPosition(), 2);

    hexa.Seek(0, MStream::SeekOrigin::Start);
    unsigned char read[4] = {};
    EXPECT_EQ(hexa.Read(read, 4), 2);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], 171);
    EXPECT_TRUE(hexa.Eof());

    hexa.Seek(-1, MStream::SeekOrigin::End);
    // One byte back from the end is two characters: 4 - 2 = 2 inside, 2 - 1 = 1 outside.
    EXPECT_EQ(memory.GetPosition(), 2);
    EXPECT_EQ(hexa.GetPosition(), 1);
}

TEST(MHexaStream, LongDataAgreesWithBasenc)
{
    const std::string bytes = RandomBytes(1000, 21);
    MMemoryStream memory;
    MHexaStream hexa(&memory);
    hexa.Write(bytes.data(), 1000);
    EXPECT_EQ(Contents(memory), RunTool("basenc --base16 -w0", bytes));

    // Read back through an inner stream that delivers 7 characters at a time.
    ChunkedStream chunked(Contents(memory), 7);
    // Seven is odd, so some bytes have their two digits split between inner reads.
    MHexaStream reader(&chunked);
    std::string read(1000, '\0');
    EXPECT_EQ(reader.Read(read.data(), 1000), 1000);
    EXPECT_EQ(read, bytes);
}

TEST(MHexaStream, ReadsEitherCaseDropsAnOddLastCharacterAndRejectsOthers)
{
    ChunkedStream lower("0aff7");
    MHexaStream hexa(&lower);
    unsigned char read[4] = {};
    // Five characters give the pairs 0a and ff; the lone 7 is dropped without an error.
    EXPECT_EQ(hexa.Read(read, 4), 2);
    EXPECT_EQ(read[0], 0x0A);
    EXPECT_EQ(read[1], 0xFF);

    ChunkedStream bad("0A0G");
    MHexaStream badHexa(&bad);
    EXPECT_TRUE(ThrowsMException([&] { badHexa.Read(read, 4); },
                                 u"Invalid character to be converted to a number.", 0));
}

TEST(MHexaStream, ForwardsFlushAndEofOnlyWithAnInnerStream)
{
    MHexaStream closed(nullptr);
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_TRUE(ThrowsMException([&] { closed.Eof(); }, u"The dispatch stream has no inner stream.", 258));
    MMemoryStream memory;
    MHexaStream hexa(&memory);
    EXPECT_TRUE(hexa.IsOpen());
    hexa.Flush();
    EXPECT_TRUE(hexa.Eof());
}

} // namespace
