// The OpenGL drawer on a real context (Mesa's llvmpipe under Xvfb): its frame, the scissor box of
// the clip rectangle, the blend function of each colour operation, single pixels, and the
// rectangles, lines and round shapes drawn pixel by pixel into a 64 x 64 frame.

#include "platform/opengl/MDrawerOpenGL.h"

#include "graphics/MGraphColors.h"
#include "graphics/MPolygon.h"
#include "gui/core/MControl.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/opengl/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Draws through an MDrawerOpenGL into the back buffer of the shared context and compares the
// pixels read back, or OpenGL's own state, with values worked out by hand. DrawerFrame starts a
// frame before its tests, and GLTestContext::Read turns OpenGL's bottom-up rows round, so row 0 in
// the expectations is the top one. The context and its recorded errors outlive a single test, so
// the fixture empties the errors before and expects none after. Rectangles have inclusive corners
// throughout: {0, 0, 3, 3} is 4 x 4 pixels.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by its unmangled name, hence the C linkage, and reads the
    // returned text as its suppression list.
    return kOpenGLLeakSuppressions;
}

namespace {
class DrawerFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, so nothing below touches OpenGL; GoogleTest then leaves out
        // the test body but still runs TearDown.
        REQUIRE_GL_CONTEXT();
        // Errors an earlier test left behind would otherwise be reported by this test's TearDown.
        GLTestContext::TakeErrors();
        // The tests count on this call for a background of opaque black: they compare undrawn
        // pixels with (0, 0, 0, 255).
        drawer.StartPainting({GLTestContext::kFrameSize, GLTestContext::kFrameSize}, {1.0, 1.0});
    }
    void TearDown() override
    {
        // TearDown runs after a skip as well, and glGetError has no meaning without a current
        // context.
        if (GLTestContext::Get() != nullptr) {
            EXPECT_EQ(GLTestContext::TakeErrors(), "");
        }
    }
    // Pixels differing from black.
    static int Painted(const MBitmap& frame)
    {
        int count = 0;
        for (int y = 0; y < frame.GetHeight(); ++y)
            for (int x = 0; x < frame.GetWidth(); ++x) {
                const MColor c = frame.GetRow(y)[x];
                // Alpha is left out, as an undrawn pixel already has alpha 255.
                count += c.Red != 0 || c.Green != 0 || c.Blue != 0;
            }
        return count;
    }
    static bool Near(MColor a, MColor b, int tolerance)
    {
        // The channels widen to int before the subtraction, so 0 - 255 is -255 and does not wrap.
        // Alpha is not compared, and a difference equal to the tolerance still passes.
        return std::abs(a.Red - b.Red) <= tolerance && std::abs(a.Green - b.Green) <= tolerance &&
               std::abs(a.Blue - b.Blue) <= tolerance;
    }

    MDrawerOpenGL drawer;
};
} // namespace

TEST(MDrawerOpenGLFrame, SizeIsZeroBeforeTheFirstFrameAndAfterClear)
{
    REQUIRE_GL_CONTEXT();
    MDrawerOpenGL drawer;
    EXPECT_EQ(drawer.GetWidth(), 0);
    EXPECT_EQ(drawer.GetHeight(), 0);
    drawer.StartPainting({30, 20}, {1.5, 1.5});
    // The size is in device pixels, 30 x 1.5 = 45 by 20 x 1.5 = 30, while the clip rectangle below
    // stays in logical units with inclusive corners and so ends at 29, 19.
    EXPECT_EQ(drawer.GetWidth(), 45);
    EXPECT_EQ(drawer.GetHeight(), 30);
    EXPECT_EQ(drawer.GetClipRect(), (MRectT<int>{0, 0, 29, 19}));
    drawer.Clear();
    EXPECT_EQ(drawer.GetWidth(), 0);
    EXPECT_EQ(drawer.GetHeight(), 0);
}

