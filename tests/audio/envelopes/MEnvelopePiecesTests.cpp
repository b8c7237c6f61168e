/*
 * Checks single envelope pieces against closed formulas written out here, then uses each piece's
 * own single-position value as the reference for its array forms. A table pairs a factory for a
 * piece with its formula, and one loop takes every pair through the same steps. Further tests
 * cover one-sided slopes and the pieces made of two halves, whose runs may cross the middle.
 */
#include "audio/envelopes/MEnvelopePieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

// A namespace of its own keeps the pieces' names (Item, Point) out of the other tests' lookups.
namespace envelope_pieces_test {

using namespace MEnvelopePieces;

namespace {

struct PieceCase
{
    const char* name;
    // A factory rather than a piece: the vector copies its cases from an initializer list, and a
    // unique_ptr cannot be copied.
    std::function<std::unique_ptr<Item>()> make;
    std::function<double(double)> expected; // the curve over 0 … 1 by its definition
};

std::vector<PieceCase> Cases()
{
    // The lambdas outlive this function inside the returned cases, so they must capture these
    // locals by value.
    const Point l{0, 0}, r{1, 1};
    const double pi = std::numbers::pi;
    auto frac = [](double u) { return u - std::floor(u); };
    // The counts differ in meaning. Pulses with 2 has four quarters, high first, so 0.3 lies in
    // the second and gives 0. Triangles and sines with 2 make 1.5 periods, two rises around one
    // fall, and so end at the right point's value.
    return {
        {"Constant", [] { return std::make_unique<ItemConstant>(1, 0.3); }, [](double) { return 0.3; }},
        {"Linear",
         [=] {
             return std::make_unique<ItemLinear>(Point{0, 0.5}, Point{1, -0.5});
         },
         [](double x) { return 0.5 - x; }},
        {"Quadratic", [=] { return std::make_unique<ItemQuadratic>(l, r, 0.5); },
         [](double x) { return 0.5 * x + 0.5 * x * x; }},
        {"FourthOrderPositive", [=] { return std::make_unique<ItemFourthOrder>(l, r, 1); },
         [](double x) { return x * x * x * x; }},
        {"FourthOrderNegative", [=] { return std::make_unique<ItemFourthOrder>(l, r, -1); },
         [](double x) { return 1 - std::pow(1 - x, 4); }},
        {"FourthOrderHalf",
         [=] {
             return std::make_unique<ItemFourthOrder>(Point{1, 2}, Point{3, 0}, 0.5);
         },
         [](double x) {
             // The tested positions all lie left of this piece's first point at x = 1, so t runs
             // from -0.49935 to -0.00085: the case checks how the curve continues outside its
             // ends.
             const double t = (x - 1) / 2;
             return 2 - 2 * (0.5 * t * t * t * t + 0.5 * t);
         }},
        {"ExponentialStraight", [=] { return std::make_unique<ItemExponencial>(l, r, 0); },
         [](double x) { return x; }},
        {"Exponential", [=] { return std::make_unique<ItemExponencial>(l, r, 0.4); },
         [](double x) {
             const double p = std::exp(1.2);
             // p is about 3.32. The fmax keeps the base from going below 0, where pow with a
             // fractional exponent gives NaN.
             return 1 - std::pow(std::fmax(0.0, 1 - std::pow(x, p)), 1 / p);
         }},
        {"DoubleExponentialStraight", [=] { return std::make_unique<ItemDoubleExponential>(l, r, 0); },
         [](double x) { return x; }},
        {"DoubleFourthOrder", [=] { return std::make_unique<ItemDoubleFourthOrder>(l, r, 1); },
         [](double x) {
             // Two half-size curves meet at (0.5, 0.5), the second bending the other way: 0.25
             // gives 0.03125 and 0.75 gives 0.96875.
             if (x < 0.5)
                 return 0.5 * std::pow(2 * x, 4);
             const double t = 2 * x - 1;
             return 0.5 + 0.5 * (1 - std::pow(1 - t, 4));
         }},
        {"BezierLinear", [=] { return std::make_unique<ItemBezier>(l, r, 0, 0); },
         [](double x) { return x; }},
        {"BezierCurved", [=] { return std::make_unique<ItemBezier>(l, r, 0, 0.6); },
         [](double x) { // control (0.5, 0.8): x = t, y = 1.6 t (1 − t) + t²
             return 1.6 * x * (1 - x) + x * x;
         }},
        {"Cubic", [=] { return std::make_unique<ItemCubic>(l, 0.0, r, 0.0); },
         [](double x) { return 3 * x * x - 2 * x * x * x; }},
        {"Stairs", [=] { return std::make_unique<ItemStairs>(l, r, 4); },
         [](double x) { return std::trunc(x * 4) / 4; }},
        {"Pulses", [=] { return std::make_unique<ItemPulses>(l, r, 0.5, 2); },
         [](double x) { return static_cast<long>(std::trunc(x * 4)) % 2 == 0 ? 1.0 : 0.0; }},
        {"Saw", [=] { return std::make_unique<ItemSaw>(l, r, 0.5, 3); },
         [=](double x) { return frac(3 * x); }},
        {"SawNegative", [=] { return std::make_unique<ItemSaw>(l, r, -0.5, 3); },
         [=](double x) { return 1 - frac(3 * x); }},
        {"Triangles", [=] { return std::make_unique<ItemTriangles>(l, r, 0.5, 2); },
         [=](double x) { return 1 - std::fabs(2 * frac(1.5 * x) - 1); }},
        {"Sines", [=] { return std::make_unique<ItemSines>(l, r, 0.5, 2); },
         [=](double x) { return 0.5 + 0.5 * std::sin(x * 3 * pi - pi / 2); }},
        {"Bell", [] { return std::make_unique<ItemBell>(0.5, 3, 2); },
         [](double x) { return 2 * std::exp(-std::pow((x - 0.5) * 3, 2)); }},
    };
}

} // namespace

// Every piece's value by its definition, and its four array forms against its own value.
TEST(MEnvelopePieces, ValuesAndArraysFollowTheDefinitions)
{
    constexpr int kCount = 101;
    for (const PieceCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto piece = c.make();
        const bool adds = std::string(c.name) == "Bell";
        std::vector<double> positions(kCount), outD(kCount, 0);
        // The outputs start at zero because a bell adds to what the array already holds.
        std::vector<float> positionsF(kCount), outF(kCount, 0), outFI(kCount, 0);
        std::vector<double> outDI(kCount, 0);
        // Positions off the stairs' and pulses' edges, so float rounding cannot cross one.
        const double start = 0.0013, step = 0.00997;
        for (int k = 0; k < kCount; ++k) {
            positions[k] = start + k * step;
            positionsF[k] = static_cast<float>(positions[k]);
            // Once the single value is proven against the formula, it can serve as the reference
            // for the array forms below.
            ASSERT_NEAR(piece->Get(positions[k]), c.expected(positions[k]), 1e-9) << positions[k];
        }
        piece->GetIncreasing(outD.data(), start, step, kCount);
        piece->GetIncreasing(outF.data(), start, step, kCount);
        piece->GetByIndices(outDI.data(), positions.data(), kCount);
        piece->GetByIndices(outFI.data(), positionsF.data(), kCount);
        for (int k = 0; k < kCount; ++k) {
            const double v = piece->Get(positions[k]);
            ASSERT_NEAR(outD[k], v, 1e-9) << k;
            ASSERT_NEAR(outDI[k], v, 1e-9) << k;
            // Float runs get 1e-5 instead of 1e-9, as both positions and results are rounded to
            // float.
            ASSERT_NEAR(outF[k], v, 1e-5) << k;
            ASSERT_NEAR(outFI[k], v, 1e-5) << k;
        }
        if (adds) { // a bell adds: a second run doubles it
            // Only outF is run again, without clearing. Position 50 is 0.4998, next to the bell's
            // centre, so about 2 becomes about 4.
            piece->GetIncreasing(outF.data(), start, step, kCount);
            EXPECT_NEAR(outF[50], 2 * piece->Get(positions[50]), 1e-5);
        }
        // Ends of every curved piece over the unit square.
        if (std::string(c.name).find("Bezier") == 0 || std::string(c.name) == "Quadratic" ||
            std::string(c.name) == "Exponential" || std::string(c.name) == "DoubleFourthOrder") {
            // The sampled positions run from 0.0013 to 0.9983 and miss both ends, which are
            // therefore checked separately.
            EXPECT_NEAR(piece->Get(0), 0, 1e-12);
            EXPECT_NEAR(piece->Get(1), 1, 1e-12);
        }
    }
}

TEST(MEnvelopePieces, Derivatives)
{
    const Point l{0, 0}, r{1, 1};
    struct Case
    {
        std::unique_ptr<Item> piece;
        double x, left, right, tolerance;
    };
    // The cases own their pieces and can only be moved, so they are pushed one by one instead of
    // listed in braces.
    std::vector<Case> cases;
    cases.push_back({std::make_unique<ItemLinear>(Point{0, 1}, Point{2, 0}), 1, -0.5, -0.5, 0});
    // The curve is 0.5 x + 0.5 x², with slope 0.5 + x: 0.5 at the left end and 1.5 at the right.
    cases.push_back({std::make_unique<ItemQuadratic>(l, r, 0.5), 0, 0.5, 0.5, 1e-12});
    cases.push_back({std::make_unique<ItemQuadratic>(l, r, 0.5), 1, 1.5, 1.5, 1e-12});
    // The slope of x to the fourth is 4 x³, which is 0.5 at x = 0.5.
    cases.push_back({std::make_unique<ItemFourthOrder>(l, r, 1), 0.5, 0.5, 0.5, 1e-12});
    cases.push_back({std::make_unique<ItemCubic>(l, 2.0, r, -1.0), 1, -1, -1, 1e-12});
    // 0.3 lies inside the stair from 0.25 to 0.5, away from a jump, so the slope must be exactly
    // 0.
    cases.push_back({std::make_unique<ItemStairs>(l, r, 4), 0.3, 0, 0, 0});
    cases.push_back({std::make_unique<ItemPulses>(l, r, 0.5, 2), 0.3, 0, 0, 0});
    // Numeric derivatives of the base: a saw climbs rise × k per unit inside a tooth.
    cases.push_back({std::make_unique<ItemSaw>(l, Point{2, 1}, 0.5, 3), 0.3, 1.5, 1.5, 1e-4});
    cases.push_back({std::make_unique<ItemExponencial>(l, r, 0), 0.5, 1, 1, 1e-4});
    // The bell exp(-x²) has slope -2x exp(-x²), about -0.7788 at 0.5.
    cases.push_back({std::make_unique<ItemBell>(0, 1, 1), 0.5, -std::exp(-0.25), -std::exp(-0.25), 1e-4});
    for (const Case& c : cases) {
        EXPECT_NEAR(c.piece->GetDerivativeLeft(c.x), c.left, c.tolerance) << c.x;
        EXPECT_NEAR(c.piece->GetDerivativeRight(c.x), c.right, c.tolerance) << c.x;
    }
}

TEST(MEnvelopePieces, DoubleRunsSplitAtTheMiddle)
{
    // Runs that start before, on and after the split, as far as the positions go.
    const ItemDoubleExponential piece({0, 0}, {1, 1}, 0.7);
    // With 64 samples 0.02 apart, the first start reaches the split at sample 35 and the second at
    // sample 20; the last two have no sample before it. All four runs go on past the piece's end
    // at 1.
    for (double start : {-0.2, 0.1, 0.5, 0.73}) {
        std::vector<float> out(64);
        piece.GetIncreasing(out.data(), start, 0.02, 64);
        for (int k = 0; k < 64; ++k)
            ASSERT_NEAR(out[k], piece.Get(start + k * 0.02), 2e-6) << start << " " << k;
    }
    const ItemDoubleFourthOrder fourth({2, 1}, {4, 3}, -0.6);
    std::vector<double> out(9);
    // The split lies at x = 3, which is sample 4. The step 0.25 is exact in binary, so the sample
    // falls precisely on it.
    fourth.GetIncreasing(out.data(), 2, 0.25, 9); // one position on the split
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(out[k], fourth.Get(2 + k * 0.25), 1e-12) << k;
    // Both halves meet midway between the end values 1 and 3, whatever the curvature.
    EXPECT_NEAR(fourth.Get(3), 2, 1e-12);
}

} // namespace envelope_pieces_test
