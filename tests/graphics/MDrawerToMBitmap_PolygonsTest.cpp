/*
 * Paints triangles, polygons, polylines and graph areas on small bitmaps and compares the pixels
 * with literal rows of text. Most checks paint with a red value of 1 and the Add operation on
 * black, so the red channel becomes a paint count that Spans turns into text. Expected text comes
 * from hand-written rows, from a second fill of an equivalent polygon, or from ReferenceSpans, a
 * slow row-by-row filler used on random rings. The graph functions are also run through a drawer
 * subclass that records the polygons it is handed, which shows their corner order, colour and
 * offset without painting. Random rings come from fixed seeds, so a failing round can be run
 * again.
 */
#include "graphics/MBitmap_Lines.h"
#include "graphics/MBitmap_Polygons.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MGraphColors.h"
#include "graphics/MPolygon.h"
#include "tests/graphics/ChannelGrid.h"

#include "tests/graphics/TestColors.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Points = MPolygonT<MVector2DT<int>>;
using PointsF = MPolygonT<MVector2DT<double>>;

const MColor kOne(1, 0, 0, 255); // with Add, the red channel counts how often a pixel was painted
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The painted pixels as "row:runs" per row with any, runs "a-b" or "a"; a pixel painted more
// than once shows as "a*n". Rows that are untouched are left out.
std::string Spans(const MBitmap& bitmap)
{
    std::string out;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        std::string row;
        // The loop header has no step: x moves on by one over an unpainted pixel, or past the end
        // of the run just written.
        for (int x = 0; x < bitmap.GetWidth();) {
            const int v = bitmap.GetRow(y)[x].Red;
            if (v == 0) {
                ++x;
                continue;
            }
            int end = x;
            // Only pixels painted exactly once join into a run; a higher count stands alone. Red
            // values 1 1 2 2 1 give " 0-1 2*2 3*2 4", so a double painting cannot hide inside a
            // run.
            while (v == 1 && end + 1 < bitmap.GetWidth() && bitmap.GetRow(y)[end + 1].Red == 1)
                ++end;
            row += " " + std::to_string(x) + (end > x ? "-" + std::to_string(end) : "");
            if (v > 1)
                row += "*" + std::to_string(v);
            x = end + 1;
        }
        if (!row.empty())
            out += std::to_string(y) + ":" + row + "\n";
    }
    return out;
}

// Ends each row with a newline as Spans does, so the two texts compare directly; no rows give the
// empty text of an untouched bitmap.
std::string Lines(std::initializer_list<const char*> rows)
{
    std::string out;
    for (const char* row : rows)
        out += std::string(row) + "\n";
    return out;
}

