/*
 * Checks line drawing at two levels: the walks in LineWalk, which report each pixel with its
 * coverage to a callback, and the drawer, which turns those visits into colours. Integer lines
 * split coverage between a pixel and one neighbour, while fractional lines spread each sample over
 * up to four pixels and may visit a pixel again. Tests of the walks compare the visits in order.
 * The polyline tests add state that lasts between calls: a line count and two pens, one for
 * integer and one for fractional points.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MBitmap.h"
#include "graphics/detail/LineWalk.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct LineVisit
{
    int x, y;
    unsigned coverage;
    // Compares position and coverage, so equal vectors of visits also agree in order and in
    // repeated pixels.
    bool operator==(const LineVisit&) const = default;
};

// Keeps walk order and repeated visits, which a grid of pixels would hide. Each visit ends in a
// space, so expected strings do too.
std::string Text(const std::vector<LineVisit>& visits)
{
    std::string out;
    for (const LineVisit& v : visits)
        out += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")" + std::to_string(v.coverage) + " ";
    return out;
}

std::vector<LineVisit> WalkOf(MRectT<int> clip, MVector2DT<int> a, MVector2DT<int> b)
{
    std::vector<LineVisit> visits;
    LineWalk::DrawLine(clip, a, b, [&](int x, int y, unsigned c) { visits.push_back({x, y, c}); });
    return visits;
}

std::vector<LineVisit> WalkOfF(MRectT<int> clip, MVector2DT<double> a, MVector2DT<double> b)
{
    std::vector<LineVisit> visits;
    LineWalk::DrawLineF(clip, a, b, [&](int x, int y, unsigned c) { visits.push_back({x, y, c}); });
    return visits;
}

const MRectT<int> kClip{0, 0, 99, 99};

TEST(MBitmapLine, ErrorTermSplitsCoverageBetweenTheWalkAndItsNeighbour)
{
    // Coverage follows the distance from the row: at x = 1 the line is a quarter below row 0, so
    // the pixels get 191 and 64, which add up to 255. The walk's own pixel comes before its
    // neighbour. At x = 2, halfway, the walk has already moved to row 1, so (2, 1) comes first.
    EXPECT_EQ(Text(WalkOf(kClip, {0, 0}, {4, 1})),
              "(0,0)255 (1,0)191 (1,1)64 (2,1)127 (2,0)128 (3,1)191 (3,0)64 (4,1)255 ");
    // Steep lines walk along y; the single point paints itself once.
    EXPECT_EQ(Text(WalkOf(kClip, {0, 0}, {1, 4})),
              "(0,0)255 (0,1)191 (1,1)64 (1,2)127 (0,2)128 (1,3)191 (0,3)64 (1,4)255 ");
    EXPECT_EQ(Text(WalkOf(kClip, {5, 5}, {5, 5})), "(5,5)255 ");
    EXPECT_EQ(Text(WalkOf(kClip, {2, 2}, {4, 4})), "(2,2)255 (3,3)255 (4,4)255 ");
}

TEST(MBitmapLine, EitherDirectionPaintsTheSamePixels)
{
    // The last line starts and ends outside the 10 x 10 bitmap, so clipping must not depend on
    // direction either.
    const MVector2DT<int> ends[][2] = {
        {{1, 1}, {9, 4}}, {{9, 1}, {1, 6}}, {{3, 0}, {4, 9}}, {{-5, 2}, {12, 7}}};
    for (const auto& e : ends) {
        MBitmap forward = ChannelGrid::Filled(10, 10, kBlack);
        MBitmap backward = ChannelGrid::Filled(10, 10, kBlack);
        MDrawerToMBitmap(&forward).Line(e[0], e[1], {kWhite, 1, MColorOp::Add});
        MDrawerToMBitmap(&backward).Line(e[1], e[0], {kWhite, 1, MColorOp::Add});
        EXPECT_EQ(ChannelGrid::Of(forward), ChannelGrid::Of(backward));
    }
}

TEST(MBitmapLine, ClipsToTheClipRectangleAndPaintsNoNeighbourOutside)
{
    MBitmap bitmap = ChannelGrid::Filled(8, 6, kBlack);
    // Coverages come from the line between the clipped ends (1, 1) and (6, 3), not from the
    // original slope. At x = 2 that line is 0.4 below row 1, which gives 153 and 102.
    bitmap.SetClipRect({1, 1, 6, 4});
    // The far end is moved after the near one, so it lands on (6, 3), not (6, 4).
    MDrawerToMBitmap(&bitmap).Line({-3, 0}, {11, 5}, {kWhite, 1, MColorOp::Add});
    EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Rows({
                                           ".   .   .   .   .   .   .   .",
                                           ". 255 153  51   .   .   .   .",
                                           ".   . 102 204 204 102   .   .",
                                           ".   .   .   .  51 153 255   .",
                                           ".   .   .   .   .   .   .   .",
                                           ".   .   .   .   .   .   .   .",
                                       }));
}

TEST(MBitmapLineF, SamplesSpreadOverFourPixelsInWalkOrder)
{
    // The weights follow the fractions of x and y: (3, 5) gets about 0.75 * 0.75 * 255 = 143.
    // Rounding leaves these four at 254 in all, so a total of 255 cannot be relied on.
    EXPECT_EQ(Text(WalkOfF(kClip, {3.25, 4.75}, {3.25, 4.75})), "(4,5)47 (4,4)16 (3,5)143 (3,4)48 ");
    // Three samples, the far end short of the last one: (2, 2) and (3, 3) are visited twice.
    EXPECT_EQ(Text(WalkOfF(kClip, {2, 2}, {4, 4})),
              "(2,2)255 (3,3)127 (3,2)53 (2,3)53 (2,2)22 (4,4)43 (4,3)62 (3,4)61 (3,3)88 ");
    // Samples lie one unit apart along the line. A whole x leaves nothing for the next column, so
    // each sample visits two pixels instead of four.
    EXPECT_EQ(Text(WalkOfF(kClip, {10, 5.5}, {12, 5.5})),
              "(10,6)127 (10,5)128 (11,6)127 (11,5)128 (12,6)127 (12,5)128 ");
    // Along an axis on whole coordinates each pixel once, both ends included, in either direction.
    EXPECT_EQ(WalkOfF(kClip, {10, 5}, {20, 5}).size(), 11u);
    EXPECT_EQ(WalkOfF(kClip, {10, 5}, {20, 5}), WalkOfF(kClip, {20, 5}, {10, 5}));
    EXPECT_EQ(WalkOfF(kClip, {4, 1}, {4, 2}).size(), 2u);
}

TEST(MBitmapLineF, NearlyVerticalLinesWalkAlongYFromTheTop)
{
    const auto down = WalkOfF(kClip, {10.02, 10}, {10, 60});
    EXPECT_EQ(down, WalkOfF(kClip, {10, 60}, {10.02, 10}));
    EXPECT_EQ(down.front().y, 10);
    // Within a sample the upper-left pixel is visited last, so a sample at just under y = 60 ends
    // the list on row 59.
    EXPECT_EQ(down.back().y, 59); // 51 samples, the last just short of 60
}

TEST(MBitmapLineF, ClipOfOneRowOrColumnLetsNothingThrough)
{
    // Clipping works on the coordinates themselves: y = 9.5 is past the last row 9 and is dropped,
    // although part of its coverage would fall on row 9. A line at exactly y = 9 is kept.
    EXPECT_TRUE(WalkOfF({5, 0, 5, 99}, {0, 0}, {50, 50}).empty());
    EXPECT_TRUE(WalkOfF({0, 0, 9, 9}, {0, 9.5}, {9, 9.5}).empty());
    EXPECT_EQ(WalkOfF({0, 0, 9, 9}, {0, 9}, {9, 9}).size(), 10u);
}

// Holds the middle row that one operation should leave, as text for the red and the alpha channel.
struct RowCase
{
    MColorOp::Enum op;
    const char* red;
    const char* alpha;
};

TEST(MBitmapLineF, OverlappingSamplesCompoundByRule)
{
    // Samples at 0.5, 1.5 and so on give each inner pixel 127 from one sample and then 128 from
    // the next; the first pixel gets only 128 and the last only 127. AlphaBlend goes from 0 to 126
    // and then to (126 * 127 + 255 * 128) >> 8 = 190. Add reaches 255. Copy keeps the alpha of the
    // latest visit, 128.
    const RowCase cases[] = {
        {MColorOp::AlphaBlend, "127 190 190 190 190 190 190 190 190 190 126",
         "255 255 255 255 255 255 255 255 255 255 255"},
        {MColorOp::Add, "128 255 255 255 255 255 255 255 255 255 127",
         "255 255 255 255 255 255 255 255 255 255 255"},
        {MColorOp::Copy, "255 255 255 255 255 255 255 255 255 255 255",
         "128 128 128 128 128 128 128 128 128 128 127"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(MColorOp::Names[c.op]);
        MBitmap bitmap = ChannelGrid::Filled(11, 3, kBlack);
        MDrawerToMBitmap(&bitmap).LineF({0.5, 1}, {9.5, 1}, {kWhite, 1, c.op});
        const char* const untouched = ". . . . . . . . . . .";
        EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Rows({untouched, c.red, untouched}));
        const char* const opaque = "255 255 255 255 255 255 255 255 255 255 255";
        EXPECT_EQ(ChannelGrid::Of(bitmap, ChannelGrid::Alpha), ChannelGrid::Rows({opaque, c.alpha, opaque}));
    }
}

// Points that are not finite, or so large that clipping makes them so, draw nothing and end.
TEST(MBitmapLineF, NonFiniteAndHugePointsDrawNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each 1e308 is finite, but the difference between the two ends, 2e308, is beyond the range of
    // a double and becomes infinite.
    const MVector2DT<double> points[][2] = {
        {{nan, 1}, {5, 5}},
        {{1, 1}, {5, nan}},
        {{-inf, 1}, {inf, 2}},
        {{1, -inf}, {2, inf}},
        {{-1e308, 0}, {1e308, 1}},
        {{0, -1e308}, {1, 1e308}},
        {{-1e308, -1e308}, {1e308, 1e308}},
    };
    for (const auto& p : points) {
        const auto visits = WalkOfF(kClip, p[0], p[1]);
        for (const LineVisit& v : visits)
            EXPECT_TRUE(kClip.Contains({v.x, v.y}));
    }
    EXPECT_TRUE(WalkOfF(kClip, {nan, 1}, {5, 5}).empty());
    EXPECT_TRUE(WalkOfF(kClip, {-inf, 1}, {inf, 2}).empty());
}

TEST(MBitmapLine, ExtremeIntegerPointsStayInsideTheClip)
{
    // The distance from INT_MIN to INT_MAX does not fit an int, so these ends test the width of
    // the arithmetic as well as the clipping.
    const MVector2DT<int> points[][2] = {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
                                         {{INT_MIN, 5}, {INT_MAX, 6}},
                                         {{5, INT_MIN}, {6, INT_MAX}},
                                         {{INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}}};
    for (const auto& p : points)
        for (const LineVisit& v : WalkOf(kClip, p[0], p[1]))
            EXPECT_TRUE(kClip.Contains({v.x, v.y}));
}

TEST(MDrawerToMBitmap, PolylineDrawsFromThePenAndFinishEndsIt)
{
    MBitmap bitmap = ChannelGrid::Filled(6, 4, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    // Adding red 1 at full coverage turns each pixel's red value into a count of how often it was
    // painted.
    const MLineParams add{MColor(1, 0, 0, 255), 1, MColorOp::Add};
    drawer.LineTo({0, 0}, add);
    drawer.LineTo({3, 0}, add);
    drawer.LineTo({3, 0}, add);                         // the pen itself: nothing
    drawer.LineTo({3, 2}, {kWhite, 1, MColorOp::None}); // counted, pen stays at (3, 0)
    drawer.LineTo({5, 0}, add);                         // from (3, 0)
    drawer.LineFinish();
    drawer.LineTo({0, 3}, add); // only places the pen
    drawer.LineTo({2, 3}, add);
    // Five calls came before LineFinish, so a count of 2 shows that it starts again from zero and
    // that the call which merely places the pen is counted.
    EXPECT_EQ(drawer.GetLineCount(), 2);
    // Each inner vertex is painted by both segments.
    EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Rows({
                                           "1 1 1 2 1 1",
                                           ". . . . . .",
                                           ". . . . . .",
                                           "1 1 1 . . .",
                                       }));
}

TEST(MDrawerToMBitmap, FractionalPolylineSharesTheCountButNotThePen)
{
    MBitmap bitmap = ChannelGrid::Filled(6, 3, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    const MLineParams add{MColor(1, 0, 0, 255), 1, MColorOp::Add};
    // A sequence opened by the integer pen continues from the fractional pen, (0, 0) in a new bitmap.
    drawer.LineTo({4, 2}, add);
    // Draws from (0, 0) to (2, 0), because the earlier LineTo raised the shared count but moved
    // just the integer pen.
    drawer.LineToF({2, 0}, add);
    drawer.LineToF({2 + 5e-11, 5e-11}, add); // within 1e-10: nothing, pen stays
    drawer.LineToF({2, 2}, {kWhite, 1, MColorOp::None});
    drawer.LineToF({4, 0}, add);
    // Every call counts, including the one too short to draw and the one with operation None. The
    // 2 in the first row is the vertex (2, 0), where both drawn segments meet.
    EXPECT_EQ(drawer.GetLineCount(), 5);
    EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Rows({
                                           "1 1 2 1 1 .",
                                           ". . . . . .",
                                           ". . . . . .",
                                       }));
    drawer.LineFinish();
    drawer.LineToF({0, 2}, {kWhite, 1, MColorOp::None}); // the first point is stored whatever the operation
    // A distance of exactly 1e-10 is enough to draw, while the shorter step above was not.
    drawer.LineToF({1e-10, 2}, add);                     // one sample at the pen
    EXPECT_EQ(bitmap.GetRow(2)[0].Red, 1);
    // The fractional pen is a field of the bitmap, and after a drawn segment it holds the exact
    // end point, so comparing for equality works here.
    EXPECT_EQ(bitmap.LinePointF.x, 1e-10);
}

} // namespace
