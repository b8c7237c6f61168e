// The graph editor driven on the headless window system as a person would: Alt-drags for
// rectangle zoom, Alt+Ctrl drags for panning, the wheel in the plot and over the labels, the
// arrow keys, cursors, and the saved state of its graphs.

#include "editors/MGraphEditor.h"
#include "gui/controls/MScrollBar.h"
#include "tests/editors/GraphEditorFixture.h"
#include "xml/MXmlItem.h"

#include <cmath>

namespace {

// The tests pick pixels as fractions of the plot area, drive the editor with drags, wheel turns
// and keys, and compare the visible window in normalized axis units, where 0 to 1 is the whole
// axis. Pixels are turned into axis values through the editor itself, and those values hold only
// for the view at that moment, so they are taken before a gesture changes it.
class GraphInteractionTest : public GraphEditorFixture
{
protected:
    struct View
    {
        double minX, maxX, minY, maxY;
    };
    // Copies the four limits into plain numbers, so a view can be kept and compared after later
    // gestures have moved the editor.
    static View ViewOf(const MGraphEditor& editor)
    {
        return {editor.MinX.Get(), editor.MaxX.Get(), editor.MinY.Get(), editor.MaxY.Get()};
    }
    static void ExpectView(const MGraphEditor& editor, View want)
    {
        const View v = ViewOf(editor);
        EXPECT_NEAR(v.minX, want.minX, 1e-12);
        EXPECT_NEAR(v.maxX, want.maxX, 1e-12);
        EXPECT_NEAR(v.minY, want.minY, 1e-12);
        EXPECT_NEAR(v.maxY, want.maxY, 1e-12);
    }
    // Goes through the zoomers instead of writing the limits, so that scroll bars and view agree
    // afterwards. The third and fourth arguments are position and size: 0 and 1 show the whole
    // axis.
    static void Reset(MGraphEditor& editor)
    {
        editor.ZoomerX->SetAll(0, 1, 0, 1, 1);
        editor.ZoomerY->SetAll(0, 1, 0, 1, 1);
    }
    /// A point of the plot area at fractions of its width and height from its top left.
    static MVector2DT<int> At(const MGraphEditor& editor, double fx, double fy)
    {
        // The cast drops the fraction, so the pixel may lie a little short of the place asked for.
        // Pixel rows grow downwards: a small fy is near the top of the plot and so at a high axis
        // value.
        const MRectT<int>& p = editor.PlotArea;
        return {p.left + static_cast<int>(fx * (p.right - p.left)),
                p.top + static_cast<int>(fy * (p.bottom - p.top))};
    }
    // Hands the event straight to the editor, which allows a delta of 0 and gives access to the
    // return value. The point is relative to the editor and is moved to absolute coordinates for
    // the event.
    int Wheel(MGraphEditor& editor, MVector2DT<int> local, int delta, uint8_t buttons = 0)
    {
        MSystemEventParams p;
        p.Target = editor.Window;
        p.Type = MSystemEventType::MouseWheel;
        p.Position = {local.x + editor.AbsolutePosition.x, local.y + editor.AbsolutePosition.y};
        p.WheelDelta = delta;
        p.Buttons = buttons;
        return editor.Event(p);
    }
};

/// A graph that stores one attribute and reads it back.
class StateGraph : public MGraph
{
public:
    explicit StateGraph(int value) : Value(value) {}
    bool SaveState(MXmlItem& item) override
    {
        MVariant value;
        value.SetInt32(Value);
        item.SetAttribute("v", value);
        return true;
    }
    // Overwrites the value on every call, so an unchanged value proves that the graph was not
    // asked to load.
    void LoadState(MXmlItem& item) override { Value = item.GetExistingAttribute("v").GetInt32(); }
    int Value;
};

} // namespace

TEST_F(GraphInteractionTest, RectangleZoomIsTheSameBothWaysAndShiftStartsNothing)
{
    std::vector<std::string> events;
    LoggingGraph graph(&events);
    MGraphEditor& editor = ShowEditor({320, 240}, [&](MGraphEditor& e) { e.AddGraph(graph, 0); });
    const MVector2DT<int> a = At(editor, 0.2, 0.1);
    const MVector2DT<int> b = At(editor, 0.6, 0.7);
    // Taken before the drag, while the pixels still refer to the full view. Point b is lower on
    // the screen, so it supplies the least y and a the greatest.
    const View corners{editor.GetNormalizedX(a.x), editor.GetNormalizedX(b.x), editor.GetNormalizedY(b.y),
                       editor.GetNormalizedY(a.y)};
    DragIn(editor, a, b, false, true, false);
    const View forward = ViewOf(editor);
    ExpectView(editor, corners);
    EXPECT_TRUE(events.empty()) << "the drag is the editor's";
    // The second drag uses the same pixels, which mean the same axis values only in the full view.
    Reset(editor);
    DragIn(editor, b, a, false, true, false);
    ExpectView(editor, forward);
    EXPECT_FALSE(editor.HasOption(MGraphEditor::ZoomRectDrag));

    Reset(editor);
    DragIn(editor, a, b, false, true, true);
    ExpectView(editor, {0, 1, 0, 1});
    // Guards the call of front() below, which needs at least one event.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "event 0") << "the press went on to the graph";
}

