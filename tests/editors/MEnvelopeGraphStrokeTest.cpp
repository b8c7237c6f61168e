// Strokes in the envelope graph with the headless mouse: drawing (middle button, Ctrl with the
// left button, the left button in Drawing mode), the Ctrl+right erasing sweep, snapping and
// merging, and the double click on points, handles, rods and the empty plot.

#include "editors/MEnvelopeGraph.h"
#include "gui/core/MSystemEventParams.h"
#include "tests/editors/GraphEditorFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Plays mouse and touch gestures into an editor and checks what they leave in the envelope: how
// many points, in which pixel columns and at which levels. Stroke and DoubleClickAt carry a
// gesture from clock advance to drained queue, while tests that need a bent path or a look at the
// state in mid-gesture send the events themselves. Results are compared as pixel columns where
// possible, because a gesture can place a point no finer than the mouse moves. Levels are allowed
// a tolerance of two pixels, converted to envelope units.
class EnvelopeStrokes : public GraphEditorFixture
{
protected:
    MGraphEditor& ShowGraph(MEnvelopeGraph& graph)
    {
        MGraphEditor& editor = ShowEditor({400, 300});
        editor.AddGraph(graph, 1);
        editor.ActualiseState();
        return editor;
    }
    // The returned reference is to the stored item, which later lets tests tell a changed point
    // from a replaced one. Points are added from left to right throughout, so their indexes follow
    // x.
    static MEnvelopeItem& Add(MEnvelope& envelope, double x, double y, int flags = 0x8C)
    {
        auto* point = new MEnvelopeItem(x, y, 0);
        point->Flags = flags;
        envelope.Points.Add(point);
        envelope.BumpVersion();
        return *point;
    }
    // Truncates just as Columns does, so a pixel used for a gesture can be compared directly with
    // the column of the point it produced.
    static MVector2DT<int> Pixel(const MEnvelopeGraph& graph, double x, double y)
    {
        return {static_cast<int>(graph.XToPixel(x)), static_cast<int>(graph.YToPixel(y))};
    }
    /// Presses button at from, moves to to in steps of step pixels, releases.
    void Stroke(MGraphEditor& editor, MEventTranslator::Button button, MVector2DT<int> from,
                MVector2DT<int> to, int step, bool ctrl)
    {
        // Time passes first, so that the press is not paired with an earlier click as a double
        // click.
        system->AdvanceClock(600);
        system->SetModifiers(ctrl, false, false);
        MoveTo(editor, from);
        system->PressButton(button);
        // The longer axis sets the number of moves: from at.x + 6 to at.x - 3 in steps of 3 gives
        // three moves, ending at +3, 0 and -3. With equal ends the count is 0, the loop is skipped
        // and nothing is divided by it, leaving a press and a release on one spot.
        const int count = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / step;
        // Multiplying before dividing makes the last move land exactly on the target, even if the
        // distance is no multiple of the step.
        for (int i = 1; i <= count; ++i)
            MoveTo(editor, {from.x + (to.x - from.x) * i / count, from.y + (to.y - from.y) * i / count});
        // Ctrl is lifted only after the button, so the whole gesture runs under the same
        // modifiers.
        system->ReleaseButton(button);
        system->SetModifiers(false, false, false);
        Drain();
    }
    void DoubleClickAt(MGraphEditor& editor, MVector2DT<int> at)
    {
        system->AdvanceClock(600);
        MoveTo(editor, at);
        system->DoubleClick();
        Drain();
    }
    static std::vector<int> Columns(const MEnvelopeGraph& graph)
    {
        std::vector<int> columns;
        for (int i = 0; i < graph.Envelope->GetCount(); ++i)
            columns.push_back(static_cast<int>(graph.XToPixel(graph.Envelope->GetPoint(i).x)));
        return columns;
    }
};

