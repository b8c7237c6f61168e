/*
 * Checks the oscillator transforms, which bend the read position or reshape the sample by an
 * amount, against the same formulas in double. kTransforms holds the formulas and GetBuilds the
 * kernels of one build; they are matched by index alone, so both lists must change together. Most
 * tests call a kernel through RunTransform, which guards the arrays and checks that the positions
 * stay as they were. Sample i uses amounts[i >> shift], so a shift of 30 lets one amount serve a
 * whole run. The later tests cover agreement between builds, neutral amounts, edge points, wild
 * input and empty runs.
 */
#include "kernels/MOscTransform.h"
#include "kernels/MOsc.h"

#include "TestElementwise.h"
#include "TestOscTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A NaN fails every comparison, so the tests must look for it with isnan before they compare.
constexpr double kSkip = std::numeric_limits<double>::quiet_NaN();

/// What a transform gives for one sample, in double from the formulas: the table read W, the
/// position p and the amount a; NaN where a rounding may pick either side of a jump.
using Reference = double (*)(const OscTable& table, double p, double a, bool cubic);

double Clamp(double v, double low, double high)
{
    return std::max(std::min(v, high), low);
}

double GetPulseWidthPosition(double p, double a)
{
    // For amounts from 0 to 1 the width stays within 0.01 to 0.99, so neither division meets zero.
    // The part of the cycle up to w is stretched over the first half of the table and the rest
    // over the second: with a = 0.3, w is 0.304, p = 0.152 reads at 0.25 and p = 0.652 at 0.75.
    const double w = 0.98 * a + 0.01;
    return p <= w ? 0.5 * p / w : 0.5 + 0.5 * (p - w) / (1 - w);
}

double GetSmoothPosition(double p, double a, bool clampAbove)
{
    // The exponent is 1 at amount 0.5, which leaves p unchanged, and 8 at both ends. From 0.5 up,
    // p^e holds the read near the start; below it the mirrored curve hurries towards the end. At p
    // = 0.5, amount 1 gives 1/256 and amount 0 gives 255/256. For p between 0 and 1 the clamps
    // change nothing.
    const double e = std::exp2(3 * std::fabs(2 * a - 1));
    if (a >= 0.5)
        return clampAbove ? std::min(1.0, std::pow(p, e)) : std::pow(p, e);
    return std::max(0.0, 1 - std::pow(1 - p, e));
}

double GetWindow(double q, bool full)
{
    // One raised cosine over the whole cycle: 0 at both ends and 1 in the middle.
    if (full)
        return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * q);
    // The short window rises in the first quarter and falls in the last. It is 0.5 at q = 0.125
    // and reaches 1 at 0.25, where the flat part joins without a step.
    if (q < 0.25)
        return 0.5 - 0.5 * std::cos(4 * std::numbers::pi * q);
    if (q > 0.75)
        return 0.5 - 0.5 * std::cos(4 * std::numbers::pi * q - 2 * std::numbers::pi);
    return 1;
}

double GetFeedbackPosition(double v)
{
    // Turns a sample into a position: -1 becomes 0, 0.5 becomes 0.75 and 1 becomes 1. The clamp
    // catches samples beyond that range.
    return Clamp(v * 0.5 + 0.5, 0, 1);
}

/// Skips values within a rounding of a jump at level.
double UnlessNear(double value, double x, double level)
{
    // Near the level the single-precision kernel may decide the comparison the other way, and the
    // two outcomes lie far apart, so no tolerance would fit.
    return std::fabs(x - level) < 1e-5 ? kSkip : value;
}

// Describes one transform; the tests with hand-picked cases find it by its name.
struct TransformCase
{
    const char* name;
    Reference reference;
    // Looser where the position is multiplied, raised to a power or taken from another read, since
    // a small error then moves the final read further.
    double tolerance; // absolute, for a table of amplitude about 1
};

