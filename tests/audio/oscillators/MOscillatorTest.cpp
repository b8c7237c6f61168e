/*
 * Checks the oscillator's shape tables, names, cycle rendering, seeds and custom samples. Expected
 * values come from two sources: tables computed by the model script, and landmarks worked out by
 * hand at round fractions of a cycle. The shape tables are static and shared, so the tests that
 * read them directly call InitializeEssentialShapes first, while the rendering tests rely on
 * constructing an oscillator.
 */
#include "audio/oscillators/MOscillator.h"
#include "kernel/MRand.h"
#include "kernel/MString.h"
#include "tests/audio/oscillators/OscillatorModel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <thread>

namespace {

const OscillatorModelResult& ShapeModel()
{
    // The function-local static runs the Python model on the first call and keeps its result for
    // later ones. With no case lines, only shapes and steps are filled.
    static const OscillatorModelResult model = RunOscillatorModel({});
    return model;
}

} // namespace

TEST(MOscillatorShapes, TablesEqualTheModel)
{
    MOscillator::InitializeEssentialShapes();
    const OscillatorModelResult& model = ShapeModel();
    // These sizes must stop the test on failure: the loops below take pointers up to the last row,
    // and a short or missing model file would have them read past the vector.
    ASSERT_EQ(model.shapes.size(), 16u * 8192);
    ASSERT_EQ(model.steps.size(), 37u * 1024);
    for (int s = 0; s < 16; ++s)
        EXPECT_LE(LargestDifference(MOscillator::Essentials[s], &model.shapes[s * 8192], 8192), 1e-6)
            << "shape " << s;
    for (int s = 0; s < 37; ++s)
        EXPECT_LE(LargestDifference(MOscillator::StepSequencerShapes[s], &model.steps[s * 1024], 1024), 1e-6)
            << "step shape " << s;
}

TEST(MOscillatorShapes, NamesPositionsAndLandmarks)
{
    MOscillator::InitializeEssentialShapes();
    EXPECT_EQ(MOscillator::PrecomputationDone, 1);
    EXPECT_STREQ(MOscillator::TypeNames[0], "Exponential");
    EXPECT_STREQ(MOscillator::TypeNames[10], "Sine 4-root");
    EXPECT_STREQ(MOscillator::TypeNames[15], "Mess");
    EXPECT_STREQ(MOscillator::StepSequencerTypeNames[25], "Wobble 1");
    EXPECT_STREQ(MOscillator::StepSequencerTypeNames[36], "Wobble 4 mirror");
    EXPECT_EQ(MOscillator::Sine, 5.0);
    EXPECT_EQ(MOscillator::Triangle, 1.0);
    EXPECT_EQ(MOscillator::Rectangle, 11.0);
    EXPECT_EQ(MOscillator::Saw, 13.0);
    const auto& e = MOscillator::Essentials;
    // Sample 1024 of 8192 is an eighth of the cycle, an angle of π/4, so the value is 0.7071 to
    // the power 0.2, about 0.933.
    EXPECT_NEAR(e[10][1024], std::pow(std::sin(M_PI / 4), 0.2), 1e-6);
    EXPECT_FLOAT_EQ(e[14][0], static_cast<float>(2.0 * 38 / 32767 - 1));
    EXPECT_EQ(e[8][0], 0.0f);
    EXPECT_EQ(e[8][8191], 0.0f);
    // Negative zero compares equal to 0.0f, so the sign bit has to be tested separately.
    EXPECT_TRUE(std::signbit(e[11][4096]) && e[11][4096] == 0.0f);
    // Samples 4095 and 4096 straddle the middle of the cycle: the table jumps from 1 to -1 with no
    // value in between.
    EXPECT_EQ(MOscillator::EssentialsRectangleHFO[4095], 1.0f);
    EXPECT_EQ(MOscillator::EssentialsRectangleHFO[4096], -1.0f);
    EXPECT_EQ(MOscillator::StepSequencerShapes[15][511], 0.0f);
    EXPECT_EQ(MOscillator::StepSequencerShapes[16][511], 1.0f);
}