TEST_F(EnvelopeStrokes, AStraightStrokeLeavesOnlyItsEnds)
{
    struct Case
    {
        const char* name;
        MEventTranslator::Button button;
        bool ctrl;
        MEnvelopeMode::Enum mode;
    };
    const Case cases[] = {
        {"middle button", MEventTranslator::MiddleButton, false, MEnvelopeMode::Normal},
        {"Ctrl with the left button", MEventTranslator::LeftButton, true, MEnvelopeMode::Normal},
        {"left button in Drawing mode", MEventTranslator::LeftButton, false, MEnvelopeMode::Drawing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh graph and editor for each case, so no stroke sees what another one left.
        MEnvelopeGraph graph;
        MGraphEditor& editor = ShowGraph(graph);
        MEnvelope& e = *graph.Envelope;
        e.Mode = c.mode;
        Add(e, 0, 0, 0x8C | MEnvelopeItem::FixedX);
        for (double x : {0.3, 0.45, 0.6})
            Add(e, x, 0.9); // swept away
        Add(e, 1, 1, 0x8C | MEnvelopeItem::FixedX);
        // The stroke runs level at 0.5, well under the points at 0.9, so they are swept away by
        // column and not by being touched.
        const MVector2DT<int> from = Pixel(graph, 0.2, 0.5), to = Pixel(graph, 0.8, 0.5);
        Stroke(editor, c.button, from, to, 5, c.ctrl);
        // The four are the two fixed ends and the two ends of the stroke. The three points in its
        // way are gone, and those drawn in between lay on one line and were merged.
        ASSERT_EQ(e.GetCount(), 4) << testing::PrintToString(Columns(graph));
        EXPECT_EQ(Columns(graph)[1], from.x);
        EXPECT_EQ(Columns(graph)[2], to.x);
        // The absolute value is taken because pixel rows and envelope values may run in opposite
        // directions.
        EXPECT_NEAR(e.GetPoint(1).y, 0.5, 2 * std::fabs(graph.YUnitsPerPixel));
        EXPECT_NEAR(e.GetPoint(2).y, 0.5, 2 * std::fabs(graph.YUnitsPerPixel));
        EXPECT_EQ(graph.Contacts[0].Index, -1) << "the stroke never became a drag";
    }
}

TEST_F(EnvelopeStrokes, AStrokeAroundACornerKeepsTheCorner)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowGraph(graph);
    MEnvelope& e = *graph.Envelope;
    // Steps of whole pixels along both legs, so every drawn point lies on its leg.
    const MVector2DT<int> a = Pixel(graph, 0.2, 0.5);
    // The legs rise and fall by one pixel per column, so ten moves of ten pixels stay exactly on
    // each. The points within a leg can merge, but the corner is 100 pixels off the line between
    // the ends and has to stay.
    const MVector2DT<int> corner{a.x + 100, a.y - 100}, b{a.x + 200, a.y};
    system->AdvanceClock(600);
    MoveTo(editor, a);
    system->PressButton(MEventTranslator::MiddleButton);
    for (int i = 1; i <= 10; ++i)
        MoveTo(editor, {a.x + 10 * i, a.y - 10 * i});
    for (int i = 1; i <= 10; ++i)
        MoveTo(editor, {corner.x + 10 * i, corner.y + 10 * i});
    system->ReleaseButton(MEventTranslator::MiddleButton);
    EXPECT_EQ(Columns(graph), (std::vector<int>{a.x, corner.x, b.x}));
    // The envelope began empty, so these are the two ends and the corner alone.
    ASSERT_EQ(e.GetCount(), 3);
    EXPECT_EQ(static_cast<int>(graph.YToPixel(e.GetPoint(1).y)), corner.y);
}