TEST(MDrawerOpenGLFrame, ScissorBoxOfTheClipAtScaleOneAndTwo)
{
    REQUIRE_GL_CONTEXT();
    const struct
    {
        double Scale;
        // Left, bottom, width and height as OpenGL reports them, bottom counted from the frame's
        // lower edge. At scale 1 the box's top row is 100 - 58 - 22 = 20, at scale 2 it is 200 -
        // 119 - 41 = 40, the clip's top of 20 doubled. The sides do not simply double: 22 becomes
        // 41.
        int Box[4];
    } cases[] = {{1.0, {10, 58, 22, 22}}, {2.0, {20, 119, 41, 41}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale);
        // A new drawer for each scale, so that no clip state carries over from the case before.
        MDrawerOpenGL drawer;
        drawer.StartPainting({100, 100}, {c.Scale, c.Scale});
        drawer.SetClipRect({10, 20, 30, 40});
        EXPECT_TRUE(drawer.IsClipChanged());
        // Setting the clip only marks it as changed; this call hands it to OpenGL and clears the
        // mark, so the scissor box can be read only afterwards.
        drawer.UpdateBeforeDrawing();
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box[i], c.Box[i]) << i;
        // The same rectangle again changes nothing, so no scissor call follows.
        drawer.SetClipRect({10, 20, 30, 40});
        EXPECT_FALSE(drawer.IsClipChanged());
    }
    // There is no fixture here to check the errors at the end.
    EXPECT_EQ(GLTestContext::TakeErrors(), "");
}

TEST_F(DrawerFrame, AnInactiveWindowOrOneWithAModalChildGetsTheInactiveColourOverIt)
{
    struct OverlayStyle : TestStyle
    {
        MColor GetInactiveColor(MControl*) override { return Inactive; }
        // Read when the overlay is drawn, so each case can change it without installing another
        // style.
        MColor Inactive;
    };
    GuiTestModule gui;
    OverlayStyle style;
    gui.Module.SetDefaultStyle(&style);
    MControl window(gui.Desktop(), "window");
    // A shown modal window the window owns; it goes first, leaving the owner's list.
    MControl dialog(gui.Desktop(), "dialog");
    dialog.Size = {10, 10};
    // The ownership is linked by hand in both directions, the dialog's owner here and the owner's
    // list on the next line.
    dialog.OwnerWindow = &window;
    window.OwnedWindows.Add(&dialog);
    // The drawer keeps this pointer between frames, so one call serves all cases.
    drawer.SetWindow(&window);
    const MColor blue(0, 0, 255, 128);
    const struct
    {
        bool Active, ModalChild;
        // Shade is what the style returns, Expected the result over a black frame. Blue at alpha
        // 128 gives 255 x 128 / 255 = 128; at alpha 0 the shade leaves the frame as it was, though
        // the window is inactive.
        MColor Shade, Expected;
    } cases[] = {
        {true, false, blue, MColor(0, 0, 0)},
        {false, false, blue, MColor(0, 0, 128)},
        {true, true, blue, MColor(0, 0, 128)},
        {false, true, MColor(0, 0, 255, 0), MColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Active) + std::to_string(c.ModalChild));
        drawer.StartPainting({GLTestContext::kFrameSize, GLTestContext::kFrameSize}, {1.0, 1.0});
        // The last control painted leaves its clip; the shade still covers the whole frame.
        drawer.SetClipRect({20, 20, 30, 30});
        window.SetFlag(MControlFlags::Active, c.Active);
        // The dialog stays in the owner's list in every case; its Modal flag alone decides whether
        // it counts.
        dialog.SetFlag(MControlFlags::Modal, c.ModalChild);
        style.Inactive = c.Shade;
        // The overlay is laid on here, so the flags and the colour have to be set before and the
        // frame read after.
        drawer.FinishPainting();
        const MBitmap frame = GLTestContext::Read();
        // The four corners lie outside the clip set above and (30, 30) on its edge, so an overlay
        // cut by that clip would fail at the corners.
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{63, 0}, std::pair{30, 30}, std::pair{0, 63}, std::pair{63, 63}})
            EXPECT_TRUE(Near(frame.GetRow(y)[x], c.Expected, 1))
                << x << "," << y << " " << int(frame.GetRow(y)[x].Blue);
    }
    // The drawer belongs to the fixture and outlives the local window, so it must let go of the
    // pointer first.
    drawer.SetWindow(nullptr);
}

