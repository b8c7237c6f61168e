/*
 * Checks the interpolation kernels of several curves against values computed here, in the builds
 * the processor can run. The Make functions turn points plus a curvature, slopes or a control
 * point into coefficient records, and the Evaluate overloads compute a record's value at one
 * position in long double. The picker functions map a run-time build value to a table of kernel
 * pointers, ForEachBuild hands that table to a test's lambda, and CheckCurve drives the kernels
 * and compares. Kernels and Evaluate read the same record, so CheckCurve cannot notice a wrong
 * filler; the tests against end points or the parametric curve do that.
 */
#include "kernels/MInterpolation.h"

#include "TestKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace MInterpolation;

struct Point
{
    double x, y;
};

// ---- The envelope evaluator's fillers, written here from their definitions ----

Quadratic MakeQuadratic(Point p1, Point p2, double curvature)
{
    // Curvature is the share of the rise given to the squared term: with u = x - p1.x the curve is
    // p1.y + a * u + k * u * u. The points must differ in x, since w divides. For (0, 1), (1, 2)
    // and curvature 0.3, a = 0.7 and k = 0.3, so u = 1 gives 1 + 0.7 + 0.3 = 2.
    const double w = p2.x - p1.x;
    const double a = (1 - curvature) * (p2.y - p1.y) / w;
    const double k = (p2.y - (a * w + p1.y)) / (w * w);
    // The Quadratic record holds no offset, so the powers of x - p1.x are expanded into powers of
    // x here.
    return {k, a - 2 * p1.x * k, p1.y - (a - p1.x * k) * p1.x};
}

// Cubic through both points with slope d0 at p0 and d1 at p1; the abscissas must differ. For (0,
// 1) with slope 2 and (1, 2) with slope -1, b = 0 and g = -1, giving 1 + 2x - x³: the value at 1
// is 2 and the slope there is 2 - 3 = -1.
Cubic MakeCubic(Point p0, double d0, Point p1, double d1)
{
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double b = (3 * dy - (2 * d0 + d1) * dx) / (dx * dx);
    const double g = (dy - (dx * dx * b + dx * d0)) / (dx * dx * dx);
    const double x0 = p0.x;
    // g, b and d0 multiply powers of x - p0.x; the record wants powers of x, so each lower
    // coefficient collects terms from the higher ones.
    return {g, b - 3 * g * x0, d0 - 2 * b * x0 + 3 * g * x0 * x0,
            p0.y - d0 * x0 + b * x0 * x0 - g * x0 * x0 * x0};
}

FourthOrder MakeFourthOrder(Point p1, Point p2, double curvature)
{
    // The floor on the width keeps the divisions finite when the points share an abscissa. Below
    // that width the curve no longer reaches p2.y at p2.x.
    const double w = std::max(p2.x - p1.x, 1e-5), d = p2.y - p1.y;
    FourthOrder curve{-p1.x, curvature * d / (w * w * w * w), 0, 0, 0, p1.y};
    // With s = u / w, a positive curvature c blends the line with s⁴: (1 - c) * s + c * s⁴, flat
    // at first and steepest at the end.
    if (curvature > 0) {
        curve.C1 = (1 - curvature) * d / w;
    } else {
        // Zero or negative curvature c blends the line with the mirrored power 1 - (1 - s)⁴ = 4s -
        // 6s² + 4s³ - s⁴, weighted by -c. At s = 1 the factors add up to (1 - 3c) + 6c - 4c + c =
        // 1, so the end point is still met; at c = 0 just the line is left.
        curve.C1 = (1 - 3 * curvature) * d / w;
        curve.C2 = 6 * curvature * d / (w * w);
        curve.C3 = -4 * curvature * d / (w * w * w);
    }
    return curve;
}

