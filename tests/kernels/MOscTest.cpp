/*
 * Compares the wavetable read kernels with reference reads in double from the same table, once for
 * each build the machine can run. Phases are 32-bit integers in which a full cycle is 2^32, so
 * overflow is the wrap, and the tests repeat that arithmetic through GetPhase. One group of
 * kernels walks from a start by a step and returns where it stopped; the other reads at float
 * positions given in an array. Guarded arrays around the outputs reveal writes outside the
 * requested count.
 */
#include "kernels/MOsc.h"

#include "TestElementwise.h"
#include "TestOscTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Scaled by this, the highest phase 2^32 - 1 comes out as 1.0, which a factor of 2^-32 would leave
// just below 1.
constexpr double kPhaseToCycles = 0x1.00000001p-32; // the double nearest 1/(2^32 - 1)
constexpr double kReadTolerance = 2e-6;

/// The phase of a value in cycles as the kernels define it, written independently.
uint32_t GetPhase(double cycles)
{
    // fmod keeps the sign: -0.25 gives -1073741823.75, cut to -1073741823, which wraps to
    // 3221225473 as unsigned. The step through int64_t is needed because converting a negative
    // double straight to an unsigned type is undefined. NaN and infinity are undefined here too,
    // so the cases below write their phase as a plain 0.
    const double fraction = std::fmod(cycles, 1.0);
    return static_cast<uint32_t>(static_cast<int64_t>(fraction * 4294967295.0));
}

TEST(MOsc, PhasesOfCycles)
{
    struct Case
    {
        double start;
        uint32_t phase;
    };
    // 0.5 is not half of 2^32; a negative value lands on the equivalent phase; only the
    // fraction counts.
    const Case cases[] = {{0.0, 0},
                          {0.5, 0x7FFFFFFF},
                          {-0.25, 3u * (1u << 30) + 1},
                          {1.75, GetPhase(0.75)},
                          {0.75, 3221225471u},
                          {std::numeric_limits<double>::quiet_NaN(), 0},
                          {std::numeric_limits<double>::infinity(), 0}};
    const OscTable table(GetHarmonicShape);
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.start);
            // With a count of 0 or less nothing may be written, and the value returned is the
            // start phase itself, which makes the conversion visible on its own.
            GuardedArray<float> out(0);
            EXPECT_EQ(MOsc_GetFrom01<kBuild>(table.Get(), out.Data(), c.start, 0.3, 0),
                      c.phase * kPhaseToCycles);
            EXPECT_EQ(MOsc_GetFrom01Cubic<kBuild>(table.Get(), out.Data(), c.start, 0.3, -5),
                      c.phase * kPhaseToCycles);
            // This return value passes through float and a scale of 2^-32: phase 0x7FFFFFFF rounds
            // to 2^31 and gives exactly 0.5, unlike the two results above.
            EXPECT_EQ(MOsc_GeneratePositions<kBuild>(out.Data(), c.start, 0.3, 0),
                      static_cast<double>(static_cast<float>(c.phase) * 0x1p-32f));
            EXPECT_TRUE(out.GuardsIntact());
        }
        // 0.5 starts between samples 4095 and 4096, a hair before 4096.
        GuardedArray<float> first(1);
        MOsc_GetFrom01<kBuild>(table.Get(), first.Data(), 0.5, 0, 1);
        // With 8192 samples the top 13 bits of a phase are the sample and the low 19 bits the
        // fraction. 0x7FFFFFFF is sample 4095 with all fraction bits set, hence 1 - 2^-19.
        const double t = 1 - 0x1p-19;
        EXPECT_NEAR(first[0], table[4095] + (table[4096] - table[4095]) * t, 1e-7);
        // A step of 0.25 advances by 2^30 - 1: four steps fall short of the start by 4.
        GuardedArray<float> four(4);
        EXPECT_EQ(MOsc_GetFrom01<kBuild>(table.Get(), four.Data(), 0, 0.25, 4),
                  4294967292.0 * kPhaseToCycles);
    });
}

