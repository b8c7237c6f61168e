// The line graphs in a shown graph editor: grabbing and dragging a mark (coarse and fine, kept in
// its range), its cursor, the name labels in box and polygon form, and the indicators' glow.

#include "editors/MLineGraph.h"
#include "tests/editors/GraphEditorFixture.h"

#include <algorithm>
#include <cmath>

namespace {

// Shows one graph at a time in an editor with both grids switched off, so the pixels a test reads
// are not mixed with grid lines. Press and Release are used in pairs: Press leaves the button down
// for the moves between them.
class LineGraphTest : public GraphEditorFixture
{
protected:
    LineGraphTest() { style.ShapeColour = MColor(0, 0, 0, 255); }
    MGraphEditor& ShowWith(MGraph& graph, MVector2DT<int> size = {320, 200})
    {
        return ShowEditor(size, [&](MGraphEditor& e) {
            e.SetOption(MGraphEditor::GridX | MGraphEditor::GridY, false);
            e.AddGraph(graph, 1);
        });
    }
    // Drops any fraction of the line's pixel, so the result can be one less than the rounded
    // position. Where an exact value matters, a test rounds the position itself.
    int LineAt(MLineGraphVertical& line) { return static_cast<int>(line.GetLinePixel()); }
    void Press(MGraphEditor& editor, MVector2DT<int> at)
    {
        // The clock moves on before the press, so that two presses in one test are well apart in
        // time.
        system->AdvanceClock(600);
        MoveTo(editor, at);
        system->PressButton(MEventTranslator::LeftButton);
    }
    void Release()
    {
        // The button goes up before the queue is emptied, so whatever the release queues has run
        // by the time the caller checks its results.
        system->ReleaseButton(MEventTranslator::LeftButton);
        Drain();
    }
};

/// Draws its name along horizontal lines in every position and side of the polygon form.
class NameSheet : public MLineGraphBase
{
public:
    // Draws nine rows, three positions times three sides, 32 pixels apart. The first is 14 pixels
    // below the plot's top and the last 14 + 8 * 32 = 270, so a lower plot would lose the last
    // rows.
    void Paint(MGraphEditor& editor, MDrawer& drawer) override
    {
        const MRectT<int>& plot = editor.PlotArea;
        int y = plot.top + 14;
        for (const double position : {0.0, 0.5, 1.0}) {
            for (const int side : {0, 1, 255}) {
                LabelPosition = position;
                LabelSide = static_cast<uint8_t>(side);
                // The line is drawn before its name and gets the same rectangle, so the picture
                // shows how each name sits against its line.
                drawer.FillRectangle({plot.left + 10, y, plot.right - 10, y}, MColor(0, 120, 0, 255),
                                     MColorOp::Copy);
                PaintName(editor, drawer, {plot.left + 10, y, plot.right - 10, y}, 0);
                y += 32;
            }
        }
    }
};

} // namespace

TEST_F(LineGraphTest, GrabbedWithinSevenPixelsAndDraggedInsideItsRange)
{
    double value = 0.5;
    MLineGraphVertical line;
    line.Value = &value;
    MGraphEditor& editor = ShowWith(line);
    const int x = LineAt(line);
    const int y = editor.PlotArea.top + 40;
    EXPECT_TRUE(line.LabelRect.IsEmpty()) << "no name: only the line grabs";
    EXPECT_EQ(editor.GetCursor({x + 7, y}, nullptr), MStdCursor::ArrowLR);
    // Eight pixels away is the first distance that misses: DragPointer stays at -1, the value for
    // no drag. At seven pixels the press stores pointer 0.
    Press(editor, {x + 8, y});
    EXPECT_EQ(line.DragPointer, -1);
    Release();
    Press(editor, {x + 7, y});
    EXPECT_EQ(line.DragPointer, 0);
    // Dragged far past the plot's right edge: pinned to the range's end.
    MoveTo(editor, {editor.PlotArea.right + 60, y});
    EXPECT_EQ(value, 1.0);
    MoveTo(editor, {x + 7 - 30, y});
    // The drag counts from the rounded pixel of the old value, 0.5. LineAt truncates, so x could
    // be one pixel off here and miss the 1e-12 tolerance.
    const int rounded = static_cast<int>(std::nearbyint(line.XToPixel(0.5)));
    EXPECT_NEAR(value, line.PosToX(editor, rounded - 30, 0), 1e-12) << "the grab offset is kept";
    Release();
    EXPECT_EQ(line.DragPointer, -1);
}

