// The envelope editor control and window on the headless window system: percent axes, the
// control with and without an envelope, its "grapheditor" element, and the window's OK and
// Cancel with edits and presets.

#include "editors/MEnvelopeEditor.h"
#include "editors/MEnvelopeEditorControl.h"
#include "gui/controls/MButton.h"
#include "gui/definition/MControlXmlLoader.h"
#include "tests/editors/GraphEditorFixture.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/BuiltInLibrarySupport.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the envelope editor, both as a bare control and as a modal window, with simulated mouse
// input and compares the caller's envelope, the change events and the axis labels with expected
// values. A test builds its envelope on the stack and passes it by pointer or reference, so edits
// land directly in it and the windows must be cleared before it goes out of scope. Drags are given
// in envelope values and turned into pixels through the graph, which is why a window is shown and
// laid out first. The last test checks the whole window against a stored picture.
struct EditorChangeLog : MEventTarget
{
    int Changes = 0;
    void OnChange(MOnNotifyParams&) { ++Changes; }
};

/// A lock that counts its exclusive entries.
class WriteCounter : public MSynchronizer
{
public:
    bool Enter(bool, int mode, bool) override
    {
        // Any mode other than 0 counts as exclusive; the comparison adds 0 or 1, so shared entries
        // leave the counter alone.
        Writes += mode != 0;
        return true;
    }
    void Exit(int) override {}
    int Writes = 0;
};

class EnvelopeEditors : public GraphEditorFixture
{
protected:
    // Points is filled directly here, so the version has to be bumped by hand for the change to be
    // noticeable. The point is handed over as a raw pointer and is not deleted in these tests; the
    // returned reference refers to that same object.
    static MEnvelopeItem& Add(MEnvelope& envelope, double x, double y, int flags = 0x8C)
    {
        auto* point = new MEnvelopeItem(x, y, 0);
        point->Flags = flags;
        envelope.Points.Add(point);
        envelope.BumpVersion();
        return *point;
    }
    // Depth-first search that tests the control itself before its children, so a matching parent
    // wins over a matching descendant. Returns null when nothing in the subtree matches.
    static MControl* FindIn(MControl& control, const std::function<bool(MControl&)>& test)
    {
        if (test(control))
            return &control;
        for (int i = 0; i < control.Children.GetCount(); ++i)
            if (MControl* found = FindIn(*control.Children[i], test))
                return found;
        return nullptr;
    }
    // Finds a button by the modal result it carries rather than by its caption. The static_cast is
    // sound because the test accepts a control only after dynamic_cast succeeded, and a null
    // result stays null.
    static MButton* ModalButton(MControl& window, int value)
    {
        return static_cast<MButton*>(FindIn(window, [value](MControl& c) {
            auto* button = dynamic_cast<MButton*>(&c);
            return button != nullptr && button->ModalValue == value;
        }));
    }
    /// A left drag in the graph editor between envelope values.
    void DragValue(MGraphEditor& editor, MEnvelopeGraph& graph, double x1, double y1, double x2, double y2)
    {
        // The casts drop the fraction of a pixel, so the point lands close to the requested value
        // but not exactly on it. Callers compare dragged values with a tolerance.
        DragIn(editor, {static_cast<int>(graph.XToPixel(x1)), static_cast<int>(graph.YToPixel(y1))},
               {static_cast<int>(graph.XToPixel(x2)), static_cast<int>(graph.YToPixel(y2))}, false, false,
               false);
    }
    static std::vector<std::string> Labels(const MAxisRendererList& axis)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < axis.GetCount(); ++i)
            texts.push_back(axis.GetLabel(i).GetText().GetSTDString());
        return texts;
    }
};

