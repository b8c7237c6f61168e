/*
 * Checks the single-precision array kernels build by build, mostly by comparing them with a scalar
 * model through CheckElementwise. The model is told whether the build fuses multiply and add,
 * because the expected last bit depends on it. Kernels with other shapes, such as splitting pairs,
 * flipping signs, filling ramps and finding a maximum, are called directly, often on GuardedArray
 * storage that shows writes outside the range. Further tests cover overlapping arrays, bit
 * equality of the two wider builds and calls through the function pointers.
 */
#include "kernels/MArray_Float.h"

#include "TestElementwise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

template <class R>
using Inputs = KernelInputs<R>;
// Holds the values expected in dst and dst2, in that order. Models of kernels with a single
// destination return in.dst2[i], its value before the call.
template <class R>
using Output = KernelOutput<R>;

TEST(MArray_Float, Limit)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        struct Bounds
        {
            float low, high;
        };
        // Inside the values, a bound equal to a value, and low above high (low wins).
        for (const Bounds b : {Bounds{-0.5f, 1.25f}, Bounds{-2.0f, 2.0f}, Bounds{1.0f, -1.0f}}) {
            SCOPED_TRACE(testing::Message() << b.low << " " << b.high);
            CheckElementwise<float>(
                kBuild,
                [&](auto& a, int n) { MArray_Limit_Float<kBuild>(a.Dst(), a.Src(), n, b.low, b.high); },
                [&]<class R>(bool, const Inputs<R>& in, int i) {
                    // The order decides the case of crossed bounds. With low 1 and high -1, the
                    // minimum brings the value to -1 or less and the maximum then lifts it to 1,
                    // whatever the source held.
                    const R clipped = std::min<R>(in.src[i], b.high);
                    return Output<R>{std::max<R>(clipped, b.low), in.dst2[i]};
                });
        }
    });
}

TEST(MArray_Float, MultiplyAdd)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<float>(
            kBuild, [](auto& a, int n) { MArray_MultiplyAdd_Float<kBuild>(a.Dst(), a.Src(), n, 0.3f); },
            []<class R>(bool fused, const Inputs<R>& in, int i) {
                // This kernel accumulates: the product is added to what dst held before the call,
                // so the model reads in.dst as well as in.src.
                return Output<R>{ModelMulAdd<R>(fused, in.src[i], R(0.3f), in.dst[i]), in.dst2[i]};
            });
    });
}

TEST(MArray_Float, AddThenMultiply)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<float>(
            kBuild,
            [](auto& a, int n) { MArray_AddThenMultiply_Float<kBuild>(a.Dst(), a.Src(), n, 0.7f, -1.3f); },
            []<class R>(bool, const Inputs<R>& in, int i) {
                // The sum comes before the product, which leaves nothing to fuse. The flag is
                // ignored and the same two roundings are expected of each build.
                return Output<R>{(in.src[i] + R(0.7f)) * R(-1.3f), in.dst2[i]};
            });
    });
}

TEST(MArray_Float, MultiplyThenAdd)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<float>(
            kBuild,
            [](auto& a, int n) { MArray_MultiplyThenAdd_Float<kBuild>(a.Dst(), a.Src(), n, 1.7f, -0.1f); },
            []<class R>(bool fused, const Inputs<R>& in, int i) {
                // Here the product comes first, so a fused build rounds once where the default
                // build rounds twice.
                return Output<R>{ModelMulAdd<R>(fused, in.src[i], R(1.7f), R(-0.1f)), in.dst2[i]};
            });
    });
}