TEST_F(EnvelopeStrokes, ACtrlRightClickErasesThreePixelsToItsRight)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowGraph(graph);
    MEnvelope& e = *graph.Envelope;
    const MVector2DT<int> at = Pixel(graph, 0.5, 0.5);
    // One point in each column from one left of the click to four right of it, one of them locked.
    for (int dx = -1; dx <= 4; ++dx)
        Add(e, graph.PosToX(editor, at.x + dx + 0.5, 0), 0.3, dx == 2 ? 0x8C | MEnvelopeItem::Locked : 0x8C);
    // Checks the setup: the half pixel added above puts each point in mid-column, so truncation
    // cannot move it into the next one.
    ASSERT_EQ(Columns(graph), (std::vector<int>{at.x - 1, at.x, at.x + 1, at.x + 2, at.x + 3, at.x + 4}));
    system->AdvanceClock(600);
    system->SetModifiers(true, false, false);
    // The click is at the height of 0.9 while the points are at 0.3, which shows that erasing goes
    // by column and ignores the level.
    MoveTo(editor, {at.x, Pixel(graph, 0.5, 0.9).y});
    system->Click(MEventTranslator::RightButton);
    system->SetModifiers(false, false, false);
    // The columns from the click to three right of it are cleared, both ends included. Column +2
    // survives because it is locked, while -1 and +4 are just outside.
    EXPECT_EQ(Columns(graph), (std::vector<int>{at.x - 1, at.x + 2, at.x + 4}));

    // A sweep to the left takes the columns it passed, the pinned point staying.
    Stroke(editor, MEventTranslator::RightButton, {at.x + 6, 10}, {at.x - 3, 10}, 3, true);
    // The sweep starts right of +4 and ends left of -1, so both remaining free points go.
    EXPECT_EQ(Columns(graph), (std::vector<int>{at.x + 2}));
}

TEST_F(EnvelopeStrokes, ASnappedStrokeSetsTheLevelOfPointsInItsColumns)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowGraph(graph);
    Shot(editor); // the grid the snapping follows is the one last painted
    MEnvelope& e = *graph.Envelope;
    e.SnapToGridX = true;
    Add(e, 0, 0, 0x8C | MEnvelopeItem::FixedX);
    MEnvelopeItem& middle = Add(e, 0.5, 0.2);
    Add(e, 1, 1, 0x8C | MEnvelopeItem::FixedX);
    const MVector2DT<int> over = Pixel(graph, 0.5, 0.7);
    // Both ends are the same, so this is a press and release without a move.
    Stroke(editor, MEventTranslator::MiddleButton, over, over, 1, false);
    ASSERT_EQ(e.GetCount(), 3) << "nothing removed, nothing added";
    // Comparing addresses shows that the old point took the new level, rather than being removed
    // and replaced by another in the same place.
    EXPECT_EQ(&e.GetPoint(1), &middle);
    EXPECT_NEAR(middle.y, 0.7, 2 * std::fabs(graph.YUnitsPerPixel));

    // Columns without points get one, on a grid line.
    Stroke(editor, MEventTranslator::MiddleButton, Pixel(graph, 0.26, 0.4), Pixel(graph, 0.26, 0.4), 1,
           false);
    ASSERT_EQ(e.GetCount(), 4);
    const double x = e.GetPoint(1).x;
    // Snapping a position that is already on a grid line gives it back unchanged, so a round trip
    // through the pixel with snapping on proves the point is on one.
    EXPECT_NEAR(graph.PosToX(editor, graph.XToPixel(x), 1), x, 1e-9) << "on a grid line: " << x;
}

TEST_F(EnvelopeStrokes, PinnedPointsUnderAStrokeStay)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowGraph(graph);
    MEnvelope& e = *graph.Envelope;
    MEnvelopeItem& locked = Add(e, 0.3, 0.2, 0x8C | MEnvelopeItem::Locked);
    MEnvelopeItem& fixedY = Add(e, 0.5, 0.2, 0x8C | MEnvelopeItem::FixedY);
    MEnvelopeItem& fixedX = Add(e, 0.7, 0.2, 0x8C | MEnvelopeItem::FixedX);
    // Each stroke stays in the column of one pinned point, at a level far from its 0.2.
    for (MEnvelopeItem* point : {&locked, &fixedY, &fixedX}) {
        const MVector2DT<int> over = Pixel(graph, point->x, 0.8);
        Stroke(editor, MEventTranslator::MiddleButton, over, over, 1, false);
    }
    ASSERT_EQ(e.GetCount(), 3) << "no point put where one stayed";
    // Exact comparison is right for values that must not be touched; the level taken from the
    // mouse needs the pixel tolerance.
    EXPECT_EQ(locked.y, 0.2) << "a locked point is not changed";
    EXPECT_EQ(fixedY.y, 0.2);
    EXPECT_NEAR(fixedX.y, 0.8, 2 * std::fabs(graph.YUnitsPerPixel)) << "fixed in x only: takes the level";
}

