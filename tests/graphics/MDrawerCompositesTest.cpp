/*
 * Tests the drawing operations that MDrawer composes from simpler primitives: fills by mode,
 * nine-patches, gradients, rectangles with shaped corners and aligned pictures. Most tests call
 * them on a RecordingDrawer and compare the recorded primitives as text, so the order and the
 * rounding of each rectangle count too. Others draw through MDrawerToMBitmap into a small bitmap
 * and compare a grid of pixel values, which shows whether the pieces join without gaps. Rectangles
 * include their right and bottom edges throughout, so {0, 0, 9, 9} is 10 x 10.
 */
#include "graphics/MDrawer.h"

#include "graphics/MDrawerToMBitmap.h"
#include "kernel/MException.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/RecordingDrawer.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Border and fill differ from black in red alone, so the grids show them as 9 and 4, with a dot
// where black was left.
const MColor kBorder(9, 0, 0, 255);
const MColor kFill(4, 0, 0, 255);

TEST(MDrawerComposites, FillBltPicksThePrimitiveByMode)
{
    RecordingDrawer d;
    MBitmap bitmap = ChannelGrid::Filled(4, 4, kWhite);
    // Modes 0 to 3 record one primitive each, while 4, 5 and 12 record nothing and do not throw,
    // so seven calls leave four lines.
    for (char mode : {0, 1, 2, 3, 4, 5, 12})
        d.FillBlt({0, 0, 9, 9}, bitmap, {0, 0, 3, 3}, mode, 200, MColorOp::AlphaBlend);
    // A recorded line holds the primitive, the target, the source, the opacity after "o" and the
    // number of the operation after "op".
    EXPECT_EQ(d.Calls,
              (Calls{"StretchBlt 0,0,9,9 0,0,3,3 o200 op1", "StretchBltV 0,0,9,9 0,0,3,3 o200 op1",
                     "StretchBltH 0,0,9,9 0,0,3,3 o200 op1", "PatBltFromRect 0,0,9,9 0,0,3,3 o200 op1"}));
    // With a picture that has pixels, mode 8 is an error, unlike the silent modes above.
    EXPECT_THROW(d.FillBlt({0, 0, 9, 9}, bitmap, {0, 0, 3, 3}, 8, 200, MColorOp::AlphaBlend), MException);
    // An empty picture paints nothing, whatever the mode.
    MBitmap empty;
    // Mode 8 again, but without an exception, so the check for an empty picture has to come before
    // the look at the mode.
    d.FillBlt({0, 0, 9, 9}, empty, {0, 0, 3, 3}, 8, 200, MColorOp::AlphaBlend);
    EXPECT_EQ(d.Calls.size(), 4u);
}

TEST(MDrawerComposites, NinePatchOfTheSourceSizeIsOneBlit)
{
    RecordingDrawer d;
    MBitmap bitmap = ChannelGrid::Filled(10, 10, kWhite);
    // Target and source are both 10 x 10, so the corner size of 3 does not matter: cutting the
    // picture into nine pieces would only copy it in parts.
    EXPECT_EQ(d.StretchBltWithCorners({5, 5, 14, 14}, bitmap, {0, 0, 9, 9}, {3, 3}, 0, 0, 0, 255,
                                      MColorOp::Copy, 1.0),
              1.0);
    EXPECT_EQ(d.Calls, (Calls{"BitBlt 5,5,14,14 0,0 o255 op12"}));
}

