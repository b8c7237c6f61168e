/*
 * Renders the shape-based mode and checks it against a reference model, against the shape tables
 * and against itself under equivalent settings. The model cases are text lines that drive both
 * sides: the model takes them as they are, while ApplyNormalCase writes them into the edited
 * parameters and the oscillator's own settings, from which RenderEdited draws 8192 samples. A
 * render also holds out-of-range settings to their limits and can write the corrected value back.
 * The allocation test counts heap use after a first render has sized the working memory.
 */
#include "audio/oscillators/MOscillator.h"
#include "tests/audio/AllocationCount.h"
#include "tests/audio/oscillators/OscillatorModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The parameter sets rendered by both the oscillator and the model, as "key=value" words.
const std::vector<std::string> kNormalCases = {
    "Value=4.25",
    "Value=15",
    "Value=20",
    "Value=-1",
    "Value=5 StepDepth=0.5 StepItemCount=1 Items=1",
    "Value=3 StepDepth=1",
    "Value=5 Phase=0.25",
    "Value=13 Phase=-0.3",
    "Value=13 Halve=0.5",
    "Value=5 Halve=-0.8",
    "Value=5 Harmonic0=1",
    "Value=13 Harmonic0=0.5 HarmonicPhase0=0.3 Harmonic3=-0.25 HarmonicPhase3=-0.4",
    "Value=5 PostEnable=1 PostScale=2 PostWrap=1",
    "Value=5 PostEnable=1 PostScale=2 PostAdd=0.1",
    "Value=13 Transform=1",
    "Value=1 Skew=0.7",
    "Value=13 Skew=-1",
    "Value=1 FullSkew=-0.4",
    "Value=13 FullSkew=0.6",
    "Value=11 Smoothness=0.1",
    "Value=11 Smoothness=0.5",
    "Value=6.5 StepDepth=0.3 StepItemCount=5 Items=0.5,-0.2,1,0.3,-1 Phase=-0.1 Invert=1",
};

// Settings the line does not name stay as they were, so a reused oscillator keeps values from
// earlier lines. HarmonicPhase is tested before Harmonic because HarmonicPhase3 begins with both
// and would otherwise be stored as a level. The slot is taken from the last character, so a name
// carries a single digit.
void ApplyNormalCase(MOscillator& osc, const std::string& line)
{
    MOscillator::ParameterSetNormal& set = osc.EditedNormalParameters;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        const double v = std::atof(value.c_str());
        if (key == "Value")
            set.Value = v;
        else if (key == "StepDepth")
            set.StepDepth = v;
        else if (key == "StepItemCount")
            osc.Normal.StepItemCount = static_cast<int>(v);
        else if (key == "Items") {
            std::istringstream items(value);
            std::string item;
            for (int i = 0; std::getline(items, item, ','); ++i)
                set.Item[i] = std::atof(item.c_str());
        } else if (key == "Phase")
            set.Phase = v;
        else if (key == "Skew")
            set.Skew = v;
        else if (key == "FullSkew")
            set.FullSkew = v;
        else if (key == "Halve")
            set.Halve = v;
        else if (key.rfind("HarmonicPhase", 0) == 0)
            set.HarmonicPhase[key.back() - '0'] = v;
        else if (key.rfind("Harmonic", 0) == 0)
            set.Harmonic[key.back() - '0'] = v;
        else if (key == "Transform")
            osc.Normal.TransformEnable = v != 0;
        else if (key == "Smoothness")
            set.Smoothness = v;
        else if (key == "PostEnable")
            set.PostEnable = v != 0;
        else if (key == "PostWrap")
            set.PostWrap = v != 0;
        else if (key == "PostScale")
            set.PostScale = v;
        else if (key == "PostAdd")
            set.PostAdd = v;
        else if (key == "Invert")
            osc.Invert = v != 0;
        else
            ADD_FAILURE() << "unknown key " << key;
    }
}

} // namespace

