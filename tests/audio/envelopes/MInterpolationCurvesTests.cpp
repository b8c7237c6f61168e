/*
 * Compares the curve records and buffer resizers of MInterpolation, and the kernel of
 * MSmoothingGauss, with closed formulas worked out in the tests. A curve is set up from points by
 * an initializer, may be moved to another rectangle, and is then evaluated by Get at an absolute
 * x.
 */
#include "audio/envelopes/MInterpolationCurves.h"
#include "audio/envelopes/MSmoothingGauss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace MInterpolation;

TEST(MInterpolationCurves, CubicByDerivativesMeetsPointsAndSlopes)
{
    Cubic cubic{};
    InitializeByDerivatives(cubic, {0, 0}, 0, {1, 1}, 0);
    for (double x : {0.0, 0.25, 0.5, 0.9, 1.0})
        EXPECT_NEAR(Get(cubic, x), 3 * x * x - 2 * x * x * x, 1e-14) << x;
    // Off the origin: values and slopes at both ends.
    InitializeByDerivatives(cubic, {2, -1}, 3, {5, 4}, -2);
    // The derivative of the cubic from its coefficients. They apply to x itself and not to the
    // distance from the first point, so the slopes are taken at 2 and 5. The capture by reference
    // reads the current coefficients.
    auto slope = [&](double x) { return (3 * cubic.C3 * x + 2 * cubic.C2) * x + cubic.C1; };
    EXPECT_NEAR(Get(cubic, 2), -1, 1e-12);
    EXPECT_NEAR(Get(cubic, 5), 4, 1e-12);
    EXPECT_NEAR(slope(2), 3, 1e-12);
    EXPECT_NEAR(slope(5), -2, 1e-12);
}

TEST(MInterpolationCurves, BezierFollowsTheParametricCurve)
{
    BezierQuadratic curve{};
    // The control point's x is midway between the ends, so x(t) = t and y is the plain parabola
    // 2x(1 - x). This is the case IsLinear marks.
    Initialize(curve, {0, 0}, {0.5, 1}, {1, 0});
    EXPECT_TRUE(curve.IsLinear);
    for (double x : {0.0, 0.3, 0.5, 1.0})
        EXPECT_NEAR(Get(curve, x), -2 * x * x + 2 * x, 1e-14);

    struct Case
    {
        MVector2DT<double> p0, q, p1;
    };
    // The control x lies between the ends, so x(t) only rises and has one y for an x. 2.9 and -0.9
    // sit close to an end, where x(t) is nearly flat.
    for (const Case& c : {Case{{0, 0}, {0.25, 1}, {1, 0}}, Case{{1, 2}, {2.9, -3}, {3, 1}},
                          Case{{-1, 0}, {-0.9, 5}, {2, 2}}}) {
        Initialize(curve, c.p0, c.q, c.p1);
        EXPECT_FALSE(curve.IsLinear);
        // The Bézier curve point by point, against the record evaluated at its x.
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0, u = 1 - t;
            const double x = u * u * c.p0.x + 2 * u * t * c.q.x + t * t * c.p1.x;
            const double y = u * u * c.p0.y + 2 * u * t * c.q.y + t * t * c.p1.y;
            EXPECT_NEAR(Get(curve, x), y, 1e-7) << t;
        }
    }
}

TEST(MInterpolationCurves, MoveToRectScalesTheUnitCurve)
{
    FourthOrder curve{0, 1, 0, 0, 0, 0}; // x⁴ on the unit square
    // The rectangle is 2 wide and 4 high from (2, 1), so t = 0.5 is x = 3 with the value 1 + 4 /
    // 16 = 1.25.
    MoveToRect(curve, {2, 1}, {4, 5});
    for (double t : {0.0, 0.5, 1.0})
        EXPECT_NEAR(Get(curve, 2 + 2 * t), 1 + 4 * t * t * t * t, 1e-12);
    FourthOrder narrow{0, 0, 0, 0, 1, 0};
    MoveToRect(narrow, {1, 0}, {1, 1}); // zero width counts as 1e-5
    EXPECT_NEAR(Get(narrow, 1 + 0.5e-5), 0.5, 1e-9);
}

