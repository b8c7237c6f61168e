// The advanced settings window on the headless window system: its check boxes and collapsed
// transformations, the harmonic buttons' events, the custom sample loaded from a WAV made by sox
// and cleared, a setting brought into range at build time, a cancelled preset name, its Close
// button, and a golden picture of the window opened out.

#include "editors/MOscillatorEditorAdvanced.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MEnvelopeEditorControl.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "tests/editors/OscillatorWindowFixture.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

struct AdvancedLog : MEventTarget
{
    void OnChange(MOnNotifyParams&) { ++Changes; }
    void OnSkew(MOnNotifyParams&) { Events.push_back("skew"); }
    void OnHarmonic(MOnItemParams<int>& params) { Events.push_back("level " + std::to_string(params.item)); }
    void OnPhase(MOnItemParams<int>& params) { Events.push_back("phase " + std::to_string(params.item)); }
    int Changes = 0;
    std::vector<std::string> Events;
};

std::vector<float> CycleOf(const MOscillator& oscillator)
{
    return {oscillator.GetCycle(), oscillator.GetCycle() + MOscillator::kCycle};
}

class OscillatorAdvancedTest : public OscillatorWindowFixture
{
protected:
    MOscillatorEditorAdvanced& Open()
    {
        window = std::make_unique<MOscillatorEditorAdvanced>(Oscillator(), *editor);
        window->OnChange.Add(&changes, &AdvancedLog::OnChange);
        return *window;
    }
    ~OscillatorAdvancedTest() override { window.reset(); }
    /// Sets the value of a value control the way its drag does, then tells its handlers.
    void Turn(const char* id, double ratio)
    {
        auto* control = dynamic_cast<MControlValue*>(Find(*window, id));
        ASSERT_NE(control, nullptr) << id;
        control->Value->SetRatio(ratio);
        control->ExecuteOnChangeImmediately();
    }

    std::unique_ptr<MOscillatorEditorAdvanced> window;
    AdvancedLog changes;
};

TEST_F(OscillatorAdvancedTest, PositionBoxOnlyWithAHighlightAndTransformationsCollapsedUnlessEnabled)
{
    struct Case
    {
        double highlight;
        bool transform, amplitude;
        int boxes;
        bool collapsed;
    };
    for (const Case c : {Case{-1, false, false, 4, true}, Case{0.25, false, false, 5, true},
                         Case{-1, true, false, 4, false}, Case{-1, false, true, 4, false}}) {
        SCOPED_TRACE(c.highlight);
        Oscillator().HighlightPosition = c.highlight;
        Oscillator().Normal.TransformEnable = c.transform;
        Oscillator().Normal.AmplitudeTransformEnable = c.amplitude;
        Open();
        MControl& settings = *Find(*window, "Settings");
        int boxes = 0;
        for (MControl* child : settings.Children)
            boxes += dynamic_cast<MCheckBox*>(child) != nullptr;
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(Find(*window, "Position") != nullptr, c.highlight >= 0);
        EXPECT_EQ(Find(*window, "Transformations")->IsCollapsed(), c.collapsed);
        window.reset();
    }
}

TEST_F(OscillatorAdvancedTest, ASettingBroughtIntoRangeAtBuildIsRenderedAndTold)
{
    MOscillator& o = Oscillator();
    o.EditedNormalParameters.PostEnable = true;
    o.EditedNormalParameters.PostScale = 12;
    o.InitializeByEdited();
    o.Initialize();
    const std::vector<float> at12 = CycleOf(o);
    // The window's OnChange has no listener yet while it is built: the owner hears of the new
    // cycle through the oscillator.
    AdvancedLog owner;
    o.OnChange.Add(&owner, &AdvancedLog::OnChange);
    Open();
    EXPECT_EQ(o.EditedNormalParameters.PostScale, 10);
    EXPECT_EQ(o.NormalParameters.PostScale, 10);
    const std::vector<float> shown = CycleOf(o);
    EXPECT_NE(shown, at12);
    o.InitializeByEdited();
    o.Initialize();
    EXPECT_EQ(CycleOf(o), shown);
    EXPECT_TRUE(o.Modified);
    Drain();
    EXPECT_EQ(owner.Changes, 1);

    // Settings already in range: nothing is rendered or told.
    window.reset();
    o.Modified = false;
    Open();
    Drain();
    EXPECT_EQ(owner.Changes, 1);
    EXPECT_FALSE(o.Modified);
}

