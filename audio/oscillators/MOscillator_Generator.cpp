/*
 * Synthesises the 256 harmonics from a few shape values and a seed. HarmonicGenerator draws levels
 * and phases, blends them with those of the analysed sample if there is one, scales the largest to
 * 1 and then runs the optional stages, whose order matters as each works on the result of the one
 * before. RandomizeHarmonicGenerator changes only the edited values and the seed, so
 * HarmonicGenerator has to run afterwards for the harmonics to follow.
 */
#include "audio/oscillators/MOscillator.h"
#include "kernel/MLockerT.h"
#include "kernel/MRand.h"
#include "kernels/MArray_Float.h"

#include <cmath>
#include <cstring>

namespace {

// The generator's own sequence: a 64-bit state, so a seed always gives the same harmonics.
struct GeneratorRandom
{
    uint64_t state;

    // 0 <= u < 1; a state that rounds up to 2^64 counts as 0, as the top state does.
    double Draw()
    {
        state = state * 214013u + 2531011u;
        const double u = static_cast<double>(state) * 0x1p-64;
        return u >= 1 ? 0.0 : u;
    }
    double DrawSigned()
    {
        state = state * 214013u + 2531011u;
        return static_cast<double>(state) * 0x1p-63 - 1;
    }
};

// Draws of the process-wide generator on a local copy of its state, stored back once.
struct RandomizerDraws
{
    MRandT<MRandBase, unsigned int> local;

    unsigned int Bits() { return local.Next(); }
    double Draw()
    {
        const unsigned int bits = Bits();
        return bits == 4294967295u ? 0.0 : bits / 4294967295.0;
    }
    double DrawSigned()
    {
        const unsigned int bits = Bits();
        return bits == 4294967295u ? -1.0 : bits * 2 / 4294967295.0 - 1;
    }
};

// A value that is not a number becomes lo, since fmax then returns its other argument.
double Limit(double v, double lo, double hi)
{
    return std::fmin(hi, std::fmax(lo, v));
}

// Weights by semitones above the nearest lower octave of the fundamental: entry 0, the octave, has
// 1 and entry 7, the fifth, 0.8.
const double kSemitoneHarmonicity[12] = {1.0, 0.1, 0.6, 0.3, 0.3, 0.5, 0.15, 0.8, 0.15, 0.4, 0.45, 0.2};

} // namespace

