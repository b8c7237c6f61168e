// Compiled once per build. Each transform maps positions or reshapes values in blocks (4 lanes in
// the baseline, 8 and then one block of 4 in the wider builds) with a tail of single samples, and
// reads the table through the read-out of its own build. The baseline calls the C library per lane
// where the wider builds use the vector exponential, logarithm, power and cosine; the tails of
// every build call the library.
#include "kernels/MOscTransform.h"

#include "kernels/detail/OscReadOut.h"

#include <cmath>

using namespace VANTREEL_KERNEL_NAMESPACE;

namespace {

/// The amount of sample index.
[[gnu::always_inline]] inline float GetAmount(const float* amounts, int amountShift, int index)
{
    // The index counts from the start of the whole run, not of a piece, so piecewise callers must
    // pass start + j.
    return amounts[GetShiftedIndex(0, index, amountShift)];
}

/// Maps every position through the processor into out, then reads the table there in place.
template <class Processor>
void TransformPositions(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                        const float* amounts, int amountShift, int count, char cubic,
                        Processor processor = {})
{
    // An empty or negative run leaves out untouched.
    if (count <= 0)
        return;
    // From here until the table read, out holds mapped positions rather than samples. Each result
    // depends only on the position and amount of its own index.
    MVectorize2Sto1<float, 16, Processor, float, float>(processor, out, positions, amounts, 0, amountShift,
                                                        count);
    // The read-out wraps positions by whole cycles, so processors may return values past 1: Sync
    // at amount 1 maps 0.3 to 4.8, which reads at 0.8.
    ReadTable(interpolator, out, out, count, cubic != 0);
}

/// Values a processor reads beside the inputs the frame loads for it: one per element, taken in
/// the frame's increasing order of blocks and elements.
struct ValueCursor
{
    // Not owned; it must hold at least as many values as the run has samples. It may be the array
    // the frame writes to, as in the window and SyncAM processors.
    const float* values;
    // The number of values already taken. Nothing resets it, so a cursor serves one run and each
    // new run or piece needs a new one.
    int next = 0;

    // Advancing by the block's own width lets block sizes mix: a run of 13 in a wider build takes
    // 8, then 4, then 1 value, and next ends at 13.
    template <class Vec>
    [[gnu::always_inline]] Vec TakeBlock()
    {
        const Vec block = LoadBlock<Vec>(values + next);
        next += kBlockWidth<Vec, float>;
        return block;
    }
    // Processors must call this exactly once per element, even where the value passes through
    // unchanged, or later samples would pair with the wrong values.
    [[gnu::always_inline]] float TakeElement() { return values[next++]; }
};

// ---- Pulse width and mirror ----

/// The pulse-width mapping of PWM and MirrorPWM: [0, w] plays the first half of the cycle.
struct PulseWidthProcessor
{
    // Both halves are computed for all lanes and Select keeps the right one. With a = 0.25, w is
    // 0.255: p = 0.1275 maps to 0.25 and p = 0.6275 maps to 0.5 + 0.3725·0.5/0.745 = 0.75. At a =
    // 0.5 the mapping is the identity.
    template <class Vec>
    [[gnu::always_inline]] static Vec Block(Vec p, Vec a)
    {
        // For amounts in [0, 1] w stays within 0.01 to 0.99, which keeps both divisors, w and 1 −
        // w, away from zero.
        const Vec w = VMulAdd(Splat<Vec>(0.98f), a, Splat<Vec>(0.01f));
        const Vec first = DivideRefined(p * 0.5f, w);
        const Vec second = 0.5f + DivideRefined((p - w) * 0.5f, 1.0f - w);
        // At p = w both formulas give 0.5, so the mapping has no jump there.
        return Select(p <= w, first, second);
    }
    [[gnu::always_inline]] static float Element(float p, float a)
    {
        const float w = MulAdd(0.98f, a, 0.01f);
        if (p <= w)
            return 0.5f * p / w;
        // The divisor is 1 − w, written directly from the amount as 0.99 − 0.98·a.
        return 0.5f + 0.5f * (p - w) / MulAdd(-0.98f, a, 0.99f);
    }
};

/// |2p − 1|: both ends of the period read the end of the cycle, the middle its start.
template <class T>
[[gnu::always_inline]] inline T Fold(T p)
{
    // One template serves blocks and tails, so both fold alike: p = 0.25 and p = 0.75 both give
    // 0.5.
    if constexpr (std::is_same_v<T, float>)
        return std::fabs(MulAdd(2.0f, p, -1.0f));
    else
        return Abs(VMulAdd(Splat<T>(2.0f), p, Splat<T>(-1.0f)));
}

// Folds first and then applies the pulse width, so the warp is symmetric about the middle of the
// period. At amount 0.5 the pulse mapping is the identity and only the fold remains.
struct MirrorPWMProcessor
{
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        return PulseWidthProcessor::Block(Fold(p), a);
    }
    float Element(float p, float a) { return PulseWidthProcessor::Element(Fold(p), a); }
};

