/*
 * Paints small control trees without a real display and checks the resulting pixels, pending
 * repaint rectangles, control buffers and paint counts. The fixture owns a headless window system
 * and one window. A test calls MakeWindow, attaches PaintedControl children, usually calls
 * Initialize to lay the tree out, and then paints one control through the window's renderer or the
 * whole tree through PaintTree. Results are read from the platform's back buffer, from a control's
 * own buffer, or from the counters and rectangles kept on the controls.
 */
#include "gui/core/MRenderer.h"

#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MWindows.h"
#include "kernel/MException.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace F = MControlFlags;

namespace {

// A control that fills its whole area with a colour and counts its paints; the clip the drawer
// had during the paint is kept.
class PaintedControl : public MControl
{
public:
    // The frame is inclusive on all sides and lies in the parent's coordinates: {2, 2, 5, 4} gives
    // position (2, 2) and size 4 by 3. The Panel type makes this a typed control with a buffer of
    // its own; tests that need an untyped one set Empty afterwards.
    PaintedControl(MControl& parent, const MStringT<60>& name, MRectT<int> frame, MColor colour)
        : MControl(parent, name), Colour(colour)
    {
        Position = {frame.left, frame.top};
        Size = {frame.GetWidth(), frame.GetHeight()};
        ControlType = MControlType::Panel;
    }
    bool PaintBackground(MDrawer& drawer) override
    {
        ++Backgrounds;
        Clip = drawer.GetClipRect();
        // Corners are inclusive, hence the -1. The fill asks for the whole area whatever has to be
        // repainted, so it is the drawer's clip that keeps pixels outside the repainted rectangle
        // unchanged.
        drawer.FillRectangle({0, 0, drawer.GetWidth() - 1, drawer.GetHeight() - 1}, Colour, Op);
        return true;
    }
    void Paint(MDrawer& drawer) override
    {
        ++Contents;
        if (Extra)
            Extra(drawer);
    }
    MColor Colour;
    // Copy replaces the pixels, alpha included. Tests with a translucent colour switch to
    // AlphaBlend, and controls that draw just through Extra use None.
    MColorOp::Enum Op = MColorOp::Copy;
    // Runs from Paint, after the background, so it is skipped whenever the renderer leaves the
    // contents out. It may stay empty; Paint checks before calling it.
    std::function<void(MDrawer&)> Extra;
    int Backgrounds = 0;
    int Contents = 0;
    MRectT<int> Clip{0, 0, -1, -1};
};

// A style whose font query records what it was asked for; it has no fonts to give.
class FontRecordingStyle : public TestStyle
{
public:
    // The return type is a reference and there is no font to refer to, so the call has to throw.
    // The request is stored first, which lets a test catch the exception and then read what was
    // asked.
    MFont& GetFont(MStdFont::Enum font, MControl* control, MControlState::Set) override
    {
        AskedFont = font;
        AskedControl = control;
        throw MException("", "no fonts here", 0);
    }
    // Starts at -2 because -1 is a request the tests really make; a leftover -2 means the style
    // was never asked.
    int AskedFont = -2;
    MControl* AskedControl = nullptr;
};

class Renderer : public ::testing::Test
{
protected:
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards. From then
    // on root owns the window system and system merely points to it.
    Renderer()
    {
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        root = std::make_unique<MWindows>(std::move(owned));
        gui.Module.SetDefaultStyle(&style);
    }
    ~Renderer() override
    {
        // The destructor's body runs before the members are destroyed, so the window goes first,
        // then the window system, while gui and style still exist.
        window.reset();
        root.reset();
    }
    // A window of the size with a platform window and a software renderer, laid out.
    MControl& MakeWindow(MVector2DT<int> size, MColor colour)
    {
        window = std::make_unique<PaintedControl>(gui.Desktop(), "window",
                                                  MRectT<int>{0, 0, size.x - 1, size.y - 1}, colour);
        // The constructor has set Panel, so the type is changed here, before MakeWindow creates
        // the platform window and the renderer that the tests use through window->Renderer.
        window->ControlType = MControlType::Window;
        window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window->MakeWindow();
        return *window;
    }
    // Lays the tree out without the window's size detection: positions and sizes stay as set.
    // A window stays hidden until it is shown; these tests lay it out as shown.
    void Initialize()
    {
        // Call this after all children are attached, because the layout covers the tree as it
        // stands at that moment. PaintTree depends on the visible rectangles this leaves behind.
        window->SetFlag(F::Visible, true);
        window->SetFlag(F::WindowInitialized, true);
        window->InitializeAllControls();
    }
    // The cast is unchecked and holds just as long as the window keeps the renderer it got in
    // MakeWindow. After a test has put an MRenderer_ToWindow in its place, this must not be
    // called.
    MRenderer_MBitmap& Software() { return static_cast<MRenderer_MBitmap&>(*window->Renderer); }
    MBitmap& Screen() { return *system->GetBackBuffer(*window); }
    // The window's own pixels: the platform may give a small window a larger frame.
    MBitmap WindowPixels()
    {
        MBitmap pixels;
        // Cropping works on a duplicate, so the back buffer keeps its size and pixels for later
        // paints and checks.
        pixels.Duplicate(Screen());
        pixels.Crop({0, 0, window->Size.x - 1, window->Size.y - 1});
        return pixels;
    }
    // The paint pass in its least form: each control, then its children over it.
    void PaintTree(MControl& control, MRectT<int> rect)
    {
        // The rectangle is in the control's own coordinates. Nothing left after the cut ends the
        // whole subtree, not just this control.
        rect = rect.Intersect(control.VisibleRect);
        if (rect.IsEmpty())
            return;
        // The parent has to come before its children, because a translucent child blends over the
        // pixels already there. An untyped control is passed in too; the renderer paints nothing
        // for it, but its children are still visited.
        window->Renderer->PaintControl(control, rect);
        for (MControl* child : control.Children) {
            const MVector2DT<int> origin = child->GetOriginInParent();
            // Subtracting the origin turns parent coordinates into the child's. For a 4 by 3 child
            // at (2, 2), {0, 0, 9, 9} becomes {-2, -2, 7, 7}, which the cut at the top of the next
            // call reduces to {0, 0, 3, 2}.
            PaintTree(*child, rect.Offset({-origin.x, -origin.y}));
        }
    }

