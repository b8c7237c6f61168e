// The envelope graph in a graph editor on the headless window system: ownership of its envelope,
// the unit axes and lock it lends the editor, the pixel mapping, change publishing, the hit
// tests and the drag a press starts for each contact.

#include "editors/MEnvelopeGraph.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MSystemEventParams.h"
#include "tests/editors/GraphEditorFixture.h"

#include <climits>
#include <memory>

namespace {

// Drives an MEnvelopeGraph inside a headless graph editor and checks what it does to its envelope,
// to the editor and to listeners. A test fills the envelope with AddPoint, sends input either
// straight into the graph's Event through Send or as mouse movement through the editor, and then
// reads back the points, the contact records and the published changes. A test that turns envelope
// values into pixels shows the graph with ShowWith first, because the mapping depends on the
// editor's plot area. A press fills the record of its contact number, moves act on that record,
// and the release ends the drag.
class EnvelopeGraphTest : public GraphEditorFixture
{
protected:
    MGraphEditor& ShowWith(MEnvelopeGraph& graph)
    {
        MGraphEditor& editor = ShowEditor({400, 300});
        editor.AddGraph(graph, 1);
        editor.ActualiseState();
        return editor;
    }
    /// The window position of envelope value (x, y), offset by whole pixels.
    static MVector2DT<int> At(const MGraphEditor& editor, const MEnvelopeGraph& graph, double x, double y,
                              int dx = 0, int dy = 0)
    {
        // The casts cut off the fraction, so a position can lie up to a pixel away from the exact
        // value. Tests that compare dragged values therefore allow a pixel or two.
        // AbsolutePosition turns the graph's coordinates into window coordinates.
        return {static_cast<int>(graph.XToPixel(x)) + dx + editor.AbsolutePosition.x,
                static_cast<int>(graph.YToPixel(y)) + dy + editor.AbsolutePosition.y};
    }
    // Calls the graph directly, past the editor's own dispatch, so the result is the graph's
    // answer alone: 1 for handled, 0 for not handled. The position has to be in window
    // coordinates, as At returns them.
    static int Send(MGraphEditor& editor, MEnvelopeGraph& graph, int type, MVector2DT<int> position,
                    int contact = 0, uint8_t buttons = 0)
    {
        MSystemEventParams p;
        p.Target = editor.Window;
        p.Type = type;
        p.Position = position;
        p.ContactNumber = contact;
        p.Buttons = buttons;
        return graph.Event(editor, p);
    }
    // Puts the point straight into the list, which fires no change event; tests that go on to drag
    // or draw advance the version or initialise the computer themselves. The flags replace those
    // set by the constructor, so a caller that wants one more bit passes 0x8C together with it.
    // The returned reference is the item in the list, so later edits to it reach the envelope.
    static MEnvelopeItem& AddPoint(MEnvelope& envelope, double x, double y, int flags = 0x8C)
    {
        auto* point = new MEnvelopeItem(x, y, 0);
        point->Flags = flags;
        envelope.Points.Add(point);
        return *point;
    }
};

// Keeps the three events of an envelope apart. Items holds the published indices in order, where
// -1 is what a change without an index publishes. Changes moves only after Drain has run the
// queued events, while the other two are counted during the call.
struct ChangeCounter : MEventTarget
{
    std::vector<int> Items;
    int Changes = 0;
    int Immediate = 0;
    void OnItem(MOnItemParams<int>& params) { Items.push_back(params.item); }
    void OnChange(MOnNotifyParams&) { ++Changes; }
    void OnImmediate(MOnNotifyParams&) { ++Immediate; }
    void Listen(MEnvelope& envelope)
    {
        envelope.OnItemChange.Add(this, &ChangeCounter::OnItem);
        envelope.OnChange.Add(this, &ChangeCounter::OnChange);
        envelope.OnChangeImmediately.Add(this, &ChangeCounter::OnImmediate);
    }
};

TEST_F(EnvelopeGraphTest, HandingBackTheCurrentEnvelopeOnlyChangesOwnership)
{
    MEnvelopeGraph graph;
    EXPECT_EQ(graph.Options,
              MEnvelopeGraph::OwnsEnvelope | MEnvelopeGraph::LiveChanges | MEnvelopeGraph::FillArea);
    // For a moment both this pointer and the graph own the envelope. The next call has to clear
    // the graph's ownership before either of them goes away.
    std::unique_ptr<MEnvelope> own(graph.Envelope);
    graph.SetEnvelope(*own, 0);
    // Still alive and edited: deleting it here would have freed it twice.
    own->AddEnvelopePoints(0.25, 0.5);
    EXPECT_EQ(graph.Envelope, own.get());
    // A new envelope has no points, so both come from the single AddEnvelopePoints call.
    EXPECT_EQ(graph.Envelope->GetCount(), 2);
    // Given back owned, the graph deletes it at its end.
    graph.SetEnvelope(*own.release(), 1);
    EXPECT_EQ(graph.Envelope->GetCount(), 2);

    // This envelope lives on the stack and is lent with ownership 0. If CreateEnvelope deleted it
    // while replacing it, the program would free memory that was never allocated with new; the
    // edit after the replacement shows that it still works.
    MEnvelope borrowed;
    graph.SetEnvelope(borrowed, 0);
    graph.CreateEnvelope();
    EXPECT_NE(graph.Envelope, &borrowed);
    borrowed.AddEnvelopePoints(0, 1); // left alone
}

TEST_F(EnvelopeGraphTest, UnitOverridesInstallIntegerAxesOnlyFromThreeToAHundred)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    // The order matters because one editor serves all values: 101 comes after 3, so the axis
    // installed for 3 has to be removed again, and 100 then has to install a new one.
    for (int units : {0, 2, 3, 101, 100}) {
        SCOPED_TRACE(units);
        graph.Envelope->OverrideUnitsX = units;
        // For 3 the Y override is 0, which shows that the two axes are decided separately: X gets
        // its integer axis while Y keeps the normal one.
        graph.Envelope->OverrideUnitsY = units == 3 ? 0 : units;
        // The overrides are plain fields, so setting them has no effect on the editor until Zoomed
        // reads them.
        graph.Zoomed(editor);
        const bool installed = units >= 3 && units <= 100;
        ASSERT_EQ(editor.GraphAxisRendererX != nullptr, installed);
        EXPECT_EQ(editor.GraphAxisRendererY != nullptr, installed && units != 3);
        if (installed) {
            // Initialised from 1 to the override: the first label at the start, the last at the end.
            const auto& axis = static_cast<const MAxisRendererIntegers&>(*editor.GraphAxisRendererX);
            // With a single label, first and last would be the same one and could not sit at both
            // 0 and 1.
            ASSERT_GT(axis.GetCount(), 1);
            EXPECT_EQ(axis.GetLabel(0).Position, 0);
            EXPECT_EQ(axis.GetLabel(axis.GetCount() - 1).Position, 1);
        }
    }
    EXPECT_NE(editor.Synchronizer, nullptr);
}

