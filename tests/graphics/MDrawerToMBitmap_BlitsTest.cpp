/*
 * Draws blits, patterns, masks, lines and fills into small bitmaps through MDrawerToMBitmap and
 * compares the pixels with hand-written grids or with the colour operation's own rule applied one
 * pixel at a time. ChannelGrid builds the bitmaps and prints one channel as text, a dot standing
 * for zero. The remaining tests cover robustness: extreme coordinates must stay inside the clip,
 * unusable bitmaps must be left alone, and exceptions must not leave the drawing guard.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "graphics/detail/DrawGuard.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using ChannelGrid::Numbered;

// Source pixels stay tied to the rectangle's unclipped corner. Target column x reads source column
// x-2, so the three source columns land on 2 to 4. The clip removes row 0, and row 1 must still
// show the source's second row, 4 5 6, instead of starting again at 1.
TEST(MDrawerToMBitmap, BitBltKeepsThePlacementOfTheUnclippedBlock)
{
    MBitmap source = Numbered(3, 2);
    MBitmap target = ChannelGrid::Filled(6, 4, kBlack);
    target.SetClipRect({0, 1, 5, 3});
    MDrawerToMBitmap drawer(&target);
    // Source column -2 and -1 do not exist; the rectangle reaches past the source's right edge.
    drawer.BitBlt({0, 0, 5, 3}, source, {-2, 0}, 255, MColorOp::AlphaBlend);
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Rows({
                                           ". . . . . .",
                                           ". . 4 5 6 .",
                                           ". . . . . .",
                                           ". . . . . .",
                                       }));
    drawer.BitBlt({4, 3, 2, 3}, source, {0, 0}, 255, MColorOp::AlphaBlend); // inverted: nothing
    // Pixel (3, 3) lies inside the clip and between the exchanged edges 2 and 4. Had the drawer
    // swapped left and right, it would hold the source's 2.
    EXPECT_EQ(target.GetRow(3)[3].Red, 0);
}

// A single-pixel blit: source goes onto target with the given operation and opacity, and expected
// is the whole resulting pixel, alpha included.
struct BlitCase
{
    MColorOp::Enum op;
    uint8_t opacity;
    MColor source;
    MColor target;
    MColor expected;
};

// Copy ignores opacity and carries alpha over. In the case with k = 128 the expected bytes fit
// (source * 128 + target * 127) / 256, cut to whole numbers: 177.1, 49.6 and 127.5 give 177, 49
// and 127, and the target keeps its alpha of 9. The last three cases show that a target of alpha 0
// takes the source as it is, while alpha 1 is enough to keep the target when the source is
// transparent.
TEST(MDrawerToMBitmap, BitBltWeighsEachSourcePixelByItsAlphaAndTheOpacity)
{
    const BlitCase cases[] = {
        {MColorOp::Copy, 0, {1, 2, 3, 4}, {9, 9, 9, 9}, {1, 2, 3, 4}},
        {MColorOp::AlphaBlend, 0, {1, 2, 3, 255}, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {MColorOp::AlphaBlend, 128, {255, 0, 255, 255}, {100, 100, 0, 9}, {177, 49, 127, 9}}, // k = 128
        {MColorOp::Overlay, 255, {5, 6, 7, 0}, {9, 9, 9, 0}, {5, 6, 7, 0}},
        {MColorOp::Average, 255, {5, 6, 7, 0}, {9, 9, 9, 0}, {5, 6, 7, 0}},
        {MColorOp::Average, 255, {5, 6, 7, 0}, {9, 9, 9, 1}, {9, 9, 9, 1}},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(MColorOp::Names[c.op]);
        MBitmap source = ChannelGrid::Filled(1, 1, c.source);
        MBitmap target = ChannelGrid::Filled(1, 1, c.target);
        // Lowered here so that the check below sees the effect of the blit alone.
        target.ClearChanged();
        MDrawerToMBitmap(&target).BitBlt({0, 0, 0, 0}, source, {0, 0}, c.opacity, c.op);
        EXPECT_EQ(target.GetRow(0)[0], c.expected);
        // Only Copy raises the changed flag. The Overlay case and the first Average case alter the
        // pixel and still leave it down, so the flag cannot be read as "some pixel differs".
        EXPECT_EQ(target.IsChanged(), c.op == MColorOp::Copy);
    }
}

// The pattern is laid out from the rectangle's own corner, not from the clip or the bitmap. Column
// 1 is 4 away from -3, and 4 % 4 = 0 gives the first pattern column; column 7 is 10 away and takes
// column 2, the value 3. Row 2 wraps round to pattern row 0.
TEST(MDrawerToMBitmap, PatternKeepsItsPhaseWhereTheClipCutsTheRectangle)
{
    MBitmap pattern = Numbered(4, 2);
    MBitmap target = ChannelGrid::Filled(8, 3, kBlack);
    target.SetClipRect({1, 0, 7, 2});
    MDrawerToMBitmap drawer(&target);
    // Origin (-3, 0): column 1 lies a whole pattern width from it and takes the first column.
    drawer.PatBltFromRect({-3, 0, 8, 5}, pattern, {0, 0, 3, 1}, 255, MColorOp::AlphaBlend);
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Rows({
                                           ". 1 2 3 4 1 2 3",
                                           ". 5 6 7 8 5 6 7",
                                           ". 1 2 3 4 1 2 3",
                                       }));
    MBitmap small = ChannelGrid::Filled(5, 2, kBlack);
    MDrawerToMBitmap other(&small);
    other.PatBltFromRect({0, 0, 4, 1}, pattern, {2, 1, 2, 1}, 255, MColorOp::AlphaBlend); // 1 x 1
    EXPECT_EQ(ChannelGrid::Of(small), ChannelGrid::Rows({"7 7 7 7 7", "7 7 7 7 7"}));
    // With inclusive edges the width is 1 - 2 + 1 = 0. Such a cell has nothing to repeat, and the
    // sevens from the previous call must survive.
    other.PatBltFromRect({0, 0, 4, 1}, pattern, {2, 0, 1, 1}, 255, MColorOp::Copy); // width 0
    EXPECT_EQ(ChannelGrid::Of(small), ChannelGrid::Rows({"7 7 7 7 7", "7 7 7 7 7"}));
    other.PatBltFromRect({1, 0, 2, 0}, pattern, {0, 0, 3, 1}, 0, MColorOp::Copy); // opacity 0
    // Unlike BitBlt, a pattern Copy does honour opacity: at 0 the two covered pixels get alpha 0.
    // Their colour is written all the same; column 2 is one step from the corner at 1 and so holds
    // the pattern's 2.
    EXPECT_EQ(ChannelGrid::Of(small, ChannelGrid::Alpha),
              ChannelGrid::Rows({"255 . . 255 255", "255 255 255 255 255"}));
    EXPECT_EQ(small.GetRow(0)[2].Red, 2);
}

// A pattern blit runs whole stretches of the pattern's rows through the operation's span form;
// every pixel must still equal the rule applied to it alone.
TEST(MDrawerToMBitmap, PatternBlitEqualsTheRulePixelByPixel)
{
    // The fixed seed repeats the same pixels on each run, so a failure can be reproduced. Both
    // bitmaps draw from this one generator, which makes their order of creation part of the test
    // data.
    std::mt19937 random(7);
    const auto noise = [&](int width, int height) {
        MBitmap bitmap({width, height});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t v = random();
                // Alpha cycles by column through opaque, random and fully transparent, so any
                // three neighbouring pixels hold all three kinds. A span routine that treats a
                // whole run like its first pixel would be found out.
                const int alpha = x % 3 == 0 ? 255 : x % 3 == 1 ? static_cast<int>(v >> 24) : 0;
                bitmap.GetRow(y)[x] = MColor(v & 255, (v >> 8) & 255, (v >> 16) & 255, alpha);
            }
        return bitmap;
    };
    MBitmap pattern = noise(13, 5);
    const MBitmap background = noise(45, 7);
    // The area is 43 pixels wide, a multiple of neither cell width (11 and 3), so the last repeat
    // is cut short: 43 = 3 * 11 + 10 and 43 = 14 * 3 + 1. Columns 0 and 1 and row 0 stay outside
    // and must keep the background.
    const MRectT<int> area{2, 1, 44, 6};
    // Cells of the pattern's 13 x 5: one wide enough for runs, one narrow strip blitted per pixel.
    for (const MRectT<int> cell : {MRectT<int>{1, 1, 11, 3}, MRectT<int>{4, 0, 6, 2}})
        for (const MColorOp::Enum op :
             {MColorOp::AlphaBlend, MColorOp::Copy, MColorOp::Add, MColorOp::Screen})
            for (const int opacity : {255, 200}) {
                SCOPED_TRACE(std::string(MColorOp::Names[op]) + " at " + std::to_string(opacity) + ", cell " +
                             std::to_string(cell.GetWidth()) + " wide");
                MBitmap blitted = background;
                MDrawerToMBitmap(&blitted).PatBltFromRect(area, pattern, cell,
                                                          static_cast<unsigned char>(opacity), op);
                MBitmap expected = background;
                // Dispatch hands the lambda the rule object for op, with the opacity carried as
                // the alpha of a white colour. The reference wraps each coordinate by itself: for
                // the wide cell, x = 15 reads pattern column 1 + 13 % 11 = 3 and y = 5 reads row 1
                // + 4 % 3 = 2.
                MColorOp::Dispatch(op, MColor(255, 255, 255, static_cast<uint8_t>(opacity)), [&](auto rule) {
                    for (int y = area.top; y <= area.bottom; ++y)
                        for (int x = area.left; x <= area.right; ++x)
                            rule.Blit(
                                expected.GetRow(y)[x],
                                pattern.GetRow(
                                    cell.top +
                                    (y - area.top) %
                                        cell.GetHeight())[cell.left + (x - area.left) % cell.GetWidth()]);
                });
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 45; ++x)
                        ASSERT_EQ(blitted.GetRow(y)[x], expected.GetRow(y)[x]) << x << ", " << y;
            }
}

TEST(MDrawerToMBitmap, AlphaMaskPaintsEveryPixelOfTheBlockIncludingZeroCoverage)
{
    MAlphaMask mask;
    mask.Create({3, 2});
    const uint8_t bytes[] = {0, 128, 255, 255, 0, 64};
    // The bytes run row by row, three to a row: 0 128 255 above 255 0 64.
    std::copy(std::begin(bytes), std::end(bytes), mask.GetData());
    MBitmap target = ChannelGrid::Filled(4, 5, MColor(0, 0, 0, 200));
    MDrawerToMBitmap drawer(&target);
    // Mask row -3 to -1 do not exist: target rows 0 to 2 stay, row 3 takes mask row 0.
    drawer.AlphaMask({0, 0, 3, 4}, mask, {0, -3}, MColor(200, 0, 0, 255), MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(target, ChannelGrid::Alpha), ChannelGrid::Rows({
                                                               "200 200 200 200",
                                                               "200 200 200 200",
                                                               "200 200 200 200",
                                                               ".   128 255 200",
                                                               "255 .    64 200",
                                                           }));
    // Zero coverage is not skipped under Copy: the pixel takes the red of 200 and its alpha falls
    // from 200 to 0. Column 3 keeps its 200 because the mask is just three wide.
    EXPECT_EQ(target.GetRow(3)[0], MColor(200, 0, 0, 0));
    // Under AlphaBlend coverage acts as a weight, so 0 leaves the black pixel alone while 128 and
    // 64 give 127 and 63. The 200s in rows 3 and 4 are left over from the first call.
    drawer.AlphaMask({0, 0, 2, 1}, mask, {0, 0}, MColor(255, 0, 0, 255), MColorOp::AlphaBlend);
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Rows({
                                           ".   127 255 .",
                                           "255 .    63 .",
                                           ".   .   .   .",
                                           "200 200 200 .",
                                           "200 200 200 .",
                                       }));
}

// Each operation's blit gives what its blit rule gives pixel by pixel.
TEST(MDrawerToMBitmap, BlitsApplyEachRuleToEverySourcePixel)
{
    std::mt19937 random(19);
    // Fills all 32 bits of each pixel at random, so alpha varies as freely as the colours.
    const auto fill = [&](MBitmap& b) {
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x)
                b.GetRow(y)[x] = MColor::FromValue(static_cast<uint32_t>(random()));
    };
    MBitmap start(MVector2DT<int>{19, 3});
    MBitmap source(MVector2DT<int>{19, 3});
    fill(start);
    fill(source);
    // The bound is inclusive, as Count is itself the number of an operation.
    for (int op = 1; op <= MColorOp::Count; ++op) {
        SCOPED_TRACE(MColorOp::Names[op]);
        const auto opacity = static_cast<uint8_t>(random());
        MBitmap bitmap(start);
        MDrawerToMBitmap(&bitmap).BitBlt({0, 0, 18, 2}, source, {0, 0}, opacity,
                                         static_cast<MColorOp::Enum>(op));
        MBitmap expected(start);
        // Copy is given full opacity here because BitBlt ignores the opacity for it; the random
        // value would make the reference differ.
        MColorOp::Dispatch(op, MColor(255, 255, 255, op == MColorOp::Copy ? 255 : opacity), [&](auto o) {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 19; ++x)
                    o.Blit(expected.GetRow(y)[x], source.GetRow(y)[x]);
        });
        // For Copy the reference is simply the source, alpha included. The two bitmaps have the
        // same size and the blit covers all of it, so the whole bitmap can be replaced.
        if (op == MColorOp::Copy)
            expected = source;
        for (auto channel : {ChannelGrid::Red, ChannelGrid::Green, ChannelGrid::Blue, ChannelGrid::Alpha})
            EXPECT_EQ(ChannelGrid::Of(bitmap, channel), ChannelGrid::Of(expected, channel));
    }
}

// Every call, at and past each edge of the clip, with huge and non-finite coordinates and every
// operation, changes no pixel outside the clip (the sanitizer build checks the memory too).
TEST(MDrawerToMBitmap, NoCallWritesOutsideTheClip)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The values sit on both sides of the clip edges at 1 and 6 and run to the limits of int.
    // There even a width overflows: INT_MAX - INT_MIN + 1 does not fit in an int, and signed
    // overflow is undefined behaviour.
    const int ints[] = {INT_MIN, -100000, -1, 0, 1, 2, 5, 6, 7, 100000, INT_MAX};
    // 6.99 is inside the clip when cut to 6 but outside when rounded to 7. Infinities and NaN have
    // no int value at all, so converting them unchecked would be undefined, and NaN also fails
    // every ordered comparison.
    const double doubles[] = {-inf, -1e300, -1.5, 0, 1, 1.5, 5.5, 6, 6.99, 1e300, inf, nan};
    MBitmap source = Numbered(3, 3, 200);
    MAlphaMask mask;
    mask.Create({3, 3});
    std::fill(mask.GetData(), mask.GetData() + 9, uint8_t{200});
    MBitmap target = ChannelGrid::Filled(8, 8, kBlack);
    // Leaves a frame one pixel wide around the 8 x 8 bitmap, which is what the final loop
    // inspects.
    target.SetClipRect({1, 1, 6, 6});
    MDrawerToMBitmap drawer(&target);
    const MColor colour(250, 250, 250, 250);
    for (int op = 1; op <= MColorOp::Count; ++op) {
        const auto e = static_cast<MColorOp::Enum>(op);
        const MLineParams line{colour, 1, e};
        for (int a : ints) {
            for (int b : ints) {
                drawer.Line({a, b}, {b, a}, line);
                drawer.Line({a, a}, {b, 3}, line);
                drawer.Rectangle({a, b, b, a}, colour, e);
                // For a <= b this is an upright rectangle, ranging from one wholly outside the
                // clip to INT_MIN..INT_MAX, which covers everything. For a > b both axes are
                // inverted.
                drawer.FillRectangle({a, a, b, b}, colour, e);
                drawer.FillRectangleGradient({a, b, b, a}, colour, kBlack, MOrientation::Horizontal, e);
                drawer.BitBlt({a, b, b, a}, source, {a, b}, 200, e);
                drawer.PatBltFromRect({a, b, b, a}, source, {a, b, b, a}, 200, e);
                drawer.AlphaMask({a, b, b, a}, mask, {b, a}, colour, e);
            }
        }
        for (double a : doubles)
            for (double b : doubles) {
                drawer.LineF({a, b}, {b, a}, line);
                drawer.LineF({a, 3}, {b, 4}, line);
                drawer.LineToF({a, b}, line);
            }
    }
    // The bitmap is not reset between calls, so one check at the end serves for all of them. The
    // price is that a failure names the pixel but not the call or operation that wrote it.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (!target.GetClipRect().Contains({x, y})) {
                ASSERT_EQ(target.GetRow(y)[x], kBlack) << x << ", " << y;
            }
        }
    }
}

// Three kinds of target have no colour pixels to write: no bitmap at all, a bitmap without a size,
// and one that stores palette indices. Every call must return without throwing or touching memory.
TEST(MDrawerToMBitmap, InvalidTargetsDrawNothing)
{
    MBitmap source = Numbered(2, 2);
    MAlphaMask mask;
    mask.Create({2, 2});
    MBitmap palette;
    palette.CreatePalletized({4, 4});
    std::fill(palette.GetIndices(), palette.GetIndices() + 16, uint8_t{3});
    MBitmap empty;
    // The cast gives the braced list one element type; with a bare nullptr next to MBitmap
    // pointers the type could not be deduced.
    for (MBitmap* target : {static_cast<MBitmap*>(nullptr), &empty, &palette}) {
        MDrawerToMBitmap drawer(target);
        const MLineParams line{kBlack, 1, MColorOp::Copy};
        drawer.FillRectangle({0, 0, 3, 3}, kBlack, MColorOp::Copy);
        drawer.FillRectangle({0, 0, 3, 3}, kBlack, MColorOp::Add);
        drawer.Rectangle({0, 0, 3, 3}, kBlack, MColorOp::Add);
        drawer.FillRectangleGradient({0, 0, 3, 3}, kBlack, kBlack, MOrientation::Vertical, MColorOp::Add);
        drawer.Line({0, 0}, {3, 3}, line);
        drawer.LineTo({0, 0}, line);
        drawer.LineTo({3, 3}, line);
        drawer.LineF({0, 0}, {3, 3}, line);
        drawer.LineToF({3, 3}, line);
        drawer.BitBlt({0, 0, 3, 3}, source, {0, 0}, 255, MColorOp::Copy);
        drawer.BitBlt({0, 0, 3, 3}, source, {0, 0}, 255, MColorOp::Add);
        drawer.PatBltFromRect({0, 0, 3, 3}, source, {0, 0, 1, 1}, 255, MColorOp::Add);
        drawer.AlphaMask({0, 0, 3, 3}, mask, {0, 0}, kBlack, MColorOp::Copy);
    }
    // Index 15 is pixel (3, 3), which the filled rectangles cover and where the lines end, so a
    // write through the palette bitmap's storage would show here.
    EXPECT_EQ(palette.GetIndices()[15], 3);
    // A palette source is not read as pixels either.
    MBitmap target = ChannelGrid::Filled(4, 4, kBlack);
    MDrawerToMBitmap drawer(&target);
    drawer.BitBlt({0, 0, 3, 3}, palette, {0, 0}, 255, MColorOp::Copy);
    drawer.BitBlt({0, 0, 3, 3}, palette, {0, 0}, 255, MColorOp::Add);
    drawer.PatBltFromRect({0, 0, 3, 3}, palette, {0, 0, 1, 1}, 255, MColorOp::Add);
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Of(ChannelGrid::Filled(4, 4, kBlack)));
}

// RunDrawGuarded lets neither exception out. An MException disappears silently, while any other
// standard exception prints one line with the caller's name and not the exception's own text. The
// exact comparison therefore also proves that the first call printed nothing.
TEST(MDrawerToMBitmap, GuardDropsErrorsAndReportsOtherExceptions)
{
    testing::internal::CaptureStderr();
    RunDrawGuarded("MDrawerToMBitmap::BitBlt", [] { throw MException("", "dropped", 0); });
    RunDrawGuarded("MDrawerToMBitmap::BitBlt", [] { throw std::runtime_error("reported"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SYSTEM EXCEPTION! MDrawerToMBitmap::BitBlt\n");
}

} // namespace
