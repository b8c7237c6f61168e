/*
 * Checks that a drawer placed over another drawer hands its calls up with its origin added to the
 * destination, and that MClipRect narrows and restores a drawer's clip. Most tests put a
 * RecordingDrawer at the bottom, which turns drawing calls into text in Calls and exposes its Clip
 * and State, so results are compared as strings or plain values. Expected strings therefore depend
 * on the recorder's format, including the numeric values of the enums. One test draws through
 * MDrawerToMBitmap instead and compares real pixels.
 */
#include "graphics/MDrawer.h"

#include "graphics/MClipRect.h"
#include "graphics/MDrawerToMBitmap.h"
#include "kernel/MException.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const MColor kDarkRed(200, 0, 0, 255);
const MLineParams kLine{MColor(1, 1, 1, 255), 3, MColorOp::Add};

// One row of the forwarding table. The call receives the sub-area plus an empty bitmap and mask to
// pass as sources, and expected is the single line the parent must have recorded.
struct ForwardCase
{
    std::function<void(MDrawer&, MBitmap&, MAlphaMask&)> call;
    std::string expected;
};

// With the usual rectangle {1, 2, 3, 4} the parent must see 1+10, 2+20, 3+10, 4+20, which is
// 11,22,13,24. Both corners move, so the size stays the same. Source rectangles such as {5, 6, 7,
// 8} must come through as given, because they address the bitmap and not the drawer.
TEST(MDrawer, SubAreaMovesEveryDestinationByItsOriginAndNothingElse)
{
    // Origin (10, 20): destinations move, sources, colours, radii, angles and parameters do not.
    const std::vector<ForwardCase> cases = {
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             d.PatBltFromRect({1, 2, 3, 4}, b, {5, 6, 7, 8}, 9, MColorOp::Add);
         },
         "PatBltFromRect 11,22,13,24 5,6,7,8 o9 op15"},
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             d.BitBlt({1, 2, 3, 4}, b, {5, 6}, 7, MColorOp::Copy);
         },
         "BitBlt 11,22,13,24 5,6 o7 op12"},
        {[](MDrawer& d, MBitmap&, MAlphaMask& m) {
             d.AlphaMask({1, 2, 3, 4}, m, {5, 6}, kDarkRed, MColorOp::Add);
         },
         "AlphaMask 11,22,13,24 5,6 #200.0.0.255 op15"},
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             d.StretchBlt({1, 2, 3, 4}, b, {5, 6, 7, 8}, 9, MColorOp::Add);
         },
         "StretchBlt 11,22,13,24 5,6,7,8 o9 op15"},
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             d.StretchBltF({1.25, 2.5, 3.75, 4.125}, b, {5, 6, 7, 8}, 9, MColorOp::Add);
         },
         "StretchBltF 11.25,22.5,13.75,24.125 5,6,7,8 o9 op15"},
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             // BitBltImage has no record of its own: the bitmap form must arrive at the parent as
             // BitBlt, and the mask form in the next case as AlphaMask.
             d.BitBltImage({1, 2, 3, 4}, b, {5, 6}, 7, MColorOp::Copy);
         },
         "BitBlt 11,22,13,24 5,6 o7 op12"},
        {[](MDrawer& d, MBitmap&, MAlphaMask& m) {
             d.BitBltImage({1, 2, 3, 4}, m, {5, 6}, kDarkRed, MColorOp::Add);
         },
         "AlphaMask 11,22,13,24 5,6 #200.0.0.255 op15"},
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             d.StretchBltH({1, 2, 3, 4}, b, {5, 6, 7, 8}, 9, MColorOp::Add);
         },
         "StretchBltH 11,22,13,24 5,6,7,8 o9 op15"},
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             d.StretchBltV({1, 2, 3, 4}, b, {5, 6, 7, 8}, 9, MColorOp::Add);
         },
         "StretchBltV 11,22,13,24 5,6,7,8 o9 op15"},
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             d.RotatedBlt({1, 2, 3, 4}, b, {5, 6, 7, 8}, 0.5f, 9, MColorOp::Add);
         },
         "RotatedBlt 11,22,13,24 5,6,7,8 0.5 o9 op15"},
        {[](MDrawer& d, MBitmap& b, MAlphaMask&) {
             d.StretchBltArc({1, 2, 3, 4}, b, {5, 6, 7, 8}, 0.25, 1.5, 9, MColorOp::Add);
         },
         "StretchBltArc 11,22,13,24 5,6,7,8 0.25 1.5 o9 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.LineTo({1, 2}, kLine);
         },
         "LineTo 11,22 #1.1.1.255 w3 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.Line({1, 2}, {3, 4}, kLine);
         },
         "Line 11,22 13,24 #1.1.1.255 w3 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.LineToF({1.5, 2.25}, kLine);
         },
         "LineToF 11.5,22.25 #1.1.1.255 w3 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             // Both ends move, negative ones too: -3+10 = 7 and -4+20 = 16.
             d.LineF({1.5, 2.25}, {-3, -4}, kLine);
         },
         "LineF 11.5,22.25 7,16 #1.1.1.255 w3 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) { d.LineFinish(); }, "LineFinish"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.Rectangle({1, 2, 3, 4}, kDarkRed, MColorOp::Add);
         },
         "Rectangle 11,22,13,24 #200.0.0.255 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.FillRectangle({0, 0, 4, 4}, kDarkRed, MColorOp::AlphaBlend);
         },
         "FillRectangle 10,20,14,24 #200.0.0.255 op1"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.FillRectangleGradient({1, 2, 3, 4}, kDarkRed, MColor(), MOrientation::Vertical, MColorOp::Add);
         },
         "FillRectangleGradient 11,22,13,24 #200.0.0.255 #0.0.0.0 2 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.RoundRectangle({1, 2, 3, 4}, 5, kDarkRed, MColorOp::Add);
         },
         "RoundRectangle 11,22,13,24 5 #200.0.0.255 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.FillRoundRectangle({1, 2, 3, 4}, 5, kDarkRed, MColorOp::Add);
         },
         "FillRoundRectangle 11,22,13,24 5 #200.0.0.255 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.Circle({1, 2}, 5, kDarkRed, MColorOp::Add);
         },
         "Circle 11,22 5 #200.0.0.255 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             // The clip in this record is in the parent's coordinates: 0,0,99,79 is the whole 100
             // x 80 recorder. Seen from the sub-area it would read -10,-20,89,59, so a clip passed
             // up without being moved back would fail here.
             d.FillCircle({1, 2}, 5, kDarkRed, MColorOp::Add);
         },
         "FillCircle 11,22 5 #200.0.0.255 op15 clip 0,0,99,79"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.FillTriangle({1, 2}, {3, 4}, {-5, -6}, kDarkRed, MColorOp::Add);
         },
         "FillTriangle 11,22 13,24 5,14 #200.0.0.255 op15"},
        {[](MDrawer& d, MBitmap&, MAlphaMask&) {
             d.SetPixel({1, 2}, kDarkRed);
         },
         "SetPixel 11,22 #200.0.0.255"},
    };
    for (const ForwardCase& c : cases) {
        // A fresh recorder for each case keeps the count below meaningful: one call on the
        // sub-area must give exactly one call on the parent.
        RecordingDrawer back;
        MDrawer area(&back, {10, 20});
        MBitmap bitmap;
        MAlphaMask mask;
        c.call(area, bitmap, mask);
        // This has to be an ASSERT, since Calls[0] on an empty vector is undefined. A failure ends
        // the whole test, so later cases in the table do not run.
        ASSERT_EQ(back.Calls.size(), 1u) << c.expected;
        EXPECT_EQ(back.Calls[0], c.expected);
    }
}

