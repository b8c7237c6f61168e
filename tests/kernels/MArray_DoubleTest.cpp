/*
 * Runs the double-precision array kernels in the builds the machine can execute and compares them
 * with scalar models. ForEachRunnableBuild hands a test body its build as a template argument;
 * CheckElementwise takes one lambda that calls the kernel and one that gives the expected values
 * at index i. The model is a template on its number type R and receives a fused flag, so its
 * rounding can follow that of the build. Worked values, in-place calls and ramps are checked
 * directly, without that helper.
 */
#include "kernels/MArray_Double.h"

#include "TestElementwise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

template <class R>
using Inputs = KernelInputs<R>;
// The first value is expected in dst, the second in dst2. A kernel that takes no dst2 must leave
// it alone, so its model returns in.dst2[i] unchanged.
template <class R>
using Output = KernelOutput<R>;

TEST(MArray_Double, MultiplyThenAdd)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<double>(
            kBuild,
            [](auto& a, int n) { MArray_MultiplyThenAdd_Double<kBuild>(a.Dst(), a.Src(), n, 1.7, -0.1); },
            []<class R>(bool fused, const Inputs<R>& in, int i) {
                // A fused multiply-add rounds once, a separate product and sum round twice, so the
                // last bit depends on the flag.
                return Output<R>{ModelMulAdd<R>(fused, in.src[i], R(1.7), R(-0.1)), in.dst2[i]};
            });
    });
}

TEST(MArray_Double, Sqr4)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<double>(
            kBuild, [](auto& a, int n) { MArray_Sqr4_Double<kBuild>(a.Dst(), a.Src(), n); },
            []<class R>(bool, const Inputs<R>& in, int i) {
                // Squaring twice rounds twice; x * x * x * x would round three times and could
                // differ in the last bit.
                const R square = in.src[i] * in.src[i];
                return Output<R>{square * square, in.dst2[i]};
            });
        const double minusThree = -3;
        double power = 0;
        MArray_Sqr4_Double<kBuild>(&power, &minusThree, 1);
        EXPECT_EQ(power, 81.0);
    });
}

TEST(MArray_Double, Normalize)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<double>(
            kBuild, [](auto& a, int n) { MArray_Normalize_Double<kBuild>(a.Dst(), a.Src(), n); },
            []<class R>(bool fused, const Inputs<R>& in, int i) {
                // The count is in vectors of two values, x before y. Clearing the lowest bit finds
                // the x of the pair: i = 5 gives 4, so the vector is src[4], src[5].
                const int x = i & ~1;
                // The x square is rounded first and the y square is added to it, fused or not.
                // Exchanging the two would change the last bit in a fused build.
                const R squaredLength =
                    ModelMulAdd<R>(fused, in.src[x + 1], in.src[x + 1], R(in.src[x] * in.src[x]));
                // The clamp keeps the divisor at 1e-5 or more, so a zero vector causes no division
                // by zero.
                const R factor = R(1) / std::sqrt(std::max<R>(squaredLength, R(1e-10)));
                return Output<R>{R(in.src[i] * factor), in.dst2[i]};
            },
            /*floatsPerCount=*/2);
    });
}

TEST(MArray_Double, NormalizeEdgeVectors)
{
    struct VectorCase
    {
        double x, y;
        double expectedX, expectedY;
        bool exact;
    };
    // For {1e-6, 0} the squared length 1e-12 is raised to 1e-10, the factor becomes 1e5 and x ends
    // as 0.1, not 1.
    const VectorCase cases[] = {
        {0, 5, 0, 1, true},       {-2, 0, -1, 0, true}, {3, 4, 0.6, 0.8, false}, // up to the last bit
        {0, 0, 0, 0, true},       // the clamp keeps a zero vector zero
        {1e-6, 0, 0.1, 0, false}, // shorter than 1e-5: scaled by 1e5 only
    };
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
            double vector[2] = {c.x, c.y};
            // Source and destination are the same array, so both components must be read before
            // either is written.
            MArray_Normalize_Double<kBuild>(vector, vector, 1);
            EXPECT_NEAR(vector[0], c.expectedX, 1e-15);
            EXPECT_NEAR(vector[1], c.expectedY, 1e-15);
            if (c.exact) {
                EXPECT_EQ(vector[0], c.expectedX);
                EXPECT_EQ(vector[1], c.expectedY);
            }
        }
    });
}

