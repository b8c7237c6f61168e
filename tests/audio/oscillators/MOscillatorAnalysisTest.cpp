/*
 * Feeds generated sines to the oscillator's sample analysis and checks the outcome left in the
 * oscillator: the availability flag, the log text, the magnitudes and the mode. The analysis takes
 * no argument, so the sample and any detection settings must be in Generator before the call. A
 * rejected sample shows as a false flag and a log message, with the mode still Normal.
 */
#include "audio/oscillators/MOscillator.h"
#include "kernel/MString.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/resource.h>

namespace {

// Writes one channel starting at phase 0. Level 0 gives a silent buffer of full length, which
// keeps the silent case apart from the too-short one.
void FillAnalysisSample(MOscillator& osc, int length, double rate, double hertz, double level)
{
    MAudioBuffer& sample = osc.Generator.Sample;
    sample.Create(1, rate, length, 1);
    for (int i = 0; i < length; ++i)
        sample.GetChannel(0)[i] = static_cast<float>(level * std::sin(2 * M_PI * hertz * i / rate));
}

} // namespace

TEST(MOscillatorAnalysis, SineAt440HzGivesOneHarmonic)
{
    MOscillator osc;
    FillAnalysisSample(osc, 96000, 48000, 440, 0.7);
    osc.HarmonicGeneratorAnalyzeSample();
    ASSERT_TRUE(osc.Generator.SampleAvailable) << ToUTF8(osc.Generator.Log);
    const std::string log = ToUTF8(osc.Generator.Log);
    // rfind with position 0 can match only at the start, so 0 means the log begins with this text;
    // decimals after 440 are left open.
    EXPECT_EQ(log.rfind("Sample was analyzed successfully.\nDetected pitch 440", 0), 0u) << log;
    EXPECT_NE(log.find("A4"), std::string::npos) << log;
    // 109.09 samples a period: the next crossing of the level lies 109 or 110 samples on.
    EXPECT_TRUE(log.find("length of a period 109 samples") != std::string::npos ||
                log.find("length of a period 110 samples") != std::string::npos)
        << log;
    // The level of 0.7 does not show here: the largest magnitude comes out as 1.
    EXPECT_NEAR(osc.Generator.SampleMagnitudes[0], 1.0f, 1e-6);
    for (int k = 1; k < 256; ++k)
        ASSERT_LT(osc.Generator.SampleMagnitudes[k], 0.05f) << k;
    EXPECT_EQ(osc.Mode, MOscillatorMode::Harmonics);
    EXPECT_EQ(osc.Generator.SamplePeriod.GetLength(), 8192);
}

TEST(MOscillatorAnalysis, ShortSilentAndRatelessSamplesAreReported)
{
    MOscillator osc;
    // 8191 is one sample below the 8192 of a cycle.
    FillAnalysisSample(osc, 8191, 48000, 440, 0.5);
    osc.HarmonicGeneratorAnalyzeSample();
    EXPECT_FALSE(osc.Generator.SampleAvailable);
    EXPECT_EQ(ToUTF8(osc.Generator.Log), "Sample was not loaded or is too short.");

    FillAnalysisSample(osc, 48000, 48000, 440, 0);
    osc.HarmonicGeneratorAnalyzeSample();
    EXPECT_FALSE(osc.Generator.SampleAvailable);
    EXPECT_EQ(ToUTF8(osc.Generator.Log), "Unable to detect the sample pitch.");

    // At rate 0.5 a tone of 0.1 has 5 samples a period. The buffer is long and not silent, yet the
    // log is the same as for silence.
    FillAnalysisSample(osc, 48000, 0.5, 0.1, 0.5);
    osc.HarmonicGeneratorAnalyzeSample();
    EXPECT_FALSE(osc.Generator.SampleAvailable);
    EXPECT_EQ(ToUTF8(osc.Generator.Log), "Unable to detect the sample pitch.");
    EXPECT_EQ(osc.Mode, MOscillatorMode::Normal);
}

// A buffer made in code may claim any rate: at 2 GHz the detector's frame would be 134 million
// points (gigabytes of transforms); it stays at the 65536 points of the highest rate a file carries.
TEST(MOscillatorAnalysis, AbsurdRateKeepsTheDetectorFrameBounded)
{
    const auto peakKiB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    MOscillator osc;
    FillAnalysisSample(osc, 20000, 2e9, 2e7, 0.5);
    // ru_maxrss is a high-water mark. Reading it after the sample is filled leaves the buffer
    // itself out of the difference; the limit is 256 MiB where the unit is KiB.
    const long before = peakKiB();
    osc.HarmonicGeneratorAnalyzeSample();
    EXPECT_LT(peakKiB() - before, 256 * 1024);
    const std::string log = ToUTF8(osc.Generator.Log);
    EXPECT_TRUE(log == "Unable to detect the sample pitch." ||
                log.rfind("Sample was analyzed successfully.", 0) == 0)
        << log;
}

TEST(MOscillatorAnalysis, PeriodsAreAveragedWithinTheCycle)
{
    // A long low period and averaging of two and a half periods stay inside the scratch.
    for (const int mode : {0, 1, 2}) {
        MOscillator osc;
        FillAnalysisSample(osc, 48000, 48000, 100, 0.5);
        osc.Generator.DetectionMode = mode;
        // With 48000 / 100 = 480 samples a period, 2.5 periods span 1200 samples.
        osc.Generator.SampleAveraging = 2.5;
        osc.HarmonicGeneratorAnalyzeSample();
        ASSERT_TRUE(osc.Generator.SampleAvailable) << mode;
        EXPECT_NE(ToUTF8(osc.Generator.Log).find("length of a period 480 samples"), std::string::npos)
            << ToUTF8(osc.Generator.Log);
        EXPECT_NEAR(osc.Generator.SampleMagnitudes[0], 1.0f, 1e-6) << mode;
    }
}