// The points of a polygon must reach the parent untouched, and the origin goes into the offset
// argument instead: {1, 1} becomes +11,21 and {-1, 0} becomes +9,20. Moving the points as well
// would shift the shape twice.
TEST(MDrawer, PolygonCallsMoveOnlyTheirOffset)
{
    RecordingDrawer back;
    MDrawer area(&back, {10, 20});
    MPolygonT<MVector2DT<int>> points{{1, 2}, {3, 4}};
    MPolygonT<MVector2DT<double>> curve{{0.5, 1}, {2, 3.25}};
    MPolygonT<MVector2DT<double>> lower{{0.5, 5}, {2, 6}};
    // The record of PaintHorizontalGraph shows the second of these two colours, #0.9.0.255.
    MGraphColorsConstant colours(kDarkRed, MColor(0, 9, 0, 255));
    area.PolyLine(points, kLine, {1, 1});
    area.PolyLineF(curve, kLine, {0, 0});
    area.FillPolygon(points, kDarkRed, MColorOp::Add, {-1, 0});
    area.FillPolygonF(curve, kDarkRed, MColorOp::Add, {0, 0});
    area.PaintHorizontalPolyLine(curve, kLine, {0, 0});
    area.PaintHorizontalGraph(curve, 7, colours, MColorOp::Add, {0, 0});
    area.PaintHorizontalIntervalGraph(curve, lower, kDarkRed, MColorOp::Add, {0, 0});
    EXPECT_EQ(back.Calls,
              (std::vector<std::string>{
                  "PolyLine [1,2 3,4] #1.1.1.255 w3 op15 +11,21",
                  "PolyLineF [0.5,1 2,3.25] #1.1.1.255 w3 op15 +10,20",
                  "FillPolygon [1,2 3,4] #200.0.0.255 op15 +9,20",
                  "FillPolygonF [0.5,1 2,3.25] #200.0.0.255 op15 +10,20",
                  "PaintHorizontalPolyLine [0.5,1 2,3.25] #1.1.1.255 w3 op15 +10,20",
                  "PaintHorizontalGraph [0.5,1 2,3.25] 7 #0.9.0.255 op15 +10,20",
                  "PaintHorizontalIntervalGraph [0.5,1 2,3.25] [0.5,5 2,6] #200.0.0.255 op15 +10,20",
              }));
}