DoubleFourthOrder MakeDoubleFourthOrder(Point p1, Point p2, double curvature)
{
    const Point middle{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    // Negating the curvature for the second half gives an S shape whose slopes agree at the
    // middle. For a positive c the first half ends with slope (1 - c) + 4c = 1 + 3c times the
    // chord's, and the second starts with 1 - 3 * (-c), the same.
    return {MakeFourthOrder(p1, middle, curvature), MakeFourthOrder(middle, p2, -curvature), middle.x};
}

BezierQuadratic MakeBezier(Point p0, Point p1, Point p2)
{
    // y(t) in powers of the curve parameter t; the root fields and IsLinear start at zero and are
    // filled below according to the shape of x(t).
    BezierQuadratic curve{p0.y - 2 * p1.y + p2.y, 2 * (p1.y - p0.y), p0.y, 0, 0, 0, 0, 0};
    const double h = p0.x - 2 * p1.x + p2.x;
    // x(t) = h * t² + 2 * (p1.x - p0.x) * t + p0.x is solved for t, taking the root on which x
    // grows with t. For abscissas 0, 0.8, 1: h = -0.6, ParamOffset = 1.333, RootBase = 0.64 and
    // ParamScale = -1.667, so x = 0 gives 1.333 - 1.667 * 0.8 = 0 and x = 1 gives 1.333 - 1.667 *
    // 0.2 = 1.
    if (std::fabs(h) >= 1e-10) {
        curve.ParamOffset = (p0.x - p1.x) / h;
        curve.RootBase = p1.x * p1.x - p2.x * p0.x;
        curve.RootSlope = h;
        curve.ParamScale = 1 / h;
        return curve;
    }
    // With h practically zero, dividing by it is useless, but x is then linear in t: t = g * (x -
    // p0.x). Substituting that makes y a quadratic in x itself. The end points must differ in x.
    const double g = 1 / (p2.x - p0.x);
    // Copies are needed because C2 and C1 are overwritten before the later lines use their old
    // values.
    const double c2 = curve.C2, c1 = curve.C1, c0 = curve.C0;
    curve.C2 = g * g * c2;
    curve.C1 = -2 * p0.x * g * g * c2 + g * c1;
    curve.C0 = c0 - (-p0.x * g * g * c2 + g * c1) * p0.x;
    curve.IsLinear = 1;
    return curve;
}

// Record for Base + Span * (1 - (1 - s^P)^(1/P)) with s running from 0 at p1 to 1 at p2 and P =
// exp(3 * curvature). Curvature 0 makes both powers 1, the straight line; a positive one makes the
// inner power exceed 1, so the curve starts flat and ends steeply. The abscissas must differ, as
// nothing floors the width here.
Exponential MakeExponential(Point p1, Point p2, double curvature)
{
    return {-p1.x,       1 / (p2.x - p1.x),       p1.y,
            p2.y - p1.y, std::exp(3 * curvature), 1 / std::exp(3 * curvature)};
}

DoubleExponential MakeDoubleExponential(Point p1, Point p2, double curvature)
{
    const Point middle{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    // Curvature 0 supplies offset, scale, base and span; the powers are then replaced so that h^P
    // = 1/2, which puts the half through (h, 1 - h) in its own unit square. For h = 0.8, P = 0.693
    // / 0.223 = 3.11, and 1 - 0.5^(1/3.11) = 0.2. The inner floor keeps h = 0 out of the division,
    // the outer one stops h = 1 from dividing by a zero logarithm.
    const auto half = [](Point a, Point b, double h) {
        Exponential e = MakeExponential(a, b, 0);
        e.InnerPower = std::log(2.0) / std::max(std::log(1 / std::max(h, 1e-10)), 1e-10);
        e.OuterPower = 1 / e.InnerPower;
        return e;
    };
    // The two h values add up to 1, so the halves bend in opposite ways; curvature 0 gives h = 0.5
    // and a power of 1 in both, a straight line.
    return {half(p1, middle, 0.5 + 0.5 * curvature), half(middle, p2, 0.5 - 0.5 * curvature), middle.x};
}

// ---- The curves in long double ----

using Wide = long double;

Wide Evaluate(const Quadratic& c, Wide x)
{
    return (c.C2 * x + c.C1) * x + c.C0;
}
Wide Evaluate(const Cubic& c, Wide x)
{
    return ((c.C3 * x + c.C2) * x + c.C1) * x + c.C0;
}
Wide Evaluate(const FourthOrder& c, Wide x)
{
    const Wide u = x + c.Offset;
    return (((c.C4 * u + c.C3) * u + c.C2) * u + c.C1) * u + c.C0;
}
Wide Evaluate(const DoubleFourthOrder& c, Wide x)
{
    // The comparison is strict, so a position equal to Split belongs to the second half.
    return Evaluate(x < c.Split ? c.First : c.Second, x);
}
Wide Evaluate(const BezierQuadratic& c, Wide x)
{
    // A negative radicand counts as zero, leaving t = ParamOffset. Records with IsLinear set must
    // not come here: their root fields are zero, so t would be 0 and the result C0 for any x.
    const Wide t = c.ParamOffset + c.ParamScale * std::sqrt(std::max<Wide>(c.RootSlope * x + c.RootBase, 0));
    return (c.C2 * t + c.C1) * t + c.C0;
}
Wide Evaluate(const Exponential& c, Wide x)
{
    const Wide s = (x + c.Offset) * c.Scale;
    // Past the end s^P exceeds 1 and the clamp holds the value at Base + Span. Before the start a
    // fractional power of a negative s is NaN, and std::max returns its first argument then, so
    // the NaN reaches the caller and CheckCurve skips that element.
    const Wide w = std::max<Wide>(1 - std::pow(s, static_cast<Wide>(c.InnerPower)), 0);
    return c.Base + c.Span * (1 - std::pow(w, static_cast<Wide>(c.OuterPower)));
}
Wide Evaluate(const DoubleExponential& c, Wide x)
{
    return Evaluate(x < c.Split ? c.First : c.Second, x);
}

/// A curve's kernels in one build; the run forms are null for the two-halved curves.
template <class Curve>
struct CurveKernels
{
    // Runs: record, output, start, step, count. Start and step are double in the float form too.
    void (*increasingFloat)(const Curve&, float*, double, double, int);
    void (*increasingDouble)(const Curve&, double*, double, double, int);
    // Positions: record, output, input positions, count. The tests also pass the same array as
    // output and input, so a kernel has to read a position before writing over it.
    void (*atFloat)(const Curve&, float*, const float*, int);
    void (*atDouble)(const Curve&, double*, const double*, int);
};

// The build is a template argument of the kernels, so it has to be fixed at compile time; the
// picker functions below turn a run-time value into one of these tables.
template <MKernelBuild b>
struct Builds
{
    static constexpr CurveKernels<Quadratic> kQuadratic{
        MInterpolation_Quadratic_GetIncreasing_Float<b>, MInterpolation_Quadratic_GetIncreasing_Double<b>,
        MInterpolation_Quadratic_GetByIndices_Float<b>, MInterpolation_Quadratic_GetByIndices_Double<b>};
    static constexpr CurveKernels<BezierQuadratic> kBezier{
        MInterpolation_BezierQuadratic_GetIncreasing_Float<b>,
        MInterpolation_BezierQuadratic_GetIncreasing_Double<b>,
        MInterpolation_BezierQuadratic_GetByIndices_Float<b>,
        MInterpolation_BezierQuadratic_GetByIndices_Double<b>};
    static constexpr CurveKernels<Cubic> kCubic{
        MInterpolation_Cubic_GetIncreasing_Float<b>, MInterpolation_Cubic_GetIncreasing_Double<b>,
        MInterpolation_Cubic_GetByIndices_Float<b>, MInterpolation_Cubic_GetByIndices_Double<b>};
    static constexpr CurveKernels<FourthOrder> kFourthOrder{
        MInterpolation_FourthOrder_GetIncreasing_Float<b>, MInterpolation_FourthOrder_GetIncreasing_Double<b>,
        MInterpolation_FourthOrder_GetByIndices_Float<b>, MInterpolation_FourthOrder_GetByIndices_Double<b>};
    static constexpr CurveKernels<DoubleFourthOrder> kDoubleFourthOrder{
        nullptr, nullptr, MInterpolation_DoubleFourthOrder_GetByIndices_Float<b>,
        MInterpolation_DoubleFourthOrder_GetByIndices_Double<b>};
    static constexpr CurveKernels<Exponential> kExponential{
        MInterpolation_Exponential_GetIncreasing_Float<b>, MInterpolation_Exponential_GetIncreasing_Double<b>,
        MInterpolation_Exponential_GetByIndices_Float<b>, MInterpolation_Exponential_GetByIndices_Double<b>};
    static constexpr CurveKernels<DoubleExponential> kDoubleExponential{
        nullptr, nullptr, MInterpolation_DoubleExponential_GetByIndices_Float<b>,
        MInterpolation_DoubleExponential_GetByIndices_Double<b>};
};

/// visit(build, kernels of that build) for every build this processor runs.
template <class Curve, class Visit>
void ForEachBuild(const CurveKernels<Curve>& (*pick)(MKernelBuild), Visit visit)
{
    for (const MKernelBuild build : kAllBuilds) {
        // Running a build whose instructions the processor lacks would fault, so it is passed over
        // without failing the test.
        if (!CanRunBuild(build))
            continue;
        SCOPED_TRACE(GetBuildName(build));
        // A failed ASSERT inside the visitor returns from the visitor or its helper alone, so the
        // remaining builds are still tried.
        visit(build, pick(build));
    }
}

// One accessor per curve, so a test names the curve once.
#define VANTREEL_CURVE_PICKER(Name, Curve, Field)                                                            \
    const CurveKernels<Curve>& Name(MKernelBuild build)                                                      \
    {                                                                                                        \
        switch (build) {                                                                                     \
        case MKernelBuild::AVX2:                                                                             \
            return Builds<MKernelBuild::AVX2>::Field;                                                        \
        case MKernelBuild::AVX512:                                                                           \
            return Builds<MKernelBuild::AVX512>::Field;                                                      \
        default:                                                                                             \
            return Builds<MKernelBuild::Default>::Field;                                                     \
        }                                                                                                    \
    }
// The returned references point to static constexpr tables and stay valid for the whole program.
// Picking a table runs no kernel; callers check CanRunBuild before calling through one, or go
// through ForEachBuild.
VANTREEL_CURVE_PICKER(QuadraticKernels, Quadratic, kQuadratic)
VANTREEL_CURVE_PICKER(BezierKernels, BezierQuadratic, kBezier)
VANTREEL_CURVE_PICKER(CubicKernels, Cubic, kCubic)
VANTREEL_CURVE_PICKER(FourthOrderKernels, FourthOrder, kFourthOrder)
VANTREEL_CURVE_PICKER(DoubleFourthOrderKernels, DoubleFourthOrder, kDoubleFourthOrder)
VANTREEL_CURVE_PICKER(ExponentialKernels, Exponential, kExponential)
VANTREEL_CURVE_PICKER(DoubleExponentialKernels, DoubleExponential, kDoubleExponential)
#undef VANTREEL_CURVE_PICKER

/// The four forms over count elements (runs from start by step, positions in separate arrays and
/// in place), each checked against reference(x) within tolerance (absolute) unless the reference
/// is NaN; every guard must hold.
template <class Curve>
void CheckCurve(const CurveKernels<Curve>& k, const Curve& curve,
                const std::function<Wide(Wide, bool)>& reference, double floatTolerance,
                double doubleTolerance, double low, double high)
{
    for (const int count : kLengths) {
        SCOPED_TRACE(testing::Message() << "count " << count);
        // The divisor is at least 1 so that a count of 0 gives a finite step. The run stops one
        // step short of high: from -0.3 to 1.8 with count 4 the step is 0.525 and the last
        // position 1.275.
        const double start = low, step = (high - low) / std::max(count, 1);
        const std::vector<double> positions = MakeRandomValues<double>(count, low, high, count + 3);
        // Float kernels get rounded positions, so their reference below is taken at the rounded
        // value; otherwise the rounding of x would count as kernel error.
        const std::vector<float> floatPositions(positions.begin(), positions.end());
        // The tables set both run pointers or neither, so testing one covers the pair.
        if (k.increasingFloat) {
            GuardedArray<float> floats(count);
            GuardedArray<double> doubles(count);
            k.increasingFloat(curve, floats.Data(), start, step, count);
            k.increasingDouble(curve, doubles.Data(), start, step, count);
            for (int i = 0; i < count; ++i) {
                // Each position comes from the index, not from repeated addition, so the reference
                // gathers no error along the run.
                const Wide x = start + static_cast<Wide>(i) * step;
                // A NaN reference marks a position where no useful expectation exists. It is asked
                // for in double form, and the references used here decide on NaN before they look
                // at the flag.
                if (std::isnan(reference(x, false)))
                    continue;
                ASSERT_NEAR(floats[i], reference(x, true), floatTolerance) << "run " << i;
                ASSERT_NEAR(doubles[i], reference(x, false), doubleTolerance) << "run " << i;
            }
            EXPECT_TRUE(floats.GuardsIntact() && doubles.GuardsIntact());
        }
        GuardedArray<float> floats(count);
        GuardedArray<double> doubles(count);
        // The in-place arrays start out holding the positions and are overwritten with the
        // results.
        GuardedArray<float> floatsInPlace(floatPositions);
        GuardedArray<double> doublesInPlace(positions);
        k.atFloat(curve, floats.Data(), floatPositions.data(), count);
        k.atDouble(curve, doubles.Data(), positions.data(), count);
        k.atFloat(curve, floatsInPlace.Data(), floatsInPlace.Data(), count);
        k.atDouble(curve, doublesInPlace.Data(), doublesInPlace.Data(), count);
        for (int i = 0; i < count; ++i) {
            if (std::isnan(reference(positions[i], false)))
                continue;
            ASSERT_NEAR(floats[i], reference(floatPositions[i], true), floatTolerance) << "at " << i;
            ASSERT_NEAR(doubles[i], reference(positions[i], false), doubleTolerance) << "at " << i;
            // Exact equality, with no tolerance: the same kernel on the same input must not depend
            // on where the output goes. A block that stored results before loading all its
            // positions would differ here.
            ASSERT_EQ(floatsInPlace[i], floats[i]) << i;
            ASSERT_EQ(doublesInPlace[i], doubles[i]) << i;
        }
        // Guards are looked at after the values, so a kernel that gets each element right but
        // writes outside the array still fails.
        EXPECT_TRUE(floats.GuardsIntact() && doubles.GuardsIntact() && floatsInPlace.GuardsIntact() &&
                    doublesInPlace.GuardsIntact());
    }
}

template <class Curve>
std::function<Wide(Wide, bool)> Plainly(const Curve& curve)
{
    // The curve is captured by value, so the function may outlive the argument. The flag is
    // ignored: float kernels are then held to the curve of the unrounded record.
    return [curve](Wide x, bool) { return Evaluate(curve, x); };
}

TEST(MInterpolation, PolynomialsFollowTheirFormulasInEveryBuild)
{
    const Quadratic quadratic = MakeQuadratic({0.2, -0.5}, {1.3, 0.75}, 0.6);
    // The float quadratic rounds its coefficients and positions to float and works in float.
    const auto floatQuadratic = [quadratic](Wide x, bool isFloat) -> Wide {
        if (!isFloat)
            return Evaluate(quadratic, x);
        const Quadratic rounded{static_cast<float>(quadratic.C2), static_cast<float>(quadratic.C1),
                                static_cast<float>(quadratic.C0)};
        // The rounded coefficients are evaluated in long double, so the float tolerance covers the
        // arithmetic and not the rounding of the record.
        return Evaluate(rounded, static_cast<float>(x));
    };
    const Cubic cubic = MakeCubic({0.2, -0.5}, 2.5, {1.3, 0.75}, -1);
    const FourthOrder fourth = MakeFourthOrder({0.2, -0.5}, {1.3, 0.75}, -0.7);
    const DoubleFourthOrder halves = MakeDoubleFourthOrder({0.2, -0.5}, {1.3, 0.75}, 0.45);
    const BezierQuadratic bezier = MakeBezier({0.2, -0.5}, {0.9, 1.5}, {1.3, 0.75});
    ForEachBuild(QuadraticKernels, [&](MKernelBuild, const auto& k) {
        // The range reaches past both end points, 0.2 and 1.3, because polynomials are not clamped
        // there.
        CheckCurve(k, quadratic, floatQuadratic, 2e-6, 1e-14, -0.3, 1.8);
    });
    ForEachBuild(CubicKernels, [&](MKernelBuild, const auto& k) {
        CheckCurve(k, cubic, Plainly(cubic), 3e-7, 1e-14, -0.3, 1.8);
    });
    ForEachBuild(FourthOrderKernels, [&](MKernelBuild, const auto& k) {
        CheckCurve(k, fourth, Plainly(fourth), 3e-7, 1e-14, -0.3, 1.8);
    });
    // Away from the split, where a rounding of the position may pick either half.
    ForEachBuild(DoubleFourthOrderKernels, [&](MKernelBuild, const auto& k) {
        // The split lies at (0.2 + 1.3) / 2 = 0.75, so each range keeps 0.05 away from it.
        CheckCurve(k, halves, Plainly(halves), 3e-7, 1e-14, -0.3, 0.7);
        CheckCurve(k, halves, Plainly(halves), 3e-7, 1e-14, 0.8, 1.8);
    });
    ForEachBuild(BezierKernels, [&](MKernelBuild, const auto& k) {
        // The radicand here is 0.55 - 0.3 * x, which is still 0.01 at x = 1.8, so the whole range
        // stays on the curve proper. The root magnifies rounding when its argument is that small,
        // hence a wider double tolerance than for the polynomials.
        CheckCurve(k, bezier, Plainly(bezier), 3e-7, 1e-13, -0.3, 1.8);
    });
}

// The curve from its parameter, x(t) and y(t) computed directly: the kernels give y back from x,
// with the control point on either side of the chord's middle (control heights of both signs).
TEST(MInterpolation, BezierGivesTheCurveBackFromItsAbscissas)
{
    struct BezierCase
    {
        Point p0, p1, p2;
    };
    // The second differences of the abscissas are -0.6, 0.6, 3.8, -3.4 and 1.4, so both signs of
    // RootSlope are used.
    const BezierCase cases[] = {
        {{0, 0}, {0.8, 1.5}, {1, 1}}, {{0, 0}, {0.2, -1.5}, {1, 1}},  {{-2, 3}, {-1.9, 1}, {2, -1}},
        {{-2, 3}, {1.7, 5}, {2, -1}}, {{10, 1}, {10.3, -4}, {12, 1}},
    };
    for (const BezierCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << c.p1.x << ", " << c.p1.y);
        const BezierQuadratic curve = MakeBezier(c.p0, c.p1, c.p2);
        // A linear record would leave the root fields at zero and make the comparison meaningless.
        ASSERT_EQ(curve.IsLinear, 0);
        std::vector<double> x, y;
        for (int i = 0; i <= 64; ++i) {
            // Sixty-fourths are exact in binary, so t and s carry no rounding of their own.
            const double t = i / 64.0, s = 1 - t;
            x.push_back(s * s * c.p0.x + 2 * s * t * c.p1.x + t * t * c.p2.x);
            y.push_back(s * s * c.p0.y + 2 * s * t * c.p1.y + t * t * c.p2.y);
        }
        ForEachBuild(BezierKernels, [&](MKernelBuild, const auto& k) {
            std::vector<double> out(x.size());
            k.atDouble(curve, out.data(), x.data(), static_cast<int>(x.size()));
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(out[i], y[i], 2e-7) << "t = " << i / 64.0; // the root near the ends
        });
    }
    // Where the radicand is negative the curve gives its value at t = ParamOffset.
    const BezierQuadratic curve = MakeBezier({0, 0}, {0.8, 1.5}, {1, 1});
    const double t = curve.ParamOffset;
    // Steps one unit past the zero of the radicand, on its negative side. Here the zero is at 0.64
    // / 0.6 = 1.067 and the slope is negative, so beyond = 2.067 and the radicand is -0.6. With t
    // = 1.333 the expected value is -2 * 1.778 + 3 * 1.333 = 0.444.
    const double beyond = -curve.RootBase / curve.RootSlope + (curve.RootSlope > 0 ? -1 : 1);
    ForEachBuild(BezierKernels, [&](MKernelBuild, const auto& k) {
        double out = 0;
        k.atDouble(curve, &out, &beyond, 1);
        EXPECT_NEAR(out, (curve.C2 * t + curve.C1) * t + curve.C0, 1e-15);
    });
}

// Evenly spaced control abscissas make a plain quadratic, evaluated by the quadratic kernels.
TEST(MInterpolation, LinearBezierRecordsAreQuadratics)
{
    // The middle abscissa is exactly halfway, so h = 0 and MakeBezier takes its linear branch: C2
    // = -4.75, C1 = 3.5, C0 = 0.25.
    const BezierQuadratic curve = MakeBezier({0, 0.25}, {0.5, 2}, {1, -1});
    ASSERT_EQ(curve.IsLinear, 1);
    const Quadratic asQuadratic{curve.C2, curve.C1, curve.C0};
    ForEachBuild(QuadraticKernels, [&](MKernelBuild, const auto& k) {
        for (const double t : {0.0, 0.3, 0.5, 1.0}) {
            const double s = 1 - t;
            double out = 0;
            k.atDouble(asQuadratic, &out, &t, 1); // x(t) = t here
            // The expectation is the Bezier sum itself, independent of the converted record. At t
            // = 0.5 it is 0.0625 + 1 - 0.25 = 0.8125, and the record gives -1.1875 + 1.75 + 0.25,
            // the same.
            EXPECT_NEAR(out, s * s * 0.25 + 2 * s * t * 2 + t * t * -1, 1e-15) << t;
        }
    });
}

TEST(MInterpolation, PolynomialEdgeValues)
{
    ForEachBuild(QuadraticKernels, [&](MKernelBuild build, const auto& k) {
        // A constant 0.1 is the float 0.1, through the quadratic and the cubic alike.
        std::vector<float> out(9);
        k.increasingFloat(Quadratic{0, 0, 0.1}, out.data(), -3, 0.7, 9);
        for (const float v : out)
            EXPECT_EQ(v, 0.1f);
        CubicKernels(build).increasingFloat(Cubic{0, 0, 0, 0.1}, out.data(), -3, 0.7, 9);
        for (const float v : out)
            EXPECT_EQ(v, 0.1f);
        // The float quadratic's coefficients are floats: 1 + 2^-30 acts as 1.
        const float x = 1024;
        float value = 0;
        k.atFloat(Quadratic{0, 1 + std::ldexp(1.0, -30), 0}, &value, &x, 1);
        EXPECT_EQ(value, 1024.0f);
        // Past the ends the polynomials go on.
        const double far = 50;
        double y = 0;
        k.atDouble(Quadratic{1, 0, 0}, &y, &far, 1);
        EXPECT_EQ(y, 2500.0);
    });
    // A fourth-order run from minus its offset starts at C0.
    const FourthOrder fourth = MakeFourthOrder({0.3, 0.7}, {1.1, -0.2}, 0.4);
    ForEachBuild(FourthOrderKernels, [&](MKernelBuild, const auto& k) {
        double first = 0;
        // The start equals p1.x, so x + Offset is exactly zero and each term but C0 vanishes; that
        // allows an exact comparison.
        k.increasingDouble(fourth, &first, -fourth.Offset, 0.1, 1);
        EXPECT_EQ(first, fourth.C0);
    });
}

// The fillers' curves meet their points: fourth order, both halves of the two-halved curve at
// their shared middle (a position at the split takes the second half), the exponential curves.
TEST(MInterpolation, FillersHitBothEndPoints)
{
    const Point p1{0.25, -0.4}, p2{1.75, 0.9};
    const Point middle{1.0, 0.25};
    // Both signs and zero are needed, since MakeFourthOrder builds its coefficients differently
    // for positive curvature.
    for (const double curvature : {-0.9, -0.3, 0.0, 0.5, 0.95}) {
        SCOPED_TRACE(curvature);
        const FourthOrder fourth = MakeFourthOrder(p1, p2, curvature);
        const DoubleFourthOrder halves = MakeDoubleFourthOrder(p1, p2, curvature);
        const Exponential exponential = MakeExponential(p1, p2, curvature);
        const DoubleExponential twoHalves = MakeDoubleExponential(p1, p2, curvature);
        const std::vector<double> at = {p1.x, p2.x};
        const std::vector<double> ends = {p1.y, p2.y};
        for (const MKernelBuild build : kAllBuilds) {
            if (!CanRunBuild(build))
                continue;
            SCOPED_TRACE(GetBuildName(build));
            std::vector<double> out(2);
            FourthOrderKernels(build).atDouble(fourth, out.data(), at.data(), 2);
            EXPECT_NEAR(out[0], ends[0], 1e-15);
            EXPECT_NEAR(out[1], ends[1], 1e-14);
            ExponentialKernels(build).atDouble(exponential, out.data(), at.data(), 2);
            // Exact, because s = 0 at the start makes the inner power 0 and the rise 1 - 1 = 0,
            // leaving Base untouched.
            EXPECT_EQ(out[0], ends[0]);
            EXPECT_NEAR(out[1], ends[1], 1e-15);
            // Just below the split the fourth-order curve is at the end of its first half; the
            // exponential one rises steeply there (its outer power is below 1), so only the
            // split itself is checked.
            for (const double x : {p1.x, middle.x, std::nextafter(middle.x, 0.0), p2.x}) {
                double value = 0;
                DoubleFourthOrderKernels(build).atDouble(halves, &value, &x, 1);
                const double expected = x == p1.x ? p1.y : x == p2.x ? p2.y : middle.y;
                EXPECT_NEAR(value, expected, 1e-13) << x;
                // For curvature 0.95 the outer power of the first half is about 0.037. Even if 1 -
                // s^P is as small as 1e-15, raising it to that power gives about 0.28, so the
                // value there is far from the middle's height.
                if (x < middle.x && x > p1.x)
                    continue;
                DoubleExponentialKernels(build).atDouble(twoHalves, &value, &x, 1);
                EXPECT_NEAR(value, expected, 1e-13) << x;
            }
        }
    }
}

TEST(MInterpolation, ExponentialCurvesFollowTheirFormulasInEveryBuild)
{
    const Exponential curve = MakeExponential({0.2, -0.5}, {1.3, 0.75}, 0.35);
    const Exponential steep = MakeExponential({0.2, -0.5}, {1.3, 0.75}, -0.9);
    const DoubleExponential halves = MakeDoubleExponential({0.2, -0.5}, {1.3, 0.75}, 0.6);
    // The float kernels round the record to float and form s in float; where the curve is steep
    // (near its end, when the outer power is below 1) 1 − s^P keeps few digits, which the outer
    // power magnifies, so the last bit of a position moves the value visibly there.
    const auto floatReference = [](const Exponential& c) {
        return [c](Wide x, bool isFloat) -> Wide {
            // Excludes positions within 1e-5 of s = 1, on both sides of the end and for both
            // element types.
            if (std::fabs((x + c.Offset) * c.Scale - 1) < 1e-5)
                return kNaN; // the last bit of the position moves the value visibly
            if (!isFloat)
                return Evaluate(c, x);
            // s is formed in float in the same order, sum first and then product, and passed to a
            // record with offset 0 and scale 1, so Evaluate uses it unchanged.
            const float s =
                (static_cast<float>(x) + static_cast<float>(c.Offset)) * static_cast<float>(c.Scale);
            const Exponential rounded{0,
                                      1,
                                      static_cast<float>(c.Base),
                                      static_cast<float>(c.Span),
                                      static_cast<float>(c.InnerPower),
                                      static_cast<float>(c.OuterPower)};
            return Evaluate(rounded, s);
        };
    };
    ForEachBuild(ExponentialKernels, [&](MKernelBuild, const auto& k) {
        // The range begins at the curve's start, because before it the reference is NaN, and goes
        // past 1.3 so that the constant stretch after the end is covered too.
        CheckCurve(k, curve, floatReference(curve), 2e-5, 1e-12, 0.2, 1.8);
        CheckCurve(k, steep, floatReference(steep), 2e-4, 1e-12, 0.2, 1.8);
    });
    ForEachBuild(DoubleExponentialKernels, [&](MKernelBuild, const auto& k) {
        // The split is at 0.75; both ranges stay 0.01 away from it.
        CheckCurve(k, halves, Plainly(halves), 3e-7, 1e-13, 0.2, 0.74);
        CheckCurve(k, halves, Plainly(halves), 3e-7, 1e-13, 0.76, 1.8);
    });
}

TEST(MInterpolation, ExponentialEdgeValues)
{
    const Exponential curve = MakeExponential({0.5, 2}, {1.5, 3}, 0.7);
    const Exponential line = MakeExponential({0.5, 2}, {1.5, 3}, 0);
    ForEachBuild(ExponentialKernels, [&](MKernelBuild, const auto& k) {
        // The start exactly, the end and everything past it; 9 of each for blocks and singles.
        for (const auto& [x, expected] : {std::pair{0.5, 2.0}, {1.5, 3.0}, {1.75, 3.0}, {40.0, 3.0}}) {
            std::vector<double> doubles(9, x);
            k.atDouble(curve, doubles.data(), doubles.data(), 9);
            std::vector<float> floats(9, static_cast<float>(x));
            k.atFloat(curve, floats.data(), floats.data(), 9);
            for (int i = 0; i < 9; ++i) {
                EXPECT_EQ(doubles[i], expected) << x;
                EXPECT_EQ(floats[i], static_cast<float>(expected)) << x;
            }
        }
        // Curvature 0 is the straight line.
        std::vector<double> run(13);
        // Thirteen points with a step of 1/12 cover 0.5 to 1.5 including both ends, and the line
        // rises by the same amount as x.
        k.increasingDouble(line, run.data(), 0.5, 1.0 / 12, 13);
        for (int i = 0; i < 13; ++i)
            EXPECT_NEAR(run[i], 2 + i / 12.0, 1e-14) << i;
        // A negligible or missing step repeats the value at the start (float: at start as a float).
        for (const double step : {0.0, 1e-11, kNaN}) {
            std::vector<float> floats(11);
            k.increasingFloat(curve, floats.data(), 0.9, step, 11);
            std::vector<double> doubles(11);
            k.increasingDouble(curve, doubles.data(), 0.9, step, 11);
            for (int i = 0; i < 11; ++i) {
                EXPECT_NEAR(floats[i], static_cast<double>(Evaluate(curve, 0.9f)), 2e-6) << step;
                EXPECT_NEAR(doubles[i], static_cast<double>(Evaluate(curve, 0.9)), 1e-14) << step;
            }
        }
    });
}

// The wide builds' blocks use the vector power, their last count mod 4 floats the library's;
// all stay within 1e-5 of the span of the baseline, and the AVX-512 build is the AVX2 build.
TEST(MInterpolation, BuildsAgree)
{
    if (!CanRunBuild(MKernelBuild::AVX2))
        GTEST_SKIP() << "no AVX2";
    const Exponential curve = MakeExponential({0.2, -0.5}, {1.3, 0.75}, 0.8);
    // Both counts leave three elements after blocks of four (11 = 2 * 4 + 3, 203 = 50 * 4 + 3), so
    // blocks and leftovers both take part.
    for (const int count : {11, 203}) {
        std::vector<float> base(count), wide(count), third(count);
        ExponentialKernels(MKernelBuild::Default)
            .increasingFloat(curve, base.data(), 0.2, 1.1 / count, count);
        ExponentialKernels(MKernelBuild::AVX2).increasingFloat(curve, wide.data(), 0.2, 1.1 / count, count);
        ExponentialKernels(MKernelBuild::AVX512)
            .increasingFloat(curve, third.data(), 0.2, 1.1 / count, count);
        EXPECT_EQ(wide, third);
        // 1.25 is the span of the curve, 0.75 - (-0.5), which makes the tolerance relative to its
        // height.
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(base[i], wide[i], 1e-5 * 1.25) << i;
    }
    // The positions run outside the records' end points on both sides, so the two builds must also
    // agree before the start and past the end.
    const std::vector<double> positions = MakeRandomValues<double>(203, -0.5, 2, 5);
    const std::vector<float> floats(positions.begin(), positions.end());
    const auto same = [&](const auto& avx2, const auto& avx512, const auto& record) {
        std::vector<double> a(203), b(203);
        std::vector<float> fa(203), fb(203);
        avx2.atDouble(record, a.data(), positions.data(), 203);
        avx512.atDouble(record, b.data(), positions.data(), 203);
        avx2.atFloat(record, fa.data(), floats.data(), 203);
        avx512.atFloat(record, fb.data(), floats.data(), 203);
        // Comparing bytes lets identical NaNs count as equal and tells 0 from -0, which == would
        // not.
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(double)));
        EXPECT_EQ(0, std::memcmp(fa.data(), fb.data(), fa.size() * sizeof(float)));
    };
    same(QuadraticKernels(MKernelBuild::AVX2), QuadraticKernels(MKernelBuild::AVX512),
         MakeQuadratic({0, 1}, {1, 2}, 0.3));
    same(BezierKernels(MKernelBuild::AVX2), BezierKernels(MKernelBuild::AVX512),
         MakeBezier({0, 0}, {0.8, 1.5}, {1, 1}));
    same(CubicKernels(MKernelBuild::AVX2), CubicKernels(MKernelBuild::AVX512),
         MakeCubic({0, 1}, 2, {1, 2}, -1));
    same(FourthOrderKernels(MKernelBuild::AVX2), FourthOrderKernels(MKernelBuild::AVX512),
         MakeFourthOrder({0, 1}, {1, 2}, -0.4));
    same(DoubleFourthOrderKernels(MKernelBuild::AVX2), DoubleFourthOrderKernels(MKernelBuild::AVX512),
         MakeDoubleFourthOrder({0, 1}, {1, 2}, -0.4));
    same(ExponentialKernels(MKernelBuild::AVX2), ExponentialKernels(MKernelBuild::AVX512), curve);
    same(DoubleExponentialKernels(MKernelBuild::AVX2), DoubleExponentialKernels(MKernelBuild::AVX512),
         MakeDoubleExponential({0, 1}, {1, 2}, 0.4));
}