// Squeezes the whole cycle into [0, w] and holds position 0 for the rest of the period. With a =
// 0.5, w is 0.505: p = 0.2525 reads at 0.5 and p = 0.6 reads at 0. At a = 1, w is 1 and the cycle
// is unchanged.
struct PWMPaddedProcessor
{
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        const Vec w = VMulAdd(Splat<Vec>(0.99f), a, Splat<Vec>(0.01f));
        // Lanes past w are divided too, and their quotients dropped; w is at least 0.01 for
        // amounts from 0 up, so the division itself is harmless.
        return Select(p <= w, DivideRefined(p, w), Vec{});
    }
    float Element(float p, float a)
    {
        const float w = MulAdd(0.99f, a, 0.01f);
        return p <= w ? p / w : 0.0f;
    }
};

// Plays the whole cycle twice per period, forward both times, with the change-over at w. With a =
// 0.5, w is 0.5: p = 0.25 gives 0.5, p = 0.5 gives 0 and p = 0.75 gives 0.5 again.
struct MirrorDoubleProcessor
{
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        const Vec w = VMulAdd(Splat<Vec>(0.98f), a, Splat<Vec>(0.01f));
        // The second part counts back from the end of the period: p − 1 runs from w − 1 up to 0,
        // so the result runs from 0 to 1. The strict comparison makes p = w start the second cycle
        // at 0.
        return Select(p < w, DivideRefined(p, w), 1.0f + DivideRefined(p - 1.0f, 1.0f - w));
    }
    float Element(float p, float a)
    {
        const float w = MulAdd(0.98f, a, 0.01f);
        if (p < w)
            return p / w;
        return 1.0f + (p - 1.0f) / MulAdd(-0.98f, a, 0.99f);
    }
};

/// The power warp of PWMSmooth and MirrorSmooth, E = 2^(3·|2a − 1|): p^E from amount 0.5 up
/// (at most 1 when clampAbove), 1 − (1 − p)^E below it (at least 0).
template <bool kClampAbove>
struct SmoothWarp
{
    // Works out both directions with one power per lane by choosing base and exponent first. For p
    // = 0.5, amount 1 gives 0.5^8 ≈ 0.004, amount 0 gives about 0.996 and amount 0.5 leaves p as
    // it is.
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        const auto late = a >= 0.5f;
        // Below amount 0.5 the curve is the same power seen from the other end, hence the mirrored
        // base here and the mirrored result at the end.
        const Vec base = Select(late, p, 1.0f - p);
        Vec power;
        if constexpr (kHas256BitBlocks) {
            // k is |2a − 1|, from 0 at amount 0.5 to 1 at either end; 2.0794415 below is 3·ln 2.
            // For k = 0.5 the exponent is e^1.04 ≈ 2.83, which is 2^1.5.
            const Vec k = Select(late, a * 2.0f - 1.0f, 1.0f - a * 2.0f);
            // 2^(3k) entered as e^(3k·ln 2), n taken from 3k itself.
            const Vec exponent = MVec_ExpWithN(k * 2.0794415f, RoundToNearest(k * 3.0f));
            power = MVec_Pow(base, exponent);
        } else {
            // The same exponent as in the other branch, taken straight as a power of two: 3·|2a −
            // 1| goes to exp2f lane by lane.
            const Vec exponent = ForEachLane(Select(late, (a * 2.0f - 1.0f) * 3.0f, (1.0f - a * 2.0f) * 3.0f),
                                             [](float x) { return exp2f(x); });
            power = ForEachLane(base, exponent, [](float x, float y) { return powf(x, y); });
        }
        // The lower bound is applied for both values of kClampAbove; only the upper bound on the
        // late side depends on it.
        const Vec early = VMax(1.0f - power, Vec{});
        return Select(late, kClampAbove ? VMin(power, Splat<Vec>(1.0f)) : power, early);
    }
    // The exponent's argument is 3·(2a − 1) multiplied out: a = 0.75 gives 6·0.75 − 3 = 1.5, and a
    // = 0.25 gives 3 − 6·0.25 = 1.5 in the other branch.
    float Element(float p, float a)
    {
        if (a >= 0.5f) {
            const float power = powf(p, exp2f(a * 6.0f - 3.0f));
            return kClampAbove ? Min(power, 1.0f) : power;
        }
        return Max(1.0f - powf(1.0f - p, exp2f(3.0f - a * 6.0f)), 0.0f);
    }
};

// Applies the warp to the folded position, with the upper clamp on. The base class must be named
// in the calls, since the methods here hide those of SmoothWarp and an unqualified call would
// recurse.
struct MirrorSmoothProcessor : SmoothWarp<true>
{
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        return SmoothWarp::Block(Fold(p), a);
    }
    float Element(float p, float a) { return SmoothWarp::Element(Fold(p), a); }
};

// ---- Sync ----

