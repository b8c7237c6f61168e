#include "kernels/MEnvelope.h"

#include "TestKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

enum class Kind
{
    Linear,
    Stairs,
    Pulses,
    Saw,
    Triangles,
    Sines,
    Bell,
};

constexpr const char* kKindNames[] = {"Linear", "Stairs", "Pulses", "Saw", "Triangles", "Sines", "Bell"};

/// The four kernels of a kind.
struct KindKernels
{
    MEnvelope_GetIncreasing_FloatKernel* increasingFloat;
    MEnvelope_GetIncreasing_DoubleKernel* increasingDouble;
    MEnvelope_GetByIndices_FloatKernel* atFloat;
    MEnvelope_GetByIndices_DoubleKernel* atDouble;
};

template <MKernelBuild b>
std::array<KindKernels, 7> GetKernels()
{
    return {{
        {MEnvelope_ItemLinear_GetIncreasing_Float<b>, MEnvelope_ItemLinear_GetIncreasing_Double<b>,
         MEnvelope_ItemLinear_GetByIndices_Float<b>, MEnvelope_ItemLinear_GetByIndices_Double<b>},
        {MEnvelope_ItemStairs_GetIncreasing_Float<b>, MEnvelope_ItemStairs_GetIncreasing_Double<b>,
         MEnvelope_ItemStairs_GetByIndices_Float<b>, MEnvelope_ItemStairs_GetByIndices_Double<b>},
        {MEnvelope_ItemPulses_GetIncreasing_Float<b>, MEnvelope_ItemPulses_GetIncreasing_Double<b>,
         MEnvelope_ItemPulses_GetByIndices_Float<b>, MEnvelope_ItemPulses_GetByIndices_Double<b>},
        {MEnvelope_ItemSaw_GetIncreasing_Float<b>, MEnvelope_ItemSaw_GetIncreasing_Double<b>,
         MEnvelope_ItemSaw_GetByIndices_Float<b>, MEnvelope_ItemSaw_GetByIndices_Double<b>},
        {MEnvelope_ItemTriangles_GetIncreasing_Float<b>, MEnvelope_ItemTriangles_GetIncreasing_Double<b>,
         MEnvelope_ItemTriangles_GetByIndices_Float<b>, MEnvelope_ItemTriangles_GetByIndices_Double<b>},
        {MEnvelope_ItemSines_GetIncreasing_Float<b>, MEnvelope_ItemSines_GetIncreasing_Double<b>,
         MEnvelope_ItemSines_GetByIndices_Float<b>, MEnvelope_ItemSines_GetByIndices_Double<b>},
        {MEnvelope_ItemBell_GetIncreasing_Float<b>, MEnvelope_ItemBell_GetIncreasing_Double<b>,
         MEnvelope_ItemBell_GetByIndices_Float<b>, MEnvelope_ItemBell_GetByIndices_Double<b>},
    }};
}

std::array<KindKernels, 7> GetKernels(MKernelBuild build)
{
    switch (build) {
    case MKernelBuild::Default:
        return GetKernels<MKernelBuild::Default>();
    case MKernelBuild::AVX2:
        return GetKernels<MKernelBuild::AVX2>();
    case MKernelBuild::AVX512:
        return GetKernels<MKernelBuild::AVX512>();
    }
    return {};
}

std::vector<MKernelBuild> GetRunnableBuilds()
{
    std::vector<MKernelBuild> builds;
    for (const MKernelBuild build : kAllBuilds)
        if (CanRunBuild(build))
            builds.push_back(build);
    return builds;
}