void MOscillator::HarmonicGenerator(ParameterSetHarmonics& set)
{
    const MLockerT<1> locker(Synchronizer, true, 1);
    float* magnitudes = set.Magnitudes;
    float* phases = set.Phases;
    if (Generator.SampleAvailable) {
        std::memcpy(magnitudes, Generator.SampleMagnitudes, sizeof set.Magnitudes);
        std::memcpy(phases, Generator.SamplePhases, sizeof set.Phases);
    }
    // The generated share: 1 without a sample, 0 at a SampleRatio of 1, where the drawing is
    // skipped and only the scaling and the later stages touch the sample's harmonics.
    const double b = Generator.SampleAvailable ? 1 - set.SampleRatio : 1.0;
    const uint64_t seed = static_cast<uint64_t>(Generator.Seed);
    GeneratorRandom random{seed * (seed * 2882400018u + 2882400018u)};

    if (!(Generator.SampleAvailable && std::fabs(1 - set.SampleRatio) < 1e-10)) {
        float g[kHarmonicCount];
        const double t = std::pow(1 - set.Fullness, 10.0);
        const double slopeExponent = 10 * set.Slope * set.Slope;
        const double H = set.Harmonicity;
        // The fundamental ignores slope, fullness and harmonicity: a minimum of 0.6 and a draw of
        // 0.5 give 0.8.
        g[0] = static_cast<float>(set.FundamentalMinimum + (1 - set.FundamentalMinimum) * random.Draw());
        phases[0] = static_cast<float>(phases[0] * (1 - b));
        // Each harmonic takes two draws, phase then level; another number or order would give
        // existing seeds different harmonics.
        for (int n = 2; n <= kHarmonicCount; ++n) {
            phases[n - 1] = static_cast<float>(phases[n - 1] * (1 - b) + random.Draw() * b);
            // Distance from the fundamental in semitones, 12 log2(n). Harmonic 3 lies at 19.02, so
            // entry 7 gives 0.8 less 0.0015 for the detuning; harmonic 11 at 41.51 is almost
            // midway between two semitones and falls to 0.
            const double sigma = std::log(static_cast<double>(n)) * 17.31234049066756;
            const double q = std::nearbyint(sigma);
            const double stray = 2 * (sigma - q);
            const double kappa =
                std::fmax(0.0, kSemitoneHarmonicity[static_cast<int>(q) % 12] - stray * stray);
            // The branches meet at their borders: kappa at 0.5, 1 at 0 and 1 - kappa at -0.5. At H
            // = 1 harmonic 2 keeps 1 and harmonic 3 about 0.32; at -1 harmonic 2 vanishes.
            double w;
            if (H >= 0.5)
                w = std::pow(kappa, 8 * H - 3);
            else if (H >= 0)
                w = 2 * H * kappa + (1 - 2 * H);
            else if (H > -0.5)
                w = 2 * H * kappa + 1;
            else
                w = std::pow(1 - kappa, -3 - 8 * H);
            // With Fullness 1, t is 0 and the level is the plain draw; with 0 a draw must exceed
            // about 0.833 to rise above 0, so roughly five in six harmonics vanish.
            const double level = Limit(-1000 * t + (1 + 1200 * t) * random.Draw(), 0, 1);
            double x = (n - 1) / 256.0;
            // The exponent holds Slope squared, so the sign acts here: positive slopes favour high
            // harmonics, negative ones low harmonics.
            if (set.Slope < 0)
                x = 1 - x;
            g[n - 1] = static_cast<float>(std::pow(x, slopeExponent) * level * w);
        }
        if (std::fabs(b - 1) >= 1e-10)
            MArray_Combine_FloatPtr(magnitudes, magnitudes, g, kHarmonicCount, static_cast<float>(1 - b),
                                    static_cast<float>(b));
        else
            std::memcpy(magnitudes, g, sizeof g);
    }

    float largest = 0;
    for (int k = 0; k < kHarmonicCount; ++k)
        largest = std::fmax(largest, magnitudes[k]);
    // The stages below count on magnitudes within 0 .. 1; a set of zeros is not divided.
    if (largest > 1e-10f)
        for (int k = 0; k < kHarmonicCount; ++k)
            magnitudes[k] /= largest;

    bool post = false;
    if (std::fabs(set.Sharpen) >= 1e-10) {
        post = true;
        // Runs from 1/4 at -1 to 4 at 1, turning a magnitude of 0.5 into 0.84 or 0.0625.
        const float exponent = static_cast<float>(std::pow(2.0, 2 * set.Sharpen));
        for (int k = 0; k < kHarmonicCount; ++k)
            magnitudes[k] = std::pow(magnitudes[k], exponent);
    }
    if (set.Noise > 1e-5) {
        post = true;
        const float noise = static_cast<float>(set.Noise);
        for (int k = 1; k < kHarmonicCount; ++k)
            magnitudes[k] = std::fmin(
                1.0f, std::fmax(0.0f, magnitudes[k] + static_cast<float>(random.DrawSigned()) * noise));
    }
    if (set.Clean > 1e-5) {
        post = true;
        const float clean = static_cast<float>(set.Clean);
        // The ramp over the last tenth avoids a jump at the cut: with Clean 0.5, 0.45 becomes 0,
        // 0.475 becomes 0.25 and 0.5 stays.
        const float threshold = 0.9f * clean;
        for (int k = 0; k < kHarmonicCount; ++k) {
            float& m = magnitudes[k];
            if (m < threshold)
                m = 0;
            else if (m < clean)
                m = (m - threshold) * 9.999998f;
        }
    }
    if (set.Compress > 1e-5) {
        post = true;
        // Two straight lines through (0, 0), (r, 1 - r) and (1, 1) lift the quiet harmonics:
        // Compress 0.5 makes r 0.2505, which maps to 0.7495. Full compression still leaves r at
        // 0.001, as r is a divisor.
        const float r = static_cast<float>(0.5 - 0.499 * set.Compress);
        for (int k = 0; k < kHarmonicCount; ++k) {
            float& m = magnitudes[k];
            m = m < r ? m * (1 - r) / r : (m - r) * r / (1 - r) + (1 - r);
        }
    }
    if (set.Harmonize > 1e-5) {
        post = true;
        const float gain = static_cast<float>(set.Harmonize);
        // Going downwards, each harmonic is read before lower ones add to it, so additions are not
        // passed on twice. With a gain of 0.5, harmonic 1 at 1 adds 0.5 to harmonic 2, 0.25 to 4
        // and so on up to 256.
        for (int h = 128; h >= 1; --h) {
            float v = magnitudes[h - 1];
            if (v < 1e-5f)
                continue;
            for (int target = 2 * h;; target *= 2) {
                v *= gain;
                if (v < 1e-5f)
                    break;
                magnitudes[target - 1] += v;
                if (target > 128)
                    break;
            }
        }
    }
    // Harmonize can sum beyond 1.
    if (post)
        MArray_Limit_FloatPtr(magnitudes, magnitudes, kHarmonicCount, 0.0f, 1.0f);
}

void MOscillator::RandomizeHarmonicGenerator(double amount)
{
    auto& global = MRandT<MRandBase, unsigned int>::Global();
    RandomizerDraws random{MRandT<MRandBase, unsigned int>(global.GetState())};
    ParameterSetHarmonics& set = EditedHarmonicsParameters;
    if (amount >= 0.9999999999) {
        // The root leans towards high values, the square below towards low ones: a draw of 0.25
        // already gives Harmonicity 0, while a draw of 0.5 gives Slope -0.5.
        set.Harmonicity = 2 * std::sqrt(random.Draw()) - 1;
        const double r = random.Draw();
        set.Slope = 2 * r * r - 1;
        set.Fullness = random.Draw();
        set.FundamentalMinimum = std::sqrt(random.Draw());
        const unsigned int bits = random.Bits();
        Generator.Seed = bits == 4294967295u ? 0 : bits;
        set.Sharpen = random.Draw() > 0.5 ? -1.0 : random.DrawSigned();
        for (double* value : {&set.Noise, &set.Clean, &set.Compress, &set.Harmonize, &set.SampleRatio})
            *value = random.Draw() > 0.5 ? 0.0 : random.Draw();
    } else {
        // Pairs each value with its lower limit; the upper one is 1. The seed stays, so the same
        // sequence is reshaped, not replaced.
        struct
        {
            double* value;
            double lo;
        } values[] = {
            {&set.Harmonicity, -1}, {&set.Slope, -1},     {&set.Fullness, 0}, {&set.FundamentalMinimum, 0},
            {&set.Sharpen, -1},     {&set.Noise, 0},      {&set.Clean, 0},    {&set.Compress, 0},
            {&set.Harmonize, 0},    {&set.SampleRatio, 0}};
        for (auto& v : values)
            *v.value = Limit(*v.value + random.DrawSigned() * amount, v.lo, 1);
    }
    global.SetState(random.local.GetState());
}
