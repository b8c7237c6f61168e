/*
 * Checks which controls repaint, in what order and over which pixels, on the headless window
 * system. MakePainted builds a window with three coloured painters in it. A test then invalidates
 * areas, runs a pass by PerformInvalidate, Update or the clock, and looks at the paint log, the
 * pending fields and single pixels. The log is cleared once the window has first been shown, so
 * later entries come from the test's own steps.
 */
#include "tests/platform/headless/HeadlessFixture.h"

#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "kernel/MException.h"

#include <stdexcept>

namespace F = MControlFlags;
using V = std::vector<std::string>;

namespace {
// Fills itself with its colour and logs each paint with the area it was given.
class Painter : public FixedControl
{
public:
    Painter(MControl& parent, const MStringT<60>& name, V& log, MColor colour, int w = 40, int h = 20)
        : FixedControl(parent, name, w, h), Colour(colour), mLog(log)
    {
        ControlType = MControlType::Panel;
    }
    void Paint(MDrawer& drawer) override
    {
        // Logged before the throw, so a paint that fails still leaves its entry.
        mLog.push_back(ID.GetSTDString());
        if (Throw)
            throw std::runtime_error("paint failed");
        const MVector2DT<int> size = GetEffectiveSize();
        // The corners are inclusive: a size of 20 x 10 fills {0, 0, 19, 9}.
        drawer.FillRectangle({0, 0, size.x - 1, size.y - 1}, Colour, MColorOp::Copy);
    }
    MColor Colour;
    bool Throw = false;

private:
    V& mLog;
};

class Painting : public HeadlessFixture
{
protected:
    // A 100 x 60 window painted grey, holding red, green and blue painters in a row.
    MControl& MakePainted()
    {
        windows.push_back(
            std::make_unique<Painter>(module.GetDesktop(), "w", log, MColor(128, 128, 128), 100, 60));
        MControl& w = *windows.back();
        w.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        w.Position = {200, 100};
        auto* row = new MLayoutTop(w);
        const MColor colours[] = {MColor(255, 0, 0), MColor(0, 255, 0), MColor(0, 0, 255)};
        const char* names[] = {"r", "g", "b"};
        for (int i = 0; i < 3; ++i) {
            auto* p = new Painter(w, names[i], log, colours[i], 20, 10);
            // With no share of the spare width each painter stays 20 wide; with gaps of 4 they
            // start at x = 0, 24 and 48.
            p->LayoutRatio = {0, 0};
            row->Add(*p);
        }
        w.MakeWindow();
        w.Show();
        // Lets the paint caused by Show happen now, before the log is emptied.
        system->AdvanceClock(1);
        log.clear();
        return w;
    }
    MColor PixelAt(MControl& w, int x, int y)
    {
        MBitmap shot;
        EXPECT_TRUE(system->GetScreenshot(w, shot));
        // Pixels lie row by row: in a picture 100 wide, (25, 5) is entry 525.
        return shot.GetPixels()[y * shot.GetWidth() + x];
    }
};

bool SameColour(MColor a, MColor b)
{
    return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}
} // namespace

