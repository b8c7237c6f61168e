// The envelope graph painted in its editor on the headless window system: read back pixel by
// pixel against the same editor without the graph, and one golden picture.

#include "editors/MEnvelopeGraph.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"

namespace {

// Fills the envelope a graph carries with points, renders the editor that shows the graph and
// judges single pixels or whole golden pictures. A pixel says little by itself, because the editor
// paints its own background too, so most checks render twice, with the graph shown and then
// hidden, and put down any difference to the graph. ShowWith comes first in each test: the probes
// go through the graph's value-to-pixel mapping and the editor's position. Points may be added or
// changed after that, since the next shot paints the envelope as it then stands.
class EnvelopeGraphPaintTest : public GraphEditorFixture
{
protected:
    MGraphEditor& ShowWith(MEnvelopeGraph& graph)
    {
        MGraphEditor& editor = ShowEditor({240, 160});
        editor.AddGraph(graph, 1);
        editor.ActualiseState();
        return editor;
    }
    // The reference is to the stored item itself, so a test can go on setting its fields. The
    // version is bumped before those later changes, which is why tests that make them bump it once
    // more.
    static MEnvelopeItem& AddPoint(MEnvelope& envelope, double x, double y, int flags = 0x8C)
    {
        auto* point = new MEnvelopeItem(x, y, 0);
        point->Flags = flags;
        envelope.Points.Add(point);
        envelope.BumpVersion();
        return *point;
    }
    /// The shot's pixel at an envelope value.
    static MColor PixelAt(const MBitmap& shot, const MGraphEditor& editor, const MEnvelopeGraph& graph,
                          double x, double y)
    {
        // The mapping gives positions inside the editor, so the editor's own position is added to
        // reach shot coordinates. Adding 0.5 and flooring picks the nearest pixel: 23.6 becomes
        // 24, where a bare cast would give 23.
        return shot.GetItem(editor.AbsolutePosition.x + static_cast<int>(std::floor(graph.XToPixel(x) + 0.5)),
                            editor.AbsolutePosition.y +
                                static_cast<int>(std::floor(graph.YToPixel(y) + 0.5)));
    }
    /// The editor's picture with the graph shown and hidden.
    std::pair<MBitmap, MBitmap> ShotWithAndWithout(MGraphEditor& editor, MEnvelopeGraph& graph)
    {
        MBitmap with = Shot(editor);
        graph.SetFlags(MGraph::ShownFlag, false);
        MBitmap without = Shot(editor);
        // Shown again, so a test can call this repeatedly and take a plain shot afterwards.
        graph.SetFlags(MGraph::ShownFlag, true);
        return {std::move(with), std::move(without)};
    }
};

// Alpha is left out: only the visible colour counts.
bool Same(MColor a, MColor b)
{
    return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

TEST_F(EnvelopeGraphPaintTest, AnEnvelopeWithoutPointsPaintsNothing)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    auto [with, without] = ShotWithAndWithout(editor, graph);
    // The assertion ends the test at the first differing pixel and prints its place, instead of
    // reporting a failure for each pixel.
    for (int y = 0; y < with.GetHeight(); ++y)
        for (int x = 0; x < with.GetWidth(); ++x)
            ASSERT_TRUE(Same(with.GetItem(x, y), without.GetItem(x, y))) << x << ", " << y;
}

TEST_F(EnvelopeGraphPaintTest, TheFillReachesFromTheCurveToTheBaseValue)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    AddPoint(*graph.Envelope, 0, 0.5);
    AddPoint(*graph.Envelope, 1, 0.5);
    for (double base : {0.0, 1.0}) {
        SCOPED_TRACE(base);
        graph.Envelope->BaseValue = base;
        auto [with, without] = ShotWithAndWithout(editor, graph);
        // The level curve at 0.5 splits the plot in two. With base 0 the fill lies below it, so
        // 0.27 must change and 0.73 must not; with base 1 the two swap.
        const double filled = base == 0 ? 0.27 : 0.73, empty = 1 - filled;
        EXPECT_FALSE(
            Same(PixelAt(with, editor, graph, 0.33, filled), PixelAt(without, editor, graph, 0.33, filled)));
        EXPECT_TRUE(
            Same(PixelAt(with, editor, graph, 0.33, empty), PixelAt(without, editor, graph, 0.33, empty)));
    }
    // Without the fill option only the curve is drawn.
    graph.Options &= ~MEnvelopeGraph::FillArea;
    // The base value is still 1 from the last pass, so 0.73 is a spot the fill has just been seen
    // to cover.
    auto [with, without] = ShotWithAndWithout(editor, graph);
    EXPECT_TRUE(Same(PixelAt(with, editor, graph, 0.33, 0.73), PixelAt(without, editor, graph, 0.33, 0.73)));
    // Guards against passing merely because the graph paints nothing at all.
    EXPECT_FALSE(Same(PixelAt(with, editor, graph, 0.33, 0.5), PixelAt(without, editor, graph, 0.33, 0.5)));
}