// Each origin moves a different axis, so a lost or doubled one shows at once: x is 1+0+5 = 6 and y
// is 1+7+0 = 8, while adding the outer origin twice would give 11. The size shrinks through both
// levels in the same way, to 100-5 = 95 by 80-7 = 73.
TEST(MDrawer, NestedSubAreasAddEachOriginOnce)
{
    RecordingDrawer back;
    MDrawer outer(&back, {5, 0});
    MDrawer inner(&outer, {0, 7});
    MBitmap bitmap;
    inner.FillRectangle({1, 1, 2, 2}, kDarkRed, MColorOp::Copy);
    inner.StretchBltF({0.5, 0.5, 1.5, 1.5}, bitmap, {0, 0, 1, 1}, 255, MColorOp::Copy);
    EXPECT_EQ(back.Calls, (std::vector<std::string>{"FillRectangle 6,8,7,9 #200.0.0.255 op12",
                                                    "StretchBltF 5.5,7.5,6.5,8.5 0,0,1,1 o255 op12"}));
    EXPECT_EQ(inner.GetWidth(), 95);
    EXPECT_EQ(inner.GetHeight(), 73);
}

TEST(MDrawer, SubAreaClipIsTheParentsLessTheOrigin)
{
    RecordingDrawer back;
    // The clip is deliberately taller than the recorder's 80 rows. The bottom edge must come from
    // it, 99-20 = 79, and not from the height, which would give 59.
    back.Clip = {0, 0, 99, 99};
    MDrawer area(&back, {10, 20});
    EXPECT_EQ(area.GetClipRect(), (MRectT<int>{-10, -20, 89, 79}));
    // Setting goes the other way and adds the origin, so reading the clip back through the
    // sub-area returns the same rectangle that was set.
    area.SetClipRect({0, 0, 4, 4});
    EXPECT_EQ(back.Clip, (MRectT<int>{10, 20, 14, 24}));
    EXPECT_EQ(area.GetClipRect(), (MRectT<int>{0, 0, 4, 4}));
}