// The order of GetBuilds below.
const TransformCase kTransforms[] = {
    {"PWM",
     [](const OscTable& w, double p, double a, bool c) { return w.Read(GetPulseWidthPosition(p, a), c); },
     2e-5},
    {"PWMSmooth",
     [](const OscTable& w, double p, double a, bool c) { return w.Read(GetSmoothPosition(p, a, false), c); },
     5e-5},
    {"PWMPadded",
     [](const OscTable& w, double p, double a, bool c) {
         // The whole table is squeezed into the first part of the cycle, and the rest holds the
         // first sample. The width runs from 0.01 to 1, where p is read unchanged.
         const double width = 0.99 * a + 0.01;
         return w.Read(p <= width ? p / width : 0, c);
     },
     2e-5},
    {"MirrorPWM",
     [](const OscTable& w, double p, double a, bool c) {
         // |2p - 1| falls from 1 to 0 and rises again, so p = 0.25 and p = 0.75 both enter the
         // pulse-width curve at 0.5.
         return w.Read(GetPulseWidthPosition(std::fabs(2 * p - 1), a), c);
     },
     2e-5},
    {"MirrorDouble",
     [](const OscTable& w, double p, double a, bool c) {
         // Each side of the width reads one full table. With a = 0.5 the width is 0.5, and p =
         // 0.75 reads at 1 - 0.25 / 0.5 = 0.5.
         const double width = 0.98 * a + 0.01;
         return w.Read(p < width ? p / width : 1 + (p - 1) / (1 - width), c);
     },
     2e-5},
    {"MirrorSmooth",
     [](const OscTable& w, double p, double a, bool c) {
         return w.Read(GetSmoothPosition(std::fabs(2 * p - 1), a, true), c);
     },
     5e-5},
    {"Sync", [](const OscTable& w, double p, double a, bool c) { return w.Read(p * (1 + 15 * a), c); }, 1e-4},
    {"ASync", [](const OscTable& w, double p, double a, bool c) { return w.Read(p + 15 * a * p * p, c); },
     1e-4},
    {"SyncWindow",
     [](const OscTable& w, double p, double a, bool c) {
         // The read passes through the table 1 + 15a times, 8.5 times at a = 0.5, while the window
         // follows the unscaled p and so spans the output cycle once.
         return w.Read(p * (1 + 15 * a), c) * GetWindow(p, false);
     },
     1e-4},
    {"SyncWindowFull",
     [](const OscTable& w, double p, double a, bool c) {
         return w.Read(p * (1 + 15 * a), c) * GetWindow(p, true);
     },
     1e-4},
    {"ASyncWindow",
     [](const OscTable& w, double p, double a, bool c) {
         // The read speeds up along the cycle and ends at 1 + 15a like the plain sync: at a = 1, p
         // = 0.5 has come to 4.25 and p = 1 to 16.
         return w.Read(p + 15 * a * p * p, c) * GetWindow(p, false);
     },
     1e-4},
    {"ASyncWindowFull",
     [](const OscTable& w, double p, double a, bool c) {
         return w.Read(p + 15 * a * p * p, c) * GetWindow(p, true);
     },
     1e-4},
    {"SyncAM",
     [](const OscTable& w, double p, double a, bool c) {
         // The table is read at its normal speed; the sine that multiplies it runs 1 to 16 times
         // per cycle.
         return w.Read(p, c) * std::sin(2 * std::numbers::pi * p * (1 + 15 * a));
     },
     2e-5},
    {"Phase", [](const OscTable& w, double p, double a, bool c) { return w.Read(p + a, c); }, 2e-5},
    {"Reverse",
     [](const OscTable& w, double p, double a, bool c) {
         // At p equal to the amount the read is already reversed.
         return w.Read(p < a ? p : std::max(1 - p, 0.0), c);
     },
     2e-5},
    {"ReverseBlend",
     [](const OscTable& w, double p, double a, bool c) {
         const double f = w.Read(p, c);
         return f + a * (w.Read(std::max(1 - p, 0.0), c) - f);
     },
     2e-5},
    {"Invert",
     [](const OscTable& w, double p, double a, bool c) { return a >= p ? w.Read(p, c) : -w.Read(p, c); },
     2e-6},
    {"InvertVertical",
     [](const OscTable& w, double p, double a, bool c) {
         // Samples from the level up to 1 are flipped within that band: at a = 0.5 the level is 0,
         // 0.2 becomes 0.8 and 1 becomes 0. A sample right at the level jumps to 1, so its
         // neighbourhood is skipped.
         const double v = w.Read(p, c), level = 2 * a - 1;
         return UnlessNear(v >= level ? level + 1 - v : v, v, level);
     },
     2e-6},
    {"Maximize",
     [](const OscTable& w, double p, double a, bool c) { return std::max(w.Read(p, c), 2 * a - 1); }, 2e-6},
    {"ZeroUnder",
     [](const OscTable& w, double p, double a, bool c) {
         // Samples weaker than the amount become 0. The jump lies at |v| = a, which is why both
         // the value and the skip test use the magnitude.
         const double v = w.Read(p, c);
         return UnlessNear(std::fabs(v) >= a ? v : 0, std::fabs(v), a);
     },
     2e-6},
    {"Power",
     [](const OscTable& w, double p, double a, bool c) {
         // The exponent runs from 1/20 through 1 at a = 0.5 to 20. The power is taken of the
         // magnitude and the sign put back, because a negative base with a fractional exponent
         // would give NaN.
         const double v = w.Read(p, c);
         return std::copysign(std::pow(std::fabs(v), std::pow(20.0, 2 * a - 1)), v);
     },
     5e-5},
    {"Quantize",
     [](const OscTable& w, double p, double a, bool c) {
         // The number of steps runs from 2 to 102 and need not be whole, so the last step may be
         // short. At a = 0.1 there are 3 steps, and p = 0.5 gives x = 1.5, which reads at 1/3.
         const double steps = 100 * a * a + 2, x = p * steps;
         // Close to a whole x a rounding can move the floor by one step, so such points are
         // skipped.
         return UnlessNear(w.Read(std::floor(x) / steps, c), x, std::round(x));
     },
     2e-5},
    {"Bend",
     [](const OscTable& w, double p, double a, bool c) {
         // k runs from e^-4 to e^4 and is 1 at a = 0.5. The halves mirror each other about p =
         // 0.5, which stays in place for every amount.
         const double k = std::exp(8 * a - 4);
         return w.Read(p <= 0.5 ? 0.5 * std::pow(2 * p, k) : 1 - 0.5 * std::pow(2 - 2 * p, k), c);
     },
     1e-4},
    {"SelfAM", [](const OscTable& w, double p, double a, bool c) { return w.Read(p, c) * w.Read(p + a, c); },
     2e-5},
    {"ReversedAM",
     [](const OscTable& w, double p, double a, bool c) {
         // The factor moves from 1 at amount 0 to the reversed sample itself at amount 1.
         const double v = w.Read(p, c);
         return v * (1 - a + a * w.Read(std::max(1 - p, 0.0), c));
     },
     2e-5},
    {"Recurse1",
     [](const OscTable& w, double p, double a, bool c) {
         // The sample becomes the position of a second read, and the amount blends from the first
         // read to the second.
         const double v = w.Read(p, c);
         return v + a * (w.Read(GetFeedbackPosition(v), c) - v);
     },
     1e-4},
    {"Recurse2",
     [](const OscTable& w, double p, double a, bool c) {
         // Same blend, but the sample goes round twice before it is mixed with the plain read.
         const double v = w.Read(p, c);
         return v + a * (w.Read(GetFeedbackPosition(w.Read(GetFeedbackPosition(v), c)), c) - v);
     },
     2e-4},
    {"RecurseSynced1",
     [](const OscTable& w, double p, double a, bool c) {
         // The clamped sample plus 1 lies between 0 and 2, and the factor between 0.5 and 8.5, so
         // the second read covers one cycle at amount 0 and up to 17 at amount 1.
         return w.Read((Clamp(w.Read(p, c), -1, 1) + 1) * (8 * a * a + 0.5), c);
     },
     5e-4},
    {"RecurseSynced2",
     [](const OscTable& w, double p, double a, bool c) {
         // The factor stays within 0.5 and 2.5, but it applies in both rounds, so errors of the
         // first are multiplied again in the second.
         const double s = 2 * a * a + 0.5;
         return w.Read((Clamp(w.Read((Clamp(w.Read(p, c), -1, 1) + 1) * s, c), -1, 1) + 1) * s, c);
     },
     5e-4},
};