    GuiTestModule gui;
    FontRecordingStyle style;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindows> root;
    std::unique_ptr<PaintedControl> window;
};

TEST_F(Renderer, AWindowGetsTheSoftwareRenderer)
{
    MakeWindow({8, 6}, MColor(1, 0, 0, 255));
    ASSERT_NE(window->Renderer, nullptr);
    EXPECT_NE(dynamic_cast<MRenderer_MBitmap*>(window->Renderer.get()), nullptr);
}

TEST_F(Renderer, InvalidatingMergesIntoThePendingRectangle)
{
    MakeWindow({20, 20}, MColor(1, 0, 0, 255));
    auto* child = new PaintedControl(*window, "child", {2, 2, 11, 11}, MColor(2, 0, 0, 255));
    Initialize();
    MRenderer& renderer = *window->Renderer;
    // The result tells whether the pending rectangle grew. When it did, the control is also
    // flagged for repainting.
    EXPECT_TRUE(renderer.InvalidateControl(*child, {1, 1, 3, 3}));
    EXPECT_EQ(child->PendingRepaintRect, (MRectT<int>{1, 1, 3, 3}));
    EXPECT_EQ(child->RepaintPending, 1);
    // Inside: nothing changes.
    child->RepaintPending = 0;
    // The flag was cleared by hand while the rectangle stayed pending, so finding it still 0 shows
    // that a request already covered does not raise it again.
    EXPECT_FALSE(renderer.InvalidateControl(*child, {2, 2, 3, 3}));
    EXPECT_EQ(child->RepaintPending, 0);
    // Disjoint: the bounding box.
    EXPECT_TRUE(renderer.InvalidateControl(*child, {6, 0, 7, 1}));
    EXPECT_EQ(child->PendingRepaintRect, (MRectT<int>{1, 0, 7, 3}));
    EXPECT_EQ(child->RepaintPending, 1);
    // A typed control does not touch its parent.
    EXPECT_TRUE(window->PendingRepaintRect.IsEmpty());
}

TEST_F(Renderer, AnEmptyControlMarksItsNearestTypedAncestorClipped)
{
    MakeWindow({20, 20}, MColor(1, 0, 0, 255));
    auto* holder = new PaintedControl(*window, "holder", {4, 3, 13, 12}, MColor(2, 0, 0, 255));
    holder->ControlType = MControlType::Empty;
    auto* inner = new PaintedControl(*holder, "inner", {2, 1, 7, 6}, MColor(3, 0, 0, 255));
    inner->ControlType = MControlType::Empty;
    Initialize();
    // The request is wider than the 6-pixel control on purpose. inner keeps it uncut, while the
    // window gets {6, 4, 36, 6} after both moves, with the right edge then cut to 19.
    EXPECT_TRUE(window->Renderer->InvalidateControl(*inner, {0, 0, 30, 2}));
    EXPECT_EQ(inner->PendingRepaintRect, (MRectT<int>{0, 0, 30, 2}));
    // Moved by both origins (2, 1) and (4, 3), cut to the window's visible rectangle.
    EXPECT_EQ(window->PendingRepaintRect, (MRectT<int>{6, 4, 19, 6}));
    EXPECT_EQ(window->RepaintPending, 1);
    // The holder is walked past on the way up: its origin counts, but it is not marked itself.
    EXPECT_TRUE(holder->PendingRepaintRect.IsEmpty());
    // The controls without a type never get a buffer.
    PaintTree(*window, window->VisibleRect);
    EXPECT_EQ(MRenderer_MBitmap::GetControlMBitmap(*holder), nullptr);
    EXPECT_EQ(MRenderer_MBitmap::GetControlMBitmap(*inner), nullptr);
    EXPECT_EQ(holder->Backgrounds, 0);
}

TEST_F(Renderer, BackBufferLivesInTheTagSetUntilTheControlIsHidden)
{
    MakeWindow({10, 10}, MColor(100, 0, 0, 255));
    auto* child = new PaintedControl(*window, "child", {2, 2, 5, 4}, MColor(200, 0, 0, 128));
    child->Op = MColorOp::AlphaBlend;
    Initialize();
    // The child is painted alone, before its parent has any buffer. 200 at alpha 128 over black
    // gives 200 * 128 / 255, about 100; the tolerance of 2 below absorbs rounding.
    window->Renderer->PaintControl(*child, {0, 0, 3, 2});
    // No parent buffer yet: the new buffer's opaque black shows under the translucent fill.
    const MBitmap* buffer = MRenderer_MBitmap::GetControlMBitmap(*child);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), (MVector2DT<int>{4, 3}));
    // The buffer is found through a tagged slot on the control itself, so the slot's tag shows
    // directly whether a buffer is attached.
    EXPECT_EQ(child->Tags.GetSlot(12).tag, MMakeTag("MBCP"));
    EXPECT_NEAR(buffer->GetItem(0, 0).Red, 100, 2);

    // Hiding releases the buffer and frees the slot, so the next paint starts without old pixels.
    Software().HideControl(*child);
    EXPECT_EQ(MRenderer_MBitmap::GetControlMBitmap(*child), nullptr);
    EXPECT_EQ(child->Tags.GetSlot(12).tag, MTagSlot::kFree);

    // With the parent painted first, the child blends over the parent's pixels.
    PaintTree(*window, window->VisibleRect);
    EXPECT_EQ(Screen().GetItem(1, 1), MColor(100, 0, 0, 255));
    // 200 at alpha 128 over the parent's 100 is about 150. The child covers x 2 to 5 and y 2 to 4,
    // so (5, 4) is its last pixel while (6, 4) and (5, 5) lie just outside.
    EXPECT_NEAR(Screen().GetItem(2, 2).Red, 150, 2);
    EXPECT_NEAR(Screen().GetItem(5, 4).Red, 150, 2);
    EXPECT_EQ(Screen().GetItem(6, 4), MColor(100, 0, 0, 255));
    EXPECT_EQ(Screen().GetItem(5, 5), MColor(100, 0, 0, 255));
}