// The four stereo writers: one gain or a gain array, writing or adding; never fused.
TEST(MArray_Float, MultiplyIntoTwoDestinations)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        // Both helpers take the same parameters so that the four checks can call them alike,
        // although this one needs only the product.
        const auto set = []<class R>(const Inputs<R>& in, int i, R product) {
            (void)in, (void)i;
            return Output<R>{product, product};
        };
        const auto add = []<class R>(const Inputs<R>& in, int i, R product) {
            // The product arrives already rounded and the sum rounds again. A kernel that fused
            // the two would differ in the last bit.
            return Output<R>{in.dst[i] + product, in.dst2[i] + product};
        };
        // A trace lasts until the end of the enclosing lambda, so a failure in a later check lists
        // the earlier names too; the latest one names the check that failed.
        SCOPED_TRACE("Multiply2Dst");
        CheckElementwise<float>(
            kBuild,
            [](auto& a, int n) { MArray_Multiply2Dst_Float<kBuild>(a.Dst(), a.Dst2(), a.Src(), n, 0.9f); },
            [&]<class R>(bool, const Inputs<R>& in, int i) {
                return set.template operator()<R>(in, i, R(in.src[i] * R(0.9f)));
            });
        SCOPED_TRACE("Multiply2DstAdd");
        CheckElementwise<float>(
            kBuild,
            [](auto& a, int n) { MArray_Multiply2DstAdd_Float<kBuild>(a.Dst(), a.Dst2(), a.Src(), n, 0.9f); },
            [&]<class R>(bool, const Inputs<R>& in, int i) {
                return add.template operator()<R>(in, i, R(in.src[i] * R(0.9f)));
            });
        SCOPED_TRACE("MultiplyArrays2Dst");
        CheckElementwise<float>(
            kBuild,
            [](auto& a, int n) {
                MArray_MultiplyArrays2Dst_Float<kBuild>(a.Dst(), a.Dst2(), a.Src(), a.Src2(), n);
            },
            [&]<class R>(bool, const Inputs<R>& in, int i) {
                return set.template operator()<R>(in, i, R(in.src[i] * in.src2[i]));
            });
        SCOPED_TRACE("MultiplyArrays2DstAdd");
        CheckElementwise<float>(
            kBuild,
            [](auto& a, int n) {
                MArray_MultiplyArrays2DstAdd_Float<kBuild>(a.Dst(), a.Dst2(), a.Src(), a.Src2(), n);
            },
            [&]<class R>(bool, const Inputs<R>& in, int i) {
                return add.template operator()<R>(in, i, R(in.src[i] * in.src2[i]));
            });
    });
}

TEST(MArray_Float, Combine)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<float>(
            kBuild,
            [](auto& a, int n) { MArray_Combine_Float<kBuild>(a.Dst(), a.Src(), a.Src2(), n, 0.35f, 0.65f); },
            []<class R>(bool fused, const Inputs<R>& in, int i) {
                // The src product is rounded on its own and the src2 product is then added, fused
                // where the build fuses. Swapping the roles of the two sources would change last
                // bits.
                return Output<R>{ModelMulAdd<R>(fused, in.src2[i], R(0.65f), R(in.src[i] * R(0.35f))),
                                 in.dst2[i]};
            });
    });
}

TEST(MArray_Float, MultiplyArraysComplexConjugate)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<float>(
            kBuild,
            [](auto& a, int n) {
                MArray_MultiplyArraysComplexConjugate_Float<kBuild>(a.Dst(), a.Src(), a.Src2(), n);
            },
            []<class R>(bool fused, const Inputs<R>& in, int i) {
                // Values are stored as real, imaginary pairs and the count is in pairs; clearing
                // the lowest bit of i finds the real part.
                const int re = i & ~1;
                const R aRe = in.src[re], aIm = in.src[re + 1], bRe = in.src2[re], bIm = in.src2[re + 1];
                // This is a times the conjugate of b. For a = 1 + 2i and b = 3 + 4i the real part
                // is 1 * 3 + 2 * 4 = 11 and the imaginary part is 2 * 3 - 1 * 4 = 2. In both, the
                // product with aRe is rounded first and the one with aIm is added to it.
                const R value = i == re ? ModelMulAdd<R>(fused, aIm, bIm, R(aRe * bRe))
                                        : ModelMulAdd<R>(fused, aIm, bRe, R(-(aRe * bIm)));
                return Output<R>{value, in.dst2[i]};
            },
            /*floatsPerCount=*/2);
    });
}

