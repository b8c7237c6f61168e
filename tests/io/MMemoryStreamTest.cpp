/*
 * Exercises a growable byte buffer whose reads and writes share one position: how its block grows,
 * how seeks are clamped, how lines are cut and how a block is attached or given away. Most tests
 * load data through Fill, which leaves the position behind the written bytes, so they seek back to
 * the start before reading. Refused calls are followed by checks that content and position are
 * unchanged. The out-of-memory cases depend on the sanitizer option set by the last function.
 */
#include "io/MMemoryStream.h"

#include "tests/io/TestCompression.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>

namespace {

using namespace std::string_literals;

// Writes at the current position, so after a seek it overwrites data instead of appending.
void Fill(MMemoryStream& stream, const std::string& bytes)
{
    stream.Write(bytes.data(), static_cast<long long>(bytes.size()));
}

TEST(MMemoryStream, AllocatesExactlyFirstThenToPowersOfTwo)
{
    MMemoryStream stream;
    Fill(stream, "abcde");
    // The first block is exactly 5 bytes. The sixth byte rounds it up to 8, bytes seven and eight
    // fit, and the ninth moves it to 16.
    EXPECT_EQ(stream.GetBlock().size, 5);
    Fill(stream, "f");
    EXPECT_EQ(stream.GetBlock().size, 8);
    Fill(stream, "gh");
    EXPECT_EQ(stream.GetBlock().size, 8);
    Fill(stream, "i");
    EXPECT_EQ(stream.GetBlock().size, 16);
    EXPECT_EQ(Contents(stream), "abcdefghi");
    EXPECT_EQ(stream.GetPosition(), 9);
}

TEST(MMemoryStream, ReadsUpToTheSize)
{
    MMemoryStream empty;
    char byte;
    EXPECT_EQ(empty.Read(&byte, 1), 0);
    EXPECT_TRUE(empty.Eof());

    MMemoryStream stream;
    Fill(stream, "hello");
    stream.Seek(1, MStream::SeekOrigin::Start);
    char bytes[10] = {};
    // Four of the five bytes remain after position 1, so a request for ten is cut to 4. The
    // zero-filled array supplies the terminator that the string comparison needs.
    EXPECT_EQ(stream.Read(bytes, 10), 4);
    EXPECT_STREQ(bytes, "ello");
    EXPECT_TRUE(stream.Eof());
    EXPECT_EQ(stream.Read(bytes, 10), 0);
}

TEST(MMemoryStream, WritesInsideAndBeyondTheData)
{
    MMemoryStream stream;
    Fill(stream, "xy");
    stream.Seek(1, MStream::SeekOrigin::Start);
    // Starting at 1, the three bytes replace "y" and extend the data to 1 + 3 = 4.
    Fill(stream, "abc");
    EXPECT_EQ(Contents(stream), "xabc");
    EXPECT_EQ(stream.GetSize(), 4);

    // A source inside the block survives the block's reallocation.
    MMemoryStream self;
    Fill(self, "0123456789");
    // Each pass appends the whole stream to itself, 10 bytes doubled five times to 320. The source
    // pointer lies in the block that has to grow, so the old bytes must stay readable until they
    // are copied.
    for (int i = 0; i < 5; ++i)
        self.Write(self.GetData(), self.GetSize());
    EXPECT_EQ(self.GetSize(), 320);
    EXPECT_EQ(Contents(self).substr(300), "01234567890123456789");
}

TEST(MMemoryStream, SeeksFromEachOriginClampedToTheData)
{
    MMemoryStream stream;
    Fill(stream, "abcd");
    struct Case
    {
        long long offset;
        MStream::SeekOrigin origin;
        long long position;
    };
    const Case cases[] = {
        {2, MStream::SeekOrigin::Start, 2},       {1, MStream::SeekOrigin::Current, 3},
        {-5, MStream::SeekOrigin::Current, 0},    {10, MStream::SeekOrigin::End, 4},
        {-1, MStream::SeekOrigin::End, 3},        {LLONG_MAX, MStream::SeekOrigin::Current, 4},
        {LLONG_MIN, MStream::SeekOrigin::End, 0},
    };
    // The cases share one stream, so each Current case starts where the one before ended: 2, then
    // 2 + 1 = 3, then 3 - 5 clamped to 0. LLONG_MAX is added at position 3, where a plain sum
    // would overflow.
    for (const auto& c : cases) {
        stream.Seek(c.offset, c.origin);
        EXPECT_EQ(stream.GetPosition(), c.position);
    }
    EXPECT_TRUE(ThrowsMException([&] { stream.Seek(0, static_cast<MStream::SeekOrigin>(-1)); },
                                 u"Invalid seek origin.", 2));
    EXPECT_EQ(stream.GetPosition(), 0);
}

TEST(MMemoryStream, SetSizeGrowsButNeverShrinksTheBlock)
{
    MMemoryStream stream;
    Fill(stream, "0123456789");
    stream.Seek(7, MStream::SeekOrigin::Start);
    // Shrinking pulls the position from 7 back to the new end at 2, but the 10-byte block stays.
    stream.SetSize(2);
    EXPECT_EQ(stream.GetSize(), 2);
    EXPECT_EQ(stream.GetPosition(), 2);
    EXPECT_EQ(stream.GetBlock().size, 10);

    // Eleven bytes no longer fit in the block of 10, so it grows to 16. The position is still
    // inside the data and does not move.
    stream.SetSize(11);
    EXPECT_EQ(stream.GetBlock().size, 16);
    EXPECT_EQ(stream.GetPosition(), 2);
    EXPECT_EQ(Contents(stream).substr(0, 10), "0123456789"); // grown bytes keep the old content
}

TEST(MMemoryStream, RefusesNegativeCountsAndImpossibleSizes)
{
    MMemoryStream stream;
    Fill(stream, "abc");
    char byte;
    EXPECT_TRUE(
        ThrowsMException([&] { stream.Write("x", -1); }, u"Trying to write a block of negative size.", 0));
    EXPECT_TRUE(
        ThrowsMException([&] { stream.Read(&byte, -1); }, u"Trying to read a block of negative size.", 0));
    EXPECT_TRUE(ThrowsMException([&] { stream.ReadLineToBuffer(&byte, -1); },
                                 u"Trying to read a string of negative size.", 0));
    EXPECT_TRUE(ThrowsMException([&] { stream.SetSize(-1); }, u"Trying to set a negative stream size.", 0));
    EXPECT_THROW(stream.SetSize(LLONG_MAX / 2), std::bad_alloc);
    // The end position must be checked before the source is read, because "x" has nowhere near
    // that many bytes.
    EXPECT_THROW(stream.Write("x", LLONG_MAX), std::bad_alloc); // position + count overflows
    EXPECT_EQ(Contents(stream), "abc");
    EXPECT_EQ(stream.GetPosition(), 3);
}

TEST(MMemoryStream, ReadLineToBufferKeepsZeroBytesAndEndsOnlyAtLineFeeds)
{
    struct Step
    {
        // The result is 0 for a line ended by a line feed or by the end of the data, 1 when the
        // buffer filled first, and 2 when nothing was left to read.
        std::string line;
        int result;
        long long position;
    };
    struct Case
    {
        std::string input;
        long long bufferSize;
        std::vector<Step> steps;
    };
    // A buffer of 4 holds three characters and the terminator, so "abcdefg" comes out as "abc",
    // "def" and "g". With "abc\r\n" the buffer is full before the line end is seen, so the next
    // call returns an empty line and moves from 3 to 5.
    const Case cases[] = {
        {"a\r\nb", 10, {{"a", 0, 3}, {"b", 0, 4}, {"", 2, 4}}},
        {"x\0y\n"s, 10, {{"x", 0, 4}, {"", 2, 4}}}, // the zero byte is stored: the text ends there
        {"abcdefg\n", 4, {{"abc", 1, 3}, {"def", 1, 6}, {"g", 0, 8}}},
        {"abc\r\n", 4, {{"abc", 1, 3}, {"", 0, 5}}},
        {"ab", 1, {{"", 1, 0}}},
        {"\r", 10, {{"", 0, 1}, {"", 2, 1}}},
        {"", 10, {{"", 2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        MMemoryStream stream;
        Fill(stream, c.input);
        stream.Seek(0, MStream::SeekOrigin::Start);
        for (const auto& step : c.steps) {
            // The '#' filling makes a missing terminator show up in the comparison instead of
            // being hidden by zero bytes.
            std::vector<char> buffer(static_cast<size_t>(c.bufferSize), '#');
            EXPECT_EQ(stream.ReadLineToBuffer(buffer.data(), c.bufferSize), step.result);
            EXPECT_EQ(std::string(buffer.data()), step.line);
            EXPECT_EQ(stream.GetPosition(), step.position);
        }
    }
}

TEST(MMemoryStream, ReadsLinesThroughTheBaseReader)
{
    MMemoryStream stream;
    // The 300-character line does not fit in one 256-byte piece, so the reader has to join pieces.
    // The last line has no line feed and still counts as a line; only the read after it reports
    // the end.
    Fill(stream, "one\r\n" + std::string(300, 'z') + "\nlast");
    stream.Seek(0, MStream::SeekOrigin::Start);
    EXPECT_EQ(ToU16(stream.ReadLine(0)), u"one");
    EXPECT_EQ(stream.ReadLine(0).GetLength(), 300);
    EXPECT_EQ(ToU16(stream.ReadLine(0)), u"last");
    MStringT<60> line;
    EXPECT_FALSE(stream.ReadLine(line, 0));

    // A two-byte character straddling the reader's 256-byte pieces decodes whole.
    MMemoryStream utf8;
    // The letters put 0xC3 at offset 254 and 0xA9 at 255, so a piece of 255 characters and a
    // terminator ends between the two. Decoding piece by piece would break the character.
    Fill(utf8, std::string(254, 'x') + "\xC3\xA9y\n");
    utf8.Seek(0, MStream::SeekOrigin::Start);
    EXPECT_EQ(ToU16(utf8.ReadLine(1)), std::u16string(254, u'x') + u"\u00E9y");
}

TEST(MMemoryStream, UsesAnAttachedBlockInPlaceWithoutEverGrowingIt)
{
    char foreign[] = "abcdef";
    MMemoryStream stream;
    Fill(stream, "owned"); // freed by Attach
    stream.Attach(foreign, 6);
    EXPECT_EQ(stream.GetSize(), 6);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.GetData(), reinterpret_cast<unsigned char*>(foreign));

    stream.Seek(2, MStream::SeekOrigin::Start);
    Fill(stream, "XY");
    EXPECT_STREQ(foreign, "abXYef");
    // Position 4 plus 3 bytes passes the end at 6. The write is refused as a whole, and even the
    // two bytes that would fit are not stored.
    EXPECT_TRUE(ThrowsMException([&] { Fill(stream, "123"); },
                                 u"The stream cannot be written, because its size is out of range.", 256));
    EXPECT_STREQ(foreign, "abXYef");
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_THROW(stream.SetSize(7), MException);
    stream.SetSize(3);
    EXPECT_EQ(stream.GetSize(), 3);

    // Clear lets go of the attached array without freeing it, which matters because the array
    // lives on the stack. Later writes go to a new block and leave it unchanged.
    stream.Clear();
    EXPECT_EQ(stream.GetData(), nullptr);
    EXPECT_EQ(stream.GetSize(), 0);
    Fill(stream, "new"); // an owned block again
    EXPECT_EQ(Contents(stream), "new");
    EXPECT_STREQ(foreign, "abXYef");
}

TEST(MMemoryStream, HandsItsBlockOver)
{
    MMemoryStream stream;
    Fill(stream, "payload");
    // The block leaves the stream together with its ownership, so the stream is empty and has to
    // allocate again for the next write. The text is compared by its length of 7, as the block has
    // no terminator.
    const MBuffer block = stream.TakeBlock();
    EXPECT_TRUE(block.IsOwning());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data), 7), "payload");
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.GetData(), nullptr);
    Fill(stream, "again");
    EXPECT_EQ(Contents(stream), "again");
}

} // namespace

// Huge requests must come back as null from malloc so that the failure paths can be tested
// under AddressSanitizer, which would otherwise stop the program.
extern "C" const char* __asan_default_options()
{
    // The AddressSanitizer runtime finds this function by its exact name, hence the C linkage.
    return "allocator_may_return_null=1";
}