TEST_F(GraphInteractionTest, RectangleZoomLeavesAnAxisThatMayNotZoom)
{
    MGraphEditor& editor =
        ShowEditor({320, 240}, [](MGraphEditor& e) { e.SetOption(MGraphEditor::ZoomY, false); });
    DragIn(editor, At(editor, 0.2, 0.2), At(editor, 0.6, 0.6), false, true, false);
    const View v = ViewOf(editor);
    // The drag covers 0.4 of the width; 0.5 leaves room for the rounding to whole pixels.
    EXPECT_LT(v.maxX - v.minX, 0.5);
    EXPECT_EQ(v.minY, 0.0) << "no zoomer to undo it";
    EXPECT_EQ(v.maxY, 1.0);
}

TEST_F(GraphInteractionTest, PanningKeepsThePointUnderTheMouse)
{
    MGraphEditor& editor = ShowEditor({320, 240});
    // The window 0.25 to 0.75 has 0.25 to spare on both sides. The first drag covers 0.2 of the
    // plot, or 0.2 x 0.5 = 0.1 of the axis, so it does not meet an edge.
    editor.ZoomerX->SetAll(0, 1, 0.25, 0.5, 1);
    editor.ZoomerY->SetAll(0, 1, 0.25, 0.5, 1);
    const MVector2DT<int> from = At(editor, 0.5, 0.5);
    const MVector2DT<int> to = At(editor, 0.3, 0.7);
    // The axis values under the mouse at the press; after the drag they have to be found under the
    // release point.
    const double x = editor.GetNormalizedX(from.x);
    const double y = editor.GetNormalizedY(from.y);
    DragIn(editor, from, to, true, true, false);
    EXPECT_NEAR(editor.GetNormalizedX(to.x), x, 1e-9);
    EXPECT_NEAR(editor.GetNormalizedY(to.y), y, 1e-9);
    EXPECT_NEAR(editor.MaxX.Get() - editor.MinX.Get(), 0.5, 1e-12) << "panning keeps the zoom";

    // At the range's edge the view stops and does not jump back on the way home.
    DragIn(editor, At(editor, 0.1, 0.5), At(editor, 0.9, 0.5), true, true, false);
    // The first drag left the window starting at about 0.35. This one asks for 0.8 x 0.5 = 0.4 to
    // the left, which would be -0.05, so the view stops at 0.
    EXPECT_EQ(editor.MinX.Get(), 0.0);
    DragIn(editor, At(editor, 0.9, 0.5), At(editor, 0.8, 0.5), true, true, false);
    // Dragging back by 0.1 of the plot moves the start to about 0.05. Had the overshoot been
    // remembered, the view would still stand at 0.
    EXPECT_GT(editor.MinX.Get(), 0.0);
    EXPECT_LT(editor.MinX.Get(), 0.1);
}

TEST_F(GraphInteractionTest, WheelScrollsByStepsButZoomsOnce)
{
    MGraphEditor& editor = ShowEditor({320, 240});
    editor.ZoomerX->SetAll(0, 1, 0.5, 0.25, 1);
    MScrollBar& bar = *editor.ZoomerX->ScrollBar;
    // One notch is a sixteenth of the page, but at least 1, so a very small page can still be
    // scrolled.
    const int step = std::max(1, bar.PageSize / 16);
    const int before = bar.Position;
    MoveTo(editor, At(editor, 0.5, 0.5));
    // With Shift held the wheel scrolls along x. It is released again before the turns below,
    // which are meant to zoom.
    system->SetModifiers(false, false, true);
    system->TurnWheel(3);
    system->SetModifiers(false, false, false);
    EXPECT_EQ(bar.Position, before - 3 * step);
    // The thumb holds whole numbers, so the window start can only match to about the size of one
    // thumb unit.
    EXPECT_NEAR(editor.MinX.Get(), bar.Position / double(MZoomer::kThumbMax + 1), 1e-6);

    // The mouse still rests in the middle of the plot, so the next turn arrives there without
    // another move.
    Reset(editor);
    system->TurnWheel(3);
    // Three separate steps would have left 0.8 x 0.8 x 0.8 = 0.512.
    EXPECT_NEAR(editor.MaxX.Get() - editor.MinX.Get(), 0.8, 1e-12) << "one step whatever the count";
    EXPECT_NEAR(editor.MaxY.Get() - editor.MinY.Get(), 0.8, 1e-12);
    system->TurnWheel(-1);
    EXPECT_NEAR(editor.MaxX.Get() - editor.MinX.Get(), 1.0, 1e-12);
    // No turn, no zoom.
    EXPECT_EQ(Wheel(editor, At(editor, 0.5, 0.5), 0), 1);
    EXPECT_NEAR(editor.MaxX.Get() - editor.MinX.Get(), 1.0, 1e-12);
}