TEST(MDrawer, SizeIsStoredOrTheParentsLessTheOrigin)
{
    RecordingDrawer back; // 100 x 80
    MDrawer open(&back, {10, 20});
    EXPECT_EQ(open.GetWidth(), 90);
    EXPECT_EQ(open.GetHeight(), 60);
    // A size given to the constructor is reported as it stands. 300 is wider than the parent, so
    // the test would notice any clamping or subtraction of the origin.
    MDrawer fixed(&back, {10, 20}, {300, 7});
    EXPECT_EQ(fixed.GetWidth(), 300);
    EXPECT_EQ(fixed.GetHeight(), 7);
}

TEST(MDrawer, StyleQueriesPassUnchangedAndNeedADrawerThatCanAnswer)
{
    RecordingDrawer back;
    MDrawer area(&back, {10, 20});
    // Addresses are compared, so the reference must lead to the parent's own object and not to a
    // copy.
    EXPECT_EQ(&area.GetIcon(MStdIcon::Help), &back.Icon);
    EXPECT_EQ(&area.GetBitmap(MStdBitmap::Question), &back.Bitmap);
    EXPECT_EQ(area.GetColor(MStdColor::Green), MColor(1, 2, 3, 4));
    EXPECT_EQ(area.AdjustColor(kDarkRed), kDarkRed);
    EXPECT_EQ(area.GetMetrics(MStyleMetrics::LabelSpace), 1007);
    // The recorder answers 10 for X and 15 for Y to the same argument, so mixing up the two
    // conversions would be caught.
    EXPECT_EQ(area.ConvertStandardX(5), 10);
    EXPECT_EQ(area.ConvertStandardY(5), 15);
    area.SetControlState(MControlState::Hot);
    EXPECT_EQ(back.State, MControlState::Hot);
    EXPECT_EQ(area.GetControlState(), MControlState::Hot);
    // Exactly these four queries leave a record. The metrics, conversion and control state calls
    // above are checked by their results instead.
    EXPECT_EQ(back.Calls, (std::vector<std::string>{"GetIcon 30", "GetBitmap 3", "GetColor 3",
                                                    "AdjustColor #200.0.0.255"}));

    // A drawer with nobody above it has no style to ask.
    MDrawer alone;
    EXPECT_THROW(alone.GetColor(MStdColor::Text), MException);
    EXPECT_THROW(alone.GetMetrics(MStyleMetrics::LabelSpace), MException);
    EXPECT_THROW(alone.GetControlState(), MException);
    // A drawer onto a bitmap is the end of the chain too, so a style query on it throws in the
    // same way.
    MDrawerToMBitmap software;
    EXPECT_THROW(software.GetIcon(MStdIcon::Left), MException);
}

// Drawing without a parent is quietly dropped, in contrast to the style queries, which throw. The
// clip set here is dropped as well, so reading it afterwards still gives an empty rectangle and
// not 0,0,1,1.
TEST(MDrawer, WithoutAParentNothingIsDrawnAndTheClipIsEmpty)
{
    MDrawer alone;
    MBitmap bitmap(ChannelGrid::Filled(2, 2, kDarkRed));
    alone.FillRectangle({0, 0, 1, 1}, kDarkRed, MColorOp::Copy);
    alone.BitBlt({0, 0, 1, 1}, bitmap, {0, 0}, 255, MColorOp::Copy);
    alone.SetClipRect({0, 0, 1, 1});
    EXPECT_TRUE(alone.GetClipRect().IsEmpty());
    EXPECT_EQ(alone.GetWidth(), 0);
    EXPECT_EQ(alone.GetHeight(), 0);
}