TEST_F(EnvelopeGraphTest, AGraphThatLeavesTakesBackTheLockAndAxesItLent)
{
    MEnvelopeGraph staying;
    MGraphEditor& editor = ShowWith(staying);
    {
        MEnvelopeGraph leaving;
        // 5 lies within the range of 3 to 100 that installs integer axes, so both axis pointers
        // are set and there is something to take back.
        leaving.Envelope->OverrideUnitsX = leaving.Envelope->OverrideUnitsY = 5;
        staying.SetFlags(MGraph::ShownFlag, false);
        MGraphEditor& other = ShowWith(leaving);
        ASSERT_NE(other.GraphAxisRendererX, nullptr);
        ASSERT_NE(other.Synchronizer, nullptr);
        // First way of leaving: removal from the editor while the graph lives on. The second,
        // destruction while it is still shown, follows at the end of this block.
        other.RemoveGraph(leaving);
        EXPECT_EQ(other.GraphAxisRendererX, nullptr);
        EXPECT_EQ(other.GraphAxisRendererY, nullptr);
        EXPECT_EQ(other.Synchronizer, nullptr);

        // Cleared by hand so that the lock asserted below must have been set after this line and
        // is not a remainder from before.
        editor.Synchronizer = nullptr;
        editor.AddGraph(leaving, 0);
        ASSERT_NE(editor.GraphAxisRendererX, nullptr);
        ASSERT_NE(editor.Synchronizer, nullptr);
    }
    // Destroyed while shown: the editor paints its normal axes without the freed ones.
    EXPECT_EQ(editor.GraphAxisRendererX, nullptr);
    EXPECT_EQ(editor.Synchronizer, nullptr);
    // Painting uses the axis and lock pointers, so one left pointing at the destroyed graph would
    // show up here and not just in the comparisons above.
    Shot(editor);
}

TEST_F(EnvelopeGraphTest, PlotEdgesShowTheZoomWindowWhenFollowingIt)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    // The window covers the second quarter of the axis. With following on, the middle of the plot
    // stands for 0.375; with it off, the plot spans 0 to 1 and its middle stands for 0.5.
    editor.MinX = MTypeStorage<double, double>::Value(0.25);
    editor.MaxX = MTypeStorage<double, double>::Value(0.5);
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        graph.SetFlags(MGraph::FollowZoomXFlag, follow);
        // The flag alone does not change the mapping. Zoomed recomputes it, so it has to run after
        // the flag and the window have been set and before PosToX is asked.
        graph.Zoomed(editor);
        EXPECT_NEAR(graph.PosToX(editor, editor.PlotArea.left, 0), follow ? 0.25 : 0, 1e-12);
        EXPECT_NEAR(graph.PosToX(editor, editor.PlotArea.right, 0), follow ? 0.5 : 1, 1e-12);
        const MRectT<double> zoom = graph.GetZoomRect(editor);
        EXPECT_EQ(zoom.left, follow ? 0.25 : 0);
        EXPECT_EQ(zoom.right, follow ? 0.5 : 1);
        // Just the X window was narrowed, so the vertical end stays at 1 in both passes.
        EXPECT_EQ(zoom.bottom, 1);
    }
}