/// A piece of each kind away from round numbers (the fields each kind reads).
MEnvelopeComputerItemData GetPiece(Kind kind)
{
    switch (kind) {
    case Kind::Linear:
        return {1, 0.3, -1.7, 0, 0, 0};
    case Kind::Stairs:
        return {1, 0.1, 0.2, 0.2, 5, 0.15};
    case Kind::Pulses:
        return {1, 0.1, 0.8, -0.4, 1.0 / 16, 8};
    case Kind::Saw:
        return {1, 0.1, -0.5, 1.5, 4, 0};
    case Kind::Triangles:
        return {1, 0.1, 0.25, -0.75, 0, 3.5};
    case Kind::Sines:
        return {1, 0.1, 0.5, 0.4, 0, 3 * kPi};
    case Kind::Bell:
        return {0, -0.5, 4, 0.7, 0, 0};
    }
    return {};
}

/// What a piece gives at x, in double from the formulas; for the float forms of the periodic
/// and sine pieces the position and fields are first rounded to float, as the kernels do. NaN
/// where a rounding may fall on either side of a step, pulse or tooth edge.
double GetReference(Kind kind, const MEnvelopeComputerItemData& d, double x, bool asFloat)
{
    const auto f = [asFloat](double v) { return asFloat ? static_cast<double>(static_cast<float>(v)) : v; };
    const auto nearEdge = [](double u) { return std::fabs(u - std::round(u)) < 1e-4; };
    switch (kind) {
    case Kind::Linear:
        return d.Param2 * x + d.Param1;
    case Kind::Stairs: {
        const double u = (f(x) - f(d.Param1)) * f(d.Param4);
        return nearEdge(u) ? kNaN : std::trunc(u) * f(d.Param5) + f(d.Param2);
    }
    case Kind::Pulses: {
        const double u = (f(x) - f(d.Param1)) * f(d.Param5);
        return nearEdge(u) ? kNaN : (static_cast<long long>(std::trunc(u)) & 1) ? f(d.Param3) : f(d.Param2);
    }
    case Kind::Saw: {
        const double u = (f(x) - f(d.Param1)) * f(d.Param4);
        return nearEdge(u) ? kNaN : (u - std::floor(u)) * f(d.Param3) + f(d.Param2);
    }
    case Kind::Triangles: {
        const double u = (f(x) - f(d.Param1)) * f(d.Param5);
        return (1 - std::fabs(2 * (u - std::floor(u)) - 1)) * f(d.Param3) + f(d.Param2);
    }
    case Kind::Sines:
        return std::sin((f(x) - f(d.Param1)) * f(d.Param5) - kPi / 2) * f(d.Param3) + f(d.Param2);
    case Kind::Bell: {
        const double t = (x + d.Param1) * d.Param2;
        return d.Param3 * std::exp(-t * t);
    }
    }
    return kNaN;
}

/// What the bell adds to; the other kinds overwrite whatever is there.
template <class T>
std::vector<T> MakeInitialOutput(int count)
{
    return MakeRandomValues<T>(count, -1, 1, 99);
}

/// Runs one of the four kernels over count elements: a run from start by step, or the positions
/// (in place when inPlace). Returns the output; the guards of every array must hold.
template <class T, class Kernels>
std::vector<T> RunPiece(const Kernels& k, const MEnvelopeComputerItemData& d, bool increasing, double start,
                        double step, const std::vector<T>& positions, bool inPlace = false)
{
    const int count = static_cast<int>(positions.size());
    GuardedArray<T> out(MakeInitialOutput<T>(count));
    GuardedArray<T> in(positions);
    if (inPlace) {
        // The bell adds to what is there, which in place is the position itself.
        for (int i = 0; i < count; ++i)
            out[i] = positions[i];
    }
    if constexpr (std::is_same_v<T, float>) {
        if (increasing)
            k.increasingFloat(d, out.Data(), start, step, count);
        else
            k.atFloat(d, out.Data(), inPlace ? out.Data() : in.Data(), count);
    } else {
        if (increasing)
            k.increasingDouble(d, out.Data(), start, step, count);
        else
            k.atDouble(d, out.Data(), inPlace ? out.Data() : in.Data(), count);
    }
    EXPECT_TRUE(out.GuardsIntact() && in.GuardsIntact());
    return out.Values();
}