template <MKernelBuild kBuild>
std::vector<MOscTransformKernel*> GetBuilds()
{
    // Position k must be the kernel that kTransforms[k] describes. A kernel added to one list only
    // would shift all that follow onto the wrong formula, and PointersRunTheBuildOfTheProcessor
    // picks its kernel by number as well.
    return {MOscTransform_PWM<kBuild>,           MOscTransform_PWMSmooth<kBuild>,
            MOscTransform_PWMPadded<kBuild>,     MOscTransform_MirrorPWM<kBuild>,
            MOscTransform_MirrorDouble<kBuild>,  MOscTransform_MirrorSmooth<kBuild>,
            MOscTransform_Sync<kBuild>,          MOscTransform_ASync<kBuild>,
            MOscTransform_SyncWindow<kBuild>,    MOscTransform_SyncWindowFull<kBuild>,
            MOscTransform_ASyncWindow<kBuild>,   MOscTransform_ASyncWindowFull<kBuild>,
            MOscTransform_SyncAM<kBuild>,        MOscTransform_Phase<kBuild>,
            MOscTransform_Reverse<kBuild>,       MOscTransform_ReverseBlend<kBuild>,
            MOscTransform_Invert<kBuild>,        MOscTransform_InvertVertical<kBuild>,
            MOscTransform_Maximize<kBuild>,      MOscTransform_ZeroUnder<kBuild>,
            MOscTransform_Power<kBuild>,         MOscTransform_Quantize<kBuild>,
            MOscTransform_Bend<kBuild>,          MOscTransform_SelfAM<kBuild>,
            MOscTransform_ReversedAM<kBuild>,    MOscTransform_Recurse1<kBuild>,
            MOscTransform_Recurse2<kBuild>,      MOscTransform_RecurseSynced1<kBuild>,
            MOscTransform_RecurseSynced2<kBuild>};
}