// Every device pixel of the frame lies under the overlay, its last column and row too, whatever
// the scale and whatever clip the last control left.
TEST_F(DrawerFrame, TheInactiveOverlayCoversEveryPixelOfTheFrameAtEveryScale)
{
    struct OverlayStyle : TestStyle
    {
        // An opaque colour makes the expected pixel the same whatever lies under the overlay.
        MColor GetInactiveColor(MControl*) override { return MColor(0, 0, 255, 255); }
    };
    GuiTestModule gui;
    OverlayStyle style;
    gui.Module.SetDefaultStyle(&style);
    MControl window(gui.Desktop(), "window");
    window.SetFlag(MControlFlags::Active, false);
    drawer.SetWindow(&window);
    // Logical sizes whose frames fill the 64 x 64 context, whose rows OpenGL counts from the bottom.
    const struct
    {
        double Scale;
        // The products need not be whole: 51 x 1.25 = 63.75 and 43 x 1.5 = 64.5 must both come out
        // as 64 device pixels.
        int Size;
    } cases[] = {{1.0, 64}, {1.25, 51}, {1.5, 43}, {2.0, 32}, {4.0, 16}, {0.5, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale);
        drawer.StartPainting({c.Size, c.Size}, {c.Scale, c.Scale});
        drawer.SetClipRect({2, 2, 5, 5});
        drawer.FinishPainting();
        const int width = drawer.GetWidth(), height = drawer.GetHeight();
        // These stop the test rather than just fail it, because the loops below index a 64 x 64
        // bitmap with width and height.
        ASSERT_EQ(width, GLTestContext::kFrameSize);
        ASSERT_EQ(height, GLTestContext::kFrameSize);
        const MBitmap frame = GLTestContext::Read();
        // Counting the uncovered pixels gives one failure for each scale instead of up to 4096.
        int bare = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bare += !Near(frame.GetRow(y)[x], MColor(0, 0, 255), 1);
        EXPECT_EQ(bare, 0) << "last column " << frame.GetRow(0)[width - 1].GetString().GetSTDString()
                           << ", last row " << frame.GetRow(height - 1)[0].GetString().GetSTDString();
    }
    drawer.SetWindow(nullptr);
}

TEST_F(DrawerFrame, FilledRectanglesCoverExactlyTheirPixelsAndTheClipReachesOnePixelFurther)
{
    drawer.FillRectangle({5, 7, 2, 3}, MColor(255, 255, 255, 255), MColorOp::Copy); // normalised
    drawer.SetClipRect({20, 20, 25, 25});
    // Asks for the whole frame, so the clip alone limits the blue; the white rectangle lies
    // outside it and must survive.
    drawer.FillRectangle({0, 0, 63, 63}, MColor(0, 0, 255, 255), MColorOp::Copy);
    const MBitmap frame = GLTestContext::Read();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool white = x >= 2 && x <= 5 && y >= 3 && y <= 7;
            // The scissor box reaches one pixel right of and below the clip rectangle.
            const bool blue = x >= 20 && x <= 26 && y >= 20 && y <= 26;
            const MColor expected = white  ? MColor(255, 255, 255)
                                    : blue ? MColor(0, 0, 255)
                                           : MColor(0, 0, 0);
            // No tolerance is needed: both colours are opaque and copied, so no rounding takes
            // place.
            ASSERT_TRUE(Near(frame.GetRow(y)[x], expected, 0)) << x << "," << y;
        }
}