template <class T>
void CheckKindAgainstReference(Kind kind, const KindKernels& k)
{
    const MEnvelopeComputerItemData d = GetPiece(kind);
    constexpr bool kFloat = std::is_same_v<T, float>;
    // Sines take the float sine's rounding at phases up to about 20.
    const double tolerance = kFloat ? (kind == Kind::Sines ? 4e-6 : 2e-6) : 1e-13;
    for (const int count : kLengths) {
        SCOPED_TRACE(testing::Message() << "count " << count);
        const double start = -0.37, step = 1.9 / std::max(count, 1);
        const std::vector<T> positions = MakeRandomValues<T>(count, -0.5, 1.5, count + 5);
        const std::vector<T> initial = MakeInitialOutput<T>(count);
        const std::vector<T> run = RunPiece<T>(k, d, true, start, step, std::vector<T>(count));
        const std::vector<T> at = RunPiece<T>(k, d, false, 0, 0, positions);
        const std::vector<T> inPlace = RunPiece<T>(k, d, false, 0, 0, positions, true);
        for (int i = 0; i < count; ++i) {
            const double base = kind == Kind::Bell ? initial[i] : 0;
            const double x = start + i * step;
            const double expectedRun = GetReference(kind, d, kFloat ? static_cast<float>(x) : x, kFloat);
            if (!std::isnan(expectedRun)) {
                ASSERT_NEAR(run[i], base + expectedRun, tolerance) << "run " << i;
            }
            const double expectedAt = GetReference(kind, d, positions[i], kFloat);
            if (!std::isnan(expectedAt)) {
                ASSERT_NEAR(at[i], base + expectedAt, tolerance) << "at " << i;
            }
            // In place the bell adds to the position itself.
            const T inPlaceExpected = kind == Kind::Bell ? positions[i] + (at[i] - initial[i]) : at[i];
            ASSERT_NEAR(inPlace[i], inPlaceExpected, kFloat ? 1e-6 : 1e-15) << "in place " << i;
        }
    }
}

TEST(MEnvelope, EveryKernelFollowsItsFormulaInEveryBuild)
{
    for (const MKernelBuild build : GetRunnableBuilds()) {
        SCOPED_TRACE(GetBuildName(build));
        const auto kernels = GetKernels(build);
        for (int kind = 0; kind < 7; ++kind) {
            SCOPED_TRACE(kKindNames[kind]);
            CheckKindAgainstReference<float>(static_cast<Kind>(kind), kernels[kind]);
            CheckKindAgainstReference<double>(static_cast<Kind>(kind), kernels[kind]);
        }
    }
}

// The AVX-512 build computes bit for bit what the AVX2 build does.
TEST(MEnvelope, WideBuildsAgreeBitForBit)
{
    if (!CanRunBuild(MKernelBuild::AVX2))
        GTEST_SKIP() << "no AVX2";
    const auto avx2 = GetKernels<MKernelBuild::AVX2>();
    const auto avx512 = GetKernels<MKernelBuild::AVX512>();
    const std::vector<double> positions = MakeRandomValues<double>(203, -0.5, 1.5, 8);
    const std::vector<float> floats(positions.begin(), positions.end());
    for (int kind = 0; kind < 7; ++kind) {
        SCOPED_TRACE(kKindNames[kind]);
        const MEnvelopeComputerItemData d = GetPiece(static_cast<Kind>(kind));
        for (const bool increasing : {true, false}) {
            EXPECT_EQ(RunPiece<float>(avx2[kind], d, increasing, -0.3, 0.01, floats),
                      RunPiece<float>(avx512[kind], d, increasing, -0.3, 0.01, floats));
            EXPECT_EQ(RunPiece<double>(avx2[kind], d, increasing, -0.3, 0.01, positions),
                      RunPiece<double>(avx512[kind], d, increasing, -0.3, 0.01, positions));
        }
    }
}