TEST(MDrawer, SubAreaOverTheSoftwareDrawerFillsTheMovedPixels)
{
    MBitmap bitmap = ChannelGrid::Filled(8, 6, MColor(0, 0, 0, 255));
    MDrawerToMBitmap back(&bitmap);
    MDrawer area(&back, {3, 2});
    // Edges are inclusive: {0, 0, 1, 2} moved by (3, 2) covers columns 3 to 4 and rows 2 to 4, two
    // by three pixels.
    area.FillRectangle({0, 0, 1, 2}, MColor(7, 0, 0, 255), MColorOp::Copy);
    // Clipping is the back end's: the sub-area's own size does not clip.
    MDrawer small(&back, {6, 4}, {1, 1});
    // Moved by (6, 4) this reaches column 11 and row 9. The 8 x 6 bitmap cuts it to columns 6 to 7
    // and rows 4 to 5, still more than the declared 1 x 1.
    small.FillRectangle({0, 0, 5, 5}, MColor(9, 0, 0, 255), MColorOp::Copy);
    // None draws nothing on the software drawer.
    area.FillRectangle({0, 0, 4, 3}, MColor(5, 0, 0, 255), MColorOp::None);
    EXPECT_EQ(ChannelGrid::Of(bitmap), ChannelGrid::Rows({
                                           ". . . . . . . .",
                                           ". . . . . . . .",
                                           ". . . 7 7 . . .",
                                           ". . . 7 7 . . .",
                                           ". . . 7 7 . 9 9",
                                           ". . . . . . 9 9",
                                       }));
}

// The last argument chooses the mode: 1 intersects with the saved clip, 0 takes the rectangle as
// given, even beyond the saved clip. {-5, 2, 3, 4} against the saved 0,0,9,9 gives 0,2,3,4;
// against the current 5,5,9,9 it would have been empty.
TEST(MClipRect, IntersectsSetsAndRestoresTheSavedClip)
{
    RecordingDrawer back;
    back.Clip = {0, 0, 9, 9};
    {
        MClipRect clip(back, {5, 5, 20, 20}, 1);
        EXPECT_FALSE(clip.IsEmpty());
        EXPECT_EQ(back.Clip, (MRectT<int>{5, 5, 9, 9}));
        // Each Set intersects with the clip saved at construction, not the current one.
        clip.Set({-5, 2, 3, 4}, 1);
        EXPECT_EQ(back.Clip, (MRectT<int>{0, 2, 3, 4}));
        clip.Set({8, 8, 30, 30}, 0);
        EXPECT_EQ(back.Clip, (MRectT<int>{8, 8, 30, 30}));
        // An empty result changes nothing but the flag; the restore stays pending.
        clip.Set({20, 20, 30, 30}, 1);
        EXPECT_TRUE(clip.IsEmpty());
        EXPECT_EQ(back.Clip, (MRectT<int>{8, 8, 30, 30}));
    }
    // The inner block exists to end the lifetime of the MClipRect, whose destructor puts back the
    // clip found at construction, however many times Set ran.
    EXPECT_EQ(back.Clip, (MRectT<int>{0, 0, 9, 9}));
}

TEST(MClipRect, ADisjointRectangleLeavesTheClipAndRestoresNothing)
{
    RecordingDrawer back;
    back.Clip = {0, 0, 9, 9};
    {
        // Columns 20 to 30 share nothing with 0 to 9, so the constructor only raises the empty
        // flag. Callers have to ask IsEmpty, because the drawer's clip is still the old, non-empty
        // one.
        MClipRect clip(back, {20, 0, 30, 9}, 1);
        EXPECT_TRUE(clip.IsEmpty());
    }
    EXPECT_EQ(back.Clip, (MRectT<int>{0, 0, 9, 9}));
    EXPECT_TRUE(back.Calls.empty());
}

} // namespace
