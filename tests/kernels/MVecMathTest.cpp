/*
 * Feeds float and double arguments through the exp, log, sin, cos and pow probes of the two wide
 * builds and judges the results against the C++ library, SLEEF and MPFR. The Apply helpers pad the
 * input to whole blocks, pick the probe for a build, run it and cut the padding off again, so the
 * tests can pass vectors of uneven length. Dense sweeps measure the largest error in units of the
 * last place or as an absolute distance, while the edge tests pin exact results for zeros,
 * infinities, NaN and arguments beyond the range. Other tests demand identical bits from both
 * builds at both block widths, which lets the accuracy sweeps run on AVX2 alone.
 */
#include "TestElementwise.h"
#include "VecMathProbe.h"

#include <gtest/gtest.h>

#include <mpfr.h>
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
    // Rounds the length up to a multiple of 8, which the block widths 8 and 4 both divide: 5
    // values become (5 + 7) / 8 * 8 = 8 and 13 become 16. One is a harmless filler because exp,
    // log, sin and cos are all finite there.
    in.resize((count + 7) / 8 * 8, 1.0f);
    std::vector<float> out(in.size());
    // The build is a template argument of the probe, so the runtime value has to choose between
    // two instances; every value other than AVX2 selects AVX512.
    const auto probe =
        build == MKernelBuild::AVX2 ? ProbeVecMath<MKernelBuild::AVX2> : ProbeVecMath<MKernelBuild::AVX512>;
    probe(function, out.data(), in.data(), static_cast<int>(in.size()), width);
    // Drops the results of the padding, so the output lines up with the caller's input index by
    // index.
    out.resize(count);
    return out;
}

// Raises base to exponent element by element through the build's pow probe. Both vectors should
// have the same length, since the base alone decides how many results come back.
std::vector<float> ApplyPow(MKernelBuild build, std::vector<float> base, std::vector<float> exponent,
                            int width = 8)
{
    const size_t count = base.size();
    base.resize((count + 7) / 8 * 8, 1.0f);
    // Sized from the base, which is already padded, so that the probe reads equally many values
    // from both arrays. The padding lanes compute 1^1.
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
    // The unit comes from the float nearest the reference, but the distance below is taken from
    // the unrounded double, so a correctly rounded float scores up to 0.5 and not 0. The reference
    // must round to a finite float, because infinity has no spacing to measure by.
    const float rounded = static_cast<float>(reference);
    const float magnitude = std::fabs(rounded);
    // The gap to the next float above: for a reference of 1 it is 2^-23, so a value of 1 + 2^-23
    // scores 1. Under the smallest normal float the spacing no longer shrinks, and the smallest
    // denormal serves as the unit.
    const double ulp = magnitude >= std::numeric_limits<float>::min()
                           ? std::nextafter(magnitude, std::numeric_limits<float>::infinity()) - magnitude
                           : std::numeric_limits<float>::denorm_min();
    return std::fabs(static_cast<double>(value) - reference) / ulp;
}

// Evenly spaced values with both ends included: MakeRange(-1, 1, 5) gives -1, -0.5, 0, 0.5, 1. The
// count must be at least 2, as the step divides by count - 1.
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

