#include "audio/MAudioBuffer.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

void LoadMP3Bytes(MAudioBuffer& buffer, const std::string& bytes)
{
    LoadBytes(buffer, bytes, [](MAudioBuffer& b, MStream& s) { b.LoadMP3(s); });
}

} // namespace

// lame's file decodes to what mpg123 decodes it to, once the two outputs are aligned (the
// decoders treat the encoder's leading frames differently).
TEST(MAudioBufferMP3, AgreesWithMpg123)
{
    const std::vector<float> reference = ReadValues<float>(AudioFolder() + "mp3_stereo.mp3.f32");
    MAudioBuffer buffer;
    buffer.LoadMP3(MStringT<60>((AudioFolder() + "mp3_stereo.mp3").c_str()));
    ASSERT_EQ(buffer.GetChannelCount(), 2);
    EXPECT_EQ(buffer.GetSampleRate(), 44100.0);
    const long long ours = buffer.GetLength();
    const long long theirs = static_cast<long long>(reference.size() / 2);
    ASSERT_GT(ours, 8000);
    // The lag with the least difference over a window in the middle.
    const long long window = 4096;
    const long long start = 4000;
    long long bestLag = 0;
    double best = 1e30;
    for (long long lag = -2400; lag <= 2400; ++lag) {
        if (start + lag < 0 || start + lag + window > theirs || start + window > ours)
            continue;
        double sum = 0;
        for (long long i = start; i < start + window && sum < best; ++i) {
            const double d = buffer.GetChannel(0)[i] - reference[(i + lag) * 2];
            sum += d * d;
        }
        if (sum < best) {
            best = sum;
            bestLag = lag;
        }
    }
    double worst = 0;
    long long compared = 0;
    for (long long i = 0; i < ours; ++i) {
        const long long j = i + bestLag;
        if (j < 0 || j >= theirs)
            continue;
        for (int c = 0; c < 2; ++c) {
            // We limit to full scale; mpg123 does not.
            const double expected = std::clamp(reference[j * 2 + c], -1.0f, 1.0f);
            worst = std::max(worst, std::abs(double{buffer.GetChannel(c)[i]} - expected));
        }
        ++compared;
    }
    EXPECT_GT(compared, theirs - 2400);
    EXPECT_LT(worst, 1e-3) << "lag " << bestLag;
}

// A stream that turns from one channel to two: the last frames decide, and the second channel
// is silent where the stream had none.
TEST(MAudioBufferMP3, ChannelCountChanges)
{
    MAudioBuffer mono;
    mono.LoadMP3(MStringT<60>((AudioFolder() + "mp3_mono.mp3").c_str()));
    ASSERT_EQ(mono.GetChannelCount(), 1);
    MAudioBuffer buffer;
    buffer.LoadMP3(MStringT<60>((AudioFolder() + "mp3_mono_then_stereo.mp3").c_str()));
    ASSERT_EQ(buffer.GetChannelCount(), 2);
    ASSERT_GT(buffer.GetLength(), mono.GetLength());
    for (int i = 0; i < mono.GetLength() - 1152; ++i)
        ASSERT_EQ(buffer.GetChannel(1)[i], 0.0f) << i;
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(buffer.GetChannel(0)[buffer.GetLength() + i], 0.0f); // guards intact
}

TEST(MAudioBufferMP3, NothingDecodable)
{
    for (const std::string& bytes : {std::string(), RandomBytes(20000, 11), std::string(4096, '\xFF')}) {
        MAudioBuffer buffer;
        EXPECT_EQ(MessageOf([&] { LoadMP3Bytes(buffer, bytes); }), "Empty or incompatible mp3 file.");
    }
}