TEST(MDrawerComposites, NinePatchCopiesCornersAndFillsEdgesAndCentreByTheirModes)
{
    RecordingDrawer d;
    MBitmap bitmap = ChannelGrid::Filled(10, 8, kWhite);
    // The three modes are for the centre, the top and bottom edges, and the sides, in that order:
    // 3 tiles the centre, 1 gives StretchBltV and 2 gives StretchBltH. With corners of 3 x 2, the
    // 20 x 16 target keeps columns 3 to 16 and rows 2 to 13 for the middle.
    EXPECT_EQ(d.StretchBltWithCorners({0, 0, 19, 15}, bitmap, {0, 0, 9, 7}, {3, 2}, 3, 1, 2, 255,
                                      MColorOp::Copy, 1.0),
              1.0);
    // The order is fixed: top and bottom edge, the left corners, the right corners, the two sides,
    // then the centre. Corners keep their size and so use BitBlt.
    EXPECT_EQ(d.Calls, (Calls{
                           "StretchBltV 3,0,16,1 3,0,6,1 o255 op12",
                           "StretchBltV 3,14,16,15 3,6,6,7 o255 op12",
                           "BitBlt 0,0,2,1 0,0 o255 op12",
                           "BitBlt 0,14,2,15 0,6 o255 op12",
                           "BitBlt 17,0,19,1 7,0 o255 op12",
                           "BitBlt 17,14,19,15 7,6 o255 op12",
                           "StretchBltH 0,2,2,13 0,2,2,5 o255 op12",
                           "StretchBltH 17,2,19,13 7,2,9,5 o255 op12",
                           "PatBltFromRect 3,2,16,13 3,2,6,5 o255 op12",
                       }));
}

TEST(MDrawerComposites, NinePatchSmallerThanItsCornersShrinksThemEvenly)
{
    RecordingDrawer d;
    MBitmap bitmap = ChannelGrid::Filled(20, 20, kWhite);
    // 7 x 7 target, corner 8 (limited to (20 - 1) / 2 = 9 it stays 8): s = 6 / 16.
    const double scale = d.StretchBltWithCorners({0, 0, 6, 6}, bitmap, {0, 0, 19, 19}, {8, 8}, 0, 0, 0, 255,
                                                 MColorOp::Copy, 1.0);
    // The 6 is one less than the target's 7 pixels, which keeps a pixel between the corners: they
    // take 0 to 2 and 4 to 6, and the edges and the centre still have column and row 3.
    EXPECT_DOUBLE_EQ(scale, 6.0 / 16.0);
    // Corners of int(8 x 0.375) = 3 pixels, scaled from the 8-pixel source corners.
    EXPECT_EQ(d.Calls, (Calls{
                           "StretchBlt 3,0,3,2 8,0,11,7 o255 op12",
                           "StretchBlt 3,4,3,6 8,12,11,19 o255 op12",
                           "StretchBlt 0,0,2,2 0,0,7,7 o255 op12",
                           "StretchBlt 0,4,2,6 0,12,7,19 o255 op12",
                           "StretchBlt 4,0,6,2 12,0,19,7 o255 op12",
                           "StretchBlt 4,4,6,6 12,12,19,19 o255 op12",
                           "StretchBlt 0,3,2,3 0,8,7,11 o255 op12",
                           "StretchBlt 4,3,6,3 12,8,19,11 o255 op12",
                           "StretchBlt 3,3,3,3 8,8,11,11 o255 op12",
                       }));
}

TEST(MDrawerComposites, NinePatchCornerIsLimitedByThePicture)
{
    RecordingDrawer d;
    MBitmap bitmap = ChannelGrid::Filled(5, 5, kWhite);
    // A corner of 9 on a 5-pixel picture is (5 - 1) / 2 = 2.
    d.StretchBltWithCorners({0, 0, 9, 9}, bitmap, {0, 0, 4, 4}, {9, 9}, 3, 3, 3, 255, MColorOp::Copy, 1.0);
    // Relies on the drawing order of the pieces: index 2 is the top left corner and index 8 the
    // centre. With corners of 2 only source pixel 2 is left in the middle, and it fills target
    // pixels 2 to 7.
    ASSERT_EQ(d.Calls.size(), 9u);
    EXPECT_EQ(d.Calls[2], "BitBlt 0,0,1,1 0,0 o255 op12");
    EXPECT_EQ(d.Calls[8], "PatBltFromRect 2,2,7,7 2,2,2,2 o255 op12");
    // A corner below one pixel both ways is a plain fill.
    d.Calls.clear();
    // The whole target takes the centre's mode, 2, and not the 3 given for the edges, hence a
    // single StretchBltH.
    d.StretchBltWithCorners({0, 0, 9, 9}, bitmap, {0, 0, 4, 4}, {0, 0}, 2, 3, 3, 255, MColorOp::Copy, 2.0);
    EXPECT_EQ(d.Calls, (Calls{"StretchBltH 0,0,9,9 0,0,4,4 o255 op12"}));
}