// A destination one value behind or ahead of a source gives the element-by-element result: the
// vector blocks of the wider builds must not read a value a block has already overwritten.
TEST(MArray_Float, ComplexConjugateWithShiftedOverlap)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        // The shift is in floats, so 2 is one complex value. At -2 each step reads what the step
        // before wrote, so the results form a chain; at 2 each step reads a value that the next
        // step overwrites.
        for (const int shift : {-2, 2}) {
            std::vector<float> storage = MakeRandomValues<float>(2 * 40, -2, 2, 8);
            const std::vector<float> other = MakeRandomValues<float>(2 * 36, -2, 2, 9);
            std::vector<float> expected = storage;
            // The offset of 4 leaves room on both sides: 36 values take floats 4 to 75, and the
            // shifted source takes 2 to 73 or 6 to 77 of the 80.
            float* dst = storage.data() + 4;
            const float* src = dst + shift;
            float* model = expected.data() + 4;
            for (int k = 0; k < 36; ++k) { // in order, reading what earlier values wrote
                // All four inputs are copied before the first write, so writing the real part
                // cannot disturb the imaginary one.
                const float aRe = model[shift + 2 * k], aIm = model[shift + 2 * k + 1];
                const float bRe = other[2 * k], bIm = other[2 * k + 1];
                const bool fused = kBuild != MKernelBuild::Default;
                model[2 * k] = ModelMulAdd<float>(fused, aIm, bIm, aRe * bRe);
                model[2 * k + 1] = ModelMulAdd<float>(fused, aIm, bRe, -(aRe * bIm));
            }
            MArray_MultiplyArraysComplexConjugate_Float<kBuild>(dst, src, other.data(), 36);
            // The whole storage is compared, so a write outside the 72 destination floats fails as
            // well.
            EXPECT_EQ(storage, expected) << shift;
        }
    });
}

// The power spectrum of a packed spectrum, in place: |a|² and an imaginary part that is 0, or in
// the fused builds the rounding error of one product.
TEST(MArray_Float, ComplexConjugateOfItselfIsThePower)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        std::vector<float> values = MakeRandomValues<float>(2 * 33, -3, 3, 5);
        // The kernel overwrites its input, so the expected power has to come from a copy.
        const std::vector<float> original = values;
        MArray_MultiplyArraysComplexConjugate_Float<kBuild>(values.data(), values.data(), values.data(), 33);
        for (int k = 0; k < 33; ++k) {
            const double re = original[2 * k], im = original[2 * k + 1];
            EXPECT_NEAR(values[2 * k], re * re + im * im, 1e-6 * (re * re + im * im)) << k;
            // This is the spacing of floats near re * im, which have 23 fraction bits. For a
            // product of 6 the exponent is 2 and the spacing 2^-21, so the rounding error is at
            // most 2^-22.
            const double productUlp = std::ldexp(1.0, std::ilogb(static_cast<float>(re * im)) - 23);
            if (kBuild == MKernelBuild::Default) {
                // Both products are the same re * im rounded the same way, so they cancel exactly.
                EXPECT_EQ(values[2 * k + 1], 0.0f) << k;
            } else {
                // The fused step subtracts the rounded product from the exact one, which leaves
                // the rounding error: at most half a spacing.
                EXPECT_LE(std::fabs(values[2 * k + 1]), productUlp / 2) << k;
            }
        }
    });
}

