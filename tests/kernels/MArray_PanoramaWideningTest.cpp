#include "kernels/MArray_Float.h"

#include "TestKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

MArray_PanoramaWidening_FloatKernel* GetBuild(MKernelBuild build)
{
    constexpr MArray_PanoramaWidening_FloatKernel* kBuilds[] = {
        MArray_PanoramaWidening_Float<MKernelBuild::Default>,
        MArray_PanoramaWidening_Float<MKernelBuild::AVX2>,
        MArray_PanoramaWidening_Float<MKernelBuild::AVX512>};
    return kBuilds[static_cast<int>(build)];
}

struct Settings
{
    float volume, pan, width;
};

/// The four gains in double from the definitions: {left from left, left from right, right from
/// left, right from right}.
std::array<double, 4> GetMatrix(Settings s)
{
    const double n = 0.5 / std::sqrt(0.5 * s.width * s.width + 0.5);
    const double d = (1 + s.width) * n, x = (1 - s.width) * n;
    const double v = s.volume, p = s.pan;
    const double kL = p >= 0 ? (1 - p) * v : v, kR = p >= 0 ? v : (1 + p) * v;
    const double mLR = p >= 0 ? p * v : 0, mRL = p >= 0 ? 0 : -p * v;
    return {kL * d + mRL * x, kL * x + mRL * d, kR * x + mLR * d, kR * d + mLR * x};
}

struct Stereo
{
    std::vector<float> left, right;
};

/// One call over guarded copies of the inputs; outputs start from initial.
Stereo Pan(MKernelBuild build, const Stereo& in, const Stereo& initial, Settings s, bool add,
           const std::vector<float>* gains, bool oneSource = false)
{
    const int count = static_cast<int>(in.left.size());
    GuardedArray<float> dstLeft(initial.left), dstRight(initial.right), srcLeft(in.left), srcRight(in.right);
    GuardedArray<float> gainArray(gains ? *gains : std::vector<float>());
    GetBuild(build)(dstLeft.Data(), dstRight.Data(), srcLeft.Data(),
                    oneSource ? srcLeft.Data() : srcRight.Data(), count, s.volume, s.pan, s.width,
                    add ? 1 : 0, gains ? gainArray.Data() : nullptr);
    EXPECT_TRUE(dstLeft.GuardsIntact() && dstRight.GuardsIntact() && srcLeft.GuardsIntact() &&
                srcRight.GuardsIntact() && gainArray.GuardsIntact());
    return {dstLeft.Values(), dstRight.Values()};
}

Stereo MakeStereo(int count, unsigned seed)
{
    return {MakeRandomValues<float>(count, -1, 1, seed), MakeRandomValues<float>(count, -1, 1, seed + 1)};
}

TEST(MArray_PanoramaWidening, FollowsTheMatrixInEveryBuildAndLoop)
{
    const Settings settings[] = {
        {1, 0, 0}, {0.8f, 0.3f, 1.6f}, {1.2f, -0.7f, -0.4f}, {0.5f, 1, 1}, {1, -1, 2.5f}};
    for (const MKernelBuild build : kAllBuilds) {
        if (!CanRunBuild(build))
            continue;
        SCOPED_TRACE(GetBuildName(build));
        for (const Settings s : settings) {
            const auto m = GetMatrix(s);
            for (const int count : kLengths) {
                const Stereo in = MakeStereo(count, count + 1), initial = MakeStereo(count, count + 9);
                const std::vector<float> gains = MakeRandomValues<float>(count, 0, 2, count + 17);
                for (const bool add : {false, true}) {
                    for (const bool withGains : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << s.volume << " " << s.pan << " " << s.width << " count " << count
                                     << (add ? " add" : "") << (withGains ? " gains" : ""));
                        const Stereo out = Pan(build, in, initial, s, add, withGains ? &gains : nullptr);
                        for (int i = 0; i < count; ++i) {
                            const double g = withGains ? gains[i] : 1.0;
                            const double l = in.left[i] * g, r = in.right[i] * g;
                            ASSERT_NEAR(out.left[i], (add ? initial.left[i] : 0) + m[0] * l + m[1] * r, 2e-6)
                                << i;
                            ASSERT_NEAR(out.right[i], (add ? initial.right[i] : 0) + m[2] * l + m[3] * r,
                                        2e-6)
                                << i;
                        }
                    }
                }
            }
        }
    }
}

struct WorkedCase
{
    Settings settings;
    std::array<double, 4> matrix;
};

