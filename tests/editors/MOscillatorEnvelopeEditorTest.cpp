// The oscillator's custom shape window on the headless window system: its axis in bars and
// beats at low frequency and in percent at high frequency, its own preset kind, Cancel putting
// the shape back, and a golden picture in bars and beats.

#include "editors/MOscillatorEnvelopeEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "tests/editors/OscillatorWindowFixture.h"

namespace {

// Drives the custom shape window over the fixture's oscillator, once through its axis labels and
// position text and once through its Cancel button. The tests share one `window` pointer, so Open
// must run before XText or AxisLabel, which go through it. The frequency mode is set before Open
// because the choice of axis is checked straight after it. ShapeLog counts the notifications that
// the second test expects from a cancelled edit.
struct ShapeLog : MEventTarget
{
    void OnChange(MOnNotifyParams&) { ++Changes; }
    int Changes = 0;
};

class OscillatorShapeWindowTest : public OscillatorWindowFixture
{
protected:
    MOscillatorEnvelopeEditor& Open()
    {
        window = std::make_unique<MOscillatorEnvelopeEditor>(*editor, Oscillator());
        ShowWindow(*window);
        return *window;
    }
    ~OscillatorShapeWindowTest() override { window.reset(); }
    /// The first line of the position text at a fraction of the plot's width.
    std::string XText(double fraction)
    {
        // A fraction of 0.5 in a plot from 10 to 110 asks at x = 60, halfway down. Text without a
        // line break comes back whole.
        MGraphEditor& e = *window->GraphEditor;
        const double x = e.PlotArea.left + fraction * (e.PlotArea.right - e.PlotArea.left);
        const std::string text =
            e.GetUnitTextPos({x, (e.PlotArea.top + e.PlotArea.bottom) / 2.0}).GetSTDString();
        return text.substr(0, text.find('\n'));
    }
    std::string AxisLabel(int index)
    {
        auto* axis = dynamic_cast<MAxisRendererList*>(window->GraphEditor->AxisRendererX);
        return axis->GetLabel(index).GetText().GetSTDString();
    }

    std::unique_ptr<MOscillatorEnvelopeEditor> window;
};

TEST_F(OscillatorShapeWindowTest, LowFrequencyReadsInBarsAndBeatsHighFrequencyInPercent)
{
    Oscillator().HighFrequency = false;
    MOscillatorEnvelopeEditor& w = Open();
    EXPECT_EQ(w.GraphEditor->AxisRendererX, &w.BarAxis);
    // Four labels make a bar and a bar's first beat drops its number: index 15 is bar 4, beat 4,
    // and index 16 lies past the end.
    EXPECT_EQ(AxisLabel(0), "1");
    EXPECT_EQ(AxisLabel(1), "1.2");
    EXPECT_EQ(AxisLabel(15), "4.4");
    EXPECT_EQ(AxisLabel(16), "");
    // The plot spans four bars counted from 1, so the middle reads 1 + 0.5 * 4 = 3.00.
    EXPECT_EQ(XText(0), "1.00");
    EXPECT_EQ(XText(0.5), "3.00");
    EXPECT_EQ(XText(1), "5.00");
    ExpectGoldenBitmap(WindowShot(w), "tests/editors/golden", "oscillator-shape-bars");
    // Open builds the new window before its assignment frees the old one, so without this reset
    // both would exist together.
    window.reset();

    Oscillator().HighFrequency = true;
    Open();
    EXPECT_EQ(window->GraphEditor->AxisRendererX, &window->AxisX);
    EXPECT_EQ(AxisLabel(0), "0%");
    EXPECT_EQ(XText(0.5), "50.0%");
}

TEST_F(OscillatorShapeWindowTest, ShapesKeepPresetsOfTheirOwnAndCancelPutsTheShapeBack)
{
    MOscillatorEnvelopeEditor& w = Open();
    EXPECT_EQ(w.PresetManager.KindName.GetSTDString(), "MOscillatorCustomShape");
    EXPECT_EQ(w.PresetManager.GetPresetFileName().GetSTDString(), "MOscillatorCustomShape.presets");

    ShapeLog log;
    w.OnChange.Add(&log, &ShapeLog::OnChange);
    MEnvelope& shape = Oscillator().Normal.Envelope;
    const int count = shape.GetCount();
    const double y = shape.GetPoint(1).y;
    shape.Points.Add(new MEnvelopeItem(0.5, 0.9, 0));
    shape.RepairFull();
    MButton* cancel = nullptr;
    for (MControl* child : w.Children)
        if (auto* button = dynamic_cast<MButton*>(child);
            button != nullptr && button->ModalValue == MModalValue::Cancel)
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    Click(*cancel);
    EXPECT_EQ(shape.GetCount(), count);
    EXPECT_EQ(shape.GetPoint(1).y, y);
    // The log has listened since before the point was added, so the edit and Cancel together must
    // notify exactly once.
    EXPECT_EQ(log.Changes, 1);
}

} // namespace
