#include "audio/envelopes/MEnvelopeComputer.h"

#include "kernel/MException.h"
#include "tests/audio/envelopes/TestEnvelopes.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

MEnvelopeItem& AddPoint(MEnvelope& envelope, double x, double y,
                        MEnvelopeItemType::Enum type = MEnvelopeItemType::Mode2, double c = 0)
{
    auto* point = new MEnvelopeItem(x, y, c);
    point->Type = type;
    envelope.Points.Add(point);
    envelope.BumpVersion();
    return *point;
}

std::vector<float> RunOf(MEnvelopeComputer& computer, double x, double step, int count)
{
    std::vector<float> out(count, -99);
    computer.GetIncreasing(out.data(), x, step, count);
    return out;
}

} // namespace

TEST(MEnvelopeComputer, FewPointsAreConstant)
{
    MEnvelope envelope;
    envelope.MinY = 2;
    envelope.MaxY = 4;
    envelope.AllowBells = true;
    envelope.Mode = MEnvelopeMode::Bells;
    MEnvelopeComputer computer(envelope);
    EXPECT_EQ(computer.GetMode(), MEnvelopeMode::Normal);
    EXPECT_EQ(RunOf(computer, -5, 1, 3), (std::vector<float>{3, 3, 3}));
    AddPoint(envelope, 0.5, 1.5);
    EXPECT_TRUE(computer.Initialize(envelope, 0, 0));
    EXPECT_EQ(computer.Get(100), 1.5);
    EXPECT_EQ(computer.GetMode(), MEnvelopeMode::Normal);
}

