/*
 * Renders 8192-sample cycles from harmonic magnitudes and phases, compares them with values worked
 * out by hand, and converts cycles and shapes back into harmonics. Tests change the edited set and
 * draw it with RenderEdited, or pass a set straight to RenderHarmonics when the spectrum or the
 * harmonic limit matters. A phase is a fraction of a cycle, and harmonic n sits at array index n -
 * 1.
 */
#include "audio/oscillators/MOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

void RenderHarmonicsSet(MOscillator& osc, std::vector<float>& out)
{
    out.assign(8192, 0.0f);
    // The mode has to be set first, since RenderEdited draws according to it.
    osc.Mode = MOscillatorMode::Harmonics;
    osc.RenderEdited(out.data());
}

} // namespace

TEST(MOscillatorHarmonics, DefaultSetIsASine)
{
    MOscillator osc;
    std::vector<float> out;
    RenderHarmonicsSet(osc, out);
    // The step 97 shares no factor with 8192, which spreads the checks over differing positions.
    for (int i = 0; i < 8192; i += 97)
        ASSERT_NEAR(out[i], std::sin(2 * M_PI * i / 8192), 1e-5) << i;
    EXPECT_FLOAT_EQ(out[2048], 1.0f);

    // Phase 0.25 starts at the maximum.
    osc.EditedHarmonicsParameters.Phases[0] = 0.25f;
    RenderHarmonicsSet(osc, out);
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    EXPECT_NEAR(out[4096], -1.0f, 1e-6);
}

