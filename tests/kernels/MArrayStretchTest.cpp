#include "kernels/MArrayStretch.h"

#include "TestKernels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

MArrayStretch_CubicFastKernel* GetStretch(MKernelBuild build)
{
    constexpr MArrayStretch_CubicFastKernel* kBuilds[] = {MArrayStretch_CubicFast<MKernelBuild::Default>,
                                                          MArrayStretch_CubicFast<MKernelBuild::AVX2>,
                                                          MArrayStretch_CubicFast<MKernelBuild::AVX512>};
    return kBuilds[static_cast<int>(build)];
}

MArray_CopyIncreasingMaxCntInt64_Int64Kernel* GetRamp(MKernelBuild build)
{
    constexpr MArray_CopyIncreasingMaxCntInt64_Int64Kernel* kBuilds[] = {
        MArray_CopyIncreasingMaxCntInt64_Int64<MKernelBuild::Default>,
        MArray_CopyIncreasingMaxCntInt64_Int64<MKernelBuild::AVX2>,
        MArray_CopyIncreasingMaxCntInt64_Int64<MKernelBuild::AVX512>};
    return kBuilds[static_cast<int>(build)];
}

template <class Visit>
void ForEachBuild(Visit visit)
{
    for (const MKernelBuild build : kAllBuilds) {
        if (!CanRunBuild(build))
            continue;
        SCOPED_TRACE(GetBuildName(build));
        visit(build);
    }
}

/// A channel as the audio buffer keeps it: one zero before, the samples, three zeros after, in
/// storage of exactly that size (AddressSanitizer catches any tap beyond).
struct Channel
{
    std::vector<float> storage;

    explicit Channel(const std::vector<float>& samples) : storage(samples.size() + 4, 0.0f)
    {
        std::copy(samples.begin(), samples.end(), storage.begin() + 1);
    }
    const float* Samples() const { return storage.data() + 1; }
    int MaxPosition() const { return static_cast<int>(storage.size()) - 4 - 2; }
};

std::vector<float> Stretch(MKernelBuild build, const Channel& channel, int count, double position,
                           double step)
{
    GuardedArray<float> out(count, 123.0f);
    GetStretch(build)(out.Data(), count, channel.Samples(), channel.MaxPosition(), position, step);
    EXPECT_TRUE(out.GuardsIntact());
    return out.Values();
}

struct RampCase
{
    long long start, step, limit;
    int count;
    std::vector<long long> stored;
    int written;
};

TEST(MArrayStretch, IntegerRampCountsAValueWhenItsSuccessorFits)
{
    const RampCase cases[] = {
        {0, 1, 5, 3, {0, 1, 2}, 3},
        {0, 1, 5, 10, {0, 1, 2, 3, 4, 5}, 5},
        {7, 1, 5, 10, {7}, 0},
        {0, 0, 5, 4, {0, 0, 0, 0}, 4},
        {-3, 2, 0, 8, {-3, -1}, 1},
        // The sums wrap instead of overflowing: LLONG_MAX + 1 is LLONG_MIN, below the limit.
        {LLONG_MAX - 1, 1, LLONG_MAX, 3, {LLONG_MAX - 1, LLONG_MAX, LLONG_MIN}, 3},
        {LLONG_MAX, LLONG_MAX, 0, 2, {LLONG_MAX, -2}, 1},
    };
    ForEachBuild([&](MKernelBuild build) {
        for (const RampCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.start << " " << c.step << " " << c.limit << " " << c.count);
            GuardedArray<long long> out(c.count, 99);
            int written = -7;
            GetRamp(build)(out.Data(), c.count, c.start, c.step, c.limit, written);
            EXPECT_EQ(written, c.written);
            for (size_t i = 0; i < c.stored.size(); ++i)
                EXPECT_EQ(out[static_cast<int>(i)], c.stored[i]) << i;
            for (int i = static_cast<int>(c.stored.size()); i < c.count; ++i)
                EXPECT_EQ(out[i], 99) << "not stored: " << i;
            EXPECT_TRUE(out.GuardsIntact());
        }
        for (const int count : {0, -4}) {
            GuardedArray<long long> out(0);
            int written = 99;
            GetRamp(build)(out.Data(), count, 0, 1, 5, written);
            EXPECT_EQ(written, count);
            EXPECT_TRUE(out.GuardsIntact());
        }
    });
}

TEST(MArrayStretch, WorkedValues)
{
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[i] = static_cast<float>(i);
    const Channel line(ramp);
    ForEachBuild([&](MKernelBuild build) {
        // Step 1 from 0 copies the source; the output whose successor passes the limit is 0.
        const std::vector<float> copy = Stretch(build, line, 99, 0, 1);
        for (int i = 0; i < 98; ++i)
            ASSERT_EQ(copy[i], ramp[i]) << i;
        EXPECT_EQ(copy[98], 0.0f);
        // Half steps from 0: the zero before the source bends the start (0.4375 at 0.5); from 1
        // on the spline reproduces the line.
        const std::vector<float> half = Stretch(build, line, 150, 0, 0.5);
        EXPECT_EQ(half[0], 0.0f);
        EXPECT_EQ(half[1], 0.4375f);
        const std::vector<float> fromOne = Stretch(build, line, 150, 1, 0.5);
        for (int i = 0; i < 150; ++i)
            ASSERT_NEAR(fromOne[i], 1 + 0.5 * i, 2e-5) << i;
        // Step 0: every output the value at the position, or all zero past the limit.
        for (const float v : Stretch(build, line, 21, 10.25, 0))
            EXPECT_NEAR(v, 10.25f, 1e-5f);
        for (const float v : Stretch(build, line, 21, 98.5, 0))
            EXPECT_EQ(v, 0.0f);
        EXPECT_TRUE(Stretch(build, line, 0, 0, 1).empty());
    });
}