TEST(MEnvelope, NothingIsWrittenForCountsBelowOne)
{
    for (const MKernelBuild build : GetRunnableBuilds()) {
        const auto kernels = GetKernels(build);
        for (const KindKernels& k : kernels) {
            for (const int count : {0, -1, -1000}) {
                GuardedArray<float> floats(0);
                GuardedArray<double> doubles(0);
                const MEnvelopeComputerItemData d = GetPiece(Kind::Sines);
                k.increasingFloat(d, floats.Data(), 0, 0.1, count);
                k.atFloat(d, floats.Data(), floats.Data(), count);
                k.increasingDouble(d, doubles.Data(), 0, 0.1, count);
                k.atDouble(d, doubles.Data(), doubles.Data(), count);
                EXPECT_TRUE(floats.GuardsIntact() && doubles.GuardsIntact()) << count;
            }
        }
    }
}

/// Every form of a kind at one position, each as 9 elements (blocks and single elements): a
/// run of step 0, and the position repeated.
template <class Check>
void ForEveryFormAt(Kind kind, const MEnvelopeComputerItemData& d, double x, Check check)
{
    for (const MKernelBuild build : GetRunnableBuilds()) {
        SCOPED_TRACE(GetBuildName(build));
        const KindKernels k = GetKernels(build)[static_cast<int>(kind)];
        for (const bool increasing : {true, false}) {
            SCOPED_TRACE(increasing ? "GetIncreasing" : "GetByIndices");
            for (const float value :
                 RunPiece<float>(k, d, increasing, x, 0, std::vector<float>(9, static_cast<float>(x))))
                check(static_cast<double>(value), true);
            for (const double value : RunPiece<double>(k, d, increasing, x, 0, std::vector<double>(9, x)))
                check(value, false);
        }
    }
}

struct WorkedValue
{
    Kind kind;
    double x;
    double expected;
};

// Stairs from (0, 0) to (1, 1) in 4 steps; pulses 1 (even) and 0 (odd) at 8 half-periods per
// unit; saw and triangles from 0 with amplitude 1 at rate 4.
TEST(MEnvelope, PeriodicWorkedValues)
{
    const MEnvelopeComputerItemData stairs{1, 0, 0, 0.25, 4, 0.25};
    const MEnvelopeComputerItemData pulses{1, 0, 1, 0, 1.0 / 16, 8};
    const MEnvelopeComputerItemData saw{1, 0, 0, 1, 4, 0};
    const MEnvelopeComputerItemData triangles{1, 0, 0, 1, 0, 4};
    const WorkedValue cases[] = {
        {Kind::Stairs, 0, 0},           {Kind::Stairs, 0.24, 0},     {Kind::Stairs, 0.25, 0.25},
        {Kind::Stairs, 0.99, 0.75},     {Kind::Stairs, 1, 1},        {Kind::Stairs, -0.1, 0},
        {Kind::Stairs, -0.3, -0.25},    {Kind::Pulses, 0, 1},        {Kind::Pulses, 0.1, 1},
        {Kind::Pulses, 0.125, 0},       {Kind::Pulses, 0.3, 1},      {Kind::Pulses, -0.05, 1},
        {Kind::Pulses, -0.2, 0},        {Kind::Saw, 0, 0},           {Kind::Saw, 0.125, 0.5},
        {Kind::Saw, 0.2499, 0.9996},    {Kind::Saw, 0.25, 0},        {Kind::Saw, -0.125, 0.5},
        {Kind::Triangles, 0, 0},        {Kind::Triangles, 0.125, 1}, {Kind::Triangles, 0.25, 0},
        {Kind::Triangles, 0.0625, 0.5},
    };
    for (const WorkedValue& c : cases) {
        SCOPED_TRACE(testing::Message() << kKindNames[static_cast<int>(c.kind)] << " at " << c.x);
        const MEnvelopeComputerItemData& d = c.kind == Kind::Stairs   ? stairs
                                             : c.kind == Kind::Pulses ? pulses
                                             : c.kind == Kind::Saw    ? saw
                                                                      : triangles;
        ForEveryFormAt(c.kind, d, c.x, [&](double value, bool isFloat) {
            EXPECT_NEAR(value, c.expected, isFloat ? 2e-7 : 1e-12);
        });
    }
}

