/*
 * Builds the lookup tables the oscillator reads: sixteen one-cycle shapes of 8192 samples, a
 * hard-edged copy of the rectangle, and 37 step shapes of 1024 points, with their names. The
 * tables and the position constants such as Sine are static and shared by all oscillators. The
 * constants stay at -1 and the names null until InitializeEssentialShapes has run, so that call
 * has to come before any use of them. It runs both builders once; FindShape calls it itself before
 * its look-up.
 */
#include "audio/oscillators/MOscillator.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>

float MOscillator::Essentials[kShapeCount][kCycle];
float MOscillator::EssentialsRectangleHFO[kCycle];
float MOscillator::StepSequencerShapes[kStepShapeCount][kStepShapeLength];
const char* MOscillator::TypeNames[kShapeCount];
const char* MOscillator::StepSequencerTypeNames[kStepShapeCount];
const MKeywordResolver<MOscillator::kShapeCount, 2, int> MOscillator::KeywordResolver(MOscillator::TypeNames);
int MOscillator::PrecomputationDone = 0;
double MOscillator::Sine = -1, MOscillator::Default = -1, MOscillator::Triangle = -1,
       MOscillator::Rectangle = -1, MOscillator::Saw = -1;
bool MOscillator::ShowHighlightPosition = true;