TEST(MDrawerComposites, NinePatchPixelsOnTheSoftwareDrawer)
{
    // A 6 x 6 picture, corners 1, edges 7 and 8, the centre 3 to 6, tiled into 9 x 7.
    MBitmap source = ChannelGrid::Filled(6, 6, kBlack);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inX = x == 2 || x == 3;
            const bool inY = y == 2 || y == 3;
            // Each middle pixel gets its own value, so the grid shows the phase of the tiling: the
            // centre is 3 + (x - 2) + 2 x (y - 2), which makes 3 4 over 5 6.
            const int value = inX && inY ? 3 + (x - 2) + 2 * (y - 2)
                              : inX      ? 7 + (x - 2)
                              : inY      ? 7 + (y - 2)
                                         : 1;
            source.GetRow(y)[x] = MColor(static_cast<uint8_t>(value), 0, 0, 255);
        }
    MBitmap target = ChannelGrid::Filled(9, 7, kBlack);
    MDrawerToMBitmap drawer(&target);
    drawer.StretchBltWithCorners({0, 0, 8, 6}, source, {0, 0, 5, 5}, {2, 2}, 3, 3, 3, 255, MColorOp::Copy,
                                 1.0);
    // The middle is five columns wide for a two-pixel tile. Tiling starts at the left and top of
    // each piece and cuts the last tile, hence 7 8 7 8 7 across and 7 8 7 down.
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Rows({
                                           "1 1 7 8 7 8 7 1 1",
                                           "1 1 7 8 7 8 7 1 1",
                                           "7 7 3 4 3 4 3 7 7",
                                           "8 8 5 6 5 6 5 8 8",
                                           "7 7 3 4 3 4 3 7 7",
                                           "1 1 7 8 7 8 7 1 1",
                                           "1 1 7 8 7 8 7 1 1",
                                       }));
}

TEST(MDrawerComposites, HorizontalGradientEndsExactAndMixesDarkerInBetween)
{
    // Starts with alpha 0, so that the alpha in the checks below can only come from the gradient.
    MBitmap target = ChannelGrid::Filled(256, 2, MColor(0, 0, 0, 0));
    MDrawerToMBitmap drawer(&target);
    drawer.FillRectangleGradientDefault({0, 0, 255, 1}, kBlack, kWhite, MOrientation::Horizontal,
                                        MColorOp::Copy);
    // The ends are the given colours exactly. Without a special case the last column would lose
    // one to the division by 256, as its neighbours do.
    EXPECT_EQ(target.GetRow(1)[0], kBlack);
    EXPECT_EQ(target.GetRow(1)[255], kWhite);
    // Over 256 columns the weight equals the column: 255 x 128 >> 8 = 127. Alpha mixes 255 with
    // 255 and still becomes 65025 >> 8 = 254.
    EXPECT_EQ(target.GetRow(0)[128], MColor(127, 127, 127, 254));
    EXPECT_EQ(target.GetRow(0)[1], MColor(0, 0, 0, 254));
    // One column is the first colour.
    drawer.FillRectangleGradientDefault({7, 0, 7, 1}, kWhite, kBlack, MOrientation::Horizontal,
                                        MColorOp::Copy);
    // A single column has no distance between its ends to divide by, so it must be handled apart
    // from the mixing.
    EXPECT_EQ(target.GetRow(0)[7], kWhite);
}

TEST(MDrawerComposites, GradientPaintsOnlyInsideTheClipWithoutMovingTheColours)
{
    MBitmap target = ChannelGrid::Filled(1, 6, kBlack);
    // Cuts the painting only. The colour of a row still depends on its place in the whole
    // rectangle, not on its place in the clip.
    target.SetClipRect({0, 2, 0, 3});
    MDrawerToMBitmap drawer(&target);
    // Top and bottom are given in reverse, yet the first colour belongs to row 0. Row 2 has weight
    // 255 x 2 / 5 = 102 and gets 250 x 102 >> 8 = 99; row 3 has weight 153 and gets 149.
    drawer.FillRectangleGradient({0, 5, 0, 0}, MColor(0, 0, 0, 255), MColor(250, 0, 0, 255),
                                 MOrientation::Vertical, MColorOp::Copy);
    // Rows 0..5 would be 0, 50, 100, 150, 200, 250 (minus the shift); only 2 and 3 are painted.
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Rows({".", ".", "99", "149", ".", "."}));
}

