/*
 * Renders one cycle of kN samples for the normal mode. RenderNormal mixes the blended table
 * shapes, the envelope, the step sequencer and a custom sample into a working buffer W, then runs
 * a fixed chain of operations on it. An operation that moves samples first copies W to V and reads
 * from the copy. The result moves to out at the normalisation step, and the later steps work there
 * in place. The order matters, because a step works on what the ones before it left.
 */
#include "audio/envelopes/MEnvelopeComputer.h"
#include "audio/envelopes/MInterpolationCurves.h"
#include "audio/oscillators/MOscillator.h"
#include "kernel/MLockerT.h"
#include "kernel/MTemp.h"
#include "kernels/MArray_Float.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace {

constexpr int kN = MOscillator::kCycle;
constexpr double kDepthZero = 1e-5;
constexpr double kDepthFull = 0.99999;
constexpr double kAmountZero = 1e-10;

// The cycle s read at position p with linear interpolation; p wraps into the cycle.
inline float ReadAt(const float* s, double p)
{
    if (p < 0 || p >= kN) {
        p = std::fmod(p, static_cast<double>(kN));
        if (p < 0)
            p += kN;
        // A tiny negative p such as -1e-20 rounds to exactly kN in the addition, one past the last
        // sample.
        if (p >= kN)
            p = 0;
    }
    const int i = static_cast<int>(p);
    const double f = p - i;
    const double a = s[i];
    // The mask acts as a modulo because kN, 8192, is a power of two: position 8191.5 lies halfway
    // between s[8191] and s[0].
    return static_cast<float>(a + (s[(i + 1) & (kN - 1)] - a) * f);
}

inline double Clamp1(double v)
{
    return std::fmin(1.0, std::fmax(-1.0, v));
}

[[maybe_unused]] bool IsFiniteSet(const MOscillator::ParameterSetNormal& set)
{
    const double* values[] = {&set.Value, &set.EnvelopeDepth, &set.StepDepth, &set.Smoothness,
                              &set.Depth, &set.Phase,         &set.Skew,      &set.FullSkew,
                              &set.Halve, &set.PostScale,     &set.PostAdd};
    for (const double* v : values)
        if (!std::isfinite(*v))
            return false;
    for (int j = 0; j < MOscillator::kAddedHarmonics; ++j)
        if (!std::isfinite(set.Harmonic[j]) || !std::isfinite(set.HarmonicPhase[j]))
            return false;
    for (const double item : set.Item)
        if (!std::isfinite(item))
            return false;
    return true;
}

// The computer of one envelope role of the render (custom shape, shape transform, amplitude
// transform), rebuilt from the envelope at every use. One per role and thread, kept for the
// thread's life: a rebuild reuses the lists' memory, so a render allocates nothing however many
// points the shapes hold, and renders on other threads never share one.
MEnvelopeComputer& RenderComputer(int role, MEnvelope& envelope)
{
    static MEnvelope sNone;
    thread_local MEnvelopeComputer computers[3] = {MEnvelopeComputer(sNone), MEnvelopeComputer(sNone),
                                                   MEnvelopeComputer(sNone)};
    // A second call with the same role on one thread reinitialises the object the first call
    // returned, so a result must be used up before the next request for that role.
    MEnvelopeComputer& computer = computers[role];
    computer.Initialize(envelope, 0, 1);
    return computer;
}

} // namespace

void MOscillator::RenderStepSequencer(const ParameterSetNormal& set, float* out, double depth)
{
    // Counts and types beyond the tables are held at their ends, whatever wrote them.
    const int n = Normal.StepItemCount > kStepCount ? kStepCount : Normal.StepItemCount;
    if (n <= 0)
        return;
    int start = 0;
    for (int i = 0; i < n; ++i) {
        // Each end comes from the index and not from a running sum, so rounding cannot pile up and
        // the last step ends exactly at kN: three steps end at 2730, 5461 and 8192.
        const int end = static_cast<int>((static_cast<long long>(i + 1) * kN) / n);
        const int length = end - start;
        const float v = static_cast<float>(set.Item[i] * depth);
        int type = Normal.Types[i];
        type = type < 0 ? 0 : type >= kStepShapeCount ? kStepShapeCount - 1 : type;
        float* step = out + start;
        if (type == 0) {
            for (int k = 0; k < length; ++k)
                step[k] = v;
        } else {
            const float* table = StepSequencerShapes[type];
            // The curve spans -1 to v here and 0 to v in the other branch. With v = 0.5 a table
            // value of 0.5 gives 0.5 * 1.5 - 1 = -0.25 here and 0.25 there.
            if (Normal.StepBaseLowest) {
                const float scale = v + 1;
                for (int k = 0; k < length; ++k)
                    step[k] = table[(k * kStepShapeLength) / length] * scale - 1;
            } else {
                for (int k = 0; k < length; ++k)
                    step[k] = table[(k * kStepShapeLength) / length] * v;
            }
        }
        start = end;
    }
}