namespace {

// Odd, quarter-wave symmetric: q(k) on the first quarter, mirrored into the second, negated
// into the second half.
template <class Q>
void FillQuarterSymmetric(float* out, Q q)
{
    // The loop starts at 1 and never writes the two zero crossings, so they are set here. For the
    // triangle, k = 1024 puts 0.5 at 1024 and 3072 and -0.5 at 5120 and 7168.
    out[0] = 0;
    out[4096] = 0;
    for (int k = 1; k <= 2048; ++k) {
        const float v = static_cast<float>(q(k));
        out[k] = v;
        out[4096 - k] = v;
        out[4096 + k] = -v;
        out[8192 - k] = -v;
    }
}

double HalfSine(int k)
{
    return std::sin(std::numbers::pi * k / 4096.0);
}

void BuildEssentials()
{
    // The reference type spells out the sizes, so a change of kShapeCount or kCycle stops the
    // build here instead of letting the loops overrun.
    float(&e)[16][8192] = MOscillator::Essentials;
    const char** names = MOscillator::TypeNames;
    names[0] = "Exponential";
    FillQuarterSymmetric(e[0], [](int k) { return std::pow(k / 2048.0, 4.0); });
    // These constants are blend positions equal to the row index, so they must change together
    // with the row order.
    MOscillator::Triangle = 1.0;
    names[1] = "Triangle";
    FillQuarterSymmetric(e[1], [](int k) { return k / 2048.0; });
    names[2] = "Sine power 8";
    FillQuarterSymmetric(e[2], [](int k) { return std::pow(HalfSine(k), 8.0); });
    names[3] = "Sine power 4";
    FillQuarterSymmetric(e[3], [](int k) { return std::pow(HalfSine(k), 4.0); });
    names[4] = "Sine square";
    FillQuarterSymmetric(e[4], [](int k) { return std::pow(HalfSine(k), 2.0); });
    MOscillator::Sine = 5.0;
    MOscillator::Default = 5.0;
    names[5] = "Sine";
    FillQuarterSymmetric(e[5], [](int k) { return HalfSine(k); });

    names[6] = "Harmonics";
    names[7] = "More harmonics";
    names[8] = "Disharmonics";
    for (int i = 0; i < 8192; ++i) {
        const double t = 2 * std::numbers::pi * i / 8192.0;
        e[6][i] = static_cast<float>(0.5 * std::sin(t) + 0.3 * std::sin(2 * t) + 0.1 * std::sin(4 * t));
        // Shape 7 adds to the sample of shape 6 written just above, so these two lines must stay
        // in this order.
        e[7][i] = static_cast<float>(e[6][i] + 0.05 * std::sin(8 * t) + 0.02 * std::sin(16 * t));
        e[8][i] = static_cast<float>(0.3 * std::sin(t) +
                                     0.2 * (std::sin(1.1 * t) + std::sin(1.2 * t) + std::sin(1.3 * t)) +
                                     0.1 * std::sin(1.4 * t));
    }
    // Shape 8 is not periodic in the table: fade both ends to meet at 0.
    for (int k = 0; k < 1024; ++k) {
        // The factor runs from 0 at the outermost sample to 1 at k = 1023, so samples 1024 to 7167
        // keep their level.
        const double fade = k / 1023.0;
        e[8][k] = static_cast<float>(e[8][k] * fade);
        e[8][8191 - k] = static_cast<float>(e[8][8191 - k] * fade);
    }

    names[9] = "Sine square root";
    FillQuarterSymmetric(e[9], [](int k) { return std::pow(HalfSine(k), 0.5); });
    names[10] = "Sine 4-root";
    FillQuarterSymmetric(e[10], [](int k) { return std::pow(HalfSine(k), 0.2); });

    MOscillator::Rectangle = 11.0;
    names[11] = "Rectangle";
    for (int i = 0; i < 4096; ++i) {
        MOscillator::EssentialsRectangleHFO[i] = 1.0f;
        MOscillator::EssentialsRectangleHFO[4096 + i] = -1.0f;
    }
    for (int i = 0; i < 8192; ++i)
        e[11][i] = MOscillator::EssentialsRectangleHFO[i];
    // Sixteen-sample ramps replace the jumps: 0 to 1 at the start, 1 to 0 and 0 to -1 around
    // sample 4096, and back to 0 at the end. The HFO table keeps the hard edges.
    for (int j = 0; j < 16; ++j) {
        e[11][j] = static_cast<float>(j / 15.0);
        e[11][4080 + j] = static_cast<float>((15 - j) / 15.0);
        e[11][4096 + j] = static_cast<float>(-(j / 15.0));
        e[11][8176 + j] = static_cast<float>(-((15 - j) / 15.0));
    }

    // The limits cut the falling line: it stays at 1 up to sample 2048, crosses 0 at 4096 and
    // stays at -1 from 6144 on.
    names[12] = "Rect-saw";
    for (int i = 0; i < 8192; ++i)
        e[12][i] = static_cast<float>(std::fmin(1.0, std::fmax(-1.0, 2 - i / 2048.0)));
    MOscillator::Saw = 13.0;
    names[13] = "Saw";
    for (int i = 0; i < 8192; ++i)
        e[13][i] = static_cast<float>(1 - i / 4096.0);

    names[14] = "Noise";
    // The fixed start makes the noise the same on every run. The first state is 2531011, which
    // gives r = 38 and a sample of about -0.9977. The top value of r is sent to -1, so the output
    // stays below 1.
    uint32_t state = 0;
    for (int i = 0; i < 8192; ++i) {
        state = state * 214013u + 2531011u;
        const int r = static_cast<int>((state >> 16) & 0x7FFF);
        e[14][i] = r == 32767 ? -1.0f : static_cast<float>(2.0 * r / 32767 - 1);
    }
    names[15] = "Mess";
    for (int i = 0; i < 8192; ++i) {
        // Unsigned arithmetic wraps by definition, so the hash of i is reproducible; the remainder
        // maps 0 .. 999999 to -1 .. 0.999998.
        const uint32_t h = (static_cast<uint32_t>(i) * 1111917978u) ^ 0xCCDD1122u;
        e[15][i] = static_cast<float>((h % 1000000u) * 2e-6 - 1);
    }
}

// Writes an "up" shape at index up and, when down is not negative, its mirror at down.
template <class F>
void FillStep(int up, int down, const char* upName, const char* downName, F f)
{
    float* u = MOscillator::StepSequencerShapes[up];
    MOscillator::StepSequencerTypeNames[up] = upName;
    if (down >= 0)
        MOscillator::StepSequencerTypeNames[down] = downName;
    for (int k = 0; k < 1024; ++k) {
        const float v = static_cast<float>(f(k, k / 1023.0));
        u[k] = v;
        if (down >= 0)
            MOscillator::StepSequencerShapes[down][1023 - k] = v;
    }
}

// frac(n·x) from the integer n·k, so its steps fall exactly where n·k crosses 1023.
double Frac(int n, int k)
{
    // For n = 2, k = 511 gives 1022 / 1023 and k = 512 gives 1 / 1023. The last point, k = 1023,
    // gives 0 and not 1.
    return (n * k % 1023) / 1023.0;
}

void BuildStepShapes()
{
    float(&s)[37][1024] = MOscillator::StepSequencerShapes;
    MOscillator::StepSequencerTypeNames[0] = "Default";
    for (float& v : s[0])
        v = 1.0f;
    FillStep(1, 2, "Linear up", "Linear down", [](int, double x) { return x; });
    FillStep(3, 4, "Sqr up", "Sqr down", [](int, double x) { return x * x; });
    FillStep(5, 6, "4th up", "4th down", [](int, double x) { return std::pow(x, 4.0); });
    FillStep(7, 8, "SqrRoot up", "SqrRoot down", [](int, double x) { return std::sqrt(x); });
    FillStep(9, 10, "1/4th up", "1/4th down", [](int, double x) { return std::sqrt(std::sqrt(x)); });
    FillStep(11, 12, "Sine up", "Sine down",
             [](int, double x) { return 0.5 + 0.5 * std::sin(std::numbers::pi * x - std::numbers::pi / 2); });
    FillStep(13, 14, "Step left smooth", "Step right smooth", [](int, double x) {
        return std::pow(0.5 + 0.5 * std::cos(std::numbers::pi * x - std::numbers::pi / 2), 8.0);
    });
    FillStep(15, 16, "Step left", "Step right", [](int k, double) { return k < 512 ? 0.0 : 1.0; });
    // This shape and the three after it are symmetric about the middle, so a mirror would add
    // nothing and down is -1.
    FillStep(17, -1, "Saw", nullptr, [](int, double x) { return 1 - std::fabs(2 * x - 1); });
    FillStep(18, -1, "Saw down", nullptr, [](int, double x) { return std::fabs(2 * x - 1); });
    FillStep(19, -1, "Sine saw", nullptr, [](int, double x) {
        return 0.5 * std::sin(2 * std::numbers::pi * x - std::numbers::pi / 2) + 0.5;
    });
    FillStep(20, -1, "Sine saw down", nullptr, [](int, double x) {
        return 1 - (0.5 * std::sin(2 * std::numbers::pi * x - std::numbers::pi / 2) + 0.5);
    });
    static const char* const wobble[4] = {"Wobble 1", "Wobble 2", "Wobble 3", "Wobble 4"};
    static const char* const wobbleMirror[4] = {"Wobble 1 mirror", "Wobble 2 mirror", "Wobble 3 mirror",
                                                "Wobble 4 mirror"};
    for (int family = 0; family < 2; ++family) {
        const double exponent = family == 0 ? 1.6 : 0.625;
        for (int n = 1; n <= 4; ++n) {
            // The two exponents take rows 21 .. 24 and 25 .. 28, and their mirrors 29 .. 32 and 33
            // .. 36, which fills the table to its last row. Both families carry the same names.
            const int up = 21 + family * 4 + (n - 1);
            FillStep(up, up + 8, wobble[n - 1], wobbleMirror[n - 1], [n, exponent](int k, double x) {
                // A single ramp has to end at 1, whereas Frac drops to 0 at the last point, so n =
                // 1 bypasses it. With more ramps the weight grows from 0.8 to 1 across the step,
                // so later ramps peak higher.
                if (n == 1)
                    return std::pow(x, exponent);
                return std::pow(Frac(n, k), exponent) * (0.8 + 0.2 * x);
            });
        }
    }
}

} // namespace

void MOscillator::InitializeEssentialShapes()
{
    // Built once, whichever thread comes first; the others wait until the tables are whole,
    // and the done flag is raised last.
    static std::once_flag once;
    std::call_once(once, [] {
        BuildEssentials();
        BuildStepShapes();
        std::atomic_thread_fence(std::memory_order_release);
        PrecomputationDone = 1;
    });
}

int MOscillator::FindShape(const MStringT<60>& name)
{
    // The resolver hashes the names on its first look-up: they must exist by then.
    InitializeEssentialShapes();
    return KeywordResolver.Get(name);
}