TEST_F(LineGraphTest, FineDragStepsByTheRangeAndHoldsThePointer)
{
    double value = 3.5; // a mark at 3.5 s of a 10 s sound
    MLineGraphVertical line;
    line.Value = &value;
    line.MaxX = 10;
    int changes = 0;
    struct Counter : MEventTarget
    {
        int* Count;
        void OnChange(MOnNotifyParams&) { ++*Count; }
    } counter;
    // Count has no initial value, so it is set before the handler that writes through it is added.
    counter.Count = &changes;
    line.OnChange.Add(&counter, &Counter::OnChange);
    MGraphEditor& editor = ShowWith(line);
    const MVector2DT<int> start{LineAt(line), editor.PlotArea.top + 40};
    Press(editor, start);
    // The modifier goes down after the press and up before the release, so it covers just the
    // move. The 100 pixels then give 100 * 0.0002 * 10 = 0.2, which takes 3.5 to 3.7.
    system->SetModifiers(true, false, false);
    MoveTo(editor, {start.x + 100, start.y});
    system->SetModifiers(false, false, false);
    Release();
    EXPECT_NEAR(value, 3.7, 1e-9) << "0.0002 of the range's width per pixel";
    EXPECT_EQ(changes, 1);
    // The pointer is asked back to where the drag started.
    const auto& lines = system->GetLog();
    // Compared as a prefix of each log line, so text after the coordinates does not matter.
    const std::string wanted = "pointer to " + std::to_string(start.x) + ", " + std::to_string(start.y);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const MStringT<60>& l) { return l.GetSTDString().rfind(wanted, 0) == 0; }));
    // Fine steps stop at the range's ends.
    Press(editor, {LineAt(line), start.y});
    system->SetModifiers(true, false, false);
    // A fine step of 200 pixels is worth 200 * 0.0002 * 10 = 0.4. Twenty of them could add 8 to
    // 3.7 and pass the end at 10, which makes the upper limit below a real check.
    for (int i = 0; i < 40; ++i)
        MoveTo(editor, {LineAt(line) + ((i % 2) != 0 ? 0 : 200), start.y});
    system->SetModifiers(false, false, false);
    Release();
    EXPECT_LE(value, 10.0);
}

