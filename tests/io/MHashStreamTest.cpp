/*
 * Feeds a small MHashStream subclass to see how the base cuts written bytes into blocks. A full
 * block reaches HashBuffer during Write, a shorter rest waits for Finalize to pad it with zeros,
 * and Reset drops it. The subclass records the blocks it gets, so the tests compare the cutting
 * itself and not only a sum.
 */
#include "io/MHashStream.h"

#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

namespace {

// Sums each block's bytes; the block size is set only when asked.
class SumStream final : public MHashStream
{
public:
    explicit SumStream(long long blockSize)
    {
        // Zero leaves the base without a block size, the state in which Write is expected to
        // throw.
        if (blockSize > 0)
            SetBlockSize(blockSize);
    }
    void WriteHash(MStream& target) override { target.Write(&sum, sizeof sum); }
    int GetHashSize() override { return sizeof sum; }
    void HashBuffer(void* block) override
    {
        // The explicit length keeps padding zeros in the string and ties this class to 4-byte
        // blocks.
        blocks.push_back(std::string(static_cast<const char*>(block), 4));
        for (int i = 0; i < 4; ++i)
            sum += static_cast<const unsigned char*>(block)[i];
    }

    unsigned sum = 0;
    std::vector<std::string> blocks;
};

TEST(MHashStream, HashesFullBlocksAndZeroPadsTheLastAtFinalize)
{
    SumStream stream(4);
    stream.Write("abcdef", 6);
    EXPECT_EQ(stream.blocks, std::vector<std::string>{"abcd"});
    stream.Finalize();
    EXPECT_EQ(stream.blocks, (std::vector<std::string>{"abcd", std::string("ef\0\0", 4)}));
    stream.Finalize(); // nothing waits
    EXPECT_EQ(stream.blocks.size(), 2u);
    stream.Write("xy", 2);
    stream.Reset();
    stream.Finalize();
    EXPECT_EQ(stream.blocks.size(), 2u);
}

TEST(MHashStream, RefusesBytesWithoutABlockSizeAndReading)
{
    SumStream stream(0);
    EXPECT_TRUE(ThrowsMException([&] { stream.Write("a", 1); },
                                 u"Cryptographic hash stream has not been initialized.", 0));
    char byte;
    EXPECT_TRUE(ThrowsMException([&] { stream.Read(&byte, 1); },
                                 u"Service \"read from stream\" is not implemented.", 1));
}

} // namespace