TEST(MOscillatorNormal, RendersEqualTheModel)
{
    const OscillatorModelResult model = RunOscillatorModel(kNormalCases);
    // The model runs once for the whole list and returns the cycles end to end, 8192 samples a
    // case; the size check keeps the indexing below inside the data.
    ASSERT_EQ(model.renders.size(), kNormalCases.size() * 8192);
    std::vector<float> out(8192);
    for (size_t c = 0; c < kNormalCases.size(); ++c) {
        // A fresh oscillator for each case, because the lines name just what differs from the
        // defaults.
        MOscillator osc;
        ApplyNormalCase(osc, kNormalCases[c]);
        osc.RenderEdited(out.data());
        EXPECT_LE(LargestDifference(out.data(), &model.renders[c * 8192], 8192), 1e-5) << kNormalCases[c];
    }
}

TEST(MOscillatorNormal, ShapePositionIsClampedAndWrittenBack)
{
    MOscillator osc;
    std::vector<float> out(8192);
    const struct
    {
        // 4.25 lies a quarter of the way from shape 4 to the next. At the top, 15 gives a blend of
        // 1 and not 0, so the last pair is fully blended; 20 is stored as 15 and -1 as 0.
        double value, stored, blend;
    } cases[] = {{4.25, 4.25, 0.25}, {15, 15, 1.0}, {20, 15, 1.0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        osc.EditedNormalParameters.Value = c.value;
        osc.RenderEdited(out.data());
        EXPECT_EQ(osc.EditedNormalParameters.Value, c.stored) << c.value;
        EXPECT_EQ(osc.BlendPosition, c.blend) << c.value;
    }
    // Without a custom sample its depth is dropped.
    osc.EditedNormalParameters.Depth = 0.5;
    osc.RenderEdited(out.data());
    EXPECT_EQ(osc.EditedNormalParameters.Depth, 0.0);
}

TEST(MOscillatorNormal, HighFrequencyRectangleIsHardEdged)
{
    MOscillator osc;
    osc.HighFrequency = true;
    osc.EditedNormalParameters.Value = 11;
    std::vector<float> out(8192);
    osc.RenderEdited(out.data());
    // Exact equality: with HighFrequency on, shape 11 comes out as the table itself.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ(out[i], MOscillator::EssentialsRectangleHFO[i]) << i;
}

TEST(MOscillatorNormal, StepShapesRiseFromTheBase)
{
    MOscillator osc;
    // Two steps split the cycle into samples 0 to 4095 and 4096 to 8191.
    osc.Normal.StepItemCount = 2;
    osc.Normal.Types[0] = 1;  // linear up
    osc.Normal.Types[1] = 16; // step right
    osc.EditedNormalParameters.Item[0] = 0.5;
    osc.EditedNormalParameters.Item[1] = 1;
    std::vector<float> out(8192);
    osc.RenderStepSequencer(osc.EditedNormalParameters, out.data(), 1.0);
    // From -1 up to 0.5 over the first step: T[k * 1024 / 4096] * 1.5 - 1.
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    // k = 4095 reads table entry 4095 * 1024 / 4096 = 1023, and the factor 1.5 is the distance
    // from -1 to 0.5.
    EXPECT_FLOAT_EQ(out[4095], MOscillator::StepSequencerShapes[1][1023] * 1.5f - 1);
    EXPECT_FLOAT_EQ(out[4096], 1.0f);
    EXPECT_FLOAT_EQ(out[8191], -1.0f);
    // The base moves from -1 to 0. At depth 0.5 the first step, whose item is 0.5, is scaled by
    // 0.5 * 0.5 = 0.25, and the second step ends at 0.
    osc.Normal.StepBaseLowest = false;
    osc.RenderStepSequencer(osc.EditedNormalParameters, out.data(), 0.5);
    EXPECT_FLOAT_EQ(out[4095], MOscillator::StepSequencerShapes[1][1023] * 0.25f);
    EXPECT_FLOAT_EQ(out[8191], 0.0f);
}

TEST(MOscillatorNormal, OutOfRangeSettingsStayInsideTheTables)
{
    // Settings no editor makes but a file may hold: clamped, never read or written past a table.
    MOscillator osc;
    osc.Normal.StepItemCount = 40;
    for (int& type : osc.Normal.Types)
        type = 99;
    osc.Normal.Types[3] = -5;
    MOscillator::ParameterSetNormal& set = osc.EditedNormalParameters;
    set.StepDepth = 0.5;
    set.Halve = 2;
    set.Phase = 7.5;
    set.Skew = -3;
    set.FullSkew = 4;
    std::vector<float> out(8192);
    osc.RenderEdited(out.data());
    for (const float v : out)
        ASSERT_TRUE(std::isfinite(v));

    // The same settings written at their limits: 40 steps become 32, type 99 becomes 36 and -5
    // becomes 0, phase 7.5 becomes 1 and skew -3 becomes -1. Equal cycles show the clamping
    // without a look at the stored values.
    MOscillator same;
    same.Normal.StepItemCount = 32;
    for (int& type : same.Normal.Types)
        type = 36;
    same.Normal.Types[3] = 0;
    MOscillator::ParameterSetNormal& clamped = same.EditedNormalParameters;
    clamped.StepDepth = 0.5;
    clamped.Halve = 1;
    clamped.Phase = 1;
    clamped.Skew = -1;
    clamped.FullSkew = 1;
    std::vector<float> expected(8192);
    same.RenderEdited(expected.data());
    EXPECT_EQ(out, expected);
}

// Every render, after the first, works in memory it already has, whichever shape it draws and
// however many points the custom shape and the transforms hold.
TEST(MOscillatorNormal, RendersAllocateNothingAfterTheFirst)
{
    if (!kCountsAllocations)
        GTEST_SKIP() << "the sanitizer's allocator is not counted";
    MOscillator osc;
    const auto manyPoints = [](MEnvelope& envelope, double phase) {
        // Replaces the points by 13 at even distances from 0 to 1, with heights between 0.1 and
        // 0.9; phase makes the envelopes differ. The version is raised after the last point is in,
        // so that it covers the finished shape.
        envelope.Points.Clear();
        for (int i = 0; i <= 12; ++i)
            envelope.Points.Add(new MEnvelopeItem(i / 12.0, 0.5 + 0.4 * std::sin(i + phase), 0.3));
        envelope.BumpVersion();
    };
    manyPoints(osc.Normal.Envelope, 0);
    manyPoints(osc.Normal.Transform, 1);
    manyPoints(osc.Normal.AmplitudeTransform, 2);
    const char* const sets[] = {
        "Value=4.25",
        "Value=3 StepDepth=0.4",
        "Value=5 Smoothness=0.2 Skew=0.3 Harmonic0=0.5",
        "Value=7 StepDepth=1",
    };
    std::vector<float> out(8192);
    for (const bool transforms : {false, true})
        for (const double envelopeDepth : {0.0, 0.5, 1.0})
            for (const char* set : sets) {
                SCOPED_TRACE(std::string(set) + " EnvelopeDepth=" + std::to_string(envelopeDepth) +
                             (transforms ? " with transforms" : ""));
                // One oscillator runs through all 24 combinations, so a line adds to those before
                // it: Smoothness 0.2 from the third set is still there for the fourth. This does
                // not matter here, where allocations are counted and no cycles are compared.
                ApplyNormalCase(osc, set);
                osc.EditedNormalParameters.EnvelopeDepth = envelopeDepth;
                osc.Normal.TransformEnable = transforms;
                osc.Normal.AmplitudeTransformEnable = transforms;
                osc.InitializeByEdited();
                osc.Initialize();
                // This uncounted pass may allocate; the counted one repeats Initialize and
                // RenderEdited and must find its memory ready.
                osc.RenderEdited(out.data());
                EXPECT_EQ(AllocationsDuring([&] {
                              osc.Initialize();
                              osc.RenderEdited(out.data());
                          }),
                          0);
            }

    // Another oscillator with a shape of another size on the same thread.
    MOscillator other;
    other.EditedNormalParameters.EnvelopeDepth = 1;
    manyPoints(other.Normal.Envelope, 3);
    // This leaves 12 points against 13. Alternating the two oscillators exposes working memory
    // that is rebuilt whenever the size of the shape changes.
    other.Normal.Envelope.Points.Delete(4);
    other.Normal.Envelope.BumpVersion();
    other.InitializeByEdited();
    other.RenderEdited(out.data());
    EXPECT_EQ(AllocationsDuring([&] {
                  osc.RenderEdited(out.data());
                  other.RenderEdited(out.data());
                  osc.RenderEdited(out.data());
              }),
              0);
}