// Runs over in and out in parallel, so out must hold at least as many results as in has arguments.
// The reference is called in double and the peer in float, each on the same argument.
template <class Reference, class Peer>
Errors Measure(const std::vector<float>& in, const std::vector<float>& out, Reference reference, Peer peer)
{
    Errors errors;
    for (size_t i = 0; i < in.size(); ++i) {
        // The double result carries an error far below one float ulp, which is why it can stand
        // for the exact value.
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
    // Folds the arguments into 0 to 90000, so that the logarithm and the base of the power get no
    // negative input.
    for (float& v : positive)
        v = std::fabs(v) * 1e3f;
    for (const auto function :
         {VecMathFunction::Exp, VecMathFunction::Log, VecMathFunction::Sin, VecMathFunction::Cos}) {
        const std::vector<float>& args = function == VecMathFunction::Log ? positive : in;
        // One run of AVX2 at full width is the yardstick for both builds at both widths.
        const std::vector<float> reference = Apply(MKernelBuild::AVX2, function, args, 8);
        for (const MKernelBuild build : kWideBuilds)
            for (const int width : {8, 4}) {
                const std::vector<float> out = Apply(build, function, args, width);
                // Comparing bytes is stricter than comparing floats: it tells 0 from -0, and it
                // accepts a NaN only with the same payload.
                ASSERT_EQ(0, std::memcmp(out.data(), reference.data(), out.size() * sizeof(float)))
                    << GetBuildName(build) << " width " << width;
            }
    }
    // Changes build and width in one comparison. This one goes by float equality, under which a
    // NaN would never match, another reason for the bases without a sign.
    EXPECT_EQ(ApplyPow(MKernelBuild::AVX512, positive, in, 4), ApplyPow(MKernelBuild::AVX2, positive, in, 8));
}

TEST(MVecMath, ExpAndLogAgreeWithTheLibraryOverDenseSweeps)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    // Exp over its whole finite range and densely near 0; log over every 1021st positive normal
    // float bit pattern.
    std::vector<float> expArgs = MakeRange(-87.29f, 87.29f, 1 << 19);
    // The wide sweep puts only a few thousand points between -1 and 1, so this second one adds
    // 131072 there.
    const std::vector<float> nearZero = MakeRange(-1, 1, 1 << 17);
    expArgs.insert(expArgs.end(), nearZero.begin(), nearZero.end());
    const std::vector<float> expOut = Apply(MKernelBuild::AVX2, VecMathFunction::Exp, expArgs);
    const Errors expErrors = Measure(
        expArgs, expOut, [](double x) { return std::exp(x); }, Sleef_expf_u10);

    std::vector<float> logArgs;
    // Runs from the smallest normal float up to, but not including, infinity. Positive floats are
    // ordered like their bit patterns, so a fixed stride takes about 2^23 / 1021 = 8216 samples
    // from each power of two, and the odd stride keeps the low mantissa bits changing.
    for (uint32_t bits = 0x00800000; bits < 0x7F800000; bits += 1021)
        logArgs.push_back(std::bit_cast<float>(bits));
    const std::vector<float> logOut = Apply(MKernelBuild::AVX2, VecMathFunction::Log, logArgs);
    const Errors logErrors = Measure(
        logArgs, logOut, [](double x) { return std::log(x); }, Sleef_logf_u10);

    // Measured: exp within 1.5 ulps of the exact value, log within 2 (near 1, where the result
    // is small); SLEEF's own 1-ulp bound adds one more against the peer.
    EXPECT_LE(expErrors.library, 1.5);
    // The peer may err by 1 ulp in the opposite direction, hence 1.5 + 1 here and 2 + 1 for the
    // logarithm.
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
        // The magnitude of y·ln b, the argument of the exponential. An error in it becomes a
        // relative error of the power, so the allowance has to grow with it.
        const double product = std::fabs(exponent[i] * std::log(static_cast<double>(base[i])));
        // Keeps the result within the normal floats: e^87 is about 6e37 and e^-87 about 1.6e-38.
        // Beyond that the power may overflow or flush to zero, where counting ulps means nothing.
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
        // An absolute error, not ulps: near a multiple of π the sine is tiny, and even a very
        // small deviation would count as many units of its last place.
        sineError = std::max(sineError, static_cast<double>(std::fabs(sine[i] - std::sin(x))));
        cosineError = std::max(cosineError, static_cast<double>(std::fabs(cosine[i] - std::cos(x))));
        peerError = std::max({peerError, std::fabs(static_cast<double>(sine[i]) - Sleef_sinf_u10(args[i])),
                              std::fabs(static_cast<double>(cosine[i]) - Sleef_cosf_u10(args[i]))});
    }
    EXPECT_LE(sineError, 1e-7);
    EXPECT_LE(cosineError, 1e-7);
    // The 1e-7 allowed above plus one float ulp just below 1, about 6e-8, for the peer's own
    // error.
    EXPECT_LE(peerError, 1.6e-7);
    // Odd and even lane by lane.
    std::vector<float> negated = args;
    for (float& v : negated)
        v = -v;
    // The symmetry must hold exactly and not just within the error bound, so the results are
    // compared with equality.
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
    // The table fixes the conventions at the borders. Exp goes to 0 or infinity at ±87.3 already,
    // although e^87.3 would still fit a float, while the sweep above needs finite results up to
    // 87.29. Log takes the denormal 1e-40 for zero and gives -infinity. Sine and cosine treat NaN,
    // infinity and 1.8e9 like an angle of 0, giving 0 and 1.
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
        // The eight values form one block of 8 or two blocks of 4; in both cases the tested value
        // sits in lane 1 of the first block.
        for (const int width : {8, 4}) {
            const float out = Apply(MKernelBuild::AVX2, c.function, in, width)[1];
            // NaN compares unequal to everything, itself included, so it needs its own check.
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(out)) << out;
            else
                EXPECT_TRUE(IsSameValue(out, c.expected)) << out;
        }
    }
    // The logarithm's NaN has its own payload; -0's sine keeps the sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(Apply(MKernelBuild::AVX2, VecMathFunction::Log, {-1.0f})[0]),
              0x7FC00101u);
    // The sign bit is read directly because -0 == 0 holds.
    EXPECT_TRUE(std::signbit(Apply(MKernelBuild::AVX2, VecMathFunction::Sin, {-0.0f})[0]));
    // Just inside the cutoff the result must still be finite, about 8.12e37. Dividing by that
    // figure turns the tolerance into a relative one of 0.1 percent.
    const float nearTop = Apply(MKernelBuild::AVX2, VecMathFunction::Exp, {87.29f})[0];
    EXPECT_NEAR(nearTop / 8.12e37f, 1.0f, 1e-3f);
    // This argument is 2^-126, the smallest normal float, and must get its true logarithm, -126 ·
    // ln 2 = -87.3365; only smaller positive values count as zero.
    EXPECT_NEAR(Apply(MKernelBuild::AVX2, VecMathFunction::Log, {1.17549435e-38f})[0], -87.3365f, 1e-4f);
    // Pow: 1^y is exactly 1, 0^y is 0 for y > 0, 0^0 and a negative base are NaN.
    const std::vector<float> pow =
        ApplyPow(MKernelBuild::AVX2, {1.0f, 1.0f, 0.0f, 0.0f, -2.0f, 1.0f, 1.0f, 1.0f},
                 {123.0f, -7.5f, 3.0f, 0.0f, 2.0f, 0, 0, 0});
    // ln 1 is exactly 0, so y·ln b is 0 for every finite y and the exponential returns exactly 1.
    EXPECT_EQ(pow[0], 1.0f);
    EXPECT_EQ(pow[1], 1.0f);
    // Here y·ln b is 3 · -infinity = -infinity, whose exponential is 0.
    EXPECT_TRUE(IsSameValue(pow[2], 0.0f));
    // The product 0 · -infinity is NaN and passes through the exponential, unlike std::pow, which
    // returns 1 for 0^0.
    EXPECT_TRUE(std::isnan(pow[3]));
    // The logarithm of a negative base is NaN, even for an even exponent where std::pow(-2, 2)
    // gives 4.
    EXPECT_TRUE(std::isnan(pow[4]));
}