/// Runs a transform with guarded arrays; the guards of out must stay intact.
std::vector<float> RunTransform(MOscTransformKernel* kernel, const OscTable& table,
                                const std::vector<float>& positions, const std::vector<float>& amounts,
                                int amountShift, bool cubic)
{
    const int count = static_cast<int>(positions.size());
    GuardedArray<float> out(count);
    // Both inputs are copied into guarded arrays of exactly their own size; the amounts may be a
    // single element.
    GuardedArray<float> in(positions), amountArray(amounts);
    kernel(table.Get(), out.Data(), in.Data(), amountArray.Data(), amountShift, count, cubic ? 1 : 0);
    EXPECT_TRUE(out.GuardsIntact() && in.GuardsIntact() && amountArray.GuardsIntact());
    // Compares bytes, since the wild positions include NaN, which would not equal itself.
    EXPECT_EQ(0, std::memcmp(in.Data(), positions.data(), positions.size() * sizeof(float)))
        << "positions changed";
    return out.Values();
}

/// Positions over the cycle with its edges.
std::vector<float> MakePositions(int count, unsigned seed)
{
    std::vector<float> positions = MakeRandomValues<float>(count, 0, 1, seed);
    const float edges[] = {0.0f, 1.0f, 0.5f, 0.25f, 0.75f, 0.125f};
    // The step of 37 scatters the edges: in a run of 13 they land at 0, 11, 9, 7, 5 and 3. Runs
    // shorter than six take only the first few.
    for (int i = 0; i < count && i < 6; ++i)
        positions[(i * 37) % count] = edges[i];
    return positions;
}

struct AmountCase
{
    const char* name;
    // 0 gives each sample its own amount, 2 shares one among four samples, and 30 uses the first
    // for the whole run.
    int shift;
    float constant; // with shift 0 the amounts are random
};

