/*
 * Checks how MStreamWriter lays out numbers and when its buffer goes out to the stream. Small
 * writes collect in the buffer, and a write that would fill it, a Flush or the end of the writer
 * sends them on. RecordingStream keeps both the bytes and the size of each write, so the tests can
 * tell what was sent from how it was grouped.
 */
#include "kernel/MStreamWriter.h"

#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(MStreamWriter, StoresNumbersLittleEndian)
{
    RecordingStream stream;
    {
        // The inner scope ends the writer before the bytes are checked, because its destructor
        // sends the buffer.
        MStreamWriter writer(stream);
        writer.WriteByte(0xAB);
        writer.WriteValue<int8_t>(-2);
        writer.WriteValue<int16_t>(0x0102);
        writer.WriteValue<int32_t>(-1);
        writer.WriteValue<int64_t>(0x0102030405060708);
        writer.WriteValue(1.0f);
        writer.WriteValue(-2.0);
        EXPECT_TRUE(stream.bytes.empty()); // still in the buffer
    }
    // The s suffix keeps the zero bytes. 1.0f has the bits 0x3F800000 and so ends in 80 3F.
    EXPECT_EQ(stream.bytes, "\xAB\xFE\x02\x01\xFF\xFF\xFF\xFF\x08\x07\x06\x05\x04\x03\x02\x01"
                            "\x00\x00\x80\x3F\x00\x00\x00\x00\x00\x00\x00\xC0"s);
    EXPECT_EQ(stream.writes.size(), 1u);
}

TEST(MStreamWriter, WritesOutBeforeAFieldThatWouldFillTheBuffer)
{
    RecordingStream stream;
    MStreamWriter writer(stream, 16);
    for (int i = 0; i < 12; ++i)
        writer.WriteByte(static_cast<uint8_t>(i));
    writer.WriteValue<int32_t>(0x11223344); // position 12 >= 16 - 4: the 12 bytes go first
    EXPECT_EQ(stream.writes, (std::vector<long long>{12}));
    // Just the integer's four bytes are left; the earlier twelve have gone out.
    EXPECT_EQ(writer.GetBufferedCount(), 4);
    writer.Flush();
    EXPECT_EQ(stream.bytes.size(), 16u);
}

TEST(MStreamWriter, SendsLongRunsStraightToTheStream)
{
    RecordingStream stream;
    MStreamWriter writer(stream, 16);
    writer.WriteBytes("abc", 3);
    writer.WriteBytes("0123456789ab", 12); // 3 + 12 < 16: buffered
    EXPECT_TRUE(stream.writes.empty());
    writer.WriteBytes("x", 1); // 15 + 1 reaches the capacity: buffered bytes, then the run
    EXPECT_EQ(stream.writes, (std::vector<long long>{15, 1}));
    EXPECT_EQ(stream.bytes, "abc0123456789abx");
    writer.WriteBytes("", 0);
    EXPECT_EQ(writer.GetBufferedCount(), 0);
}

TEST(MStreamWriter, StreamFailuresReachFlushButNotTheDestructor)
{
    RecordingStream stream(/*failAfter=*/2);
    {
        MStreamWriter writer(stream);
        writer.WriteBytes("abc", 3);
        EXPECT_TRUE(ThrowsMException([&] { writer.Flush(); }, u"disk full", 256));
        // A failed Flush keeps the bytes, so a later one can retry.
        EXPECT_EQ(writer.GetBufferedCount(), 3);
    } // the destructor tries again and drops the failure
    EXPECT_TRUE(stream.bytes.empty());
}

} // namespace