// ---- Double precision ----

/// The values through a build's double vector function, in blocks of width (padded with ones).
std::vector<double> ApplyDouble(MKernelBuild build, VecMathFunction function, std::vector<double> in,
                                int width = 4)
{
    const size_t count = in.size();
    // Pads to a multiple of 4, which suits the double widths 4 and 2: 5 values become (5 + 3) / 4
    // * 4 = 8.
    in.resize((count + 3) / 4 * 4, 1.0);
    std::vector<double> out(in.size());
    (build == MKernelBuild::AVX2 ? ProbeVecMathDouble<MKernelBuild::AVX2>
                                 : ProbeVecMathDouble<MKernelBuild::AVX512>)(function, out.data(), in.data(),
                                                                             static_cast<int>(in.size()),
                                                                             width);
    out.resize(count);
    return out;
}

// The double counterpart of ApplyPow, with the same demand that base and exponent have equal
// length.
std::vector<double> ApplyPowDouble(MKernelBuild build, std::vector<double> base, std::vector<double> exponent,
                                   int width = 4)
{
    const size_t count = base.size();
    base.resize((count + 3) / 4 * 4, 1.0);
    exponent.resize(base.size(), 1.0);
    std::vector<double> out(base.size());
    (build == MKernelBuild::AVX2
         ? ProbeVecPowDouble<MKernelBuild::AVX2>
         : ProbeVecPowDouble<MKernelBuild::AVX512>)(out.data(), base.data(), exponent.data(),
                                                    static_cast<int>(base.size()), width);
    out.resize(count);
    return out;
}