// Runs of 1 to 3 (one-at-a-time only), a block, 8 + 4 + 1, pieces of 256 and 257 and a long run,
// one amount per sample and single amounts 0, 0.5 and 1.
TEST(MOscTransform, EveryTransformMatchesItsFormulas)
{
    const OscTable table(GetHarmonicShape);
    const AmountCase amountCases[] = {{"per sample", 0, 0}, {"every 4th", 2, 0}, {"0", 30, 0.0f},
                                      {"0.5", 30, 0.5f},    {"1", 30, 1.0f},     {"0.3", 30, 0.3f}};
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        const std::vector<MOscTransformKernel*> builds = GetBuilds<kBuild>();
        for (size_t k = 0; k < std::size(kTransforms); ++k) {
            const TransformCase& transform = kTransforms[k];
            SCOPED_TRACE(transform.name);
            for (const int count : {1, 2, 3, 4, 13, 256, 257, 700}) {
                for (const AmountCase& amountCase : amountCases) {
                    for (const bool cubic : {false, true}) {
                        SCOPED_TRACE(testing::Message() << count << " amounts " << amountCase.name
                                                        << (cubic ? " cubic" : " linear"));
                        const std::vector<float> positions = MakePositions(count, count + 1);
                        std::vector<float> amounts = MakeRandomValues<float>(count, 0, 1, count + 2);
                        // Leaves one element only, so a kernel that moved on through the amounts
                        // would read beyond the array.
                        if (amountCase.shift == 30)
                            amounts.assign(1, amountCase.constant);
                        const std::vector<float> out =
                            RunTransform(builds[k], table, positions, amounts, amountCase.shift, cubic);
                        for (int i = 0; i < count; ++i) {
                            const double expected = transform.reference(
                                table, positions[i], amounts[i >> amountCase.shift], cubic);
                            if (!std::isnan(expected)) {
                                ASSERT_NEAR(out[i], expected, transform.tolerance)
                                    << i << " at " << positions[i];
                            }
                        }
                    }
                }
            }
        }
    });
}

// The AVX-512 build computes exactly what the AVX2 build does; a run shorter than a block gives
// what the same samples give inside a long run, within the tolerance.
TEST(MOscTransform, BuildsAgree)
{
    if (!CanRunBuild(MKernelBuild::AVX2))
        GTEST_SKIP() << "no AVX2";
    const OscTable table(GetHarmonicShape);
    const std::vector<MOscTransformKernel*> avx2 = GetBuilds<MKernelBuild::AVX2>();
    const std::vector<MOscTransformKernel*> avx512 = GetBuilds<MKernelBuild::AVX512>();
    const std::vector<MOscTransformKernel*> baseline = GetBuilds<MKernelBuild::Default>();
    // 515 is two pieces of 256 and 3 more, so the comparison also takes in a tail.
    const std::vector<float> positions = MakePositions(515, 3);
    const std::vector<float> amounts = MakeRandomValues<float>(515, 0, 1, 4);
    for (size_t k = 0; k < avx2.size(); ++k) {
        SCOPED_TRACE(kTransforms[k].name);
        for (const bool cubic : {false, true}) {
            const std::vector<float> wide = RunTransform(avx2[k], table, positions, amounts, 0, cubic);
            // Bytes are compared here, which is stricter than equality of floats: even the sign of
            // a zero has to match.
            EXPECT_EQ(0, std::memcmp(wide.data(),
                                     RunTransform(avx512[k], table, positions, amounts, 0, cubic).data(),
                                     wide.size() * sizeof(float)));
            const std::vector<float> base = RunTransform(baseline[k], table, positions, amounts, 0, cubic);
            const std::vector<float> head(positions.begin(), positions.begin() + 3);
            // With shift 0 the short run uses just the first three amounts, the same ones its
            // samples had in the long run.
            const std::vector<float> tail = RunTransform(avx2[k], table, head, amounts, 0, cubic);
            for (size_t i = 0; i < wide.size(); ++i) {
                const double expected = kTransforms[k].reference(table, positions[i], amounts[i], cubic);
                // The formula serves only to find the points near a jump, where two builds may
                // rightly land on different sides.
                if (std::isnan(expected))
                    continue;
                // Each result may be off by the tolerance in opposite directions, hence twice its
                // size.
                ASSERT_NEAR(base[i], wide[i], 2 * kTransforms[k].tolerance) << i;
                if (i < 3) {
                    ASSERT_NEAR(tail[i], wide[i], 2 * kTransforms[k].tolerance) << i;
                }
            }
        }
    }
}

