/*
 * Checks rounded rectangles, as outline and as fill, by the coverage that reaches each pixel.
 * Tests of the MBitmap templates collect visits through Record, then look up single pixels with
 * CoverageAt or compare whole pictures from Map. CoverageAt gives -1 for a pixel that was not
 * visited and -2 for one visited more than once; both differ from a visit at coverage 0. Circle
 * outlines serve as the reference where the two shapes coincide. Tests that go through
 * MDrawerToMBitmap read painted pixels instead, to check clipping and repeated touches.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MBitmap.h"
#include "graphics/MBitmap_Circles.h"
#include "graphics/MBitmap_RoundRects.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/ShapeProbe.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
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

std::vector<Visit> Outline(int width, int height, MRectT<int> rect, int radius)
{
    return Record(width, height, [&](MBitmap& b, auto op) { b.RoundRectangle(rect, radius, op); });
}

std::vector<Visit> Fill(int width, int height, MRectT<int> rect, int radius)
{
    return Record(width, height, [&](MBitmap& b, auto op) { b.FillRoundRectangle(rect, radius, op); });
}

struct Offset
{
    // Steps outwards from a corner's centre, so one table serves all four corners once the signs
    // are applied.
    int dx, dy, coverage;
};

} // namespace

TEST(MBitmapRoundRectangle, CornerPixelsStraddleTheArcInPairs)
{
    struct Case
    {
        int radius;
        std::vector<Offset> offsets; // listed once; (dy, dx) has the same coverage
        std::vector<Offset> untouched;
    };
    // At step i the arc lies sqrt(r * r - i * i) from the centre, and the two pixels around it
    // share 255. Radius 2, step 1: 1.732, so the outer pixel gets 0.732 * 255 = 186 and the inner
    // one 69. Radius 5, step 3 gives exactly 4: the inner pixel has 255 and the outer one is
    // visited at 0.
    const Case cases[] = {
        {2, {{1, 2, 186}, {1, 1, 69}}, {}},
        {3, {{1, 3, 211}, {1, 2, 44}, {2, 3, 60}, {2, 2, 195}}, {}},
        {4, {{1, 4, 222}, {1, 3, 33}, {2, 4, 118}, {2, 3, 137}, {3, 3, 164}}, {{2, 2, 0}}},
        {5, {{1, 5, 229}, {1, 4, 26}, {2, 5, 148}, {2, 4, 107}, {3, 5, 0}, {3, 4, 255}, {4, 4, 0}}, {}},
        {8, {{6, 6, 74}, {6, 5, 193}}, {{7, 7, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const int e = c.radius;
        const std::vector<Visit> visits = Outline(21, 21, {0, 0, 20, 20}, e);
        EXPECT_EQ(Map(21, 21, visits).find('#'), std::string::npos) << Map(21, 21, visits);
        // Corner centres and the directions away from the middle: bottom-right, top-right,
        // bottom-left, top-left.
        const int corners[4][4] = {
            {20 - e, 20 - e, 1, 1}, {20 - e, e, 1, -1}, {e, 20 - e, -1, 1}, {e, e, -1, -1}};
        // k holds the centre's x and y, then the outward signs. For radius 5 the bottom-right
        // centre is (15, 15), so offset (3, 4) is pixel (18, 19).
        for (const auto& k : corners) {
            for (const Offset& o : c.offsets) {
                EXPECT_EQ(CoverageAt(visits, k[0] + k[2] * o.dx, k[1] + k[3] * o.dy), o.coverage)
                    << o.dx << o.dy;
                EXPECT_EQ(CoverageAt(visits, k[0] + k[2] * o.dy, k[1] + k[3] * o.dx), o.coverage)
                    << o.dy << o.dx;
            }
            for (const Offset& o : c.untouched)
                EXPECT_EQ(CoverageAt(visits, k[0] + k[2] * o.dx, k[1] + k[3] * o.dy), -1);
        }
    }
}

TEST(MBitmapRoundRectangle, RadiusOneZeroesTheCornerPixelsAndRadiusZeroIsTheBorder)
{
    EXPECT_EQ(Map(5, 5, Outline(5, 5, {0, 0, 4, 4}, 1)), Rows({
                                                             "  0 255 255 255   0",
                                                             "255   .   .   . 255",
                                                             "255   .   .   . 255",
                                                             "255   .   .   . 255",
                                                             "  0 255 255 255   0",
                                                         }));
    // Radius 0: the border, its four corners touched twice (44 touches on an 11 x 11 square).
    const std::vector<Visit> border = Outline(11, 11, {0, 0, 10, 10}, 0);
    // Four edges of 11 pixels, with each corner counted in both edges that meet there; the border
    // itself has only 40 pixels.
    EXPECT_EQ(border.size(), 44u);
    for (const auto& [x, y] : {std::pair{0, 0}, {10, 0}, {0, 10}, {10, 10}})
        EXPECT_EQ(CoverageAt(border, x, y), -2);
    // A radius past what the rectangle allows is limited: (0, 0)-(9, 5) allows 2.
    EXPECT_EQ(Map(10, 6, Outline(10, 6, {0, 0, 9, 5}, 100)), Map(10, 6, Outline(10, 6, {0, 0, 9, 5}, 2)));
}

TEST(MBitmapRoundRectangle, SquareOfTwiceTheRadiusIsTheCircleOutline)
{
    // Corner centres then coincide, the edges shrink to the four extreme points: the two
    // outlines must agree pixel for pixel.
    for (int e = 1; e <= 30; ++e) {
        // The shape spans 1 to 2 * e + 1, which leaves one empty pixel on every side, so a touch
        // just outside it shows in the maps.
        const int size = 2 * e + 3;
        const MVector2DT<int> centre{e + 1, e + 1};
        const auto circle = Record(size, size, [&](MBitmap& b, auto op) { b.Circle(centre, e, op); });
        const auto rect = Outline(size, size, {1, 1, 2 * e + 1, 2 * e + 1}, e);
        EXPECT_EQ(Map(size, size, rect), Map(size, size, circle)) << e;
    }
}

TEST(MBitmapRoundRectangle, LargeCornersThroughASmallClipMatchTheCircle)
{
    // A rectangle of radius e whose right corners share the centre c: in windows that leave out
    // the skipped row and column at e + 1, its right half is the circle's. The walk visits only
    // the steps that reach the window, with other ranges than the circle's.
    const int e = 40000;
    // The rightmost point, c.x + e, is column 20. The arc is nearly upright there: 20 rows from
    // the centre it has moved only about 400 / 80000 = 0.005 pixel to the left, so the windows see
    // a tiny part of a very long walk.
    const MVector2DT<int> c{20 - e, 20};
    const MRectT<int> rect{-2000000000, c.y - e, c.x + e, c.y + e};
    const MRectT<int> windows[] = {{0, 0, 20, 39}, {5, 25, 20, 39}};
    for (const MRectT<int>& window : windows) {
        const auto outline =
            Record(40, 40, window, [&](MBitmap& b, auto op) { b.RoundRectangle(rect, e, op); });
        const auto circle = Record(40, 40, window, [&](MBitmap& b, auto op) { b.Circle(c, e, op); });
        // Two empty maps would be equal, so the comparison means something only if the window
        // received visits.
        EXPECT_FALSE(outline.empty());
        EXPECT_EQ(Map(40, 40, outline), Map(40, 40, circle));
    }
    // Near the diagonal, both meet the last steps of the walk.
    const int d = static_cast<int>(e / std::sqrt(2.0));
    const MVector2DT<int> diagonal{20 - d, 20 - d};
    const MRectT<int> square{diagonal.x - e, diagonal.y - e, diagonal.x + e, diagonal.y + e};
    const auto outline = Record(40, 40, [&](MBitmap& b, auto op) { b.RoundRectangle(square, e, op); });
    const auto circle = Record(40, 40, [&](MBitmap& b, auto op) { b.Circle(diagonal, e, op); });
    EXPECT_FALSE(outline.empty());
    EXPECT_EQ(Map(40, 40, outline), Map(40, 40, circle));
}

TEST(MDrawerToMBitmap, RoundRectangleThinShapesTouchPixelsTwiceOrMore)
{
    MBitmap bitmap = ChannelGrid::Filled(11, 11, kBlack);
    MDrawerToMBitmap drawer(&bitmap);
    drawer.RoundRectangle({10, 5, 0, 5}, 3, MColor(1, 0, 0, 255), MColorOp::Add);
    std::string row;
    for (int x = 0; x < 11; ++x)
        row += std::to_string(bitmap.GetRow(5)[x].Red);
    // A shape one row high limits the radius to 0. Top and bottom edge each cover all 11 pixels,
    // which gives 2, and each side adds one more touch at its own end, which gives 3.
    EXPECT_EQ(row, "32222222223");

    // Invert at radius 0: the twice-touched corners come back, the rest of the border flips.
    MBitmap square = ChannelGrid::Filled(11, 11, MColor(10, 20, 30, 255));
    MDrawerToMBitmap(&square).RoundRectangle({0, 0, 10, 10}, 0, MColor(0, 0, 0, 255), MColorOp::Invert);
    EXPECT_EQ(square.GetRow(0)[0], MColor(10, 20, 30, 255));
    EXPECT_EQ(square.GetRow(10)[10], MColor(10, 20, 30, 255));
    EXPECT_EQ(square.GetRow(0)[5], MColor(245, 235, 225, 255));
    EXPECT_EQ(square.GetRow(5)[10], MColor(245, 235, 225, 255));
    EXPECT_EQ(square.GetRow(5)[5], MColor(10, 20, 30, 255));
}

TEST(MBitmapRoundRectangle, FromRadius4096TheOuterPixelsPastTheEdgeAreSkipped)
{
    // Half-width 4096: single precision puts the first step's outer pixels one row below the
    // bottom edge at coverage 0; Copy would write them. Here that row is row 21 of the bitmap.
    MBitmap bitmap = ChannelGrid::Filled(40, 40, MColor(0, 0, 0, 0));
    // Both sides measure 8192, so radius 5000 is limited to 4096. The corner centres then coincide
    // at (4, -4076), and the bottom edge is row -4076 + 4096 = 20, shrunk to column 4 alone.
    MDrawerToMBitmap(&bitmap).RoundRectangle({-4092, -8172, 4100, 20}, 5000, MColor(255, 255, 255, 255),
                                             MColorOp::Copy);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(bitmap.GetRow(21)[x], MColor(0, 0, 0, 0)) << x;
    EXPECT_EQ(bitmap.GetRow(20)[4], MColor(255, 255, 255, 255)); // the bottom edge's end
    EXPECT_EQ(bitmap.GetRow(20)[5], MColor(255, 255, 255, 255)); // the inner pixel, on the edge
}

TEST(MBitmapFillRoundRectangle, CoverageMapsOfSmallCorners)
{
    // The rim of a fill fades with distance: these values equal 255 * (radius + 1 - distance to
    // the corner's centre), rounded. At radius 1 the corner pixel is sqrt(2) away, so 0.586 * 255
    // gives 149.
    EXPECT_EQ(Map(3, 3, Fill(3, 3, {0, 0, 2, 2}, 1)), Rows({
                                                          "149 255 149",
                                                          "255 255 255",
                                                          "149 255 149",
                                                      }));
    // A radius past the limit acts as the limit.
    EXPECT_EQ(Map(3, 3, Fill(3, 3, {0, 0, 2, 2}, 5)), Map(3, 3, Fill(3, 3, {0, 0, 2, 2}, 1)));
    EXPECT_EQ(Map(10, 8, Fill(10, 8, {0, 0, 9, 7}, 3)), Rows({
                                                            "  . 101 214 255 255 255 255 214 101   .",
                                                            "101 255 255 255 255 255 255 255 255 101",
                                                            "214 255 255 255 255 255 255 255 255 214",
                                                            "255 255 255 255 255 255 255 255 255 255",
                                                            "255 255 255 255 255 255 255 255 255 255",
                                                            "214 255 255 255 255 255 255 255 255 214",
                                                            "101 255 255 255 255 255 255 255 255 101",
                                                            "  . 101 214 255 255 255 255 214 101   .",
                                                        }));
    // Rows 5 to 8 run from the upper corner centres to the lower ones, so nothing is cut off
    // there.
    const char* const kFull = "255 255 255 255 255 255 255 255 255 255 255 255 255 255 255 255";
    EXPECT_EQ(Map(16, 14, Fill(16, 14, {0, 0, 15, 13}, 5)),
              Rows({
                  ". . 43 157 230 255 255 255 255 255 255 230 157 43 . .",
                  ". 88 255 255 255 255 255 255 255 255 255 255 255 255 88 .",
                  "43 255 255 255 255 255 255 255 255 255 255 255 255 255 255 43",
                  "157 255 255 255 255 255 255 255 255 255 255 255 255 255 255 157",
                  "230 255 255 255 255 255 255 255 255 255 255 255 255 255 255 230",
                  kFull,
                  kFull,
                  kFull,
                  kFull,
                  "230 255 255 255 255 255 255 255 255 255 255 255 255 255 255 230",
                  "157 255 255 255 255 255 255 255 255 255 255 255 255 255 255 157",
                  "43 255 255 255 255 255 255 255 255 255 255 255 255 255 255 43",
                  ". 88 255 255 255 255 255 255 255 255 255 255 255 255 88 .",
                  ". . 43 157 230 255 255 255 255 255 255 230 157 43 . .",
              }));
}

TEST(MBitmapFillRoundRectangle, RimValuesOfLargerCorners)
{
    const auto r2 = Fill(10, 10, {0, 0, 9, 9}, 2);
    EXPECT_EQ(CoverageAt(r2, 0, 0), 44);
    EXPECT_EQ(CoverageAt(r2, 1, 0), 195);
    EXPECT_EQ(CoverageAt(r2, 0, 1), 195);
    EXPECT_EQ(CoverageAt(r2, 9, 9), 44);
    EXPECT_EQ(CoverageAt(r2, 2, 0), 255);

    // R = 4: the rim pixels one row in are visited at coverage 0; the corner is not visited.
    const auto r4 = Fill(9, 9, {0, 0, 8, 8}, 4);
    // From the centre (4, 4) to (0, 1) is exactly 5, which is radius + 1, so the visit has
    // coverage 0. Pixel (1, 0) is equally far away but is not visited: the visits are not
    // symmetric about the corner's diagonal.
    EXPECT_EQ(CoverageAt(r4, 0, 1), 0);
    EXPECT_EQ(CoverageAt(r4, 8, 7), 0);
    EXPECT_EQ(CoverageAt(r4, 0, 0), -1);
    EXPECT_EQ(CoverageAt(r4, 1, 0), -1);

    const auto r19 = Fill(41, 41, {0, 0, 40, 40}, 19);
    // Columns 14 to 18 of the top row, 5 down to 1 columns from the centre at 19. The straight
    // part runs from column 19 to 21, and column 26 mirrors column 14.
    const int expected[] = {90, 149, 195, 228, 248};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CoverageAt(r19, 14 + i, 0), expected[i]);
    EXPECT_EQ(CoverageAt(r19, 13, 0), -1);
    EXPECT_EQ(CoverageAt(r19, 21, 0), 255);
    EXPECT_EQ(CoverageAt(r19, 26, 0), 90);

    // R = 10: rim pixel and run of each corner row, top row outwards from xL - 1.
    const auto r10 = Fill(30, 30, {0, 0, 29, 29}, 10);
    const int top[] = {242, 205, 143, 59};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CoverageAt(r10, 9 - i, 0), top[i]);
    // Columns from the corner's centre at 10 to the rim pixel, for rows 1 to 9. Row 1: column 10 -
    // 6 = 4 has 47, and column 3 is not visited. From row 6 on the rim is column 0, and the next
    // column lies off the bitmap.
    const int widths[] = {6, 7, 8, 9, 9, 10, 10, 10, 10};
    const int rims[] = {47, 94, 94, 47, 180, 59, 143, 205, 242};
    for (int row = 1; row <= 9; ++row) {
        EXPECT_EQ(CoverageAt(r10, 10 - widths[row - 1], row), rims[row - 1]) << row;
        EXPECT_EQ(CoverageAt(r10, 10 - widths[row - 1] - 1, row), -1) << row;
    }
}

TEST(MDrawerToMBitmap, FillRoundRectangleChangesEachPixelOnceWhateverTheClip)
{
    // Add at full alpha counts the visits; the corners in any order, clips anywhere.
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        MBitmap bitmap = ChannelGrid::Filled(24, 20, kBlack);
        // Reaches past all four sides of the 24 x 20 bitmap, so shapes and clips may lie partly or
        // wholly outside it.
        std::uniform_int_distribution<int> coordinate(-4, 27);
        const MRectT<int> rect{coordinate(random), coordinate(random), coordinate(random),
                               coordinate(random)};
        const MRectT<int> clip{coordinate(random), coordinate(random), coordinate(random),
                               coordinate(random)};
        const int radius = std::uniform_int_distribution<int>(-3, 14)(random);
        bitmap.SetClipRect(clip);
        MDrawerToMBitmap drawer(&bitmap);
        drawer.FillRoundRectangle(rect, radius, MColor(1, 0, 0, 255), MColorOp::Add);
        // The outline adds to green, so the two shapes are counted apart. Radii below 1 are raised
        // to 1 because a plain border touches its corners twice.
        drawer.RoundRectangle(rect, std::max(radius, 1), MColor(0, 1, 0, 255), MColorOp::Add);
        const MRectT<int> ordered = rect.Ordered();
        const MRectT<int> visible = ordered.Intersect(bitmap.GetClipRect());
        // Thinner shapes are exempt because their edges or square corners overlap and touch pixels
        // more than once.
        const bool thick = ordered.GetWidth() >= 3 && ordered.GetHeight() >= 3;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) {
                const MColor p = bitmap.GetRow(y)[x];
                const bool inside = visible.Contains({x, y});
                // Only an upper limit, since pixels cut off by a rounded corner stay 0. ASSERT
                // leaves the test at the first failure instead of reporting pixel after pixel.
                ASSERT_LE(p.Red, 1) << trial;
                if (thick) { // an outline with rounded corners touches each pixel once too
                    ASSERT_LE(p.Green, 1) << trial;
                }
                if (!inside) {
                    ASSERT_EQ(p.Red + p.Green, 0) << trial << " " << x << "," << y;
                }
            }
        // A negative radius fills the plain rectangle.
        if (radius <= 0 && !visible.IsEmpty()) {
            // Without rounding the first visible pixel has full coverage. This also catches a fill
            // that draws nothing, which would pass the limits above.
            EXPECT_EQ(bitmap.GetRow(visible.top)[visible.left].Red, 1);
        }
    }
}

TEST(MDrawerToMBitmap, RoundShapesClippedKeepTheirUnclippedCoverages)
{
    struct Shape
    {
        const char* name;
        std::function<void(MDrawerToMBitmap&)> draw;
    };
    const MColor white(255, 255, 255, 255);
    const std::vector<Shape> shapes = {
        {"outline",
         [&](MDrawerToMBitmap& d) {
             d.RoundRectangle({2, 3, 28, 22}, 9, white, MColorOp::Copy);
         }},
        {"fill",
         [&](MDrawerToMBitmap& d) {
             d.FillRoundRectangle({2, 3, 28, 22}, 9, white, MColorOp::Copy);
         }},
        {"circle",
         [&](MDrawerToMBitmap& d) {
             d.Circle({15, 12}, 10, white, MColorOp::Copy);
         }},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        // All three shapes fit inside 31 x 26, reaching at most column 28 and row 22, so nothing
        // is cut off and this picture can serve as the reference.
        MBitmap whole = ChannelGrid::Filled(31, 26, MColor(0, 0, 0, 0));
        MDrawerToMBitmap drawWhole(&whole);
        s.draw(drawWhole);
        // Two opposite corners, a strip two columns wide and a single row through the circle's
        // centre. Steps skipped because of the clip must not change the coverage of the pixels
        // that remain.
        for (const MRectT<int> clip :
             {MRectT<int>{0, 0, 8, 9}, {20, 14, 30, 25}, {5, 0, 6, 25}, {0, 12, 30, 12}}) {
            MBitmap part = ChannelGrid::Filled(31, 26, MColor(0, 0, 0, 0));
            part.SetClipRect(clip);
            MDrawerToMBitmap drawPart(&part);
            s.draw(drawPart);
            for (int y = 0; y < 26; ++y)
                for (int x = 0; x < 31; ++x)
                    ASSERT_EQ(part.GetRow(y)[x],
                              clip.Contains({x, y}) ? whole.GetRow(y)[x] : MColor(0, 0, 0, 0))
                        << x << "," << y;
        }
    }
}