TEST_F(DrawerFrame, EachColourOperationBlendsByItsFunction)
{
    // Over grey 100, the colour (200, 50, 0) at alpha 128.
    const struct
    {
        MColorOp::Enum Op;
        // With a = 128 / 255, red comes out as follows. Blending: 200a + 100(1 - a) = 150. Add:
        // 100 + 200a = 200. Subtract: 100 x (1 - 200 / 255) = 22. Modulate: 100 x 200 / 255 = 78.
        // Invert: 200 x (1 - 100 / 255) = 122. Copy stores 200. The last four take no account of
        // alpha, and None and Screen blend like AlphaBlend.
        MColor Expected;
    } cases[] = {
        {MColorOp::AlphaBlend, MColor(150, 75, 50)}, {MColorOp::None, MColor(150, 75, 50)},
        {MColorOp::Screen, MColor(150, 75, 50)},     {MColorOp::Copy, MColor(200, 50, 0)},
        {MColorOp::Add, MColor(200, 125, 100)},      {MColorOp::Subtract, MColor(22, 80, 100)},
        {MColorOp::Modulate, MColor(78, 20, 0)},     {MColorOp::Invert, MColor(122, 30, 0)},
    };
    int x = 0;
    for (const auto& c : cases) {
        // Each operation gets its own 4 x 4 square on fresh opaque grey; eight of them take 32 of
        // the 64 columns.
        drawer.FillRectangle({x, 0, x + 3, 3}, MColor(100, 100, 100, 255), MColorOp::Copy);
        drawer.FillRectangle({x, 0, x + 3, 3}, MColor(200, 50, 0, 128), c.Op);
        x += 4;
    }
    const MBitmap frame = GLTestContext::Read();
    x = 0;
    for (const auto& c : cases) {
        // Samples a pixel inside the square, with a tolerance of 2 for rounding in the blend.
        EXPECT_TRUE(Near(frame.GetRow(1)[x + 1], c.Expected, 2))
            << c.Op << ": " << int(frame.GetRow(1)[x + 1].Red) << " " << int(frame.GetRow(1)[x + 1].Green)
            << " " << int(frame.GetRow(1)[x + 1].Blue);
        x += 4;
    }
}

TEST_F(DrawerFrame, RadiusZeroCirclesBlendOnePixelWhateverTheOperation)
{
    drawer.Circle({10, 10}, 0, MColor(200, 0, 0, 128), MColorOp::Copy);
    drawer.FillCircle({30, 10}, 0, MColor(200, 0, 0, 128), MColorOp::Copy);
    const MBitmap frame = GLTestContext::Read();
    for (const int cx : {10, 30}) {
        const MColor centre = frame.GetRow(10)[cx];
        // A copy would store 200, whereas blending alpha 128 over black gives about 100 at full
        // coverage.
        EXPECT_GT(centre.Red, 0);
        EXPECT_LT(centre.Red, 150); // blended, not copied
        EXPECT_EQ(frame.GetRow(10)[cx + 2], MColor(0, 0, 0, 255));
    }
}

TEST_F(DrawerFrame, ShapesOfTooFewPointsAndBackwardGradientsDrawNothing)
{
    // Two points are too few for every call below, the polylines included.
    MPolygonT<MVector2DT<int>> two;
    two.Add({1, 1});
    two.Add({40, 40});
    MPolygonT<MVector2DT<double>> twoF;
    twoF.Add({1, 1});
    twoF.Add({40, 40});
    const MColor white(255, 255, 255, 255);
    drawer.PolyLine(two, MLineParams{white, 1, MColorOp::AlphaBlend}, {0, 0});
    drawer.PolyLineF(twoF, MLineParams{white, 3, MColorOp::AlphaBlend}, {0, 0});
    drawer.FillPolygon(two, white, MColorOp::AlphaBlend, {0, 0});
    drawer.FillPolygonF(twoF, white, MColorOp::AlphaBlend, {0, 0});
    drawer.PaintHorizontalPolyLine(twoF, MLineParams{white, 3, MColorOp::AlphaBlend}, {0, 0});
    MGraphColorsConstant colours(white, white);
    drawer.PaintHorizontalGraph(twoF, 50, colours, MColorOp::AlphaBlend, {0, 0});
    drawer.PaintHorizontalIntervalGraph(twoF, twoF, white, MColorOp::AlphaBlend, {0, 0});
    // The left side, 20, lies beyond the right side, 10. Unlike FillRectangle, the gradient does
    // not swap such corners.
    drawer.FillRectangleGradient({20, 5, 10, 9}, white, white, MOrientation::Horizontal, MColorOp::Copy);
    // An end of a strip that was never begun is no OpenGL error.
    drawer.LineFinish();
    // One count at the end covers all the calls, and TearDown checks that they raised no OpenGL
    // error.
    EXPECT_EQ(Painted(GLTestContext::Read()), 0);
}