TEST(MDrawerComposites, GradientArrangements)
{
    const MColor a(1, 0, 0, 255);
    const MColor b(2, 0, 0, 255);
    // Uses a new recorder for each arrangement, so a result holds only the calls of its own type.
    const auto calls = [&](MGradientType::Enum type, MRectT<int> r) {
        RecordingDrawer d;
        d.FillRectangleGradientFull(r, a, b, type, MColorOp::Add);
        return d.Calls;
    };
    // The two colour orders as the recorder writes them. The number after them is the orientation,
    // 2 for vertical and 1 for horizontal.
    const std::string ab = " #1.0.0.255 #2.0.0.255 ";
    const std::string ba = " #2.0.0.255 #1.0.0.255 ";
    EXPECT_EQ(calls(MGradientType::Vertical, {0, 0, 9, 9}),
              (Calls{"FillRectangleGradient 0,0,9,9" + ab + "2 op15"}));
    EXPECT_EQ(calls(MGradientType::VerticalInverted, {0, 0, 9, 9}),
              (Calls{"FillRectangleGradient 0,0,9,9" + ba + "2 op15"}));
    // The rows are split at (0 + 9) / 2 = 4 and the second half starts one further on, so no row
    // is painted twice; with an operation such as Add that would show. The second half swaps the
    // colours, so both halves meet in the same one.
    EXPECT_EQ(calls(MGradientType::VerticalDouble, {0, 0, 3, 9}),
              (Calls{"FillRectangleGradient 0,0,3,4" + ab + "2 op15",
                     "FillRectangleGradient 0,5,3,9" + ba + "2 op15"}));
    EXPECT_EQ(calls(MGradientType::VerticalDoubleInverted, {0, 0, 3, 9}),
              (Calls{"FillRectangleGradient 0,0,3,4" + ba + "2 op15",
                     "FillRectangleGradient 0,5,3,9" + ab + "2 op15"}));
    EXPECT_EQ(calls(MGradientType::Horizontal, {0, 0, 9, 9}),
              (Calls{"FillRectangleGradient 0,0,9,9" + ab + "1 op15"}));
    EXPECT_EQ(calls(MGradientType::HorizontalInverted, {0, 0, 9, 9}),
              (Calls{"FillRectangleGradient 0,0,9,9" + ba + "1 op15"}));
    // The middle rounds toward zero: (-3 + 0) / 2 = -1.
    EXPECT_EQ(calls(MGradientType::HorizontalDouble, {-3, 0, 0, 2}),
              (Calls{"FillRectangleGradient -3,0,-1,2" + ab + "1 op15",
                     "FillRectangleGradient 0,0,0,2" + ba + "1 op15"}));
    EXPECT_EQ(calls(MGradientType::HorizontalDoubleInverted, {0, 0, 9, 2}),
              (Calls{"FillRectangleGradient 0,0,4,2" + ba + "1 op15",
                     "FillRectangleGradient 5,0,9,2" + ab + "1 op15"}));
    // A value outside the arrangements above draws nothing and does not throw, unlike an unknown
    // mode in FillBlt.
    EXPECT_TRUE(calls(static_cast<MGradientType::Enum>(8), {0, 0, 9, 9}).empty());
}

// Builds the common 8 x 7 rectangle for the painting tests. Both operations are Copy, so results
// do not depend on what lies below, and both fill colours are equal, which means a solid fill; a
// test that wants a gradient changes FillColor2.
MRectangleDrawParams Params(MCornerType::Enum type, int border, int corner = 0)
{
    MRectangleDrawParams p;
    p.Rect = {0, 0, 7, 6};
    p.BorderOp = MColorOp::Copy;
    p.FillOp = MColorOp::Copy;
    p.BorderWidth = border;
    p.CornerSize = corner;
    p.BorderColor = kBorder;
    p.FillColor = p.FillColor2 = kFill;
    p.CornerType = type;
    return p;
}