// A hair before the start, u + 1 rounds to 1 in float: the fraction is 1 and the saw its top.
// In double the fraction stays below 1.
TEST(MEnvelope, SawJustBeforeItsStartReachesItsTopInFloat)
{
    const MEnvelopeComputerItemData saw{1, 0, 0.5, 2, 1, 0};
    ForEveryFormAt(Kind::Saw, saw, -1e-9, [](double value, bool isFloat) {
        if (isFloat)
            EXPECT_EQ(value, 2.5);
        else
            EXPECT_NEAR(value, 2.5 - 2e-9, 1e-15);
    });
}

TEST(MEnvelope, LinearKeepsTheInterceptInDoubleOnlyForRuns)
{
    const MEnvelopeComputerItemData line{1, 16777217, 1, 0, 0, 0}; // intercept 2^24 + 1
    for (const MKernelBuild build : GetRunnableBuilds()) {
        SCOPED_TRACE(GetBuildName(build));
        const KindKernels k = GetKernels(build)[static_cast<int>(Kind::Linear)];
        float f = 0;
        k.increasingFloat(line, &f, 0.5, 1, 1);
        EXPECT_EQ(f, 16777218.0f); // 2^24 + 1.5 rounded to float
        const float half = 0.5f;
        k.atFloat(line, &f, &half, 1);
        EXPECT_EQ(f, 16777216.0f); // the intercept rounded first
        double v = 0;
        k.increasingDouble(line, &v, 0.5, 1, 1);
        EXPECT_EQ(v, 16777217.5);
        const double halfDouble = 0.5;
        k.atDouble(line, &v, &halfDouble, 1);
        EXPECT_EQ(v, 16777217.5);

        // Runs of any length agree with the double line rounded to float; a step of 0 repeats
        // the first value; a negative step walks down the same line.
        const MEnvelopeComputerItemData slope{1, 0.3, -1.7, 0, 0, 0};
        for (const int count : {1, 7, 8, 9, 33, 100}) {
            for (const double step : {0.37, 0.0, -0.25}) {
                std::vector<float> run(count);
                k.increasingFloat(slope, run.data(), 0.1, step, count);
                const double y0 = 0.1 * -1.7 + 0.3, dy = step * -1.7;
                for (int i = 0; i < count; ++i)
                    ASSERT_NEAR(run[i], static_cast<float>(y0 + i * dy),
                                1e-6 * std::max(1.0, std::fabs(y0 + i * dy)))
                        << count << " " << step << " " << i;
                if (step == 0) {
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ(run[i], run[0]);
                }
            }
        }
    }
}

// n = 2 over [0, 1): the trough at the start, the crest at 1/3 and at the end.
TEST(MEnvelope, SinesWorkedValues)
{
    const MEnvelopeComputerItemData sines{1, 0, 0.5, 0.5, 0, 3 * kPi};
    for (const auto& [x, expected] : {std::pair{0.0, 0.0}, {1.0 / 3, 1.0}, {2.0 / 3, 0.0}, {1.0, 1.0}}) {
        SCOPED_TRACE(x);
        ForEveryFormAt(Kind::Sines, sines, x, [&](double value, bool isFloat) {
            EXPECT_NEAR(value, expected, isFloat ? 1e-6 : 1e-14);
        });
    }
    // A negative amplitude starts at the higher level and falls first.
    const MEnvelopeComputerItemData falling{1, 0, 0.5, -0.5, 0, 3 * kPi};
    ForEveryFormAt(Kind::Sines, falling, 0, [](double value, bool) { EXPECT_NEAR(value, 1, 1e-7); });
    ForEveryFormAt(Kind::Sines, falling, 0.1, [](double value, bool) { EXPECT_LT(value, 1); });
}