/// The plain read-out of the build at the positions.
template <MKernelBuild kBuild>
std::vector<float> ReadPlain(const OscTable& table, std::vector<float> positions, bool cubic)
{
    (cubic ? MOsc_GetFrom01CubicByIndices<kBuild>
           : MOsc_GetFrom01ByIndices<kBuild>)(table.Get(), positions.data(), positions.data(),
                                              static_cast<int>(positions.size()));
    // The copy taken by value was both input and output of the kernel, so it now holds the samples
    // and the caller keeps its positions.
    return positions;
}

struct IdentityCase
{
    const char* transform;
    float amount;
    bool exact; // bit for bit the plain read-out in every build, else within the last bits
};

// Amounts at which a transform reads the cycle unchanged.
TEST(MOscTransform, IdentitiesGiveThePlainReadOut)
{
    // Exact where the amount reduces the formula to a product with 1 or a sum with 0, as in Sync
    // at 0. PWM at 0.5 derives its width from 0.98 · 0.5 + 0.01 and then divides by it, so its
    // last bits may differ.
    const IdentityCase cases[] = {
        {"Sync", 0, true},      {"ASync", 0, true},      {"Phase", 0, true},         {"Recurse1", 0, true},
        {"Recurse2", 0, true},  {"ReversedAM", 0, true}, {"ReverseBlend", 0, true},  {"Invert", 1, true},
        {"Reverse", 1, false},  {"PWM", 0.5f, false},    {"PWMSmooth", 0.5f, false}, {"Bend", 0.5f, false},
        {"Power", 0.5f, false}, {"PWMPadded", 1, false}};
    const OscTable table(GetHarmonicShape);
    std::vector<float> positions = MakePositions(301, 9);
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        const std::vector<MOscTransformKernel*> builds = GetBuilds<kBuild>();
        for (const IdentityCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.transform << " at " << c.amount);
            // k also selects the kernel from builds, so each name in the cases has to be one that
            // kTransforms contains.
            const size_t k =
                std::find_if(std::begin(kTransforms), std::end(kTransforms),
                             [&](const TransformCase& t) { return std::string(t.name) == c.transform; }) -
                std::begin(kTransforms);
            for (const bool cubic : {false, true}) {
                const std::vector<float> plain = ReadPlain<kBuild>(table, positions, cubic);
                const std::vector<float> out =
                    RunTransform(builds[k], table, positions, {c.amount}, 30, cubic);
                for (size_t i = 0; i < out.size(); ++i) {
                    if (c.exact) {
                        ASSERT_EQ(out[i], plain[i]) << i;
                    } else if (!(c.transform == std::string("Reverse") && positions[i] == 1.0f)) {
                        // Position 1.0 is left out for Reverse because it is not below the amount
                        // 1, so the transform turns it round instead of reading it forwards.
                        ASSERT_NEAR(out[i], plain[i], 2e-5) << i << " at " << positions[i];
                    }
                }
            }
        }
    });
}

struct PointCase
{
    const char* transform;
    float position, amount;
    double readAt; // the position whose plain read-out the sample must give (times factor)
    // 1 for a plain read, 0 where a window or the sine of SyncAM closes, and -1 where that sine is
    // at its lowest.
    double factor;
    // 0 asks for the very same value as the reference.
    double tolerance;
};