struct SyncProcessor
{
    // Speeds the position up by 15a + 1, from 1 cycle per period at amount 0 to 16 at amount 1.
    // With a = 0.2 the factor is 4, so q = 0.3 becomes 1.2 and the table wraps it to 0.2.
    template <class Vec>
    Vec Block(Vec q, Vec a)
    {
        // q·15a + q is the same product with a single final rounding. Builds without fused
        // arithmetic form the factor first, so the last bits can differ between builds.
        if constexpr (kFusesMultiplyAdd)
            return Fused(q, a * 15.0f, q);
        return (a * 15.0f + 1.0f) * q;
    }
    // Follows the same choice of formula as Block, so the tail of a run is computed like its
    // blocks.
    float Element(float q, float a)
    {
        if constexpr (kFusesMultiplyAdd)
            return __builtin_fmaf(q, 15.0f * a, q);
        return (a * 15.0f + 1.0f) * q;
    }
};

// Computes q + 15·a·q², so the reading accelerates through the period instead of keeping one rate.
// At amount 1, q = 0.5 gives 4.25 where Sync gives 8, but both reach 16 at q = 1.
struct ASyncProcessor
{
    template <class Vec>
    Vec Block(Vec q, Vec a)
    {
        // The wider builds fold one factor q into the fused step; the two branches agree
        // mathematically but group their factors differently, so rounding may differ.
        if constexpr (kFusesMultiplyAdd)
            return Fused((q * 15.0f) * a, q, q);
        return ((q * q) * 15.0f) * a + q;
    }
    float Element(float q, float a) { return MulAdd((q * q) * 15.0f, a, q); }
};

/// The window of the windowed sync kernels, as a function of the master position q.
template <bool kFull>
struct WindowProcessor
{
    // The table values to be windowed, consumed in step with the master positions.
    ValueCursor values;

    template <class Vec>
    static Vec GetCosine(Vec x)
    {
        if constexpr (kHas256BitBlocks)
            return MVec_Cos(x);
        else
            return ForEachLane(x, [](float v) { return cosf(v); });
    }
    // The full window is 0.5 − 0.5·cos(2πq): 0 at both ends, 0.5 at q = 0.25 and 1 in the middle.
    // The other one rises over the first quarter, stays at 1 over the middle half and falls over
    // the last quarter.
    template <class Vec>
    Vec Block(Vec q)
    {
        const Vec value = values.TakeBlock<Vec>();
        if constexpr (kFull)
            return VMulAdd(Splat<Vec>(-0.5f), GetCosine(q * 6.2831855f), Splat<Vec>(0.5f)) * value;
        const Vec d = q + -0.5f;
        // Both slopes share one cosine: 4πq runs from 0 to π over the first quarter, and 4π(q −
        // 0.5) from π to 2π over the last. Thus q = 0.125 and q = 0.875 both give a weight of 0.5.
        const Vec x = Select(q < 0.5f, q, d) * 12.566371f;
        const Vec w = VMulAdd(Splat<Vec>(-0.5f), GetCosine(x), Splat<Vec>(0.5f));
        // d is the distance from mid-period, so |d| > 0.25 picks the two outer quarters; the
        // cosine computed for the middle lanes is discarded.
        return Select(Abs(d) > 0.25f, w, Splat<Vec>(1.0f)) * value;
    }
    float Element(float q)
    {
        // Taken before the branches because the flat middle part returns early, and the cursor has
        // to move on for those samples as well.
        const float value = values.TakeElement();
        double x;
        if (kFull)
            x = q * 6.283185307179586;
        else if (q < 0.25f)
            x = q * 12.566370614359172;
        else if (q > 0.75f)
            x = MulAdd(static_cast<double>(q), 12.566370614359172, -6.283185307179586);
        else
            return value;
        // The angle and cosine are in double here, and the weight is narrowed to float only before
        // the multiplication.
        return static_cast<float>(MulAdd(std::cos(x), -0.5, 0.5)) * value;
    }
};

// Runs in two passes: the first leaves the synced table values in out, the second scales them in
// place by a window that follows the original positions. Since positions is read again after out
// has been written, the two arrays must not overlap.
template <class Processor, bool kFull>
void TransformSyncWindowed(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                           const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<Processor>(interpolator, out, positions, amounts, amountShift, count, cubic);
    // The inner braces start the cursor at the first value of out, which is also where the results
    // go. This works because a block's values are taken before its results are stored.
    WindowProcessor<kFull> window{{out}};
    MVectorize1to1<float, 16, WindowProcessor<kFull>, float, float>(window, out, positions, count);
}

// Multiplies table values by a sine that runs 15a + 1 cycles per period: sin(2πq·(15a + 1)). At
// amount 0 that is one plain sine cycle, so q = 0.25 passes the value unchanged and q = 0.5 brings
// it to about 0.
struct SyncAMProcessor
{
    ValueCursor values;