TEST_F(EnvelopeGraphTest, ChangesAdvanceTheVersionAndFireThreeEvents)
{
    MEnvelopeGraph graph;
    ChangeCounter counter;
    counter.Listen(*graph.Envelope);
    // The largest value makes the next step wrap to INT_MIN. The step after that starts from a
    // negative version and lands on 0, not on INT_MIN + 1.
    graph.Envelope->Version = INT_MAX;
    graph.ExecuteOnChangeEvents();
    EXPECT_EQ(graph.Envelope->Version, INT_MIN);
    // The envelope is empty, so 4 names no point here; the index goes to the listeners as given.
    graph.ExecuteOnChangeEvents(4);
    EXPECT_EQ(graph.Envelope->Version, 0);
    EXPECT_EQ(counter.Items, (std::vector<int>{-1, 4}));
    EXPECT_EQ(counter.Immediate, 2);
    EXPECT_EQ(counter.Changes, 0) << "queued";
    Drain();
    EXPECT_EQ(counter.Changes, 2);
}

TEST_F(EnvelopeGraphTest, DeferredChangesFireOnceAtTheRelease)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    AddPoint(*graph.Envelope, 0, 0);
    AddPoint(*graph.Envelope, 1, 1);
    ChangeCounter counter;
    counter.Listen(*graph.Envelope);
    // Without LiveChanges, SetChanged advances the version and leaves the publishing to the
    // release, which sends one change with index -1 however many steps the drag had.
    graph.Options &= ~MEnvelopeGraph::LiveChanges;
    ASSERT_EQ(Send(editor, graph, MSystemEventType::LMouseButtonDown, At(editor, graph, 1, 1)), 1);
    MEnvelopeGraph::Contact& contact = graph.Contacts[0];
    ASSERT_EQ(contact.Kind, 1);
    // Zeroed after the press, so the counts below do not depend on what the press did to the
    // version. Two SetChanged calls bring it to 2 and the publishing at the release to 3.
    graph.Envelope->Version = 0;
    const int32_t before = 0;
    graph.SetChanged(contact, 0);
    graph.SetChanged(contact, 0);
    EXPECT_EQ(graph.Envelope->Version, before + 2);
    EXPECT_TRUE(counter.Items.empty());
    EXPECT_EQ(Send(editor, graph, MSystemEventType::LMouseButtonUp, At(editor, graph, 1, 1)), 1);
    EXPECT_EQ(counter.Items, (std::vector<int>{-1}));
    EXPECT_EQ(graph.Envelope->Version, before + 3);

    // Live: a segment publishes both its ends, a group every selected point.
    graph.Options |= MEnvelopeGraph::LiveChanges;
    counter.Items.clear();
    // The record is filled by hand to stand for a drag, with no mouse involved. Kind 4 is a
    // segment, and Index names its left point, so index 0 publishes points 0 and 1. Kind 2 is the
    // selected group, which ignores the index and goes through the selection.
    contact.Kind = 4;
    contact.Index = 0;
    graph.SetChanged(contact, 0);
    graph.Envelope->SelectAll();
    contact.Kind = 2;
    graph.SetChanged(contact, 0);
    EXPECT_EQ(counter.Items, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(EnvelopeGraphTest, CurvatureHandlesSitInTheSegmentsBox)
{
    // One segment from its first point at height 0 to (qx, 1), its two curvature values cx and c,
    // and the handle position (hx, hy) expected for them.
    struct Case
    {
        MEnvelopeItemType::Enum type;
        double qx, cx, c, hx, hy;
    };
    // For Free 1, cx and c run from -1 to 1 across the width and height of the segment's box: 0
    // gives (0 + 1) / 2 = 0.5, the middle, and cx = 1 with c = -1 gives the corner (1, 0). In the
    // last row the points are 5e-6 apart and count as sharing x, so the handle takes the first
    // point's x and the mean height 0.5, and c = 0.7 has no effect.
    const Case cases[] = {
        {MEnvelopeItemType::Free1, 1, 0, 0, 0.5, 0.5},
        {MEnvelopeItemType::Free1, 1, 1, -1, 1, 0},
        {MEnvelopeItemType::Mode2, 0.3 + 5e-6, 0, 0.7, 0.3, 0.5}, // points sharing x: the mean
    };
    for (const Case& c : cases) {
        MEnvelope envelope;
        MEnvelopeItem& p = AddPoint(envelope, c.qx == 1 ? 0 : 0.3, 0);
        p.Type = c.type;
        p.cx = c.cx;
        p.c = c.c;
        AddPoint(envelope, c.qx, 1);
        MEnvelopeComputer computer(envelope);
        // The computer is initialised after both points and their curvature are in place, since it
        // takes its data from the envelope at this call.
        computer.Initialize(envelope, 1, 1);
        double hx, hy;
        MEnvelopeGraph::GetCurvaturePos(envelope, computer, 0, hx, hy);
        EXPECT_NEAR(hx, c.hx, 1e-12) << c.type;
        EXPECT_NEAR(hy, c.hy, 1e-12) << c.type;
    }
}

TEST_F(EnvelopeGraphTest, SmoothingWindowsReachHalfwayOrTwentyPercentInBells)
{
    MEnvelope envelope;
    AddPoint(envelope, 0.4, 0);
    // The neighbours are 0.1 away on the left and 0.4 on the right, so halfway means 0.45 and 0.7.
    // A proportional point takes the smaller distance, 0.05, for both sides and ends at 0.55. In
    // Bells mode the window is 0.2 to each side whatever the neighbours are, so 0.3 lies beyond
    // the left one at 0.4.
    MEnvelopeItem& middle = AddPoint(envelope, 0.5, 0);
    AddPoint(envelope, 0.9, 0);
    struct Case
    {
        int flags;
        MEnvelopeMode::Enum mode;
        double left, right;
    } const cases[] = {
        {MEnvelopeItem::Proportional, MEnvelopeMode::Normal, 0.45, 0.55},
        {0, MEnvelopeMode::Normal, 0.45, 0.7},
        {0, MEnvelopeMode::Bells, 0.3, 0.7},
    };
    for (const Case& c : cases) {
        middle.Flags = c.flags;
        envelope.Mode = c.mode;
        double left, right;
        envelope.GetSmoothWidthExtremes(1, left, right);
        EXPECT_NEAR(left, c.left, 1e-12) << c.flags << " " << c.mode;
        EXPECT_NEAR(right, c.right, 1e-12) << c.flags << " " << c.mode;
    }
}

TEST_F(EnvelopeGraphTest, APressStartsTheDragOfWhatLiesUnderIt)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& envelope = *graph.Envelope;
    AddPoint(envelope, 0, 0);
    MEnvelopeItem& second = AddPoint(envelope, 0.5, 0.5, 0x84);
    // The midpoints to the neighbours are 0.25 away on both sides, and 0.5 of that is 0.125. With
    // this point's flags SmoothX1 sets the rod on both sides.
    second.SmoothX1 = 0.5; // the rod spans 0.375 .. 0.625
    AddPoint(envelope, 1, 0.5, 0x8C | MEnvelopeItem::FixedX | MEnvelopeItem::FixedY);
    // Gives the first segment a curvature handle, which sits at (0.25, 0.25), the middle of its
    // box from (0, 0) to (0.5, 0.5).
    envelope.GetPoint(0).Type = MEnvelopeItemType::Free1;
    graph.Computer.Initialize(envelope, 1, 1);
    // One press: the envelope value it aims at, an offset in pixels, the contact that presses, and
    // the Kind and Index its record must hold. Kind 0 is a press on nothing, 1 a point, 3 a
    // curvature handle, 4 the curve, 5 and 6 the left and right smoothing rod.
    struct Case
    {
        const char* what;
        double x, y;
        int dx, dy, contact, kind, index;
    } const cases[] = {
        {"a point", 0.5, 0.5, 3, 0, 0, 1, 1},
        {"a point fixed in both axes: its rod", 1, 0.5, 0, 0, 0, 6, 2},
        {"a curvature handle", 0.25, 0.25, 0, 2, 0, 3, 0},
        {"a smoothing rod left of its point", 0.4, 0.5, 0, 0, 0, 5, 1},
        {"a smoothing rod right of its point", 0.6, 0.5, 0, 0, 0, 6, 1},
        {"the curve", 0.1, 0.1, 0, 1, 0, 4, 0},
        {"nothing", 0.25, 0.9, 0, 0, 0, 0, 0},
        {"7 pixels off with the mouse", 0.25, 0.25, 0, 7, 0, 0, 0},
        {"7 pixels off with touch contact 3", 0.25, 0.25, 0, 7, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The press is handled even where nothing lies under it, because it then starts a
        // selection rectangle. The last two rows aim at the same pixel: 7 pixels are out of reach
        // for contact 0 but within the wider reach of the other contacts.
        ASSERT_EQ(Send(editor, graph, MSystemEventType::LMouseButtonDown,
                       At(editor, graph, c.x, c.y, c.dx, c.dy), c.contact),
                  1);
        const MEnvelopeGraph::Contact& k = graph.Contacts[c.contact];
        EXPECT_EQ(k.Kind, c.kind);
        EXPECT_EQ(k.Index, c.index);
        // Ends the drag so that the next row starts from an idle record.
        Send(editor, graph, MSystemEventType::LMouseButtonUp, At(editor, graph, c.x, c.y), c.contact);
    }
}

TEST_F(EnvelopeGraphTest, TheFirstPointInTheListWinsAHitTest)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    AddPoint(*graph.Envelope, 0.5, 0.5);
    // The second point lies three pixels to the right of the first, so the reach of both covers
    // the second one's position and the order in the list decides.
    AddPoint(*graph.Envelope, 0.5 + 3 * graph.XUnitsPerPixel, 0.5);
    const MVector2DT<int> second{static_cast<int>(graph.XToPixel(graph.Envelope->GetPoint(1).x)),
                                 static_cast<int>(graph.YToPixel(0.5))};
    EXPECT_EQ(graph.PointAtPos(editor, 0, second.x, second.y), 0);
    // This spot is 9 pixels from the second point and about 12 from the first, too far from both
    // for contact 0. Contact 1 reaches both and again gets the first in the list, although the
    // second is nearer.
    EXPECT_EQ(graph.PointAtPos(editor, 0, second.x + 9, second.y), -1);
    EXPECT_EQ(graph.PointAtPos(editor, 1, second.x + 9, second.y), 0);
}