// Beyond the block sine's range a block lane gives the middle level and a single element the
// library's sine: 8 floats in a block and the 9th alone; 4 doubles in a block and the 5th alone.
TEST(MEnvelope, SinesFarBeyondTheBlockSinesRange)
{
    if (!CanRunBuild(MKernelBuild::AVX2))
        GTEST_SKIP() << "no AVX2";
    const MEnvelopeComputerItemData sines{1, 0, 0.5, 0.25, 0, 1};
    std::vector<float> floats(9, 2e9f);
    MEnvelope_ItemSines_GetByIndices_Float<MKernelBuild::AVX2>(sines, floats.data(), floats.data(), 9);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(floats[i], 0.5f) << i;
    EXPECT_EQ(floats[8], std::fmaf(std::sin(2e9f - 1.57079637f), 0.25f, 0.5f));
    std::vector<double> doubles(5, 2e9);
    MEnvelope_ItemSines_GetByIndices_Double<MKernelBuild::AVX2>(sines, doubles.data(), doubles.data(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(doubles[i], 0.5) << i;
    EXPECT_EQ(doubles[4], std::fma(std::sin(2e9 - kPi / 2), 0.25, 0.5));
}

TEST(MEnvelope, BellsAddOntoWhatIsThere)
{
    const MEnvelopeComputerItemData bell{0, -0.5, 10, 2, 0, 0};
    const double e1 = std::exp(-1.0);
    for (const MKernelBuild build : GetRunnableBuilds()) {
        SCOPED_TRACE(GetBuildName(build));
        const KindKernels k = GetKernels(build)[static_cast<int>(Kind::Bell)];
        const std::vector<double> at = {0.5, 0.4, 0.6, 1.5, 0.5};
        const std::vector<double> expected = {3, 1 + 2 * e1, 1 + 2 * e1, 1, 3};
        std::vector<double> doubles(5, 1.0);
        k.atDouble(bell, doubles.data(), at.data(), 5);
        std::vector<float> floats(5, 1.0f);
        const std::vector<float> floatAt(at.begin(), at.end());
        k.atFloat(bell, floats.data(), floatAt.data(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(doubles[i], expected[i], 1e-15) << i;
            EXPECT_NEAR(floats[i], expected[i], 1e-6) << i; // 0.4 and 0.6 as floats
        }
        EXPECT_EQ(doubles[3], 1.0) << "ten widths away the bell adds nothing";
        EXPECT_EQ(floats[3], 1.0f);

        // Two bells on one output add up; a run from 0.4 by 0.1 meets the same values.
        const MEnvelopeComputerItemData second{0, -0.6, 10, -1, 0, 0};
        std::vector<double> run(3, 1.0);
        k.increasingDouble(bell, run.data(), 0.4, 0.1, 3);
        k.increasingDouble(second, run.data(), 0.4, 0.1, 3);
        EXPECT_NEAR(run[0], 1 + 2 * e1 - std::exp(-4.0), 1e-14);
        EXPECT_NEAR(run[1], 3 - e1, 1e-14);
        EXPECT_NEAR(run[2], 1 + 2 * e1 - 1, 1e-14);

        // A float run keeps its positions in double: far from 0 the bell stays centred.
        const MEnvelopeComputerItemData far{0, -(1e6 + 0.03), 10, 1, 0, 0};
        float top = 0;
        k.increasingFloat(far, &top, 1e6 + 0.03, 1, 1);
        EXPECT_EQ(top, 1.0f);
    }
}

// A step below 1e-10, or one that is not a number, fills every position with start.
TEST(MEnvelope, NegligibleOrMissingStepsRepeatTheStart)
{
    for (const MKernelBuild build : GetRunnableBuilds()) {
        SCOPED_TRACE(GetBuildName(build));
        for (const Kind kind : {Kind::Stairs, Kind::Sines}) {
            const KindKernels k = GetKernels(build)[static_cast<int>(kind)];
            const MEnvelopeComputerItemData d = GetPiece(kind);
            for (const double step : {0.0, 5e-11, -5e-11, kNaN}) {
                SCOPED_TRACE(step);
                std::vector<double> run(11);
                k.increasingDouble(d, run.data(), 0.37, step, 11);
                std::vector<float> floats(11);
                k.increasingFloat(d, floats.data(), 0.37, step, 11);
                for (int i = 0; i < 11; ++i) {
                    EXPECT_NEAR(run[i], GetReference(kind, d, 0.37, false), 1e-15) << i;
                    EXPECT_NEAR(floats[i], GetReference(kind, d, 0.37f, true), 1e-6) << i;
                }
            }
        }
    }
}

struct RunShareCase
{
    double start, step, end;
    int left;
    int expected;
};

// The evaluator's share of a run for one piece: a zero or missing step can no longer turn an
// infinite quotient into an int.
TEST(MEnvelope, RunSharesAreClampedBeforeTheyBecomeInts)
{
    const RunShareCase pieceCases[] = {
        {0, 0.1, 0.55, 100, 6},   {0, 0.1, 0.5, 100, 5},   {0, 0.1, 0.55, 3, 3},
        {0, 0, 0.5, 100, 100},    {0, -0.1, 0.5, 100, 0},  {0, kNaN, 0.5, 100, 100},
        {0, 1e-300, 1e300, 7, 7}, {0.2, 0.1, 0.1, 100, 0}, {0, 0.1, 0.55, 0, 0},
    };
    for (const RunShareCase& c : pieceCases)
        EXPECT_EQ(GetEnvelopeRunCount(c.start, c.step, c.end, c.left), c.expected)
            << c.start << " " << c.step << " " << c.end << " " << c.left;
    const RunShareCase halfCases[] = {
        {0, 0.1, 0.55, 100, 6}, {0, 0.1, 0.5, 100, 6}, {0, 0.1, 0.55, 4, 4},
        {0, 0, 0.5, 100, 100},  {0, kNaN, 0.5, 9, 9},  {0, 1e-300, 1e300, 7, 7},
    };
    for (const RunShareCase& c : halfCases)
        EXPECT_EQ(GetEnvelopeFirstHalfCount(c.start, c.step, c.end, c.left), c.expected)
            << c.start << " " << c.step << " " << c.end << " " << c.left;
}

TEST(MEnvelope, PointersRunTheBuildOfTheProcessor)
{
    const MEnvelopeComputerItemData d = GetPiece(Kind::Sines);
    std::vector<double> viaPointer(37), direct(37);
    MEnvelope_ItemSines_GetIncreasing_DoublePtr(d, viaPointer.data(), 0.1, 0.07, 37);
    GetKernels(GetKernelBuild())[static_cast<int>(Kind::Sines)].increasingDouble(d, direct.data(), 0.1, 0.07,
                                                                                 37);
    EXPECT_EQ(viaPointer, direct);
    std::vector<float> floats(37), floatsDirect(37);
    MEnvelope_ItemTriangles_GetIncreasing_FloatPtr(GetPiece(Kind::Triangles), floats.data(), 0.1, 0.07, 37);
    GetKernels(GetKernelBuild())[static_cast<int>(Kind::Triangles)].increasingFloat(
        GetPiece(Kind::Triangles), floatsDirect.data(), 0.1, 0.07, 37);
    EXPECT_EQ(floats, floatsDirect);
}

} // namespace