TEST(MEnvelopeComputer, LinearRunAndSteps)
{
    MEnvelope envelope;
    AddPoint(envelope, 0, 0);
    AddPoint(envelope, 1, 1);
    MEnvelopeComputer computer(envelope);
    ASSERT_EQ(computer.GetPieceCount(), 3);
    EXPECT_EQ(RunOf(computer, -0.5, 0.5, 5), (std::vector<float>{0, 0, 0.5, 1, 1}));
    // A step so small that the share of a piece is beyond any int, and a step of zero: every
    // sample is the first position's.
    EXPECT_EQ(RunOf(computer, 0.5, 1e-300, 4), (std::vector<float>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(RunOf(computer, 0.25, 0, 3), (std::vector<float>{0.25, 0.25, 0.25}));

    // Two points at one x: the first's value left of it, the second's from it on.
    MEnvelope step;
    AddPoint(step, 0, 0.2);
    AddPoint(step, 0.5, 0.2);
    AddPoint(step, 0.5, 0.9);
    AddPoint(step, 1, 0.9);
    MEnvelopeComputer stepper(step);
    EXPECT_EQ(stepper.Get(0.4999), 0.2);
    EXPECT_EQ(stepper.Get(0.5), 0.9);
    EXPECT_EQ(RunOf(stepper, 0.25, 0.25, 3), (std::vector<float>{0.2f, 0.9f, 0.9f}));

    // Stairs with c = 0.1 has one stair: a constant.
    MEnvelope stairs;
    AddPoint(stairs, 0, 0.3, MEnvelopeItemType::Stairs, 0.1);
    AddPoint(stairs, 1, 1);
    MEnvelopeComputer flat(stairs);
    EXPECT_EQ(flat.Get(0.9), 0.3);
}

TEST(MEnvelopeComputer, InitializeRebuildsOnChangeOnly)
{
    MEnvelope envelope;
    AddPoint(envelope, 0, 0);
    AddPoint(envelope, 1, 1);
    MEnvelopeComputer computer(envelope);
    EXPECT_FALSE(computer.Initialize(envelope, 0, 0));
    EXPECT_TRUE(computer.Initialize(envelope, 0, 1));
    envelope.GetPoint(1).y = 0.5;
    EXPECT_FALSE(computer.Initialize(envelope, 0, 0)); // not bumped: not seen
    EXPECT_EQ(computer.Get(1), 1);
    envelope.BumpVersion();
    EXPECT_TRUE(computer.Initialize(envelope, 0, 0));
    EXPECT_EQ(computer.Get(1), 0.5);
    MEnvelope other = envelope;
    other.Version = envelope.Version;
    EXPECT_TRUE(computer.Initialize(other, 0, 0)); // another envelope
    envelope.Version = 0;
    EXPECT_TRUE(computer.Initialize(envelope, 0, 0));
    EXPECT_TRUE(computer.Initialize(envelope, 0, 0)); // version 0 always rebuilds

    // ParameterPoints stand in for the first points unless the stored ones are asked for.
    envelope.UseParameterPoints = true;
    envelope.CopyToParameterPoints();
    envelope.ParameterPoints[1].y = 0.25;
    EXPECT_TRUE(computer.Initialize(envelope, 0, 1));
    EXPECT_EQ(computer.Get(1), 0.25);
    EXPECT_TRUE(computer.Initialize(envelope, 1, 1));
    EXPECT_EQ(computer.Get(1), 0.5);
}

TEST(MEnvelopeComputer, InvalidTypeThrows)
{
    MEnvelope envelope;
    AddPoint(envelope, 0, 0);
    AddPoint(envelope, 0.5, 1).Type = static_cast<MEnvelopeItemType::Enum>(13);
    AddPoint(envelope, 1, 0);
    try {
        MEnvelopeComputer computer(envelope);
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(ToUTF8(e.message), "Invalid control point type.");
    }
}

TEST(MEnvelopeComputer, SmoothSegmentSlopes)
{
    // Smooth 2: a point gets the mean of its secants where it stands above a neighbour.
    MEnvelope rising;
    AddPoint(rising, 0, 0, MEnvelopeItemType::Smooth2);
    AddPoint(rising, 1, 1, MEnvelopeItemType::Smooth2);
    AddPoint(rising, 2, 3, MEnvelopeItemType::Smooth2);
    MEnvelopeComputer computer(rising);
    const auto& first = computer.GetPiece(1);
    const auto& second = computer.GetPiece(2);
    EXPECT_NEAR(first.GetDerivativeRight(0), 0, 1e-12);
    EXPECT_NEAR(first.GetDerivativeLeft(1), 1.5, 1e-12);
    EXPECT_NEAR(second.GetDerivativeRight(1), 1.5, 1e-12);
    EXPECT_NEAR(second.GetDerivativeLeft(2), 0, 1e-12);
    EXPECT_NEAR(computer.Get(1), 1, 1e-12);

    MEnvelope valley;
    AddPoint(valley, 0, 1, MEnvelopeItemType::Smooth2);
    AddPoint(valley, 1, 0, MEnvelopeItemType::Smooth2);
    AddPoint(valley, 2, 1);
    MEnvelopeComputer valleys(valley);
    EXPECT_NEAR(valleys.GetPiece(1).GetDerivativeLeft(1), 0, 1e-12);

    // Smooth 1 takes the neighbouring pieces' slopes.
    MEnvelope between;
    AddPoint(between, 0, 0);
    AddPoint(between, 1, 1, MEnvelopeItemType::Smooth1);
    AddPoint(between, 2, 0);
    AddPoint(between, 3, 3);
    MEnvelopeComputer smooth(between);
    EXPECT_NEAR(smooth.GetPiece(2).GetDerivativeRight(1), 1, 1e-12);
    EXPECT_NEAR(smooth.GetPiece(2).GetDerivativeLeft(2), 3, 1e-12);
    EXPECT_NEAR(smooth.Get(1.5), smooth.GetPiece(2).Get(1.5), 0);
}

TEST(MEnvelopeComputer, CornersAreSmoothed)
{
    for (auto smoothing : {MEnvelopeSmoothingType::Mode1, MEnvelopeSmoothingType::Mode2}) {
        MEnvelope envelope;
        AddPoint(envelope, 0, 0);
        MEnvelopeItem& corner = AddPoint(envelope, 1, 1);
        corner.SmoothX1 = 0.5;
        corner.SmoothingType = smoothing;
        AddPoint(envelope, 2, 0);
        MEnvelopeComputer computer(envelope);
        // The window is 0.75 … 1.25; the curve leaves and joins the lines with their slopes.
        ASSERT_EQ(computer.GetPieceCount(), 5);
        EXPECT_EQ(computer.GetPiece(1).EndX, 0.75);
        EXPECT_EQ(computer.GetPiece(2).EndX, 1.25);
        EXPECT_NEAR(computer.Get(0.75), 0.75, 1e-12);
        EXPECT_NEAR(computer.Get(1.25), 0.75, 1e-12);
        EXPECT_NEAR(computer.Get(1), 0.875, 1e-12);
        EXPECT_NEAR(computer.GetPiece(2).GetDerivativeRight(0.75), 1, 1e-5);
        EXPECT_NEAR(computer.GetPiece(2).GetDerivativeLeft(1.25), -1, 1e-5);
        const bool bezier =
            dynamic_cast<const MEnvelopeComputer::ItemBezier*>(&computer.GetPiece(2)) != nullptr;
        EXPECT_EQ(bezier, smoothing == MEnvelopeSmoothingType::Mode1);
    }
}

TEST(MEnvelopeComputer, Bells)
{
    MEnvelope envelope;
    envelope.AllowBells = true;
    envelope.Mode = MEnvelopeMode::Bells;
    AddPoint(envelope, 0, 0);
    AddPoint(envelope, 0.5, 1).SmoothX1 = 1;
    AddPoint(envelope, 1, 0);
    MEnvelopeComputer computer(envelope);
    EXPECT_EQ(computer.GetMode(), MEnvelopeMode::Bells);
    std::vector<float> run = RunOf(computer, 0, 0.125, 9);
    std::vector<float> positions{0.9f, 0.1f, 0.5f}, indexed(3);
    computer.GetByIndices(indexed.data(), positions.data(), 3);
    for (int k = 0; k < 9; ++k) {
        const double x = k * 0.125;
        EXPECT_NEAR(run[k], std::exp(-(x - 0.5) * (x - 0.5)), 1e-6);
        EXPECT_NEAR(computer.Get(x), std::exp(-(x - 0.5) * (x - 0.5)), 1e-12);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(indexed[k], std::exp(-std::pow(positions[k] - 0.5, 2)), 1e-6);
    // A sloped baseline from the end points.
    envelope.GetPoint(2).y = 2;
    envelope.GetPoint(1).SmoothX1 = 0;
    envelope.BumpVersion();
    computer.Initialize(envelope, 0, 0);
    EXPECT_NEAR(computer.Get(0.25), 0.5 + std::exp(-std::pow(0.25 * 256, 2)), 1e-12);
    EXPECT_NEAR(computer.Get(0.5), 2, 1e-12);
}

TEST(MEnvelopeComputer, SmoothingWindows)
{
    MEnvelope envelope;
    AddPoint(envelope, 0, 0).Flags = 0;
    AddPoint(envelope, 1, 1).Flags = 0;
    AddPoint(envelope, 3, 0).Flags = MEnvelopeItem::Proportional;
    for (int i = 0; i < 3; ++i) {
        envelope.GetPoint(i).SmoothX1 = 0.5;
        envelope.GetPoint(i).SmoothX2 = 1;
    }
    struct Case
    {
        int index;
        double left, right;
    };
    // Halfway to the neighbours, mirrored at the ends; proportional: the nearer neighbour's half
    // on both sides. The right side takes SmoothX2 unless LockSides is set.
    for (const Case& c : {Case{0, -0.25, 0.5}, Case{1, 0.75, 2}, Case{2, 2.5, 4}}) {
        double left, right;
        envelope.GetSmoothWidthPosition(c.index, left, right);
        EXPECT_EQ(left, c.left) << c.index;
        EXPECT_EQ(right, c.right) << c.index;
    }
    envelope.GetPoint(1).Flags = MEnvelopeItem::LockSides;
    double left, right;
    envelope.GetSmoothWidthPosition(1, left, right);
    EXPECT_EQ(right, 1.5);
}

TEST(MEnvelopeComputer, ByIndicesEqualsSingleEvaluations)
{
    std::mt19937 random(3);
    MEnvelope envelope;
    MakeRandomEnvelope(envelope, random, 12);
    MEnvelopeComputer computer(envelope);
    std::vector<float> positions{0.9f, 0.1f, 0.5f, -1, 0.1f, 0.11f, 7, 0.3f};
    std::vector<float> out(positions.size());
    computer.GetByIndices(out.data(), positions.data(), static_cast<int>(out.size()));
    for (size_t k = 0; k < out.size(); ++k)
        EXPECT_NEAR(out[k], computer.Get(positions[k]), 2e-4 * (1 + std::fabs(out[k]))) << positions[k];

    // Random positions on random envelopes; next to a jump a float position may land on its
    // other side, as in runs.
    std::uniform_real_distribution<float> where(-0.1f, 1.5f);
    for (int round = 0; round < 20; ++round) {
        MakeRandomEnvelope(envelope, random, 4 + round);
        computer.Initialize(envelope, 0, 0);
        std::vector<float> many(500), values(500);
        for (float& p : many)
            p = where(random);
        computer.GetByIndices(values.data(), many.data(), 500);
        for (int k = 0; k < 500; ++k) {
            const double tolerance = 1e-4 * (1 + std::fabs(values[k]));
            const double p = many[k];
            const bool close = std::fabs(values[k] - computer.Get(p)) <= tolerance ||
                               std::fabs(values[k] - computer.Get(p - 1e-6)) <= tolerance ||
                               std::fabs(values[k] - computer.Get(p + 1e-6)) <= tolerance;
            ASSERT_TRUE(close) << round << " " << p << " " << values[k] << " " << computer.Get(p);
        }
    }
}

// Runs equal per-position evaluation on random envelopes of every point type. Where a piece
// jumps (stairs, pulses, steps) a sample next to the jump may fall on the other side by the
// float rounding of its position; such samples must match a neighbouring position instead.
TEST(MEnvelopeComputer, RunsEqualSingleEvaluations)
{
    std::mt19937 random(11);
    int edges = 0, samples = 0;
    for (int round = 0; round < 60; ++round) {
        MEnvelope envelope;
        MakeRandomEnvelope(envelope, random, 3 + round % 20);
        MEnvelopeComputer computer(envelope);
        const int count = 1500;
        const double start = -0.05, step = (envelope.MaxX + 0.1) / count;
        std::vector<float> run(count);
        std::vector<double> runD(count);
        computer.GetIncreasing(run.data(), start, step, count);
        computer.GetIncreasing(runD.data(), start, step, count);
        for (int k = 0; k < count; ++k) {
            const double x = start + k * step;
            const double value = computer.Get(x);
            // Float kernels of quadratics round their coefficients, which are large over
            // narrow windows: the tolerance follows the piece's scale.
            const double tolerance = 1e-4 * (1 + std::fabs(value));
            // Some pieces evaluate a single position in float, whose roundings one compiler
            // orders differently from another: the double runs meet them at float's scale.
            const double toleranceD = 1e-5 * (1 + std::fabs(value));
            ++samples;
            if (std::fabs(run[k] - value) <= tolerance && std::fabs(runD[k] - value) <= toleranceD)
                continue;
            const double a = computer.Get(x - 1e-6), b = computer.Get(x + 1e-6);
            const bool nearEdge =
                (std::fabs(run[k] - a) <= tolerance || std::fabs(run[k] - b) <= tolerance) &&
                (std::fabs(runD[k] - a) <= 1e-9 || std::fabs(runD[k] - b) <= 1e-9 ||
                 std::fabs(runD[k] - value) <= toleranceD);
            ASSERT_TRUE(nearEdge) << "round " << round << " x " << x << " run " << run[k] << " double "
                                  << runD[k] << " get " << value;
            ++edges;
        }
    }
    EXPECT_LT(edges, samples / 200);
}
