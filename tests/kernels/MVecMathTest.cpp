#include "TestElementwise.h"
#include "VecMathProbe.h"

#include <gtest/gtest.h>

#include <sleef.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The vector functions exist in the wider builds only; both must compute the same bits.
constexpr MKernelBuild kWideBuilds[] = {MKernelBuild::AVX2, MKernelBuild::AVX512};

bool CanRunWideBuilds()
{
    return CanRunBuild(MKernelBuild::AVX2);
}

/// The values through the vector function of a build, in blocks of width (padded with ones).
std::vector<float> Apply(MKernelBuild build, VecMathFunction function, std::vector<float> in, int width = 8)
{
    const size_t count = in.size();
    in.resize((count + 7) / 8 * 8, 1.0f);
    std::vector<float> out(in.size());
    const auto probe =
        build == MKernelBuild::AVX2 ? ProbeVecMath<MKernelBuild::AVX2> : ProbeVecMath<MKernelBuild::AVX512>;
    probe(function, out.data(), in.data(), static_cast<int>(in.size()), width);
    out.resize(count);
    return out;
}

std::vector<float> ApplyPow(MKernelBuild build, std::vector<float> base, std::vector<float> exponent,
                            int width = 8)
{
    const size_t count = base.size();
    base.resize((count + 7) / 8 * 8, 1.0f);
    exponent.resize(base.size(), 1.0f);
    std::vector<float> out(base.size());
    const auto probe =
        build == MKernelBuild::AVX2 ? ProbeVecPow<MKernelBuild::AVX2> : ProbeVecPow<MKernelBuild::AVX512>;
    probe(out.data(), base.data(), exponent.data(), static_cast<int>(base.size()), width);
    out.resize(count);
    return out;
}

/// The distance from a float to a reference in units of the last place of the reference's float.
double GetUlps(float value, double reference)
{
    const float rounded = static_cast<float>(reference);
    const float magnitude = std::fabs(rounded);
    const double ulp = magnitude >= std::numeric_limits<float>::min()
                           ? std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude
                           : std::numeric_limits<float>::denorm_min();
    return std::fabs(static_cast<double>(value) - reference) / ulp;
}

std::vector<float> MakeRange(float low, float high, int count)
{
    std::vector<float> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = low + (high - low) * static_cast<float>(i) / static_cast<float>(count - 1);
    return values;
}

std::vector<float> MakeRandom(float low, float high, int count, unsigned seed)
{
    return MakeRandomValues<float>(count, low, high, seed);
}

/// Largest error in ulps of function against the double reference, and against SLEEF's float
/// function (a peer with its own 1-ulp bound).
struct Errors
{
    double library = 0, peer = 0;
};

template <class Reference, class Peer>
Errors Measure(const std::vector<float>& in, const std::vector<float>& out, Reference reference, Peer peer)
{
    Errors errors;
    for (size_t i = 0; i < in.size(); ++i) {
        const double exact = reference(static_cast<double>(in[i]));
        errors.library = std::max(errors.library, GetUlps(out[i], exact));
        errors.peer = std::max(errors.peer, GetUlps(out[i], static_cast<double>(peer(in[i]))));
    }
    return errors;
}

TEST(MVecMath, WideBuildsAgreeBitForBitAndAcrossWidths)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    const std::vector<float> in = MakeRandom(-90, 90, 4096, 7);
    std::vector<float> positive = in;
    for (float& v : positive)
        v = std::fabs(v) * 1e3f;
    for (const auto function :
         {VecMathFunction::Exp, VecMathFunction::Log, VecMathFunction::Sin, VecMathFunction::Cos}) {
        const std::vector<float>& args = function == VecMathFunction::Log ? positive : in;
        const std::vector<float> reference = Apply(MKernelBuild::AVX2, function, args, 8);
        for (const MKernelBuild build : kWideBuilds)
            for (const int width : {8, 4}) {
                const std::vector<float> out = Apply(build, function, args, width);
                ASSERT_EQ(0, std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)))
                    << GetBuildName(build) << " width " << width;
            }
    }
    EXPECT_EQ(ApplyPow(MKernelBuild::AVX512, positive, in, 4), ApplyPow(MKernelBuild::AVX2, positive, in, 8));
}