TEST_F(Renderer, RepaintingARectangleTouchesOnlyThosePixels)
{
    MakeWindow({10, 8}, MColor(1, 0, 0, 255));
    auto* child = new PaintedControl(*window, "child", {2, 1, 8, 6}, MColor(2, 0, 0, 255));
    Initialize();
    PaintTree(*window, window->VisibleRect);
    EXPECT_EQ(child->Backgrounds, 1);
    EXPECT_EQ(child->Clip, (MRectT<int>{0, 0, 6, 5}));

    // Both colours change but just the child is repainted, so a 7 in the grid would betray a
    // repaint of the window, and a 5 outside the rectangle a fill that ignored the clip.
    child->Colour = MColor(5, 0, 0, 255);
    window->Colour = MColor(7, 0, 0, 255);
    window->Renderer->PaintControl(*child, {1, 2, 3, 3});
    EXPECT_EQ(child->Clip, (MRectT<int>{1, 2, 3, 3}));
    EXPECT_EQ(window->Backgrounds, 1);
    // The rectangle {1, 2, 3, 3} moved by the child's origin (2, 1) covers x 3 to 5 and y 3 to 4
    // of the window. The child's other pixels keep their earlier 2.
    EXPECT_EQ(ChannelGrid::Of(WindowPixels()), ChannelGrid::Rows({
                                                   "1 1 1 1 1 1 1 1 1 1",
                                                   "1 1 2 2 2 2 2 2 2 1",
                                                   "1 1 2 2 2 2 2 2 2 1",
                                                   "1 1 2 5 5 5 2 2 2 1",
                                                   "1 1 2 5 5 5 2 2 2 1",
                                                   "1 1 2 2 2 2 2 2 2 1",
                                                   "1 1 2 2 2 2 2 2 2 1",
                                                   "1 1 1 1 1 1 1 1 1 1",
                                               }));
}

