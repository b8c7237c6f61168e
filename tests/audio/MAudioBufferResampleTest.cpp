#include "audio/MAudioBuffer.h"

#include "audio/MSincCoefficients.h"
#include "audio/detail/ResampleSinc.h"

#include "tests/kernels/TestKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

void Fill(MAudioBuffer& buffer, int channels, int length, float (*value)(int channel, int i))
{
    buffer.Allocate(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.GetChannel(c)[i] = value(c, i);
}

double Kernel(double y)
{
    const double p = 128 * y;
    const int j = static_cast<int>(p);
    return MInterpolation::SincCoefficients[j] +
           (MInterpolation::SincCoefficients[j + 1] - MInterpolation::SincCoefficients[j]) * (p - j);
}

} // namespace

TEST(MAudioBufferResample, SincImpulseReadsTheKernelAtTheOutputPositions)
{
    struct Case
    {
        int from, to, impulse;
        double step;
    };
    // 16 -> 8 reads the source at 0, 2, 4 ...; 8 -> 16 at 0, 0.5, 1 ...
    for (const Case c : {Case{16, 8, 6, 2.0}, Case{8, 16, 3, 0.5}}) {
        SCOPED_TRACE(c.from);
        MAudioBuffer buffer;
        buffer.Allocate(1, c.from);
        std::fill(buffer.GetChannel(0), buffer.GetChannel(0) + c.from, 0.0f);
        buffer.GetChannel(0)[c.impulse] = 1;
        buffer.ResampleToLength(c.to, 1, 0);
        ASSERT_EQ(buffer.GetLength(), c.to);
        for (int m = 0; m < c.to; ++m) {
            const double distance = std::fabs(m * c.step - c.impulse);
            const double expected = distance < 19 ? Kernel(distance) : 0.0;
            EXPECT_FLOAT_EQ(buffer.GetChannel(0)[m], static_cast<float>(expected)) << m;
        }
    }
}

TEST(MAudioBufferResample, MiddleValuesFollowTheSignal)
{
    // A constant stays 1 within the taps' 2e-5 away from the ends; a slow sine keeps its shape.
    MAudioBuffer constant;
    Fill(constant, 1, 3000, [](int, int) { return 1.0f; });
    constant.ResampleToLength(2200, 1, 0);
    for (int m = 30; m < 2170; ++m)
        ASSERT_NEAR(constant.GetChannel(0)[m], 1.0, 2e-5) << m;
    // At 0 the taps before the source read zeros: the centre tap and half the rest remain.
    EXPECT_NEAR(constant.GetChannel(0)[0], 0.5 + Kernel(0) / 2, 1e-4);

    for (const int length : {1500, 4500}) {
        SCOPED_TRACE(length);
        MAudioBuffer sine;
        Fill(sine, 2, 3000,
             [](int c, int i) { return static_cast<float>(std::sin(2 * std::numbers::pi * i / 100 + c)); });
        sine.ResampleToLength(length, 1, 0);
        ASSERT_EQ(sine.GetChannelCount(), 2);
        const double ratio = 3000.0 / length;
        for (int c = 0; c < 2; ++c)
            for (int m = 100; m < length - 100; ++m)
                ASSERT_NEAR(sine.GetChannel(c)[m], std::sin(2 * std::numbers::pi * m * ratio / 100 + c), 2e-3)
                    << m;
    }
}

TEST(MAudioBufferResample, LengthsThatChangeNothingOrNothingIsLeft)
{
    MAudioBuffer buffer;
    Fill(buffer, 2, 100, [](int, int i) { return float(i); });
    const float* before = buffer.GetChannel(1);
    buffer.ResampleToLength(100, 1, 1);
    EXPECT_EQ(buffer.GetChannel(1), before);
    // No negative buffer and no division by zero: the channels go, the count stays.
    for (const int length : {0, -5}) {
        Fill(buffer, 2, 100, [](int, int i) { return float(i); });
        buffer.ResampleToLength(length, 1, 1);
        EXPECT_EQ(buffer.GetLength(), 0);
        EXPECT_EQ(buffer.GetChannelCount(), 2);
    }
    // The stretch path with gain scaling: half the length, twice the level.
    Fill(buffer, 1, 100, [](int, int) { return 1.0f; });
    buffer.ResampleToLength(50, 0, 1);
    for (int m = 0; m < 49; ++m)
        EXPECT_FLOAT_EQ(buffer.GetChannel(0)[m], 2.0f) << m;
    EXPECT_FLOAT_EQ(buffer.GetChannel(0)[49], 0.0f); // trunc(99 / 2) frames lie in the source
}