    template <class Vec>
    Vec Block(Vec q, Vec a)
    {
        const Vec value = values.TakeBlock<Vec>();
        if constexpr (kHas256BitBlocks) {
            const Vec u = q * 6.2831855f;
            // u·15a + u equals u·(15a + 1), the synced angle, rounded once; Element makes the same
            // choice for the tail.
            return MVec_Sin(Fused(u, a * 15.0f, u)) * value;
        } else {
            return ForEachLane((q * 6.2831855f) * (a * 15.0f + 1.0f), [](float x) { return sinf(x); }) *
                   value;
        }
    }
    float Element(float q, float a)
    {
        const float value = values.TakeElement();
        const float u = q * 6.2831855f;
        if constexpr (kFusesMultiplyAdd)
            return sinf(__builtin_fmaf(u, a * 15.0f, u)) * value;
        return sinf(u * (a * 15.0f + 1.0f)) * value;
    }
};

// ---- Phase, reverse, quantize, bend ----

struct PhaseProcessor
{
    // The sum is not wrapped here; 0.75 + 0.5 = 1.25 is left for the table read to bring back to
    // 0.25.
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        return p + a;
    }
    float Element(float p, float a) { return p + a; }
};

// Plays forward up to the amount and backward from there. With a = 0.6, p = 0.5 stays 0.5 and p =
// 0.75 becomes 0.25; at a = 0 the whole period is reversed. The bound at 0 matters because a
// slightly negative position would wrap to the other end of the cycle.
struct ReverseProcessor
{
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        return Select(p < a, p, VMax(1.0f - p, Vec{}));
    }
    float Element(float p, float a) { return p < a ? p : Max(1.0f - p, 0.0f); }
};

// Holds positions on a staircase of 100a² + 2 steps, from 2 at amount 0 to 102 at amount 1. The
// number need not be whole, in which case the last step is cut short. With a = 0.5 there are 27
// steps, so p = 0.5 becomes 13/27 ≈ 0.481.
struct QuantizeProcessor
{
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        const Vec steps = VMulAdd(a * a, Splat<Vec>(100.0f), Splat<Vec>(2.0f));
        return DivideRefined(RoundDown(p * steps), steps);
    }
    float Element(float p, float a)
    {
        const float steps = MulAdd(a * a, 100.0f, 2.0f);
        return std::floor(p * steps) / steps;
    }
};

// Bends the position along two mirrored power curves that meet at 0.5. The exponent e^(8a − 4) is
// 1 at amount 0.5, which changes nothing. With a = 0.75 it is about 7.39, so x = 0.25 goes to
// about 0.003 and x = 0.75 to about 0.997.
struct BendProcessor
{
    template <class Vec>
    Vec Block(Vec x, Vec a)
    {
        const Vec argument = VMulAdd(a, Splat<Vec>(8.0f), Splat<Vec>(-4.0f));
        const auto lower = x <= 0.5f;
        // Measures the distance from the nearer end, scaled to reach 1 in the middle, so one power
        // per lane serves both halves.
        const Vec m = Select(lower, x + x, 2.0f - (x + x));
        Vec f;
        if constexpr (kHas256BitBlocks)
            f = MVec_Pow(m, MVec_Exp(argument)) * 0.5f;
        else
            f = ForEachLane(m, ForEachLane(argument, [](float v) { return expf(v); }),
                            [](float b, float e) { return powf(b, e); }) *
                0.5f;
        // The upper half is the lower curve turned about the middle point; the bound keeps it from
        // passing 1.
        return Select(lower, f, VMin(1.0f - f, Splat<Vec>(1.0f)));
    }
    float Element(float x, float a)
    {
        const float k = expf(MulAdd(a, 8.0f, -4.0f));
        if (x <= 0.5f)
            return powf(x + x, k) * 0.5f;
        return Min(MulAdd(-0.5f, powf(2.0f - (x + x), k), 1.0f), 1.0f);
    }
};

// ---- Amplitude shaping ----

struct InvertVerticalProcessor
{
    // Turns the part of the range from level = 2a − 1 up to 1 upside down and leaves lower values
    // alone. With a = 0.5 the level is 0: v = 0.25 becomes 0.75, v = 0 becomes 1 and v = −0.25
    // stays.
    template <class Vec>
    Vec Block(Vec v, Vec a)
    {
        const Vec level = (a + a) - 1.0f;
        return Select(level <= v, (1.0f - v) + level, v);
    }
    // 2a − v is the same reflection, (1 − v) + (2a − 1), with the ones cancelled.
    float Element(float v, float a) { return v < (a + a) - 1.0f ? v : (a + a) - v; }
};

/// log2 20 and twice it, as floats.
constexpr float kLog2Of20 = 4.321928f;
constexpr float kTwiceLog2Of20 = 8.643856f;