TEST_F(Painting, InvalidationRectanglesAreKeptInWindowCoordinates)
{
    MControl& w = MakePainted();
    MControl& b = *w.Children[2];
    ASSERT_EQ(b.AbsolutePosition, (MVector2DT<int>{48, 0}));
    struct Case
    {
        MControl* control;
        MRectT<int> rect;
        MRectT<int> window;
    };
    // Input rectangles are relative to the control and include their right and bottom edge; the
    // window's area excludes them. For b at x = 48, {2, 3, 5, 7} gives left 2 + 48 = 50, right 5 +
    // 48 + 1 = 54 and bottom 7 + 1 = 8.
    const Case cases[] = {
        {&b, {2, 3, 5, 7}, {50, 3, 54, 8}},
        {&b, {10, 5, 100, 100}, {58, 5, 68, 10}}, // cut to the control
        {&w, {10, 10, 19, 19}, {10, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        c.control->Invalidate(c.rect);
        EXPECT_EQ(w.WindowRepaintRect, c.window);
        EXPECT_EQ(w.WindowRepaintPending, 1);
        w.PerformInvalidate();
        EXPECT_EQ(w.WindowRepaintPending, 0);
        EXPECT_TRUE(w.WindowRepaintRect.IsEmpty());
    }
    // Two areas before a pass make their bounding box.
    w.Update();
    // b must start empty here, or its area from the loop would join the {0, 0, 1, 1} expected
    // below.
    EXPECT_TRUE(b.PendingRepaintRect.IsEmpty());
    b.Invalidate({0, 0, 1, 1});
    w.Invalidate({80, 40, 89, 49});
    EXPECT_EQ(w.WindowRepaintRect, (MRectT<int>{48, 0, 90, 50}));
    EXPECT_EQ(b.PendingRepaintRect, (MRectT<int>{0, 0, 1, 1}));

    // Nothing is marked for a hidden window.
    w.PerformInvalidate();
    w.Hide();
    b.Invalidate({0, 0, 5, 5});
    EXPECT_EQ(w.WindowRepaintPending, 0);
}

TEST_F(Painting, ParentsPaintBeforeChildrenAndPassTheirAreaDown)
{
    MControl& w = MakePainted();
    // The window's area covering g repaints g too, though g was not invalidated.
    w.Invalidate({30, 2, 35, 4});
    // g covers x = 24 to 43, so 30 to 35 touches neither r (0 to 19) nor b (48 to 67).
    w.Update();
    EXPECT_EQ(log, (V{"w", "g"}));
    EXPECT_TRUE(SameColour(PixelAt(w, 25, 5), MColor(0, 255, 0)));
    EXPECT_TRUE(SameColour(PixelAt(w, 5, 5), MColor(255, 0, 0)));
    EXPECT_TRUE(SameColour(PixelAt(w, 50, 30), MColor(128, 128, 128)));

    // A hidden child keeps no pending area after a pass.
    log.clear();
    MControl& r = *w.Children[0];
    r.Invalidate({0, 0, 3, 3});
    r.SetFlag(F::Visible, false);
    w.Invalidate({0, 0, 60, 5});
    w.Update();
    EXPECT_EQ(log, (V{"w", "g", "b"}));
    EXPECT_TRUE(r.PendingRepaintRect.IsEmpty());
    EXPECT_EQ(r.RepaintPending, 0);
}

TEST_F(Painting, AFailingPaintDoesNotStopLaterPasses)
{
    MControl& w = MakePainted();
    auto& g = static_cast<Painter&>(*w.Children[1]);
    g.Throw = true;
    g.Invalidate();
    w.Update();
    g.Throw = false;
    g.Colour = MColor(255, 255, 0);
    g.Invalidate();
    w.Update();
    // The window is not in the log: invalidating a child alone does not repaint its parent.
    EXPECT_EQ(log, (V{"g", "g"}));
    EXPECT_TRUE(SameColour(PixelAt(w, 25, 5), MColor(255, 255, 0)));
}

TEST_F(Painting, TheFrameTimerHandsRepaintsToTheWindowSystem)
{
    MControl& w = MakePainted();
    auto& b = static_cast<Painter&>(*w.Children[2]);
    b.Colour = MColor(0, 0, 0);
    b.Invalidate();
    const int updates = system->GetRecord(w)->UpdateCount;
    system->AdvanceClock(1);
    EXPECT_EQ(system->GetRecord(w)->UpdateCount, updates + 1);
    EXPECT_EQ(log, (V{"b"}));
    // Pixel (50, 5) lies in b, which starts at x = 48.
    MBitmap* buffer = system->GetBackBuffer(w);
    EXPECT_TRUE(SameColour(buffer->GetPixels()[5 * buffer->GetWidth() + 50], MColor(0, 0, 0)));
}