TEST_F(EnvelopeGraphTest, ContactNumbersOutsideTheRecordsAreNotHandled)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    AddPoint(*graph.Envelope, 0.5, 0.5);
    // There are 16 records, numbered 0 to 15. Each of these numbers would index outside the array,
    // including the negative one, so the press has to be refused before a record is touched.
    for (int contact : {16, 40, -1, INT_MAX}) {
        SCOPED_TRACE(contact);
        EXPECT_EQ(
            Send(editor, graph, MSystemEventType::LMouseButtonDown, At(editor, graph, 0.5, 0.5), contact), 0);
    }
    // An index of -1 marks an idle record, which shows that none of the refused presses started a
    // drag elsewhere.
    for (const MEnvelopeGraph::Contact& k : graph.Contacts)
        EXPECT_EQ(k.Index, -1);
    EXPECT_EQ(Send(editor, graph, MSystemEventType::LMouseButtonDown, At(editor, graph, 0.5, 0.5), 15), 1);
    EXPECT_EQ(graph.Contacts[15].Index, 0);
}

TEST_F(EnvelopeGraphTest, ASelectionRectangleSelectsWhatItCoversOnRelease)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& envelope = *graph.Envelope;
    AddPoint(envelope, 0.2, 0.8);
    AddPoint(envelope, 0.4, 0.6);
    AddPoint(envelope, 0.9, 0.1, 0x8C | MEnvelopeItem::Selected);
    ASSERT_EQ(Send(editor, graph, MSystemEventType::LMouseButtonDown, At(editor, graph, 0.5, 0.95)), 1);
    ASSERT_EQ(graph.Contacts[0].Kind, 0);
    EXPECT_EQ(envelope.GetSelectedCount(), 0) << "a press without Shift clears the selection";
    // Stands for the mouse move: the free corner is set directly in envelope values. The rectangle
    // then spans 0.1 to 0.5 in x and 0.7 to about 0.95 in y, which covers (0.2, 0.8) but not (0.4,
    // 0.6).
    graph.SelectionX2 = 0.1;
    graph.SelectionY2 = 0.7;
    // The press has just cleared the selection, so the point is selected again to see whether
    // Shift at the release keeps it.
    envelope.GetPoint(2).Flags |= MEnvelopeItem::Selected;
    EXPECT_EQ(Send(editor, graph, MSystemEventType::LMouseButtonUp, {0, 0}, 0, MButtonBits::Shift), 1);
    EXPECT_TRUE(envelope.GetPoint(0).Has(MEnvelopeItem::Selected));
    EXPECT_FALSE(envelope.GetPoint(1).Has(MEnvelopeItem::Selected));
    EXPECT_TRUE(envelope.GetPoint(2).Has(MEnvelopeItem::Selected)) << "Shift keeps the selection";
    // The release puts the corners in order. The press at 0.5 was the first corner and the drag
    // went left, so 0.1 becomes X1; in y the pressed 0.95 ends up as Y2.
    EXPECT_EQ(graph.SelectionX1, 0.1);
    EXPECT_NEAR(graph.SelectionY2, 0.95, 0.01);
    // The list receives the addresses of the envelope's own items, not copies, in the order of the
    // envelope.
    MPointerList<MEnvelopeItem, 0> list;
    graph.GetSelectedItems(list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list[0], &envelope.GetPoint(0));
}

