/*
 * Tests a stream that shows a limited window of another stream, starting where the inner stream
 * stands when the window is opened. Reads, writes and permitted seeks move the inner position
 * along, so it equals the window's start plus the window's position. The fixture supplies an inner
 * stream at position 5, and most windows over it are 10 bytes long, covering inner bytes 5 to 14.
 * The remaining tests count live streams to check who deletes the inner one.
 */
#include "io/MSizeStream.h"

#include "io/MMemoryStream.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A memory stream over 30 bytes "0123456789ABCDEFGHIJKLMNOPQRST", standing at position 5.
class MSizeStreamWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The array also holds a terminating zero, so the count of 30 leaves it out.
        mInner.Write(kBytes, 30);
        mInner.Seek(5, MStream::SeekOrigin::Start);
    }

    static constexpr char kBytes[] = "0123456789ABCDEFGHIJKLMNOPQRST";
    MMemoryStream mInner;
};

TEST_F(MSizeStreamWindow, ReadsOnlyInsideTheWindow)
{
    MSizeStream window;
    // After the inner stream come the window's size, whether it may seek and whether it owns the
    // inner stream.
    window.Open(&mInner, 10, 1, 0);
    EXPECT_EQ(mInner.GetPosition(), 5); // not moved by opening
    EXPECT_EQ(window.GetStream(), &mInner);
    char bytes[21] = {};
    EXPECT_EQ(window.Read(bytes, 20), 10);
    EXPECT_STREQ(bytes, "56789ABCDE");
    EXPECT_TRUE(window.Eof());
    EXPECT_EQ(window.Read(bytes, 20), 0);
    EXPECT_EQ(mInner.GetPosition(), 15);
}

TEST_F(MSizeStreamWindow, WritesWhatFitsThenReportsTheOverflow)
{
    MSizeStream window;
    window.Open(&mInner, 10, 1, 0);
    // Ten of the twelve letters fit and are written before the exception, so "kl" is lost and the
    // inner bytes from 15 on, starting with "F", stay as they were.
    EXPECT_TRUE(ThrowsMException([&] { window.Write("abcdefghijkl", 12); },
                                 u"The stream cannot be written, because its size is out of range.", 256));
    EXPECT_EQ(window.GetPosition(), 10);
    EXPECT_TRUE(window.Eof());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mInner.GetData()), 30), "01234abcdefghijFGHIJKLMNOPQRST");
}

TEST_F(MSizeStreamWindow, SeekableWindowMovesTheInnerStream)
{
    MSizeStream window;
    window.Open(&mInner, 10, 1, 0);
    struct Case
    {
        long long offset;
        MStream::SeekOrigin origin;
        long long position;
    };
    // The cases build on each other: 3, 3 + 2 = 5, 10 - 1 = 9, then 9 - 100 clamped to 0. The
    // largest offset is clamped to the end at 10.
    const Case cases[] = {
        {3, MStream::SeekOrigin::Start, 3},          {2, MStream::SeekOrigin::Current, 5},
        {-1, MStream::SeekOrigin::End, 9},           {-100, MStream::SeekOrigin::Current, 0},
        {LLONG_MAX, MStream::SeekOrigin::Start, 10},
    };
    for (const auto& c : cases) {
        window.Seek(c.offset, c.origin);
        EXPECT_EQ(window.GetPosition(), c.position);
        EXPECT_EQ(mInner.GetPosition(), 5 + c.position);
    }
    EXPECT_TRUE(ThrowsMException([&] { window.Seek(0, static_cast<MStream::SeekOrigin>(7)); },
                                 u"Invalid seek origin.", 2));
    EXPECT_EQ(window.GetPosition(), 10);
}

TEST_F(MSizeStreamWindow, WindowWithoutSeekingOnlyStaysWhereItIs)
{
    MSizeStream window;
    window.Open(&mInner, 10, 0, 0);
    window.Seek(0, MStream::SeekOrigin::Start);
    window.Seek(0, static_cast<MStream::SeekOrigin>(9)); // the origin is not looked at
    // Position 4 lies inside the window, but reaching it would mean moving. Once four bytes have
    // been read, the same call succeeds because the window already stands there.
    EXPECT_TRUE(ThrowsMException([&] { window.Seek(4, MStream::SeekOrigin::Start); },
                                 u"Seeking operation is forbidden for the size-stream.", 256));
    EXPECT_EQ(mInner.GetPosition(), 5);
    char bytes[4];
    window.Read(bytes, 4);
    window.Seek(4, MStream::SeekOrigin::Start);
    EXPECT_EQ(window.GetPosition(), 4);
}

// Counts how many of its kind are alive.
struct CountedStream : MMemoryStream
{
    // A count above the expected value shows a leak, and one below it a stream deleted too early
    // or twice.
    CountedStream() { ++sAlive; }
    ~CountedStream() override { --sAlive; }
    static inline int sAlive = 0;
};

TEST(MSizeStream, DeletesAnOwnedInnerStreamAndForgetsABorrowedOne)
{
    {
        MSizeStream window;
        window.Open(new CountedStream, 0, 0, 1);
        EXPECT_EQ(CountedStream::sAlive, 1);
        window.Close();
        EXPECT_EQ(CountedStream::sAlive, 0);
        EXPECT_FALSE(window.IsOpen());
        EXPECT_TRUE(ThrowsMException([&] { window.Flush(); }, u"The size-stream is not open.", 258));

        window.Open(new CountedStream, 0, 0, 1);
        // Open must notice that it already owns this stream. Deleting the old one first would
        // leave the window with a dangling pointer and the count at 0.
        window.Open(window.GetStream(), 5, 0, 1); // reopened over the same owned stream
        EXPECT_EQ(CountedStream::sAlive, 1);
    }
    EXPECT_EQ(CountedStream::sAlive, 0);

    CountedStream borrowed;
    {
        MSizeStream window;
        window.Open(&borrowed, 0, 1, 0);
        EXPECT_TRUE(window.IsOpen());
    }
    // The one left alive is the borrowed stream itself, which the window's destructor must not
    // delete.
    EXPECT_EQ(CountedStream::sAlive, 1);
}

TEST(MSizeStream, RefusesANegativeSizeAndDeletesTheStreamHandedOver)
{
    MSizeStream window;
    // Ownership passes even when Open throws. The caller keeps no pointer to the new stream, so it
    // would leak if Open did not delete it.
    EXPECT_TRUE(ThrowsMException([&] { window.Open(new CountedStream, -1, 0, 1); },
                                 u"Trying to open a size-stream of negative size.", 0));
    EXPECT_EQ(CountedStream::sAlive, 0);
    EXPECT_FALSE(window.IsOpen());
}

} // namespace