TEST(MAudioBufferResample, TransferStretchSplitsIntoBlocksAndContinues)
{
    MAudioBuffer source;
    Fill(source, 1, 4000, [](int, int i) { return static_cast<float>(std::sin(i * 0.01)); });
    MAudioBuffer whole, pieces;
    whole.Allocate(1, 3000);
    pieces.Allocate(1, 3000);
    const double end = whole.TransferStretch(0, 3000, source, 0.3, 0.7, 0.5f, 0, 1, nullptr, 0);
    double position = 0.3;
    int start = 0;
    for (const int count : {1024, 1024, 952}) {
        position = pieces.TransferStretch(start, count, source, position, 0.7, 0.5f, 0, 1, nullptr, 0);
        start += count;
    }
    EXPECT_EQ(end, position);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(whole.GetChannel(0)[i], pieces.GetChannel(0)[i]) << i;
}

TEST(MAudioBufferResample, TransferStretchEdges)
{
    MAudioBuffer source;
    Fill(source, 2, 100, [](int c, int i) { return static_cast<float>(c * 1000 + i); });

    // Before the source: frames cleared, reading starts at 0.5.
    MAudioBuffer early, direct;
    Fill(early, 1, 10, [](int, int) { return 7.0f; });
    Fill(direct, 1, 7, [](int, int) { return 7.0f; });
    EXPECT_DOUBLE_EQ(early.TransferStretch(0, 10, source, -2.5, 1, 1, 0, 1, nullptr, 0), 7.5);
    direct.TransferStretch(0, 7, source, 0.5, 1, 1, 0, 1, nullptr, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(early.GetChannel(0)[i], 0.0f);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(early.GetChannel(0)[3 + i], direct.GetChannel(0)[i]);

    // 100 frames of a 100-sample source: 99 from it (the cubic's last tap ends them one early),
    // the last cleared, or left alone with add.
    for (const char add : {0, 1}) {
        MAudioBuffer stereo;
        Fill(stereo, 2, 100, [](int, int) { return 7.0f; });
        EXPECT_DOUBLE_EQ(stereo.TransferStretch(0, 100, source, 0, 1, 1, 0, 1, nullptr, add), 99.0);
        for (int c = 0; c < 2; ++c) {
            EXPECT_FLOAT_EQ(stereo.GetChannel(c)[97], (add ? 7 : 0) + c * 1000 + 97.0f);
            EXPECT_FLOAT_EQ(stereo.GetChannel(c)[99], add ? 7.0f : 0.0f);
        }
    }

    // Neutral pan and width keep the sides; a mono destination takes channel 0 only.
    MAudioBuffer mono;
    mono.Allocate(1, 10);
    mono.TransferStretch(0, 10, source, 1, 1, 2, 0, 1, nullptr, 0);
    EXPECT_FLOAT_EQ(mono.GetChannel(0)[0], 2.0f);
    // Panned fully left: the right side is silent.
    MAudioBuffer panned;
    panned.Allocate(2, 10);
    panned.TransferStretch(0, 10, source, 1, 1, 1, -1, 1, nullptr, 0);
    EXPECT_FLOAT_EQ(panned.GetChannel(1)[3], 0.0f);
    EXPECT_GT(panned.GetChannel(0)[3], 0.0f);
}

// Every build of the sinc gives the same bits: down and up, across block edges, and with the
// last outputs past the source's end.
TEST(MAudioBufferResample, EveryKernelBuildOfTheSincGivesTheSameBits)
{
    std::vector<float> source(5000);
    uint32_t seed = 11;
    for (float& x : source) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    const auto builds = {MResample_SincChannel_Float<MKernelBuild::Default>,
                         MResample_SincChannel_Float<MKernelBuild::AVX2>,
                         MResample_SincChannel_Float<MKernelBuild::AVX512>};
    for (const int length : {4594, 7000, 5010}) {
        SCOPED_TRACE(length);
        const double ratio = 5000.0 / (length == 5010 ? 5000 : length);
        std::vector<float> expected;
        for (const MKernelBuild build : kAllBuilds) {
            if (!CanRunBuild(build))
                continue;
            SCOPED_TRACE(GetBuildName(build));
            std::vector<float> out(static_cast<size_t>(length), -7.0f);
            builds.begin()[static_cast<int>(build)](source.data(), 5000, out.data(), length, ratio);
            if (expected.empty())
                expected = out;
            else
                EXPECT_EQ(0, std::memcmp(expected.data(), out.data(), out.size() * sizeof(float)));
        }
        if (length == 5010) {
            EXPECT_EQ(expected.back(), 0.0f);
        }
    }
}
