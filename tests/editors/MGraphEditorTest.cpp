// The graph editor in a shown window: its areas and least size, the zoom window and the zoomers,
// snapping to the grid last drawn, the graph list and its owners, colours, and the mapping of
// the graphs with ranges.

#include "editors/MGraphEditor.h"
#include "editors/MGraphWithRanges.h"
#include "gui/core/MWindows.h"
#include "tests/editors/GraphEditorFixture.h"

#include <cmath>

namespace {

using GraphEditorTest = GraphEditorFixture;

} // namespace

TEST_F(GraphEditorTest, SpacesAndLeastSize)
{
    MGraphEditor& editor = ShowEditor({300, 200});
    // The rectangle holds four margins, not corners: 41 left, 5 top, 5 right and 17 bottom.
    const MRectT<int> spaces = editor.CalculateSpaces();
    EXPECT_EQ(spaces, (MRectT<int>{41, 5, 5, 17}));
    int width = 0;
    int height = 0;
    editor.GetMinimalClientAreaSize(width, height);
    // The margins take 41 + 5 = 46 of the width and 5 + 17 = 22 of the height, which leaves 60 x
    // 30 for the plot at the least size.
    EXPECT_EQ(width, 106);
    EXPECT_EQ(height, 52);
    // The plot area is the client rectangle (the zoomers taken off) less the spaces.
    const MRectT<int> client = editor.ClientRect;
    EXPECT_EQ(editor.PlotArea,
              (MRectT<int>{client.left + 41, client.top + 5, client.right - 5, client.bottom - 17}));
    EXPECT_EQ(editor.PaintArea.left, editor.PlotArea.left - 2);
    // Right edges are inclusive, so the zoomer starts in the very next column.
    EXPECT_EQ(client.right, editor.ZoomerY->Position.x - 1);

    editor.SetOption(MGraphEditor::LabelsX | MGraphEditor::LabelsY | MGraphEditor::LabelsY2 |
                         MGraphEditor::AxisLines,
                     false);
    // The plot area is a stored result and follows changed options only after this call.
    // CalculateSpaces, used at the end, works from the options directly.
    editor.ActualiseState();
    EXPECT_EQ(editor.PlotArea, editor.ClientRect);
    editor.SetOption(MGraphEditor::AxisLines, true);
    // Axis lines alone ask for 5 pixels on every side, so the labels account for the other 36 on
    // the left and 12 at the bottom.
    EXPECT_EQ(editor.CalculateSpaces(), (MRectT<int>{5, 5, 5, 5}));
}

TEST_F(GraphEditorTest, ZoomersSetTheWindowAndFollowTheOptions)
{
    MGraphEditor& editor = ShowEditor({300, 200});
    std::vector<std::string> events;
    LoggingGraph graph(&events);
    editor.AddGraph(graph, 0);
    // The y zoomer counts from the top while the axis grows upwards: position 0 and size 0.5 show
    // the upper half, from 1 - 0.5 = 0.5 to 1. The x zoomer below maps directly, 0.25 to 0.25 +
    // 0.5 = 0.75.
    editor.ZoomerY->SetAll(0, 1, 0, 0.5, 1);
    EXPECT_EQ(editor.MinY.Get(), 0.5);
    EXPECT_EQ(editor.MaxY.Get(), 1.0);
    editor.ZoomerX->SetAll(0, 1, 0.25, 0.5, 1);
    EXPECT_EQ(editor.MinX.Get(), 0.25);
    EXPECT_EQ(editor.MaxX.Get(), 0.75);
    // The graph follows: its left edge shows a quarter of its range.
    EXPECT_DOUBLE_EQ(graph.PosToX(editor, editor.PlotArea.left, 0), 0.25);

    editor.SetOption(MGraphEditor::ZoomX, false);
    editor.ActualiseState();
    EXPECT_FALSE(editor.ZoomerX->HasFlag(MControlFlags::Visible));
    EXPECT_EQ(editor.ZoomerX->GetPosition(), 0.25) << "left at its last window";
    editor.SetOption(MGraphEditor::ZoomX, true);
    // Hides the y zoomer through its own option while zooming on y stays allowed; clearing ZoomX
    // above hid the other one by forbidding the zoom.
    editor.SetOption(MGraphEditor::ShowZoomerY, false);
    editor.ActualiseState();
    EXPECT_TRUE(editor.ZoomerX->HasFlag(MControlFlags::Visible));
    EXPECT_FALSE(editor.ZoomerY->HasFlag(MControlFlags::Visible));
}

TEST_F(GraphEditorTest, SnapsToTheNearestLineOfTheLastPaint)
{
    MGraphEditor& editor = ShowEditor({300, 200});
    EXPECT_EQ(editor.SnapToGridX(0.3), 0.3) << "nothing drawn: unchanged";
    // Added in falling order, so the nearest line has to be found whatever the order of the list.
    editor.SnapListX.Add(0.5);
    editor.SnapListX.Add(0.25);
    struct Case
    {
        double in, out;
    };
    // 0.375 lies exactly between 0.25 and 0.5 and goes to the higher line. The ends of the axis
    // count as lines too: 0.9 is nearer to 1 than to 0.5, and values outside 0 to 1 land on the
    // nearest end.
    for (const Case& c :
         {Case{0.3, 0.25}, Case{0.375, 0.5}, Case{1.7, 1}, Case{-3, 0}, Case{0.9, 1}, Case{0.5, 0.5}})
        EXPECT_EQ(editor.SnapToGridX(c.in), c.out) << c.in;
    // The two lines added above and the two ends 0 and 1, which snapping puts into the list once,
    // not on each of the six calls.
    EXPECT_EQ(editor.SnapListX.GetCount(), 4);

    // A paint with built-in labels records no line.
    Shot(editor);
    // The paint emptied the list, the two ends included, so the value comes back as it went in.
    EXPECT_EQ(editor.SnapToGridX(0.3), 0.3);
}

TEST_F(GraphEditorTest, RangesComeFromTheFirstGraphOnly)
{
    MGraphEditor& editor = ShowEditor({300, 200});
    LoggingGraph first;
    first.MinX = -2;
    first.MaxX = 8;
    LoggingGraph second;
    second.MaxY = 50;
    editor.AddGraph(first, 1);
    editor.AddGraph(second, 1);
    EXPECT_EQ(editor.RangeMinX, -2.0);
    EXPECT_EQ(editor.RangeMaxX, 8.0);
    // The second graph's 50 is not taken over, nor are the two ranges joined.
    EXPECT_EQ(editor.RangeMaxY, 1.0);
}

TEST_F(GraphEditorTest, AGraphIsShownByOneEditorAtATime)
{
    const int gpu = MWindows::EnableGPU;
    // A static setting shared with other tests, restored at the end of this one. The painters
    // checked below are child controls created with it at 0.
    MWindows::EnableGPU = 0;
    MGraphEditor& a = ShowEditor({300, 200});
    MGraphEditor& b = ShowEditor({300, 200});
    {
        LoggingGraph graph;
        // Has to be set before the graph is added, as the painter is created at that point.
        graph.Flags |= MGraph::WantsOverlayFlag;
        a.AddGraph(graph, 0);
        ASSERT_NE(graph.OverlayPainter, nullptr);
        EXPECT_EQ(graph.OverlayPainter->Parent, &a);
        // Counts the painter among the children, so a second painter from the repeated add, or one
        // left behind by the move, would show in the number.
        const int children = a.Children.GetCount();
        a.AddGraph(graph, 0);
        EXPECT_EQ(a.Graphs.GetCount(), 1) << "a second add does nothing";
        EXPECT_EQ(a.Children.GetCount(), children);

        // The graph is not removed from the first editor beforehand; adding it to another one is
        // enough to move it.
        b.AddGraph(graph, 0);
        EXPECT_EQ(a.Graphs.GetCount(), 0) << "moved, with its painter";
        EXPECT_EQ(a.Children.GetCount(), children - 1);
        ASSERT_EQ(b.Graphs.GetCount(), 1);
        EXPECT_EQ(graph.Editor, &b);
        ASSERT_NE(graph.OverlayPainter, nullptr);
        EXPECT_EQ(graph.OverlayPainter->Parent, &b);
        // The painter covers the overlay area, in the editor's coordinates.
        EXPECT_EQ(graph.OverlayPainter->Size.x, b.OverlayArea.GetWidth());
    }
    // The graph died first: b no longer refers to it, and painting the old editor is safe.
    EXPECT_EQ(b.Graphs.GetCount(), 0);
    Shot(a);
    Shot(b);

    LoggingGraph survivor;
    survivor.Flags |= MGraph::WantsOverlayFlag;
    b.AddGraph(survivor, 0);
    // The fixture's list owns the shown editors and the last entry is b, so the reference b must
    // not be used from here on. The survivor outlives its editor and therefore has to lose both
    // pointers to it.
    windows.pop_back(); // the editor dies first
    EXPECT_EQ(survivor.Editor, nullptr);
    EXPECT_EQ(survivor.OverlayPainter, nullptr);
    MWindows::EnableGPU = gpu;
}

TEST(MGraphEditorColours, ContrastAndGraphColours)
{
    struct ContrastCase
    {
        MColor in, out;
    };
    // The dark orange is brightened until its largest channel reaches 255: 20 x 255 / 40 = 127.5,
    // cut to 127, with the alpha of 9 kept. The bright red gives black. Black has no channel to
    // scale up and gives white.
    for (const ContrastCase& c :
         {ContrastCase{{40, 20, 0, 9}, {255, 127, 0, 9}}, ContrastCase{{200, 10, 10, 255}, {0, 0, 0, 255}},
          ContrastCase{{0, 0, 0, 255}, {255, 255, 255, 255}}})
        EXPECT_EQ(MGraphEditor::GetContrastColor(c.in).GetValue(), c.out.GetValue());
}

TEST_F(GraphEditorTest, GraphColourScalesAlphaButNeverVanishes)
{
    MGraphEditor& editor = ShowEditor({100, 80});
    MBitmap target({4, 4});
    struct Case
    {
        MColor own;
        float factor;
        uint8_t styleAlpha;
        MColor want;
    };
    // A graph colour with alpha 0 means that the style's colour is used. The first row then gives
    // 255 x 0.75 = 191.25, cut to 191. In the last row 100 x 4 = 400 is held at 255. In the third
    // the style's alpha of 0 would give 0, which is raised to 1.
    const Case cases[] = {
        {{255, 255, 255, 0}, 0.75f, 255, {40, 40, 40, 191}}, // the style's colour, alpha scaled
        {{9, 8, 7, 255}, 1.0f, 128, {9, 8, 7, 128}},
        {{9, 8, 7, 255}, 1.0f, 0, {9, 8, 7, 1}},     // never fully transparent
        {{9, 8, 7, 100}, 4.0f, 255, {9, 8, 7, 255}}, // the factor clamps at 255
    };
    for (const Case& c : cases) {
        style.ShapeColour = MColor(40, 40, 40, c.styleAlpha);
        MDrawerUsingStyle<MDrawerToMBitmap> drawer{&editor, 0, &style, &target};
        LoggingGraph graph;
        graph.OwnColor = c.own;
        graph.AlphaFactor = c.factor;
        EXPECT_EQ(graph.GetColorValue(editor, drawer).GetValue(), c.want.GetValue());
    }
}