TEST(MArray_Double, Perpendicular)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<double>(
            kBuild, [](auto& a, int n) { MArray_Perpendicular_Double<kBuild>(a.Dst(), a.Src(), n); },
            []<class R>(bool, const Inputs<R>& in, int i) {
                const int x = i & ~1;
                // A quarter turn: (x, y) becomes (-y, x).
                return Output<R>{i == x ? R(-in.src[x + 1]) : in.src[x], in.dst2[i]};
            },
            /*floatsPerCount=*/2);

        double vectors[4] = {1, 0, 0, 1};
        MArray_Perpendicular_Double<kBuild>(vectors, vectors, 2);
        // -0.0 compares equal to 0.0, so only signbit can tell that the zero was negated.
        EXPECT_TRUE(std::signbit(vectors[0])) << "the sign of a zero flips too";
        EXPECT_EQ(vectors[1], 1.0);
        EXPECT_EQ(vectors[2], -1.0);
        EXPECT_EQ(vectors[3], 0.0);
        MArray_Perpendicular_Double<kBuild>(vectors, vectors, 2);
        EXPECT_EQ(vectors[0], -1.0) << "twice turns the vector round";
        EXPECT_EQ(vectors[3], -1.0);
    });
}

TEST(MArray_Double, CopyIncreasingFollowsTheRamp)
{
    struct RampCase
    {
        double start, step;
    };
    const RampCase cases[] = {{0, 0.25}, {-3.25, 0.1}, {1e9, -1.0 / 3}, {0.7, 0}};
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (const auto& c : cases) {
            for (const int count : kLengths) {
                SCOPED_TRACE(testing::Message() << c.start << " " << c.step << " count " << count);
                GuardedArray<double> ramp(count);
                MArray_CopyIncreasing_Double<kBuild>(ramp.Data(), count, c.start, c.step);
                for (int i = 0; i < count; ++i) {
                    const long double exact = c.start + static_cast<long double>(i) * c.step;
                    // The tolerance is relative for large values and absolute below 1: at 1e9 it
                    // is 1e-4. The ramp from -3.25 by 0.1 passes close to zero, where a purely
                    // relative bound would be too tight.
                    EXPECT_NEAR(ramp[i], exact, 1e-13 * std::max(1.0L, std::fabs(exact))) << i;
                }
                if (count > 0) {
                    EXPECT_EQ(ramp[0], c.start);
                }
                if (c.step == 0) {
                    for (int i = 0; i < count; ++i)
                        EXPECT_EQ(ramp[i], c.start);
                }
                EXPECT_TRUE(ramp.GuardsIntact());
            }
        }
        double ramp[20];
        // Multiples of 0.25 up to 4.75 are exact in binary, so the result may not depend on how a
        // build forms its sums.
        MArray_CopyIncreasing_Double<kBuild>(ramp, 20, 0, 0.25);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(ramp[i], 0.25 * i);
    });
}

TEST(MArray_Double, PointersRunTheBuildForTheProcessor)
{
    std::vector<double> viaPointer = MakeRandomValues<double>(66, -1, 1, 4);
    std::vector<double> direct = viaPointer;
    MArray_Normalize_DoublePtr(viaPointer.data(), viaPointer.data(), 33);
    // The list is indexed by the enum's integer value, so its order must match that of
    // MKernelBuild.
    const auto builds = {MArray_Normalize_Double<MKernelBuild::Default>,
                         MArray_Normalize_Double<MKernelBuild::AVX2>,
                         MArray_Normalize_Double<MKernelBuild::AVX512>};
    builds.begin()[static_cast<int>(GetKernelBuild())](direct.data(), direct.data(), 33);
    EXPECT_EQ(viaPointer, direct);
}

} // namespace
