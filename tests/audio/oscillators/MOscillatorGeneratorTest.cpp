/*
 * Checks the harmonic generator against a reference model, then by properties that need no model,
 * such as repeatability, scaling and the effect of single post-processors. A case is a line of
 * key=value words: the model gets it as text, and here it is parsed into the oscillator's seed and
 * a parameter set, into which HarmonicGenerator then writes the magnitudes and phases. Randomising
 * the parameters draws from a process-wide generator instead of the seed, so its state is set
 * first.
 */
#include "audio/oscillators/MOscillator.h"
#include "kernel/MRand.h"
#include "tests/audio/oscillators/OscillatorModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kGeneratorCases = {
    "Seed=12345",
    "Seed=4294967295 Harmonicity=1 Slope=0.3 Fullness=1",
    "Seed=7 Harmonicity=0 Slope=0 Fullness=0",
    "Seed=99 Harmonicity=-0.3 Slope=-1 Fullness=0.8 FundamentalMinimum=0.2 Sharpen=0.4 Noise=0.3",
    "Seed=2024 Harmonicity=-0.8 Fullness=0.9 Clean=0.5 Compress=0.7 Harmonize=0.6 Sharpen=-0.5",
};

// A key missing from the line keeps its default, and a misspelt one fails the test instead of
// silently testing the defaults. Seed is parsed as an integer with atoll because 4294967295 does
// not fit a signed 32-bit int.
void ApplyGeneratorCase(MOscillator& osc, MOscillator::ParameterSetHarmonics& set, const std::string& line)
{
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const double v = std::atof(word.c_str() + eq + 1);
        if (key == "Seed")
            osc.Generator.Seed = std::atoll(word.c_str() + eq + 1);
        else if (key == "Harmonicity")
            set.Harmonicity = v;
        else if (key == "Slope")
            set.Slope = v;
        else if (key == "Fullness")
            set.Fullness = v;
        else if (key == "FundamentalMinimum")
            set.FundamentalMinimum = v;
        else if (key == "Sharpen")
            set.Sharpen = v;
        else if (key == "Noise")
            set.Noise = v;
        else if (key == "Clean")
            set.Clean = v;
        else if (key == "Compress")
            set.Compress = v;
        else if (key == "Harmonize")
            set.Harmonize = v;
        else
            ADD_FAILURE() << "unknown key " << key;
    }
}

} // namespace

TEST(MOscillatorGenerator, FixedSeedEqualsTheModel)
{
    // The first list is empty because no renders are compared here. Results come back as 512
    // floats a case, 256 magnitudes and then 256 phases, so case 2 starts at 1024 and its phases
    // at 1280.
    const OscillatorModelResult model = RunOscillatorModel({}, kGeneratorCases);
    ASSERT_EQ(model.generated.size(), kGeneratorCases.size() * 512);
    for (size_t c = 0; c < kGeneratorCases.size(); ++c) {
        MOscillator osc;
        MOscillator::ParameterSetHarmonics set;
        ApplyGeneratorCase(osc, set, kGeneratorCases[c]);
        osc.HarmonicGenerator(set);
        const float* expected = &model.generated[c * 512];
        for (int k = 0; k < 256; ++k) {
            ASSERT_NEAR(set.Magnitudes[k], expected[k], 2e-6) << kGeneratorCases[c] << " magnitude " << k;
            ASSERT_NEAR(set.Phases[k], expected[256 + k], 1e-7) << kGeneratorCases[c] << " phase " << k;
        }
    }
}

TEST(MOscillatorGenerator, SameSeedSameHarmonicsAndLargestIsOne)
{
    MOscillator osc;
    osc.Generator.Seed = 31337;
    MOscillator::ParameterSetHarmonics a, b;
    osc.HarmonicGenerator(a);
    // The second run must not depend on the first: generating leaves the seed as it was, and the
    // bytes have to match.
    osc.HarmonicGenerator(b);
    EXPECT_EQ(0, std::memcmp(a.Magnitudes, b.Magnitudes, sizeof a.Magnitudes));
    float largest = 0;
    for (const float m : a.Magnitudes)
        largest = std::fmax(largest, m);
    EXPECT_EQ(largest, 1.0f);
}