TEST_F(Renderer, ACollapsedControlPaintsItsBackgroundOnlyAtTheCollapsedHeight)
{
    MakeWindow({20, 20}, MColor(1, 0, 0, 255));
    auto* child = new PaintedControl(*window, "child", {0, 0, 5, 9}, MColor(2, 0, 0, 255));
    // Wider but lower than the normal 6 by 10, so the buffer size checked below can come from
    // neither the normal size nor a mix of the two.
    child->CollapsedSize = {8, 3};
    Initialize();
    child->Collapsed.Apply(MTypeStorage<char, char>::Value(1));
    window->Renderer->PaintControl(*child, {0, 0, 7, 2});
    EXPECT_EQ(MRenderer_MBitmap::GetControlMBitmap(*child)->GetSize(), (MVector2DT<int>{8, 3}));
    EXPECT_EQ(child->Backgrounds, 1);
    EXPECT_EQ(child->Contents, 0);
}

TEST_F(Renderer, ARootThatIsNotAWindowPaintsOverBlackWhenTheFillFlagIsSet)
{
    MakeWindow({4, 4}, MColor(1, 0, 0, 255));
    PaintedControl loose(gui.Desktop(), "loose", {0, 0, 2, 1}, MColor(9, 0, 0, 60));
    loose.Op = MColorOp::AlphaBlend;
    ASSERT_EQ(loose.Parent, nullptr);
    for (const bool fill : {true, false}) {
        MRenderer_MBitmap renderer(/*drawerOption=*/false, fill);
        renderer.CreateControlMBitmap(loose);
        MBitmap* buffer = MRenderer_MBitmap::GetControlMBitmap(loose);
        // Seeds the buffer with a strong red so the two modes differ clearly. With the fill flag,
        // 9 at alpha 60 over black ends near 2; without it, the blend over 200 ends near 155. The
        // limit of 10 separates them.
        buffer->FillRectangleFast({0, 0, 2, 1}, MColor(200, 0, 0, 255));
        renderer.PaintControl(loose, {0, 0, 2, 1});
        // Black under the translucent fill, or what the buffer held.
        EXPECT_EQ(buffer->GetItem(1, 1).Red < 10, fill);
    }
}

