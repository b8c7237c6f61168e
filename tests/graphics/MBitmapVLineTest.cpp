/*
 * Checks vertical lines drawn with MColorOp::OverlayOp against hand-worked tables. A one-pixel
 * picture isolates the colour arithmetic, a clipped 4 x 6 picture shows which rows and columns are
 * touched, and palettised or empty pictures must stay as they were. Each table case builds its
 * bitmap afresh, so no result depends on the case before it.
 */
#include "graphics/MBitmap.h"
#include "graphics/MBitmap_Lines.h"
#include "graphics/MColorOp.h"
#include "tests/graphics/PixelGrid.h"

#include <gtest/gtest.h>

namespace {

MBitmap Filled(int width, int height, MColor colour)
{
    MBitmap bitmap({width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.GetRow(y)[x] = colour;
    return bitmap;
}

} // namespace

TEST(MBitmapVLine, OverlayRuleOnOnePixel)
{
    struct Case
    {
        MColor target, colour, expected;
    };
    // The shift cuts the fraction off, so mixing equal values loses one: green 100 under 100 at
    // alpha 128 is (12700 + 12800) >> 8 = 99. Alpha saturates instead of wrapping: 200 + 128 gives
    // 255.
    const Case cases[] = {
        // A transparent target takes the colour and its alpha as they are.
        {{9, 9, 9, 0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {{9, 9, 9, 0}, {10, 20, 30, 0}, {10, 20, 30, 0}},
        // Opaque colour replaces red, green and blue; alpha adds up to 255.
        {{200, 100, 0, 100}, {1, 2, 3, 255}, {1, 2, 3, 255}},
        // Alpha 0 keeps the channels and the alpha.
        {{200, 100, 0, 100}, {1, 2, 3, 0}, {200, 100, 0, 100}},
        // Between: (D x 127 + S x 128) >> 8 per channel, alpha 100 + 128.
        {{200, 100, 0, 100}, {0, 100, 200, 128}, {99, 99, 100, 228}},
        {{255, 255, 255, 200}, {0, 0, 0, 128}, {126, 126, 126, 255}},
        {{10, 20, 30, 1}, {250, 240, 230, 1}, {10, 20, 30, 2}},
    };
    for (const Case& c : cases) {
        MBitmap bitmap = Filled(1, 1, c.target);
        // Both ends are inclusive, so a line from 0 to 0 paints one pixel.
        bitmap.VLine(0, 0, 0, MColorOp::OverlayOp{c.colour});
        EXPECT_EQ(ColourText(bitmap.GetItem(0, 0)), ColourText(c.expected))
            << ColourText(c.target) << " under " << ColourText(c.colour);
    }
}

TEST(MBitmapVLine, RunsBetweenTheEndsInEitherOrderInsideTheClip)
{
    const MColor white(255, 255, 255, 255);
    const MColor red(255, 0, 0, 255);
    const std::map<char, MColor> legend{{'.', white}, {'r', red}};
    struct Case
    {
        int x, y1, y2;
        std::vector<std::string> expected;
    };
    // Clip: columns 0 to 2, rows 1 to 4 of a 4 x 6 picture.
    const Case cases[] = {
        {1, 2, 3, {"....", "....", ".r..", ".r..", "....", "...."}},
        {1, 3, 2, {"....", "....", ".r..", ".r..", "....", "...."}},
        {0, 4, 4, {"....", "....", "....", "....", "r...", "...."}},
        {2, 9, -7, {"....", "..r.", "..r.", "..r.", "..r.", "...."}},
        {3, 0, 5, {"....", "....", "....", "....", "....", "...."}},  // right of the clip
        {-1, 0, 5, {"....", "....", "....", "....", "....", "...."}}, // left of the picture
        {1, 5, 9, {"....", "....", "....", "....", "....", "...."}},  // below the clip
    };
    for (const Case& c : cases) {
        MBitmap bitmap = Filled(4, 6, white);
        // Set before drawing, because VLine cuts to the clip in force: 9 to -7 in column 2 is
        // reordered and cut to rows 1 to 4, while 5 to 9 has no row left.
        bitmap.SetClipRect({0, 1, 2, 4});
        bitmap.VLine(c.x, c.y1, c.y2, MColorOp::OverlayOp{red});
        EXPECT_EQ(BitmapToGrid(bitmap, legend), JoinRows(c.expected)) << c.x << " " << c.y1 << " " << c.y2;
    }
}

TEST(MBitmapVLine, LeavesPalettisedAndEmptyPicturesAlone)
{
    MBitmap palettised;
    palettised.CreatePalletized({2, 2});
    // Read before the call, since the test asks only that the pixels stay equal, whatever colours
    // a new palette gives them.
    const MColor before[] = {palettised.GetItem(0, 0), palettised.GetItem(0, 1)};
    palettised.VLine(0, 0, 1, MColorOp::OverlayOp{MColor(1, 2, 3, 255)});
    EXPECT_EQ(palettised.GetItem(0, 0), before[0]);
    EXPECT_EQ(palettised.GetItem(0, 1), before[1]);

    MBitmap empty;
    empty.VLine(0, 0, 1, MColorOp::OverlayOp{MColor(1, 2, 3, 255)});
    EXPECT_EQ(empty.GetPixels(), nullptr);
}
