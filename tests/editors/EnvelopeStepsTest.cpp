// The envelope menu's step tool: a step sequence becomes "Stairs" points, whatever count and
// values the sequence holds.

#include "editors/detail/EnvelopeSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The item is handed to the envelope's Points as a raw pointer and is not deleted here.
void AddPoint(MEnvelope& envelope, double x, double y, int32_t flags)
{
    auto* point = new MEnvelopeItem(x, y, 0);
    point->Flags = flags;
    envelope.Points.Add(point);
}

TEST(EnvelopeSteps, AFirstConfirmedSequenceGivesNineStairsAtTheBaseValue)
{
    MEnvelopeGraph graph;
    MEnvelope& envelope = *graph.Envelope;
    envelope.Points.Clear();
    // Only this first point has FixedX, so the flag checks further down can tell whether it stays
    // at the start or spreads to the end.
    AddPoint(envelope, 0, 0.4, 0x8C | MEnvelopeItem::FixedX);
    AddPoint(envelope, 0.5, 0.9, 0x8C);
    AddPoint(envelope, 1, 0.2, 0x8C);
    envelope.BaseValue = 0.3;
    EnvelopeSteps::PrepareFirstUse(graph, envelope);
    ASSERT_EQ(graph.StepCount, 8);
    // Index 31 lies beyond the 8 steps in use: the whole sequence is filled, not just its active
    // part. The cast matters because 0.3 rounded to float is not equal to the double 0.3.
    EXPECT_EQ(graph.StepValues[31], static_cast<float>(0.3));
    const int32_t version = envelope.GetVersion();
    EnvelopeSteps::ReplaceWithSteps(envelope, graph.StepCount, graph.StepValues);
    // Eight steps need nine points, one where each step starts and one closing the range at x = 1.
    // The spacing of 0.125 is exact in binary, so x can be compared with plain equality.
    ASSERT_EQ(envelope.GetCount(), 9);
    for (int o = 0; o <= 8; ++o) {
        const MEnvelopeItem& point = envelope.GetPoint(o);
        EXPECT_EQ(point.x, o * 0.125);
        EXPECT_EQ(point.y, static_cast<float>(0.3));
        EXPECT_EQ(point.Type, MEnvelopeItemType::Stairs);
        EXPECT_EQ(point.c, 0);
    }
    EXPECT_EQ(envelope.GetPoint(0).Flags, 0x8C | MEnvelopeItem::FixedX);
    EXPECT_EQ(envelope.GetPoint(8).Flags, 0x8C);
    EXPECT_NE(envelope.GetVersion(), version);

    // A later use keeps the graph's sequence.
    graph.StepValues[0] = 0.7;
    EnvelopeSteps::PrepareFirstUse(graph, envelope);
    EXPECT_EQ(graph.StepValues[0], 0.7);
}

TEST(EnvelopeSteps, AnyCountAndAnyValuesGiveAWellFormedEnvelope)
{
    struct Case
    {
        int count;
        int points;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values(32, 0.5);
    values[0] = nan;
    values[1] = 5;
    values[2] = -std::numeric_limits<double>::infinity();
    // 40 would walk past the 32 values and 0 would divide by zero.
    for (const Case c :
         {Case{40, 33}, Case{33, 33}, Case{32, 33}, Case{2, 3}, Case{1, 3}, Case{0, 3}, Case{-5, 3}}) {
        SCOPED_TRACE(c.count);
        MEnvelope envelope;
        envelope.MinX = -2;
        envelope.MaxX = 2;
        envelope.MinY = -1;
        envelope.MaxY = 1;
        // The count is held to 2 .. 32 and one closing point is added: 40 acts as 32 and gives 33
        // points, -5 acts as 2 and gives 3.
        EnvelopeSteps::ReplaceWithSteps(envelope, c.count, values.data());
        ASSERT_EQ(envelope.GetCount(), c.points);
        EXPECT_EQ(envelope.GetPoint(0).x, -2);
        EXPECT_EQ(envelope.GetPoint(c.points - 1).x, 2);
        // The NaN in values[0] comes out as 0, and the 5 in values[1] is cut to MaxY.
        EXPECT_EQ(envelope.GetPoint(0).y, 0);
        EXPECT_EQ(envelope.GetPoint(1).y, 1);
        // The last two points carry the last step's value.
        EXPECT_EQ(envelope.GetPoint(c.points - 1).y, envelope.GetPoint(c.points - 2).y);
        for (int i = 0; i < c.points; ++i) {
            EXPECT_TRUE(std::isfinite(envelope.GetPoint(i).y));
            // No points were added to this envelope beforehand, so there is no FixedX to carry
            // over.
            EXPECT_FALSE(envelope.GetPoint(i).Has(MEnvelopeItem::FixedX));
        }
    }
}

} // namespace