TEST(MOsc, GeneratePositionsRoundsTheLastPhasesToOne)
{
    ForEachRunnableBuild([]<MKernelBuild kBuild>() {
        // A step of phase -1: positions walk down from the top of the cycle.
        GuardedArray<float> out(200);
        // The step scales to about -1.5 and is cut to -1; the extra half keeps a rounding in the
        // division from turning it into 0.
        const double after = MOsc_GeneratePositions<kBuild>(out.Data(), 0, -1.5 / 4294967295.0, 200);
        EXPECT_EQ(out[0], 0.0f);
        // Position i is (2^32 - i) times kPhaseToCycles, about 1 - (i - 1) / 2^32, rounded to
        // float. Floats just below 1 are 2^-24 apart, so i = 129 sits on the tie at 1 - 2^-25 and
        // rounds to the even neighbour 1.0, while i = 130 is the first to fall below.
        for (int i = 1; i <= 129; ++i)
            ASSERT_EQ(out[i], 1.0f) << i;
        for (int i = 130; i < 200; ++i)
            ASSERT_LT(out[i], 1.0f) << i;
        // The return value goes from phase to float directly: 2^32 - 200 rounds to 2^32 - 256,
        // which gives 1 - 2^-24.
        EXPECT_EQ(after, static_cast<double>(static_cast<float>(uint32_t(-200)) * 0x1p-32f));
        EXPECT_TRUE(out.GuardsIntact());

        // A long run: every position is its phase times R, and all builds write the same.
        for (const int count : kLengths) {
            GuardedArray<float> ramp(count);
            MOsc_GeneratePositions<kBuild>(ramp.Data(), 0.9, 0.013, count);
            for (int i = 0; i < count; ++i) {
                // The unsigned product wraps modulo 2^32 exactly as repeated adding would, so the
                // expected phase has no drift however long the run.
                const uint32_t phase = GetPhase(0.9) + static_cast<uint32_t>(i) * GetPhase(0.013);
                ASSERT_EQ(ramp[i], static_cast<float>(phase * kPhaseToCycles)) << i;
            }
            EXPECT_TRUE(ramp.GuardsIntact());
        }
    });
}

TEST(MOsc, ReadsAlongPhasesMatchTheInterpolationFormulas)
{
    const OscTable table(GetHarmonicShape);
    // Starts at the end of the cycle, so the reads wrap; forwards and backwards.
    const double starts[] = {0.0, 8191.5 / 8192, 0.3};
    // Paired with starts by index: forwards by about 8.2 samples, backwards by 7.3 from halfway
    // between the last sample and sample 0, and by about a quarter cycle.
    const double steps[] = {1.0 / 1000, -7.3 / 8192, 0.25};
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (const bool cubic : {false, true})
            for (const int count : kLengths)
                for (int k = 0; k < 3; ++k) {
                    SCOPED_TRACE(testing::Message()
                                 << (cubic ? "cubic " : "linear ") << count << " from " << starts[k]);
                    GuardedArray<float> out(count);
                    const auto kernel = cubic ? MOsc_GetFrom01Cubic<kBuild> : MOsc_GetFrom01<kBuild>;
                    const double after = kernel(table.Get(), out.Data(), starts[k], steps[k], count);
                    const uint32_t phase0 = GetPhase(starts[k]), step = GetPhase(steps[k]);
                    for (int i = 0; i < count; ++i) {
                        const uint32_t phase = phase0 + static_cast<uint32_t>(i) * step;
                        // The read scales the phase by 2^-32, so that its top bits are the sample
                        // number, while the returned value below uses kPhaseToCycles.
                        ASSERT_NEAR(out[i], table.Read(phase * 0x1p-32, cubic), kReadTolerance) << i;
                    }
                    EXPECT_EQ(after, static_cast<uint32_t>(phase0 + static_cast<uint32_t>(count) * step) *
                                         kPhaseToCycles);
                    EXPECT_TRUE(out.GuardsIntact());
                }
    });
}

// A position that falls on a sample, where linear and cubic reads must both return that sample
// without a rounding error.
struct PositionCase
{
    float position;
    long long sample; // the sample read exactly
};

TEST(MOsc, ReadsAtPositions)
{
    const OscTable table(GetHarmonicShape);
    // 1.0 and 2.0 wrap to sample 0; 0.5 is sample 4096 exactly.
    const PositionCase exact[] = {{0.0f, 0},    {1.0f, 0}, {0.5f, 4096}, {2.0f, 0}, {8191.0f / 8192, 8191},
                                  {0.75f, 6144}};
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (const bool cubic : {false, true}) {
            const auto kernel =
                cubic ? MOsc_GetFrom01CubicByIndices<kBuild> : MOsc_GetFrom01ByIndices<kBuild>;
            for (const PositionCase& c : exact)
                for (const int count : {1, 4, 8}) { // one at a time, one block, the widest block
                    SCOPED_TRACE(testing::Message() << c.position << " run " << count);
                    std::vector<float> positions(count, c.position);
                    GuardedArray<float> out(count);
                    kernel(table.Get(), out.Data(), positions.data(), count);
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ(out[i], static_cast<float>(table[c.sample]))
                            << (cubic ? "cubic" : "linear");
                }
            // Runs of every length over the cycle and the wrap, separate and in place.
            for (const int count : kLengths) {
                SCOPED_TRACE(testing::Message() << (cubic ? "cubic " : "linear ") << count);
                // The range 0 to 3 covers several cycles, so the whole part of a position has to
                // be dropped.
                std::vector<float> positions = MakeRandomValues<float>(count, 0, 3, count);
                if (count > 2)
                    positions[1] = 8191.5f / 8192, positions[2] = 0.1f / 8192; // interpolate across the end
                GuardedArray<float> out(count);
                kernel(table.Get(), out.Data(), positions.data(), count);
                // Input and output are the same array here, so a kernel has to load its positions
                // before it stores over them.
                GuardedArray<float> inPlace(positions);
                kernel(table.Get(), inPlace.Data(), inPlace.Data(), count);
                for (int i = 0; i < count; ++i) {
                    ASSERT_NEAR(out[i], table.Read(positions[i], cubic), kReadTolerance)
                        << i << " at " << positions[i];
                    ASSERT_EQ(inPlace[i], out[i]) << i;
                }
                EXPECT_TRUE(out.GuardsIntact() && inPlace.GuardsIntact());
            }
        }
    });
}