TEST_F(LineGraphTest, NameLabelsInBoxAndPolygonForms)
{
    double start = 0.25;
    double end = 0.75;
    MLineGraphVertical startMark;
    startMark.Value = &start;
    startMark.Name = "Start";
    startMark.StandardColor = MStdColor::Red;
    startMark.LabelSide = 1;
    MLineGraphVertical endMark;
    endMark.Value = &end;
    endMark.Name = "End";
    // Position 1 puts the label at the plot's bottom, while startMark, which leaves the position
    // alone, has its label at the top. Side 255 makes the label end at the line, so it lies to the
    // left of it.
    endMark.LabelPosition = 1;
    endMark.LabelSide = 255;
    NameSheet sheet;
    sheet.Name = "Name";
    MGraphEditor& editor = ShowEditor({360, 340}, [&](MGraphEditor& e) {
        e.SetOption(MGraphEditor::GridX | MGraphEditor::GridY, false);
        e.AddGraph(startMark, 0);
        e.AddGraph(endMark, 0);
        e.AddGraph(sheet, 0);
    });
    const MBitmap shot = Shot(editor);
    EXPECT_FALSE(startMark.LabelRect.IsEmpty());
    EXPECT_EQ(startMark.LabelRect.top, editor.PlotArea.top);
    EXPECT_EQ(endMark.LabelRect.bottom, editor.PlotArea.bottom);
    EXPECT_EQ(endMark.LabelRect.right, static_cast<int>(endMark.GetLinePixel() + 0.5));
    // The label is a grab area too.
    const MRectT<int> label = endMark.LabelRect;
    // The point is near the label's left end, while the line runs along its right edge, so the
    // label and not the line's own grab distance has to answer.
    EXPECT_EQ(editor.GetCursor({label.left + 1, label.top + 2}, nullptr), MStdCursor::ArrowLR);
    ExpectGoldenBitmap(shot, "tests/editors/golden", "line-labels");
    // The top Y label, "100.0%", is wider than its column: it shows whole, a digit wider than
    // "90.0%" below it, rather than losing its "1" at the editor's left edge.
    const MRectT<int>& plot = editor.PlotArea;
    // Measures from the leftmost to the rightmost dark pixel in a band of rows, leaving out the
    // column at plot.left. A band without ink gives -plot.left, which is never above 20 and so
    // fails the check on the reference.
    const auto inkWidth = [&](int top, int bottom) {
        int left = plot.left, right = -1;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < plot.left + 8; ++x)
                if (x != plot.left &&
                    shot.GetItem(editor.AbsolutePosition.x + x, editor.AbsolutePosition.y + y).Red < 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    const int ninety = plot.bottom - (plot.bottom - plot.top) * 9 / 10;
    const int reference = inkWidth(ninety - 6, ninety + 6);
    EXPECT_GT(reference, 20);
    EXPECT_GE(inkWidth(plot.top, plot.top + 12), reference + 4);
}

TEST_F(LineGraphTest, IndicatorGlowFadesByDistance)
{
    MLineGraphIndicatorVertical<1> indicator;
    indicator.Count = 1;
    indicator.Values[0] = 0.5;
    // The glow covers three pixels counting the line itself, on the left side alone. The alphas
    // expected below are 200 divided by 1, 2 and 3, cut to whole numbers: 200, 100 and 66.
    indicator.GlowBefore[0] = 3;
    indicator.PixelLines = 1;
    indicator.OwnColor = MColor(0, 0, 0, 200);
    indicator.AlphaFactor = 1;
    MGraphEditor& editor = ShowWith(indicator);
    const MBitmap shot = Shot(editor);
    const MRectT<int>& plot = editor.PlotArea;
    const int x = editor.AbsolutePosition.x +
                  static_cast<int>(std::nearbyint(0.5 * (plot.right - plot.left) + plot.left));
    const int y = editor.AbsolutePosition.y + plot.top + 30;
    // Black at alpha 200, 100 and 66 over white; nothing right of the line.
    EXPECT_NEAR(shot.GetItem(x, y).Red, 255 - 200, 2);
    EXPECT_NEAR(shot.GetItem(x - 1, y).Red, 255 - 100, 2);
    EXPECT_NEAR(shot.GetItem(x - 2, y).Red, 255 - 66, 2);
    EXPECT_EQ(shot.GetItem(x - 3, y), MColor(255, 255, 255, 255));
    EXPECT_EQ(shot.GetItem(x + 1, y), MColor(255, 255, 255, 255));
    // Outside the visible window: nothing.
    editor.ZoomerX->SetAll(0, 1, 0, 0.25, 1);
    const MBitmap zoomed = Shot(editor);
    // Both edge columns of the plot are left out. ASSERT ends the test at the first wrong column
    // instead of reporting the whole row.
    for (int column = plot.left + 1; column < plot.right; ++column)
        ASSERT_EQ(zoomed.GetItem(editor.AbsolutePosition.x + column, y), MColor(255, 255, 255, 255))
            << column;
}