TEST_F(DrawerFrame, GradientsRunLeftToRightOrTopToBottom)
{
    drawer.FillRectangleGradient({0, 0, 31, 3}, MColor(0, 0, 0, 255), MColor(255, 0, 0, 255),
                                 MOrientation::Horizontal, MColorOp::Copy);
    drawer.FillRectangleGradient({0, 10, 3, 41}, MColor(0, 0, 0, 255), MColor(0, 255, 0, 255),
                                 MOrientation::Vertical, MColorOp::Copy);
    const MBitmap frame = GLTestContext::Read();
    EXPECT_LT(frame.GetRow(1)[0].Red, 10);
    EXPECT_GT(frame.GetRow(1)[31].Red, 245);
    // Colours are taken at pixel centres: column 16 of 32 lies at 16.5 / 32, and 255 x 16.5 / 32
    // is about 132. By the same rule the first column is about 4 and the last about 251, hence the
    // bounds of 10 and 245.
    EXPECT_NEAR(frame.GetRow(1)[16].Red, 132, 6);
    EXPECT_LT(frame.GetRow(10)[1].Green, 10);
    EXPECT_GT(frame.GetRow(41)[1].Green, 245);
}

TEST_F(DrawerFrame, ALineStripOfThreeCallsIsOneConnectedStrip)
{
    const MLineParams params{MColor(255, 255, 255, 255), 1, MColorOp::AlphaBlend};
    // The strip stays open across the calls, each adding a point, until LineFinish ends it.
    drawer.LineTo({4, 4}, params);
    drawer.LineTo({40, 4}, params);
    drawer.LineTo({40, 30}, params);
    drawer.LineFinish();
    const MBitmap frame = GLTestContext::Read();
    EXPECT_GT(frame.GetRow(4)[20].Red, 100);
    EXPECT_GT(frame.GetRow(17)[40].Red, 100);
    EXPECT_EQ(frame.GetRow(17)[20], MColor(0, 0, 0, 255)); // not closed
}

TEST_F(DrawerFrame, RoundRectanglesTakeTheirRadiusFromTheSmallerSide)
{
    // (0, 0, 9, 5) with radius 10: R = (6 - 1) / 2 = 2, drawn from the corner mask of radius 2.
    drawer.FillRoundRectangle({0, 0, 9, 5}, 10, MColor(255, 255, 255, 255), MColorOp::AlphaBlend);
    // A corner mask is twice the radius wide. Radius 3 has width 0 because nothing drawn so far
    // needed it, and asking for it does not build it.
    EXPECT_EQ(drawer.GetCornerMask(2).GetWidth(), 4);
    EXPECT_EQ(drawer.GetCornerMask(3).GetWidth(), 0);
    // Radius 0 and radius 1 fill the plain rectangle.
    drawer.FillRoundRectangle({20, 0, 29, 5}, 0, MColor(255, 255, 255, 255), MColorOp::AlphaBlend);
    drawer.FillRoundRectangle({40, 0, 49, 5}, 1, MColor(255, 255, 255, 255), MColorOp::AlphaBlend);
    // 64 is the last radius with a mask; 65 is drawn as a strip.
    drawer.FillRoundRectangle({0, 10, 200, 200}, 64, MColor(255, 255, 255, 255), MColorOp::AlphaBlend);
    // The rectangle is 201 x 191, which allows a radius up to (191 - 1) / 2 = 95, so neither 64
    // nor 65 is reduced. It starts at row 10, clear of the shapes checked below.
    drawer.FillRoundRectangle({0, 10, 200, 200}, 65, MColor(255, 255, 255, 255), MColorOp::AlphaBlend);
    EXPECT_EQ(drawer.GetCornerMask(64).GetWidth(), 128);
    const MBitmap frame = GLTestContext::Read();
    for (const int left : {20, 40})
        for (int y = 0; y <= 5; ++y)
            for (int x = left; x <= left + 9; ++x)
                ASSERT_EQ(frame.GetRow(y)[x], MColor(255, 255, 255, 255)) << x << "," << y;
    // The corner's tip is the arc's own coverage: 255 x (2 - sqrt 2).
    EXPECT_NEAR(frame.GetRow(0)[0].Red, 149, 2);
    EXPECT_EQ(frame.GetRow(2)[4], MColor(255, 255, 255, 255));
}