TEST(MArray_Float, Sqr4)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        CheckElementwise<float>(
            kBuild, [](auto& a, int n) { MArray_Sqr4_Float<kBuild>(a.Dst(), a.Src(), n); },
            []<class R>(bool, const Inputs<R>& in, int i) {
                const R square = in.src[i] * in.src[i];
                return Output<R>{square * square, in.dst2[i]};
            });
        // Powers of two stay exact: -2 gives 4 and then 16, 0.5 gives 0.25 and then 0.0625.
        const float values[] = {-2.0f, 0.5f};
        float powers[2];
        MArray_Sqr4_Float<kBuild>(powers, values, 2);
        EXPECT_EQ(powers[0], 16.0f);
        EXPECT_EQ(powers[1], 0.0625f);
    });
}

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, neither of which == does.
// Copying with memcpy avoids the undefined behaviour of reading a float through an integer
// pointer.
uint32_t GetBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(MArray_Float, NegIFlipsOnlyTheSignBit)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        for (const int count : kLengths) {
            SCOPED_TRACE(count);
            std::vector<float> original = MakeRandomValues<float>(count, -5, 5, count);
            // Negating by subtraction from zero would turn 0.0 into 0.0 instead of -0.0, and
            // arithmetic on a NaN need not keep its bits. These values therefore demand a plain
            // flip of the sign bit.
            const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                                      std::nanf("0x12345")};
            for (int i = 0; i < count && i < 4; ++i)
                original[i] = specials[i];
            GuardedArray<float> values(original);
            MArray_NegI_Float<kBuild>(values.Data(), count);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(GetBits(values[i]), GetBits(original[i]) ^ 0x80000000u) << i;
            EXPECT_TRUE(values.GuardsIntact());
        }
        GuardedArray<float> none(0);
        // A negative count must write nothing; the guards around the empty array show it if it
        // does.
        MArray_NegI_Float<kBuild>(none.Data(), -4);
        EXPECT_TRUE(none.GuardsIntact());
    });
}

TEST(MArray_Float, SplitDeinterleavesPairs)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        std::vector<int> counts(std::begin(kLengths), std::end(kLengths));
        counts.push_back(-3);
        for (const int count : counts) {
            SCOPED_TRACE(count);
            // The count is in floats, not pairs, and an odd last value is dropped: 5 gives 2
            // pairs. A negative count must give 0 here, since -3 / 2 is -1 and no usable array
            // size.
            const int pairs = count > 0 ? count / 2 : 0;
            const std::vector<float> source = MakeRandomValues<float>(std::max(count, 0), -1, 1, 3);
            // The outputs have room for the whole pairs only, so storing the odd last value would
            // hit a guard.
            GuardedArray<float> src(source), left(pairs), right(pairs);
            MArray_Split_Float<kBuild>(left.Data(), right.Data(), src.Data(), count);
            for (int i = 0; i < pairs; ++i) {
                EXPECT_EQ(left[i], source[2 * i]);
                EXPECT_EQ(right[i], source[2 * i + 1]);
            }
            EXPECT_TRUE(left.GuardsIntact() && right.GuardsIntact() && src.GuardsIntact());
        }
    });
}

TEST(MArray_Float, CopyIncreasingFollowsTheRamp)
{
    struct RampCase
    {
        double start, step;
    };
    // The start of -0.0 tests the first element: computing it as -0.0 + 0 * 1 would give +0.0, so
    // the start itself has to be stored.
    const RampCase cases[] = {{0, 0.5}, {-3.25, 0.1}, {1e6, -1.0 / 3}, {0.7, 0}, {-0.0, 1}};
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (const auto& c : cases) {
            for (const int count : kLengths) {
                SCOPED_TRACE(testing::Message() << c.start << " " << c.step << " count " << count);
                GuardedArray<float> ramp(count);
                MArray_CopyIncreasing_Float<kBuild>(ramp.Data(), count, c.start, c.step);
                for (int i = 0; i < count; ++i) {
                    const double exact = c.start + i * c.step;
                    // The bound is relative above 1 and absolute below: at 1e6 it allows an error
                    // of 1, near zero only 1e-6.
                    EXPECT_NEAR(ramp[i], exact, 1e-6 * std::max(1.0, std::fabs(exact))) << i;
                }
                if (count > 0) {
                    // Bits are compared because == would accept 0.0 for -0.0.
                    EXPECT_EQ(GetBits(ramp[0]), GetBits(static_cast<float>(c.start)));
                }
                if (c.step == 0) {
                    for (int i = 0; i < count; ++i)
                        EXPECT_EQ(ramp[i], static_cast<float>(c.start));
                }
                EXPECT_TRUE(ramp.GuardsIntact());
            }
        }
        // All the sums are exact: every build gives exactly 0, 0.5, ..., 19.5.
        float ramp[40];
        MArray_CopyIncreasing_Float<kBuild>(ramp, 40, 0, 0.5);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(ramp[i], 0.5f * i);
        GuardedArray<float> none(0);
        MArray_CopyIncreasing_Float<kBuild>(none.Data(), -2, 0, 1);
        EXPECT_TRUE(none.GuardsIntact());
    });
}