TEST(MVecMath, ExpAndLogAgreeWithTheLibraryOverDenseSweeps)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    // Exp over its whole finite range and densely near 0; log over every 1021st positive normal
    // float bit pattern.
    std::vector<float> expArgs = MakeRange(-87.29f, 87.29f, 1 << 19);
    const std::vector<float> nearZero = MakeRange(-1, 1, 1 << 17);
    expArgs.insert(expArgs.end(), nearZero.begin(), nearZero.end());
    const std::vector<float> expOut = Apply(MKernelBuild::AVX2, VecMathFunction::Exp, expArgs);
    const Errors expErrors = Measure(
        expArgs, expOut, [](double x) { return std::exp(x); }, Sleef_expf_u10);

    std::vector<float> logArgs;
    for (uint32_t bits = 0x00800000; bits < 0x7F800000; bits += 1021)
        logArgs.push_back(std::bit_cast<float>(bits));
    const std::vector<float> logOut = Apply(MKernelBuild::AVX2, VecMathFunction::Log, logArgs);
    const Errors logErrors = Measure(
        logArgs, logOut, [](double x) { return std::log(x); }, Sleef_logf_u10);

    // Measured: exp within 1.5 ulps of the exact value, log within 2 (near 1, where the result
    // is small); SLEEF's own 1-ulp bound adds one more against the peer.
    EXPECT_LE(expErrors.library, 1.5);
    EXPECT_LE(expErrors.peer, 2.5);
    EXPECT_LE(logErrors.library, 2.0);
    EXPECT_LE(logErrors.peer, 3.0);
    RecordProperty("ExpUlps", std::to_string(expErrors.library));
    RecordProperty("LogUlps", std::to_string(logErrors.library));
}

TEST(MVecMath, PowErrorGrowsWithTheProductItExponentiates)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    const std::vector<float> base = MakeRandom(1e-3f, 8, 1 << 18, 11);
    const std::vector<float> exponent = MakeRandom(-30, 30, 1 << 18, 12);
    const std::vector<float> out = ApplyPow(MKernelBuild::AVX2, base, exponent);
    for (size_t i = 0; i < base.size(); ++i) {
        const double product = std::fabs(exponent[i] * std::log(static_cast<double>(base[i])));
        if (product >= 87)
            continue;
        const double exact = std::pow(static_cast<double>(base[i]), static_cast<double>(exponent[i]));
        // The roundings of ln b and of y·ln b pass into the exponential: measured below 2 ulps per
        // unit of the product (the product itself at most 1 ulp), the exponential's own 1.5 on top.
        const double bound = 2.0 + 2.0 * product;
        ASSERT_LE(GetUlps(out[i], exact), bound) << base[i] << "^" << exponent[i];
        ASSERT_LE(GetUlps(out[i], Sleef_powf_u10(base[i], exponent[i])), bound + 1)
            << base[i] << "^" << exponent[i];
    }
}

TEST(MVecMath, SineAndCosineStayWithin1e7OfTheTrueValues)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    std::vector<float> args = MakeRange(-100, 100, 1 << 19);
    const std::vector<float> sine = Apply(MKernelBuild::AVX2, VecMathFunction::Sin, args);
    const std::vector<float> cosine = Apply(MKernelBuild::AVX2, VecMathFunction::Cos, args);
    double sineError = 0, cosineError = 0, peerError = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const double x = args[i];
        sineError = std::max(sineError, static_cast<double>(std::fabs(sine[i] - std::sin(x))));
        cosineError = std::max(cosineError, static_cast<double>(std::fabs(cosine[i] - std::cos(x))));
        peerError = std::max({peerError, std::fabs(static_cast<double>(sine[i]) - Sleef_sinf_u10(args[i])),
                              std::fabs(static_cast<double>(cosine[i]) - Sleef_cosf_u10(args[i]))});
    }
    EXPECT_LE(sineError, 1e-7);
    EXPECT_LE(cosineError, 1e-7);
    EXPECT_LE(peerError, 1.6e-7);
    // Odd and even lane by lane.
    std::vector<float> negated = args;
    for (float& v : negated)
        v = -v;
    const std::vector<float> sineOfNegated = Apply(MKernelBuild::AVX2, VecMathFunction::Sin, negated);
    const std::vector<float> cosineOfNegated = Apply(MKernelBuild::AVX2, VecMathFunction::Cos, negated);
    for (size_t i = 0; i < args.size(); ++i) {
        ASSERT_EQ(sineOfNegated[i], -sine[i]) << args[i];
        ASSERT_EQ(cosineOfNegated[i], cosine[i]) << args[i];
    }
}