// Negative, huge and undefined positions wrap into the table instead of reading before it: a
// negative whole-sample position reads the sample a whole number of cycles on.
TEST(MOsc, OutOfRangePositionsStayInTheTable)
{
    const OscTable table(GetHarmonicShape);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const std::vector<float> wild = {-0.25f, -1.25f,    -3000.25f,    std::nanf(""), kInf,  -kInf, 1e30f,
                                     -1e30f, 262144.0f, -0.5f / 8192, 4e9f,          -4e9f, -0.25f};
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (const bool cubic : {false, true}) {
            const auto kernel =
                cubic ? MOsc_GetFrom01CubicByIndices<kBuild> : MOsc_GetFrom01ByIndices<kBuild>;
            // 13 positions: blocks take the first 12, the element path the last.
            GuardedArray<float> out(static_cast<int>(wild.size()));
            kernel(table.Get(), out.Data(), wild.data(), out.Count());
            EXPECT_TRUE(out.GuardsIntact());
            // These four are all 0.75 of a cycle, for example -3000.25 + 3001, and 0.75 · 8192 is
            // sample 6144.
            for (const int i : {0, 1, 2, 12})
                EXPECT_NEAR(out[i], table[6144], 1e-6) << i;
            // Tails of 1 to 3 take the one-at-a-time path for every wild value.
            for (const float position : wild) {
                float value = 0;
                kernel(table.Get(), &value, &position, 1);
                // The other values are run only for their memory accesses. 262144 passes this test
                // and, being a whole number of cycles, reads sample 0.
                if (std::isfinite(position) && std::fabs(position) < 1e6f && position != -0.5f / 8192) {
                    EXPECT_NEAR(value, table.Read(position, cubic), 1e-6) << position;
                }
            }
        }
    });
}

TEST(MOsc, BuildsAgree)
{
    if (!CanRunBuild(MKernelBuild::AVX2))
        GTEST_SKIP() << "no AVX2";
    const OscTable table(GetHarmonicShape);
    // 1029 leaves a remainder for blocks of 4, 8 and 16, so the tail code is compared too.
    const std::vector<float> positions = MakeRandomValues<float>(1029, 0, 1, 5);
    for (const bool cubic : {false, true}) {
        std::vector<float> out[3];
        int b = 0;
        for (const MKernelBuild build : kAllBuilds) {
            out[b].resize(positions.size());
            // The build is a run-time value in this loop but a template argument must be a
            // constant, so each combination is spelled out.
            const auto kernel =
                cubic ? (build == MKernelBuild::Default ? MOsc_GetFrom01CubicByIndices<MKernelBuild::Default>
                         : build == MKernelBuild::AVX2  ? MOsc_GetFrom01CubicByIndices<MKernelBuild::AVX2>
                                                        : MOsc_GetFrom01CubicByIndices<MKernelBuild::AVX512>)
                      : (build == MKernelBuild::Default ? MOsc_GetFrom01ByIndices<MKernelBuild::Default>
                         : build == MKernelBuild::AVX2  ? MOsc_GetFrom01ByIndices<MKernelBuild::AVX2>
                                                        : MOsc_GetFrom01ByIndices<MKernelBuild::AVX512>);
            kernel(table.Get(), out[b++].data(), positions.data(), static_cast<int>(positions.size()));
        }
        // The second and third entries of kAllBuilds must give equal samples; the first may differ
        // by rounding.
        EXPECT_EQ(out[1], out[2]);
        for (size_t i = 0; i < positions.size(); ++i)
            ASSERT_NEAR(out[0][i], out[1][i], 1e-6) << i;
    }
}

} // namespace