/// Drags with the headless mouse, from and to envelope values.
class EnvelopeDragTest : public EnvelopeGraphTest
{
protected:
    // Editor coordinates, without the AbsolutePosition that At adds, because the mouse helpers are
    // given the editor along with the position.
    static MVector2DT<int> Local(const MEnvelopeGraph& graph, double x, double y, int dx = 0)
    {
        return {static_cast<int>(graph.XToPixel(x)) + dx, static_cast<int>(graph.YToPixel(y))};
    }
    /// Ends fixed in X around two selected points, (0.2, 0.2) and (0.4, 0.3), and a locked one at 0.6.
    static void AddGroupBeforeALockedPoint(MEnvelope& envelope)
    {
        AddPoint(envelope, 0, 0, 0x8C | MEnvelopeItem::FixedX);
        AddPoint(envelope, 0.2, 0.2, 0x8C | MEnvelopeItem::Selected);
        AddPoint(envelope, 0.4, 0.3, 0x8C | MEnvelopeItem::Selected);
        AddPoint(envelope, 0.6, 0.6, 0x8C | MEnvelopeItem::Locked);
        AddPoint(envelope, 1, 1, 0x8C | MEnvelopeItem::FixedX);
        // The points went in without an event, so the version is advanced by hand to mark the
        // envelope as changed.
        envelope.BumpVersion();
    }
    /// A left drag pressed plain (Ctrl on the press draws) with the modifiers held while it moves.
    void DragHolding(MGraphEditor& editor, MVector2DT<int> from, MVector2DT<int> to, bool ctrl, bool shift)
    {
        // Keeps this press apart in time from the one of an earlier drag.
        system->AdvanceClock(600);
        MoveTo(editor, from);
        system->PressButton(MEventTranslator::LeftButton);
        system->SetModifiers(ctrl, false, shift);
        // The stop halfway makes each drag two steps. That matters where a step builds on the
        // result of the one before, as in the segment case with a point fixed in Y.
        MoveTo(editor, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        MoveTo(editor, to);
        system->ReleaseButton(MEventTranslator::LeftButton);
        // The window system keeps the modifiers until they are changed, so they are released here
        // for the next drag.
        system->SetModifiers(false, false, false);
        Drain();
    }
};

TEST_F(EnvelopeDragTest, DraggedPointsFollowTheMouseOrMoveFinely)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& envelope = *graph.Envelope;
    AddPoint(envelope, 0, 0, 0x8C | MEnvelopeItem::FixedX);
    AddPoint(envelope, 0.5, 0.5);
    AddPoint(envelope, 1, 1, 0x8C | MEnvelopeItem::FixedX);
    envelope.BumpVersion();
    ChangeCounter counter;
    counter.Listen(envelope);
    DragIn(editor, Local(graph, 0.5, 0.5), Local(graph, 0.25, 0.75), false, false, false);
    // Both ends of the drag are rounded to whole pixels, hence two pixels of tolerance.
    // YUnitsPerPixel is signed, so its absolute value is taken below.
    EXPECT_NEAR(envelope.GetPoint(1).x, 0.25, 2 * graph.XUnitsPerPixel);
    EXPECT_NEAR(envelope.GetPoint(1).y, 0.75, 2 * std::fabs(graph.YUnitsPerPixel));
    EXPECT_EQ(counter.Items, (std::vector<int>{1, 1})) << "one change per step";