// Raises the magnitude to the power 20^(2a − 1) and keeps the sign: the exponent goes from 1/20 at
// amount 0 through 1 at 0.5 to 20 at amount 1. With a = 1, −0.5 becomes about −0.00000095.
struct PowerProcessor
{
    template <class Vec>
    Vec Block(Vec v, Vec a)
    {
        Vec power;
        if constexpr (kHas256BitBlocks) {
            const Vec k = Fused(a, Splat<Vec>(2.0f), Splat<Vec>(-1.0f));
            // 20^k entered as e^(k·ln 20), n taken from k·log2 20.
            const Vec exponent = MVec_ExpWithN(k * 2.9957323f, RoundToNearest(k * kLog2Of20));
            power = MVec_Pow(Abs(v), exponent);
        } else {
            const Vec exponent = ForEachLane(((a + a) - 1.0f) * kLog2Of20, [](float x) { return exp2f(x); });
            // The magnitude goes in because a negative base with a fractional exponent gives NaN;
            // the sign is put back by the final Select.
            power = ForEachLane(Abs(v), exponent, [](float x, float y) { return powf(x, y); });
        }
        return Select(v >= 0.0f, power, -power);
    }
    float Element(float v, float a)
    {
        // a·2·log2 20 − log2 20 is (2a − 1)·log2 20, so exp2f returns 20^(2a − 1).
        const float exponent = exp2f(MulSub(a, kTwiceLog2Of20, kLog2Of20));
        return v < 0.0f ? -powf(-v, exponent) : powf(v, exponent);
    }
};

/// Reads the table at positions into out, then runs a processor of (value, amount) in place.
template <class Processor>
void ReshapeValues(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                   const float* amounts, int amountShift, int count, char cubic)
{
    if (count <= 0)
        return;
    // The table is read at the unmodified positions; the amount acts only on the values that come
    // back.
    ReadTable(interpolator, out, positions, count, cubic != 0);
    Processor processor;
    // out is input and output at once, which suits processors that need nothing but the value and
    // amount of the same index.
    MVectorize2Sto1<float, 16, Processor, float, float>(processor, out, out, amounts, 0, amountShift, count);
}

/// Reads the table at positions into out, then out[i] = reshape(out[i], positions[i], amount).
template <class Reshape>
void ReshapeValuesOneByOne(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                           const float* amounts, int amountShift, int count, char cubic, Reshape reshape)
{
    if (count <= 0)
        return;
    ReadTable(interpolator, out, positions, count, cubic != 0);
    // positions is read here after out has been filled, so for these kernels out must be a
    // separate array.
    for (int i = 0; i < count; ++i)
        out[i] = reshape(out[i], positions[i], GetAmount(amounts, amountShift, i));
}

// ---- Pieces with a second reading ----

/// The pieces second readings take, so their scratch fits the stack.
constexpr int kPieceLength = 256;

/// Runs piece(start, length, scratch1, scratch2) over the run in pieces of kPieceLength.
template <class Piece>
void ForEachPiece(int count, Piece piece)
{
    // The two buffers take 2 KB of stack together, are not initialised and are reused from piece
    // to piece, so a piece must write what it later reads. The alignment matches a 256-bit vector.
    alignas(32) float scratch1[kPieceLength];
    alignas(32) float scratch2[kPieceLength];
    // A run of 600 is cut into 256, 256 and 88. With a count of zero or less the loop does not
    // start, so callers need no check of their own.
    for (int start = 0; start < count; start += kPieceLength)
        piece(start, Min(kPieceLength, count - start), scratch1, scratch2);
}

/// The mix of ReverseBlend: out = (b − f)·a + f, b the reversed reading.
struct BlendProcessor
{
    // Points at the scratch of the current piece, so it starts again at 0 with each piece.
    ValueCursor reversed;

    template <class Vec>
    Vec Block(Vec f, Vec a)
    {
        // Amount 0 leaves the forward reading and amount 1 gives the reversed one.
        return VMulAdd(reversed.TakeBlock<Vec>() - f, a, f);
    }
    float Element(float f, float a) { return MulAdd(reversed.TakeElement() - f, a, f); }
};

/// The mix of ReversedAM: v·(1 − a + a·r), r the reversed reading.
struct ReversedAMProcessor2
{
    ValueCursor reversed;

    template <class Vec>
    Vec Block(Vec v, Vec a)
    {
        const Vec r = reversed.TakeBlock<Vec>();
        // The inner step is v − r·v and the outer one subtracts a times that from v. With v = 0.8
        // and r = 0.5, amount 1 gives 0.4 and amount 0.5 gives 0.6; the unfused form below
        // computes the same expression.
        if constexpr (kFusesMultiplyAdd)
            return Fused(-a, Fused(-r, v, v), v);
        return ((r * v) - v) * a + v;
    }
    float Element(float v, float a)
    {
        const float r = reversed.TakeElement();
        if constexpr (kFusesMultiplyAdd)
            return __builtin_fmaf(-a, __builtin_fmaf(-r, v, v), v);
        return ((r * v) - v) * a + v;
    }
};

// Gives only the position of the second reading, shifted by the amount; the multiplication by the
// first reading happens in the kernel.
struct SelfAMProcessor
{
    template <class Vec>
    Vec Block(Vec p, Vec a)
    {
        return a + p;
    }
    float Element(float p, float a) { return a + p; }
};

/// max(1 − p, 0) for every position: where the same instant reads in the reversed cycle.
void GetReversedPositions(float* reversed, const float* positions, int count)
{
    for (int j = 0; j < count; ++j)
        reversed[j] = Max(1.0f - positions[j], 0.0f);
}