// Edge points of the transforms' own lists.
TEST(MOscTransform, EdgePoints)
{
    const PointCase cases[] = {
        {"Quantize", 1.0f, 0, 0.0, 1,
         1e-6}, // amount 0: 2 steps; 1.0 is sample 0 again (blocks: an ulp below)
        {"Quantize", 0.49f, 0, 0.0, 1, 0},
        {"Quantize", 0.75f, 0, 0.5, 1, 2e-6}, // blocks: within an ulp of 0.5
        {"Quantize", 0.5f, 0, 0.5, 1, 2e-6},
        {"Quantize", 0.99f, 0.15f, 0.941, 1, 1e-2}, // about 4.25 steps, the last one short
        {"PWM", 0.0f, 0.3f, 0.0, 1, 0},
        {"PWM", 0.304f, 0.3f, 0.5, 1, 2e-5}, // p = w gives the middle
        {"MirrorPWM", 0.5f, 0.7f, 0.0, 1, 0},
        {"MirrorDouble", 0.5f, 0.5f, 0.0, 1, 2e-5},
        {"MirrorSmooth", 0.5f, 0.9f, 0.0, 1, 0},
        {"PWMPadded", 0.5f, 0, 0.0, 1, 0},     // after the first 1 %: the first sample
        {"Sync", 1.0f, 1, 0.0, 1, 0},          // 16 cycles
        {"ASync", 0.5f, 1, 0.25, 1, 2e-5},     // p = 4.25
        {"SyncWindow", 0.0f, 0.7f, 0.0, 0, 0}, // windows close both ends
        {"SyncWindowFull", 1.0f, 0.7f, 0.0, 0, 1e-6},
        {"ASyncWindow", 1.0f, 0.2f, 0.0, 0, 1e-6},
        {"SyncWindow", 0.5f, 0, 0.5, 1, 0},  // flat middle
        {"SyncAM", 0.25f, 0, 0.25, 1, 1e-6}, // factor 1 a quarter through
        {"SyncAM", 0.75f, 0, 0.75, -1, 1e-6},
        {"SyncAM", 1.0f / 64, 1, 1.0 / 64, 1, 1e-6},
        {"SyncAM", 0.0f, 0.4f, 0.0, 0, 0},
        {"Reverse", 0.25f, 0, 0.75, 1, 2e-6},  // amount 0: backwards
        {"Reverse", 0.4f, 0.4f, 0.6, 1, 2e-6}, // equal to the amount: reversed
        {"Phase", 0.9f, 0.25f, 0.15, 1, 2e-5},
        {"Bend", 0.5f, 0.9f, 0.5, 1, 2e-6},
        {"Bend", 1.0f, 0.1f, 0.0, 1, 2e-6},
        {"RecurseSynced1", 0.25f, 1, 0.0, 1, 1e-3}, // W(0.25) near 0.5 read at 8.5·(v + 1)
    };
    const OscTable table(GetHarmonicShape);
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        const std::vector<MOscTransformKernel*> builds = GetBuilds<kBuild>();
        for (const PointCase& c : cases) {
            const size_t k =
                std::find_if(std::begin(kTransforms), std::end(kTransforms),
                             [&](const TransformCase& t) { return std::string(t.name) == c.transform; }) -
                std::begin(kTransforms);
            for (const int count : {1, 8}) { // one at a time and in a block
                SCOPED_TRACE(testing::Message() << c.transform << " at " << c.position << ", amount "
                                                << c.amount << ", run " << count);
                const std::vector<float> out = RunTransform(
                    builds[k], table, std::vector<float>(count, c.position), {c.amount}, 30, false);
                // At amount 1 the factor is 8 + 0.5 = 8.5, and the final position depends on the
                // table's own sample at 0.25, so it is worked out here and readAt is not used.
                const double expected = c.transform == std::string("RecurseSynced1")
                                            ? table.Read((table.Read(0.25, false) + 1) * 8.5, false)
                                            : table.Read(c.readAt, false) * c.factor;
                EXPECT_NEAR(out[0], expected, c.tolerance);
                // All inputs of the run are alike, so the last sample of a block must equal the
                // first.
                EXPECT_EQ(out[count - 1], out[0]);
            }
        }
    });
}