/// The correctly rounded value of a function from MPFR at 128 bits.
class MpfrReference
{
public:
    // The argument list is variadic and ends at a null pointer, which must have the type mpfr_ptr;
    // a bare nullptr would not be passed with that type.
    MpfrReference() { mpfr_inits2(128, mX, mY, mR, static_cast<mpfr_ptr>(nullptr)); }
    ~MpfrReference() { mpfr_clears(mX, mY, mR, static_cast<mpfr_ptr>(nullptr)); }
    // An mpfr_t points to storage that the destructor releases, so a copied object would release
    // the same storage twice.
    MpfrReference(const MpfrReference&) = delete;
    MpfrReference& operator=(const MpfrReference&) = delete;

    double Exp(double x) { return Unary(mpfr_exp, x); }
    double Log(double x) { return Unary(mpfr_log, x); }
    double Sin(double x) { return Unary(mpfr_sin, x); }
    double Pow(double b, double y)
    {
        mpfr_set_d(mX, b, MPFR_RNDN);
        mpfr_set_d(mY, y, MPFR_RNDN);
        mpfr_pow(mR, mX, mY, MPFR_RNDN);
        // The second rounding, from 128 to 53 bits, yields the double used as reference; the 75
        // spare bits make it differ from the correctly rounded value only in extremely rare near
        // ties.
        return mpfr_get_d(mR, MPFR_RNDN);
    }

private:
    // Every call overwrites the shared mX and mR, so one object must not serve two threads at
    // once.
    double Unary(int (*function)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x)
    {
        mpfr_set_d(mX, x, MPFR_RNDN);
        function(mR, mX, MPFR_RNDN);
        return mpfr_get_d(mR, MPFR_RNDN);
    }

    mpfr_t mX, mY, mR;
};

/// The distance from a double to the correctly rounded reference in units of its last place.
double GetDoubleUlps(double value, double reference)
{
    const double magnitude = std::fabs(reference);
    // The reference is a double already and needs no rounding first. For 3, which lies between 2
    // and 4, the unit is 2^-51.
    const double ulp = magnitude >= std::numeric_limits<double>::min()
                           ? std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude
                           : std::numeric_limits<double>::denorm_min();
    return std::fabs(value - reference) / ulp;
}

// Both ends are included and count must be at least 2, as in MakeRange. The multiplication by i
// happens in double before the division, so no integer division cuts the step.
std::vector<double> MakeDoubleRange(double low, double high, int count)
{
    std::vector<double> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = low + (high - low) * i / (count - 1);
    return values;
}