/// Runs a mix processor (value, amount) over a piece of out in place, from sample start.
template <class Processor>
void MixPiece(Processor processor, float* out, const float* amounts, int amountShift, int start, int length)
{
    // out is moved on to the piece, while amounts stays whole and gets start separately, so that
    // amountShift is applied to indices of the full run.
    MVectorize2Sto1<float, 16, Processor, float, float>(processor, out + start, out + start, amounts, start,
                                                        amountShift, length);
}

/// The feedback position of Recurse1 and Recurse2: the value mapped onto one cycle, clamped.
[[gnu::always_inline]] inline float GetFeedbackPosition(float v)
{
    // −1, 0 and 1 map to 0, 0.5 and 1. Values beyond ±1 stop at the ends of the cycle instead of
    // wrapping round.
    return Max(Min(MulAdd(v, 0.5f, 0.5f), 1.0f), 0.0f);
}

// Feeds the reading back as a position kStages times, then blends the last reading with the first
// by the amount. kStages must be at least 1, since the blend reads scratch2, which only a stage
// fills.
template <int kStages>
void Recurse(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
             const float* amounts, int amountShift, int count, char cubic)
{
    if (count <= 0)
        return;
    ReadTable(interpolator, out, positions, count, cubic != 0);
    ForEachPiece(count, [&](int start, int length, float* scratch1, float* scratch2) {
        // The first stage feeds on the plain reading in out; later ones feed on the previous stage
        // in scratch2.
        const float* values = out + start;
        for (int stage = 0; stage < kStages; ++stage) {
            for (int j = 0; j < length; ++j)
                scratch1[j] = GetFeedbackPosition(values[j]);
            // Positions and results use different buffers, and out is left alone until the blend,
            // which still needs the plain reading.
            ReadTable(interpolator, scratch2, scratch1, length, cubic != 0);
            values = scratch2;
        }
        for (int j = 0; j < length; ++j) {
            const float v = out[start + j];
            // Amount 0 keeps the plain reading and amount 1 gives the last fed-back one.
            out[start + j] = MulAdd(scratch2[j] - v, GetAmount(amounts, amountShift, start + j), v);
        }
    });
}

/// The synced feedback: out = W(G(out)) kStages times, G(v) = (clamp(v) + 1)·(factor·a² + 0.5).
template <int kStages>
void RecurseSynced(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                   const float* amounts, int amountShift, int count, char cubic, float factor)
{
    if (count <= 0)
        return;
    ReadTable(interpolator, out, positions, count, cubic != 0);
    for (int stage = 0; stage < kStages; ++stage) {
        for (int i = 0; i < count; ++i) {
            const float a = GetAmount(amounts, amountShift, i);
            // At amount 0 the scale is 0.5, which maps [−1, 1] onto one cycle. At amount 1 a
            // factor of 8 gives 8.5, so the value sweeps up to 17 cycles; a factor of 2 gives 2.5
            // and up to 5 cycles.
            const float scale = MulAdd(a * a, factor, 0.5f);
            // The clamp keeps v + 1 within 0 to 2, so the position is never negative and its reach
            // depends only on the scale.
            const float v = Max(Min(out[i], 1.0f), -1.0f);
            if constexpr (kFusesMultiplyAdd)
                out[i] = __builtin_fmaf(v, scale, scale);
            else
                out[i] = (v + 1.0f) * scale;
        }
        // Replaces the positions just written with samples, which the next stage feeds on. There
        // is no blend with the first reading, so amount 0 still returns a fed-back sample, unlike
        // Recurse.
        ReadTable(interpolator, out, out, count, cubic != 0);
    }
}

} // namespace