// Positions before the start make the inner power NaN (or continue a line); no build faults, and
// the vector blocks take the end value there as the library's elements do.
TEST(MInterpolation, PositionsBeforeAnExponentialStartStayFinite)
{
    const Exponential curve = MakeExponential({0.5, 2}, {1.5, 3}, 0.7);
    ForEachBuild(ExponentialKernels, [&](MKernelBuild, const auto& k) {
        // Here s = -3.5 and the inner power is exp(2.1), not a whole number, so Evaluate would
        // give NaN; the expected end value 3 is written out instead. Thirteen elements leave some
        // over after blocks of four or eight.
        std::vector<double> doubles(13, -3.0);
        k.atDouble(curve, doubles.data(), doubles.data(), 13);
        std::vector<float> floats(13, -3.0f);
        k.atFloat(curve, floats.data(), floats.data(), 13);
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(doubles[i], 3.0) << i;
            EXPECT_EQ(floats[i], 3.0f) << i;
        }
    });
}

TEST(MInterpolation, NothingIsWrittenForCountsBelowOne)
{
    for (const MKernelBuild build : kAllBuilds) {
        if (!CanRunBuild(build))
            continue;
        for (const int count : {0, -1, -50}) {
            // With no elements between the guards there is nowhere a kernel may write, whatever
            // the count.
            GuardedArray<float> floats(0);
            GuardedArray<double> doubles(0);
            // Generic, because each curve has its own table and record type. The two-halved curves
            // have no run kernels, so those pointers are tested before the calls.
            const auto all = [&](const auto& k, const auto& record) {
                if (k.increasingFloat) {
                    k.increasingFloat(record, floats.Data(), 0, 0.1, count);
                    k.increasingDouble(record, doubles.Data(), 0, 0.1, count);
                }
                k.atFloat(record, floats.Data(), floats.Data(), count);
                k.atDouble(record, doubles.Data(), doubles.Data(), count);
            };
            all(QuadraticKernels(build), Quadratic{1, 2, 3});
            all(BezierKernels(build), MakeBezier({0, 0}, {0.8, 1.5}, {1, 1}));
            all(CubicKernels(build), Cubic{1, 2, 3, 4});
            all(FourthOrderKernels(build), MakeFourthOrder({0, 1}, {1, 2}, 0.3));
            all(DoubleFourthOrderKernels(build), MakeDoubleFourthOrder({0, 1}, {1, 2}, 0.3));
            all(ExponentialKernels(build), MakeExponential({0, 1}, {1, 2}, 0.3));
            all(DoubleExponentialKernels(build), MakeDoubleExponential({0, 1}, {1, 2}, 0.3));
            EXPECT_TRUE(floats.GuardsIntact() && doubles.GuardsIntact());
        }
    }
}

TEST(MInterpolation, PointersRunTheBuildOfTheProcessor)
{
    const Exponential curve = MakeExponential({0.2, -0.5}, {1.3, 0.75}, 0.35);
    std::vector<float> viaPointer(29), direct(29);
    // The run reaches 0.2 + 28 * 0.04 = 1.32, just past the end at 1.3, so the last element is a
    // clamped one. Equality is exact because the pointer is expected to lead to the same build
    // that GetKernelBuild names.
    MInterpolation_Exponential_GetIncreasing_FloatPtr(curve, viaPointer.data(), 0.2, 0.04, 29);
    ExponentialKernels(GetKernelBuild()).increasingFloat(curve, direct.data(), 0.2, 0.04, 29);
    EXPECT_EQ(viaPointer, direct);
}

} // namespace
