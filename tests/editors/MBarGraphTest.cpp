// The bar graph in a graph editor on the headless window system: where bars are painted and hit,
// drawing, fine dragging and resetting through the mouse, the right-click menu, the octave labels
// of the harmonics side, and a golden picture.

#include "editors/MBarGraph.h"
#include "gui/core/MMenu.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"

#include <cmath>
#include <set>
#include <string>

namespace {

bool SameBitmaps(const MBitmap& a, const MBitmap& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (!(a.GetItem(x, y) == b.GetItem(x, y)))
                return false;
    return true;
}

class BarGraphTest : public GraphEditorFixture
{
protected:
    BarGraphTest()
    {
        graph.Values = values;
        graph.Count = &count;
        graph.OnChange.Add(&changes, &ChangeLog::OnChange);
    }
    ~BarGraphTest() override { MWindows::RightClickDefault = false; }

    struct ChangeLog : MEventTarget
    {
        void OnChange(MOnItemParams<int>& params) { Items.push_back(params.item); }
        std::vector<int> Items;
    };

    /// A bare editor (no labels, zoomers or grid) holding the graph.
    MGraphEditor& Show(MVector2DT<int> size)
    {
        MGraphEditor& editor = ShowEditor(size, [&](MGraphEditor& e) {
            e.Options = 0;
            e.AddGraph(graph, 1);
        });
        editor.ActualiseState();
        return editor;
    }
    static void Zoom(MGraphEditor& editor, bool yAxis, double from, double to)
    {
        (yAxis ? editor.MinY : editor.MinX).Apply(MTypeStorage<double, double>::Value(from));
        (yAxis ? editor.MaxY : editor.MaxX).Apply(MTypeStorage<double, double>::Value(to));
        editor.ActualiseState();
    }
    /// The editor-local pixels (along the bar axis) whose colour changes when item is raised to
    /// the maximum.
    std::set<int> PaintedBy(MGraphEditor& editor, int item, bool alongX)
    {
        const MBitmap low = Shot(editor);
        const float old = values[item];
        values[item] = 1.0f;
        const MBitmap high = Shot(editor);
        values[item] = old;
        std::set<int> pixels;
        const MRectT<int>& plot = editor.PlotArea;
        for (int y = plot.top; y <= plot.bottom; ++y)
            for (int x = plot.left; x <= plot.right; ++x) {
                const int sx = editor.AbsolutePosition.x + x, sy = editor.AbsolutePosition.y + y;
                if (!(low.GetItem(sx, sy) == high.GetItem(sx, sy)))
                    pixels.insert(alongX ? x : y);
            }
        return pixels;
    }

    float values[300] = {};
    int count = 8;
    MBarGraphHarmonics graph;
    ChangeLog changes;
};

TEST_F(BarGraphTest, BarsAreHitWherePaintedAlongBothAxesAndZoomed)
{
    struct Case
    {
        const char* name;
        bool alongX;
        double zoomFrom, zoomTo;
    };
    const Case cases[] = {
        {"along x", true, 0, 1},
        {"along x, zoomed", true, 0.25, 0.75},
        {"stacked", false, 0, 1},
        // Painting places stacked rows from the zoom's lower end; the hit test follows it.
        {"stacked, zoomed", false, 0.5, 1},
    };
    count = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph.BarFlags = c.alongX ? 3 : 2;
        MGraphEditor& editor = Show({180, 150});
        Zoom(editor, !c.alongX, c.zoomFrom, c.zoomTo);
        int checked = 0;
        for (int item = 0; item < count; ++item) {
            const std::set<int> pixels = PaintedBy(editor, item, c.alongX);
            for (const int p : pixels) {
                const MVector2DT<int> at = c.alongX ? MVector2DT<int>{p, editor.PlotArea.top + 20}
                                                    : MVector2DT<int>{editor.PlotArea.left + 20, p};
                ASSERT_EQ(graph.ItemAtPos(editor, at), item) << "pixel " << p;
                ++checked;
            }
        }
        EXPECT_GT(checked, 100);
    }
}