TEST(MVecMath, DoubleExpLogAndPowAgreeWithMpfr)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    MpfrReference mpfr;
    // At ±708.3 the exponential is still a normal, finite double; the edge test below expects 0
    // and infinity from ±708.39 on.
    std::vector<double> expArgs = MakeDoubleRange(-708.3, 708.3, 1 << 13);
    const std::vector<double> nearZero = MakeRandomValues<double>(1 << 12, -1, 1, 31);
    expArgs.insert(expArgs.end(), nearZero.begin(), nearZero.end());
    const std::vector<double> expOut = ApplyDouble(MKernelBuild::AVX2, VecMathFunction::Exp, expArgs);
    double expUlps = 0;
    for (size_t i = 0; i < expArgs.size(); ++i)
        expUlps = std::max(expUlps, GetDoubleUlps(expOut[i], mpfr.Exp(expArgs[i])));

    // Every 2^49 + 12345th positive normal bit pattern, and densely around 1.
    std::vector<double> logArgs;
    // A power of two spans 2^52 patterns, so this takes about 8 samples from each, some 16000 in
    // total. The added 12345 varies the low mantissa bits, which would stay zero with a stride of
    // 2^49 alone.
    for (uint64_t bits = 0x0010000000000000; bits < 0x7FF0000000000000; bits += (uint64_t(1) << 49) + 12345)
        logArgs.push_back(std::bit_cast<double>(bits));
    // The logarithm crosses zero at 1, where relative accuracy is hardest to keep.
    const std::vector<double> nearOne = MakeRandomValues<double>(1 << 12, 0.5, 2, 32);
    logArgs.insert(logArgs.end(), nearOne.begin(), nearOne.end());
    const std::vector<double> logOut = ApplyDouble(MKernelBuild::AVX2, VecMathFunction::Log, logArgs);
    double logUlps = 0;
    for (size_t i = 0; i < logArgs.size(); ++i)
        logUlps = std::max(logUlps, GetDoubleUlps(logOut[i], mpfr.Log(logArgs[i])));

    // The power passes the rounding of y·ln b into the exponential: about |y·ln b| ulps more.
    const std::vector<double> base = MakeRandomValues<double>(1 << 12, 1e-3, 8, 33);
    const std::vector<double> exponent = MakeRandomValues<double>(1 << 12, -30, 30, 34);
    const std::vector<double> powOut = ApplyPowDouble(MKernelBuild::AVX2, base, exponent);
    // The largest error left after allowing 2 ulps per unit of the product: 21 ulps at a product
    // of 10 leave an excess of 1. No argument has to be skipped, since the product reaches at most
    // about 30 · ln 1000 = 207, far from the limit near 708.
    double powExcess = 0;
    for (size_t i = 0; i < base.size(); ++i) {
        const double product = std::fabs(exponent[i] * std::log(base[i]));
        powExcess =
            std::max(powExcess, GetDoubleUlps(powOut[i], mpfr.Pow(base[i], exponent[i])) - 2 * product);
    }
    RecordProperty("DoubleExpUlps", std::to_string(expUlps));
    RecordProperty("DoubleLogUlps", std::to_string(logUlps));
    EXPECT_LE(expUlps, 1.0);
    EXPECT_LE(logUlps, 1.0);
    EXPECT_LE(powExcess, 2.0);
}

// The double sine keeps within two units in the last place of the library's sine up to |φ| of
// 410 (the phases the sines pieces produce), measured against 1 as the largest value: near
// the zero crossings an absolute error, as the library's own is.
TEST(MVecMath, DoubleSineStaysWithinTwoUlpsOfTheLibrary)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    MpfrReference mpfr;
    const std::vector<double> args = MakeDoubleRange(-410, 410, 1 << 14);
    const std::vector<double> out = ApplyDouble(MKernelBuild::AVX2, VecMathFunction::Sin, args);
    double ulpsOfOne = 0, relativeUlps = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const double exact = mpfr.Sin(args[i]);
        // Epsilon is 2^-52, the spacing of doubles just above 1, so this expresses the absolute
        // error in ulps of 1.
        ulpsOfOne = std::max(ulpsOfOne, std::fabs(out[i] - exact) / std::numeric_limits<double>::epsilon());
        // Relative accuracy is asked only away from the zero crossings. At 0.01 the last place is
        // worth 2^-59, 128 times less than epsilon, and it keeps shrinking towards the crossing.
        if (std::fabs(exact) > 0.01)
            relativeUlps = std::max(relativeUlps, GetDoubleUlps(out[i], exact));
        ASSERT_LE(std::fabs(out[i] - std::sin(args[i])), 2 * std::numeric_limits<double>::epsilon())
            << args[i];
    }
    RecordProperty("DoubleSineUlps", std::to_string(relativeUlps));
    EXPECT_LE(ulpsOfOne, 1.0);
    EXPECT_LE(relativeUlps, 2.0);
}

