#include "audio/analysis/MPitchDetectorFFT.h"

#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The power of two nearest to rate x 4096 / 48000 (4096 at 44.1 and 48 kHz, 8192 at 96 kHz).
int FrameSizeFor(double rate)
{
    const double u = rate * 4096 / 48000;
    int p = 2;
    while (p * 1.5 < u)
        p *= 2;
    return p;
}

// The detector as the oscillator's sample analysis sets it up: overlap 0.5, 20 Hz up, the FFT
// size nearest to 4096 at 48 kHz, at most a second of the sample. The range reaches a little
// past 1000 Hz: a 1000 Hz tone measures a hair on either side of it.
double DetectPitch(const MAudioBuffer& buffer)
{
    MPitchDetectorFFT detector;
    detector.MAudioFFTReader::Overlap = 0.5;
    detector.LowestFrequency = 20;
    detector.HighestFrequency = 1050;
    detector.SampleRate = buffer.GetSampleRate();
    detector.MAudioFFTReader::N = FrameSizeFor(buffer.GetSampleRate());
    detector.Actualise();
    const int count = std::min(buffer.GetLength(), static_cast<int>(buffer.GetSampleRate()));
    detector.Process(buffer.GetChannel(0), count);
    return detector.Pitch;
}

// A detector of N = 4096 at 48 kHz whose lists the tests fill by hand.
void Prepare(MPitchFFTBase& base, double overlap)
{
    base.InitializePitchDetector(overlap, 48000, 4096);
}

// One frame whose strongest bin is bin at frequency f, decided by the strongest-bin method.
void Frame(MPitchFFTBase& base, int bin, double f)
{
    std::fill(base.Magnitudes.begin(), base.Magnitudes.end(), 0.0f);
    base.Magnitudes[bin] = 100;
    base.Frequencies[bin] = f;
    base.PeakMagnitude = 100;
    base.ProcessPitchDetector(nullptr);
}

} // namespace

TEST(MPitchDetectorFFT, FindsSoxTonesWithinHalfAPercent)
{
    for (const char* rate : {"44100", "48000", "96000"})
        for (const char* shape : {"sine", "sawtooth", "square"})
            for (const int f : {55, 110, 220, 440, 1000}) {
                const std::string name =
                    std::string("tone_") + shape + "_" + std::to_string(f) + "_" + rate + ".wav";
                SCOPED_TRACE(name);
                MAudioBuffer buffer;
                buffer.Load(MStringT<60>((AudioFolder() + name).c_str()));
                const double pitch = DetectPitch(buffer);
                EXPECT_NEAR(pitch / f, 1.0, 0.005) << pitch;
            }
}

TEST(MPitchDetectorFFT, DerivedValuesOfTheSetUp)
{
    MPitchFFTBase base;
    Prepare(base, 0.5);
    EXPECT_EQ(base.K, 2048);
    EXPECT_DOUBLE_EQ(base.PhaseStep, std::numbers::pi);
    EXPECT_DOUBLE_EQ(base.BinWidth, 11.71875);
    EXPECT_EQ(base.LowestBin, 1);
    EXPECT_EQ(base.HighestBin, 86);
    EXPECT_EQ(base.Pitch, -1);
    Prepare(base, 0.875);
    EXPECT_EQ(base.K, 3584);
    EXPECT_DOUBLE_EQ(base.PhaseStep, std::numbers::pi / 4);

    // Rates and ranges from a corrupt owner keep the bins inside the lists.
    base.LowestFrequency = -1e300;
    base.HighestFrequency = 1e300;
    base.InitializePitchDetector(0.5, 1, 4096);
    EXPECT_EQ(base.LowestBin, 0);
    EXPECT_EQ(base.HighestBin, 2047);
}

TEST(MPitchDetectorFFT, HoldCountDelaysAJump)
{
    MPitchFFTBase base;
    base.Method = 2;
    base.HoldTime = 3 * 2048 / 48000.0; // three hops
    Prepare(base, 0.5);
    ASSERT_EQ(base.HoldCount, 3);
    // 200 Hz settles first: recorded, then counted down over three frames.
    const double expected200[] = {-1, -1, -1, 200};
    for (const double e : expected200) {
        Frame(base, 17, 200);
        EXPECT_DOUBLE_EQ(base.Pitch, e);
    }
    // A jump to 300 Hz is reported on its fourth frame.
    const double expected300[] = {200, 200, 200, 300};
    for (const double e : expected300) {
        Frame(base, 26, 300);
        EXPECT_DOUBLE_EQ(base.Pitch, e);
    }
    // Outside the frequency range, or method 3: nothing changes.
    Frame(base, 120, 1400);
    base.Method = 3;
    Frame(base, 26, 310);
    EXPECT_DOUBLE_EQ(base.Pitch, 300);
}

TEST(MPitchDetectorFFT, GlideLimitsTheChangePerUpdate)
{
    MPitchFFTBase base;
    base.Method = 2;
    base.Glide = 0;
    Prepare(base, 0.5);
    ASSERT_TRUE(base.GlideLimitActive);
    const double limit = 0.01 * 2048 / 48000;
    EXPECT_DOUBLE_EQ(base.MaxLogChange, limit);
    Frame(base, 9, 100);
    EXPECT_DOUBLE_EQ(base.Pitch, 100);
    Frame(base, 85, 990);
    EXPECT_NEAR(std::log10(base.Pitch), 2 + limit, 1e-12);
    Frame(base, 5, 50);
    EXPECT_NEAR(std::log10(base.Pitch), 2, 1e-12);
}

TEST(MPitchDetectorFFT, SilenceAndTinyFramesLeaveThePitch)
{
    MPitchDetectorFFT detector;
    detector.MAudioFFTReader::Overlap = 0.5;
    detector.SampleRate = 48000;
    detector.MAudioFFTReader::N = 4096;
    detector.Actualise();
    const std::vector<float> silence(16384, 0.0f);
    detector.Process(silence.data(), 16384);
    EXPECT_EQ(detector.Pitch, -1);

    // A highest frequency of 5001 Hz switches the autocorrelation off.
    detector.HighestFrequency = 5001;
    detector.Actualise();
    detector.Process(silence.data(), 8192);
    EXPECT_FALSE(detector.AutoCorrelationValid);

    // Frames of fewer than 4 samples have no period.
    MFFT<float> fft;
    float three[3] = {1, -1, 1};
    int bin = 7;
    EXPECT_EQ(MSpectralUtils::GetFundamentalUsingAutoCorrelation(3, three, bin, fft), -1);
    EXPECT_EQ(bin, -1);
}

TEST(MPitchDetectorFFT, AutoCorrelationFindsThePeriod)
{
    std::vector<float> samples(1024);
    for (int i = 0; i < 1024; ++i)
        samples[i] = static_cast<float>(std::sin(2 * std::numbers::pi * i / 64.0));
    MFFT<float> fft;
    int bin = 0;
    EXPECT_EQ(MSpectralUtils::GetFundamentalUsingAutoCorrelation(1024, samples.data(), bin, fft), 64);
    EXPECT_EQ(bin, 16);
}