TEST_F(BarGraphTest, HitTestEdges)
{
    MGraphEditor& editor = Show({140, 100});
    const MRectT<int>& plot = editor.PlotArea;
    const int y = plot.top + 10;
    // Just left of the first bar still counts as bar 0 (the fraction truncates towards zero).
    EXPECT_EQ(graph.ItemAtPos(editor, {plot.left, y}), 0);
    EXPECT_EQ(graph.ItemAtPos(editor, {plot.left - 40, y}), -1);
    EXPECT_EQ(graph.ItemAtPos(editor, {plot.right - 1, y}), count - 1);
    EXPECT_EQ(graph.ItemAtPos(editor, {plot.right + 40, y}), -1);
    count = 0;
    EXPECT_EQ(graph.ItemAtPos(editor, {plot.left + 30, y}), -1);
}

TEST_F(BarGraphTest, NothingIsPaintedWithoutItemsOrBelowOnePixelUntilZoomedIn)
{
    for (int item = 0; item < 300; ++item)
        values[item] = 1.0f;
    MGraphEditor& editor = Show({140, 100});
    count = 0;
    const MBitmap empty = Shot(editor);
    graph.SetFlags(MGraph::ShownFlag, false);
    EXPECT_TRUE(SameBitmaps(empty, Shot(editor)));
    graph.SetFlags(MGraph::ShownFlag, true);

    // More items than the arrays hold: only 256 are read, which at 127 pixels is below one pixel.
    count = 100000;
    EXPECT_TRUE(SameBitmaps(empty, Shot(editor)));
    Zoom(editor, false, 0, 0.25);
    EXPECT_FALSE(SameBitmaps(empty, Shot(editor)));
    EXPECT_EQ(graph.ItemAtPos(editor, {editor.PlotArea.right - 1, editor.PlotArea.top + 5}), 63);
}

TEST_F(BarGraphTest, BarsOfTwoPixelsKeepAColumn)
{
    // 64 bars over 127 pixels: pitch just below two, so bars are one or two pixels wide.
    count = 64;
    MGraphEditor& editor = Show({140, 100});
    for (const int item : {0, 1, 31, 63})
        EXPECT_FALSE(PaintedBy(editor, item, true).empty()) << item;
}

TEST_F(BarGraphTest, DrawingSnapsToStepsAndFineDragMovesOneBarByATenthOfAPercentPerPixel)
{
    MGraphEditor& editor = Show({170, 120});
    const MRectT<int>& plot = editor.PlotArea;
    const auto xOf = [&](int item) {
        return plot.left + 1 + static_cast<int>((item + 0.5) * (plot.right - 1 - plot.left) / count);
    };
    const auto yOf = [&](double value) { return static_cast<int>(std::lround(graph.YToPixel(value))); };

    graph.StepCount = 5;
    DragIn(editor, {xOf(1), yOf(0.1)}, {xOf(1), yOf(0.3)}, false, false, false);
    EXPECT_EQ(values[1], 0.25f);
    // The drag sets every bar it passes: through bar 1 at 0.6 on its way to bar 2.
    DragIn(editor, {xOf(1), yOf(0.3)}, {xOf(2), yOf(0.9)}, false, false, false);
    EXPECT_EQ(values[1], 0.5f);
    EXPECT_EQ(values[2], 1.0f);
    ASSERT_FALSE(changes.Items.empty());
    EXPECT_EQ(changes.Items.back(), 2);

    // Ctrl-drag from bar 3 across 4 and 5 changes only bar 3, without snapping; the pointer is
    // held where the drag began.
    values[3] = 0.5f;
    changes.Items.clear();
    DragIn(editor, {xOf(3), yOf(0.5)}, {xOf(5), yOf(0.5) - 10}, true, false, false);
    EXPECT_NEAR(values[3], 0.5 + 10 * 0.001, 1e-6);
    EXPECT_EQ(values[4], 0.0f);
    EXPECT_EQ(values[5], 0.0f);
    EXPECT_EQ(std::set<int>(changes.Items.begin(), changes.Items.end()), std::set<int>{3});

    // Ctrl pressed during a plain drag fine-tunes from where the pointer is, not from the press.
    graph.StepCount = 1;
    system->AdvanceClock(600);
    MoveTo(editor, {xOf(7), yOf(0.2)});
    system->PressButton(MEventTranslator::LeftButton);
    MoveTo(editor, {xOf(7), yOf(0.5)});
    const float plain = values[7];
    system->SetModifiers(true, false, false);
    MoveTo(editor, {xOf(7), yOf(0.5) - 4});
    system->ReleaseButton(MEventTranslator::LeftButton);
    system->SetModifiers(false, false, false);
    Drain();
    EXPECT_NEAR(values[7], plain + 4 * 0.001, 1e-6);

    // Above the plot the value is clamped.
    DragIn(editor, {xOf(6), yOf(0.5)}, {xOf(6), plot.top - 3}, false, false, false);
    EXPECT_EQ(values[6], 1.0f);
}