TEST(MOscillatorGenerator, PostProcessorsOnASingleFundamental)
{
    MOscillator osc;
    osc.Generator.SampleAvailable = true; // a sample of one harmonic, taken whole
    std::fill(std::begin(osc.Generator.SampleMagnitudes), std::end(osc.Generator.SampleMagnitudes), 0.0f);
    osc.Generator.SampleMagnitudes[0] = 1;
    MOscillator::ParameterSetHarmonics set;
    set.SampleRatio = 1;
    set.Harmonize = 0.5;
    osc.HarmonicGenerator(set);
    float expected = 1;
    // Harmonize 0.5 spreads the fundamental up the octaves, halving at each: harmonic 2 gets 0.5,
    // 4 gets 0.25 and 256 gets 0.5^8. Harmonic h sits at index h - 1, so index 2 below is harmonic
    // 3, no power of two, and stays 0.
    for (int h = 2; h <= 256; h *= 2) {
        expected *= 0.5f;
        EXPECT_FLOAT_EQ(set.Magnitudes[h - 1], expected) << h;
    }
    EXPECT_EQ(set.Magnitudes[2], 0.0f);

    // Compress 1: the knee 0.001 maps to 0.999; Clean 0.5: a soft gate.
    osc.Generator.SampleMagnitudes[1] = 0.001f;
    // Three points around the gate at Clean 0.5: 0.44 falls below it and becomes 0, 0.475 lies on
    // its slope and becomes 0.25, and 1 passes unchanged.
    osc.Generator.SampleMagnitudes[2] = 0.475f;
    osc.Generator.SampleMagnitudes[3] = 0.44f;
    MOscillator::ParameterSetHarmonics compressed;
    compressed.SampleRatio = 1;
    compressed.Compress = 1;
    osc.HarmonicGenerator(compressed);
    EXPECT_NEAR(compressed.Magnitudes[1], 0.999f, 1e-6);
    MOscillator::ParameterSetHarmonics cleaned;
    cleaned.SampleRatio = 1;
    cleaned.Clean = 0.5;
    osc.HarmonicGenerator(cleaned);
    EXPECT_NEAR(cleaned.Magnitudes[2], 0.25f, 1e-5);
    EXPECT_EQ(cleaned.Magnitudes[3], 0.0f);
    EXPECT_EQ(cleaned.Magnitudes[0], 1.0f);
}

TEST(MOscillatorGenerator, RandomizingDrawsFromTheProcessGenerator)
{
    MOscillator osc;
    auto& random = MRandT<MRandBase, unsigned int>::Global();
    random.SetState(777);
    const MOscillator::ParameterSetHarmonics before = osc.EditedHarmonicsParameters;
    osc.RandomizeHarmonicGenerator(0);
    // With amount 0 the parameters stay, but ten numbers are still drawn: a separate generator
    // started at 777 and stepped ten times must end in the same state.
    MRandT<MRandBase, unsigned int> ten(777);
    for (int i = 0; i < 10; ++i)
        ten.Next();
    EXPECT_EQ(random.GetState(), ten.GetState());
    EXPECT_EQ(osc.EditedHarmonicsParameters.Harmonicity, before.Harmonicity);
    EXPECT_EQ(osc.EditedHarmonicsParameters.Noise, before.Noise);

    int sharpenMinusOne = 0;
    for (int i = 0; i < 200; ++i) {
        osc.RandomizeHarmonicGenerator(1);
        const MOscillator::ParameterSetHarmonics& set = osc.EditedHarmonicsParameters;
        ASSERT_TRUE(set.Harmonicity >= -1 && set.Harmonicity <= 1);
        ASSERT_TRUE(set.Slope >= -1 && set.Slope <= 1);
        ASSERT_TRUE(set.Fullness >= 0 && set.Fullness < 1);
        // The comparison adds 0 or 1. Sharpen should be exactly -1 in about half of the 200
        // rounds, and the bounds accept 61 to 139.
        sharpenMinusOne += set.Sharpen == -1.0;
    }
    EXPECT_GT(sharpenMinusOne, 60);
    EXPECT_LT(sharpenMinusOne, 140);
}

TEST(MOscillatorGenerator, RegenerationRunsBeforeAHarmonicsRender)
{
    MOscillator osc;
    osc.Mode = MOscillatorMode::Harmonics;
    osc.RegenerateHarmonics = true;
    osc.Generator.Seed = 5;
    osc.Initialize();
    EXPECT_FALSE(osc.RegenerateHarmonics);
    MOscillator::ParameterSetHarmonics expected;
    // Run after Initialize with the same seed, this repeats the harmonics that Initialize had to
    // generate.
    osc.HarmonicGenerator(expected);
    EXPECT_EQ(
        0, std::memcmp(osc.HarmonicsParameters.Magnitudes, expected.Magnitudes, sizeof expected.Magnitudes));
}