TEST(MInterpolationCurves, ResizeBufferGrowsAndShrinksInPlace)
{
    // The buffer must hold the larger of the two sizes, as input and output share it. The -1
    // filling would show up wherever an output was not written.
    std::vector<float> buffer(8192, -1);
    buffer[0] = 0;
    buffer[1] = 1;
    ResizeBuffer(buffer.data(), 2, 8192);
    for (int k = 0; k < 8192; k += 97)
        ASSERT_FLOAT_EQ(buffer[k], static_cast<float>(k / 8191.0)) << k;
    EXPECT_EQ(buffer[8191], 1);

    // Shrinking 9 samples of x² to 5: outputs at 0, 2, 4, 6, 8 land on inputs.
    std::vector<float> square{0, 1, 4, 9, 16, 25, 36, 49, 64};
    ResizeBuffer(square.data(), 9, 5);
    EXPECT_EQ(std::vector<float>(square.begin(), square.begin() + 5), (std::vector<float>{0, 4, 16, 36, 64}));

    std::vector<float> one{7, 0, 0};
    ResizeBuffer(one.data(), 1, 3);
    EXPECT_EQ(one, (std::vector<float>{7, 7, 7}));
}

TEST(MInterpolationCurves, ResizeBufferPeriodicIsCatmullRomWithWrap)
{
    std::vector<float> constant(5, 0.75f), out(8192);
    // With 1e300 the positions exceed any integer index, so they must be reduced to the period
    // first.
    for (double step : {0.0, 0.3, 1.7, -2.5, 1e300}) {
        ResizeBufferPeriodic(constant.data(), 5, out.data(), 8192, step, 0);
        for (int k = 0; k < 8192; k += 511)
            ASSERT_FLOAT_EQ(out[k], 0.75f) << step;
    }
    // A line through a period: between the samples away from the wrap the spline is exact.
    std::vector<float> ramp{0, 1, 2, 3, 4, 5, 6, 7};
    // Output 2500 lies at 2.5 and draws on the samples 1 to 4, clear of the jump from 7 back to 0.
    ResizeBufferPeriodic(ramp.data(), 8, out.data(), 8192, 0.001, 0);
    EXPECT_NEAR(out[2500], 2.5, 1e-6);
    EXPECT_NEAR(out[1000], 1.0, 1e-6);
}

TEST(MSmoothingGauss, KernelIsANormalisedBell)
{
    MSmoothingGauss<float> gauss;
    gauss.Initialize(2, 0);
    ASSERT_EQ(gauss.GetKernel().size(), 5u);
    const double e4 = std::exp(-4.0), e1 = std::exp(-1.0), sum = 1 + 2 * (e1 + e4);
    const double expected[5] = {e4 / sum, e1 / sum, 1 / sum, e1 / sum, e4 / sum};
    double total = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(gauss.GetKernel()[i], expected[i], 1e-6) << i;
        total += gauss.GetKernel()[i];
    }
    EXPECT_NEAR(total, 1, 1e-6);
    EXPECT_NEAR(gauss.GetSum(), sum, 1e-6);
    // Plants a marker: the repeated Initialize must keep it, while the new shape below must reset
    // it to 0.
    gauss.SetPreparedSize(64);
    gauss.Initialize(2, 0); // unchanged: nothing happens
    EXPECT_EQ(gauss.GetPreparedSize(), 64);
    gauss.Initialize(2, 1); // a box
    for (float tap : gauss.GetKernel())
        EXPECT_NEAR(tap, 0.2, 1e-6);
    EXPECT_EQ(gauss.GetPreparedSize(), 0);
}