TEST_F(GraphInteractionTest, WheelOverTheLabelsZoomsThatAxisOnlyWhenItMayZoom)
{
    MGraphEditor& editor = ShowEditor({320, 240});
    // Both points lie in the margins just outside the plot area, where the labels are drawn.
    const MVector2DT<int> overY{editor.PlotArea.left - 10, At(editor, 0.5, 0.5).y};
    const MVector2DT<int> overX{At(editor, 0.5, 0.5).x, editor.PlotArea.bottom + 8};
    editor.ZoomerY->SetLocked(MTypeStorage<char, char>::Value(1), 0);
    Wheel(editor, overY, 120);
    EXPECT_NEAR(editor.MaxY.Get() - editor.MinY.Get(), 0.8, 1e-12) << "the lock is ignored over the labels";
    EXPECT_EQ(editor.MaxX.Get() - editor.MinX.Get(), 1.0);
    Wheel(editor, overX, 120);
    EXPECT_NEAR(editor.MaxX.Get() - editor.MinX.Get(), 0.8, 1e-12);

    // The harmonics editors allow no zoom on an axis: the labels do not zoom it either.
    Reset(editor);
    editor.SetOption(MGraphEditor::ZoomY, false);
    editor.ActualiseState();
    Wheel(editor, overY, 120);
    // Unlike the lock, a cleared zoom option does stop the wheel over the labels. The cursor below
    // keeps its arrows even so.
    EXPECT_EQ(editor.MaxY.Get() - editor.MinY.Get(), 1.0);
    EXPECT_EQ(editor.GetCursor(overY, nullptr), MStdCursor::ArrowUD);
    EXPECT_EQ(editor.GetCursor(overX, nullptr), MStdCursor::ArrowLR);
}

TEST_F(GraphInteractionTest, ArrowKeysScrollTheZoomers)
{
    MGraphEditor& editor = ShowEditor({320, 240});
    // Room on both sides of the window, so neither key is stopped by the end of the axis.
    editor.ZoomerX->SetAll(0, 1, 0.25, 0.5, 1);
    editor.ZoomerY->SetAll(0, 1, 0.25, 0.5, 1);
    // The key press names no target and goes to the control with the focus.
    editor.SetFocus();
    MScrollBar& xBar = *editor.ZoomerX->ScrollBar;
    const int x = xBar.Position;
    system->PressKey(MKeyCode::Right);
    // The same distance as one notch of the wheel with Shift held.
    EXPECT_EQ(xBar.Position, x + xBar.PageSize / 16);
    EXPECT_NEAR(editor.MinX.Get(), xBar.Position / double(MZoomer::kThumbMax + 1), 1e-6);
    const double maxY = editor.MaxY.Get();
    system->PressKey(MKeyCode::Up);
    EXPECT_GT(editor.MaxY.Get(), maxY) << "up shows more of the top";
}

TEST_F(GraphInteractionTest, LoadingFewerGraphChildrenLeavesTheOthers)
{
    StateGraph first(1);
    StateGraph second(2);
    MGraphEditor& editor = ShowEditor({320, 240}, [&](MGraphEditor& e) {
        e.AddGraph(first, 0);
        e.AddGraph(second, 0);
    });
    MXmlItem state("ControlState");
    EXPECT_TRUE(editor.SaveState(state));
    // Each graph's state is a child named by its index in the editor. This one must exist, or
    // deleting it below would prove nothing.
    ASSERT_NE(state.GetExistingSubItem("graph1"), nullptr);
    MVariant ten;
    ten.SetInt32(10);
    state.GetExistingSubItem("graph0")->SetAttribute("v", ten);
    state.DeleteSubItems("graph1");
    // Differs from the 2 that was saved, so restoring the old value would show as well as a load
    // from a missing child.
    second.Value = 20;
    editor.LoadState(state);
    EXPECT_EQ(first.Value, 10);
    EXPECT_EQ(second.Value, 20);
}