TEST_F(EnvelopeGraphPaintTest, PointsShowSelectedGreenLockedRedAndNothingWhenDisabled)
{
    MEnvelopeGraph graph;
    graph.Options &= ~MEnvelopeGraph::FillArea;
    MGraphEditor& editor = ShowWith(graph);
    AddPoint(*graph.Envelope, 0.2, 0.2, 0x8C | MEnvelopeItem::Selected);
    AddPoint(*graph.Envelope, 0.5, 0.7, 0x8C | MEnvelopeItem::Locked);
    // Fixed in both directions, a point cannot move, and it is expected in the same red as a
    // locked one.
    AddPoint(*graph.Envelope, 0.8, 0.3, 0x8C | MEnvelopeItem::FixedX | MEnvelopeItem::FixedY);
    MBitmap shot = Shot(editor);
    EXPECT_TRUE(Same(PixelAt(shot, editor, graph, 0.2, 0.2), MColor(0, 255, 0, 255)));
    EXPECT_TRUE(Same(PixelAt(shot, editor, graph, 0.5, 0.7), MColor(255, 0, 0, 255)));
    EXPECT_TRUE(Same(PixelAt(shot, editor, graph, 0.8, 0.3), MColor(255, 0, 0, 255)));
    // A rod is drawn at least 8 pixels either side of its point.
    const MColor rodEnd =
        shot.GetItem(editor.AbsolutePosition.x + static_cast<int>(graph.XToPixel(0.2)) + 7,
                     editor.AbsolutePosition.y + static_cast<int>(graph.YToPixel(0.2) + 0.5));

    graph.SetFlags(MGraph::EnabledFlag, false);
    auto [disabled, without] = ShotWithAndWithout(editor, graph);
    // Only the marker colours are ruled out here, because the curve may still run through these
    // pixels.
    EXPECT_FALSE(Same(PixelAt(disabled, editor, graph, 0.2, 0.2), MColor(0, 255, 0, 255)));
    EXPECT_FALSE(Same(PixelAt(disabled, editor, graph, 0.5, 0.7), MColor(255, 0, 0, 255)));
    const MVector2DT<int> rodPixel{editor.AbsolutePosition.x + static_cast<int>(graph.XToPixel(0.2)) + 7,
                                   editor.AbsolutePosition.y + static_cast<int>(graph.YToPixel(0.2) + 0.5)};
    // The enabled colour was read before the graph was disabled, so the hidden picture serves as
    // background for both this check and the next.
    EXPECT_FALSE(Same(rodEnd, without.GetItem(rodPixel.x, rodPixel.y))) << "a rod when enabled";
    EXPECT_TRUE(Same(disabled.GetItem(rodPixel.x, rodPixel.y), without.GetItem(rodPixel.x, rodPixel.y)))
        << "no rod when disabled";
}

TEST_F(EnvelopeGraphPaintTest, NormalModePicture)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& envelope = *graph.Envelope;
    AddPoint(envelope, 0, 0.1, 0x8C | MEnvelopeItem::FixedX);
    MEnvelopeItem& bent = AddPoint(envelope, 0.3, 0.8, 0x84);
    bent.Type = MEnvelopeItemType::Free1;
    bent.cx = 0.5;
    bent.c = -0.6;
    bent.SmoothX1 = 0.3;
    // The bend was set after AddPoint had bumped the version, so the change is announced again.
    envelope.BumpVersion();
    AddPoint(envelope, 0.6, 0.4, 0x8C | MEnvelopeItem::Selected);
    AddPoint(envelope, 1, 0.6, 0x8C | MEnvelopeItem::FixedX | MEnvelopeItem::FixedY);
    // An index other than -1 marks the contact as busy, and kind 0 is a selection rectangle.
    // Setting both by hand paints the rectangle without any mouse input; its corners enclose the
    // selected point at 0.6, 0.4.
    graph.Contacts[0].Index = 0;
    graph.Contacts[0].Kind = 0;
    graph.SelectionX1 = 0.5;
    graph.SelectionY1 = 0.2;
    graph.SelectionX2 = 0.7;
    graph.SelectionY2 = 0.5;
    ExpectGoldenBitmap(Shot(editor), "tests/editors/golden", "envelope-normal");
}

TEST_F(EnvelopeGraphPaintTest, DrawingBellsAndDisabledPictures)
{
    MEnvelopeGraph graph;
    MGraphEditor& editor = ShowWith(graph);
    MEnvelope& envelope = *graph.Envelope;
    envelope.AllowBells = true;
    AddPoint(envelope, 0, 0.2, 0x8C | MEnvelopeItem::FixedX);
    MEnvelopeItem& wide = AddPoint(envelope, 0.35, 0.85);
    // The two widths differ, so a mix-up between them can show in the picture.
    wide.SmoothX1 = 0.1;
    wide.SmoothX2 = 0.15;
    AddPoint(envelope, 0.6, 0.3, 0x8C | MEnvelopeItem::Selected);
    AddPoint(envelope, 0.8, 0.6, 0x8C | MEnvelopeItem::Locked);
    AddPoint(envelope, 1, 0.2, 0x8C | MEnvelopeItem::FixedX);
    envelope.BumpVersion();
    const struct
    {
        const char* name;
        MEnvelopeMode::Enum mode;
        bool enabled;
    } cases[] = {{"envelope-drawing", MEnvelopeMode::Drawing, true},
                 {"envelope-bells", MEnvelopeMode::Bells, true},
                 {"envelope-disabled", MEnvelopeMode::Normal, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One envelope serves all three pictures; mode and enabled state are both set on each
        // pass, so nothing carries over from the pass before.
        envelope.Mode = c.mode;
        envelope.BumpVersion();
        graph.SetFlags(MGraph::EnabledFlag, c.enabled);
        ExpectGoldenBitmap(Shot(editor), "tests/editors/golden", c.name);
    }
}

} // namespace