// Paints on black with the software drawer, so a dot in the result is a pixel the rectangle left
// alone.
std::string Painted(const MRectangleDrawParams& params)
{
    MBitmap target = ChannelGrid::Filled(8, 7, kBlack);
    MDrawerToMBitmap drawer(&target);
    drawer.PaintRectangle(params);
    return ChannelGrid::Of(target);
}

TEST(MDrawerComposites, PaintRectangleFramesAndFills)
{
    // A border of 2 leaves 8 - 4 = 4 columns and 7 - 4 = 3 rows for the fill.
    EXPECT_EQ(Painted(Params(MCornerType::Normal, 2)), ChannelGrid::Rows({
                                                           "9 9 9 9 9 9 9 9",
                                                           "9 9 9 9 9 9 9 9",
                                                           "9 9 4 4 4 4 9 9",
                                                           "9 9 4 4 4 4 9 9",
                                                           "9 9 4 4 4 4 9 9",
                                                           "9 9 9 9 9 9 9 9",
                                                           "9 9 9 9 9 9 9 9",
                                                       }));
    // Border width 1 with "Round exterior" is the one-pixel outline.
    EXPECT_EQ(Painted(Params(MCornerType::RoundExterior, 1)), ChannelGrid::Rows({
                                                                  "9 9 9 9 9 9 9 9",
                                                                  "9 4 4 4 4 4 4 9",
                                                                  "9 4 4 4 4 4 4 9",
                                                                  "9 4 4 4 4 4 4 9",
                                                                  "9 4 4 4 4 4 4 9",
                                                                  "9 4 4 4 4 4 4 9",
                                                                  "9 9 9 9 9 9 9 9",
                                                              }));
    // A transparent border: the fill covers the whole rectangle.
    MRectangleDrawParams noBorder = Params(MCornerType::Normal, 2);
    // Only the alpha changes and BorderWidth stays 2, so the fill must take its inset from the
    // visible border and not from the width alone.
    noBorder.BorderColor = MColor(9, 0, 0, 0);
    EXPECT_EQ(Painted(noBorder), ChannelGrid::Rows({
                                     "4 4 4 4 4 4 4 4",
                                     "4 4 4 4 4 4 4 4",
                                     "4 4 4 4 4 4 4 4",
                                     "4 4 4 4 4 4 4 4",
                                     "4 4 4 4 4 4 4 4",
                                     "4 4 4 4 4 4 4 4",
                                     "4 4 4 4 4 4 4 4",
                                 }));
    // Neither visible: nothing.
    MRectangleDrawParams none = noBorder;
    // Both fill colours are cleared, since one left visible would differ from the other and ask
    // for a gradient.
    none.FillColor = none.FillColor2 = MColor(4, 0, 0, 0);
    EXPECT_EQ(Painted(none), ChannelGrid::Of(ChannelGrid::Filled(8, 7, kBlack)));
}