TEST(MArray_PanoramaWidening, WorkedValues)
{
    const double r = std::sqrt(0.5);
    const WorkedCase cases[] = {
        {{1, 0, 1}, {1, 0, 0, 1}},  // the identity
        {{1, 0, 0}, {r, r, r, r}},  // folded to the centre
        {{1, 0, -1}, {0, 1, 1, 0}}, // swapped
        {{1, 0, 2}, {0.94868, -0.31623, -0.31623, 0.94868}},
        {{1, 0.25f, 1}, {0.75, 0, 0.25, 1}},
        {{1, -1, 1}, {1, 1, 0, 0}}, // everything to the left
        {{2, 1, 1}, {0, 0, 2, 2}},  // everything to the right
    };
    // Unit impulses read the matrix off: left input 1 then right input 1.
    const Stereo impulses{{1, 0}, {0, 1}};
    for (const MKernelBuild build : kAllBuilds) {
        if (!CanRunBuild(build))
            continue;
        SCOPED_TRACE(GetBuildName(build));
        for (const WorkedCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.settings.volume << " " << c.settings.pan << " " << c.settings.width);
            const Stereo out = Pan(build, impulses, Stereo{{9, 9}, {9, 9}}, c.settings, false, nullptr);
            EXPECT_NEAR(out.left[0], c.matrix[0], 1e-5);
            EXPECT_NEAR(out.left[1], c.matrix[1], 1e-5);
            EXPECT_NEAR(out.right[0], c.matrix[2], 1e-5);
            EXPECT_NEAR(out.right[1], c.matrix[3], 1e-5);
        }
        // Width 1, centre, volume 1 is exactly the input.
        const Stereo in = MakeStereo(37, 3);
        const Stereo same = Pan(build, in, MakeStereo(37, 5), {1, 0, 1}, false, nullptr);
        EXPECT_EQ(same.left, in.left);
        EXPECT_EQ(same.right, in.right);
        // One source folded to the centre: √2 times it on both sides; panned right, 2√2 right.
        const Stereo mono = Pan(build, in, in, {1, 0, 0}, false, nullptr, true);
        const Stereo right = Pan(build, in, in, {1, 1, 0}, false, nullptr, true);
        for (int i = 0; i < 37; ++i) {
            EXPECT_NEAR(mono.left[i], std::sqrt(2.0) * in.left[i], 1e-6);
            EXPECT_NEAR(mono.right[i], std::sqrt(2.0) * in.left[i], 1e-6);
            EXPECT_EQ(right.left[i], 0.0f);
            EXPECT_NEAR(right.right[i], 2 * std::sqrt(2.0) * in.left[i], 1e-6);
        }
        // Adding twice doubles the contribution; zero gains write zeros or add nothing.
        const Settings s{0.9f, -0.2f, 1.3f};
        const Stereo zero{std::vector<float>(37, 0.0f), std::vector<float>(37, 0.0f)};
        const Stereo once = Pan(build, in, zero, s, true, nullptr);
        const Stereo twice = Pan(build, in, once, s, true, nullptr);
        for (int i = 0; i < 37; ++i) {
            EXPECT_NEAR(twice.left[i], 2 * once.left[i], 1e-6);
            EXPECT_NEAR(twice.right[i], 2 * once.right[i], 1e-6);
        }
        const std::vector<float> zeros(37, 0.0f);
        const Stereo silent = Pan(build, in, in, s, false, &zeros);
        const Stereo unchanged = Pan(build, in, in, s, true, &zeros);
        EXPECT_EQ(silent.left, zeros);
        EXPECT_EQ(silent.right, zeros);
        EXPECT_EQ(unchanged.left, in.left);
        EXPECT_EQ(unchanged.right, in.right);
    }
}

TEST(MArray_PanoramaWidening, InPlaceEqualsSeparateArraysAndCountsBelowOneWriteNothing)
{
    const Settings s{0.7f, 0.4f, 1.8f};
    for (const MKernelBuild build : kAllBuilds) {
        if (!CanRunBuild(build))
            continue;
        SCOPED_TRACE(GetBuildName(build));
        for (const int count : kLengths) {
            const Stereo in = MakeStereo(count, 40);
            const std::vector<float> gains = MakeRandomValues<float>(count, 0, 1, 41);
            for (const bool add : {false, true}) {
                const Stereo separate = Pan(build, in, in, s, add, &gains);
                Stereo inPlace = in;
                GetBuild(build)(inPlace.left.data(), inPlace.right.data(), inPlace.left.data(),
                                inPlace.right.data(), count, s.volume, s.pan, s.width, add ? 1 : 0,
                                gains.data());
                EXPECT_EQ(inPlace.left, separate.left) << count;
                EXPECT_EQ(inPlace.right, separate.right) << count;
            }
        }
        for (const int count : {0, -3}) {
            GuardedArray<float> left(0), right(0);
            GetBuild(build)(left.Data(), right.Data(), left.Data(), right.Data(), count, 1, 0.5f, 2, 1,
                            nullptr);
            EXPECT_TRUE(left.GuardsIntact() && right.GuardsIntact());
        }
    }
    if (CanRunBuild(MKernelBuild::AVX2)) {
        const Stereo in = MakeStereo(203, 50);
        const std::vector<float> gains = MakeRandomValues<float>(203, 0, 1, 51);
        const Stereo a = Pan(MKernelBuild::AVX2, in, in, s, true, &gains);
        const Stereo b = Pan(MKernelBuild::AVX512, in, in, s, true, &gains);
        EXPECT_EQ(0, std::memcmp(a.left.data(), b.left.data(), 203 * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(a.right.data(), b.right.data(), 203 * sizeof(float)));
    }
    // Through the pointer, every argument reaches the build.
    const Stereo in = MakeStereo(19, 60);
    const std::vector<float> gains = MakeRandomValues<float>(19, 0, 1, 61);
    Stereo viaPointer = in;
    MArray_PanoramaWidening_FloatPtr(viaPointer.left.data(), viaPointer.right.data(), in.left.data(),
                                     in.right.data(), 19, s.volume, s.pan, s.width, 1, gains.data());
    const Stereo direct = Pan(GetKernelBuild(), in, in, s, true, &gains);
    EXPECT_EQ(viaPointer.left, direct.left);
    EXPECT_EQ(viaPointer.right, direct.right);
}

} // namespace