TEST(MOscillatorHarmonics, WithoutNormalizeTheLevelFollowsTheSquaredMagnitude)
{
    MOscillator osc;
    osc.Normalize = false;
    std::vector<float> out;
    osc.EditedHarmonicsParameters.Magnitudes[0] = 0.5f;
    RenderHarmonicsSet(osc, out);
    // Magnitude 0.5 is squared to a level of 0.25, seen at the crest a quarter of the way through
    // the cycle.
    EXPECT_NEAR(out[2048], 0.25f, 1e-6);
    // Raised by 4096 but never beyond a peak of 1.
    osc.EditedHarmonicsParameters.Magnitudes[0] = 1.0f;
    // Harmonics 1 and 3, both at full level, can add up past 1.
    osc.EditedHarmonicsParameters.Magnitudes[2] = 1.0f;
    RenderHarmonicsSet(osc, out);
    float peak = 0;
    for (const float v : out)
        peak = std::fmax(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(peak, 1.0f);
}

TEST(MOscillatorHarmonics, CountLimitsTheBinsAndSpectrum)
{
    MOscillator osc;
    osc.SpectrumEnabled = true;
    // Indices 0, 5 and on to 255 are harmonics 1, 6 and on to 256. With Count 300 the highest is
    // 256; with Count 10 just 1 and 6 remain, so it is 6.
    for (int k = 0; k < 256; ++k)
        osc.HarmonicsParameters.Magnitudes[k] = k % 5 == 0 ? 0.5f : 0.0f;
    osc.Generator.Count = 300; // more than there are: held at 256
    std::vector<float> out(8192);
    osc.RenderHarmonics(out.data(), osc.HarmonicsParameters, true);
    EXPECT_EQ(osc.HighestHarmonic, 256);
    // Values lie in pairs, real then imaginary: harmonic 256 fills 512 and 513, and 514 is the
    // first that must be 0.
    for (int b = 2 * 257; b < 8192; ++b)
        ASSERT_EQ(osc.Spectrum[b], 0.0f) << b;
    osc.Generator.Count = 10;
    osc.RenderHarmonics(out.data(), osc.HarmonicsParameters, true);
    EXPECT_EQ(osc.HighestHarmonic, 6);
    osc.Generator.Count = 0;
    // The buffer still holds the previous cycle, so the zeros prove that a count of 0 writes
    // silence and does not merely return.
    osc.RenderHarmonics(out.data(), osc.HarmonicsParameters, false);
    for (const float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST(MOscillatorHarmonics, RenderConvertRenderGivesTheCycleBack)
{
    MOscillator osc;
    osc.Generator.Count = 256;
    MOscillator::ParameterSetHarmonics& set = osc.EditedHarmonicsParameters;
    for (int k = 0; k < 256; ++k) {
        set.Magnitudes[k] = k < 40 ? static_cast<float>(1.0 / (1 + k)) : 0.0f;
        // 37 shares no factor with 100, so the 40 sounding harmonics get 40 different phases: 0,
        // 0.37, 0.74, 0.11 and on.
        set.Phases[k] = static_cast<float>((k * 37 % 100) / 100.0);
    }
    std::vector<float> first;
    RenderHarmonicsSet(osc, first);
    // The results overwrite the very set that the first render used, so the second render depends
    // on the conversion alone.
    osc.ConvertBufferToHarmonics(first.data(), set.Magnitudes, set.Phases);
    EXPECT_EQ(osc.Mode, MOscillatorMode::Harmonics);
    EXPECT_EQ(osc.Generator.Count, 256);
    std::vector<float> again;
    RenderHarmonicsSet(osc, again);
    double gap = 0;
    for (int i = 0; i < 8192; ++i)
        gap = std::fmax(gap, std::fabs(first[i] - again[i]));
    EXPECT_LE(gap, 1e-4);
    // The published cycle is the same one.
    for (int i = 0; i < 8192; i += 101)
        ASSERT_NEAR(osc.GetCycle()[i], first[i], 1e-4);
}

TEST(MOscillatorHarmonics, ConvertingTheSineShape)
{
    MOscillator osc;
    osc.ConvertShapeToHarmonics();
    EXPECT_EQ(osc.Mode, MOscillatorMode::Harmonics);
    const MOscillator::ParameterSetHarmonics& set = osc.HarmonicsParameters;
    EXPECT_NEAR(set.Magnitudes[0], 1.0f, 1e-6);
    EXPECT_NEAR(set.Phases[0], 0.0f, 1e-5);
    for (int k = 1; k < 256; ++k)
        ASSERT_LT(set.Magnitudes[k], 0.01f) << k;
    EXPECT_NEAR(osc.GetCycle()[2048], 1.0f, 1e-5);
    // In Harmonics mode it does nothing.
    osc.EditedHarmonicsParameters.Magnitudes[0] = 0.3f;
    osc.ConvertShapeToHarmonics();
    EXPECT_EQ(osc.EditedHarmonicsParameters.Magnitudes[0], 0.3f);
}

TEST(MOscillatorHarmonics, SpectrumIsThePlainDFTOfTheCycle)
{
    MOscillator osc;
    osc.SpectrumEnabled = true;
    osc.Initialize();
    // The sine's bin 1 is -i N/2; Initialize clears the highest-frequency part.
    EXPECT_NEAR(osc.Spectrum[2], 0.0f, 1e-2);
    // Indices 2 and 3 are the real and imaginary part of bin 1; for a sine of peak 1 the latter is
    // -8192 / 2.
    EXPECT_NEAR(osc.Spectrum[3], -4096.0f, 1e-2);
    EXPECT_EQ(osc.Spectrum[1], 0.0f);
    EXPECT_EQ(osc.HighestHarmonic, 2147483647);

    // In Harmonics mode a high-frequency oscillator scales and negates its spectrum with the cycle.
    osc.Mode = MOscillatorMode::Harmonics;
    osc.HighFrequency = true;
    osc.Invert = true;
    osc.Normalize = false;
    osc.HarmonicsParameters.Magnitudes[0] = 0.5f;
    std::vector<float> out(8192);
    osc.RenderHarmonics(out.data(), osc.HarmonicsParameters, true);
    EXPECT_NEAR(out[2048], -0.25f, 1e-6);
    // The level is 0.5 squared, 0.25, and the inversion turns -4096 * 0.25 = -1024 into +1024.
    EXPECT_NEAR(osc.Spectrum[3], 0.25f * 4096, 1e-3);
}
