/*
 * Checks how rings, discs, round rectangles and horizontal runs land on a bitmap, pixel by pixel.
 * One group of tests hands a recording operation to the bitmap's own shape methods and compares
 * the visits (x, y, coverage from 0 to 255) with written maps or a slow reference. The other group
 * draws through MDrawerToMBitmap and compares finished pixels. The two meet in the table of
 * shapes, where ApplyRule replays recorded visits and must arrive at the same pixels as the
 * drawer. Clip rectangles include their right and bottom edges, and a visit of coverage 0 is not
 * the same as no visit.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MBitmap.h"
#include "graphics/MBitmap_Circles.h"
#include "graphics/MBitmap_Lines.h"
#include "graphics/MBitmap_RoundRects.h"
#include "graphics/MDrawer.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/ShapeProbe.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

using ShapeProbe::CoverageAt;
using ShapeProbe::Map;
using ShapeProbe::Record;
using ShapeProbe::Rows;
using ShapeProbe::Visit;

namespace {

// The clip is separate from the size so that a test can cut the ring. Record supplies op, which
// stands where a colour rule would, so the walk itself is observed and not its effect on pixels.
std::vector<Visit> Circle(int size, MVector2DT<int> centre, int radius, MRectT<int> clip)
{
    return Record(size, size, clip, [&](MBitmap& b, auto op) { b.Circle(centre, radius, op); });
}

std::vector<Visit> Circle(int size, MVector2DT<int> centre, int radius)
{
    // Both far edges are inclusive, so a clip over the whole bitmap ends at size - 1.
    return Circle(size, centre, radius, {0, 0, size - 1, size - 1});
}

std::vector<Visit> Disc(int width, int height, MVector2DT<int> centre, int radius, MRectT<int> clip)
{
    return Record(width, height, clip, [&](MBitmap& b, auto op) { b.FillCircle(centre, radius, op); });
}

std::vector<Visit> Disc(int size, MVector2DT<int> centre, int radius)
{
    return Disc(size, size, centre, radius, {0, 0, size - 1, size - 1});
}

// The coverages of one row of a map, "." where not visited.
std::string RowOf(const std::vector<Visit>& visits, int y, int from, int to)
{
    // Both from and to are included, and each entry is followed by a space, the last one too.
    // Expected strings compared with this result therefore need the trailing space.
    std::string text;
    for (int x = from; x <= to; ++x) {
        // A negative coverage means the pixel was not visited. A visited pixel of coverage 0
        // prints as "0", so the two cases stay distinguishable.
        const int c = CoverageAt(visits, x, y);
        text += (c < 0 ? std::string(".") : std::to_string(c)) + " ";
    }
    return text;
}

} // namespace

TEST(MBitmapCircle, OctantStepsMirrorIntoAllEightOctants)
{
    // The ring splits 255 between two neighbouring pixels by the fraction of sqrt(r * r - a * a).
    // For radius 2 and a = 1 the root is 1.732, so the outer pixel (1, 2) gets 0.732 * 255 = 186
    // and the inner pixel (1, 1) the remaining 69.
    EXPECT_EQ(Map(7, 7, Circle(7, {3, 3}, 2)), Rows({
                                                   ". . . . . . .",
                                                   ". . 186 255 186 . .",
                                                   ". 186 69 . 69 186 .",
                                                   ". 255 . . . 255 .",
                                                   ". 186 69 . 69 186 .",
                                                   ". . 186 255 186 . .",
                                                   ". . . . . . .",
                                               }));
    struct Case
    {
        int radius;
        // The third number is the coverage, with -1 for a pixel that must not be visited, such as
        // (2, 2) at radius 4.
        std::vector<std::array<int, 3>> offsets; // (a, b) and every (+-a, +-b), (+-b, +-a)
    };
    // Radius 5 holds the exact case: at a = 3 the root is exactly 4, so the outer pixel (3, 5) is
    // still visited, with coverage 0, and (3, 4) takes the full 255. Radius 3 shows the ordinary
    // split: at a = 1 the root is 2.828, giving 211 and 44.
    const Case cases[] = {
        {3, {{1, 3, 211}, {1, 2, 44}, {2, 3, 60}, {2, 2, 195}, {0, 3, 255}}},
        {4, {{1, 4, 222}, {1, 3, 33}, {2, 4, 118}, {2, 3, 137}, {3, 3, 164}, {2, 2, -1}}},
        {5, {{1, 5, 229}, {1, 4, 26}, {2, 5, 148}, {2, 4, 107}, {3, 5, 0}, {3, 4, 255}, {4, 4, 0}}},
        // Steps (i, U, k) (1, 10, 242) ... (6, 9, 0), then i = 7, U = 8, k = 36 with the diagonal.
        {10,
         {{1, 10, 242},
          {1, 9, 13},
          {2, 10, 203},
          {2, 9, 52},
          {3, 10, 137},
          {3, 9, 118},
          {4, 10, 42},
          {4, 9, 213},
          {5, 9, 168},
          {5, 8, 87},
          {6, 9, 0},
          {6, 8, 255},
          {7, 8, 36},
          {7, 7, 219}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const auto visits = Circle(25, {12, 12}, c.radius);
        EXPECT_EQ(Map(25, 25, visits).find('#'), std::string::npos);
        // Both signs and both orders of each pair are looked up, which covers all eight octants
        // from one listed offset. With a = 0 some lookups fall on the same pixel, which does no
        // harm.
        for (const auto& [a, b, coverage] : c.offsets)
            for (const int sx : {-1, 1})
                for (const int sy : {-1, 1}) {
                    EXPECT_EQ(CoverageAt(visits, 12 + sx * a, 12 + sy * b), coverage) << a << "," << b;
                    EXPECT_EQ(CoverageAt(visits, 12 + sx * b, 12 + sy * a), coverage) << b << "," << a;
                }
    }
}

TEST(MDrawerToMBitmap, CircleOfRadiusZeroOrOneAndNegativeRadii)
{
    // Radius 0: the four extreme points are the centre, blended four times.
    for (const int radius : {0, -3, INT_MIN}) {
        MBitmap bitmap = ChannelGrid::Filled(3, 3, MColor(0, 0, 0, 255));
        // Alpha 127 makes the number of blends visible: (pixel * 128 + 255 * 127) >> 8 takes black
        // through 126, 189 and 221 to 237. Fewer or more than four visits would end on another
        // value. Negative radii, INT_MIN included, must act like radius 0.
        MDrawerToMBitmap(&bitmap).Circle({1, 1}, radius, MColor(255, 255, 255, 127), MColorOp::AlphaBlend);
        EXPECT_EQ(bitmap.GetRow(1)[1], MColor(237, 237, 237, 255)) << radius;
        EXPECT_EQ(bitmap.GetRow(0)[1], MColor(0, 0, 0, 255));
    }
    MBitmap bitmap = ChannelGrid::Filled(3, 3, MColor(0, 0, 0, 255));
    // At radius 1 the corners are visited with coverage 0. Copy still writes there: it stores the
    // colour with its alpha scaled to 0, whereas the centre is not visited and keeps its black.
    MDrawerToMBitmap(&bitmap).Circle({1, 1}, 1, MColor(255, 128, 0, 200), MColorOp::Copy);
    EXPECT_EQ(bitmap.GetRow(0)[1], MColor(255, 128, 0, 200));
    EXPECT_EQ(bitmap.GetRow(1)[2], MColor(255, 128, 0, 200));
    EXPECT_EQ(bitmap.GetRow(0)[0], MColor(255, 128, 0, 0));
    EXPECT_EQ(bitmap.GetRow(2)[2], MColor(255, 128, 0, 0));
    EXPECT_EQ(bitmap.GetRow(1)[1], MColor(0, 0, 0, 255));
}

TEST(MBitmapCircle, EarlyExitCountsTheBoundingSquaresEdgeAsInside)
{
    // The ring spans columns 20 to 30 and the clip ends at column 20, so just its leftmost column
    // is left. Rows 12 to 18 make seven visits, and the two outer ones have coverage 0, from the
    // exact step at offset 3.
    const auto column = Circle(30, {25, 15}, 5, {10, 10, 20, 20});
    EXPECT_EQ(column.size(), 7u);
    const int expected[] = {0, 148, 229, 255, 229, 148, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CoverageAt(column, 20, 12 + i), expected[i]);
    // One column further right the bounding square starts at 21, outside the clip.
    EXPECT_TRUE(Circle(30, {26, 15}, 5, {10, 10, 20, 20}).empty());
    EXPECT_TRUE(Circle(30, {25, 25}, 5, {10, 10, 20, 20}).empty()); // only the corners touch
}

TEST(MBitmapCircle, LargeCirclesThroughASmallClipWalkOnlyTheVisibleSteps)
{
    // The reference walks every step of the arc and clips afterwards.
    struct Case
    {
        MVector2DT<int> centre;
        int radius;
    };
    // The far centres bring different parts of the arc into the clip: the top at (20, 20), the
    // right end at (10, 24) and, for (-28270, -28270), the diagonal near (14, 14). The last two
    // rings are small enough to show ordinary curvature.
    const Case cases[] = {{{20, 40020}, 40000},   {{-39990, 24}, 40000}, {{-28270, -28270}, 40000},
                          {{24, 300024}, 300000}, {{30, 30}, 20},        {{-100, 60}, 140}};
    const MRectT<int> clip{4, 6, 43, 41};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const int64_t cx = c.centre.x, cy = c.centre.y, r = c.radius;
        std::vector<Visit> reference;
        // Coordinates are 64-bit here, and the comparison with the cast value rejects a point that
        // would only seem to lie in the clip after narrowing to int.
        const auto plot = [&](int64_t x, int64_t y, unsigned coverage) {
            if (clip.Contains({static_cast<int>(x), static_cast<int>(y)}) && x == static_cast<int>(x) &&
                y == static_cast<int>(y))
                reference.push_back({static_cast<int>(x), static_cast<int>(y), coverage});
        };
        // The four extreme points are plotted apart from the walk, whose first step is given as a
        // = 1.
        plot(cx, cy + r, 255);
        plot(cx, cy - r, 255);
        plot(cx + r, cy, 255);
        plot(cx - r, cy, 255);
        RoundShapes::QuarterArc::Walk(r, {{{1, r}, {1, 0}, {1, 0}, {1, 0}}},
                                      [&](int64_t a, int64_t b, unsigned k) {
                                          plot(cx + a, cy + b, k);
                                          plot(cx + a, cy - b, k);
                                          plot(cx - a, cy + b, k);
                                          plot(cx - a, cy - b, k);
                                      });
        const auto visits = Circle(48, c.centre, c.radius, clip);
        // Without this check, two empty maps would agree and the comparison would prove nothing.
        EXPECT_FALSE(visits.empty());
        EXPECT_EQ(Map(48, 48, visits), Map(48, 48, reference));
    }
}

TEST(MBitmapFillCircle, CoverageMapsOfSmallDiscs)
{
    EXPECT_EQ(Map(3, 3, Disc(3, {1, 1}, 1)), Rows({"149 255 149", "255 255 255", "149 255 149"}));
    // Disc rims have their own coverages and do not reuse the ring's: at radius 2 the offset (1,
    // 2) weighs 195 here but 186 on the ring.
    EXPECT_EQ(Map(5, 5, Disc(5, {2, 2}, 2)), Rows({
                                                 ". 195 255 195 .",
                                                 "195 255 255 255 195",
                                                 "255 255 255 255 255",
                                                 "195 255 255 255 195",
                                                 ". 195 255 195 .",
                                             }));
    // Each name tells the row's distance from the centre, so the map below reads from edge to
    // centre and back. In kThree the outermost pixels are not visited at all, while the ring of
    // radius 5 visits them with coverage 0.
    const char* const kEdge = ". . . 157 230 255 230 157 . . .";
    const char* const kFour = ". 88 255 255 255 255 255 255 255 88 .";
    const char* const kThree = ". 255 255 255 255 255 255 255 255 255 .";
    const char* const kTwo = "157 255 255 255 255 255 255 255 255 255 157";
    const char* const kOne = "230 255 255 255 255 255 255 255 255 255 230";
    const char* const kZero = "255 255 255 255 255 255 255 255 255 255 255";
    const auto five = Disc(11, {5, 5}, 5);
    // The rows hold 5, 9, 9, 11 and 11 pixels on each side of the middle row of 11: 2 * 45 + 11 =
    // 101.
    EXPECT_EQ(five.size(), 101u);
    EXPECT_EQ(Map(11, 11, five),
              Rows({kEdge, kFour, kThree, kTwo, kOne, kZero, kOne, kTwo, kThree, kFour, kEdge}));
    // An empty disc paints nothing, unlike Circle, which still paints its centre at radius 0 or
    // below.
    for (const int radius : {0, -1, INT_MIN})
        EXPECT_TRUE(Disc(11, {5, 5}, radius).empty());
}

TEST(MBitmapFillCircle, WhichRowsWeighEveryPixelShowsWhenClipped)
{
    // Both strings describe a row 7 away from the centre of a disc of radius 8. Drawn as a span,
    // the row weighs its end pixels and fills the rest with 255; weighed pixel by pixel, the
    // second pixel from each end drops to 239. The clip decides which form is used, so changing
    // how rows are chosen changes pixels.
    const std::string span = "101 255 255 255 255 255 255 255 255 255 101 ";
    const std::string perPixel = "101 239 255 255 255 255 255 255 255 239 101 ";
    EXPECT_EQ(RowOf(Disc(21, {10, 10}, 8), 3, 5, 15), span);
    EXPECT_EQ(RowOf(Disc(21, 21, {10, 10}, 8, {0, 3, 20, 20}), 3, 5, 15), perPixel);   // first, above
    EXPECT_EQ(RowOf(Disc(21, 21, {10, 10}, 8, {0, 0, 20, 17}), 17, 5, 15), perPixel);  // last
    // Being the clip's first row is not enough: below the centre the row stays a span unless it is
    // also the clip's last row.
    EXPECT_EQ(RowOf(Disc(21, 21, {10, 10}, 8, {0, 17, 20, 18}), 17, 5, 15), span);     // first, below
    EXPECT_EQ(RowOf(Disc(21, 21, {10, 10}, 8, {0, 17, 20, 17}), 17, 5, 15), perPixel); // first and last
    // A cut row's end pixel gets its own rim coverage.
    const auto column = Disc(30, 30, {25, 15}, 5, {10, 10, 20, 20});
    // Five visits against the ring's seven for the same centre, radius and clip, because the disc
    // skips the two pixels that the ring visits with coverage 0.
    EXPECT_EQ(column.size(), 5u);
    EXPECT_EQ(RowOf(column, 13, 20, 20) + RowOf(column, 14, 20, 20) + RowOf(column, 15, 20, 20) +
                  RowOf(column, 16, 20, 20) + RowOf(column, 17, 20, 20),
              "157 230 255 230 157 ");
    EXPECT_TRUE(Disc(30, 30, {26, 15}, 5, {10, 10, 20, 20}).empty());
}

TEST(MDrawerToMBitmap, DiscAlphaZeroAndInvertTouchEachPixelOnce)
{
    MBitmap bitmap = ChannelGrid::Filled(9, 9, MColor(10, 20, 30, 255));
    MDrawerToMBitmap drawer(&bitmap);
    drawer.FillCircle({4, 4}, 3, MColor(200, 0, 0, 0), MColorOp::AlphaBlend);
    EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Of(ChannelGrid::Filled(9, 9, MColor(10, 20, 30, 255))));
    // Invert undoes itself, so a pixel visited twice would return to (10, 20, 30) and fail here.
    // The pixels looked at are the centre and the left and top extremes.
    drawer.FillCircle({4, 4}, 3, MColor(0, 0, 0, 255), MColorOp::Invert);
    EXPECT_EQ(bitmap.GetRow(4)[4], MColor(245, 235, 225, 255));
    EXPECT_EQ(bitmap.GetRow(4)[1], MColor(245, 235, 225, 255));
    EXPECT_EQ(bitmap.GetRow(1)[4], MColor(245, 235, 225, 255));
    // Alpha 0 is no general reason to skip drawing: AlphaBlend leaves the pixels alone, but Copy
    // stores the colour and its alpha 0.
    drawer.FillCircle({4, 4}, 3, MColor(200, 0, 0, 0), MColorOp::Copy);
    EXPECT_EQ(bitmap.GetRow(4)[4], MColor(200, 0, 0, 0));
    EXPECT_EQ(bitmap.GetRow(0)[0], MColor(10, 20, 30, 255));
}

namespace {

// Ties one shape's drawing through the drawer to the recorded visits of the same shape. Both
// functions must describe the same geometry, or the comparison of their pixels loses its meaning.
struct Shape
{
    const char* name;
    std::function<void(MDrawerToMBitmap&, MColor, MColorOp::Enum)> draw;
    // Takes the width, the height and the clip, in that order, so the visits come back already
    // clipped.
    std::function<std::vector<Visit>(int, int, MRectT<int>)> visits;
};

std::vector<Shape> AllRoundShapes()
{
    return {
        {"RoundRectangle",
         [](MDrawerToMBitmap& d, MColor c, MColorOp::Enum op) {
             d.RoundRectangle({2, 1, 17, 12}, 5, c, op);
         },
         [](int w, int h, MRectT<int> clip) {
             return Record(w, h, clip, [](MBitmap& b, auto op) { b.RoundRectangle({2, 1, 17, 12}, 5, op); });
         }},
        {"FillRoundRectangle",
         [](MDrawerToMBitmap& d, MColor c, MColorOp::Enum op) {
             // The corners are given in reverse on purpose of the comparison: the recorded side
             // uses them in order, so the drawer has to accept either order and paint the same
             // pixels.
             d.FillRoundRectangle({17, 12, 2, 1}, 4, c, op);
         },
         [](int w, int h, MRectT<int> clip) {
             return Record(w, h, clip, [](MBitmap& b, auto op) {
                 b.FillRoundRectangle({2, 1, 17, 12}, 4, op);
             });
         }},
        {"Circle",
         [](MDrawerToMBitmap& d, MColor c, MColorOp::Enum op) {
             d.Circle({9, 7}, 6, c, op);
         },
         [](int w, int h, MRectT<int> clip) {
             return Record(w, h, clip, [](MBitmap& b, auto op) { b.Circle({9, 7}, 6, op); });
         }},
        {"FillCircle",
         [](MDrawerToMBitmap& d, MColor c, MColorOp::Enum op) {
             d.FillCircle({9, 7}, 7, c, op);
         },
         [](int w, int h, MRectT<int> clip) {
             return Record(w, h, clip, [](MBitmap& b, auto op) { b.FillCircle({9, 7}, 7, op); });
         }},
    };
}

MBitmap RandomBitmap(int width, int height, std::mt19937& random)
{
    MBitmap bitmap(MVector2DT<int>{width, height});
    // The standard does not allow uint8_t as the type of this distribution, hence int and the
    // casts below. The order in which the colour's arguments are evaluated is unspecified, so
    // tests should compare with a saved bitmap and not with fixed numbers. Every fifth column gets
    // alpha 0, so that value is sure to occur.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.GetRow(y)[x] = MColor(
                static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
                static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(x % 5 == 0 ? 0 : byte(random)));
    return bitmap;
}

} // namespace

TEST(MDrawerToMBitmap, EveryOperationAppliesItsOwnRuleAtTheShapesCoverages)
{
    std::mt19937 random(5);
    // This clip cuts column 17 off both round rectangles and row 14 off the disc, while the ring
    // fits inside it whole.
    const MRectT<int> clip{1, 0, 16, 13};
    for (const Shape& shape : AllRoundShapes()) {
        // Coverage does not depend on the operation, so one recording per shape serves every
        // operation and alpha.
        const std::vector<Visit> visits = shape.visits(20, 15, clip);
        for (int op = MColorOp::AlphaBlend; op <= MColorOp::DarkenByContrast; ++op) {
            SCOPED_TRACE(std::string(shape.name) + " " + MColorOp::Names[op]);
            std::uniform_int_distribution<int> byte(0, 255);
            for (const int alpha : {255, 0, byte(random)}) {
                const MColor colour(static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
                                    static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(alpha));
                MBitmap drawn = RandomBitmap(20, 15, random);
                // Taken before drawing, so both sides start from the same random pixels. It needs
                // no clip of its own, since the visits are already clipped.
                MBitmap expected = drawn;
                drawn.SetClipRect(clip);
                MDrawerToMBitmap drawer(&drawn);
                shape.draw(drawer, colour, static_cast<MColorOp::Enum>(op));
                ShapeProbe::ApplyRule(expected, op, colour, visits);
                for (int c = ChannelGrid::Red; c <= ChannelGrid::Alpha; ++c)
                    ASSERT_EQ(ChannelGrid::Of(drawn, ChannelGrid::Channel(c)),
                              ChannelGrid::Of(expected, ChannelGrid::Channel(c)));
            }
        }
        // None and values outside 1 to 26 draw nothing.
        for (const int op : {0, 27, -1, INT_MIN}) {
            // No clip is set here, so a stray write anywhere in the bitmap would show.
            MBitmap drawn = RandomBitmap(20, 15, random);
            MBitmap before = drawn;
            MDrawerToMBitmap drawer(&drawn);
            shape.draw(drawer, MColor(1, 2, 3, 255), static_cast<MColorOp::Enum>(op));
            EXPECT_EQ(ChannelGrid::Of(drawn), ChannelGrid::Of(before));
        }
    }
}

TEST(MDrawerToMBitmap, RoundShapesWithExtremeArgumentsFinishInsideTheClip)
{
    constexpr int kMax = INT_MAX;
    constexpr int kMin = INT_MIN;
    const MRectT<int> clip{8, 8, 55, 55};
    // Besides full-range and reversed corners, the list has rectangles wide in one direction only,
    // a single far point and a run one row high. Their widths can exceed what an int holds.
    const MRectT<int> rects[] = {{kMin, kMin, kMax, kMax}, {kMax, kMax, kMin, kMin}, {kMin, 10, kMax, 20},
                                 {20, kMin, 30, kMax},     {kMax, kMax, kMax, kMax}, {-100, -100, 40, 40},
                                 {9, 9, kMax, 9}};
    // 46340 is the largest radius whose square fits a signed 32-bit int; 46341 squared is
    // 2147488281, just past INT_MAX.
    const int radii[] = {kMin, -1, 0, 1, 7, 4095, 4096, 46340, 46341, 262144, kMax};
    const MVector2DT<int> centres[] = {{32, 32},   {kMin, kMin}, {kMax, 32},
                                       {32, kMin}, {kMax, kMax}, {-5, 70}};
    const MColor marker(1, 2, 3, 4);
    const MColor white(255, 255, 255, 255);
    for (const MColorOp::Enum op : {MColorOp::Copy, MColorOp::Add, MColorOp::AlphaBlend}) {
        // The bitmap is filled once per operation and checked after all shapes, so a failure names
        // the pixel but not the shape that wrote it.
        MBitmap bitmap = ChannelGrid::Filled(64, 64, marker);
        bitmap.SetClipRect(clip);
        MDrawerToMBitmap drawer(&bitmap);
        for (const MRectT<int>& rect : rects)
            for (const int radius : radii) {
                drawer.RoundRectangle(rect, radius, white, op);
                drawer.FillRoundRectangle(rect, radius, white, op);
            }
        for (const MVector2DT<int>& centre : centres)
            for (const int radius : radii) {
                drawer.Circle(centre, radius, white, op);
                drawer.FillCircle(centre, radius, white, op);
            }
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (!clip.Contains({x, y})) {
                    ASSERT_EQ(bitmap.GetRow(y)[x], marker) << x << "," << y;
                }
        EXPECT_EQ(bitmap.GetRow(32)[32].Red, 255); // the huge disc covers the middle
    }
}

TEST(MBitmapHLine, RunsBetweenTheEndsInEitherOrderInsideTheClip)
{
    // The clip leaves columns 1 to 9 of rows 1 and 2, which the counts below rest on: a run over
    // the full int range makes nine visits.
    const auto row = [](int x1, int y, int x2) {
        return Record(12, 4, {1, 1, 9, 2}, [&](MBitmap& b, auto op) { b.HLine(x1, y, x2, op); });
    };
    EXPECT_EQ(Map(12, 4, row(9, 1, 3)), Map(12, 4, row(3, 1, 9)));
    EXPECT_EQ(row(3, 1, 9).size(), 7u);
    EXPECT_EQ(row(7, 2, 7).size(), 1u);
    EXPECT_EQ(row(-5, 2, 3).size(), 3u); // columns 1 to 3
    EXPECT_EQ(row(INT_MIN, 2, INT_MAX).size(), 9u);
    EXPECT_TRUE(row(0, 0, 11).empty()); // above the clip
    EXPECT_TRUE(row(0, 3, 11).empty()); // below it
    EXPECT_TRUE(row(10, 1, 11).empty());

    // AlphaBlend: alpha 0 changes nothing, 255 takes the colour and keeps the pixel's alpha,
    // 128 mixes (pixel x 127 + colour x 128) >> 8.
    const MColor pixel(200, 100, 0, 77);
    // For 128 the red channel is (200 * 127 + 10 * 128) >> 8 = 104. The same formula would turn
    // 200 into 199 at alpha 0 and give 9 instead of 10 at alpha 255, so both ends need the
    // separate treatment stated above.
    const std::pair<int, MColor> cases[] = {
        {0, pixel}, {255, MColor(10, 20, 30, 77)}, {128, MColor(104, 59, 15, 77)}};
    for (const auto& [alpha, expected] : cases) {
        MBitmap bitmap = ChannelGrid::Filled(3, 1, pixel);
        bitmap.HLine(0, 0, 2, MColorOp::AlphaBlendOp{MColor(10, 20, 30, static_cast<uint8_t>(alpha))});
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bitmap.GetRow(0)[x], expected) << alpha;
    }
}

TEST(MDrawerToMBitmap, SubAreaDrawersMoveRoundShapesByTheirOrigin)
{
    const MColor white(255, 255, 255, 255);
    MBitmap direct = ChannelGrid::Filled(40, 30, MColor(0, 0, 0, 255));
    MDrawerToMBitmap drawDirect(&direct);
    // The sequence must match the one below, because Add and Invert do not commute where shapes
    // overlap: the ring's left extreme (24, 14) lies on the right column of the filled rectangle.
    drawDirect.RoundRectangle({7, 5, 25, 20}, 4, white, MColorOp::Add);
    drawDirect.FillRoundRectangle({8, 6, 24, 19}, 3, white, MColorOp::Invert);
    drawDirect.Circle({30, 14}, 6, white, MColorOp::Add);
    drawDirect.FillCircle({30, 14}, 4, white, MColorOp::Invert);

    MBitmap moved = ChannelGrid::Filled(40, 30, MColor(0, 0, 0, 255));
    MDrawerToMBitmap back(&moved);
    // The origin (5, 3) is added to each coordinate but not to a radius: {2, 2, 20, 17} becomes
    // {7, 5, 25, 20}, and the centre (25, 11) becomes (30, 14).
    MDrawer area(&back, {5, 3});
    MDrawer& drawer = area;
    drawer.RoundRectangle({2, 2, 20, 17}, 4, white, MColorOp::Add);
    // Reversed corners must survive the shift too: this becomes {24, 19, 8, 6}, the same rectangle
    // as {8, 6, 24, 19} above.
    drawer.FillRoundRectangle({19, 16, 3, 3}, 3, white, MColorOp::Invert);
    drawer.Circle({25, 11}, 6, white, MColorOp::Add);
    drawer.FillCircle({25, 11}, 4, white, MColorOp::Invert);
    EXPECT_EQ(ChannelGrid::Of(moved), ChannelGrid::Of(direct));
}