TEST(MDrawerComposites, PaintRectangleLineStylesPaintTheirSides)
{
    // Only the side bands and the fill between them are painted. The rows the top and bottom
    // border would take stay untouched, corners included.
    EXPECT_EQ(Painted(Params(MCornerType::RoundLeftRightLine, 2)), ChannelGrid::Rows({
                                                                       ". . . . . . . .",
                                                                       ". . . . . . . .",
                                                                       "9 9 4 4 4 4 9 9",
                                                                       "9 9 4 4 4 4 9 9",
                                                                       "9 9 4 4 4 4 9 9",
                                                                       ". . . . . . . .",
                                                                       ". . . . . . . .",
                                                                   }));
    // The border is painted above the fill alone: the columns that the side borders would take
    // stay empty, and so do the bottom rows.
    EXPECT_EQ(Painted(Params(MCornerType::RoundTopLine, 2)), ChannelGrid::Rows({
                                                                 ". . 9 9 9 9 . .",
                                                                 ". . 9 9 9 9 . .",
                                                                 ". . 4 4 4 4 . .",
                                                                 ". . 4 4 4 4 . .",
                                                                 ". . 4 4 4 4 . .",
                                                                 ". . . . . . . .",
                                                                 ". . . . . . . .",
                                                             }));
    // With a one-pixel border the line styles take the plain path's bands.
    EXPECT_EQ(Painted(Params(MCornerType::RoundBottomLine, 1)), ChannelGrid::Rows({
                                                                    ". . . . . . . .",
                                                                    ". 4 4 4 4 4 4 .",
                                                                    ". 4 4 4 4 4 4 .",
                                                                    ". 4 4 4 4 4 4 .",
                                                                    ". 4 4 4 4 4 4 .",
                                                                    ". 4 4 4 4 4 4 .",
                                                                    ". 9 9 9 9 9 9 .",
                                                                }));
    // Each 2 x 2 corner square loses only its outermost pixel to the diagonal.
    EXPECT_EQ(Painted(Params(MCornerType::TriangleExterior, 2)), ChannelGrid::Rows({
                                                                     ". 9 9 9 9 9 9 .",
                                                                     "9 9 9 9 9 9 9 9",
                                                                     "9 9 4 4 4 4 9 9",
                                                                     "9 9 4 4 4 4 9 9",
                                                                     "9 9 4 4 4 4 9 9",
                                                                     "9 9 9 9 9 9 9 9",
                                                                     ". 9 9 9 9 9 9 .",
                                                                 }));
}

TEST(MDrawerComposites, PaintRectangleShapedCornersCallTheirPrimitives)
{
    RecordingDrawer d;
    // A clip unlike the rectangle, so the recorded calls show that this very clip is put back
    // after the corners. Leaving the last corner's clip in force would cut off the bands that
    // follow.
    d.Clip = {0, 0, 99, 79};
    // With a border of 3 on 8 x 7 pixels the corners take columns 0 to 2 and 5 to 7, which leaves
    // columns 3 and 4 and row 3 for the straight bands. The disc centres lie just inside, at x 3
    // and 4.
    d.PaintRectangle(Params(MCornerType::RoundExterior, 3));
    // The fill inset by the border, then quarter discs each clipped to its corner square.
    EXPECT_EQ(d.Calls, (Calls{
                           "FillRectangle 3,3,4,3 #4.0.0.255 op12",
                           "SetClipRect 0,0,2,2",
                           "FillCircle 3,3 3 #9.0.0.255 op12 clip 0,0,2,2",
                           "SetClipRect 0,4,2,6",
                           "FillCircle 3,3 3 #9.0.0.255 op12 clip 0,4,2,6",
                           "SetClipRect 5,4,7,6",
                           "FillCircle 4,3 3 #9.0.0.255 op12 clip 5,4,7,6",
                           "SetClipRect 5,0,7,2",
                           "FillCircle 4,3 3 #9.0.0.255 op12 clip 5,0,7,2",
                           "SetClipRect 0,0,99,79",
                           "FillRectangle 0,3,2,3 #9.0.0.255 op12",
                           "FillRectangle 5,3,7,3 #9.0.0.255 op12",
                           "FillRectangle 3,0,4,2 #9.0.0.255 op12",
                           "FillRectangle 3,4,4,6 #9.0.0.255 op12",
                       }));

    d.Calls.clear();
    // A border of one pixel is drawn as an outline over a filled shape, so the fill has no inset
    // here, and both calls share the rectangle and the corner size 3.
    MRectangleDrawParams round = Params(MCornerType::Round, 1, 3);
    round.FillColor2 = kBorder; // a gradient does not apply to the rounded fill
    d.PaintRectangle(round);
    EXPECT_EQ(d.Calls, (Calls{"FillRoundRectangle 0,0,7,6 3 #4.0.0.255 op12",
                              "RoundRectangle 0,0,7,6 3 #9.0.0.255 op12"}));

    // A "Triangle" whose border reaches the cut: the inset fill only.
    d.Calls.clear();
    d.PaintRectangle(Params(MCornerType::Triangle, 3, 2));
    EXPECT_EQ(d.Calls, (Calls{"FillRectangle 3,3,4,3 #4.0.0.255 op12"}));
}