TEST_F(Renderer, TheDirectRendererPaintsThroughASubAreaClippedToTheRectangle)
{
    MakeWindow({10, 6}, MColor(1, 0, 0, 255));
    auto* child = new PaintedControl(*window, "child", {3, 2, 6, 4}, MColor(4, 0, 0, 255));
    // The line runs to x 9, well past the child's right edge, so the expected picture also proves
    // that drawing in Paint is clipped.
    child->Extra = [](MDrawer& d) {
        d.Line({0, 0}, {9, 0}, MLineParams{MColor(6, 0, 0, 255), 1, MColorOp::Copy});
    };
    Initialize();
    // Replacing the renderer destroys the software one, so from here on painting goes straight to
    // the window's surface.
    window->Renderer = std::make_unique<MRenderer_ToWindow>();
    // Just the child is painted below, so the surface is cleared to black first to make each
    // untouched pixel read as a dot.
    Screen().FillRectangleFast({0, 0, 9, 5}, MColor(0, 0, 0, 255));
    // The child is 4 wide but the rectangle stops at its third column, so window column 6 must
    // stay black although it belongs to the child.
    window->Renderer->PaintControl(*child, {0, 0, 2, 2});
    EXPECT_EQ(ChannelGrid::Of(WindowPixels()), ChannelGrid::Rows({
                                                   ". . . . . . . . . .",
                                                   ". . . . . . . . . .",
                                                   ". . . 6 6 6 . . . .",
                                                   ". . . 4 4 4 . . . .",
                                                   ". . . 4 4 4 . . . .",
                                                   ". . . . . . . . . .",
                                               }));
    // Invalidations pass on to the window's area.
    EXPECT_TRUE(window->Renderer->InvalidateControl(*child, {1, 1, 20, 1}));
    // {1, 1, 20, 1} moved by (3, 2) is {4, 3, 23, 3}, then cut to the window's last column, 9.
    EXPECT_EQ(window->PendingRepaintRect, (MRectT<int>{4, 3, 9, 3}));
}

TEST_F(Renderer, ControlDrawersAnswerTheStyleAndDrawNothing)
{
    MakeWindow({10, 6}, MColor(1, 0, 0, 255));
    auto* child = new PaintedControl(*window, "child", {3, 2, 6, 4}, MColor(4, 0, 0, 255));
    child->Font = MStdFont::Large2;
    Initialize();
    // The list holds plain pointers of mixed ownership: the first renderer belongs to the window,
    // the second is created here and deleted at the end of its pass.
    for (MRenderer* renderer : {static_cast<MRenderer*>(window->Renderer.get()),
                                static_cast<MRenderer*>(new MRenderer_ToWindow())}) {
        MDrawer* drawer = renderer->GetControlDrawer(*child);
        style.LayoutSpace = 11;
        EXPECT_EQ(drawer->GetMetrics(MStyleMetrics::DefLayoutSpace), 11);
        drawer->FillRectangle({0, 0, 9, 9}, MColor(9, 0, 0, 255), MColorOp::Copy);
        // -1 asks for the control's own font.
        EXPECT_THROW(drawer->GetFont(static_cast<MStdFont::Enum>(-1)), MException);
        EXPECT_EQ(style.AskedFont, MStdFont::Large2);
        EXPECT_EQ(style.AskedControl, child);
        // The drawer goes back to the renderer that handed it out, before that renderer may be
        // deleted.
        renderer->ReleaseControlDrawer(*child, *drawer);
        if (renderer != window->Renderer.get())
            delete renderer;
    }
    // Without a control, -1 is the normal font.
    MDrawerUsingStyle<MDrawer> alone(nullptr, 0, &style);
    EXPECT_THROW(alone.GetFont(static_cast<MStdFont::Enum>(-1)), MException);
    EXPECT_EQ(style.AskedFont, MStdFont::Normal);
    // The loop left the child recorded here, so null shows that this request reached the style as
    // well.
    EXPECT_EQ(style.AskedControl, nullptr);
}