    // Past a neighbour the point takes its place in the list; past the range it stops at the end.
    DragIn(editor, Local(graph, envelope.GetPoint(1).x, envelope.GetPoint(1).y), {editor.Size.x + 40, -40},
           false, false, false);
    EXPECT_EQ(envelope.GetPoint(2).x, 1);
    EXPECT_EQ(envelope.GetPoint(2).y, 1);

    // Shift: 1e-4 of the visible width per pixel while the pointer is held in place.
    const double before = envelope.GetPoint(1).x;
    const MVector2DT<int> from = Local(graph, before, envelope.GetPoint(1).y);
    DragIn(editor, from, {from.x - 100, from.y}, false, false, true);
    // 100 pixels at 1e-4 make 0.01. Following the mouse, the same way would be at least a quarter
    // of the width, as the editor is 400 pixels wide. Fine movement counts pixel differences, so
    // no rounding tolerance is needed.
    EXPECT_NEAR(envelope.GetPoint(1).x, before - 0.01, 1e-9);
}

TEST_F(EnvelopeDragTest, ASelectedGroupMovesTogetherFinelyWithCtrlOrShiftAndStopsAtALockedPoint)
{
    // The values follow from the pixels: with Ctrl, dx = 100 adds 0.01 to both x, and dy = -50,
    // which is upwards, adds 0.005 to both y. A tolerance of 0 marks the row that follows the
    // mouse, where x1 to y2 are unused.
    struct Case
    {
        const char* what;
        bool ctrl, shift;
        int dx, dy;            // pixels, from the press on point 1
        double x1, y1, x2, y2; // where the two selected points end
        double tolerance;
    } const cases[] = {
        // 100 pixels, 1e-4 of the visible span each, while the pointer is held in place.
        {"Ctrl", true, false, 100, -50, 0.21, 0.205, 0.41, 0.305, 1e-9},
        {"Shift", false, true, -100, 50, 0.19, 0.195, 0.39, 0.295, 1e-9},
        {"plain", false, false, 40, -60, -1, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own graph, so that the group starts from the same place each time.
        MEnvelopeGraph graph;
        MGraphEditor& editor = ShowWith(graph);
        MEnvelope& envelope = *graph.Envelope;
        AddGroupBeforeALockedPoint(envelope);
        const MVector2DT<int> from = Local(graph, 0.2, 0.2);
        DragHolding(editor, from, {from.x + c.dx, from.y + c.dy}, c.ctrl, c.shift);
        ASSERT_EQ(envelope.GetCount(), 5);
        const MEnvelopeItem& a = envelope.GetPoint(1);
        const MEnvelopeItem& b = envelope.GetPoint(2);
        if (c.tolerance > 0) {
            EXPECT_NEAR(a.x, c.x1, c.tolerance);
            EXPECT_NEAR(a.y, c.y1, c.tolerance);
            EXPECT_NEAR(b.x, c.x2, c.tolerance);
            EXPECT_NEAR(b.y, c.y2, c.tolerance);
        } else {
            // Following the mouse: both move by what the pressed point moved.
            EXPECT_NEAR(a.x, 0.2 + c.dx * graph.XUnitsPerPixel, 2 * graph.XUnitsPerPixel);
            // The distances within the group hold to 1e-12, far below a pixel: one common offset
            // is applied to both points, and neither is rounded to the mouse by itself.
            EXPECT_NEAR(b.x - a.x, 0.2, 1e-12);
            EXPECT_NEAR(b.y - a.y, 0.1, 1e-12);
        }
        EXPECT_TRUE(a.Has(MEnvelopeItem::Selected) && b.Has(MEnvelopeItem::Selected));
    }

    // Dragged far right, the group stops at the locked point, which stays.
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& envelope = *graph.Envelope;
    AddGroupBeforeALockedPoint(envelope);
    // Unhindered, the drag would add 0.7 and carry the two points to 0.9 and 1.1, past the locked
    // one at 0.6. The group has to stop in front of it so that the list stays ordered by x.
    DragIn(editor, Local(graph, 0.2, 0.2), Local(graph, 0.9, 0.2), false, false, false);
    ASSERT_EQ(envelope.GetCount(), 5);
    EXPECT_EQ(envelope.GetPoint(3).x, 0.6);
    EXPECT_EQ(envelope.GetPoint(3).y, 0.6);
    EXPECT_LT(envelope.GetPoint(2).x, 0.6);
    EXPECT_LE(envelope.GetPoint(1).x, envelope.GetPoint(2).x);
}

TEST_F(EnvelopeDragTest, ASegmentFollowsTheMouseOrMovesFinelyWithCtrlOnly)
{
    struct Case
    {
        const char* what;
        bool ctrl, shift;
        int secondFlags;
        double y1, y2; // where the segment's points end
    } const cases[] = {
        {"plain: the curve under the mouse moves to the mouse", false, false, 0x8C, 0.5, 0.5},
        {"Shift is not fine for a segment", false, true, 0x8C, 0.5, 0.5},
        {"Ctrl: 1e-4 of the value height per pixel", true, false, 0x8C, 0.2 + 0.01, 0.2 + 0.01},
        // Each step adds what the curve under the mouse lacks: 0.15 at the halfway step, then
        // 0.5 - (0.75 * 0.35 + 0.25 * 0.2).
        {"a point fixed in Y stays", false, false, 0x8C | MEnvelopeItem::FixedY, 0.5375, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MEnvelopeGraph graph;
        MGraphEditor& editor = ShowWith(graph);
        MEnvelope& envelope = *graph.Envelope;
        AddPoint(envelope, 0, 0.2);
        AddPoint(envelope, 1, 0.2, c.secondFlags);
        envelope.BumpVersion();
        // A quarter along, away from the curvature handle in the middle.
        const MVector2DT<int> from = Local(graph, 0.25, 0.2);
        // 100 pixels up for Ctrl, to the value 0.5 otherwise.
        const MVector2DT<int> to = c.ctrl ? MVector2DT<int>{from.x, from.y - 100} : Local(graph, 0.25, 0.5);
        DragHolding(editor, from, to, c.ctrl, c.shift);
        ASSERT_EQ(envelope.GetCount(), 2);
        // With Ctrl the result depends on counted pixels alone and is exact. Otherwise it depends
        // on where the rounded mouse position lies in the plot.
        const double tolerance = c.ctrl ? 1e-9 : 2 * std::fabs(graph.YUnitsPerPixel);
        EXPECT_NEAR(envelope.GetPoint(0).y, c.y1, tolerance);
        // With the second point fixed, the halfway step lifts the first from 0.2 to 0.35. The
        // curve at 0.25 is then at 0.3125, which is 0.1875 short of 0.5, and the second step adds
        // just that to reach 0.5375.
        EXPECT_NEAR(envelope.GetPoint(1).y, c.y2, tolerance);
        EXPECT_EQ(envelope.GetPoint(0).x, 0);
        EXPECT_EQ(envelope.GetPoint(1).x, 1);
    }
}

TEST_F(EnvelopeDragTest, ACurvatureOrSmoothingDragWithoutExtentKeepsItsValue)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& envelope = *graph.Envelope;
    // A flat "Free 1" segment: its handle dragged along its own height divides 0 by 0.
    MEnvelopeItem& flat = AddPoint(envelope, 0, 0.5);
    flat.Type = MEnvelopeItemType::Free1;
    AddPoint(envelope, 1, 0.5);
    envelope.BumpVersion();
    DragIn(editor, Local(graph, 0.5, 0.5), Local(graph, 0.7, 0.5), false, false, false);
    // The vertical part of the handle has no height to be measured against, so c keeps its old
    // value where a NaN would otherwise be stored.
    EXPECT_EQ(flat.c, 0);
    // The handle at 0.7 of the width means cx = 2 * 0.7 - 1 = 0.4. As cx covers two units over the
    // width, a pixel counts double, hence four pixels and not two.
    EXPECT_NEAR(flat.cx, 0.4, 4 * graph.XUnitsPerPixel);

    // A proportional point on its neighbour's x has an empty window.
    envelope.Points.Clear();
    MEnvelopeItem& point = AddPoint(envelope, 0.5, 0.5);
    AddPoint(envelope, 0.5, 0.1);
    point.SmoothX2 = 0.25;
    envelope.BumpVersion();
    // The press is 7 pixels right of the point, so that it takes the smoothing rod and not the
    // point itself.
    DragIn(editor, Local(graph, 0.5, 0.5, 7), Local(graph, 0.8, 0.5), false, false, false);
    // Halfway to a neighbour at the same x is a width of 0, and a value relative to that width
    // cannot be computed. Both smoothing values therefore stay as they were.
    EXPECT_EQ(point.SmoothX1, 0);
    EXPECT_EQ(point.SmoothX2, 0.25);
    Shot(editor); // paints without a NaN reaching the pixels
}

TEST_F(EnvelopeGraphTest, WheelOnRodsKeysAndCursors)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& envelope = *graph.Envelope;
    AddPoint(envelope, 0, 0);
    MEnvelopeItem& middle = AddPoint(envelope, 0.5, 0.5, 0x88); // sides not locked
    AddPoint(envelope, 1, 1, 0x8C | MEnvelopeItem::FixedX | MEnvelopeItem::FixedY);
    envelope.BumpVersion();
    graph.Computer.Initialize(envelope, 1, 0);
    // Turns the wheel 7 pixels beside the middle point, over its rod. The result is the graph's
    // answer, with 0 leaving the event to others.
    auto wheel = [&](int delta, uint8_t buttons = 0) {
        MSystemEventParams p;
        p.Type = MSystemEventType::MouseWheel;
        p.Position = At(editor, graph, 0.5, 0.5, 7);
        p.WheelDelta = delta;
        p.Buttons = buttons;
        return graph.Event(editor, p);
    };
    // 360 is three notches of 120, each worth 0.05, and both sides change together.
    EXPECT_EQ(wheel(360), 1);
    EXPECT_NEAR(middle.SmoothX1, 0.15, 1e-12);
    EXPECT_NEAR(middle.SmoothX2, 0.15, 1e-12);
    EXPECT_EQ(wheel(-30), 1) << "part of a notch is one step";
    EXPECT_NEAR(middle.SmoothX1, 0.1, 1e-12);
    // 20 notches down would subtract 1.0 from 0.1, so the value stops at 0.
    EXPECT_EQ(wheel(-2400), 1);
    EXPECT_EQ(middle.SmoothX1, 0) << "clamped";
    EXPECT_EQ(wheel(120, MButtonBits::Shift), 0);

    // Keys act when they are released, so the event is a KeyUp. The graph reports 0 for a key that
    // has nothing to do, such as Delete without a selection or A without Command.
    auto key = [&](int code, uint8_t buttons) {
        MSystemEventParams p;
        p.Type = MSystemEventType::KeyUp;
        p.KeyCode = code;
        p.Buttons = buttons;
        return graph.Event(editor, p);
    };
    EXPECT_EQ(key(127, 0), 0) << "Delete with nothing selected";
    EXPECT_EQ(key('A', 0), 0);
    EXPECT_EQ(key('A', MButtonBits::Command), 1);
    EXPECT_EQ(envelope.GetSelectedCount(), 3);
    EXPECT_EQ(key(127, 0), 1);
    ASSERT_EQ(envelope.GetCount(), 1) << "the point fixed in both axes stays";
    EXPECT_EQ(envelope.GetPoint(0).x, 1);

    envelope.Points.Clear();
    AddPoint(envelope, 0, 0);
    AddPoint(envelope, 1, 1);
    envelope.BumpVersion();
    // The points were replaced behind the graph's back, so its computer is initialised again
    // before the curve is hit-tested.
    graph.Computer.Initialize(envelope, 1, 0);
    auto local = [&](double x, double y, int dy = 0) {
        return MVector2DT<int>{static_cast<int>(graph.XToPixel(x)), static_cast<int>(graph.YToPixel(y)) + dy};
    };
    // These four go through the same targets as a press: a point, the curvature handle in the
    // middle of the segment, the bare curve, and empty space.
    EXPECT_EQ(graph.GetCursor(editor, local(0, 0), nullptr), MStdCursor::Move);
    EXPECT_EQ(graph.GetCursor(editor, local(0.5, 0.5), nullptr), MStdCursor::Link);
    EXPECT_EQ(graph.GetCursor(editor, local(0.25, 0.25), nullptr), MStdCursor::ArrowUD);
    EXPECT_EQ(graph.GetCursor(editor, local(0.25, 0.9), nullptr), MStdCursor::Arrow);
    // An index of 0 or more marks a running drag. The cursor then follows the kind of drag and not
    // what lies under the pointer, so the same empty spot that gave Arrow now gives ArrowLR.
    graph.Contacts[0].Index = 0;
    graph.Contacts[0].Kind = 5;
    EXPECT_EQ(graph.GetCursor(editor, local(0.25, 0.9), nullptr), MStdCursor::ArrowLR);
    graph.Contacts[0].Fine = true;
    EXPECT_EQ(graph.GetCursor(editor, local(0.25, 0.9), nullptr), MStdCursor::Hollow);
    // Ends the made-up drag, so that the next check depends on the mode alone. In Drawing mode the
    // pen replaces even the Move cursor of the point at (0, 0).
    graph.Contacts[0].Reset();
    envelope.Mode = MEnvelopeMode::Drawing;
    EXPECT_EQ(graph.GetCursor(editor, local(0, 0), nullptr), MStdCursor::Pen);
}

} // namespace