TEST(MOscillator, NewOscillatorRendersTheSineWithGuards)
{
    MOscillator osc;
    const float* c = osc.GetCycle();
    // The interpolator reads the rendered cycle itself, not a copy, and the guards at indices -1,
    // 8192 and 8193 are reachable through the same pointer.
    EXPECT_EQ(osc.Interpolator.samples, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(c[2048], 1.0f);
    EXPECT_FLOAT_EQ(c[6144], -1.0f);
    // By default the guards wrap around: the last sample stands before the first, and the first
    // two follow the last.
    EXPECT_EQ(c[-1], c[8191]);
    EXPECT_EQ(c[8192], c[0]);
    EXPECT_EQ(c[8193], c[1]);
    EXPECT_EQ(osc.NormalParameters.Value, 5.0);
    EXPECT_EQ(osc.Mode, MOscillatorMode::Normal);
    EXPECT_EQ(osc.Synchronizer, &osc.RWLock);
    EXPECT_EQ(osc.Generator.Count, 32);
    EXPECT_EQ(osc.Normal.Envelope.GetCount(), 4);
    EXPECT_EQ(osc.Normal.Envelope.MinY, -1.0);

    // With Interpolate10 off, the guards repeat the nearest edge sample instead of wrapping. The
    // pointer c from before is still used below, so rendering again must keep the same buffer.
    osc.Interpolate10 = false;
    osc.EditedNormalParameters.Value = MOscillator::Saw;
    osc.InitializeByEdited();
    osc.Initialize();
    EXPECT_EQ(c[-1], c[0]);
    EXPECT_EQ(c[8192], c[8191]);
    EXPECT_EQ(c[8193], c[8191]);
}

TEST(MOscillator, SetDefaultDrawsFreshSeedsFromTheProcessGenerator)
{
    MOscillator osc;
    auto& random = MRandT<MRandBase, unsigned int>::Global();
    // The state is set after the construction, so draws made by the constructor cannot shift the
    // sequence. SetDefault must then take the generator's very first number as its seed, which the
    // copy started from 12345 reproduces.
    random.SetState(12345);
    osc.SetDefault(false);
    MRandT<MRandBase, unsigned int> copy(12345);
    EXPECT_EQ(osc.Generator.Seed, static_cast<int64_t>(copy.Next()));
    const int64_t first = osc.Generator.Seed;
    osc.SetDefault(false);
    EXPECT_NE(osc.Generator.Seed, first);
}

TEST(MOscillator, GetTextNamesOneShapeOrABlend)
{
    MOscillator::InitializeEssentialShapes();
    // The fraction is the share of the upper shape: 4.25 gives 75% of shape 4 and 25% of shape 5.
    // At 4.999 the lower share rounds to 0%, leaving one name. Positions outside 0 to 15 take the
    // nearest end, and 87.5 with 12.5 comes out as 88 and 12, still 100 in total.
    const struct
    {
        double position;
        const char* text;
    } cases[] = {
        {4.25, "75% Sine square, 25% Sine"},
        {4.999, "Sine"},
        {4.0, "Sine square"},
        {-3, "Exponential"},
        {20, "Mess"},
        {15, "Mess"},
        {4.125, "88% Sine square, 12% Sine"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUTF8(MOscillator::GetText(c.position)), c.text) << c.position;
}

// Shape names lead back to their positions, whatever the case; other texts to none.
TEST(MOscillator, FindShapeResolvesTheShapeNames)
{
    for (int position = 0; position < MOscillator::kShapeCount; ++position) {
        const std::string name = ToUTF8(MOscillator::GetText(position));
        EXPECT_EQ(MOscillator::FindShape(MStringT<60>(name.c_str())), position) << name;
        std::string upper = name;
        // std::toupper is undefined for negative char values, hence the cast to unsigned char.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(MOscillator::FindShape(MStringT<60>(upper.c_str())), position) << upper;
    }
    // Only a whole name matches: a trailing space, a prefix or an added word gives -1, and so does
    // a blend text, although GetText itself produces it.
    for (const char* other : {"", "Sine ", "Sin", "Saw up", "75% Sine square, 25% Sine"})
        EXPECT_EQ(MOscillator::FindShape(MStringT<60>(other)), -1) << other;
}

TEST(MOscillator, CustomSampleKeepsQuietLevelsAndScalesLoudOnes)
{
    MOscillator osc;
    // Both levels go through the same oscillator, so the second load must replace the first. A
    // peak of 0.5 stays 0.5, while 4.0 is brought down to 1.0.
    for (const float peak : {0.5f, 4.0f}) {
        MAudioBuffer buffer;
        buffer.Allocate(1, 8192);
        for (int i = 0; i < 8192; ++i)
            buffer.GetChannel(0)[i] = peak * static_cast<float>(std::sin(2 * M_PI * i / 8192));
        osc.LoadCustomSample(buffer);
        float largest = 0;
        for (const float v : osc.Normal.CustomSample)
            largest = std::fmax(largest, std::fabs(v));
        EXPECT_NEAR(largest, std::fmin(peak, 1.0f), 1e-3);
        EXPECT_TRUE(osc.Normal.CustomSampleLoaded);
    }
    // Clearing resets the flag but does not leave silence: sample 2048 is still non-zero, so
    // CustomSampleLoaded is what tells whether a sample is loaded.
    osc.ClearCustomSample();
    EXPECT_FALSE(osc.Normal.CustomSampleLoaded);
    EXPECT_NE(osc.Normal.CustomSample[2048], 0.0f);
    MAudioBuffer empty;
    EXPECT_THROW(osc.LoadCustomSample(empty), MException);
}

TEST(MOscillatorThreads, TwoThreadsConstructOscillatorsAtOnce)
{
    // The first construction in the process builds the tables; both threads must see them whole.
    float first[2] = {};
    // Each thread writes its own element of first, so the results need no lock; they are read only
    // after both joins.
    std::thread a([&] {
        MOscillator osc;
        first[0] = osc.GetCycle()[2048];
    });
    std::thread b([&] {
        MOscillator osc;
        first[1] = osc.GetCycle()[2048];
    });
    a.join();
    b.join();
    EXPECT_FLOAT_EQ(first[0], 1.0f);
    EXPECT_FLOAT_EQ(first[1], 1.0f);
}
