// The harmonics generator window on the headless window system: new seeds, the analysis part
// shown after the sample, stored detection modes brought into range, one pending notice of the
// oscillator for several changes, a WAV made by sox loaded and analysed, sample paths of presets
// that name no regular file, and a golden picture with a sample.

#include "editors/MOscillatorEditorHarmonicsGenerator.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MEditKinds.h"
#include "gui/controls/MSwitcher.h"
#include "kernel/MRand.h"
#include "tests/editors/OscillatorWindowFixture.h"
#include "xml/MXmlItem.h"

#include <sys/stat.h>

namespace {

struct GeneratorLog : MEventTarget
{
    void OnChange(MOnNotifyParams&) { ++Changes; }
    int Changes = 0;
};

/// The state whose next draw is value: the generator's step run backwards.
uint64_t StateBefore(uint32_t value)
{
    constexpr uint64_t kMultiplier = 25214903917ull;
    uint64_t inverse = kMultiplier; // Newton's iteration doubles the correct low bits each time
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - kMultiplier * inverse;
    const uint64_t next = (static_cast<uint64_t>(value) << 16) | 0x5A5Au;
    return ((next - 11) * inverse) & ((1ull << 48) - 1);
}

class HarmonicsGeneratorTest : public OscillatorWindowFixture
{
protected:
    MOscillatorEditorHarmonicsGenerator& Open()
    {
        window = std::make_unique<MOscillatorEditorHarmonicsGenerator>(Oscillator(), *editor);
        return *window;
    }
    ~HarmonicsGeneratorTest() override { window.reset(); }
    void Turn(const char* id, double ratio)
    {
        auto* control = dynamic_cast<MControlValue*>(Find(*window, id));
        ASSERT_NE(control, nullptr) << id;
        control->Value->SetRatio(ratio);
        control->ExecuteOnChangeImmediately();
    }
    /// "ratio averaging detection views" as 0/1 by the controls' own visible flags.
    std::string Shown()
    {
        const auto flag = [](MControl* c) { return c->HasFlag(MControlFlags::Visible) ? '1' : '0'; };
        return {
            flag(window->SampleRatioKnob), flag(window->AveragingKnob), flag(window->DetectionModeSwitcher),
            flag(window->SampleView),      flag(window->PeriodView),    flag(window->LogView)};
    }

    std::unique_ptr<MOscillatorEditorHarmonicsGenerator> window;
};

TEST_F(HarmonicsGeneratorTest, ANewSeedIsTheNextDrawButNeverTheLargest)
{
    MOscillatorEditorHarmonicsGenerator& w = Open();
    ShowWindow(w);
    auto& random = MRandT<MRandBase, unsigned int>::Global();
    const uint64_t kept = random.GetState();
    random.SetState(StateBefore(4294967295u));
    Click(*Find(w, "NewSeed"));
    EXPECT_EQ(Oscillator().Generator.Seed, 0);
    MRandT<MRandBase, unsigned int> copy(random.GetState());
    const unsigned int expected = copy.Next();
    const std::vector<float> before(Oscillator().EditedHarmonicsParameters.Magnitudes,
                                    Oscillator().EditedHarmonicsParameters.Magnitudes + 256);
    Click(*Find(w, "NewSeed"));
    EXPECT_EQ(Oscillator().Generator.Seed, expected);
    EXPECT_NE(std::vector<float>(Oscillator().EditedHarmonicsParameters.Magnitudes,
                                 Oscillator().EditedHarmonicsParameters.Magnitudes + 256),
              before);
    random.SetState(kept);
}

TEST_F(HarmonicsGeneratorTest, TheAnalysisPartShowsOnlyWithASampleAndPathsNamingNoRegularFileCountAsMissing)
{
    const std::string fifo = folder + "/pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        const char* name;
        std::string path;
        bool available;
        const char* shown;
    };
    // A FIFO would block the reader until a writer came: here no writer ever comes.
    for (const Case& c :
         {Case{"none", "", false, "000000"}, Case{"missing", folder + "/gone.wav", true, "100000"},
          Case{"fifo", fifo, true, "100000"}, Case{"folder", folder, false, "000000"}}) {
        SCOPED_TRACE(c.name);
        Oscillator().Generator.SampleFilePath = Utf8(c.path);
        Oscillator().Generator.SampleAvailable = c.available;
        Open();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(Oscillator().Generator.Sample.GetLength(), 0);
        window.reset();
    }
}