// Counts painted pixels (by Add) of a polygon on a black bitmap with the given clip.
std::string FillSpans(const Points& points, MVector2DT<int> offset = {}, int size = 24)
{
    MBitmap bitmap = ChannelGrid::Filled(size, size, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    // The fill works on a local copy, so the argument can be const or a temporary list.
    Points copy = points;
    drawer.FillPolygon(copy, kOne, MColorOp::Add, offset);
    return Spans(bitmap);
}

std::string TriangleSpans(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c)
{
    MBitmap bitmap = ChannelGrid::Filled(24, 24, kBlack);
    MDrawerToMBitmap(&bitmap).FillTriangle(a, b, c, kOne, MColorOp::Add);
    return Spans(bitmap);
}

// One line per edge: the crossing as a 16.16 number, the two ends, then the direction. A crossing
// of 131072 is 2 * 65536, that is x = 2.
std::string EdgeText(const MStaticList<MBitmap::PolygonEdge, 0>& edges)
{
    std::string out;
    for (const auto& e : edges)
        out += std::to_string(e.x) + " (" + std::to_string(e.x1) + "," + std::to_string(e.y1) + ")-(" +
               std::to_string(e.x2) + "," + std::to_string(e.y2) + ") " + std::to_string(e.direction) + "\n";
    return out;
}

// On each row the left crossing is rounded up and the right one down; if that leaves no pixel, the
// rounded-up start is painted alone. With corners (0,0), (0,0), (10,3) both sides cross row 1 at
// 3.33, so the start is 4, the end is 3, and pixel 4 is painted. Corners that all lie on one row
// paint nothing.
TEST(MDrawerToMBitmapFillTriangle, PaintsThePixelsOnAndInsideItsSides)
{
    struct Case
    {
        MVector2DT<int> a, b, c;
        std::string spans;
    } cases[] = {
        {{3, 3}, {3, 3}, {3, 3}, ""},
        {{1, 5}, {9, 5}, {4, 5}, ""},
        {{0, 0}, {0, 0}, {10, 3}, Lines({"0: 0", "1: 4", "2: 7", "3: 10"})},
        {{0, 0}, {5, 3}, {10, 6}, Lines({"0: 0", "1: 2", "2: 4", "3: 5", "4: 7", "5: 9", "6: 10"})},
        {{2, 2}, {10, 2}, {6, 8}, Lines({"2: 2-10", "3: 3-9", "4: 4-8", "5: 4-8", "6: 5-7", "7: 6", "8: 6"})},
        // Row 1 holds no pixel of the triangle: the one at its left side rounded up stands in.
        {{0, 0}, {10, 4}, {11, 4}, Lines({"0: 0", "1: 3", "2: 5", "3: 8", "4: 10-11"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TriangleSpans(c.a, c.b, c.c), c.spans) << c.a.x << "," << c.a.y;
}

TEST(MDrawerToMBitmapFillTriangle, EveryCornerOrderPaintsTheSamePixelsOnce)
{
    std::array<MVector2DT<int>, 3> corners{{{2, 1}, {12, 4}, {5, 9}}};
    // next_permutation only runs forward to the last order, so the corners must start sorted to
    // get all six. Comparing x alone is enough because 2, 5 and 12 differ.
    std::sort(corners.begin(), corners.end(), [](auto p, auto q) { return p.x < q.x; });
    const std::string first = TriangleSpans(corners[0], corners[1], corners[2]);
    // A star in the text would mean that some pixel, such as a corner shared by two sides, was
    // painted more than once.
    EXPECT_EQ(first.find('*'), std::string::npos);
    do {
        EXPECT_EQ(TriangleSpans(corners[0], corners[1], corners[2]), first);
    } while (std::next_permutation(corners.begin(), corners.end(), [](auto p, auto q) { return p.x < q.x; }));
}

// The side that ends at corner 0 comes from the last corner, so it is first in the list. Edges are
// stored from top to bottom whatever way the ring runs, and direction keeps that way: (5,9) to
// (2,1) goes up, so it is stored as (2,1)-(5,9) with -1.
TEST(MDrawerToMBitmapFillTriangle, EdgesComeClosingSideFirst)
{
    const MVector2DT<int> corners[] = {{2, 1}, {12, 4}, {5, 9}};
    MStaticList<MBitmap::PolygonEdge, 0> edges;
    PolygonFill::BuildEdges(
        3, [&](int k) -> std::optional<MVector2DT<int>> { return corners[k]; }, edges);
    EXPECT_EQ(EdgeText(edges),
              Lines({"131072 (2,1)-(5,9) -1", "131072 (2,1)-(12,4) 1", "786432 (12,4)-(5,9) 1"}));
}

TEST(MDrawerToMBitmapFillTriangle, NeighboursBothPaintTheirSharedSide)
{
    MBitmap bitmap = ChannelGrid::Filled(9, 9, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    drawer.FillTriangle({0, 0}, {8, 0}, {0, 8}, kOne, MColorOp::Add);
    drawer.FillTriangle({8, 0}, {8, 8}, {0, 8}, kOne, MColorOp::Add);
    // The two triangles tile the 9 by 9 square and meet on x + y = 8. Both include their outline,
    // so that diagonal counts 2 and the other pixels 1.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(bitmap.GetRow(y)[x].Red, x + y == 8 ? 2 : 1) << x << "," << y;
}

TEST(MDrawerToMBitmapFillTriangle, OperationsOutsideTheRangeAndEmptyClipsDrawNothing)
{
    MBitmap bitmap = ChannelGrid::Filled(12, 12, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    // These values lie just outside or far from the valid operations 1 to 26; each must be turned
    // away before a pixel is written.
    for (int op : {0, 27, -1, INT_MIN})
        drawer.FillTriangle({0, 0}, {10, 0}, {0, 10}, kOne, static_cast<MColorOp::Enum>(op));
    // Clip rectangles are left, top, right, bottom with the last two included. The first has left
    // 5 beyond right 4, the second top 5 below bottom 4, and the third is one pixel that the
    // triangle x + y <= 10 does not reach.
    for (const MRectT<int> clip :
         {MRectT<int>{5, 0, 4, 11}, MRectT<int>{0, 5, 11, 4}, MRectT<int>{11, 11, 11, 11}}) {
        bitmap.SetClipRect(clip);
        drawer.FillTriangle({0, 0}, {10, 0}, {0, 10}, kOne, MColorOp::Add);
    }
    EXPECT_EQ(Spans(bitmap), "");
    // Row 5 ends at 5 instead of the clip's right edge 6, because the slanted side x + y = 10 gets
    // there first.
    bitmap.SetClipRect({2, 3, 6, 5});
    drawer.FillTriangle({0, 0}, {10, 0}, {0, 10}, kOne, MColorOp::Add);
    EXPECT_EQ(Spans(bitmap), Lines({"3: 2-6", "4: 2-6", "5: 2-5"}));
}

// Winding decides what is inside, so a ring walked twice has winding 2 and still paints each pixel
// once, and the star's centre is filled where an even-odd rule would leave a hole. The two-point
// diagonal encloses no area, but its two opposite sides share one line and that line is painted.
TEST(MDrawerToMBitmapFillPolygon, FillsByNonZeroWindingWithTheOutlineIncluded)
{
    struct Case
    {
        const char* name;
        Points points;
        std::string spans;
    } cases[] = {
        {"empty", {}, ""},
        {"one point", {{3, 3}}, ""},
        {"one row", {{1, 5}, {12, 5}}, ""},
        {"rectangle",
         {{0, 0}, {10, 0}, {10, 5}, {0, 5}},
         Lines({"0: 0-10", "1: 0-10", "2: 0-10", "3: 0-10", "4: 0-10", "5: 0-10"})},
        {"triangle",
         {{0, 0}, {10, 5}, {0, 10}},
         Lines({"0: 0", "1: 0-2", "2: 0-4", "3: 0-6", "4: 0-8", "5: 0-10", "6: 0-8", "7: 0-6", "8: 0-4",
                "9: 0-2", "10: 0"})},
        {"apex",
         {{5, 0}, {10, 10}, {0, 10}},
         Lines({"0: 5", "1: 5", "2: 4-6", "3: 4-6", "4: 3-7", "5: 3-7", "6: 2-8", "7: 2-8", "8: 1-9",
                "9: 1-9", "10: 0-10"})},
        {"diagonal", {{0, 0}, {4, 4}}, Lines({"0: 0", "1: 1", "2: 2", "3: 3", "4: 4"})},
        {"steep segment",
         {{0, 0}, {3, 10}},
         Lines({"0: 0", "1: 1", "2: 1", "3: 1", "4: 2", "5: 2", "6: 2", "7: 3", "8: 3", "9: 3", "10: 3"})},
        {"twice around",
         {{0, 0}, {3, 0}, {3, 2}, {0, 2}, {0, 0}, {3, 0}, {3, 2}, {0, 2}},
         Lines({"0: 0-3", "1: 0-3", "2: 0-3"})},
        // A pentagram through every second corner winds twice round its centre.
        {"star",
         {{10, 0}, {16, 18}, {1, 7}, {19, 7}, {4, 18}},
         Lines({"0: 10", "1: 10", "2: 10", "3: 9-11", "4: 9-11", "5: 9-11", "6: 8-12", "7: 1-19", "8: 3-17",
                "9: 4-16", "10: 6-14", "11: 7-13", "12: 6-14", "13: 6-14", "14: 6-9 11-14", "15: 5-8 12-15",
                "16: 5-6 14-15", "17: 5 15", "18: 4 16"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillSpans(c.points), c.spans) << c.name;
}

TEST(MDrawerToMBitmapFillPolygon, OffsetMovesThePixelsAndLeavesThePolygon)
{
    const Points square{{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    Points copy = square;
    EXPECT_EQ(FillSpans(copy, {2, 3}), Lines({"3: 2-4", "4: 2-4"}));
    ASSERT_EQ(copy.GetCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(copy[k], square[k]);
}

// Rows above the clip are not painted though the edges start there; the caller's list is
// left sorted.
TEST(MBitmapFillPolygonProcessing, ClipRowsAndTheSortLeftBehind)
{
    MBitmap bitmap = ChannelGrid::Filled(8, 8, kBlack);
    MStaticList<MBitmap::PolygonEdge, 0> edges, second;
    // The side from (6,0) back to (0,0) is horizontal and gives no edge, so this ring of three
    // corners yields two edges.
    const Points ring{{0, 0}, {1, 4}, {6, 0}};
    PolygonFill::BuildEdges(
        3, [&](int k) -> std::optional<MVector2DT<int>> { return ring[k]; }, edges);
    EXPECT_EQ(EdgeText(edges), Lines({"0 (0,0)-(1,4) 1", "393216 (6,0)-(1,4) -1"}));
    // Puts the list out of order on purpose, so that the check after the fill can tell that the
    // processing sorted it.
    std::swap(edges[0], edges[1]);
    bitmap.SetClipRect({0, 2, 7, 7});
    bitmap.FillPolygonProcessing(edges, second, MColorOp::AddOp{kOne});
    // On row 2 the sides cross at 0.5 and 3.5, giving 1 to 3; on row 3 at 0.75 and 2.25, giving 1
    // to 2; on row 4 they meet in x = 1.
    EXPECT_EQ(Spans(bitmap), Lines({"2: 1-3", "3: 1-2", "4: 1"}));
    // The crossings still hold their starting values 0 and 6 * 65536: stepping down the rows does
    // not show in the caller's edges.
    EXPECT_EQ(EdgeText(edges), Lines({"0 (0,0)-(1,4) 1", "393216 (6,0)-(1,4) -1"}));
}

TEST(MBitmapFillPolygonProcessing, SubPixelSpanPaintsItsRoundedUpStart)
{
    // A sliver between x = 3.25 and 3.75 on row 2: the left side runs (3,0)-(4,8)... built by
    // hand so both crossings fall inside one pixel.
    MBitmap bitmap = ChannelGrid::Filled(8, 5, kBlack);
    // Below row 2 the sides have changed places: on row 3 the first edge is at 3.75 and the second
    // at 3.25. The crossings must be put back in x order there, or the run would start from the
    // wrong side.
    MStaticList<MBitmap::PolygonEdge, 0> edges, second;
    edges.Add({3 * 65536, 3, 0, 4, 4, 1});  // x = 3 + k/4: 3.5 on row 2
    edges.Add({4 * 65536, 4, 0, 3, 4, -1}); // x = 4 - k/4: 3.5 on row 2
    bitmap.FillPolygonProcessing(edges, second, MColorOp::AddOp{kOne});
    // Row 1: 3.25 .. 3.75 paints 4; row 2: 3.5 .. 3.5 paints 4; row 3 as row 1.
    EXPECT_EQ(Spans(bitmap), Lines({"0: 3-4", "1: 4", "2: 4", "3: 4", "4: 3-4"}));
}

TEST(MDrawerToMBitmapFillPolygon, InvertTwiceRestoresEveryPixel)
{
    MBitmap bitmap = ChannelGrid::Filled(20, 20, MColor(10, 20, 30, 255));
    const MBitmap before = bitmap;
    MDrawerToMBitmap drawer(&bitmap);
    Points star{{10, 0}, {16, 18}, {1, 7}, {19, 7}, {4, 18}};
    drawer.FillPolygon(star, MColor(0, 0, 0, 255), MColorOp::Invert, {});
    // Pixel (10,10) lies in the centre, where the star winds twice. Inverting it once for each
    // turn would bring the colour back within a single fill, so a changed colour shows that it was
    // painted just once.
    EXPECT_NE(bitmap.GetRow(10)[10], before.GetRow(10)[10]);
    drawer.FillPolygon(star, MColor(0, 0, 0, 255), MColorOp::Invert, {});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(bitmap.GetRow(y)[x], before.GetRow(y)[x]) << x << "," << y;
}

// Copy writes all four bytes of the colour; AlphaBlend at a partial alpha mixes once.
TEST(MDrawerToMBitmapFillPolygon, FullCoverageGoesThroughTheOperationsRule)
{
    MBitmap bitmap = ChannelGrid::Filled(4, 1, MColor(100, 100, 100, 255));
    MDrawerToMBitmap drawer(&bitmap);
    drawer.FillTriangle({0, 0}, {1, 0}, {1, 0}, MColor(1, 2, 3, 4), MColorOp::Copy); // one row: nothing
    EXPECT_EQ(bitmap.GetRow(0)[0], MColor(100, 100, 100, 255));
    // Two rows are the least that a triangle needs to paint. Corners (c,0), (c,1), (c,1) have
    // coinciding sides and cover exactly the two pixels of column c.
    MBitmap tall = ChannelGrid::Filled(3, 2, MColor(100, 100, 100, 255));
    MDrawerToMBitmap tallDrawer(&tall);
    tallDrawer.FillTriangle({0, 0}, {0, 1}, {0, 1}, MColor(1, 2, 3, 4), MColorOp::Copy);
    tallDrawer.FillTriangle({2, 0}, {2, 1}, {2, 1}, MColor(200, 0, 0, 128), MColorOp::AlphaBlend);
    EXPECT_EQ(tall.GetRow(0)[0], MColor(1, 2, 3, 4));
    EXPECT_EQ(tall.GetRow(1)[0], MColor(1, 2, 3, 4));
    // Alpha 128 weighs the new colour by 128 and the old one by 127, then divides by 256: red
    // becomes 38300 >> 8 = 149, green and blue 12700 >> 8 = 49. Blending a second time would take
    // red on to 173.
    EXPECT_EQ(tall.GetRow(0)[2],
              MColor((100 * 127 + 200 * 128) >> 8, (100 * 127) >> 8, (100 * 127) >> 8, 255));
    EXPECT_EQ(tall.GetRow(0)[1], MColor(100, 100, 100, 255));
}

// The offset is added first and the sum is cut towards zero. For 0.6 with offset -1 the sum is
// -0.4, which gives 0; cutting first would give 0 - 1 = -1. Finite sums outside the int range end
// at INT_MAX or INT_MIN.
TEST(MDrawerToMBitmapFillPolygonF, CornersAreTruncatedAfterTheOffset)
{
    struct Case
    {
        MVector2DT<double> point;
        MVector2DT<int> offset;
        MVector2DT<int> corner;
    } cases[] = {
        {{-0.5, -0.5}, {0, 0}, {0, 0}},
        {{0.6, 0.6}, {-1, -1}, {0, 0}},
        {{-1.5, 2.5}, {0, 0}, {-1, 2}},
        {{2.9, -2.9}, {0, 0}, {2, -2}},
        {{1e300, -1e300}, {0, 0}, {INT_MAX, INT_MIN}},
        {{2147483647.5, -2147483648.9}, {5, -5}, {INT_MAX, INT_MIN}},
    };
    for (const Case& c : cases) {
        const auto corner = PolygonFill::Corner(c.point, c.offset);
        // Stops the test here if there is no corner, since the next check dereferences the
        // optional.
        ASSERT_TRUE(corner.has_value());
        EXPECT_EQ(*corner, c.corner) << c.point.x << "," << c.point.y;
    }
    // One coordinate that is not finite is enough to give no corner, unlike a huge finite one,
    // which is clamped.
    EXPECT_FALSE(PolygonFill::Corner(MVector2DT<double>{kNaN, 0}, {}).has_value());
    EXPECT_FALSE(PolygonFill::Corner(MVector2DT<double>{0, -kInf}, {}).has_value());
}

TEST(MDrawerToMBitmapFillPolygonF, PaintsTheIntegerPolygonOfItsTruncatedCorners)
{
    MBitmap fractional = ChannelGrid::Filled(16, 16, kBlack);
    MDrawerToMBitmap drawer(&fractional);
    PointsF triangle{{0.9, 0.9}, {10.9, 5.9}, {0.9, 10.9}};
    drawer.FillPolygonF(triangle, kOne, MColorOp::Add, {});
    EXPECT_EQ(Spans(fractional), FillSpans({{0, 0}, {10, 5}, {0, 10}}, {}, 16));
    // With offset 1 the corner 10.9, 5.9 becomes 11.9, 6.9 and then 11, 6, so for these positive
    // values the picture is the unmoved one shifted by a pixel each way.
    MBitmap moved = ChannelGrid::Filled(16, 16, kBlack);
    MDrawerToMBitmap(&moved).FillPolygonF(triangle, kOne, MColorOp::Add, {1, 1});
    EXPECT_EQ(Spans(moved), FillSpans({{1, 1}, {11, 6}, {1, 11}}, {}, 16));
    // y 3.2 and 3.9 share row 3: the side between them is horizontal.
    MBitmap flat = ChannelGrid::Filled(16, 16, kBlack);
    PointsF band{{1, 3.2}, {5, 3.9}, {5, 5}, {1, 5}};
    MDrawerToMBitmap(&flat).FillPolygonF(band, kOne, MColorOp::Add, {});
    EXPECT_EQ(Spans(flat), Lines({"3: 1-5", "4: 1-5", "5: 1-5"}));
    // The same list went through two fills, one with an offset, and still holds its fractions:
    // neither the offset nor the truncation is written back.
    EXPECT_EQ(triangle.GetCount(), 3);
    EXPECT_EQ(triangle[1].x, 10.9);
}

// Points that are not numbers or infinite are left out of the ring: the outline runs on from
// the previous point, so the rest of the polygon still fills.
TEST(MDrawerToMBitmapFillPolygonF, NonFinitePointsAreLeftOut)
{
    MBitmap bitmap = ChannelGrid::Filled(16, 16, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    // What remains is the rectangle (0,0), (10,0), (10,3), (0,3). The first and the last point are
    // left out as well, so the closing side has to run between the nearest finite corners on both
    // ends of the list.
    PointsF points{{kNaN, 1}, {0, 0},        {4, kNaN}, {10, 0},  {kInf, 3},
                   {10, 3},   {-kInf, kInf}, {0, 3},    {1, kNaN}};
    drawer.FillPolygonF(points, kOne, MColorOp::Add, {});
    EXPECT_EQ(Spans(bitmap), Lines({"0: 0-10", "1: 0-10", "2: 0-10", "3: 0-10"}));
    PointsF none{{kNaN, kNaN}, {kInf, 0}};
    drawer.FillPolygonF(none, kOne, MColorOp::Add, {});
    // The text has no counts of 2, so the list without a single finite point added nothing to the
    // earlier fill.
    EXPECT_EQ(Spans(bitmap), Lines({"0: 0-10", "1: 0-10", "2: 0-10", "3: 0-10"}));
}

// Corners beyond the 16.16 range (a zoomed graph reaches them) keep their place: the side's
// crossing stays in 64 bits instead of wrapping into the other half of the picture.
TEST(MDrawerToMBitmapFillPolygon, FarCornersKeepTheirPlace)
{
    // A wedge from far left to far right whose rows narrow by 1 pixel per 100000 columns.
    EXPECT_EQ(FillSpans({{-100000, 0}, {100000, 0}, {100000, 3}, {-100000, 3}}, {}, 6),
              Lines({"0: 0-5", "1: 0-5", "2: 0-5", "3: 0-5"}));
    // A side from (-2000000, 0) to (2000000, 8): x = 0 at row 4 exactly.
    EXPECT_EQ(FillSpans({{-2000000, 0}, {2000000, 8}, {-2000000, 8}}, {}, 6), Lines({"4: 0", "5: 0-5"}));
    // Whole int range: a triangle whose sides cross the picture.
    const std::string full =
        FillSpans({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}}, {}, 4);
    // The corners form a square 2^32 - 1 wide and high, a difference that does not fit in an int.
    // The picture lies near its middle, so its four rows must be full and painted once.
    EXPECT_EQ(full, Lines({"0: 0-3", "1: 0-3", "2: 0-3", "3: 0-3"}));
}

// Fractional corners beyond the int range are cut off along the sides they end, not held at
// the range's edge (which would turn the sides): the picture shows what a smaller copy of the
// same polygon shows, as far as the two agree.
TEST(MDrawerToMBitmapFillPolygonF, FarCornersAreCutNotHeld)
{
    // Each near polygon has the far one's slopes close to the picture. In the last case the far
    // side runs from x = 1.7e308 to -1.7e308, a difference too large for a double, yet its slope
    // is -2 columns per row, as for the near side from (1000,2) to (-996,1000).
    struct Case
    {
        const char* name;
        PointsF far;
        Points near;
    } cases[] = {
        // A side of slope 100 columns per row; held at (INT_MAX, INT_MAX) it had slope 1.
        {"right and down", {{0, 0}, {1e12, 1e10}, {0, 1e10}}, {{0, 0}, {1000, 10}, {0, 10}}},
        {"left and up", {{7, 7}, {-1e12, -1e10}, {7, -1e10}}, {{7, 7}, {-993, -3}, {7, -3}}},
        {"one far corner of four",
         {{1, 1}, {6, 1}, {6, 6}, {-3e15, 6 + 1e15}},
         {{1, 1}, {6, 1}, {6, 6}, {-2999994, 1000006}}},
        {"beyond double's halves",
         {{2, 2}, {1.7e308, 2}, {-1.7e308, 1.7e308}},
         {{2, 2}, {1000, 2}, {-996, 1000}}},
    };
    for (const Case& c : cases) {
        MBitmap bitmap = ChannelGrid::Filled(8, 8, kBlack);
        // FillPolygonF takes its points by non-const reference and c is const, so it gets a copy.
        PointsF far = c.far;
        MDrawerToMBitmap(&bitmap).FillPolygonF(far, kOne, MColorOp::Add, {});
        EXPECT_EQ(Spans(bitmap), FillSpans(c.near, {}, 8)) << c.name;
    }
}

// Vertices a billion rows above the picture: the filler starts at the clip's first row and
// finishes at once, painting what walking every row would paint.
TEST(MDrawerToMBitmapFillPolygon, FillStartsAtTheClipsFirstRow)
{
    const auto start = std::chrono::steady_clock::now();
    // Just below the far apex's sides, rows 0 to 4 cross a hair right of 0 and a hair left of 5,
    // so rounding inwards leaves 1 to 4. On row 5 the corners are reached exactly and the run is 0
    // to 5.
    EXPECT_EQ(FillSpans({{2, -1000000000}, {5, 5}, {0, 5}}, {}, 8),
              Lines({"0: 1-4", "1: 1-4", "2: 1-4", "3: 1-4", "4: 1-4", "5: 0-5"}));
    MBitmap bitmap = ChannelGrid::Filled(8, 8, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    PointsF far{{2, -1e300}, {5, 5}, {0, 5}, {3, 1e300}};
    drawer.FillPolygonF(far, kOne, MColorOp::Add, {});
    Points tall{{0, INT_MIN}, {6, INT_MAX}, {0, INT_MAX}};
    drawer.FillPolygon(tall, kOne, MColorOp::Add, {0, 0});
    // Nothing is asserted about the pixels of the last two fills, only the time. The int polygon
    // starts 2147483648 rows above the picture, so stepping through them one by one would show up
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The filler against a literal rendering of its rules: every row from the polygon's top,
// crossings recomputed from the ends in 128 bits, working list re-sorted stably by x.
std::string ReferenceSpans(std::vector<MVector2DT<int>> ring, MRectT<int> clip, int size)
{
    struct Edge
    {
        // The crossing with the current row in 16.16, recomputed as the row moves on.
        int64_t x;
        // The ends are held in 64 bits so that the difference of two int coordinates cannot
        // overflow.
        int64_t x1, y1, x2, y2;
        int direction;
    };
    std::vector<Edge> edges;
    for (size_t k = 0; k < ring.size(); ++k) {
        // The side ending at corner k starts at the corner before it, so k = 0 gives the closing
        // side first. The order matters because the stable sorts below leave equal edges as they
        // were added.
        const auto a = ring[(k + ring.size() - 1) % ring.size()];
        const auto b = ring[k];
        // A horizontal side has no single crossing on its row; the ends of the neighbouring sides
        // bound the run there.
        if (a.y == b.y)
            continue;
        const auto top = a.y < b.y ? a : b;
        const auto bottom = a.y < b.y ? b : a;
        edges.push_back({int64_t{top.x} * 65536, top.x, top.y, bottom.x, bottom.y, a.y < b.y ? 1 : -1});
    }
    MBitmap bitmap = ChannelGrid::Filled(size, size, kBlack);
    if (edges.empty())
        return "";
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
        if (a.y1 != b.y1)
            return a.y1 < b.y1;
        if (a.x != b.x)
            return a.x < b.x;
        if (a.x2 != b.x2)
            return a.x2 < b.x2;
        return a.x1 < b.x1;
    });
    int64_t y = edges[0].y1;
    size_t next = 0;
    std::vector<Edge> active;
    while (next < edges.size() && edges[next].y1 == y)
        active.push_back(edges[next++]);
    if (y > clip.bottom)
        return Spans(bitmap);
    for (;;) {
        // Rows above the clip are walked but not painted. The walk is still needed because it
        // settles the order in which tied edges arrive at the clip's first row.
        if (y >= clip.top) {
            // The leftmost pixel that a run on this row may still paint. It moves past each
            // painted run, so runs that touch do not paint a pixel twice.
            int64_t lower = clip.left;
            for (size_t s = 0; s < active.size();) {
                // An edge counts half on its two end rows, so a corner adds up like the ring that
                // passes through it: two sides going on downwards give 1 + 1 = 2, a peak gives 1 -
                // 1 = 0. For (0,0), (10,5), (0,10) on row 5, the left side gives -2 and the two
                // ends at x = 10 give 1 each, closing the run 0 to 10.
                const auto weight = [&](const Edge& e) {
                    return y == e.y1 || y == e.y2 ? e.direction : 2 * e.direction;
                };
                // Adding 65535 before the shift rounds up: 3.25 becomes 4 and an exact 3 stays 3.
                int64_t xs = std::max((active[s].x + 65535) >> 16, lower);
                // The edges are in x order, so once a run starts right of the clip the later ones
                // do too.
                if (xs > clip.right)
                    break;
                int sum = weight(active[s]);
                size_t e = s;
                // The ring is closed, so the weights of a row add up to zero over the whole list;
                // that keeps e from running past the end.
                while (sum != 0)
                    sum += weight(active[++e]);
                const int64_t xe = active[e].x >> 16;
                if (xe < clip.left) {
                    lower = xs;
                } else {
                    // The outer max makes a run paint at least pixel xs, even if both crossings
                    // lie inside one pixel or lower has pushed xs beyond the end. Crossings 3.25
                    // and 3.75 give xs = 4 and xe = 3, and pixel 4 is painted.
                    const int64_t end = std::max(std::min<int64_t>(xe, clip.right), xs);
                    for (int64_t x = xs; x <= end; ++x)
                        bitmap.GetRow(static_cast<int>(y))[x].Red++;
                    lower = end + 1;
                }
                s = e + 1;
            }
        }
        const int64_t ny = y + 1;
        std::vector<Edge> kept;
        for (Edge e : active) {
            // An edge is dropped only after its last row has been painted, so the lower corner
            // belongs to the polygon as the upper one does.
            if (y < e.y2) {
                // Working from the ends each time keeps rounding errors from piling up row after
                // row. The product can reach about 2^80, hence 128 bits. For (0,0)-(3,10) on row 1
                // it is 196608 / 10 = 19660, or 0.3, which rounds up to pixel 1.
                const __int128 product = static_cast<__int128>(e.x2 - e.x1) * (ny - e.y1) * 65536;
                e.x = e.x1 * 65536 + static_cast<int64_t>(product / (e.y2 - e.y1));
                kept.push_back(e);
            }
        }
        active = kept;
        // New edges go behind those already running, so at an equal x the stable sort below leaves
        // the older edge in front.
        while (next < edges.size() && edges[next].y1 == ny)
            active.push_back(edges[next++]);
        std::stable_sort(active.begin(), active.end(),
                         [](const Edge& a, const Edge& b) { return a.x < b.x; });
        // A closed ring has an edge on each row between its top and its bottom, so an empty list
        // means that the polygon is finished.
        if (active.empty() || y >= clip.bottom)
            break;
        y = ny;
    }
    return Spans(bitmap);
}

TEST(MBitmapFillPolygonProcessing, MatchesTheRowByRowRulesOnRandomRings)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 1500; ++round) {
        const int size = 20;
        const int corners = 3 + static_cast<int>(random() % 6);
        // Small rounds stay in the picture, others reach above, below and beside it; the
        // widest ones put corners beyond the 16.16 range in x (rows stay few: the reference
        // walks every one).
        const int spread = round % 3 == 0 ? 24 : 200;
        const int spreadX = round % 3 == 2 ? 140000 : spread;
        std::vector<MVector2DT<int>> ring;
        Points points;
        for (int k = 0; k < corners; ++k) {
            // Coordinates run from -spread / 2 to 3 * spread / 2 - 1: -12 to 35 in the small
            // rounds and -100 to 299 in the others. The widest rounds have x from -70000 to
            // 209999, while a 16.16 number in 32 bits ends at 32767.
            const MVector2DT<int> p{static_cast<int>(random() % (2 * spreadX)) - spreadX / 2,
                                    static_cast<int>(random() % (2 * spread)) - spread / 2};
            ring.push_back(p);
            points.Add(p);
        }
        MRectT<int> clip{0, 0, size - 1, size - 1};
        // Odd rounds clip to a rectangle whose left and top are 0 to 7 and whose right and bottom
        // are 12 to 19, so it is not empty and lies inside the picture.
        if (round % 2 == 1)
            clip = {static_cast<int>(random() % 8), static_cast<int>(random() % 8),
                    12 + static_cast<int>(random() % 8), 12 + static_cast<int>(random() % 8)};
        MBitmap bitmap = ChannelGrid::Filled(size, size, kBlack);
        bitmap.SetClipRect(clip);
        MDrawerToMBitmap(&bitmap).FillPolygon(points, kOne, MColorOp::Add, {});
        ASSERT_EQ(Spans(bitmap), ReferenceSpans(ring, clip, size)) << "round " << round;
    }
}

// Started at the clip's first row, tied crossings there must stand in the order the rows above
// leave them, or a ring repainted in horizontal bands shows seams. Corners on a coarse grid
// make many ties; the clip's top is put on rows where two crossings meet.
TEST(MBitmapFillPolygonProcessing, ClippedStartOrdersTiesAsTheRowsAbove)
{
    const int size = 20;
    // A failing ASSERT_EQ leaves only this lambda, so the later rings are still checked.
    const auto check = [&](const std::vector<MVector2DT<int>>& ring, MRectT<int> clip,
                           const std::string& name) {
        Points points;
        for (const auto& p : ring)
            points.Add(p);
        MBitmap bitmap = ChannelGrid::Filled(size, size, kBlack);
        bitmap.SetClipRect(clip);
        MDrawerToMBitmap(&bitmap).FillPolygon(points, kOne, MColorOp::Add, {});
        ASSERT_EQ(Spans(bitmap), ReferenceSpans(ring, clip, size)) << name;
    };
    // Three sides meet at x = 4 on row 2. The rows above leave them with weights -1, 2, 1,
    // followed by -2 at 4.4: one run that paints pixel 4. Ordered by their starting rows they
    // would be 1, -1, 2, -2: two runs, the second of which would paint pixel 5 as well.
    check({{2, -6}, {4, 2}, {3, 0}, {5, 4}}, {0, 2, size - 1, size - 1}, "crossing sides");
    check({{0, -4}, {4, 4}, {0, 12}, {8, 4}, {0, -4}, {2, 8}}, {0, 4, size - 1, size - 1}, "shared corners");

    std::mt19937 random(4321);
    for (int round = 0; round < 3000; ++round) {
        const int corners = 3 + static_cast<int>(random() % 7);
        const int grid = 2 + static_cast<int>(random() % 3);
        std::vector<MVector2DT<int>> ring;
        for (int k = 0; k < corners; ++k)
            ring.push_back(
                {grid * (static_cast<int>(random() % 9) - 1), grid * (static_cast<int>(random() % 13) - 6)});
        // Every row where two sides cross at the same 16.16 x is a candidate top.
        std::vector<int> tops;
        for (int y = 1; y < size; ++y) {
            std::vector<int64_t> xs;
            for (size_t k = 0; k < ring.size(); ++k) {
                const auto a = ring[(k + ring.size() - 1) % ring.size()];
                const auto b = ring[k];
                // Both end rows count, so two sides that join at a corner tie there too, and a
                // clip may start right on a corner.
                if (a.y == b.y || y < std::min(a.y, b.y) || y > std::max(a.y, b.y))
                    continue;
                const auto top = a.y < b.y ? a : b;
                const auto bottom = a.y < b.y ? b : a;
                xs.push_back(int64_t{top.x} * 65536 +
                             (int64_t{bottom.x} - top.x) * (y - top.y) * 65536 / (bottom.y - top.y));
            }
            // Sorting puts equal crossings next to each other, where adjacent_find can see them.
            std::sort(xs.begin(), xs.end());
            if (std::adjacent_find(xs.begin(), xs.end()) != xs.end())
                tops.push_back(y);
        }
        if (tops.empty())
            continue;
        const int top = tops[random() % tops.size()];
        check(ring, {0, top, size - 1, size - 1}, "round " + std::to_string(round));
        // A narrow band of at most three rows with its left edge at 1, so the run rules at the
        // sides of the clip are tried along with the tied start.
        check(ring, {1, top, 9, std::min(top + 2, size - 1)}, "band of round " + std::to_string(round));
    }
}

TEST(MDrawerToMBitmapPolyLine, DrawsSegmentsBetweenDistinctPointsAndMovesThePen)
{
    MBitmap bitmap = ChannelGrid::Filled(12, 10, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    Points points{{0, 0}, {5, 0}, {5, 0}, {5, 5}, {9, 7}};
    drawer.PolyLine(points, {MColor(255, 255, 255, 255), 5, MColorOp::Invert}, {1, 1});
    // The pen ends on the last point with the offset added: (9,7) + (1,1).
    EXPECT_EQ(bitmap.LinePoint, (MVector2DT<int>{10, 8}));
    // Shared vertices are inverted twice and come back; the ends once.
    EXPECT_EQ(bitmap.GetRow(1)[6].Red, 0);
    EXPECT_EQ(bitmap.GetRow(6)[6].Red, 0);
    EXPECT_EQ(bitmap.GetRow(1)[1].Red, 255);
    EXPECT_EQ(bitmap.GetRow(8)[10].Red, 255);
    // The repeated point (5,0) must not make a segment of its own: a third inversion at (6,1)
    // would leave red at 255 instead of 0. This pixel lies inside the first segment and is
    // inverted once.
    EXPECT_EQ(bitmap.GetRow(1)[3].Red, 255);

    MBitmap added = ChannelGrid::Filled(12, 10, kBlack);
    MDrawerToMBitmap addDrawer(&added);
    addDrawer.PolyLine(points, {kOne, 1, MColorOp::Add}, {1, 1});
    EXPECT_EQ(added.GetRow(1)[6].Red, 2);
    EXPECT_EQ(added.GetRow(6)[6].Red, 2);

    // One point, or an operation outside 1 to 26: nothing, pen unchanged; two equal points move it.
    Points one{{3, 3}};
    addDrawer.PolyLine(one, {kOne, 1, MColorOp::Add}, {});
    Points line{{0, 9}, {4, 9}};
    addDrawer.PolyLine(line, {kOne, 1, MColorOp::None}, {});
    addDrawer.PolyLine(line, {kOne, 1, static_cast<MColorOp::Enum>(27)}, {});
    EXPECT_EQ(added.LinePoint, (MVector2DT<int>{10, 8}));
    EXPECT_EQ(added.GetRow(9)[0].Red, 0);
    Points same{{2, 2}, {2, 2}};
    addDrawer.PolyLine(same, {kOne, 1, MColorOp::Add}, {});
    EXPECT_EQ(added.LinePoint, (MVector2DT<int>{2, 2}));
}

TEST(MDrawerToMBitmapPolyLineF, SkipsPointsWithinTheToleranceOfTheLastDrawnTo)
{
    MBitmap bitmap = ChannelGrid::Filled(8, 8, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    // The second point is 5e-11 from the first and is skipped. The third differs from the first by
    // 1.2e-10 in x but from the skipped one by only 7e-11, so drawing it shows that distance is
    // taken from the last point drawn to.
    PointsF points{{0.5, 0.5}, {0.5 + 5e-11, 0.5}, {0.5 + 1.2e-10, 0.5 + 5e-11}, {3.5, 2.25}};
    drawer.PolyLineF(points, {kOne, 1, MColorOp::Add}, {1, 2});
    EXPECT_EQ(bitmap.LinePointF.x, 4.5);
    EXPECT_EQ(bitmap.LinePointF.y, 4.25);
    // Two segments: the tiny one from (1.5, 2.5) and the long one; each paints its own samples.
    MBitmap expected = ChannelGrid::Filled(8, 8, kBlack);
    MColorOp::AddOp add{kOne};
    // The expected picture is built from the two segments that should remain, with the offset (1,
    // 2) already added.
    expected.LineF({1.5, 2.5}, {1.5 + 1.2e-10, 2.5 + 5e-11}, add);
    expected.LineF({1.5 + 1.2e-10, 2.5 + 5e-11}, {4.5, 4.25}, add);
    EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Of(expected));
    // Points that are not finite, or far away, end at once and write only inside the picture.
    PointsF wild{{kNaN, 1}, {1, kInf}, {-1e300, 1e300}, {3, 3}, {kInf, kNaN}, {1e18, -1e18}};
    drawer.PolyLineF(wild, {kOne, 1, MColorOp::Add}, {INT_MAX, INT_MIN});
    // Found by the fuzz target: clipped at the top row, this segment's ends came out a hair
    // out of x order, and the walk stepped left for ever.
    MBitmap small = ChannelGrid::Filled(21, 13, kBlack);
    PointsF tiny{{3.000000000000057, -3.894468580380937e-270}, {1.8584244466777802e-39, 1.6578344e-316}};
    MDrawerToMBitmap(&small).PolyLineF(tiny, {kOne, 1, MColorOp::Add}, {});
    EXPECT_EQ(Spans(small), Lines({"0: 0"})); // the part inside is a speck at the corner
}

// Writes down each call instead of painting, so a test can read what the graph functions hand to
// the virtual PolyLineF and FillPolygonF. Text is kept rather than the list itself, because the
// callers expect their curves back with the old count.
class OverridingDrawer : public MDrawerToMBitmap
{
public:
    using MDrawerToMBitmap::MDrawerToMBitmap;
    void PolyLineF(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                   const MVector2DT<int>& offset) override
    {
        lines.push_back(std::to_string(points.GetCount()) + " " + std::to_string(params.Op) + " " +
                        std::to_string(offset.x));
    }
    void FillPolygonF(MPolygonT<MVector2DT<double>>& points, MColor colour, MColorOp::Enum op,
                      const MVector2DT<int>& offset) override
    {
        std::string text;
        for (const auto& p : points)
            text += "(" + std::to_string(static_cast<int>(p.x)) + "," +
                    std::to_string(static_cast<int>(p.y)) + ")";
        fills.push_back(text + " " + ColourOf(colour) + " " + std::to_string(op) + " " +
                        std::to_string(offset.x) + "," + std::to_string(offset.y));
        // Thrown after the call has been recorded, so a failing fill still appears in fills.
        if (throwInFill)
            throw std::runtime_error("fill");
    }
    static std::string ColourOf(MColor c) { return std::to_string(c.Red) + "/" + std::to_string(c.Alpha); }
    std::vector<std::string> lines;
    std::vector<std::string> fills;
    bool throwInFill = false;
};

TEST(MDrawerToMBitmapPaintHorizontalPolyLine, GoesThroughTheDrawersOwnPolyLineF)
{
    MBitmap bitmap = ChannelGrid::Filled(4, 4, kBlack);
    OverridingDrawer drawer(&bitmap);
    PointsF points{{0, 0}, {3, 3}};
    drawer.PaintHorizontalPolyLine(points, {kOne, 1, MColorOp::Add}, {7, 0});
    // Two points, operation number 15 (Add) and offset 7. The bitmap stays black because the
    // override replaces the painting, which shows that the call is dispatched virtually.
    EXPECT_EQ(drawer.lines, std::vector<std::string>{"2 15 7"});
    EXPECT_EQ(Spans(bitmap), "");
}

// A colour source that counts requests for the base colour. GetColor answers with red 9 and
// GetColorBase with red 1, so a fill using the wrong one would show as counts of 9.
class CountingColours : public MGraphColors
{
public:
    bool IsConstant() const override { return true; }
    MColor GetColor(float) const override { return MColor(9, 9, 9, 255); }
    MColor GetColorBase(float position) const override
    {
        // Counted before the throw, so a failing request is included.
        ++asked;
        lastPosition = position;
        if (throws)
            throw std::runtime_error("colours");
        return MColor(1, 0, 0, 255);
    }
    void SetAlpha(float) override {}
    mutable int asked = 0;
    mutable float lastPosition = -1;
    bool throws = false;
};

TEST(MDrawerToMBitmapPaintHorizontalGraph, FillsDownToTheBaseLineAndGivesTheCurveBack)
{
    MBitmap bitmap = ChannelGrid::Filled(24, 34, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    CountingColours colours;
    PointsF curve{{0.0, 10.0}, {20.0, 10.0}};
    drawer.PaintHorizontalGraph(curve, 30, colours, MColorOp::Add, {});
    EXPECT_EQ(colours.asked, 1);
    EXPECT_EQ(colours.lastPosition, 0.0f);
    ASSERT_EQ(curve.GetCount(), 2);
    EXPECT_EQ(curve[1].x, 20.0);
    std::string expected;
    // The curve at row 10 is closed down to the base line at row 30, and both rows belong to the
    // fill.
    for (int y = 10; y <= 30; ++y)
        expected += std::to_string(y) + ": 0-20\n";
    EXPECT_EQ(Spans(bitmap), expected);

    // One point: nothing, not asked. On the base line: nothing painted.
    PointsF single{{1.0, 1.0}};
    drawer.PaintHorizontalGraph(single, 30, colours, MColorOp::Add, {});
    EXPECT_EQ(colours.asked, 1);
    EXPECT_EQ(single.GetCount(), 1);
    MBitmap flat = ChannelGrid::Filled(24, 34, kBlack);
    MDrawerToMBitmap flatDrawer(&flat);
    PointsF onBase{{0.0, 30.0}, {5.0, 30.0}, {9.0, 30.0}};
    flatDrawer.PaintHorizontalGraph(onBase, 30, colours, MColorOp::Add, {});
    // None: the source is still asked and the curve still given back.
    flatDrawer.PaintHorizontalGraph(curve, 30, colours, MColorOp::None, {});
    // One request each for the first curve, the curve on the base line and the None operation; the
    // single point made none.
    EXPECT_EQ(colours.asked, 3);
    EXPECT_EQ(onBase.GetCount(), 3);
    EXPECT_EQ(curve.GetCount(), 2);
    EXPECT_EQ(Spans(flat), "");
}

TEST(MDrawerToMBitmapPaintHorizontalGraph, ClosesThroughTheFeetAndFillsWithTheBaseColour)
{
    MBitmap bitmap = ChannelGrid::Filled(8, 8, kBlack);
    OverridingDrawer drawer(&bitmap);
    MGraphColorsConstant colours(MColor(200, 0, 0, 255), MColor(7, 0, 0, 99));
    PointsF curve{{1.0, 2.0}, {3.0, 1.0}, {6.0, 4.0}};
    drawer.PaintHorizontalGraph(curve, 0, colours, MColorOp::Add, {5, 5});
    EXPECT_EQ(drawer.fills, std::vector<std::string>{"(1,2)(3,1)(6,4)(6,0)(1,0) 7/99 15 5,5"});
    EXPECT_EQ(curve.GetCount(), 3);

    // A throwing fill or colour source: reported once, and the curve gets its count back.
    drawer.throwInFill = true;
    testing::internal::CaptureStderr();
    // The exception must stay inside: it becomes one line on stderr and the call returns normally,
    // with the two added feet taken off again.
    drawer.PaintHorizontalGraph(curve, 0, colours, MColorOp::Add, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SYSTEM EXCEPTION! MDrawerToMBitmap::PaintHorizontalGraph\n");
    EXPECT_EQ(curve.GetCount(), 3);
    CountingColours throwing;
    throwing.throws = true;
    MDrawerToMBitmap plain(&bitmap);
    testing::internal::CaptureStderr();
    plain.PaintHorizontalGraph(curve, 0, throwing, MColorOp::Add, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SYSTEM EXCEPTION! MDrawerToMBitmap::PaintHorizontalGraph\n");
    EXPECT_EQ(curve.GetCount(), 3);
    // Five corners would need a larger capacity than 3, so the list is not left with storage
    // enlarged for the feet.
    EXPECT_EQ(curve.GetCapacity(), 3);
    // A curve on the heap keeps its points and count too.
    PointsF longCurve;
    for (int k = 0; k < 40; ++k)
        longCurve.Add({static_cast<double>(k), 1.0});
    plain.PaintHorizontalGraph(longCurve, 0, throwing, MColorOp::Add, {});
    ASSERT_EQ(longCurve.GetCount(), 40);
    EXPECT_EQ(longCurve[39].x, 39.0);
}

TEST(MDrawerToMBitmapPaintHorizontalIntervalGraph, FillsTheBandAndLeavesBothCurves)
{
    MBitmap bitmap = ChannelGrid::Filled(12, 8, kBlack);
    OverridingDrawer drawer(&bitmap);
    PointsF upper{{0, 0}, {10, 0}};
    PointsF lower{{0, 5}, {10, 5}};
    drawer.PaintHorizontalIntervalGraph(upper, lower, MColor(3, 0, 0, 255), MColorOp::Add, {});
    // The upper curve runs forwards and the lower one backwards. With both in the same direction
    // the ring would cross itself instead of enclosing the band.
    EXPECT_EQ(drawer.fills, std::vector<std::string>{"(0,0)(10,0)(10,5)(0,5) 3/255 15 0,0"});
    EXPECT_EQ(upper.GetCount(), 2);
    EXPECT_EQ(lower.GetCount(), 2);

    // The recording drawer left this bitmap black, so the same band can now be painted on it with
    // a plain one.
    MDrawerToMBitmap(&bitmap).PaintHorizontalIntervalGraph(upper, lower, kOne, MColorOp::Add, {});
    EXPECT_EQ(Spans(bitmap), Lines({"0: 0-10", "1: 0-10", "2: 0-10", "3: 0-10", "4: 0-10", "5: 0-10"}));

    PointsF three{{0, 0}, {1, 1}, {2, 0}};
    PointsF five{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}};
    drawer.fills.clear();
    drawer.PaintHorizontalIntervalGraph(three, five, kOne, MColorOp::Add, {});
    // The curves may differ in length: three upper points are followed by the five lower ones in
    // reverse.
    EXPECT_EQ(drawer.fills,
              std::vector<std::string>{"(0,0)(1,1)(2,0)(4,4)(3,4)(2,4)(1,4)(0,4) 1/255 15 0,0"});
    EXPECT_EQ(three.GetCount(), 3);
    drawer.fills.clear();
    PointsF empty;
    drawer.PaintHorizontalIntervalGraph(empty, five, kOne, MColorOp::Add, {});
    drawer.PaintHorizontalIntervalGraph(three, empty, kOne, MColorOp::Add, {});
    // Two calls leave one entry: an empty upper curve ends without a fill, while an empty lower
    // curve still passes on the upper points.
    EXPECT_EQ(drawer.fills, std::vector<std::string>{"(0,0)(1,1)(2,0) 1/255 15 0,0"});
    drawer.throwInFill = true;
    testing::internal::CaptureStderr();
    drawer.PaintHorizontalIntervalGraph(three, five, kOne, MColorOp::Add, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SYSTEM EXCEPTION! MDrawerToMBitmap::PaintHorizontalIntervalGraph\n");
    // Both counts are checked after the throw, since the upper curve is the one that has to be
    // lengthened and cut back if the ring is built in place.
    EXPECT_EQ(three.GetCount(), 3);
    EXPECT_EQ(five.GetCount(), 5);
}

TEST(MDrawerToMBitmapSetPixel, StoresTheColourInsideTheClipOnly)
{
    MBitmap bitmap = ChannelGrid::Filled(6, 6, MColor(50, 50, 50, 255));
    bitmap.SetClipRect({1, 1, 4, 4});
    MDrawerToMBitmap drawer(&bitmap);
    // Alpha 0 makes the difference between storing and blending visible: all four bytes must
    // arrive as they are.
    const MColor clear(10, 20, 30, 0);
    for (const MVector2DT<int> p : {MVector2DT<int>{1, 1}, {4, 1}, {1, 4}, {4, 4}})
        drawer.SetPixel(p, clear);
    for (const MVector2DT<int> p : {MVector2DT<int>{0, 1}, {5, 4}, {1, 0}, {4, 5}, {INT_MIN, INT_MAX}})
        drawer.SetPixel(p, clear);
    int changed = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            changed += bitmap.GetRow(y)[x] == clear;
    // Only the four corners of the clip, which includes its right and bottom edges, have changed.
    // The points one step outside it and the one at the int limits wrote nothing.
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(bitmap.GetRow(4)[4], clear);
}

// Each call multiplies the alpha left by the one before: 200 * 0.5 * 0.5 = 50. Results are held to
// 0 to 255, so 50 * 100 ends at 255 and a factor of -1 at 0, and a factor that is not a number
// gives 255.
TEST(MGraphColorsConstant, ScalesItsAlphasEachCall)
{
    MGraphColorsConstant colours(MColor(1, 2, 3, 200), MColor(1, 2, 3, 200));
    EXPECT_TRUE(colours.IsConstant());
    colours.SetAlpha(0.5f);
    colours.SetAlpha(0.5f);
    EXPECT_EQ(colours.GetColor(0.3f).Alpha, 50);
    EXPECT_EQ(colours.GetColorBase(0.9f).Alpha, 50);
    colours.SetAlpha(100.0f);
    EXPECT_EQ(colours.GetColor(0).Alpha, 255);
    colours.SetAlpha(-1.0f);
    EXPECT_EQ(colours.GetColor(0).Alpha, 0);
    colours.SetAlpha(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(colours.GetColor(0).Alpha, 255);
    // The two colours differ in alpha alone, and that is enough for the source not to count as
    // constant.
    EXPECT_FALSE(MGraphColorsConstant(MColor(1, 2, 3, 4), MColor(1, 2, 3, 5)).IsConstant());
}

} // namespace