// An independent reading: Catmull-Rom through the four samples around each position, computed
// in double from the source; on a straight line it gives the line itself.
TEST(MArrayStretch, MatchesTheCatmullRomSplineInEveryBuild)
{
    const std::vector<float> samples = MakeRandomValues<float>(3000, -1, 1, 21);
    const Channel channel(samples);
    const auto at = [&](long long j) { return j < 0 || j >= 3000 ? 0.0 : static_cast<double>(samples[j]); };
    ForEachBuild([&](MKernelBuild build) {
        for (const double step : {0.37, 1.0, 1.7, 0.001}) {
            for (const int count : kLengths) {
                SCOPED_TRACE(testing::Message() << step << " count " << count);
                const double position = 3.3;
                const std::vector<float> out = Stretch(build, channel, count, position, step);
                const long long increment = static_cast<long long>(step * 4294967296.0);
                long long fixed = static_cast<long long>(position * 4294967296.0);
                for (int k = 0; k < count; ++k, fixed += increment) {
                    if (fixed + increment > static_cast<long long>(channel.MaxPosition()) << 32) {
                        ASSERT_EQ(out[k], 0.0f) << k;
                        continue;
                    }
                    const long long j = fixed >> 32;
                    const double t = static_cast<double>(fixed & 0xFFFFFFFF) / 4294967296.0;
                    const double ym1 = at(j - 1), y0 = at(j), y1 = at(j + 1), y2 = at(j + 2);
                    const double expected =
                        y0 + 0.5 * t *
                                 (y1 - ym1 +
                                  t * (2 * ym1 - 5 * y0 + 4 * y1 - y2 + t * (3 * (y0 - y1) + y2 - ym1)));
                    ASSERT_NEAR(out[k], expected, 2e-6) << k;
                }
            }
        }
        // Runs above 1024 outputs make their positions in pieces: the values are those of a
        // shorter run over the same positions.
        const std::vector<float> heap = Stretch(build, channel, 1025, 5, 0.25);
        const std::vector<float> stack = Stretch(build, channel, 1024, 5, 0.25);
        EXPECT_EQ(std::vector<float>(heap.begin(), heap.begin() + 1024), stack);
    });
}

// Positions and steps far beyond any source, or not numbers, read nothing: every output is 0.
TEST(MArrayStretch, HugePositionsAndStepsReadNothing)
{
    const Channel channel(std::vector<float>(100, 1.0f));
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double position, step;
        int expectedCounted;
    };
    const Case cases[] = {{1e30, 1, 0}, {3e9, 0, 0},  {0, 1e30, 0},        {0, kInf, 0},
                          {kNaN, 1, 0}, {0, kNaN, 0}, {9.2e18, 9.2e18, 0}, {5, 3e9, 0}};
    ForEachBuild([&](MKernelBuild build) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.position << " " << c.step);
            for (const float v : Stretch(build, channel, 40, c.position, c.step))
                EXPECT_EQ(v, 0.0f);
        }
    });
}

// Negative positions and steps count as 0: the run reads from the first sample on and never
// before the guard, whatever lies there.
TEST(MArrayStretch, NegativePositionsAndStepsCountAsZero)
{
    const std::vector<float> samples = MakeRandomValues<float>(60, -1, 1, 7);
    const Channel channel(samples);
    // The same samples behind 40 poisoned values: a tap before the guard shows in the output.
    std::vector<float> poisoned(40, 1e30f);
    poisoned.insert(poisoned.end(), channel.storage.begin(), channel.storage.end());
    const float* source = poisoned.data() + 41;
    struct Case
    {
        double position, step, samePosition, sameStep;
    };
    const Case cases[] = {
        {-5, 1, 0, 1}, {-1e300, 0.5, 0, 0.5}, {3, -1, 3, 0}, {-0.25, -2, 0, 0}, {2.5, -1e-9, 2.5, 0}};
    ForEachBuild([&](MKernelBuild build) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.position << " " << c.step);
            std::vector<float> out(30);
            GetStretch(build)(out.data(), 30, source, channel.MaxPosition(), c.position, c.step);
            EXPECT_EQ(out, Stretch(build, channel, 30, c.samePosition, c.sameStep));
        }
    });
}

TEST(MArrayStretch, PointersRunTheBuildOfTheProcessor)
{
    const Channel channel(MakeRandomValues<float>(500, -1, 1, 3));
    std::vector<float> viaPointer(300);
    MArrayStretch_CubicFastPtr(viaPointer.data(), 300, channel.Samples(), channel.MaxPosition(), 2.5, 1.3);
    EXPECT_EQ(viaPointer, Stretch(GetKernelBuild(), channel, 300, 2.5, 1.3));
}

} // namespace