TEST_F(EnvelopeEditors, PercentAxesRoundHalvesToEven)
{
    MAxisRendererPercents axis;
    // The ends are 12.5 and 87.5 percent, exact in binary, so they are true halves: to even they
    // give 12 and 88, whereas rounding both up would give 13 and 88.
    MEnvelopeEditorControl::InitializePercentAxis(axis, 0.125, 0.875);
    ASSERT_GT(axis.GetCount(), 2);
    MAxisRendererPercents reference;
    reference.Initialize(12, 88, 20);
    EXPECT_EQ(Labels(axis), Labels(reference));
    MAxisRendererPercents other;
    other.Initialize(13, 87, 20);
    EXPECT_NE(Labels(axis), Labels(other));
}

TEST_F(EnvelopeEditors, PercentAxesOfHugeRangesStayBounded)
{
    struct Case
    {
        double from;
        double to;
        const char* first;
        const char* last;
    };
    // 0 .. 1e4 would be a million labels; beyond about 2.1e7 the percent count leaves an int.
    constexpr Case kCases[] = {{0, 1e4, "0%", "1000000%"},
                               {-1e8, 1e8, "-2147483648%", "2146516352%"},
                               {0, 1e300, "0%", "2147400000%"}};
    for (const Case& c : kCases) {
        MAxisRendererPercents axis;
        MEnvelopeEditorControl::InitializePercentAxis(axis, c.from, c.to);
        const std::vector<std::string> labels = Labels(axis);
        ASSERT_GT(labels.size(), 2u) << c.to;
        EXPECT_LE(axis.GetCount(), MAxisRendererList::kMaxLabels) << c.to;
        EXPECT_EQ(labels.front(), c.first);
        // The first label sits exactly at the start of the axis and the last may fall short of the
        // end, but not beyond it.
        EXPECT_EQ(axis.GetLabel(0).Position, 0.0);
        EXPECT_EQ(labels.back(), c.last);
        EXPECT_LE(axis.GetLabel(axis.GetCount() - 1).Position, 1.0);
    }
}

TEST_F(EnvelopeEditors, AControlWithoutEnvelopeIsDisabledAndSilent)
{
    MGraphEditor& host = ShowEditor({300, 200});
    MControl& window = *host.Window;
    auto* control = new MEnvelopeEditorControl(window, "env", nullptr, MStringT<60>(), 0, 0);
    EXPECT_FALSE(control->IsEnabled());
    EXPECT_TRUE(control->GetCaptionText().IsEmpty());
    EXPECT_EQ(control->GraphEditor->AxisRendererX, nullptr);
    EXPECT_EQ(control->GraphEditor->AxisRendererY, nullptr);
    EXPECT_TRUE((control->Graph.Options & MEnvelopeGraph::OwnsEnvelope) != 0);
    EXPECT_EQ(control->GraphEditor->ID.GetSTDString(), "EnvelopeEditorGraph");
    EditorChangeLog log;
    control->OnChange.Add(&log, &EditorChangeLog::OnChange);
    // Enabling the control by hand must not make it talk: a change raised by its graph afterwards
    // still reaches no OnChange handler.
    control->SetEnabled(1);
    control->Graph.ExecuteOnChangeEvents(-1);
    EXPECT_EQ(log.Changes, 0);
    EXPECT_EQ(control->PresetManager.KindName.GetSTDString(), "menvelope");
}

TEST_F(EnvelopeEditors, AControlAnnouncesEveryEditOfTheCallersEnvelope)
{
    MEnvelope envelope;
    envelope.MinX = 0.125;
    envelope.MaxX = 0.875;
    Add(envelope, 0.125, 0, 0x8C | MEnvelopeItem::FixedX);
    Add(envelope, 0.5, 0.5);
    Add(envelope, 0.875, 1, 0x8C | MEnvelopeItem::FixedX);
    MEnvelopeEditorControl* control = nullptr;
    MGraphEditor& host = ShowEditor({500, 400}, [&](MGraphEditor& editor) {
        // The control is created while the host window is being set up and becomes its client
        // layout; the fixture's own editor is hidden so that it does not take part.
        control = new MEnvelopeEditorControl(*editor.Window, "env", &envelope, "Shape", 220, 1);
        editor.Window->SetClientLayout(control);
        editor.SetVisible(0);
    });
    (void)host;
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsEnabled());
    EXPECT_EQ(control->GetCaptionText().GetSTDString(), "Shape");
    EXPECT_EQ(control->Graph.Envelope, &envelope);
    EXPECT_EQ(control->GraphEditor->AxisRendererX, &control->AxisX);
    EXPECT_EQ(Labels(control->AxisX).front().substr(0, 2), "12");
    // The single size argument of 220 is a lower bound for both width and height.
    EXPECT_GE(control->GraphEditor->Size.x, 220);
    EXPECT_GE(control->GraphEditor->Size.y, 220);

    EditorChangeLog log;
    control->OnChange.Add(&log, &EditorChangeLog::OnChange);
    DragValue(*control->GraphEditor, control->Graph, 0.5, 0.5, 0.6, 0.7);
    EXPECT_NEAR(envelope.GetPoint(1).y, 0.7, 0.01);
    EXPECT_EQ(log.Changes, 2) << "one per drag step";
    windows.clear(); // before the envelope they edit
}

