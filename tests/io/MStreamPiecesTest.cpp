#include "io/MStreamPieces.h"

#include "kernel/MException.h"
#include "tests/io/TestPieceRing.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

constexpr long long kPiece = MPieceRing::kPieceSize;

std::string RandomText(long long size)
{
    std::mt19937 random(7);
    std::string text(static_cast<size_t>(size), '\0');
    for (char& c : text)
        c = static_cast<char>('a' + random() % 26);
    return text;
}

/// Reads like ChunkedStream, and fails once a read reaches failAt.
class FailingStream : public ChunkedStream
{
public:
    FailingStream(std::string bytes, long long failAt)
        : ChunkedStream(std::move(bytes), 3000), mFailAt(failAt)
    {}

    long long Read(void* data, long long count) override
    {
        if (GetPosition() + count > mFailAt)
            throw MException("", "Error reading from file \"cut.mbx\".", 256);
        return ChunkedStream::Read(data, count);
    }

private:
    long long mFailAt;
};

} // namespace

// Sizes at the pieces' ends and past the ring, read whole and a few bytes per read.
TEST(MStreamPieces, ThreadsReadTheRestOfAStreamPieceByPiece)
{
    const std::string text = RandomText(5 * kPiece + 17);
    for (const long long size : {0LL, 1LL, kPiece - 1, kPiece, kPiece + 1, 4 * kPiece, 5 * kPiece + 17}) {
        for (const long long perRead : {1LL << 40, 3000LL}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(perRead) + " per read");
            ChunkedStream stream("head" + text.substr(0, static_cast<size_t>(size)), perRead);
            char head[4];
            ASSERT_EQ(stream.Read(head, 4), 4);
            MStreamPieces pieces(stream);
            EXPECT_TRUE(TakeAllPieces(pieces) == text.substr(0, static_cast<size_t>(size)));
            EXPECT_TRUE(pieces.Finish());
            EXPECT_EQ(stream.GetPosition(), stream.GetSize());
        }
    }
}

// A failing read ends the pieces: those before it are handed out, then the caller gets the
// read's own error, from Next and from Finish alike.
TEST(MStreamPieces, ThreadsHandTheReadErrorToTheCaller)
{
    const std::string text = RandomText(5 * kPiece);
    for (const long long failAt : {0LL, kPiece / 2, kPiece, 3 * kPiece + 5}) {
        SCOPED_TRACE(failAt);
        FailingStream stream(text, failAt);
        MStreamPieces pieces(stream);
        std::string joined;
        EXPECT_TRUE(ThrowsMException(
            [&] {
                for (MPieceRing::Piece piece = pieces.Next(); piece.data != nullptr; piece = pieces.Next())
                    joined.append(reinterpret_cast<const char*>(piece.data), static_cast<size_t>(piece.size));
            },
            u"Error reading from file \"cut.mbx\".", 256));
        EXPECT_EQ(static_cast<long long>(joined.size()), failAt / kPiece * kPiece);
        EXPECT_TRUE(joined == text.substr(0, joined.size()));
        EXPECT_TRUE(ThrowsMException([&] { pieces.Finish(); }, u"Error reading from file \"cut.mbx\".", 256));
    }
}