TEST_F(OscillatorAdvancedTest, HarmonicButtonsRaiseTheirItemEventsAndOnlyFRendersAtOnce)
{
    MOscillator& o = Oscillator();
    AdvancedLog events;
    o.OnHarmonicChange.Add(&events, &AdvancedLog::OnHarmonic);
    o.OnHarmonicPhaseChange.Add(&events, &AdvancedLog::OnPhase);
    o.OnSkewChange.Add(&events, &AdvancedLog::OnSkew);
    Open();
    Turn("3phase", 0.25);
    Turn("5", 0.75);
    EXPECT_EQ(events.Events, (std::vector<std::string>{"phase 2", "level 4"}));
    EXPECT_DOUBLE_EQ(o.EditedNormalParameters.HarmonicPhase[2], 0.25);
    EXPECT_DOUBLE_EQ(o.EditedNormalParameters.Harmonic[4], 0.5);

    // A knob tells its event and the window; the oscillator is not rendered by the window.
    const std::vector<float> before = CycleOf(o);
    events.Events.clear();
    changes.Changes = 0;
    Turn("Skew", 0.9);
    EXPECT_EQ(events.Events, std::vector<std::string>{"skew"});
    EXPECT_EQ(changes.Changes, 1);
    EXPECT_EQ(CycleOf(o), before);
    EXPECT_EQ(o.NormalParameters.Skew, 0);

    // "F" renders at once.
    Turn("F", 0.25);
    EXPECT_DOUBLE_EQ(o.Normal.Fundamental, -0.5);
    EXPECT_NE(CycleOf(o), before);
}

TEST_F(OscillatorAdvancedTest, ACustomSampleLoadedFromAWavEnablesDepthAndClearUntilCleared)
{
    Sox("tone.wav", "synth 0.01 sine 100");
    Sox("empty.wav", "trim 0 0");
    MOscillatorEditorAdvanced& w = Open();
    ShowWindow(w);
    MControl& depth = *Find(w, "Depth");
    MControl& clear = *Find(w, "Clear");
    EXPECT_FALSE(depth.IsEnabled());
    EXPECT_FALSE(clear.IsEnabled());

    AnswerFile("tone.wav");
    Click(*Find(w, "Load"));
    EXPECT_EQ(log, std::vector<std::string>{"dialog File_AudioFileAnalysis"});
    EXPECT_TRUE(Oscillator().Normal.CustomSampleLoaded);
    EXPECT_TRUE(depth.IsEnabled());
    EXPECT_TRUE(clear.IsEnabled());
    // One period of 100 Hz: the sample's first quarter rises to its peak.
    const float* sample = Oscillator().Normal.CustomSample;
    EXPECT_NEAR(sample[2048], 1.0, 0.02);
    EXPECT_NEAR(sample[6144], -1.0, 0.02);
    // Queued by the click's handler, it runs at the next turn of the queue.
    Drain();
    EXPECT_EQ(changes.Changes, 1);

    // A file without samples does not load; the sample stays.
    AnswerFile("empty.wav");
    AnswerBox();
    Click(*Find(w, "Load"));
    EXPECT_EQ(log.back(), "box Error loading file \"" + folder + "/empty.wav\".");
    EXPECT_TRUE(Oscillator().Normal.CustomSampleLoaded);

    Click(clear);
    EXPECT_FALSE(Oscillator().Normal.CustomSampleLoaded);
    EXPECT_FALSE(depth.IsEnabled());
    EXPECT_FALSE(clear.IsEnabled());
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

TEST_F(OscillatorAdvancedTest, ACancelledPresetNameStoresNothingAndAPresetLoadsBack)
{
    MOscillatorEditorAdvanced& w = Open();
    ShowWindow(w);
    system->DoInModal(
        [this](MWindowSystemHeadless&, MControl& dialog) {
            MButton* cancel = FindButton(dialog, "Cancel");
            ASSERT_NE(cancel, nullptr);
            Click(*cancel);
        },
        "name");
    MXmlItem item("preset");
    EXPECT_FALSE(w.SavePreset(item, 0, &w, 0, "mine"));
    EXPECT_EQ(item.GetAttributes().GetCount(), 0);

    Oscillator().EditedNormalParameters.Skew = 0.5;
    ASSERT_TRUE(w.SavePreset(item, 0, nullptr, 1, "x"));
    Oscillator().EditedNormalParameters.Skew = 0;
    changes.Changes = 0;
    EXPECT_TRUE(w.LoadPreset(item, nullptr));
    EXPECT_EQ(Oscillator().NormalParameters.Skew, 0.5);
    Drain();
    EXPECT_EQ(changes.Changes, 1);
}

TEST_F(OscillatorAdvancedTest, OpenedOutLooksAsBeforeAndCloses)
{
    Oscillator().HighlightPosition = 0.3;
    Oscillator().Normal.TransformEnable = true;
    MOscillatorEditorAdvanced& w = Open();
    ShowWindow(w);
    EXPECT_FALSE(Find(w, "Transformations")->IsCollapsed());
    // Opened out it fits a 1920 x 1080 screen at its own size: no control is squeezed below its
    // smallest size, so every label reads whole.
    EXPECT_LE(w.Size.x, 1920);
    EXPECT_LE(w.Size.y, 1080);
    const std::function<void(MControl&)> whole = [&](MControl& control) {
        for (MControl* child : control.Children) {
            if (!child->IsVisible())
                continue;
            EXPECT_GE(child->Size.x, child->MinimalSize.x) << child->ID.GetSTDString();
            whole(*child);
        }
    };
    whole(w);
    ExpectGoldenBitmap(WindowShot(w), "tests/editors/golden", "oscillator-advanced");
    MButton* close = CloseButton(w);
    ASSERT_NE(close, nullptr);
    Click(*close);
    EXPECT_FALSE(w.IsWindowVisible());
}

} // namespace