TEST_F(EnvelopeEditors, TheGraphEditorElementMakesAnEnabledRamp)
{
    // Registers the element's control class, so it has to run before the loader meets
    // "grapheditor".
    MEnvelopeEditorControlEnabled::Install();
    MGraphEditor& host = ShowEditor({300, 200});
    // The outer element is only a container: CreateChildren builds controls from its sub-items,
    // with the host window as parent.
    MXmlItem definition("panel");
    definition.AddSubItem(MStringT<60>("grapheditor"))
        .SetAttribute(MStringAndHashT<24>(MStringT<60>("id")), MXmlStore::ToVariant(MStringT<60>("curve")));
    MCreateControlXmlLoader().CreateChildren(*host.Window, definition, 0);
    auto* control = dynamic_cast<MEnvelopeEditorControlEnabled*>(
        FindIn(*host.Window, [](MControl& c) { return c.ID.GetSTDString() == "curve"; }));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsEnabled());
    EXPECT_TRUE(control->GetCaptionText().IsEmpty()) << "no caption \"0\"";
    MEnvelope& envelope = *control->Graph.Envelope;
    ASSERT_EQ(envelope.GetCount(), 2);
    EXPECT_EQ(envelope.GetPoint(0).y, 0);
    EXPECT_EQ(envelope.GetPoint(1).x, 1);
    EXPECT_EQ(envelope.GetPoint(1).y, 1);
}

TEST_F(EnvelopeEditors, CancelRestoresTheCopyUnderTheWriteLock)
{
    MEnvelope envelope;
    Add(envelope, 0, 0, 0x8C | MEnvelopeItem::FixedX);
    Add(envelope, 0.3, 0.3);
    Add(envelope, 0.6, 0.6);
    Add(envelope, 1, 1, 0x8C | MEnvelopeItem::FixedX);
    auto* window = new MEnvelopeEditor(module.GetDesktop(), "EnvelopeWindow", "Envelope", envelope);
    windows.emplace_back(window);
    EditorChangeLog log;
    window->OnChange.Add(&log, &EditorChangeLog::OnChange);
    window->Show();
    system->AdvanceClock(1);
    ASSERT_GE(window->GraphEditor->Size.x, 400);

    // Taken before the drags and then repaired, because the comparison after the cancel is exact
    // and expects the points in their repaired form.
    MEnvelope expected;
    expected = envelope;
    expected.RepairFull();
    DragValue(*window->GraphEditor, window->Graph, 0.3, 0.3, 0.4, 0.1);
    DragValue(*window->GraphEditor, window->Graph, 0.6, 0.6, 0.5, 0.9);
    // Guards against an empty test: the drag moves the point from 0.3 to about 0.1, a difference
    // of 0.2, so Cancel really has something to undo.
    ASSERT_GT(std::fabs(envelope.GetPoint(1).y - 0.3), 0.1);
    // Two drags with two steps each.
    EXPECT_EQ(log.Changes, 4);

    WriteCounter lock;
    // Attached only after the drags, so the counted writes belong to the cancel alone. It is
    // detached again below, since the lock is destroyed before the envelope that points to it.
    envelope.Lock = &lock;
    // Read just before the click; restoring the old points has to count as a new version, not
    // bring the old number back.
    const int32_t version = envelope.GetVersion();
    MButton* cancel = ModalButton(*window, MModalValue::Cancel);
    ASSERT_NE(cancel, nullptr);
    system->MoveMouseTo(*cancel);
    system->Click();
    Drain();
    envelope.Lock = nullptr;
    EXPECT_GE(lock.Writes, 1);
    EXPECT_EQ(log.Changes, 5) << "one more for the cancel";
    EXPECT_NE(envelope.GetVersion(), version);
    ASSERT_EQ(envelope.GetCount(), expected.GetCount());
    for (int i = 0; i < envelope.GetCount(); ++i) {
        EXPECT_EQ(envelope.GetPoint(i).x, expected.GetPoint(i).x) << i;
        EXPECT_EQ(envelope.GetPoint(i).y, expected.GetPoint(i).y) << i;
    }
    windows.clear();
}