TEST_F(EnvelopeStrokes, PutPointMergesANeighbourOnTheLineOnly)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowGraph(graph);
    MEnvelope& e = *graph.Envelope;
    struct Case
    {
        int merge;
        double neighbourOffset; // pixels off the line
        int expectedCount;
    };
    // With merge -1 the left neighbour is tested, with 1 the right one, and with 0 none. Two
    // points plus the new one make three, or two if the neighbour is dropped: offsets of 0 and 0.4
    // pixels count as on the line, 1.5 and 2 do not. The fourth case would merge by its position
    // but keeps all three, as merging is off.
    const Case cases[] = {{-1, 0, 2}, {-1, 0.4, 2}, {-1, 1.5, 3}, {0, 0, 3}, {1, 0, 2}, {1, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "merge " << c.merge << " offset " << c.neighbourOffset);
        e.Points.Clear();
        const int row = 150;
        const double level = graph.PosToY(editor, row, 0);
        const double off = graph.PosToY(editor, row + c.neighbourOffset, 0);
        const int column = Pixel(graph, 0.5, 0.5).x;
        // The outer point and the new one share a row, with the neighbour between them, so its
        // offset is exactly its distance from their line.
        if (c.merge <= 0) {
            Add(e, 0.1, level);
            Add(e, 0.3, off);
        } else {
            Add(e, 0.7, off);
            Add(e, 0.9, level);
        }
        graph.PutPoint(editor, 0, column, row, c.merge, 0);
        EXPECT_EQ(e.GetCount(), c.expectedCount);
    }
    // Past the largest count nothing is put; an unknown contact puts nothing either.
    graph.MaxPointCount = e.GetCount();
    graph.PutPoint(editor, 0, 10, 10, 0, 0);
    EXPECT_EQ(e.GetCount(), graph.MaxPointCount);
    // Room is made again, so that the full envelope cannot be the reason why the next two calls
    // put nothing.
    graph.MaxPointCount = 100;
    const int count = e.GetCount();
    graph.PutPoint(editor, 16, 10, 10, 0, 0);
    graph.PutPoint(editor, -1, 10, 10, 0, 0);
    EXPECT_EQ(e.GetCount(), count);
}

TEST_F(EnvelopeStrokes, DoubleClicksDeleteResetOrPut)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowGraph(graph);
    MEnvelope& e = *graph.Envelope;
    Add(e, 0, 0, 0x8C | MEnvelopeItem::FixedX);
    MEnvelopeItem& free = Add(e, 0.3, 0.3);
    MEnvelopeItem& bent = Add(e, 0.6, 0.3, 0x8C);
    bent.Type = MEnvelopeItemType::Free1;
    bent.cx = 0.5;
    bent.c = -0.5;
    MEnvelopeItem& locked = Add(e, 0.8, 0.9, 0x8C | MEnvelopeItem::Locked);
    Add(e, 1, 0.1, 0x8C | MEnvelopeItem::FixedX);
    // The handle position is worked out from the computer's state, which must match the points
    // just added.
    graph.Computer.Initialize(e, 1, 0);
    std::vector<int> items;
    struct Log : MEventTarget
    {
        std::vector<int>* Items;
        // Records the index each notification carries; -1 stands for the envelope as a whole.
        void OnItem(MOnItemParams<int>& p) { Items->push_back(p.item); }
    } log;
    log.Items = &items;
    e.OnItemChange.Add(&log, &Log::OnItem);

    // The handle of the "Free 1" segment loses its bend.
    double hx, hy;
    graph.GetCurvaturePos(2, hx, hy);
    DoubleClickAt(editor, Pixel(graph, hx, hy));
    EXPECT_EQ(bent.cx, 0);
    EXPECT_EQ(bent.c, 0);
    EXPECT_EQ(items, std::vector<int>{2});

    // The rod of the free point loses its width.
    free.SmoothX1 = free.SmoothX2 = 0.8;
    e.BumpVersion();
    graph.Computer.Initialize(e, 1, 0);
    // A tenth left of the point is clear of the point itself but still on its widened rod, so the
    // click resets the widths and deletes nothing.
    DoubleClickAt(editor, Pixel(graph, 0.3 - 0.1, 0.3));
    EXPECT_EQ(free.SmoothX1, 0);
    EXPECT_EQ(free.SmoothX2, 0);

    // The free point goes, publishing the whole envelope last.
    items.clear();
    DoubleClickAt(editor, Pixel(graph, 0.3, 0.3));
    ASSERT_EQ(e.GetCount(), 4);
    EXPECT_EQ(items.back(), -1);

    // The locked point stays, and a new point is put beside it at the mouse.
    e.GetPoint(0).Flags |= MEnvelopeItem::Selected;
    // The point selected just above is there to show that putting a new point clears the
    // selection.
    DoubleClickAt(editor, Pixel(graph, 0.8, 0.9));
    ASSERT_EQ(e.GetCount(), 5);
    // The mouse pixel is truncated, so the new point may fall on either side of the locked one.
    EXPECT_TRUE(&e.GetPoint(2) == &locked || &e.GetPoint(3) == &locked);
    EXPECT_EQ(e.GetSelectedCount(), 0);

    // On the curve the new point takes the curve's value.
    MEnvelope before;
    // A copy keeps the curve as it was before the click, since the new point becomes part of the
    // envelope it is checked against.
    before = e;
    MEnvelopeComputer curve(before);
    curve.Initialize(before, 1, 0);
    DoubleClickAt(editor, Pixel(graph, 0.15, curve.Get(0.15)));
    ASSERT_EQ(e.GetCount(), 6);
    // Evaluated at the x the point really got, which the pixel shifts a little from 0.15.
    // Near-exact equality shows that the value came from the curve, as the mouse row would be off
    // by a fraction of a pixel.
    EXPECT_DOUBLE_EQ(e.GetPoint(1).y, curve.Get(e.GetPoint(1).x));

    // At the smallest count a double click on a point keeps it (and resets its rod).
    graph.MinPointCount = e.GetCount();
    e.GetPoint(1).SmoothX1 = 0.5;
    DoubleClickAt(editor, Pixel(graph, e.GetPoint(1).x, e.GetPoint(1).y));
    EXPECT_EQ(e.GetCount(), 6);
    EXPECT_EQ(e.GetPoint(1).SmoothX1, 0);
}