TEST(MDrawerComposites, PaintRectangleTriangleCornersAreOctagons)
{
    RecordingDrawer d;
    // A corner of 2 moves each end of a side in by 2, so the left side runs from 0,2 to 0,4. The
    // outline repeats its first point to close the ring, while the filled polygon closes by
    // itself.
    d.PaintRectangle(Params(MCornerType::Triangle, 1, 2));
    EXPECT_EQ(d.Calls, (Calls{
                           "FillPolygon [0,2 0,4 2,6 5,6 7,4 7,2 5,0 2,0] #4.0.0.255 op12 +0,0",
                           "PolyLine [0,2 0,4 2,6 5,6 7,4 7,2 5,0 2,0 0,2] #9.0.0.255 w1 op12 +0,0",
                       }));
    d.Calls.clear();
    // A thicker border is built from areas instead of a line: four slanted corner polygons and
    // four straight bands around the inset fill. On the 12 x 10 rectangle, a corner of 3 leaves
    // columns 4 to 7 and rows 4 and 5 for the bands.
    MRectangleDrawParams p = Params(MCornerType::Triangle, 2, 3);
    p.Rect = {0, 0, 11, 9};
    d.PaintRectangle(p);
    EXPECT_EQ(d.Calls, (Calls{
                           "FillPolygon [2,3 2,6 3,7 8,7 10,6 10,3 8,1 3,1] #4.0.0.255 op12 +0,0",
                           "FillPolygon [0,3 2,3 4,2 4,0] #9.0.0.255 op12 +0,0",
                           "FillPolygon [0,5 2,5 4,7 4,9] #9.0.0.255 op12 +0,0",
                           "FillPolygon [11,5 9,5 8,7 8,9] #9.0.0.255 op12 +0,0",
                           "FillPolygon [11,3 9,3 8,2 8,0] #9.0.0.255 op12 +0,0",
                           "FillRectangle 0,4,1,5 #9.0.0.255 op12",
                           "FillRectangle 10,4,11,5 #9.0.0.255 op12",
                           "FillRectangle 4,0,7,1 #9.0.0.255 op12",
                           "FillRectangle 4,8,7,9 #9.0.0.255 op12",
                       }));
}

TEST(MDrawerComposites, PaintRectangleFillsAGradientWhenTheFillColoursDiffer)
{
    RecordingDrawer d;
    MRectangleDrawParams p = Params(MCornerType::Normal, 1);
    p.FillColor2 = kWhite;
    p.GradientType = MGradientType::HorizontalInverted;
    d.PaintRectangle(p);
    // The inverted type swaps the colours, so white comes first. The fill is inset by the border
    // of 1, and the outline is drawn after it.
    EXPECT_EQ(d.Calls, (Calls{"FillRectangleGradient 1,1,6,5 #255.255.255.255 #4.0.0.255 1 op12",
                              "Rectangle 0,0,7,6 #9.0.0.255 op12"}));
}