TEST_F(HarmonicsGeneratorTest, StoredDetectionModesAreBroughtIntoRange)
{
    struct Case
    {
        int stored, kept;
        const char* text;
    };
    for (const Case c :
         {Case{7, 2, "Accurate by pitch"}, Case{-1, 0, "Quick"}, Case{1, 1, "Accurate by detection"}}) {
        Oscillator().Generator.DetectionMode = c.stored;
        Open();
        EXPECT_EQ(Oscillator().Generator.DetectionMode, c.kept);
        EXPECT_EQ(window->DetectionModeSwitcher->Value->GetText_().GetSTDString(), c.text);
        window.reset();
    }
}

TEST_F(HarmonicsGeneratorTest, SeveralChangesLeaveOnePendingNoticeAndAnAssignedOscillatorIsNotRendered)
{
    MOscillator& o = Oscillator();
    GeneratorLog owner, told;
    o.OnChange.Add(&owner, &GeneratorLog::OnChange);
    Open();
    editor->OnChange.Add(&told, &GeneratorLog::OnChange);
    Turn("Slope", 0.2);
    Turn("Fullness", 0.9);
    EXPECT_EQ(told.Changes, 2);
    EXPECT_TRUE(o.Modified);
    EXPECT_EQ(o.HarmonicsParameters.Slope, o.EditedHarmonicsParameters.Slope);
    Drain();
    EXPECT_EQ(owner.Changes, 1);

    // Tied to the owner's parameters, a knob regenerates but leaves the render copy alone.
    MOscillator::ShapeParameters parameters;
    o.ShapeParameter = &parameters;
    Turn("Slope", 0.7);
    EXPECT_NE(o.HarmonicsParameters.Slope, o.EditedHarmonicsParameters.Slope);
    o.ShapeParameter = nullptr;
}

TEST_F(HarmonicsGeneratorTest, AWavIsLoadedAnalysedAfterASettingChangesAndABrokenFileKeepsIt)
{
    Sox("tone.wav", "synth 0.5 sawtooth 220");
    WriteBytes(folder + "/broken.wav", "RIFF, and no more");
    MOscillatorEditorHarmonicsGenerator& w = Open();
    ShowWindow(w);
    EXPECT_EQ(Shown(), "000000");
    AnswerFile("tone.wav");
    Click(*Find(w, "File"));
    EXPECT_EQ(log.back(), "dialog File_AudioFileAnalysis");
    EXPECT_EQ(Shown(), "111111");
    EXPECT_EQ(Oscillator().Generator.Sample.GetLength(), 24000);
    EXPECT_EQ(Oscillator().Generator.SampleFilePath.GetSTDString(), folder + "/tone.wav");
    // Loading does not analyse; a change of the averaging does.
    EXPECT_EQ(Oscillator().Generator.SamplePeriod.GetLength(), 0);
    Turn("SampleAveraging", 0.2);
    EXPECT_GT(Oscillator().Generator.SamplePeriod.GetLength(), 0);
    EXPECT_FALSE(Oscillator().Generator.Log.IsEmpty());
    EXPECT_EQ(window->LogView->GetText().GetSTDString(), Oscillator().Generator.Log.GetSTDString());
    ShowWindow(w);
    ExpectGoldenBitmap(WindowShot(w), "tests/editors/golden", "oscillator-generator-sample");

    AnswerFile("broken.wav");
    AnswerBox();
    Click(*Find(w, "File"));
    EXPECT_EQ(log.back(), "box Error loading file \"" + folder + "/broken.wav\".");
    EXPECT_EQ(Oscillator().Generator.Sample.GetLength(), 24000);
    EXPECT_EQ(Oscillator().Generator.SampleFilePath.GetSTDString(), folder + "/tone.wav");

    // A preset naming a FIFO keeps the sample; one naming the file loads it again.
    const std::string fifo = folder + "/pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    MXmlItem preset("preset");
    ASSERT_TRUE(w.SavePreset(preset, 0, nullptr, 1, "x"));
    Oscillator().Generator.SampleFilePath = Utf8(fifo);
    MXmlItem piped("preset");
    ASSERT_TRUE(w.SavePreset(piped, 0, nullptr, 1, "x"));
    Oscillator().Generator.Sample.Clear();
    EXPECT_TRUE(w.LoadPreset(piped, nullptr));
    EXPECT_EQ(Oscillator().Generator.Sample.GetLength(), 0);
    EXPECT_TRUE(w.LoadPreset(preset, nullptr));
    EXPECT_EQ(Oscillator().Generator.Sample.GetLength(), 24000);

    MButton* close = CloseButton(w);
    ASSERT_NE(close, nullptr);
    Click(*close);
    EXPECT_FALSE(w.IsWindowVisible());
    EXPECT_EQ(system->GetScriptStepCount(), 0);
}

} // namespace