// Amounts the oscillator passes unclamped, undefined ones, and wild positions: nothing outside
// the table, its guards and the arrays is read or written (the table's storage ends at its guards,
// so AddressSanitizer reports any read past them).
TEST(MOscTransform, WildAmountsAndPositionsStayInBounds)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // The amount just below -1/15 makes the sync factor 1 + 15a negative, about -0.15, so the read
    // runs backwards from the start.
    const std::vector<float> wild = {std::nanf(""),      kInf, -kInf, 1e30f,   -1e30f, -0.5f,
                                     -1.0f / 15 - 0.01f, 3e9f, -3e9f, 17476.5f};
    const OscTable table(GetHarmonicShape);
    std::vector<float> positions = MakePositions(259, 13);
    // The odd spacing of 7 puts the wild positions into different places of a block.
    for (size_t i = 0; i < wild.size(); ++i)
        positions[i * 7] = wild[i];
    std::vector<float> amounts(259);
    // The amounts repeat every ten samples, so wild positions meet other wild amounts:
    // positions[7] is infinite and is paired with 3e9.
    for (size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = wild[i % wild.size()];
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (MOscTransformKernel* kernel : GetBuilds<kBuild>()) {
            for (const bool cubic : {false, true}) {
                // The samples are dropped because no value is defined for such input; the checks
                // are the guards inside RunTransform.
                RunTransform(kernel, table, positions, amounts, 0, cubic);
                for (const float amount : wild) {
                    RunTransform(kernel, table, positions, {amount}, 30, cubic);
                    // Three ordinary positions bring each wild amount to the one-at-a-time path as
                    // well.
                    RunTransform(kernel, table, {0.3f, 0.9f, 0.1f}, {amount}, 30, cubic);
                }
            }
        }
    });
}

TEST(MOscTransform, NothingIsWrittenForCountsBelowOne)
{
    const OscTable table(GetHarmonicShape);
    const float positions[1] = {0.5f}, amounts[1] = {0.5f};
    ForEachRunnableBuild([&]<MKernelBuild kBuild>() {
        for (MOscTransformKernel* kernel : GetBuilds<kBuild>())
            for (const int count : {0, -1, -300}) {
                // The kernel is called directly because RunTransform takes the count from the size
                // of a vector, which can't be negative. An empty array has only its guards, so any
                // write shows.
                GuardedArray<float> out(0);
                kernel(table.Get(), out.Data(), positions, amounts, 30, count, 1);
                EXPECT_TRUE(out.GuardsIntact());
            }
    });
}

// The pointers reach the build of this processor with all seven arguments.
TEST(MOscTransform, PointersRunTheBuildOfTheProcessor)
{
    const OscTable table(GetHarmonicShape);
    const std::vector<float> positions = MakePositions(37, 21);
    const std::vector<float> amounts = MakeRandomValues<float>(37, 0, 1, 22);
    const std::vector<MOscTransformKernel*> builds[] = {GetBuilds<MKernelBuild::Default>(),
                                                        GetBuilds<MKernelBuild::AVX2>(),
                                                        GetBuilds<MKernelBuild::AVX512>()};
    // The outer index relies on the order of the MKernelBuild values and 21 on the order inside
    // GetBuilds; a kernel inserted before Quantize changes it.
    MOscTransformKernel* const own = builds[static_cast<int>(GetKernelBuild())][21]; // Quantize
    // RunTransform takes a plain function pointer, so the call is wrapped in a lambda without
    // captures, which the plus sign converts to one.
    const std::vector<float> viaPointer = RunTransform(
        +[](const MOscillatorInterpolator& i, float* o, const float* p, const float* a, int s, int c,
            char cu) { MOscTransform_QuantizePtr(i, o, p, a, s, c, cu); },
        table, positions, amounts, 0, true);
    // Both runs end in the same code with the same input, so no tolerance is needed.
    EXPECT_EQ(viaPointer, RunTransform(own, table, positions, amounts, 0, true));
    // After the first call the pointer holds the processor's build itself.
    EXPECT_EQ(MOscTransform_QuantizePtr.Get(), own);
}

} // namespace
