/*
 * Converts between a cycle and its harmonics, in both directions, through the pooled FFT.
 * Rendering squares the magnitudes and places the phases as sine phases; analysis undoes this with
 * a root and a quarter-turn shift, so the two formulas must change together. Analysis ends by
 * switching the mode and calling Initialize, which replaces the rendered cycle.
 */
#include "audio/oscillators/MOscillator.h"
#include "kernel/MLockerT.h"
#include "kernel/MTemp.h"
#include "kernels/MArray_Float.h"

#include <cmath>
#include <cstring>

void MOscillator::RenderHarmonics(float* out, ParameterSetHarmonics& set, char analyse)
{
    std::memset(out, 0, kCycle * sizeof(float));
    // A count beyond the 256 harmonics is held there: bins past it do not exist in the set.
    const int count = Generator.Count > kHarmonicCount ? kHarmonicCount : Generator.Count;
    for (int k = 0; k < count; ++k) {
        const float angle = set.Phases[k] * 6.2831855f;
        const float m = set.Magnitudes[k] * set.Magnitudes[k];
        // Harmonic k + 1 fills slots 2k + 2 and 2k + 3 with its real and imaginary part; phase 0
        // gives (0, -m), a sine rising from zero. Slots 0 and 1 stay zero.
        out[2 * k + 2] = std::sin(angle) * m;
        out[2 * k + 3] = -m * std::cos(angle);
    }
    if (analyse && SpectrumEnabled) {
        // Copied now because the inverse below overwrites out.
        std::memcpy(Spectrum, out, sizeof Spectrum);
        float largest = 0;
        for (int k = 0; k < count; ++k)
            largest = std::fmax(largest, set.Magnitudes[k]);
        const float threshold = largest * 1e-6f;
        HighestHarmonic = 1;
        // Scans down from the top for a harmonic above a millionth of the largest; if none is
        // found, 1 remains.
        for (int k = count - 1; k >= 1; --k)
            if (set.Magnitudes[k] > threshold) {
                HighestHarmonic = k + 1;
                break;
            }
    }
    {
        // The inverse carries the 1 / 8192 of the platform transform's gain.
        MOscillatorFFTTemp fft;
        fft.Get().Inverse(out);
    }
    const float peak = GetPeak(out, kCycle);
    float gain = 1;
    bool scale = false;
    if (Normalize) {
        if (peak > 1e-10f) {
            gain = 1 / peak;
            scale = true;
        }
    } else {
        // A single harmonic of magnitude 1 leaves the inverse with a peak of 2 / 8192, which 4096
        // brings to 1; magnitude 0.5 ends at 0.25. Sums that would pass 1 are scaled to a peak of
        // 1 instead.
        gain = peak * 4096 > 1 ? 1 / peak : 4096.0f;
        scale = true;
    }
    if (scale) {
        MArray_MultiplyThenAdd_FloatPtr(out, out, kCycle, gain, 0.0f);
        if (HighFrequency)
            MArray_MultiplyThenAdd_FloatPtr(Spectrum, Spectrum, kCycle, gain, 0.0f);
    }
    if (Invert) {
        MArray_NegI_FloatPtr(out, kCycle);
        if (HighFrequency)
            MArray_NegI_FloatPtr(Spectrum, kCycle);
    }
}

void MOscillator::ConvertBufferToHarmonics(const float* cycle, float* magnitudes, float* phases)
{
    const MTemp scratch = MTemp::GetBuffer((kCycle + 512) * static_cast<int>(sizeof(float)));
    float* spectrum = scratch.GetDataAs<float>();
    float* M = spectrum + kCycle;
    float* P = M + kHarmonicCount;
    {
        const MLockerT<1> locker(Synchronizer, true, 1);
        // The transform works in place, so it gets a copy and the caller's cycle stays intact.
        std::memcpy(spectrum, cycle, kCycle * sizeof(float));
        // The plain DFT: the platform transform's doubled output times 0.5.
        MOscillatorFFTTemp fft;
        fft.Get().Forward(spectrum);
    }
    for (int k = 0; k < kHarmonicCount; ++k) {
        const float re = spectrum[2 * k + 2], im = spectrum[2 * k + 3];
        M[k] = std::sqrt(re * re + im * im);
        P[k] = std::atan2(im, re);
    }
    if (Normalize) {
        float lo = M[0], hi = M[0];
        for (int k = 1; k < kHarmonicCount; ++k) {
            lo = std::fmin(lo, M[k]);
            hi = std::fmax(hi, M[k]);
        }
        // Stretches the weakest to 0 and the strongest to 1; equal magnitudes have no range to
        // divide by.
        if (std::fabs(hi - lo) >= 1e-10f)
            MArray_AddThenMultiply_FloatPtr(M, M, kHarmonicCount, -lo, 1 / (hi - lo));
    } else {
        // A full-scale sine has a DFT magnitude of 4096 and so becomes 1.
        MArray_MultiplyThenAdd_FloatPtr(M, M, kHarmonicCount, 1.0f / 4096, 0.0f);
        MArray_Limit_FloatPtr(M, M, kHarmonicCount, 0.0f, 1.0f);
    }
    for (int k = 0; k < kHarmonicCount; ++k) {
        const float m = std::sqrt(M[k]);
        magnitudes[k] = m;
        if (m <= 0.001f) {
            phases[k] = 0;
        } else {
            // Adds 5π/2: a quarter turn to match the sine phases of RenderHarmonics and a full
            // turn to keep the argument of fmod positive. A bin of angle 0 gives 0.25. Results
            // just below 1 are a phase of 0 with rounding error.
            const double f = std::fmod(P[k] + 7.853981633974483, 6.283185307179586) / 6.283185307179586;
            phases[k] = f < 0.99999 ? static_cast<float>(f) : 0.0f;
        }
    }
    Mode = MOscillatorMode::Harmonics;
    Generator.Count = kHarmonicCount;
    InitializeByEdited();
    Initialize();
}

void MOscillator::ConvertShapeToHarmonics()
{
    if (Mode != MOscillatorMode::Normal)
        return;
    // GetCycle points into Cycle, which the Initialize inside this call renders anew; the
    // harmonics have been taken from it by then.
    ConvertBufferToHarmonics(GetCycle(), EditedHarmonicsParameters.Magnitudes,
                             EditedHarmonicsParameters.Phases);
    InitializeByEdited();
    Mode = MOscillatorMode::Harmonics;
    InitializeByEdited();
    Initialize();
}