// A call also changes the caller's set: Value is held within 0 .. 15, and Depth drops to 0 when no
// custom sample is loaded. BlendPosition is updated on the object as well.
void MOscillator::RenderNormal(float* out, ParameterSetNormal& set, char analyse)
{
    // Storage keeps non-finite values out; anything else is the caller's fault.
    assert(IsFiniteSet(set));
    const MTemp scratch = MTemp::GetBuffer(3 * kN * static_cast<int>(sizeof(float)));
    float* W = scratch.GetDataAs<float>();
    float* V = W + kN;
    float* U = V + kN;

    // 1. Shape position.
    double v = std::fmin(set.Value, 15.0);
    int e;
    double f;
    if (!(v >= 0)) {
        set.Value = 0;
        e = 0;
        f = 0;
    } else {
        set.Value = v;
        // The whole part picks shape e and the fraction mixes in shape e + 1: 5.25 is 75% Sine and
        // 25% Harmonics. Position 15 is expressed as shape 14 with f = 1, as e + 1 must stay
        // inside the table.
        if (v >= 15) {
            e = 14;
            f = 1.0;
        } else {
            e = static_cast<int>(v);
            f = v - e;
        }
    }
    BlendPosition = f;
    const float* A =
        HighFrequency && e == static_cast<int>(Rectangle) ? EssentialsRectangleHFO : Essentials[e];
    const float* B =
        HighFrequency && e + 1 == static_cast<int>(Rectangle) ? EssentialsRectangleHFO : Essentials[e + 1];
    const auto blend = [&] {
        MArray_Combine_FloatPtr(W, A, B, kN, static_cast<float>(1 - f), static_cast<float>(f));
    };

    // 2 and 3. The sources.
    bool partial = false;
    const double D = set.Depth;
    if (!Normal.CustomSampleLoaded)
        set.Depth = 0;
    else if (D >= kDepthFull)
        std::memcpy(W, Normal.CustomSample, sizeof Normal.CustomSample);
    else if (D >= kDepthZero)
        partial = true;

    if (!Normal.CustomSampleLoaded || D < kDepthFull) {
        const double E = set.EnvelopeDepth, S = set.StepDepth;
        const auto envelope = [&](float* to) {
            RenderComputer(0, Normal.Envelope).GetIncreasing<float>(to, 0.0, 1.0 / kN, kN);
        };
        // The first four branches skip sources whose weight is 0; the last one crossfades in the
        // order shape, envelope, steps, custom sample. With E = 0.5 and S = 0.25 the shape and the
        // envelope each keep 0.375 and the step buffer gets 0.25.
        if (!partial && S >= kDepthFull) {
            RenderStepSequencer(set, W, S);
        } else if (!partial && S >= kDepthZero && E >= kDepthFull) {
            RenderStepSequencer(set, V, S);
            envelope(U);
            MArray_Combine_FloatPtr(W, V, U, kN, static_cast<float>(S), static_cast<float>(1 - S));
        } else if (!partial && S < kDepthZero && E >= kDepthFull) {
            envelope(W);
        } else if (!partial && S < kDepthZero && E < kDepthZero) {
            blend();
        } else {
            // W enters the mixes below even when its weight is about 0, so it must be cleared when
            // no shape is drawn: leftover scratch could hold NaN, and 0 times NaN is NaN.
            if (E < kDepthFull && S < kDepthFull)
                blend();
            else
                std::memset(W, 0, kN * sizeof(float));
            if (E >= kDepthZero && S < kDepthFull) {
                envelope(V);
                MArray_Combine_FloatPtr(W, W, V, kN, static_cast<float>(1 - E), static_cast<float>(E));
            }
            if (S >= kDepthZero) {
                RenderStepSequencer(set, V, S);
                MArray_Combine_FloatPtr(W, W, V, kN, static_cast<float>(1 - S), static_cast<float>(S));
            }
            if (partial)
                MArray_Combine_FloatPtr(W, W, Normal.CustomSample, kN, static_cast<float>(1 - D),
                                        static_cast<float>(D));
        }
    }

    // Stored or edited settings out of range are held at the range the operations assume.
    const double phase = Clamp1(set.Phase), skew = Clamp1(set.Skew), fullSkew = Clamp1(set.FullSkew),
                 halve = Clamp1(set.Halve);

    // 4. Phase: rotate right by n samples.
    if (std::fabs(phase) >= kAmountZero) {
        // A negative phase becomes the matching right rotation: -0.25 gives -2048 + 8192 = 6144. A
        // full turn either way gives 8192 or 0 and fails the test below, as the cycle would not
        // change.
        long n = std::lrint(phase * kN);
        if (n < 0)
            n += kN;
        if (n >= 1 && n <= kN - 1) {
            std::memcpy(V, W, kN * sizeof(float));
            std::memcpy(W + n, V, (kN - n) * sizeof(float));
            std::memcpy(W, V + kN - n, n * sizeof(float));
        }
    }

    // 5. Skew: a cubic warp with slope 3^skew at both ends.
    if (std::fabs(skew) >= kAmountZero) {
        std::memcpy(V, W, kN * sizeof(float));
        // At skew 1 the end slopes are 3 and the slope in the middle, 1.5 - k / 2, is 0. Steeper
        // ends would make the warp run backwards there, so skew has to stay within -1 .. 1.
        const double k = std::pow(2.0, skew * 1.584962500721156);
        MInterpolation::Cubic cubic;
        MInterpolation::InitializeByDerivatives(cubic, {0, 0}, k, {1, 1}, k);
        for (int i = 0; i < kN; ++i) {
            const float y = static_cast<float>(MInterpolation::Get(cubic, i / 8191.0));
            W[i] = ReadAt(V, static_cast<double>(y) * 8191);
        }
    }

    // 6. Full skew: a power warp from one end.
    if (std::fabs(fullSkew) >= kAmountZero) {
        std::memcpy(V, W, kN * sizeof(float));
        // g runs from 1 to 10. At full skew 1 the middle of the output reads near source sample 8,
        // since 0.5^10 * 8191 is about 8; a negative value does the same from the other end.
        const double g = std::pow(10.0, std::fabs(fullSkew));
        for (int i = 0; i < kN; ++i) {
            const double x = i / 8191.0;
            W[i] = ReadAt(V, fullSkew > 0 ? std::pow(x, g) * 8191 : 8191 - std::pow(1 - x, g) * 8191);
        }
    }

    // 7. Halve: the middle moves to m.
    const int h = static_cast<int>(halve * 4094);
    if (h != 0) {
        std::memcpy(V, W, kN * sizeof(float));
        // m lies within 2 .. 8190, so neither divisor below can be 0. Halve 0.5 gives h = 2047 and
        // m = 6143: the first half stretches over 6143 samples and the second shrinks to 2049.
        const int m = 4096 + h;
        W[0] = V[0];
        double position = 0;
        const double step = 4095.0 / (m - 1);
        for (int k = 1; k <= m - 2; ++k) {
            position += step;
            W[k] = ReadAt(V, position);
        }
        W[m - 1] = V[4095];
        W[m] = V[4096];
        position = 4096;
        const double step2 = 4095.0 / (8191 - m);
        for (int k = 1; k <= 8190 - m; ++k) {
            position += step2;
            W[m + k] = ReadAt(V, position);
        }
        W[8191] = V[8191];
    }

    // 8. Added harmonics of the shape itself.
    bool anyHarmonic = false;
    for (const double a : set.Harmonic)
        anyHarmonic = anyHarmonic || std::fabs(a) >= kAmountZero;
    if (anyHarmonic) {
        // V keeps the shape as it was, so the harmonics derive from it and not from each other.
        // The fundamental's level applies only when some harmonic is on.
        std::memcpy(V, W, kN * sizeof(float));
        if (std::fabs(Normal.Fundamental - 1) >= kAmountZero) {
            const float fundamental = static_cast<float>(Normal.Fundamental);
            for (int n = 0; n < kN; ++n)
                W[n] *= fundamental;
        }
        for (int j = 0; j < kAddedHarmonics; ++j) {
            const double a = set.Harmonic[j];
            if (std::fabs(a) < kAmountZero)
                continue;
            const int number = j + 2;
            // The phase counts in cycles and whole turns drop out: 1.25 becomes 0.25, and -0.25
            // becomes 0.75.
            double phi = set.HarmonicPhase[j] - std::trunc(set.HarmonicPhase[j]);
            if (phi < 0)
                phi += 1;
            if (std::fabs(phi) >= kAmountZero) {
                const double P = phi * kN;
                const int i0 = static_cast<int>(P);
                const double fr = P - i0;
                for (int n = 0; n < kN; ++n)
                    W[n] = static_cast<float>(W[n] + ReadAt(V, ((i0 + n * number) & (kN - 1)) + fr) * a);
            } else {
                for (int n = 0; n < kN; ++n)
                    W[n] = static_cast<float>(W[n] + V[(n * number) & (kN - 1)] * a);
            }
        }
    }

    // 9. Shape transform: output position to source position.
    if (Normal.TransformEnable) {
        std::memcpy(V, W, kN * sizeof(float));
        RenderComputer(1, Normal.Transform).GetIncreasing<float>(U, 0.0, 1.0 / 8191, kN);
        // The curve may leave 0 .. 1, and an unlimited position would wrap to another part of the
        // cycle. The value 1 becomes position 8192, which ReadAt wraps to sample 0.
        MArray_Limit_FloatPtr(U, U, kN, 0.0f, 1.0f);
        for (int k = 0; k < kN; ++k)
            W[k] = ReadAt(V, U[k] * 8192.0f);
    }

    // 10. Smoothing.
    if (set.Smoothness > kAmountZero) {
        const MLockerT<1> locker(SmoothingLock);
        // Smoothing is a member set up anew for each use; the lock must cover both calls, or
        // another render could change its settings in between.
        Smoothing.Initialize(std::fmin(256.0, std::fmax(1.0, set.Smoothness * 256)), 0);
        Smoothing.ProcessWrapped(W, W, kN, true);
    }

    // 11. Normalisation: a quiet cycle is raised at most tenfold.
    if (Normalize) {
        float peak = GetPeak(W, kN);
        peak = std::fmax(peak, 0.1f);
        MArray_MultiplyThenAdd_FloatPtr(out, W, kN, 1.0f / peak, 0.0f);
    } else {
        std::memcpy(out, W, kN * sizeof(float));
    }

    // 12. Amplitude transform.
    if (Normal.AmplitudeTransformEnable) {
        RenderComputer(2, Normal.AmplitudeTransform).GetByIndices<float>(out, out, kN);
    }

    // 13. Post-processing.
    if (set.PostEnable) {
        // The offset grows with the scale, so PostAdd 1 lifts the lowest point of a full-range
        // cycle to exactly 1: -2 + 3 for scale 2.
        MArray_MultiplyThenAdd_FloatPtr(out, out, kN, static_cast<float>(set.PostScale),
                                        static_cast<float>((set.PostScale + 1) * set.PostAdd));
        if (set.PostWrap) {
            // Subtracting the nearest multiple of 2 brings the value back into -1 .. 1: 1.5
            // becomes -0.5, while 1 stays, as 0.5 rounds to the even 0.
            for (int i = 0; i < kN; ++i)
                out[i] = out[i] - 2 * std::nearbyint(out[i] / 2);
        } else {
            MArray_Limit_FloatPtr(out, out, kN, -1.0f, 1.0f);
        }
    }

    // 14. Spectrum; the transform's plain DFT is the platform's doubled one times 0.5.
    if (analyse && SpectrumEnabled) {
        // Forward transforms in place, so it works on a copy and out stays a waveform. Inversion
        // comes later, so Spectrum describes the cycle before its sign is flipped.
        std::memcpy(Spectrum, out, sizeof Spectrum);
        MOscillatorFFTTemp fft;
        fft.Get().Forward(Spectrum);
        HighestHarmonic = 2147483647;
    }

    // 15. Inversion.
    if (Invert)
        MArray_NegI_FloatPtr(out, kN);
}