// A tree of controls painted through the software renderer into the window: a panel with a
// horizontal gradient, a framed button, lines, a control of type "empty" holding a tiled
// picture, and a translucent overlay; the result is the golden picture beside this test.
TEST_F(Renderer, GoldenTree)
{
    MakeWindow({48, 32}, MColor(40, 44, 52, 255));
    window->Extra = [](MDrawer& d) {
        d.Rectangle({0, 0, 47, 31}, MColor(200, 200, 210, 255), MColorOp::Copy);
    };
    auto* panel = new PaintedControl(*window, "panel", {2, 2, 29, 17}, MColor(0, 0, 0, 0));
    // With no background operation, the gradient drawn in Extra is all the panel shows.
    panel->Op = MColorOp::None;
    panel->Extra = [](MDrawer& d) {
        d.FillRectangleGradientFull({0, 0, 27, 15}, MColor(30, 90, 160, 255), MColor(150, 210, 240, 255),
                                    MGradientType::Horizontal, MColorOp::Copy);
    };
    // Placed inside the panel, so its origin (4, 4) ends up at (6, 6) in the window. Nested
    // origins are thereby part of the picture.
    auto* button = new PaintedControl(*panel, "button", {4, 4, 19, 11}, MColor(0, 0, 0, 0));
    button->Op = MColorOp::None;
    button->Extra = [](MDrawer& d) {
        MRectangleDrawParams p;
        p.Rect = {0, 0, 15, 7};
        p.BorderWidth = 2;
        p.BorderColor = MColor(250, 250, 250, 255);
        p.FillColor = MColor(220, 120, 40, 255);
        p.FillColor2 = MColor(120, 50, 10, 255);
        p.GradientType = MGradientType::VerticalDouble;
        p.CornerType = MCornerType::TriangleExterior;
        d.PaintRectangle(p);
    };
    auto* lines = new PaintedControl(*window, "lines", {31, 2, 45, 17}, MColor(20, 20, 24, 255));
    lines->Extra = [](MDrawer& d) {
        const MLineParams green{MColor(90, 220, 120, 255), 1, MColorOp::Copy};
        d.Line({0, 0}, {14, 15}, green);
        d.Line({14, 0}, {0, 15}, green);
        d.LineF({0.5, 8.0}, {14.5, 3.0}, MLineParams{MColor(250, 230, 80, 255), 1, MColorOp::AlphaBlend});
    };
    auto* holder = new PaintedControl(*window, "holder", {2, 19, 45, 29}, MColor(0, 0, 0, 0));
    holder->ControlType = MControlType::Empty;
    auto* tiles = new PaintedControl(*holder, "tiles", {1, 1, 30, 9}, MColor(0, 0, 0, 0));
    tiles->Op = MColorOp::None;
    tiles->Extra = [](MDrawer& d) {
        // Two blue squares on one diagonal make a 4 by 4 tile. The 30 by 9 target is no multiple
        // of it, so the last column and row of tiles are cut: 7 whole tiles and 2 columns across,
        // 2 whole tiles and 1 row down.
        MBitmap checker = ChannelGrid::Filled(4, 4, MColor(230, 230, 230, 255));
        checker.FillRectangleFast({0, 0, 1, 1}, MColor(60, 60, 200, 255));
        checker.FillRectangleFast({2, 2, 3, 3}, MColor(60, 60, 200, 255));
        d.PatBltFromRect({0, 0, 29, 8}, checker, {0, 0, 3, 3}, 255, MColorOp::Copy);
    };
    // Overlaps the tiles in the holder's columns 24 to 30 and reaches beyond them, so it blends
    // over a sibling in one part and over the window's background in the other. It has to be
    // painted after the tiles.
    auto* overlay = new PaintedControl(*holder, "overlay", {24, 3, 42, 9}, MColor(255, 40, 40, 110));
    overlay->Op = MColorOp::AlphaBlend;
    Initialize();
    PaintTree(*window, window->VisibleRect);

    // The source directory comes from the environment and has to be set for this test to find its
    // picture.
    const std::string golden =
        std::string(std::getenv("VANTREEL_SOURCE_DIR")) + "/tests/platform/headless/golden/renderer_tree.png";
    // The picture is saved before the golden one is loaded, and the comparison still runs. Naming
    // the golden file itself therefore replaces it and compares the picture with its own saved
    // copy.
    if (const char* out = std::getenv("VANTREEL_WRITE_GOLDEN"))
        Screen().SavePNG(MStringT<60>(out));
    MBitmap expected;
    expected.LoadPNG(MStringT<60>(golden.c_str()));
    // Stops here on a size mismatch, because the loop reads the screen at the expected picture's
    // coordinates.
    ASSERT_EQ(expected.GetSize(), Screen().GetSize());
    // Differences are summed so that a failure reports one number instead of a message for every
    // pixel.
    int differing = 0;
    for (int y = 0; y < expected.GetHeight(); ++y)
        for (int x = 0; x < expected.GetWidth(); ++x)
            differing += expected.GetItem(x, y) != Screen().GetItem(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace
