// What the graph editor paints, read back from the headless screen: the built-in labels and
// grid, renderer axes with their grid lines and snap positions, grid colours, the crosshair and
// the position text at the plot's edges, and the zoom rectangle.

#include "editors/MAxisRenderer.h"
#include "editors/MGraphEditor.h"
#include "tests/editors/GraphEditorFixture.h"

#include <cstdlib>

namespace {

class GraphPaintTest : public GraphEditorFixture
{
protected:
    GraphPaintTest() { style.ShapeColour = MColor(40, 20, 0, 255); }
    /// An editor whose plot area is 300 x 200 at (41, 5): no zoomers take room.
    MGraphEditor& Show300x200()
    {
        MGraphEditor& editor = ShowEditor({346, 222}, [](MGraphEditor& e) {
            e.SetOption(MGraphEditor::ZoomX | MGraphEditor::ZoomY, false);
            e.ActualiseState(); // hides the zoomers before the first layout
        });
        EXPECT_EQ(editor.PlotArea, (MRectT<int>{41, 5, 340, 204}));
        return editor;
    }
    /// Columns of a row inside the plot that differ from the white background.
    static std::vector<int> MarkedColumns(const MBitmap& shot, const MRectT<int>& plot, int y)
    {
        std::vector<int> columns;
        for (int x = plot.left + 1; x <= plot.right; ++x)
            if (shot.GetItem(x, y) != MColor(255, 255, 255, 255))
                columns.push_back(x);
        return columns;
    }
};

} // namespace

TEST_F(GraphPaintTest, BuiltInLabelsAndGrid)
{
    MGraphEditor& editor = Show300x200();
    const MBitmap shot = Shot(editor);
    // 39 vertical lines, every fourth major: N = 2 x (300 / 60) x 4.
    const MRectT<int> plot = editor.PlotArea;
    const int row = plot.bottom - 200 * 1 / 24 - 4; // between two horizontal lines
    const std::vector<int> columns = MarkedColumns(shot, plot, row);
    ASSERT_EQ(columns.size(), 39u);
    for (int i = 1; i < 40; ++i) {
        const int x = plot.left + 300 * i / 40;
        ASSERT_EQ(columns[i - 1], x) << i;
        const MColor pixel = shot.GetItem(x, row);
        // Orange (the shape colour's contrast) at alpha 162 or 81 over white.
        EXPECT_NEAR(pixel.Red, 255, 1);
        EXPECT_NEAR(pixel.Green, i % 4 == 0 ? 255 - (128 * 162 + 127) / 255 : 255 - (128 * 81 + 127) / 255, 2)
            << i;
    }
    // 23 horizontal lines: N = 1 x (200 / 30) x 4.
    int horizontal = 0;
    for (int y = plot.top; y < plot.bottom; ++y)
        horizontal += shot.GetItem(plot.left + 301 * 1 / 80 + 2, y) != MColor(255, 255, 255, 255);
    EXPECT_EQ(horizontal, 23);
    EXPECT_EQ(editor.SnapListX.GetCount(), 0);
    ExpectGoldenBitmap(shot, "tests/editors/golden", "builtin-labels-300x200");
}

TEST_F(GraphPaintTest, RendererGridLinesAndSnapPositions)
{
    MAxisRendererIntegers integers; // five labels of level 0, no ticks
    integers.Initialize(0, 4, 1);
    struct Case
    {
        bool axisLines;
        int subdivisions;
        int snaps;
    };
    for (const Case& c :
         {Case{true, 4, 3 + 12}, Case{false, 4, 5 + 12}, Case{false, 1, 5}, Case{true, 0, 3}}) {
        MGraphEditor& editor = Show300x200();
        editor.AxisRendererX = &integers;
        editor.SetOption(MGraphEditor::AxisLines, c.axisLines);
        editor.GridSubdivisionsX = c.subdivisions;
        Shot(editor);
        EXPECT_EQ(editor.SnapListX.GetCount(), c.snaps) << c.axisLines << " " << c.subdivisions;
        EXPECT_DOUBLE_EQ(editor.SnapToGridX(0.3), c.subdivisions == 4 ? 0.3125 : 0.25);
    }
}

TEST_F(GraphPaintTest, GridColourAlphaHalvesForMinorLines)
{
    MAxisRendererIntegers integers;
    integers.Initialize(0, 4, 1);
    for (const int alpha : {200, 255}) {
        MGraphEditor& editor = Show300x200();
        editor.AxisRendererX = &integers;
        editor.SetOption(MGraphEditor::AxisLines | MGraphEditor::GridY, false);
        editor.GridColor = MColor(0, 0, 255, static_cast<uint8_t>(alpha));
        const MBitmap shot = Shot(editor);
        const int y = editor.PlotArea.top + 50;
        const int major = editor.PlotArea.left + (editor.PlotArea.right - editor.PlotArea.left) / 4;
        const int minor = editor.PlotArea.left + 18;
        const int minorAlpha = (alpha + 1) >> 1;
        EXPECT_NEAR(shot.GetItem(major, y).Red, 255 - alpha, 2) << alpha;
        EXPECT_NEAR(shot.GetItem(minor, y).Red, 255 - minorAlpha, 2) << alpha;
        EXPECT_NEAR(shot.GetItem(minor, y).Blue, 255, 1);
    }
}

// Three thousand positions on 300 pixels: each column gets one line at most, a label's in the
// major colour, else a tick's in the minor one, and never one blended over another.
TEST_F(GraphPaintTest, CrowdedAxisPositionsDrawOneGridLinePerColumn)
{
    MAxisRendererIntegers integers; // level 0 every 10, level 1 every 2 (ticks), level 2 ignored
    integers.Initialize(0, 3000, 10);
    MGraphEditor& editor = Show300x200();
    editor.AxisRendererX = &integers;
    editor.SetOption(MGraphEditor::GridY | MGraphEditor::AxisLines, false);
    const MBitmap shot = Shot(editor);
    const MRectT<int> plot = editor.PlotArea;
    const int major = 255 - (128 * 162 + 127) / 255;
    const int minor = 255 - (128 * 81 + 127) / 255;
    int majors = 0;
    int minors = 0;
    for (int x = plot.left; x <= plot.right; ++x) {
        const MColor pixel = shot.GetItem(x, plot.top + 50);
        ASSERT_NEAR(pixel.Red, 255, 1) << x;
        if (std::abs(pixel.Green - major) <= 2)
            ++majors;
        else if (std::abs(pixel.Green - minor) <= 2)
            ++minors;
        else
            ASSERT_EQ(pixel.Green, 255) << x;
    }
    // Every column of the plot holds a position; the labels keep theirs.
    EXPECT_EQ(majors + minors, plot.right - plot.left + 1);
    EXPECT_GE(majors, 4);
}

TEST_F(GraphPaintTest, ZoomedPercentAxesWithCrosshairAndPositionText)
{
    MAxisRendererPercents x;
    MAxisRendererPercents y;
    x.Initialize(0, 100, 20);
    y.Initialize(-100, 100, 50);
    MGraphEditor& editor = ShowEditor({420, 260}, [&](MGraphEditor& e) {
        e.AxisRendererX = &x;
        e.AxisRendererY = &y;
        e.SetOption(MGraphEditor::PositionText | MGraphEditor::CrosshairX | MGraphEditor::CrosshairY, true);
    });
    editor.ZoomerX->SetAll(0, 1, 0.3, 0.3, 1);
    editor.ZoomerY->SetAll(0, 1, 0.2, 0.5, 1);
    // Near the bottom right corner the text box goes above and left of the mouse.
    MoveTo(editor, {editor.PlotArea.right - 6, editor.PlotArea.bottom - 10});
    ExpectGoldenBitmap(Shot(editor), "tests/editors/golden", "percent-zoomed-position-text");
}

TEST_F(GraphPaintTest, ZoomRectangleIsFilledAndOutlined)
{
    MGraphEditor& editor = ShowEditor({200, 180});
    editor.PlotArea = {0, 0, 100, 100};
    editor.ZoomRect = {0.2, 0.3, 0.6, 0.7};
    editor.SetOption(MGraphEditor::ZoomRectDrag, true);
    editor.SetOption(MGraphEditor::GridX | MGraphEditor::GridY | MGraphEditor::LabelsX |
                         MGraphEditor::LabelsY | MGraphEditor::AxisLines,
                     false);
    const MBitmap shot = Shot(editor);
    const MVector2DT<int> origin = editor.AbsolutePosition;
    // Corners at x 20 and 60, y 100 - 70 and 100 - 30: fractions of the whole axes.
    for (const auto& corner : {MVector2DT<int>{20, 30}, MVector2DT<int>{60, 70}, MVector2DT<int>{20, 70}})
        EXPECT_EQ(shot.GetItem(origin.x + corner.x, origin.y + corner.y), MColor(4, 0, 0, 255));
    const MColor inside = shot.GetItem(origin.x + 40, origin.y + 50);
    EXPECT_LT(inside.Red, 255);
    EXPECT_EQ(shot.GetItem(origin.x + 19, origin.y + 50), MColor(255, 255, 255, 255));
}
