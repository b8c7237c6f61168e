// Envelope presets of the envelope graph: what a preset holds, its loading with one published
// change, the preview picture, the help texts and the saved state.

#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphPresetManager.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MLineParams.h"
#include "gui/content/MContent.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MWindows.h"
#include "gui/help/MDocumentationContext.h"
#include "kernel/MLock.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <atomic>
#include <vector>

namespace {

// Saves envelopes into XML items and feeds the same items back through the graph, its preset
// manager or the preview drawing. The tests compare the loaded points, range and mode, count the
// published changes and lock entries, and read the preview picture pixel by pixel. The style
// factor is set before the editor is shown and the preview drawn, because the size of the picture
// follows from it.
class EnvelopePresets : public GraphEditorFixture
{
protected:
    static MEnvelopeItem& AddPoint(MEnvelope& envelope, double x, double y)
    {
        auto* point = new MEnvelopeItem(x, y, 0);
        envelope.Points.Add(point);
        return *point;
    }
    // Meant for attributes that are known to be present. The range is in a preset when the
    // envelope has StoreRange on, which the caller sets before saving.
    static double Number(MXmlItem& item, const char* name)
    {
        return item.GetExistingAttribute(MStringAndHashT<24>(MStringT<60>(name))).GetDouble();
    }
    /// The preview of preset drawn for the editor's window.
    static MBitmap& Preview(MEnvelopeGraph& graph, MXmlItem& preset, MControl& control, MContent& content)
    {
        // The ASSERT macros of GoogleTest return without a value and cannot be used in a function
        // that returns a reference, hence EXPECT here and below.
        EXPECT_TRUE(graph.GetPresetContent(preset, content, control));
        MContentData* data = content.GetData();
        EXPECT_NE(data, nullptr);
        // The picture is reached through the content, so the callers hold the content for as long
        // as they use the returned reference.
        return *static_cast<MBitmap*>(data->Image);
    }
    /// Rows of column x, inside the frame, that the curve painted.
    static std::vector<int> PreviewCurveRows(const MBitmap& bitmap, int x)
    {
        // The first and last row belong to the frame and are left out. The caller has to keep x
        // off the outermost columns, where every row is painted. Rows are collected from the top,
        // so front() is the highest painted pixel.
        std::vector<int> rows;
        for (int y = 1; y + 1 < bitmap.GetHeight(); ++y)
            if (bitmap.GetRow(y)[x].Alpha != 0)
                rows.push_back(y);
        return rows;
    }
};

// Records the index of each item change. A load that published point by point would leave several
// entries, one for the whole envelope leaves a single -1.
struct PresetItemLog : MEventTarget
{
    std::vector<int> Items;
    void OnItem(MOnItemParams<int>& params) { Items.push_back(params.item); }
};

TEST_F(EnvelopePresets, APresetHoldsTheEnvelopeAndItsRangeAndLoadsAsOneChange)
{
    MEnvelopeGraph source;
    MEnvelope& e = *source.Envelope;
    e.StoreRange = true;
    e.MinX = 0;
    e.MaxX = 10;
    e.MinY = -1;
    e.MaxY = 1;
    AddPoint(e, 0, -1);
    AddPoint(e, 4, 0.5).c = 0.25;
    AddPoint(e, 10, 1);
    e.Mode = MEnvelopeMode::Drawing;

    MXmlItem preset;
    EXPECT_TRUE(source.SavePreset(preset, 3, nullptr, 1, MStringT<60>("ignored")));
    EXPECT_EQ(Number(preset, "minx"), 0);
    EXPECT_EQ(Number(preset, "maxx"), 10);
    EXPECT_EQ(Number(preset, "miny"), -1);
    EXPECT_EQ(Number(preset, "maxy"), 1);
    EXPECT_EQ(preset.GetAttribute(MStringAndHashT<24>(MStringT<60>("Mode")), "").GetSTDString(), "Drawing");
    // One child element for each point.
    EXPECT_EQ(preset.GetChildren().GetCount(), 3);
    EXPECT_EQ(e.GetCount(), 3); // saving leaves the envelope alone

    // Loaded by a manager of the kind "menvelope", through the graph's preset side.
    MEnvelopeGraph target;
    // The new envelope covers 0 to 1, and loading clamps points to the range. The point at x = 4
    // can therefore come through unchanged only if MaxX = 10 is taken over as well.
    target.Envelope->StoreRange = true;
    MLock lock;
    target.Envelope->Lock = &lock;
    PresetItemLog log;
    target.Envelope->OnItemChange.Add(&log, &PresetItemLog::OnItem);
    const int32_t version = target.Envelope->GetVersion();
    MEnvelopeGraphPresetManager manager;
    MControl& editor = ShowEditor({200, 150});
    manager.Initialize(target, &editor);
    EXPECT_EQ(manager.GetPresetFileName().GetSTDString(), "menvelope.presets");
    ASSERT_TRUE(manager.LoadPreset(preset, &editor));
    ASSERT_EQ(target.Envelope->GetCount(), 3);
    EXPECT_DOUBLE_EQ(target.Envelope->GetPoint(1).x, 4);
    EXPECT_DOUBLE_EQ(target.Envelope->GetPoint(1).c, 0.25);
    EXPECT_EQ(target.Envelope->MaxX, 10);
    EXPECT_EQ(target.Envelope->Mode, MEnvelopeMode::Drawing);
    EXPECT_EQ(log.Items, std::vector<int>{-1});
    EXPECT_NE(target.Envelope->GetVersion(), version);
    // The lock is declared after the target and so is destroyed before it. The envelope must let
    // go of the pointer first.
    target.Envelope->Lock = nullptr;
}

TEST_F(EnvelopePresets, PreviewIsFortyEightStandardPixelsWithTheCurveInsideTheFrame)
{
    for (double factor : {1.0, 1.5}) {
        SCOPED_TRACE(factor);
        style.Factor = factor;
        MEnvelopeGraph graph;
        AddPoint(*graph.Envelope, 0, 0);
        AddPoint(*graph.Envelope, 1, 1);
        MXmlItem preset;
        graph.SavePreset(preset, 0, nullptr, 0, MStringT<60>());
        MGraphEditor& editor = ShowEditor({200, 150});
        MContent content;
        MBitmap& picture = Preview(graph, preset, editor, content);
        // 48 standard pixels times 1.5 are 72.
        const int side = factor == 1.0 ? 48 : 72;
        ASSERT_EQ(picture.GetWidth(), side);
        ASSERT_EQ(picture.GetHeight(), side);
        // The frame is blue at an eighth of its alpha, the inside transparent but for the curve.
        const MColor blue = editor.GetColor(MStdColor::Blue);
        // For an opaque blue with alpha 255 this gives 256 >> 3 = 32.
        EXPECT_EQ(picture.GetRow(0)[0].Alpha, (blue.Alpha + 1) >> 3);
        EXPECT_EQ(picture.GetRow(side - 1)[side / 2].Red, blue.Red);
        const MColor frame(blue.Red, blue.Green, blue.Blue, (blue.Alpha + 1) >> 3);
        for (int y = 0; y < side; ++y) {
            EXPECT_EQ(picture.GetRow(y)[0].GetValue(), frame.GetValue()) << y;
            EXPECT_EQ(picture.GetRow(y)[side - 1].GetValue(), frame.GetValue()) << y;
        }
        // A rising ramp: low at the left, high at the right, drawn from column 1 to side - 2.
        for (int x : {1, side / 2, side - 2}) {
            const std::vector<int> rows = PreviewCurveRows(picture, x);
            ASSERT_FALSE(rows.empty()) << x;
            // The topmost row of the curve for a side of 48: column 1 gives 46, column 24 gives 46
            // - 23 / 45 * 46, about 22.5, and column 46 gives 0. The tolerance of two rows leaves
            // room for the width and soft edges of the line.
            const double expected = (side - 2) - (x - 1) / double(side - 3) * (side - 2);
            EXPECT_NEAR(rows.front(), expected, 2.0) << x;
        }
    }
}

/// A 16 x 16 drawer that counts the polyline points it is given.
class PenLog : public MDrawer
{
public:
    int GetWidth() override { return 16; }
    int GetHeight() override { return 16; }
    MColor GetColor(MStdColor::Enum) override { return MColor(0, 0, 0, 255); }
    // Counts each point without looking at its coordinates, so a NaN or infinite one would be
    // counted too.
    void LineToF(const MVector2DT<double>&, const MLineParams&) override { ++Points; }
    int Points = 0;
};

TEST_F(EnvelopePresets, PreviewPictures)
{
    for (double factor : {1.0, 1.5}) {
        style.Factor = factor;
        MEnvelopeGraph graph;
        MEnvelope& e = *graph.Envelope;
        AddPoint(e, 0, 0.1);
        MEnvelopeItem& bent = AddPoint(e, 0.4, 0.9);
        bent.Type = MEnvelopeItemType::Free1;
        bent.c = 0.7;
        AddPoint(e, 0.7, 0.3).SmoothX1 = 0.6;
        AddPoint(e, 1, 0.6);
        MXmlItem preset;
        graph.SavePreset(preset, 0, nullptr, 0, MStringT<60>());
        MGraphEditor& editor = ShowEditor({200, 150});
        MContent content;
        MBitmap& picture = Preview(graph, preset, editor, content);
        // The envelope combines a bent segment, a smoothed point and straight parts. Each factor
        // has its own stored picture, so a wanted change to the drawing means renewing both.
        ExpectGoldenBitmap(picture, "tests/editors/golden",
                           factor == 1.0 ? "envelope-preview-1x" : "envelope-preview-1.5x");
    }
}

TEST_F(EnvelopePresets, ARangeWithoutHeightDrawsNoCurve)
{
    // Through a preset: the load clamps every point onto the flat range.
    MEnvelopeGraph graph;
    AddPoint(*graph.Envelope, 0, 0.5);
    AddPoint(*graph.Envelope, 1, 0.5);
    MXmlItem preset;
    graph.SavePreset(preset, 0, nullptr, 0, MStringT<60>());
    // Flattened after the preset was saved: StoreRange is off, so the range is not part of the
    // preset, and the one the preview meets is this one.
    graph.Envelope->MinY = graph.Envelope->MaxY = 0.5;
    MGraphEditor& editor = ShowEditor({200, 150});
    MContent content;
    MBitmap& picture = Preview(graph, preset, editor, content);
    for (int x = 1; x + 1 < picture.GetWidth(); ++x)
        EXPECT_TRUE(PreviewCurveRows(picture, x).empty()) << x;

    // Straight from an envelope whose points lie off the flat range: no coordinate, finite or
    // not, reaches the drawer (the software drawer drops non-finite ones, others need not).
    MEnvelope flat;
    AddPoint(flat, 0, 0);
    AddPoint(flat, 0.5, 0.5);
    AddPoint(flat, 1, 1);
    // With no height, scaling a point would divide by 0: the point at 0.5 would give 0 / 0 and the
    // other two an infinity.
    flat.MinY = flat.MaxY = 0.5;
    PenLog pen;
    MEnvelopePresetBase_Imp::GetGraphImage(flat, pen, MColorOp::Copy);
    EXPECT_EQ(pen.Points, 0);
    flat.MaxY = 1;
    MEnvelopePresetBase_Imp::GetGraphImage(flat, pen, MColorOp::Copy);
    // Giving the range a height again brings the curve back, one point for each of the 14 columns
    // that the 16 pixel width leaves inside the frame.
    EXPECT_EQ(pen.Points, 14);
}

TEST_F(EnvelopePresets, GraphImageNeedsThreeByThreePixels)
{
    MEnvelope envelope;
    AddPoint(envelope, 0, 0);
    AddPoint(envelope, 1, 1);
    // The first two sizes are too small in one direction each, so width and height are both
    // checked. With less than three pixels, nothing is left between the two frame lines.
    for (MVector2DT<int> size : {MVector2DT<int>{2, 8}, MVector2DT<int>{8, 2}, MVector2DT<int>{4, 4}}) {
        MBitmap bitmap;
        bitmap.Create(size);
        // Starts fully transparent, so that any alpha above 0 was put there by the drawing, frame
        // included.
        bitmap.Fill(MColor(0, 0, 0, 0));
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(nullptr, MControlState::Set(), &style, &bitmap);
        MEnvelopePresetBase_Imp::GetGraphImage(envelope, drawer, MColorOp::Copy);
        int painted = 0;
        for (int i = 0; i < size.x * size.y; ++i)
            painted += bitmap.GetPixels()[i].Alpha != 0;
        EXPECT_EQ(painted > 0, size.x >= 3 && size.y >= 3) << size.x << "x" << size.y;
    }
}

TEST_F(EnvelopePresets, HelpNamesTheGraphAndItsMouseUseUnlessDisabled)
{
    MEnvelopeGraph graph;
    MXmlItem help;
    graph.GetHelpInfo(help);
    EXPECT_EQ(help.GetAttribute(MStringAndHashT<24>(MStringT<60>("controlname")), "").GetSTDString(),
              "Envelope graph");
    EXPECT_EQ(help.GetChildren().GetCount(), 6);

    // A disabled graph leaves the help item as it was, with neither a name nor children.
    graph.SetFlags(MGraph::EnabledFlag, false);
    MXmlItem none;
    graph.GetHelpInfo(none);
    EXPECT_FALSE(none.HasAttribute(MStringAndHashT<24>(MStringT<60>("controlname"))));
    EXPECT_EQ(none.GetChildren().GetCount(), 0);
}

/// A lock that notes the modes it is entered in.
class LockModeLog : public MSynchronizer
{
public:
    // Returning true tells the caller that the lock was obtained, so the load goes ahead as with a
    // real lock.
    bool Enter(bool, int mode, bool) override
    {
        Modes.push_back(mode);
        return true;
    }
    void Exit(int) override {}
    std::vector<int> Modes;
};

TEST_F(EnvelopePresets, StateRoundTripsAndLoadsUnderTheWriteLock)
{
    MEnvelopeGraph graph;
    AddPoint(*graph.Envelope, 0, 0.25);
    AddPoint(*graph.Envelope, 0.5, 1).Type = MEnvelopeItemType::Free1;
    AddPoint(*graph.Envelope, 1, 0);
    MXmlItem state;
    EXPECT_TRUE(graph.SaveState(state));
    // StoreRange is off here, so the saved state holds the points without their range.
    EXPECT_FALSE(state.HasAttribute(MStringAndHashT<24>(MStringT<60>("minx"))));

    MEnvelopeGraph other;
    LockModeLog lock;
    other.Envelope->Lock = &lock;
    other.LoadState(state);
    ASSERT_EQ(other.Envelope->GetCount(), 3);
    EXPECT_EQ(other.Envelope->GetPoint(1).Type, MEnvelopeItemType::Free1);
    // A single entry in mode 1 means that the whole load runs under one write lock and takes no
    // other lock on the way.
    EXPECT_EQ(lock.Modes, std::vector<int>{1});
    // As the lock is destroyed before the graph, the envelope gives up the pointer here.
    other.Envelope->Lock = nullptr;
}

} // namespace
