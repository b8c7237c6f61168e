/*
 * Draws shapes on small bitmaps and checks the pixels, so paint that is missing, repeated or
 * outside the clip shows up. Tests of MDrawerToMBitmap pass the operation as a runtime value and
 * read the bitmap back, often as a text grid. Two tests call the MBitmap templates directly with
 * RecordingOp, which logs each visit in order. Rectangles include both corner pixels, and a clip
 * must be set before the drawing call it is to limit.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MBitmap.h"
#include "graphics/MBitmap_Lines.h"
#include "graphics/MBitmap_Rectangles.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each paint with Add raises red by 1, so a digit in the grid is the number of times that pixel
// was painted.
const MColor kRed1(1, 0, 0, 255);

// Paints one outline on a fresh 12 x 12 bitmap and returns its grid. The default clip covers the
// whole bitmap, since its last column and row, 11, are included.
std::string Outline(MRectT<int> rect, MColorOp::Enum op = MColorOp::Add, MRectT<int> clip = {0, 0, 11, 11})
{
    MBitmap bitmap = ChannelGrid::Filled(12, 12, kBlack);
    bitmap.SetClipRect(clip);
    MDrawerToMBitmap(&bitmap).Rectangle(rect, kRed1, op);
    return ChannelGrid::Of(bitmap);
}

TEST(MDrawerToMBitmap, RectangleOutlinesEachEdgeOnceAndThinShapesTwice)
{
    const std::string box = ChannelGrid::Rows({
        ". . . . . . . . . . . .",
        ". . . . . . . . . . . .",
        ". . . . . . . . . . . .",
        ". . 1 1 1 1 1 . . . . .",
        ". . 1 . . . 1 . . . . .",
        ". . 1 1 1 1 1 . . . . .",
        ". . . . . . . . . . . .",
        ". . . . . . . . . . . .",
        ". . . . . . . . . . . .",
        ". . . . . . . . . . . .",
        ". . . . . . . . . . . .",
        ". . . . . . . . . . . .",
    });
    EXPECT_EQ(Outline({2, 3, 6, 5}), box);
    EXPECT_EQ(Outline({6, 5, 2, 3}), box);
    EXPECT_EQ(Outline({2, 5, 6, 3}), box);
    // One row is the top and the bottom edge; one column has both sides between its ends.
    EXPECT_EQ(Outline({2, 1, 4, 1}), ChannelGrid::Rows({
                                         ". . . . . . . . . . . .",
                                         ". . 2 2 2 . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                     }));
    EXPECT_EQ(Outline({1, 1, 1, 4}), ChannelGrid::Rows({
                                         ". . . . . . . . . . . .",
                                         ". 1 . . . . . . . . . .",
                                         ". 2 . . . . . . . . . .",
                                         ". 2 . . . . . . . . . .",
                                         ". 1 . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                         ". . . . . . . . . . . .",
                                     }));
    // Edges outside the clip are skipped whole; the left side at -2 too.
    EXPECT_EQ(Outline({1, 1, 10, 10}, MColorOp::Add, {3, 2, 8, 7}), Outline({0, 0, 0, 0}, MColorOp::None));
    EXPECT_EQ(Outline({-2, 3, 6, 5}), ChannelGrid::Rows({
                                          ". . . . . . . . . . . .",
                                          ". . . . . . . . . . . .",
                                          ". . . . . . . . . . . .",
                                          "1 1 1 1 1 1 1 . . . . .",
                                          ". . . . . . 1 . . . . .",
                                          "1 1 1 1 1 1 1 . . . . .",
                                          ". . . . . . . . . . . .",
                                          ". . . . . . . . . . . .",
                                          ". . . . . . . . . . . .",
                                          ". . . . . . . . . . . .",
                                          ". . . . . . . . . . . .",
                                          ". . . . . . . . . . . .",
                                      }));
}

// An operator that paints nothing and records where the template applied it, in order.
struct RecordingOp
{
    MColor color;
    // Must be the bitmap being drawn on: Paint subtracts its pixel pointer, which is defined only
    // within one array.
    const MBitmap* bitmap;
    std::string* visits;
    // Leaves the pixel as it is, so the log depends on positions and coverages alone.
    void Paint(MColor& pixel, unsigned coverage) const
    {
        // Counts pixels from the start of the bitmap, with rows following each other without a
        // gap. At width 8, index 10 is (2,1).
        const auto index = &pixel - bitmap->GetPixels();
        *visits += "(" + std::to_string(index % bitmap->GetWidth()) + "," +
                   std::to_string(index / bitmap->GetWidth()) + ")" + std::to_string(coverage) + " ";
    }
};

std::string VisitsOfRectangle(MRectT<int> rect)
{
    MBitmap bitmap = ChannelGrid::Filled(8, 8, kBlack);
    std::string visits;
    bitmap.Rectangle(rect, RecordingOp{kRed1, &bitmap, &visits});
    return visits;
}

TEST(MBitmapRectangle, VisitsTopBottomLeftRightAndThinShapesTwice)
{
    EXPECT_EQ(VisitsOfRectangle({1, 1, 3, 3}),
              "(1,1)255 (2,1)255 (3,1)255 (1,3)255 (2,3)255 (3,3)255 (1,2)255 (3,2)255 ");
    // With one row there is nothing between top and bottom, so the sides add no visits and the two
    // edges cross the same three pixels in turn.
    EXPECT_EQ(VisitsOfRectangle({2, 4, 4, 4}), "(2,4)255 (3,4)255 (4,4)255 (2,4)255 (3,4)255 (4,4)255 ");
    // This case fixes the order of the sides: (2,2) (2,3) (2,2) (2,3) means that the whole left
    // side comes before the right. Alternating by row would give (2,2) (2,2) (2,3) (2,3).
    EXPECT_EQ(VisitsOfRectangle({2, 1, 2, 4}), "(2,1)255 (2,4)255 (2,2)255 (2,3)255 (2,2)255 (2,3)255 ");
    EXPECT_EQ(VisitsOfRectangle({5, 5, 5, 6}), "(5,5)255 (5,6)255 ");
    EXPECT_EQ(VisitsOfRectangle({6, 6, 6, 6}), "(6,6)255 (6,6)255 ");
}

TEST(MBitmapLineF, TheTemplateVisitsSamplesInWalkOrder)
{
    MBitmap bitmap = ChannelGrid::Filled(8, 8, kBlack);
    std::string visits;
    // The start pixel comes first at full coverage. Each later sample is spread over a 2 x 2
    // block, bottom right pixel first: 127 + 53 + 53 + 22 = 255, then 43 + 62 + 61 + 88 = 254.
    // Blocks overlap, so (2,2) and (3,3) are visited twice.
    bitmap.LineF({2, 2}, {4, 4}, RecordingOp{kRed1, &bitmap, &visits});
    EXPECT_EQ(visits, "(2,2)255 (3,3)127 (3,2)53 (2,3)53 (2,2)22 (4,4)43 (4,3)62 (3,4)61 (3,3)88 ");
}

TEST(MDrawerToMBitmap, RectangleSinglePixelIsPaintedTwice)
{
    MBitmap bitmap = ChannelGrid::Filled(3, 3, MColor(10, 20, 30, 255));
    MDrawerToMBitmap drawer(&bitmap);
    drawer.Rectangle({1, 1, 1, 1}, kRed1, MColorOp::Add);
    EXPECT_EQ(bitmap.GetRow(1)[1], MColor(12, 20, 30, 255));
    drawer.Rectangle({0, 0, 2, 0}, MColor(0, 0, 0, 255), MColorOp::Invert); // twice: restored
    EXPECT_EQ(bitmap.GetRow(0)[2], MColor(10, 20, 30, 255));
    drawer.Rectangle({0, 0, 2, 2}, MColor(7, 8, 9, 40), MColorOp::Copy);
    EXPECT_EQ(bitmap.GetRow(2)[0], MColor(7, 8, 9, 40));
}

TEST(MDrawerToMBitmap, OperationsOutsideTheRangeDrawNothing)
{
    // Operation numbers run from 1 to MColorOp::Count, and each value here must fall outside that
    // range. If a new operation takes number 27, this list has to change.
    for (int op : {0, 27, -1, 1 << 30}) {
        MBitmap bitmap = ChannelGrid::Filled(4, 4, kBlack);
        const std::string before = ChannelGrid::Of(bitmap);
        MDrawerToMBitmap drawer(&bitmap);
        const auto e = static_cast<MColorOp::Enum>(op);
        drawer.Rectangle({0, 0, 3, 3}, kRed1, e);
        drawer.FillRectangle({0, 0, 3, 3}, kRed1, e);
        drawer.FillRectangleGradient({0, 0, 3, 3}, kRed1, kRed1, MOrientation::Horizontal, e);
        drawer.Line({0, 0}, {3, 3}, {kRed1, 1, e});
        drawer.LineF({0, 0}, {3, 3}, {kRed1, 1, e});
        drawer.BitBlt({0, 0, 3, 3}, bitmap, {0, 0}, 255, e);
        drawer.PatBltFromRect({0, 0, 3, 3}, bitmap, {0, 0, 1, 1}, 255, e);
        EXPECT_EQ(ChannelGrid::Of(bitmap), before) << op;
        EXPECT_EQ(ChannelGrid::Of(bitmap, ChannelGrid::Alpha),
                  ChannelGrid::Of(ChannelGrid::Filled(4, 4, kBlack), ChannelGrid::Alpha));
    }
}

TEST(MDrawerToMBitmap, FillRectangleFillsTheClippedOverlapOnce)
{
    MBitmap bitmap = ChannelGrid::Filled(6, 4, kBlack);
    bitmap.SetClipRect({1, 1, 5, 2});
    MDrawerToMBitmap drawer(&bitmap);
    // Ordered and clipped, this covers columns 1 to 4 of rows 1 and 2. The next fill covers
    // columns 3 to 5 there, so columns 3 and 4 reach 20 and column 5 stays at 10.
    drawer.FillRectangle({4, 3, 0, 0}, MColor(10, 0, 0, 255), MColorOp::Add);
    drawer.FillRectangle({3, 0, 9, 9}, MColor(10, 0, 0, 255), MColorOp::Add);
    EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Rows({
                                           ".  .  .  .  .  .",
                                           ". 10 10 20 20 10",
                                           ". 10 10 20 20 10",
                                           ".  .  .  .  .  .",
                                       }));
}

struct FillCase
{
    MColorOp::Enum op;
    MColor colour;
    MColor expected;
    bool changed;
};

TEST(MDrawerToMBitmap, OpaqueFillsWriteAllFourBytesAndMarkTheBitmapChanged)
{
    // The flag does not simply follow the pixels: the second and fourth cases alter the zeroed
    // bitmap and still expect false. Alpha 255 stores the colour whole, while alpha 254 blends,
    // giving red 253 and leaving the alpha byte at 0.
    const FillCase cases[] = {
        {MColorOp::AlphaBlend, {255, 0, 0, 255}, {255, 0, 0, 255}, true},
        {MColorOp::AlphaBlend, {255, 0, 0, 254}, {253, 0, 0, 0}, false},
        {MColorOp::Copy, {9, 8, 7, 0}, {9, 8, 7, 0}, true},
        {MColorOp::Overlay, {9, 8, 7, 0}, {9, 8, 7, 0}, false},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(MColorOp::Names[c.op]);
        MBitmap bitmap = ChannelGrid::Filled(2, 2, MColor(0, 0, 0, 0));
        // Creating and filling the bitmap may already have set the flag, so it is cleared right
        // before the call under test.
        bitmap.ClearChanged();
        MDrawerToMBitmap(&bitmap).FillRectangle({0, 0, 1, 1}, c.colour, c.op);
        EXPECT_EQ(bitmap.GetRow(1)[1], c.expected);
        EXPECT_EQ(bitmap.IsChanged(), c.changed);
    }
}

// Every operation's fill gives what its rule gives pixel by pixel.
TEST(MDrawerToMBitmap, FillRectangleAppliesEachRuleAtFullCoverage)
{
    // The fixed seed repeats the same values on each run. An extra draw from the generator would
    // shift all later pixels and colours.
    std::mt19937 random(7);
    MBitmap start(MVector2DT<int>{9, 3});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            start.GetRow(y)[x] = MColor::FromValue(static_cast<uint32_t>(random()));
    for (int op = 1; op <= MColorOp::Count; ++op) {
        SCOPED_TRACE(MColorOp::Names[op]);
        const MColor colour = MColor::FromValue(static_cast<uint32_t>(random()));
        MBitmap bitmap(start);
        // Columns 0 and 8 lie outside the rectangle and stay as in start, so a fill one pixel too
        // wide fails the comparison.
        MDrawerToMBitmap(&bitmap).FillRectangle({1, 0, 7, 2}, colour, static_cast<MColorOp::Enum>(op));
        MBitmap expected(start);
        // Dispatch turns the number into an operation object. The generic lambda paints with it
        // one pixel at a time, which gives the reference for the drawer's fill.
        MColorOp::Dispatch(op, colour, [&](auto o) {
            for (int y = 0; y < 3; ++y)
                for (int x = 1; x <= 7; ++x)
                    o.Paint(expected.GetRow(y)[x], 255);
        });
        for (auto channel : {ChannelGrid::Red, ChannelGrid::Green, ChannelGrid::Blue, ChannelGrid::Alpha})
            EXPECT_EQ(ChannelGrid::Of(bitmap, channel), ChannelGrid::Of(expected, channel));
    }
}

TEST(MDrawerToMBitmap, GradientStripsRunFromTheFirstColourAtTheRectanglesOwnEdge)
{
    MBitmap wide = ChannelGrid::Filled(256, 1, kBlack);
    MDrawerToMBitmap(&wide).FillRectangleGradient({0, 0, 255, 0}, MColor(0, 0, 0, 255),
                                                  MColor(255, 255, 255, 255), MOrientation::Horizontal,
                                                  MColorOp::Copy);
    EXPECT_EQ(wide.GetRow(0)[0], MColor(0, 0, 0, 255));
    // Just past the middle the channels come to 127, and alpha drops to 254 although both ends
    // have 255. The ends themselves must come out exact.
    EXPECT_EQ(wide.GetRow(0)[128], MColor(127, 127, 127, 254));
    EXPECT_EQ(wide.GetRow(0)[255], MColor(255, 255, 255, 255));

    const MColor first(10, 0, 0, 255);
    const MColor second(200, 0, 0, 255);
    MBitmap bitmap = ChannelGrid::Filled(4, 5, kBlack);
    bitmap.SetClipRect({0, 1, 3, 4});
    MDrawerToMBitmap drawer(&bitmap);
    // Ordering the corners puts the first colour at the top. Measured from row 0, rows 1 to 3
    // would be exactly 57.5, 105 and 152.5; the stored values fall slightly below. Counting from
    // the clip's edge would put 10 in row 1.
    drawer.FillRectangleGradient({0, 4, 0, 0}, first, second, MOrientation::Vertical,
                                 MColorOp::Copy); // reversed
    drawer.FillRectangleGradient({1, 1, 2, 1}, first, second, MOrientation::Horizontal, MColorOp::Copy);
    // A single pixel has no distance between two ends, so it takes the first colour.
    drawer.FillRectangleGradient({3, 3, 3, 3}, first, second, MOrientation::Horizontal, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Rows({
                                           ".   .   .  .", // clipped: the weights still count from row 0
                                           "56  10 200 .",
                                           "104 .   .  .",
                                           "151 .   . 10",
                                           "200 .   .  .",
                                       }));
}

} // namespace
