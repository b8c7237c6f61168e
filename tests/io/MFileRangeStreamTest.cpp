/*
 * Checks a stream that shows one window of an open file as if it were the whole. The fixture
 * writes 200000 random bytes and keeps the descriptor that the tests hand to Open, together with
 * the window's start and length and whether blocks grow. Positions count from the window's start.
 */
#include "io/MFileRangeStream.h"

#include "tests/io/TestSandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class MFileRangeStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        path = FreshFolder() + "/range ü";
        bytes = RandomBytes(200000, 3);
        WriteBytes(path, bytes);
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, when there may be no
        // descriptor to close.
        if (descriptor >= 0)
            close(descriptor);
    }
    std::string path, bytes;
    int descriptor = -1;
};

TEST_F(MFileRangeStreamTest, ReadsTheWindowInGrowingBlocks)
{
    MFileRangeStream stream;
    stream.Open(descriptor, 1000, 150000, Utf8(path), true);
    std::vector<char> block(1 << 20);
    std::vector<long long> sizes;
    std::string read;
    // Each request is for 1 MiB, so the sizes collected are the stream's own choice. The first
    // three blocks add up to 114688, which leaves 35312 of the 150000.
    for (long long got; (got = stream.Read(block.data(), static_cast<long long>(block.size()))) > 0;) {
        sizes.push_back(got);
        read.append(block.data(), static_cast<size_t>(got));
    }
    // Doubling from 16 KiB, the last block cut at the window's end.
    EXPECT_EQ(sizes, (std::vector<long long>{16384, 32768, 65536, 35312}));
    EXPECT_EQ(read, bytes.substr(1000, 150000));
    EXPECT_TRUE(stream.Eof());

    // Small requests stay small; seeks clamp to the window.
    stream.Seek(-10, MStream::SeekOrigin::End);
    EXPECT_EQ(stream.Read(block.data(), 100), 10);
    // The window ends at 1000 + 150000 = 151000 in the file, so its last ten bytes begin at
    // 150990.
    EXPECT_EQ(std::string(block.data(), 10), bytes.substr(150990, 10));
    stream.Seek(-5, MStream::SeekOrigin::Start);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.Read(block.data(), 3), 3);
    EXPECT_EQ(std::string(block.data(), 3), bytes.substr(1000, 3));

    // Not growing: whole requests.
    stream.Open(descriptor, 1000, 150000, Utf8(path), false);
    EXPECT_EQ(stream.Read(block.data(), 100000), 100000);
    EXPECT_EQ(stream.Read(block.data(), 100000), 50000);
    EXPECT_EQ(std::string(block.data(), 50000), bytes.substr(101000, 50000));

    stream.Close();
    EXPECT_TRUE(ThrowsMException([&] { stream.Read(block.data(), 1); },
                                 u"Service \"read from stream\" is not implemented.", 1));
}

TEST_F(MFileRangeStreamTest, AFileCutShorterThanTheWindowRaisesAnError)
{
    MFileRangeStream stream;
    stream.Open(descriptor, 0, 200000, Utf8(path), true);
    // Cut after Open, so the stream still counts on 200000 bytes. The first block of 16384 fits
    // into the 20000 left; the second finds only 3616 and must throw instead of returning a short
    // block.
    ASSERT_EQ(truncate(path.c_str(), 20000), 0);
    std::vector<char> block(1 << 20);
    EXPECT_EQ(stream.Read(block.data(), static_cast<long long>(block.size())), 16384);
    EXPECT_TRUE(Throws([&] { stream.Read(block.data(), static_cast<long long>(block.size())); },
                       "Error reading from file \"" + path + "\". No data available", 256));
}

} // namespace