// The wider builds compute the same bits; the AVX-512-level build is the AVX2 build's twin.
TEST(MArray_Float, TheLevel9BuildEqualsTheAVX2Build)
{
    if (!CanRunBuild(MKernelBuild::AVX2))
        GTEST_SKIP() << "no AVX2";
    std::vector<float> a(1025), b(1025);
    // A start of 0.1 and a step of 1/7 have no exact binary form, so the sums round and a
    // different way of forming them would be likely to show. The odd count leaves a remainder
    // after blocks of any even size.
    MArray_CopyIncreasing_Float<MKernelBuild::AVX2>(a.data(), 1025, 0.1, 1.0 / 7);
    MArray_CopyIncreasing_Float<MKernelBuild::AVX512>(b.data(), 1025, 0.1, 1.0 / 7);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
}

// Through the pointers: the build for this processor.
TEST(MArray_Float, PointersRunTheBuildForTheProcessor)
{
    std::vector<float> viaPointer(100), direct(100);
    const std::vector<float> src = MakeRandomValues<float>(100, -1, 1, 8);
    MArray_MultiplyThenAdd_FloatPtr(viaPointer.data(), src.data(), 100, 1.3f, 0.2f);
    // The enum value is the index, so the entries must stand in the order of MKernelBuild. The
    // call through the pointer must then match the direct call exactly.
    const auto builds = {MArray_MultiplyThenAdd_Float<MKernelBuild::Default>,
                         MArray_MultiplyThenAdd_Float<MKernelBuild::AVX2>,
                         MArray_MultiplyThenAdd_Float<MKernelBuild::AVX512>};
    builds.begin()[static_cast<int>(GetKernelBuild())](direct.data(), src.data(), 100, 1.3f, 0.2f);
    EXPECT_EQ(viaPointer, direct);
}

} // namespace

TEST(MArray_Float, MaximumPassesOverNaNsAndAgreesWithTheLibrary)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        for (const int n : kLengths) {
            SCOPED_TRACE(n);
            std::vector<float> values(static_cast<size_t>(n));
            // The sine keeps these values between -4 and 2, so the 7.5 stored last is the only
            // peak, and a kernel that skipped the tail would miss it.
            for (int i = 0; i < n; ++i)
                values[static_cast<size_t>(i)] = std::sin(0.37f * static_cast<float>(i)) * 3.0f - 1.0f;
            // The peak at the end, past every whole block, and a NaN in every lane position.
            if (n > 0)
                values.back() = 7.5f;
            // A stride of 3 shares no factor with a power-of-two width: modulo 8 the indices run
            // 0, 3, 6, 1, 4, 7, 2, 5. Stopping before n - 1 keeps the peak.
            for (int i = 0; i < n - 1; i += 3)
                values[static_cast<size_t>(i)] = std::nanf("");
            // Negative infinity is the result when no number is found, as the array of NaNs below
            // also requires.
            float expected = -INFINITY;
            for (const float v : values)
                expected = std::isnan(v) ? expected : std::fmax(expected, v);
            EXPECT_EQ(MArray_Maximum_Float<kBuild>(values.data(), n), expected);
        }
        const float onlyNaN[3] = {std::nanf(""), std::nanf(""), std::nanf("")};
        EXPECT_EQ(MArray_Maximum_Float<kBuild>(onlyNaN, 3), -INFINITY);
        // With negative values only, a search that started from 0 would wrongly return 0. The
        // ninth value also lies past a block of eight.
        const float negatives[9] = {-5, -4, -3, -9, -2.5f, -8, -7, -6, -3};
        EXPECT_EQ(MArray_Maximum_Float<kBuild>(negatives, 9), -2.5f);
    });
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // during the call.
    EXPECT_EQ(MArray_Maximum_FloatPtr(std::vector<float>{1, 4, 2}.data(), 3), 4.0f);
}