TEST_F(BarGraphTest, RightClickOpensTheMenuOrResetsAsTheSettingSays)
{
    MGraphEditor& editor = Show({170, 120});
    const MRectT<int>& plot = editor.PlotArea;
    const MVector2DT<int> onBar2{plot.left + 1 + (5 * (plot.right - 1 - plot.left)) / (2 * count),
                                 plot.top + 10};
    const auto rightClick = [&](bool ctrl) {
        values[2] = 0.75f;
        system->SetModifiers(ctrl, false, false);
        MoveTo(editor, onBar2);
        system->Click(MEventTranslator::RightButton);
        system->SetModifiers(false, false, false);
        Drain();
    };
    struct Case
    {
        bool setting, ctrl, resets;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true},
                         Case{true, true, false}}) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.ctrl));
        MWindows::RightClickDefault = c.setting;
        graph.DefaultValue = 0.125;
        rightClick(c.ctrl);
        EXPECT_EQ(values[2], c.resets ? 0.125f : 0.75f);
        auto* menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
        if (c.resets)
            continue;
        ASSERT_NE(menu, nullptr);
        // "Help" only when the editor has a help text.
        ASSERT_EQ(menu->GetList().GetCount(), 1);
        editor.SetHelpMessage("Bars.");
        // The open menu lies over the bar: it goes first, as a user's Escape would take it.
        menu->Close();
        Drain();
        rightClick(c.ctrl);
        menu = dynamic_cast<MMenu*>(module.GetCurrentPopup());
        ASSERT_EQ(menu->GetList().GetCount(), 2);
        editor.SetHelpMessage(MStringT<60>());
        // Choosing "Default value" resets the bar.
        menu->ChosenId = 1;
        MOnNotifyParams chosen;
        chosen.value = 1;
        menu->OnItemChosen.ExecuteImmediately(chosen);
        EXPECT_EQ(values[2], 0.125f);
        module.SetCurrentPopup(nullptr);
    }
}

TEST_F(BarGraphTest, ContactsBeyondTheSlotsAreNotTaken)
{
    MGraphEditor& editor = Show({170, 120});
    MSystemEventParams press;
    press.Type = MSystemEventType::LMouseButtonDown;
    press.Position = {editor.AbsolutePosition.x + editor.PlotArea.left + 10,
                      editor.AbsolutePosition.y + editor.PlotArea.top + 5};
    for (const int contact : {16, 40, -1}) {
        press.ContactNumber = contact;
        EXPECT_EQ(graph.Event(editor, press), 0) << contact;
    }
    EXPECT_EQ(values[0], 0.0f);
    press.ContactNumber = 15;
    EXPECT_EQ(graph.Event(editor, press), 1);
    EXPECT_GT(values[0], 0.9f);
}

TEST_F(BarGraphTest, OctavesOfTheFundamentalAreHighlightedAndLabelled)
{
    struct Case
    {
        int item;
        const char* label;
    };
    for (const Case c : {Case{0, "Fundamental"}, Case{1, "+1 oct"}, Case{2, ""}, Case{3, "+2 oct"},
                         Case{4, ""}, Case{6, ""}, Case{7, "+3 oct"}, Case{255, "+8 oct"}}) {
        EXPECT_EQ(graph.GetItemLabel1(c.item).GetSTDString(), c.label) << c.item;
        EXPECT_EQ(graph.IsItemHighlighted(c.item), *c.label != 0) << c.item;
        EXPECT_TRUE(graph.GetItemLabel2(c.item).IsEmpty());
    }
}

TEST_F(BarGraphTest, HarmonicsWithLabelsLookAsBefore)
{
    count = 16;
    for (int i = 0; i < count; ++i)
        values[i] = 1.0f / (1 + i) + (i % 3 == 0 ? 0.1f : 0.0f);
    MGraphEditor& editor = Show({400, 160});
    ExpectGoldenBitmap(Shot(editor), "tests/editors/golden", "harmonics-bars");
}

} // namespace