struct EdgeCase
{
    VecMathFunction function;
    float x;
    float expected; // NaN: any NaN
};

TEST(MVecMath, EdgeValues)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const EdgeCase cases[] = {
        {VecMathFunction::Exp, 0.0f, 1.0f},       {VecMathFunction::Exp, -87.3f, 0.0f},
        {VecMathFunction::Exp, -1000.0f, 0.0f},   {VecMathFunction::Exp, -kInf, 0.0f},
        {VecMathFunction::Exp, 87.3f, kInf},      {VecMathFunction::Exp, kInf, kInf},
        {VecMathFunction::Exp, kNaN, kNaN},       {VecMathFunction::Log, 1.0f, 0.0f},
        {VecMathFunction::Log, 0.0f, -kInf},      {VecMathFunction::Log, -0.0f, -kInf},
        {VecMathFunction::Log, 1e-40f, -kInf},    {VecMathFunction::Log, -1.0f, kNaN},
        {VecMathFunction::Log, -kInf, kNaN},      {VecMathFunction::Sin, 0.0f, 0.0f},
        {VecMathFunction::Sin, 1.5707964f, 1.0f}, {VecMathFunction::Cos, 0.0f, 1.0f},
        {VecMathFunction::Cos, 6.2831855f, 1.0f}, {VecMathFunction::Sin, kNaN, 0.0f},
        {VecMathFunction::Sin, kInf, 0.0f},       {VecMathFunction::Sin, 1.8e9f, 0.0f},
        {VecMathFunction::Cos, kNaN, 1.0f},       {VecMathFunction::Cos, -kInf, 1.0f},
        {VecMathFunction::Cos, 1.8e9f, 1.0f},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.function) << " of " << c.x);
        // One lane of interest among ordinary ones, so the fix-ups run per lane.
        std::vector<float> in = {0.5f, c.x, 0.25f, 2.0f, 0.5f, 0.75f, 1.5f, 3.0f};
        for (const int width : {8, 4}) {
            const float out = Apply(MKernelBuild::AVX2, c.function, in, width)[1];
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(out)) << out;
            else
                EXPECT_TRUE(IsSameValue(out, c.expected)) << out;
        }
    }
    // The logarithm's NaN has its own payload; -0's sine keeps the sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(Apply(MKernelBuild::AVX2, VecMathFunction::Log, {-1.0f})[0]),
              0x7FC00101u);
    EXPECT_TRUE(std::signbit(Apply(MKernelBuild::AVX2, VecMathFunction::Sin, {-0.0f})[0]));
    const float nearTop = Apply(MKernelBuild::AVX2, VecMathFunction::Exp, {87.29f})[0];
    EXPECT_NEAR(nearTop / 8.12e37f, 1.0f, 1e-3f);
    EXPECT_NEAR(Apply(MKernelBuild::AVX2, VecMathFunction::Log, {1.17549435e-38f})[0], -87.3365f, 1e-4f);
    // Pow: 1^y is exactly 1, 0^y is 0 for y > 0, 0^0 and a negative base are NaN.
    const std::vector<float> pow =
        ApplyPow(MKernelBuild::AVX2, {1.0f, 1.0f, 0.0f, 0.0f, -2.0f, 1.0f, 1.0f, 1.0f},
                 {123.0f, -7.5f, 3.0f, 0.0f, 2.0f, 0, 0, 0});
    EXPECT_EQ(pow[0], 1.0f);
    EXPECT_EQ(pow[1], 1.0f);
    EXPECT_TRUE(IsSameValue(pow[2], 0.0f));
    EXPECT_TRUE(std::isnan(pow[3]));
    EXPECT_TRUE(std::isnan(pow[4]));
}

} // namespace