TEST(MVecMath, DoubleEdgeValuesAndBuildsAgree)
{
    if (!CanRunWideBuilds())
        GTEST_SKIP() << "no AVX2";
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct DoubleCase
    {
        VecMathFunction function;
        double x;
        double expected; // NaN: any NaN
    };
    // The same conventions as for floats with the limits of double: exp gives 0 and infinity at
    // ±708.39, and the denormal 1e-310 counts as zero for the logarithm.
    const DoubleCase cases[] = {
        {VecMathFunction::Exp, 0, 1},          {VecMathFunction::Exp, -708.39, 0},
        {VecMathFunction::Exp, -1e6, 0},       {VecMathFunction::Exp, -kInf, 0},
        {VecMathFunction::Exp, 708.39, kInf},  {VecMathFunction::Exp, kInf, kInf},
        {VecMathFunction::Exp, kNaN, kNaN},    {VecMathFunction::Log, 1, 0},
        {VecMathFunction::Log, 0, -kInf},      {VecMathFunction::Log, -0.0, -kInf},
        {VecMathFunction::Log, 1e-310, -kInf}, {VecMathFunction::Log, -1, kNaN},
        {VecMathFunction::Log, -kInf, kNaN},   {VecMathFunction::Sin, 0, 0},
        {VecMathFunction::Sin, kNaN, 0},       {VecMathFunction::Sin, 2e9, 0},
        {VecMathFunction::Sin, kInf, 0},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.function) << " of " << c.x);
        // Exactly one block of 4 or two blocks of 2, with the tested value in lane 1 either way.
        const std::vector<double> in = {0.5, c.x, 0.25, 2.0};
        for (const int width : {4, 2}) {
            const double out = ApplyDouble(MKernelBuild::AVX2, c.function, in, width)[1];
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(out)) << out;
            else
                EXPECT_TRUE(IsSameValue(out, c.expected)) << out;
        }
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(ApplyDouble(MKernelBuild::AVX2, VecMathFunction::Log, {-1.0})[0]),
              0x7FF8000000000101u);
    EXPECT_TRUE(std::signbit(ApplyDouble(MKernelBuild::AVX2, VecMathFunction::Sin, {-0.0})[0]));
    // The smallest normal double must still get its true logarithm, in contrast to 1e-310 in the
    // table.
    EXPECT_NEAR(ApplyDouble(MKernelBuild::AVX2, VecMathFunction::Log, {2.2250738585072014e-308})[0],
                -708.3964185322641, 1e-12);
    // Four pairs fill one block: 1^123, 1^-7.5, 0^3 and 0^0, with the results explained in the
    // float test.
    const std::vector<double> pow = ApplyPowDouble(MKernelBuild::AVX2, {1, 1, 0, 0}, {123, -7.5, 3, 0});
    EXPECT_EQ(pow[0], 1.0);
    EXPECT_EQ(pow[1], 1.0);
    EXPECT_TRUE(IsSameValue(pow[2], 0.0));
    EXPECT_TRUE(std::isnan(pow[3]));

    const std::vector<double> args = MakeRandomValues<double>(4096, -400, 400, 35);
    std::vector<double> positive = args;
    for (double& v : positive)
        v = std::fabs(v) * 1e3;
    for (const auto function : {VecMathFunction::Exp, VecMathFunction::Log, VecMathFunction::Sin}) {
        const std::vector<double>& in = function == VecMathFunction::Log ? positive : args;
        const std::vector<double> reference = ApplyDouble(MKernelBuild::AVX2, function, in, 4);
        // The temporary vector lives until the comparison is done, so taking its data pointer
        // inside the call is valid.
        for (const MKernelBuild build : kWideBuilds)
            for (const int width : {4, 2})
                ASSERT_EQ(0, std::memcmp(ApplyDouble(build, function, in, width).data(), reference.data(),
                                         reference.size() * sizeof(double)))
                    << GetBuildName(build) << " width " << width;
    }
}

} // namespace