TEST(MDrawerComposites, AlignedBltShrinksAndPlaces)
{
    MBitmap image = ChannelGrid::Filled(32, 32, kWhite);
    // Returns the rectangle AlignedBlt reports together with the first recorded call, so each
    // check covers both and shows that they agree. The default size of -1, -1 means the picture's
    // own size.
    const auto placed = [&](MRectT<int> target, unsigned char flags, MVector2DT<int> size = {-1, -1}) {
        RecordingDrawer d;
        const MRectT<int> result =
            d.AlignedBlt(target, image, {0, 0, 31, 31}, flags, 255, MColorOp::Copy, size);
        return RecordingDrawer::Text(result) + (d.Calls.empty() ? "" : " " + d.Calls[0]);
    };
    // Shrunk to 16 x 16 with the aspect kept, centred vertically.
    EXPECT_EQ(placed({0, 0, 15, 63}, 0), "0,24,15,39 StretchBlt 0,24,15,39 0,0,31,31 o255 op12");
    // In a target 16 wide and 64 high the picture becomes 16 x 16. Flag 8 puts it at the top, 0x10
    // at the bottom (64 - 16 = 48), and neither in the middle, (64 - 16) / 2 = 24.
    EXPECT_EQ(placed({0, 0, 15, 63}, 8), "0,0,15,15 StretchBlt 0,0,15,15 0,0,31,31 o255 op12");
    EXPECT_EQ(placed({0, 0, 15, 63}, 0x10), "0,48,15,63 StretchBlt 0,48,15,63 0,0,31,31 o255 op12");
    // Flag 0x20 gives up the aspect and fills the target.
    EXPECT_EQ(placed({0, 0, 15, 63}, 0x20), "0,0,15,63 StretchBlt 0,0,15,63 0,0,31,31 o255 op12");
    // Room enough: a plain blit at its size, placed by the flags.
    EXPECT_EQ(placed({10, 10, 109, 59}, 0), "44,19,75,50 BitBlt 44,19,75,50 0,0 o255 op12");
    // Flag 1 aligns left and 2 right; without them the picture is centred, 10 + (100 - 32) / 2 =
    // 44 above. It is not enlarged to fill the room.
    EXPECT_EQ(placed({10, 10, 109, 59}, 1 | 8), "10,10,41,41 BitBlt 10,10,41,41 0,0 o255 op12");
    EXPECT_EQ(placed({10, 10, 109, 59}, 2 | 0x10), "78,28,109,59 BitBlt 78,28,109,59 0,0 o255 op12");
    // Flag 4 widens the picture to the target but keeps its height of 32, so a stretch replaces
    // the plain blit.
    EXPECT_EQ(placed({10, 10, 109, 59}, 4), "10,19,109,50 StretchBlt 10,19,109,50 0,0,31,31 o255 op12");
    // A size given: laid out at that size.
    EXPECT_EQ(placed({0, 0, 99, 99}, 1 | 8, {10, 20}), "0,0,9,19 StretchBlt 0,0,9,19 0,0,31,31 o255 op12");
    // Nothing for a target or an image one pixel wide or high.
    EXPECT_EQ(placed({0, 0, 0, 63}, 0), "0,0,-1,-1");
    // The result 0,0,-1,-1 is an empty rectangle when edges are inclusive, and no primitive is
    // called. The same holds when the requested size is one pixel wide.
    EXPECT_EQ(placed({0, 0, 63, 0}, 0), "0,0,-1,-1");
    EXPECT_EQ(placed({0, 0, 63, 63}, 0, {1, 30}), "0,0,-1,-1");
}

TEST(MDrawerComposites, AlignedBltOfAMaskStretchesItsColouredBitmap)
{
    MAlphaMask mask;
    mask.Create({4, 4});
    mask.Fill(255);
    MBitmap target = ChannelGrid::Filled(6, 6, kBlack);
    MDrawerToMBitmap drawer(&target);
    // At its own size the mask paints through AlphaMask.
    EXPECT_EQ(drawer.AlignedBlt({0, 0, 5, 5}, mask, {0, 0, 3, 3}, 1 | 8, MColor(7, 0, 0, 255), MColorOp::Copy,
                                {-1, -1}),
              (MRectT<int>{0, 0, 3, 3}));
    // Flags 1 and 8 keep the 4 x 4 mask at the top left, and the rest of the 6 x 6 target must
    // stay black.
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Rows({
                                           "7 7 7 7 . .",
                                           "7 7 7 7 . .",
                                           "7 7 7 7 . .",
                                           "7 7 7 7 . .",
                                           ". . . . . .",
                                           ". . . . . .",
                                       }));
    RecordingDrawer d;
    // A 2 x 2 target is too small for the mask, so it has to shrink. The recorder then sees an
    // ordinary StretchBlt with no colour argument, at opacity 255 and with the caller's operation.
    d.AlignedBlt({0, 0, 1, 1}, mask, {0, 0, 3, 3}, 0, MColor(7, 0, 0, 255), MColorOp::Add, {-1, -1});
    EXPECT_EQ(d.Calls, (Calls{"StretchBlt 0,0,1,1 0,0,3,3 o255 op15"}));
}

} // namespace