TEST_F(GraphEditorTest, MappingStaysFiniteForEmptyAreasAndRanges)
{
    MGraphEditor& editor = ShowEditor({300, 200});
    LoggingGraph graph;
    graph.MinX = 0;
    graph.MaxX = 10;
    editor.AddGraph(graph, 0);
    // Both ends of the range fall on the edge pixels themselves. The y axis is turned over, so its
    // greatest value is at the top.
    EXPECT_DOUBLE_EQ(graph.XToPixel(10), editor.PlotArea.right);
    EXPECT_DOUBLE_EQ(graph.YToPixel(1), editor.PlotArea.top);

    // A stored range without width and a plot area of one column.
    graph.MaxX = 0;
    editor.PlotArea = {5, 5, 5, 5};
    // The factors are cached in the graph, so a changed range or plot area counts only after this
    // call.
    graph.Actualise(editor);
    // With a span of 0 and no distance between the edges, plain divisions would give infinity or
    // NaN here.
    for (double factor :
         {graph.XPixelsPerUnit, graph.XUnitsPerPixel, graph.YUnitsPerPixel, graph.InverseSpanX})
        EXPECT_TRUE(std::isfinite(factor));
    // With a single column, even a huge value has only that column to go to.
    EXPECT_EQ(graph.XToPixel(1e300), 5.0);
    // The deepest zoom of a long range: the pixels are clamped, not 10^11 away.
    graph.MaxX = 1e12;
    editor.PlotArea = {0, 0, 999, 99};
    *editor.MinX.Used() = 0.5;
    *editor.MaxX.Used() = 0.5 + 1e-8;
    graph.Actualise(editor);
    // The view starts at 5 x 10^11 and shows 10^4 units on about 1000 pixels, so 0 lies some 5 x
    // 10^10 pixels to the left. The result is held at -2^30, which still fits a 32-bit integer.
    EXPECT_EQ(graph.XToPixel(0), -1073741824.0);
    // The clamp lets NaN through instead of turning it into a pixel that looks valid.
    EXPECT_TRUE(std::isnan(graph.XToPixel(NAN)));
}

TEST_F(GraphEditorTest, OverlayPainterPaintsTheGraphInEditorCoordinates)
{
    // A graph that fills its plot area's top left pixel, painted by its own child control.
    struct CornerGraph : MGraph
    {
        void Paint(MGraphEditor& editor, MDrawer& drawer) override
        {
            // The plot area is in the editor's coordinates although a child control does the
            // painting, so the square lands in the right place only if the painter shifts its
            // drawer to match.
            const MRectT<int>& p = editor.PlotArea;
            // The far edges are inclusive, so the square is 3 x 3 pixels: offset 2 is painted and
            // offset 3 is not. Copy writes the colour unblended, which lets the test compare it
            // exactly.
            drawer.FillRectangle({p.left, p.top, p.left + 2, p.top + 2}, MColor(200, 0, 0, 255),
                                 MColorOp::Copy);
            ++Paints;
        }
        int Paints = 0;
    } graph;
    graph.Flags |= MGraph::WantsOverlayFlag;
    const int gpu = MWindows::EnableGPU;
    MWindows::EnableGPU = 0;
    MGraphEditor& editor = ShowEditor({300, 200}, [&](MGraphEditor& e) {
        // Grid and axis lines are off so that they cannot touch the pixels compared around the
        // corner.
        e.SetOption(MGraphEditor::GridX | MGraphEditor::GridY | MGraphEditor::AxisLines, false);
        e.AddGraph(graph, 0);
    });
    // Restored before the first assertion, which would leave the test early on a failure.
    MWindows::EnableGPU = gpu;
    ASSERT_NE(graph.OverlayPainter, nullptr);
    const MBitmap shot = Shot(editor);
    // The number of paints is left open, since showing the window may paint as well as the shot.
    EXPECT_GT(graph.Paints, 0);
    // The shot is read in absolute coordinates, so the editor's own position is added to that of
    // the plot.
    const MVector2DT<int> at{editor.AbsolutePosition.x + editor.PlotArea.left,
                             editor.AbsolutePosition.y + editor.PlotArea.top};
    EXPECT_EQ(shot.GetItem(at.x, at.y), MColor(200, 0, 0, 255));
    EXPECT_EQ(shot.GetItem(at.x + 2, at.y + 2), MColor(200, 0, 0, 255));
    EXPECT_NE(shot.GetItem(at.x + 3, at.y + 3), MColor(200, 0, 0, 255));
    EXPECT_NE(shot.GetItem(at.x - 1, at.y), MColor(200, 0, 0, 255));
}