TEST_F(EnvelopeEditors, APresetThenOkKeepsThePreset)
{
    // Serves only to produce a preset: its own envelope gets the heights 1, 0, 1, which are saved
    // into the XML item.
    MEnvelopeGraph source;
    Add(*source.Envelope, 0, 1);
    Add(*source.Envelope, 0.5, 0);
    Add(*source.Envelope, 1, 1);
    MXmlItem preset;
    source.SavePreset(preset, 0, nullptr, 1, MStringT<60>());

    MEnvelope envelope;
    envelope.AddEnvelopePoints(0, 1);
    auto* window = new MEnvelopeEditor(module.GetDesktop(), "EnvelopeWindow", "Envelope", envelope);
    windows.emplace_back(window);
    window->Show();
    system->AdvanceClock(1);
    ASSERT_TRUE(window->PresetManager.LoadPreset(preset, window));
    MButton* ok = ModalButton(*window, MModalValue::Ok);
    ASSERT_NE(ok, nullptr);
    system->MoveMouseTo(*ok);
    system->Click();
    Drain();
    // Three points with the middle one at 0 can only come from the preset, so OK kept what was
    // loaded into the caller's envelope.
    ASSERT_EQ(envelope.GetCount(), 3);
    EXPECT_EQ(envelope.GetPoint(1).y, 0);
    windows.clear();
}

TEST_F(EnvelopeEditors, WindowPicture)
{
    // The built-in style paints the caption with its preset and clipboard buttons.
    MTexturedStyle textured;
    UseBuiltInTexturedStyle(textured, module);
    MEnvelope envelope;
    Add(envelope, 0, 0.2, 0x8C | MEnvelopeItem::FixedX);
    Add(envelope, 0.35, 0.85);
    Add(envelope, 0.7, 0.4);
    Add(envelope, 1, 0.6, 0x8C | MEnvelopeItem::FixedX);
    auto* window = new MEnvelopeEditor(module.GetDesktop(), "EnvelopeWindow", "Envelope", envelope);
    windows.emplace_back(window);
    // Keeps the window where it was created instead of centring it on the screen.
    window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    window->Show();
    system->AdvanceClock(1);
    Drain();
    // Forces a complete repaint after pending events are handled, so the picture does not depend
    // on what was drawn earlier.
    window->Invalidate();
    window->Update();
    MBitmap shot;
    ASSERT_TRUE(system->GetScreenshot(*window, shot));
    // The rectangle includes its right and bottom edges, hence the minus one: a width of 400
    // covers pixels 0 to 399.
    shot.Crop({0, 0, window->Size.x - 1, window->Size.y - 1});
    ExpectGoldenBitmap(shot, "tests/editors/golden", "envelope-editor-window");
    // The order matters: the window goes first, then its remaining events are drained, and only
    // then is the fixture's style put back. The textured style is a local object, so the module
    // must not keep it as default once the test ends.
    windows.clear();
    Drain();
    module.SetDefaultStyle(&style);
}

} // namespace