TEST_F(DrawerFrame, DiscsFromMasksAndStripsCoverTheirRadius)
{
    drawer.FillCircle({20, 20}, 10, MColor(255, 255, 255, 255), MColorOp::AlphaBlend);
    // A disc has a centre pixel, so its mask is 2 x 10 + 1 = 21 wide, where a corner mask has an
    // even width.
    EXPECT_EQ(drawer.GetDiscMask(10).GetWidth(), 21);
    const MBitmap small = GLTestContext::Read();
    EXPECT_EQ(small.GetRow(20)[20], MColor(255, 255, 255, 255));
    EXPECT_EQ(small.GetRow(20)[11], MColor(255, 255, 255, 255));
    EXPECT_EQ(small.GetRow(20)[32], MColor(0, 0, 0, 255));
    // Eight pixels away in both directions is 11.3 from the centre, more than the radius of 10.
    EXPECT_EQ(small.GetRow(12)[12], MColor(0, 0, 0, 255)); // outside the disc, inside its square

    // Wipes the small disc, since both discs are drawn within the same frame.
    drawer.FillRectangle({0, 0, 63, 63}, MColor(0, 0, 0, 255), MColorOp::Copy);
    // Centred on the frame's corner, so only a quarter of the disc is visible.
    drawer.FillCircle({0, 0}, 70, MColor(255, 255, 255, 255), MColorOp::AlphaBlend);
    const MBitmap large = GLTestContext::Read();
    EXPECT_EQ(large.GetRow(40)[40], MColor(255, 255, 255, 255)); // 56.6 from the centre
    EXPECT_EQ(large.GetRow(60)[60], MColor(0, 0, 0, 255));       // 84.9 from the centre
    EXPECT_GT(large.GetRow(50)[49].Red, 0);                      // 70.0 from the centre: the fading ring
    EXPECT_LT(large.GetRow(50)[49].Red, 255);
}

TEST(MDrawerOpenGLLineShift, InnerPointsTakeTheSumOfTheNormalsUnlessTheLineTurnsBack)
{
    // Returns the shift computed for each point of the line, not the shifted points themselves.
    const auto shifts = [](std::initializer_list<MVector2DT<double>> points, double length) {
        MPolygonT<MVector2DT<double>> polygon;
        for (const auto& p : points)
            polygon.Add(p);
        std::vector<MVector2DT<double>> out;
        MDrawerOpenGLGenerateLineShift(out, polygon, length);
        return out;
    };
    // The line runs right, then down. A segment (dx, dy) has the normal (-dy, dx), so the ends
    // shift by (0, 2) and (-2, 0). The sum of the normals, (-1, 1), is brought to length 2, giving
    // (-1.414, 1.414); the corner is not pushed out to (-2, 2).
    const auto corner = shifts({{0, 0}, {10, 0}, {10, 10}}, 2.0);
    ASSERT_EQ(corner.size(), 3u);
    EXPECT_NEAR(corner[0].x, 0, 1e-12);
    EXPECT_NEAR(corner[0].y, 2, 1e-12);
    EXPECT_NEAR(corner[1].x, -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(corner[1].y, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(corner[2].x, -2, 1e-12);
    EXPECT_NEAR(corner[2].y, 0, 1e-12);
    // A turn of half a circle keeps the incoming segment's normal.
    const auto back = shifts({{0, 0}, {10, 0}, {0, 0}}, 1.0);
    // The two normals, (0, 1) and (0, -1), add up to zero, which has no direction to scale.
    EXPECT_NEAR(back[1].x, 0, 1e-12);
    EXPECT_NEAR(back[1].y, 1, 1e-12);
}
