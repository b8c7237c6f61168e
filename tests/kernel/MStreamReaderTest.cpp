#include "kernel/MStreamReader.h"

#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MStreamReader, DeliversEveryByteAcrossRefillsThenRunsDry)
{
    const std::string bytes = RandomBytes(2500, 11);
    for (const long long perRead : {1LL << 40, 333LL}) {
        SCOPED_TRACE(perRead);
        ChunkedStream stream(bytes, perRead);
        MStreamReader reader(stream);
        std::string read;
        for (size_t i = 0; i < bytes.size(); ++i)
            read.push_back(static_cast<char>(reader.ReadByte()));
        EXPECT_EQ(read, bytes);
        EXPECT_TRUE(ThrowsMException([&] { reader.ReadByte(); }, u"No more data in source stream.", 256));
    }
    ChunkedStream stream(bytes);
    MStreamReader reader(stream);
    reader.ReadByte();
    EXPECT_EQ(stream.readCount, 1);
    EXPECT_EQ(stream.GetPosition(), 1024); // reads ahead one buffer
}

TEST(MStreamReader, ReadsLittleEndianUnitsAndNeverAnOddLastByte)
{
    // Reads of 3 bytes leave single bytes behind at every other refill.
    ChunkedStream stream("\x01\x02\x03\x04\x05\x06\x07", 3);
    MStreamReader reader(stream, 4);
    EXPECT_EQ(reader.ReadUInt16(), 0x0201);
    EXPECT_EQ(reader.ReadUInt16(), 0x0403);
    EXPECT_EQ(reader.ReadUInt16(), 0x0605);
    EXPECT_TRUE(ThrowsMException([&] { reader.ReadUInt16(); }, u"No more data in source stream.", 256));
}

TEST(MStreamReader, MixesBytesAndUnits)
{
    ChunkedStream stream("\x01\x02\x03\x04", 1);
    MStreamReader reader(stream, 2);
    EXPECT_EQ(reader.ReadByte(), 1);
    EXPECT_EQ(reader.ReadUInt16(), 0x0302);
    EXPECT_EQ(reader.ReadByte(), 4);
}

} // namespace
