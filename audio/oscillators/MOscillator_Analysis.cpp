/*
 * Derives harmonics from a loaded sample. A stretch of it goes through the pitch detector, the
 * detected period guides a search for rising level crossings, and the periods between them are
 * resampled to 8192 samples and summed. The sum goes into SamplePeriod and through
 * ConvertBufferToHarmonics into the sample harmonics, which HarmonicGenerator later blends in.
 * Early exits leave a message in Log and clear SampleAvailable.
 */
#include "audio/analysis/MPitchDetectorFFT.h"
#include "audio/envelopes/MInterpolationCurves.h"
#include "audio/oscillators/MOscillator.h"
#include "kernel/MLocale.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MTemp.h"
#include "kernel/MUnitTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The detector's frame: the power of two nearest to 85 ms of the sample (4096 at 48 kHz). A
// buffer made in code may hold any rate; above the highest a file carries the frame stays at that
// rate's 65536 points, where 2 GHz would ask for transforms of 134 million.
int AnalysisFrameSize(double rate)
{
    rate = std::fmin(rate, MAudioBuffer::kMaxSampleRate);
    const int target = static_cast<int>(std::nearbyint(rate * 0.08533333333333333));
    if (target < 3)
        return target;
    int p = 1;
    while (p < target)
        p *= 2;
    // A tie goes to the smaller power. At 44.1 kHz the target is 3763, between 2048 and 4096, and
    // 4096 is nearer.
    return std::abs(p - target) < std::abs(p / 2 - target) ? p : p / 2;
}

} // namespace

void MOscillator::HarmonicGeneratorAnalyzeSample()
{
    // Held to the end; ConvertBufferToHarmonics takes the same synchronizer again within this
    // scope.
    const MLockerT<1> locker(Synchronizer, true, 1);
    MAudioBuffer& sample = Generator.Sample;
    const int length = sample.GetChannelCount() > 0 ? sample.GetLength() : 0;
    if (length < kCycle) {
        Generator.Log = "Sample was not loaded or is too short.";
        Generator.SampleAvailable = false;
        return;
    }
    const double rate = sample.GetSampleRate();
    // The negated comparisons that lead here also catch a rate or pitch that is not a number.
    const auto undetected = [this] {
        Generator.Log = "Unable to detect the sample pitch.";
        Generator.SampleAvailable = false;
    };
    // No rate, no pitch: nothing to analyse.
    if (!(rate >= 1) || !(rate < 2147483647.0))
        return undetected();

    const double position = std::fmin(1.0, std::fmax(0.0, Generator.SamplePosition));
    // Keeps 16384 samples after the start where the sample has them: of 100000 samples, position
    // 0.9 starts at 83616, not 90000. A sample shorter than that starts at 0, so n is at least
    // 8192.
    const int start = std::max(0, std::min(length - 16384, static_cast<int>(length * position)));
    const int n = length - start;
    const float* x = sample.GetChannel(0) + start;

    MPitchDetectorFFT detector;
    detector.MAudioFFTReader::Overlap = 0.5;
    detector.LowestFrequency = 20;
    detector.SampleRate = rate;
    detector.MAudioFFTReader::N = AnalysisFrameSize(rate);
    detector.Actualise();
    // Up to one second is analysed, but no less than 8192 samples even at low rates; n covers that
    // minimum.
    detector.Process(x, std::max(kCycle, std::min(n, static_cast<int>(std::nearbyint(rate)))));
    const double pitch = detector.Pitch;
    if (!(pitch > 10))
        return undetected();

    const double period = rate / pitch;
    const int P = static_cast<int>(std::fmin(period, static_cast<double>(kCycle)));

    const MTemp scratch = MTemp::GetBuffer(2 * kCycle * static_cast<int>(sizeof(float)));
    float* A = scratch.GetDataAs<float>();
    float* R = A + kCycle;
    std::memset(A, 0, kCycle * sizeof(float));

    // The first upward zero crossing opens the first period; without one b stays -1 and nothing is
    // averaged.
    int b = -1;
    for (int i = 1; i < n; ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            b = i;
            break;
        }
    double K = Generator.SampleAveraging;
    int count = 0;
    // A pitch near the rate gives periods of a sample or two: the search never starts before
    // the crossing itself.
    const int first = std::max(1, P - 2);
    int a = first;
    if (b >= 0 && K > 0.1) {
        const float level = x[b];
        for (;;) {
            a = first;
            if (b + a + 1 >= n)
                break;
            bool found = true;
            // The search starts two samples short of the detected period and moves on to the next
            // rise through level, so a becomes this period's length in whole samples.
            while (!(x[b + a - 1] < level && x[b + a] >= level)) {
                ++a;
                // A period longer than the cycle (or the samples) ends the averaging.
                if (b + a >= n - 1 || a > kCycle) {
                    found = false;
                    break;
                }
            }
            if (!found)
                break;
            switch (Generator.DetectionMode) {
            case MHarmonicDetectionMode::Quick:
                // ResizeBuffer stretches R in place, hence the copy; the search has kept a within
                // the 8192 samples R holds.
                std::memcpy(R, x + b, a * sizeof(float));
                MInterpolation::ResizeBuffer(R, a, kCycle);
                break;
            case MHarmonicDetectionMode::AccurateByDetection:
                MInterpolation::ResizeBufferPeriodic(x + b, a, R, kCycle,
                                                     static_cast<float>(a + level - 1) / 8191.0, 0);
                break;
            default:
                // The step comes from the detected period with its fraction, not from the
                // whole-sample distance a.
                MInterpolation::ResizeBufferPeriodic(x + b, a, R, kCycle, period / 8191.0, 0);
                break;
            }
            // SampleAveraging counts periods, its fraction weighting the last one: 2.5 adds three
            // periods with weights 1, 1 and 0.5. A remainder of 0.1 or less adds none.
            const float weight = K >= 1 ? 1.0f : static_cast<float>(K);
            for (int i = 0; i < kCycle; ++i)
                A[i] += R[i] * weight;
            ++count;
            K -= 1;
            if (!(K > 0.1))
                break;
            b += a;
        }
    }

    const float peak = GetPeak(A, kCycle);
    // The peak, not the sum of weights, sets the scale; a nearly silent sum is left as it is,
    // which also avoids a division by zero.
    if (peak > 1e-4f)
        for (int i = 0; i < kCycle; ++i)
            A[i] /= peak;

    Generator.SamplePeriod.Create(1, rate, kCycle, 0);
    std::memcpy(Generator.SamplePeriod.GetChannel(0), A, kCycle * sizeof(float));
    ConvertBufferToHarmonics(A, Generator.SampleMagnitudes, Generator.SamplePhases);

    Generator.Log =
        MStringT<60>::Format("Sample was analyzed successfully.\nDetected pitch {0} Hz ({4}), length of "
                             "a period {1} samples ({2}), analyzed {3}")
            .arg(pitch)
            .arg(a)
            .arg(Locale.TimeToStringMS(a / rate))
            .arg(Locale.TimeToStringMS(a * static_cast<double>(count) / rate))
            .arg(MFREQUENCYTOSTRINGASNOTEWITHCENTS(pitch))
            .GetText();
    // Set after the sample harmonics are filled, because HarmonicGenerator copies them whenever
    // this is true.
    Generator.SampleAvailable = true;
}
