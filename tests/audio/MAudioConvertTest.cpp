/*
 * Feeds raw interleaved bytes to Convert and compares the floats that arrive in the channels.
 * After the data and its size in bytes, the arguments give the bits per sample, the channels to
 * read, the float flag, the channels to skip in each frame and the first frame to write. Fixed
 * values pin down the scaling, random bytes show that the channel layouts agree, and the remaining
 * tests cover incomplete frames, writing at an offset and widths that are refused.
 */
#include "audio/MAudioBuffer.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct ValueCase
{
    std::string bytes;
    int bits;
    char isFloat;
    std::vector<float> expected;
};

// Takes ints because bytes such as 0x80 and 0xFF would be narrowing errors in a braced list of
// signed char.
std::string Of(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// Copies the value in the machine's own byte order, whereas the tables spell their bytes lowest
// first; the two agree on a little-endian machine.
template <class T>
std::string BytesOf(T value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Dividing by the highest positive value maps it to exactly 1, which puts the lowest value
// slightly beyond -1.
constexpr float k16 = 1.0f / 32767.0f;
constexpr float k24 = 1.0f / 8388607.0f;

} // namespace

TEST(MAudioBufferConvert, ValueTable)
{
    // In the 24-bit row, 00 00 80 is -8388608 and FF FF 7F is 8388607. The last two rows show
    // 64-bit floats limited to -100 .. 100.
    const ValueCase cases[] = {
        {Of({0x00, 0x80, 0xFF, 0x7F}), 16, 0, {-32768 * k16, 1.0f}},
        {Of({0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}), 24, 0, {-8388608 * k24, 1.0f}},
        // Unsigned bytes centre on 128 and stay within -1 .. 1.
        {Of({0x00, 0x7F, 0x80, 0xFF}), 8, 0, {-1.0f, -1.0f / 128, 0.0f, 127.0f / 128}},
        {Of({0x00, 0x80, 0xFF}), 8, 1, {-1.0f, 0.0f, 127.0f / 128}}, // the flag means nothing at 8 bits
        {BytesOf<int32_t>(2147483647), 32, 0, {1.0f}},
        {BytesOf<int32_t>(-1073741824), 32, 0, {static_cast<float>(-1073741824 * (1 / 2147483647.0))}},
        {BytesOf<float>(0.375f), 32, 1, {0.375f}},
        {BytesOf<int64_t>(INT64_MIN), 64, 0, {-1.0f}},
        {BytesOf<double>(0.125), 64, 1, {0.125f}},
        {BytesOf<double>(1000.0), 64, 1, {100.0f}},
        {BytesOf<double>(-1e300), 64, 1, {-100.0f}},
    };
    for (const ValueCase& c : cases) {
        // int{} makes the flag print as a number; streamed as a char it would be an unprintable
        // character.
        SCOPED_TRACE(testing::Message() << c.bits << " bits, float " << int{c.isFloat});
        MAudioBuffer buffer;
        std::string bytes = c.bytes;
        buffer.Convert(bytes.data(), static_cast<int>(bytes.size()), c.bits, 1, c.isFloat, 0, 0);
        ASSERT_EQ(buffer.GetLength(), static_cast<int>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(buffer.GetChannel(0)[i], c.expected[i]) << i;
    }
    // The lowest 16-bit value lies slightly below full scale.
    EXPECT_NEAR(-32768 * k16, -1.00003f, 1e-5f);
}

// The one- and two-channel fast paths and the general loop give the same values.
TEST(MAudioBufferConvert, LayoutsAgreeForEveryWidth)
{
    // Enough for 257 frames of three 8-byte samples; narrower widths use only the beginning. 257
    // is one more than a power of two, so a loop working in such blocks has a frame left over.
    std::string bytes = RandomBytes(3 * 8 * 257, 7);
    for (int bits : {8, 16, 24, 32, 64})
        for (char isFloat : {0, 1}) {
            if (isFloat && bits < 32)
                continue;
            // Keep the float samples finite so the comparison below is meaningful.
            std::string data = bytes;
            // The index starts at each sample's highest byte. Masking with 0x3F clears the sign
            // and the top exponent bit, leaving values from 0 to below 2. A NaN would fail
            // EXPECT_EQ even against itself.
            if (isFloat)
                for (size_t i = bits / 8 - 1; i < data.size(); i += bits / 8)
                    data[i] = static_cast<char>(data[i] & 0x3F);
            const int width = bits / 8;
            const int frames = 257;
            MAudioBuffer three;
            // All three calls walk frames of three samples: 3 read and 0 skipped, 2 and 1, then 1
            // and 2.
            three.Convert(data.data(), frames * 3 * width, bits, 3, isFloat, 0, 0);
            MAudioBuffer two;
            two.Convert(data.data(), frames * 3 * width, bits, 2, isFloat, 1, 0);
            MAudioBuffer one;
            one.Convert(data.data(), frames * 3 * width, bits, 1, isFloat, 2, 0);
            ASSERT_EQ(three.GetLength(), frames);
            for (int f = 0; f < frames; ++f) {
                EXPECT_EQ(two.GetChannel(0)[f], three.GetChannel(0)[f]);
                EXPECT_EQ(two.GetChannel(1)[f], three.GetChannel(1)[f]);
                EXPECT_EQ(one.GetChannel(0)[f], three.GetChannel(0)[f]);
            }
            // Frames packed as two channels with nothing skipped: the de-interleaving path.
            MAudioBuffer packed;
            packed.Convert(data.data(), frames * 2 * width, bits, 2, isFloat, 0, 0);
            MAudioBuffer single;
            // Reading the same bytes as one channel gives 514 samples, in which frame f of the
            // pair sits at 2 * f and 2 * f + 1.
            single.Convert(data.data(), frames * 2 * width, bits, 1, isFloat, 0, 0);
            for (int f = 0; f < frames; ++f) {
                EXPECT_EQ(packed.GetChannel(0)[f], single.GetChannel(0)[2 * f]) << bits;
                EXPECT_EQ(packed.GetChannel(1)[f], single.GetChannel(0)[2 * f + 1]) << bits;
            }
        }
}

TEST(MAudioBufferConvert, PartialFramesAndStartFrame)
{
    std::string bytes = Of({1, 0, 2, 0, 3, 0, 4, 0, 5});
    MAudioBuffer buffer;
    // A frame takes 4 bytes, so 7 bytes hold one whole frame and the other 3 are ignored.
    buffer.Convert(bytes.data(), 7, 16, 2, 0, 0, 0);
    EXPECT_EQ(buffer.GetLength(), 1);
    EXPECT_EQ(buffer.GetChannel(1)[0], 2 * k16);

    buffer.Create(2, 48000.0, 4, 1);
    // With a start frame the existing buffer is kept: 8 bytes fill frames 2 and 3 of 4, and frame
    // 1 stays silent. Starting at 3 would need a frame 4.
    buffer.Convert(bytes.data(), 8, 16, 2, 0, 0, 2);
    EXPECT_EQ(buffer.GetChannel(0)[1], 0.0f);
    EXPECT_EQ(buffer.GetChannel(0)[2], 1 * k16);
    EXPECT_EQ(buffer.GetChannel(1)[3], 4 * k16);
    // Frames beyond the buffer are refused instead of written past its end.
    EXPECT_EQ(MessageOf([&] { buffer.Convert(bytes.data(), 8, 16, 2, 0, 0, 3); }),
              "The converted frames lie outside the buffer.");
}

TEST(MAudioBufferConvert, InvalidWidthLeavesBuffer)
{
    MAudioBuffer buffer;
    buffer.Create(1, 48000.0, 3, 1);
    std::string bytes(30, '\x11');
    // 40, 48 and 56 are whole numbers of bytes and are still refused, so divisibility by 8 is not
    // the test.
    for (int bits : {0, 12, 20, 40, 48, 56})
        EXPECT_TRUE(ThrowsMException([&] { buffer.Convert(bytes.data(), 30, bits, 1, 0, 0, 0); },
                                     u"Invalid source bitrate.", 0));
    EXPECT_EQ(buffer.GetLength(), 3);
}