// The body does not mention kBuild: the helpers it uses are those of the build this unit is being
// compiled for, and the instantiations at the end tie the two together through kThisBuild.
template <MKernelBuild kBuild>
void MOscTransform_PWM(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                       const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<PulseWidthProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_PWMSmooth(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                             const float* amounts, int amountShift, int count, char cubic)
{
    // The upper clamp is left off here, while the mirrored variant turns it on.
    TransformPositions<SmoothWarp<false>>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_PWMPadded(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                             const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<PWMPaddedProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_MirrorPWM(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                             const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<MirrorPWMProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_MirrorDouble(const MOscillatorInterpolator& interpolator, float* out,
                                const float* positions, const float* amounts, int amountShift, int count,
                                char cubic)
{
    TransformPositions<MirrorDoubleProcessor>(interpolator, out, positions, amounts, amountShift, count,
                                              cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_MirrorSmooth(const MOscillatorInterpolator& interpolator, float* out,
                                const float* positions, const float* amounts, int amountShift, int count,
                                char cubic)
{
    TransformPositions<MirrorSmoothProcessor>(interpolator, out, positions, amounts, amountShift, count,
                                              cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_Sync(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                        const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<SyncProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_ASync(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                         const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<ASyncProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_SyncWindow(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                              const float* amounts, int amountShift, int count, char cubic)
{
    // The false selects the window that is flat over the middle half; the full variants pass true
    // and get the single raised cosine.
    TransformSyncWindowed<SyncProcessor, false>(interpolator, out, positions, amounts, amountShift, count,
                                                cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_SyncWindowFull(const MOscillatorInterpolator& interpolator, float* out,
                                  const float* positions, const float* amounts, int amountShift, int count,
                                  char cubic)
{
    TransformSyncWindowed<SyncProcessor, true>(interpolator, out, positions, amounts, amountShift, count,
                                               cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_ASyncWindow(const MOscillatorInterpolator& interpolator, float* out,
                               const float* positions, const float* amounts, int amountShift, int count,
                               char cubic)
{
    // Only the position mapping differs from the Sync version; the window still follows the
    // original positions.
    TransformSyncWindowed<ASyncProcessor, false>(interpolator, out, positions, amounts, amountShift, count,
                                                 cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_ASyncWindowFull(const MOscillatorInterpolator& interpolator, float* out,
                                   const float* positions, const float* amounts, int amountShift, int count,
                                   char cubic)
{
    TransformSyncWindowed<ASyncProcessor, true>(interpolator, out, positions, amounts, amountShift, count,
                                                cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_SyncAM(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                          const float* amounts, int amountShift, int count, char cubic)
{
    // Checked here because this kernel drives the table read and the frame itself instead of going
    // through TransformPositions.
    if (count <= 0)
        return;
    ReadTable(interpolator, out, positions, count, cubic != 0);
    // The values come from out and the sine from positions, which is read after out has been
    // filled; the two must therefore be separate arrays.
    SyncAMProcessor processor{{out}};
    MVectorize2Sto1<float, 16, SyncAMProcessor, float, float>(processor, out, positions, amounts, 0,
                                                              amountShift, count);
}

template <MKernelBuild kBuild>
void MOscTransform_Phase(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                         const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<PhaseProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_Reverse(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                           const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<ReverseProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_ReverseBlend(const MOscillatorInterpolator& interpolator, float* out,
                                const float* positions, const float* amounts, int amountShift, int count,
                                char cubic)
{
    ForEachPiece(count, [&](int start, int length, float* reversedPositions, float* reversed) {
        // Computed into scratch before out is written, because the forward reading below may
        // replace the positions if both are one array.
        GetReversedPositions(reversedPositions, positions + start, length);
        ReadTable(interpolator, out + start, positions + start, length, cubic != 0);
        ReadTable(interpolator, reversed, reversedPositions, length, cubic != 0);
        MixPiece(BlendProcessor{{reversed}}, out, amounts, amountShift, start, length);
    });
}

template <MKernelBuild kBuild>
void MOscTransform_Invert(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                          const float* amounts, int amountShift, int count, char cubic)
{
    // Flips the sign where the position lies past the amount: with a = 0.5 the first half of the
    // period keeps its sign and the second half is negated.
    ReshapeValuesOneByOne(interpolator, out, positions, amounts, amountShift, count, cubic,
                          [](float v, float p, float a) { return a >= p ? v : -v; });
}

template <MKernelBuild kBuild>
void MOscTransform_InvertVertical(const MOscillatorInterpolator& interpolator, float* out,
                                  const float* positions, const float* amounts, int amountShift, int count,
                                  char cubic)
{
    ReshapeValues<InvertVerticalProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_Maximize(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                            const float* amounts, int amountShift, int count, char cubic)
{
    ReshapeValuesOneByOne(interpolator, out, positions, amounts, amountShift, count, cubic,
                          [](float v, float, float a) {
                              // Amounts 0 to 1 become a floor of −1 to 1. With a = 0.75 the floor
                              // is 0.5, so 0.2 is raised to 0.5 and 0.8 stays.
                              const float level = (a + a) - 1.0f;
                              return level > v ? level : v;
                          });
}

template <MKernelBuild kBuild>
void MOscTransform_ZeroUnder(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                             const float* amounts, int amountShift, int count, char cubic)
{
    // The amount is a threshold on the magnitude: with a = 0.3, 0.2 becomes 0 while −0.5 and 0.3
    // itself are kept.
    ReshapeValuesOneByOne(interpolator, out, positions, amounts, amountShift, count, cubic,
                          [](float v, float, float a) { return std::fabs(v) >= a ? v : 0.0f; });
}

template <MKernelBuild kBuild>
void MOscTransform_Power(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                         const float* amounts, int amountShift, int count, char cubic)
{
    ReshapeValues<PowerProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_Quantize(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                            const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<QuantizeProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_Bend(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                        const float* amounts, int amountShift, int count, char cubic)
{
    TransformPositions<BendProcessor>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_SelfAM(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                          const float* amounts, int amountShift, int count, char cubic)
{
    ForEachPiece(count, [&](int start, int length, float* shifted, float* second) {
        SelfAMProcessor processor;
        // The shifted positions are made first, while positions is certainly still intact, and
        // sums above 1 are wrapped by the second table read.
        MVectorize2Sto1<float, 16, SelfAMProcessor, float, float>(processor, shifted, positions + start,
                                                                  amounts, start, amountShift, length);
        ReadTable(interpolator, out + start, positions + start, length, cubic != 0);
        ReadTable(interpolator, second, shifted, length, cubic != 0);
        // The two readings are multiplied sample by sample; at amount 0 both come from the same
        // position, so the result is the square of the reading.
        for (int j = 0; j < length; ++j)
            out[start + j] *= second[j];
    });
}

template <MKernelBuild kBuild>
void MOscTransform_ReversedAM(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                              const float* amounts, int amountShift, int count, char cubic)
{
    ForEachPiece(count, [&](int start, int length, float* reversedPositions, float* reversed) {
        GetReversedPositions(reversedPositions, positions + start, length);
        ReadTable(interpolator, out + start, positions + start, length, cubic != 0);
        ReadTable(interpolator, reversed, reversedPositions, length, cubic != 0);
        // Same steps as ReverseBlend, but the reversed reading modulates the forward one instead
        // of replacing it: amount 1 gives their plain product.
        MixPiece(ReversedAMProcessor2{{reversed}}, out, amounts, amountShift, start, length);
    });
}

template <MKernelBuild kBuild>
void MOscTransform_Recurse1(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                            const float* amounts, int amountShift, int count, char cubic)
{
    Recurse<1>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_Recurse2(const MOscillatorInterpolator& interpolator, float* out, const float* positions,
                            const float* amounts, int amountShift, int count, char cubic)
{
    Recurse<2>(interpolator, out, positions, amounts, amountShift, count, cubic);
}

template <MKernelBuild kBuild>
void MOscTransform_RecurseSynced1(const MOscillatorInterpolator& interpolator, float* out,
                                  const float* positions, const float* amounts, int amountShift, int count,
                                  char cubic)
{
    // With factor 8 the scale runs from 0.5 to 8.5 over the amount range.
    RecurseSynced<1>(interpolator, out, positions, amounts, amountShift, count, cubic, 8.0f);
}

template <MKernelBuild kBuild>
void MOscTransform_RecurseSynced2(const MOscillatorInterpolator& interpolator, float* out,
                                  const float* positions, const float* amounts, int amountShift, int count,
                                  char cubic)
{
    // The same scale is used in both stages; factor 2 limits it to 2.5, where the single-stage
    // kernel reaches 8.5.
    RecurseSynced<2>(interpolator, out, positions, amounts, amountShift, count, cubic, 2.0f);
}

// The template bodies are visible only in this unit, so these lines are what emits them for the
// build being compiled. The pointer table refers to each kernel in all three builds, so a kernel
// without its line here would leave an unresolved symbol at link time. The shared type
// MOscTransformKernel also makes the compiler reject a definition whose parameters differ.
template MOscTransformKernel MOscTransform_PWM<kThisBuild>;
template MOscTransformKernel MOscTransform_PWMSmooth<kThisBuild>;
template MOscTransformKernel MOscTransform_PWMPadded<kThisBuild>;
template MOscTransformKernel MOscTransform_MirrorPWM<kThisBuild>;
template MOscTransformKernel MOscTransform_MirrorDouble<kThisBuild>;
template MOscTransformKernel MOscTransform_MirrorSmooth<kThisBuild>;
template MOscTransformKernel MOscTransform_Sync<kThisBuild>;
template MOscTransformKernel MOscTransform_ASync<kThisBuild>;
template MOscTransformKernel MOscTransform_SyncWindow<kThisBuild>;
template MOscTransformKernel MOscTransform_SyncWindowFull<kThisBuild>;
template MOscTransformKernel MOscTransform_ASyncWindow<kThisBuild>;
template MOscTransformKernel MOscTransform_ASyncWindowFull<kThisBuild>;
template MOscTransformKernel MOscTransform_SyncAM<kThisBuild>;
template MOscTransformKernel MOscTransform_Phase<kThisBuild>;
template MOscTransformKernel MOscTransform_Reverse<kThisBuild>;
template MOscTransformKernel MOscTransform_ReverseBlend<kThisBuild>;
template MOscTransformKernel MOscTransform_Invert<kThisBuild>;
template MOscTransformKernel MOscTransform_InvertVertical<kThisBuild>;
template MOscTransformKernel MOscTransform_Maximize<kThisBuild>;
template MOscTransformKernel MOscTransform_ZeroUnder<kThisBuild>;
template MOscTransformKernel MOscTransform_Power<kThisBuild>;
template MOscTransformKernel MOscTransform_Quantize<kThisBuild>;
template MOscTransformKernel MOscTransform_Bend<kThisBuild>;
template MOscTransformKernel MOscTransform_SelfAM<kThisBuild>;
template MOscTransformKernel MOscTransform_ReversedAM<kThisBuild>;
template MOscTransformKernel MOscTransform_Recurse1<kThisBuild>;
template MOscTransformKernel MOscTransform_Recurse2<kThisBuild>;
template MOscTransformKernel MOscTransform_RecurseSynced1<kThisBuild>;
template MOscTransformKernel MOscTransform_RecurseSynced2<kThisBuild>;