TEST_F(EnvelopeStrokes, TouchContactsHitWiderAndUnknownOnesAreIgnored)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowGraph(graph);
    MEnvelope& e = *graph.Envelope;
    Add(e, 0, 0, 0x8C | MEnvelopeItem::FixedX);
    MEnvelopeItem& point = Add(e, 0.5, 0.5);
    Add(e, 1, 1, 0x8C | MEnvelopeItem::FixedX);
    graph.Computer.Initialize(e, 1, 0);
    // Nine pixels right of the point and above the curve: beyond the mouse's six, within twelve.
    const MVector2DT<int> near = Pixel(graph, 0.5, 0.5) + MVector2DT<int>{9, -9};

    MoveTo(editor, near);
    system->PressButton(MEventTranslator::LeftButton);
    EXPECT_EQ(graph.Contacts[0].Kind, 0) << "the mouse starts a selection rectangle";
    system->ReleaseButton(MEventTranslator::LeftButton);

    system->TouchDown(40, editor, near);
    system->TouchMove(40, editor, near + MVector2DT<int>{0, 40});
    system->TouchUp(40, editor, near + MVector2DT<int>{0, 40});
    EXPECT_EQ(point.y, 0.5) << "contact 40 has no record";

    // The same pixel that gave the mouse a rectangle now grabs the middle point: index 1, kind 1.
    // Contact 0 stays idle, so each contact keeps its own record.
    system->TouchDown(3, editor, near);
    EXPECT_EQ(graph.Contacts[3].Index, 1);
    EXPECT_EQ(graph.Contacts[3].Kind, 1);
    EXPECT_EQ(graph.Contacts[0].Index, -1);
    system->TouchMove(3, editor, near + MVector2DT<int>{0, 40});
    system->TouchUp(3, editor, near + MVector2DT<int>{0, 40});
    Drain();
    // The point goes to the row of the finger itself. It was grabbed 9 pixels above its centre, so
    // a move of 40 takes it down by 31.
    EXPECT_NEAR(point.y, graph.PosToY(editor, near.y + 40, 0), 1e-9);
    EXPECT_EQ(graph.Contacts[3].Index, -1);
}

} // namespace
