// Compiled once per build. The polynomial curves are plain loops left to the vectoriser; the
// exponential curves run blocks through the vector power in the wider builds and the library's
// power in the baseline and in every build's single elements.
#include "kernels/MInterpolation.h"

#include "kernels/MVecMath.h"
#include "kernels/detail/PositionLoops.h"

#include <cmath>

using namespace VANTREEL_KERNEL_NAMESPACE;
using namespace MInterpolation;

namespace {

// ---- Polynomials ----

/// The quadratic in T: the float kernels round the coefficients (and positions) to float.
template <class T>
struct QuadraticValue
{
    // Held in T so that the conversion from the record's doubles happens once, at construction,
    // and not for each position.
    T c2, c1, c0;

    // Copies the coefficients and keeps no reference to the curve, so the functor can be passed by
    // value into the loops below. With T = float the rounding here already limits the result's
    // precision, before any position is seen.
    explicit QuadraticValue(const Quadratic& curve)
        : c2(static_cast<T>(curve.C2)), c1(static_cast<T>(curve.C1)), c0(static_cast<T>(curve.C0))
    {}
    // Horner form: two multiply-adds and no separate square. With c2 = 2, c1 = 3, c0 = 1 and x = 2
    // it gives (2·2 + 3)·2 + 1 = 15. The parameter is a T, so in the float kernels the position is
    // a float by the time it arrives and no step widens to double.
    [[gnu::always_inline]] T operator()(T x) const { return MulAdd(MulAdd(c2, x, c1), x, c0); }
};

// Works in double for the float kernels too; their rounding happens in EvaluateRun or EvaluateAt
// when the result is stored.
[[gnu::always_inline]] inline double GetCubic(const Cubic& curve, double x)
{
    // Nested from the highest power down: with C3 = 1, C2 = 2, C1 = 3, C0 = 4 and x = 2 the steps
    // are 4, 11 and 26. The argument order of MulAdd matters, since the third is the term added to
    // the product of the first two.
    return MulAdd(MulAdd(MulAdd(curve.C3, x, curve.C2), x, curve.C1), x, curve.C0);
}

/// The fourth-order polynomial at u = x + Offset: (C1·u + C0) + u²·(C3·u + C2 + C4·u²).
[[gnu::always_inline]] inline double GetFourthOrderAt(const FourthOrder& curve, double u)
{
    // The square is shared by both products below. Splitting the sum around it lets the pair C1,
    // C0 and the pair C3, C2 be evaluated independently, a shorter dependency chain than a plain
    // Horner nest.
    const double q = u * u;
    // With every coefficient 1 and u = 2: q = 4, the inner pair gives 3, adding C4·q gives 7, and
    // 4·7 plus the low pair's 3 gives 31 = 16 + 8 + 4 + 2 + 1. The caller has already added Offset
    // to u; it is not read here.
    return MulAdd(q, MulAdd(curve.C4, q, MulAdd(curve.C3, u, curve.C2)), MulAdd(curve.C1, u, curve.C0));
}

/// The half a position takes: First below Split, Second from it on. Chosen field by field, so
/// the wider builds select lanes instead of branching.
[[gnu::always_inline]] inline double GetDoubleFourthOrder(const DoubleFourthOrder& curve, double x)
{
    // A position equal to Split belongs to Second. A NaN position compares false and so takes
    // Second as well, where it stays NaN through the polynomial.
    const bool first = x < curve.Split;
    // Takes both values as plain doubles, so both halves are read whichever one is chosen. That
    // leaves no conditional load, which would stand in the way of turning the choice into a lane
    // select.
    const auto pick = [first](double a, double b) { return first ? a : b; };
    // The initialisers are positional and must follow the member order of FourthOrder: Offset, C4,
    // C3, C2, C1, C0. All six are doubles, so a swapped pair would still compile and give a wrong
    // curve.
    const FourthOrder half{
        pick(curve.First.Offset, curve.Second.Offset), pick(curve.First.C4, curve.Second.C4),
        pick(curve.First.C3, curve.Second.C3),         pick(curve.First.C2, curve.Second.C2),
        pick(curve.First.C1, curve.Second.C1),         pick(curve.First.C0, curve.Second.C0)};
    // The offset is added here, per position, because the two halves can have different ones; the
    // single fourth-order runs can fold theirs into the start instead.
    return GetFourthOrderAt(half, x + half.Offset);
}

/// The Bézier curve at the parameter of x; a negative radicand counts as 0.
[[gnu::always_inline]] inline double GetBezier(const BezierQuadratic& curve, double x)
{
    // Linear in x, so it can fall below 0 for positions outside the piece or, through rounding,
    // right at its end.
    const double radicand = MulAdd(curve.RootSlope, x, curve.RootBase);
    // The clamp keeps the square root from returning NaN; since a NaN radicand also fails the
    // test, it becomes 0 and t is ParamOffset. With RootSlope = 4, RootBase = 1, ParamScale = 0.5
    // and ParamOffset = −0.5, x = 2 gives √9 = 3 and t = 1, while x = −1 gives a radicand of −3,
    // counted as 0, and t = −0.5.
    const double t = MulAdd(std::sqrt(radicand > 0 ? radicand : 0.0), curve.ParamScale, curve.ParamOffset);
    // The coefficients here apply to the parameter t, not to x.
    return MulAdd(MulAdd(curve.C2, t, curve.C1), t, curve.C0);
}

/// out[i] = T(value(x)) at the run positions start + i·step in double.
template <class T, class Value>
[[gnu::always_inline]] inline void EvaluateRun(T* out, double start, double step, int count, Value value)
{
    // Each position is derived from i and not from the previous position, so rounding errors do
    // not build up along the run and the iterations stay independent for the vectoriser. The cast
    // on the store is where a float kernel rounds.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<T>(value(GetRunPosition(start, step, i)));
}

/// out[i] = T(value(positions[i] in double)); out may be positions.
template <class T, class Value>
[[gnu::always_inline]] inline void EvaluateAt(T* out, const T* positions, int count, Value value)
{
    // Element i is read before it is written and no other element is touched, which is what makes
    // out == positions work. A shifted overlap does not: with out = positions + 1, the second
    // iteration would read the first one's result as its position.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<T>(value(static_cast<double>(positions[i])));
}

// ---- Exponential curves ----

template <class T>
[[gnu::always_inline]] inline T Power(T b, T y)
{
    // Decided at compile time, so a float instantiation calls powf and stays in single precision
    // instead of going through double.
    if constexpr (std::is_same_v<T, float>)
        return powf(b, y);
    else
        return pow(b, y);
}

/// max(1 − v, 0), a NaN v (the power of a position before the start) counting as 1: such
/// positions take the end value in every build.
template <class T>
[[gnu::always_inline]] inline T GetRemainder(T v)
{
    // The power of a finite negative base with a non-integer exponent is NaN, and the subtraction
    // carries it into w for the test below to catch.
    const T w = T(1) - v;
    // The comparison has to be this way round: NaN > 0 is false and selects 0, whereas w < 0 ? 0 :
    // w would let the NaN through. The clamp also keeps a negative base out of the outer power: s
    // = 2 with an inner power of 2 gives v = 4 and w = −3, which becomes 0.
    return w > T(0) ? w : T(0);
}

/// Base + Span·(1 − max(1 − s^P, 0)^Q), s = (x + Offset)·Scale, in T; the record's fields are
/// rounded to T once per call.
template <class T>
struct MInterpolation_Exponential_Processor
{
    // All six are T, so with T = float the whole formula, both powers included, is computed in
    // float.
    T offset, scale, base, span, innerPower, outerPower;

    explicit MInterpolation_Exponential_Processor(const Exponential& curve)
        : offset(static_cast<T>(curve.Offset)), scale(static_cast<T>(curve.Scale)),
          base(static_cast<T>(curve.Base)), span(static_cast<T>(curve.Span)),
          innerPower(static_cast<T>(curve.InnerPower)), outerPower(static_cast<T>(curve.OuterPower))
    {}

    // Raises each lane of b to the same scalar exponent. Static because it needs none of the
    // fields; the exponent is passed in so that one function serves both the inner and the outer
    // power.
    template <class Vec>
    [[gnu::always_inline]] static Vec BlockPower(Vec b, T y)
    {
        // Without the wider blocks each lane goes through Power, the same function Element uses,
        // so there a position gets the same power whether it falls in a block or is handled
        // singly.
        if constexpr (kHas256BitBlocks)
            return MVec_Pow(b, Splat<Vec>(y));
        else
            return ForEachLane(b, [y](T lane) { return Power(lane, y); });
    }

    // The lane-wise counterpart of Element. A change to the formula must be made in both, or
    // neighbouring outputs of one call would follow different curves.
    template <class Vec>
    [[gnu::always_inline]] Vec Block(Vec x)
    {
        const Vec s = (x + offset) * scale;
        const Vec w = T(1) - BlockPower(s, innerPower);
        // The vector form of GetRemainder: Vec{} is all zeros, and lanes where w is negative or
        // NaN fail the comparison and take 0 before the outer power sees them.
        const Vec r = BlockPower(Select(w > 0, w, Vec{}), outerPower);
        return VMulAdd(T(1) - r, Splat<Vec>(span), Splat<Vec>(base));
    }
    // With Offset = −10, Scale = 0.25, Base = 1, Span = 4 and both powers 2, x = 12 gives s = 0.5,
    // an inner power of 0.25, a remainder of 0.75, r = 0.5625 and 1 + 4·0.4375 = 2.75. At x = 10
    // the remainder is 1 and the result is Base; from x = 14 on it is 0 and the result is Base +
    // Span = 5.
    [[gnu::always_inline]] T Element(T x)
    {
        const T s = (x + offset) * scale;
        const T r = Power(GetRemainder(Power(s, innerPower)), outerPower);
        return MulAdd(T(1) - r, span, base);
    }
};

// Shared by the four single-curve exponential kernels. The run kernels pass the same array as out
// and positions, so the evaluation has to keep working in place.
template <class T>
void GetExponential(const Exponential& curve, T* out, const T* positions, int count)
{
    MInterpolation_Exponential_Processor<T> processor(curve);
    MVectorize1to1<T, 16, MInterpolation_Exponential_Processor<T>, T, T>(processor, out, positions, count);
}

/// A two-halved curve at x in double, the library's power in every build.
[[gnu::always_inline]] inline double GetDoubleExponential(const DoubleExponential& curve, double x)
{
    // Binds a reference to one half instead of picking field by field as GetDoubleFourthOrder
    // does. The boundary rule is the same: x == Split, like NaN, goes to Second.
    const Exponential& half = x < curve.Split ? curve.First : curve.Second;
    const double s = (x + half.Offset) * half.Scale;
    // Same clamp as in the single curve, here on doubles: past the end of the half, or where the
    // inner power is NaN, the remainder is 0 and, for a positive OuterPower, the result is Base +
    // Span of the chosen half.
    const double r = pow(GetRemainder(pow(s, half.InnerPower)), half.OuterPower);
    return MulAdd(1 - r, half.Span, half.Base);
}

} // namespace

// ---- Quadratic ----

template <MKernelBuild kBuild>
void MInterpolation_Quadratic_GetIncreasing_Float(const Quadratic& curve, float* out, double start,
                                                  double step, int count)
{
    // start and step stay double up to the loop helper; the functor's float parameter is what
    // makes this kernel evaluate in float.
    ForEachRunPosition(out, start, step, count, QuadraticValue<float>(curve));
}

template <MKernelBuild kBuild>
void MInterpolation_Quadratic_GetIncreasing_Double(const Quadratic& curve, double* out, double start,
                                                   double step, int count)
{
    ForEachRunPosition(out, start, step, count, QuadraticValue<double>(curve));
}

template <MKernelBuild kBuild>
void MInterpolation_Quadratic_GetByIndices_Float(const Quadratic& curve, float* out, const float* positions,
                                                 int count)
{
    // Unlike the other polynomial float kernels, the positions are not widened to double before
    // the curve is evaluated.
    ForEachPosition(out, positions, count, QuadraticValue<float>(curve));
}

template <MKernelBuild kBuild>
void MInterpolation_Quadratic_GetByIndices_Double(const Quadratic& curve, double* out,
                                                  const double* positions, int count)
{
    ForEachPosition(out, positions, count, QuadraticValue<double>(curve));
}

// ---- Bézier ----

template <MKernelBuild kBuild>
void MInterpolation_BezierQuadratic_GetIncreasing_Float(const BezierQuadratic& curve, float* out,
                                                        double start, double step, int count)
{
    // The lambda captures the curve by reference, which is enough because it is used up within
    // this call. Its double result is rounded to float inside EvaluateRun.
    EvaluateRun(out, start, step, count, [&curve](double x) { return GetBezier(curve, x); });
}

template <MKernelBuild kBuild>
void MInterpolation_BezierQuadratic_GetIncreasing_Double(const BezierQuadratic& curve, double* out,
                                                         double start, double step, int count)
{
    EvaluateRun(out, start, step, count, [&curve](double x) { return GetBezier(curve, x); });
}

template <MKernelBuild kBuild>
void MInterpolation_BezierQuadratic_GetByIndices_Float(const BezierQuadratic& curve, float* out,
                                                       const float* positions, int count)
{
    EvaluateAt(out, positions, count, [&curve](double x) { return GetBezier(curve, x); });
}

template <MKernelBuild kBuild>
void MInterpolation_BezierQuadratic_GetByIndices_Double(const BezierQuadratic& curve, double* out,
                                                        const double* positions, int count)
{
    EvaluateAt(out, positions, count, [&curve](double x) { return GetBezier(curve, x); });
}

// ---- Cubic ----

template <MKernelBuild kBuild>
void MInterpolation_Cubic_GetIncreasing_Float(const Cubic& curve, float* out, double start, double step,
                                              int count)
{
    EvaluateRun(out, start, step, count, [&curve](double x) { return GetCubic(curve, x); });
}

template <MKernelBuild kBuild>
void MInterpolation_Cubic_GetIncreasing_Double(const Cubic& curve, double* out, double start, double step,
                                               int count)
{
    EvaluateRun(out, start, step, count, [&curve](double x) { return GetCubic(curve, x); });
}

template <MKernelBuild kBuild>
void MInterpolation_Cubic_GetByIndices_Float(const Cubic& curve, float* out, const float* positions,
                                             int count)
{
    EvaluateAt(out, positions, count, [&curve](double x) { return GetCubic(curve, x); });
}

template <MKernelBuild kBuild>
void MInterpolation_Cubic_GetByIndices_Double(const Cubic& curve, double* out, const double* positions,
                                              int count)
{
    EvaluateAt(out, positions, count, [&curve](double x) { return GetCubic(curve, x); });
}

// ---- Fourth order: a run adds the offset to its start once ----

template <MKernelBuild kBuild>
void MInterpolation_FourthOrder_GetIncreasing_Float(const FourthOrder& curve, float* out, double start,
                                                    double step, int count)
{
    // The lambda receives u, not x, so it must not add Offset again. With start = 100, Offset =
    // −96 and step = 2 the run evaluates u = 4, 6, 8 and so on.
    EvaluateRun(out, start + curve.Offset, step, count,
                [&curve](double u) { return GetFourthOrderAt(curve, u); });
}

template <MKernelBuild kBuild>
void MInterpolation_FourthOrder_GetIncreasing_Double(const FourthOrder& curve, double* out, double start,
                                                     double step, int count)
{
    EvaluateRun(out, start + curve.Offset, step, count,
                [&curve](double u) { return GetFourthOrderAt(curve, u); });
}

template <MKernelBuild kBuild>
void MInterpolation_FourthOrder_GetByIndices_Float(const FourthOrder& curve, float* out,
                                                   const float* positions, int count)
{
    // Here each position needs its own addition. EvaluateAt has already widened x, so the sum with
    // Offset is formed in double even for float positions.
    EvaluateAt(out, positions, count,
               [&curve](double x) { return GetFourthOrderAt(curve, x + curve.Offset); });
}

template <MKernelBuild kBuild>
void MInterpolation_FourthOrder_GetByIndices_Double(const FourthOrder& curve, double* out,
                                                    const double* positions, int count)
{
    EvaluateAt(out, positions, count,
               [&curve](double x) { return GetFourthOrderAt(curve, x + curve.Offset); });
}

template <MKernelBuild kBuild>
void MInterpolation_DoubleFourthOrder_GetByIndices_Float(const DoubleFourthOrder& curve, float* out,
                                                         const float* positions, int count)
{
    // The offset stays inside GetDoubleFourthOrder, since which one applies is not known until x
    // has been compared with Split.
    EvaluateAt(out, positions, count, [&curve](double x) { return GetDoubleFourthOrder(curve, x); });
}

template <MKernelBuild kBuild>
void MInterpolation_DoubleFourthOrder_GetByIndices_Double(const DoubleFourthOrder& curve, double* out,
                                                          const double* positions, int count)
{
    EvaluateAt(out, positions, count, [&curve](double x) { return GetDoubleFourthOrder(curve, x); });
}

// ---- Exponential: a run writes its positions into out and evaluates them in place ----

template <MKernelBuild kBuild>
void MInterpolation_Exponential_GetIncreasing_Float(const Exponential& curve, float* out, double start,
                                                    double step, int count)
{
    // Must come first: out serves as the position array for the next call, which saves a scratch
    // buffer. As out holds floats, the positions are rounded to float before the curve sees them.
    FillPositions(out, count, start, step);
    GetExponential(curve, out, out, count);
}

template <MKernelBuild kBuild>
void MInterpolation_Exponential_GetIncreasing_Double(const Exponential& curve, double* out, double start,
                                                     double step, int count)
{
    FillPositions(out, count, start, step);
    GetExponential(curve, out, out, count);
}

template <MKernelBuild kBuild>
void MInterpolation_Exponential_GetByIndices_Float(const Exponential& curve, float* out,
                                                   const float* positions, int count)
{
    GetExponential(curve, out, positions, count);
}

template <MKernelBuild kBuild>
void MInterpolation_Exponential_GetByIndices_Double(const Exponential& curve, double* out,
                                                    const double* positions, int count)
{
    GetExponential(curve, out, positions, count);
}

template <MKernelBuild kBuild>
void MInterpolation_DoubleExponential_GetByIndices_Float(const DoubleExponential& curve, float* out,
                                                         const float* positions, int count)
{
    // Goes through EvaluateAt and not GetExponential, so float positions are widened and both
    // powers are taken in double, unlike the single exponential float kernel, which works in float
    // throughout.
    EvaluateAt(out, positions, count, [&curve](double x) { return GetDoubleExponential(curve, x); });
}

template <MKernelBuild kBuild>
void MInterpolation_DoubleExponential_GetByIndices_Double(const DoubleExponential& curve, double* out,
                                                          const double* positions, int count)
{
    EvaluateAt(out, positions, count, [&curve](double x) { return GetDoubleExponential(curve, x); });
}

// The template bodies live in this source file, so these explicit instantiations are what give
// other sources a definition to link to. Each compilation emits the kernels for its own
// kThisBuild. The alias before the name must match the definition's signature exactly, or the line
// does not compile; a new kernel needs its own line here.
template MInterpolation_Quadratic_GetIncreasing_FloatKernel
    MInterpolation_Quadratic_GetIncreasing_Float<kThisBuild>;
template MInterpolation_Quadratic_GetIncreasing_DoubleKernel
    MInterpolation_Quadratic_GetIncreasing_Double<kThisBuild>;
template MInterpolation_Quadratic_GetByIndices_FloatKernel
    MInterpolation_Quadratic_GetByIndices_Float<kThisBuild>;
template MInterpolation_Quadratic_GetByIndices_DoubleKernel
    MInterpolation_Quadratic_GetByIndices_Double<kThisBuild>;
template MInterpolation_BezierQuadratic_GetIncreasing_FloatKernel
    MInterpolation_BezierQuadratic_GetIncreasing_Float<kThisBuild>;
template MInterpolation_BezierQuadratic_GetIncreasing_DoubleKernel
    MInterpolation_BezierQuadratic_GetIncreasing_Double<kThisBuild>;
template MInterpolation_BezierQuadratic_GetByIndices_FloatKernel
    MInterpolation_BezierQuadratic_GetByIndices_Float<kThisBuild>;
template MInterpolation_BezierQuadratic_GetByIndices_DoubleKernel
    MInterpolation_BezierQuadratic_GetByIndices_Double<kThisBuild>;
template MInterpolation_Cubic_GetIncreasing_FloatKernel MInterpolation_Cubic_GetIncreasing_Float<kThisBuild>;
template MInterpolation_Cubic_GetIncreasing_DoubleKernel
    MInterpolation_Cubic_GetIncreasing_Double<kThisBuild>;
template MInterpolation_Cubic_GetByIndices_FloatKernel MInterpolation_Cubic_GetByIndices_Float<kThisBuild>;
template MInterpolation_Cubic_GetByIndices_DoubleKernel MInterpolation_Cubic_GetByIndices_Double<kThisBuild>;
template MInterpolation_FourthOrder_GetIncreasing_FloatKernel
    MInterpolation_FourthOrder_GetIncreasing_Float<kThisBuild>;
template MInterpolation_FourthOrder_GetIncreasing_DoubleKernel
    MInterpolation_FourthOrder_GetIncreasing_Double<kThisBuild>;
template MInterpolation_FourthOrder_GetByIndices_FloatKernel
    MInterpolation_FourthOrder_GetByIndices_Float<kThisBuild>;
template MInterpolation_FourthOrder_GetByIndices_DoubleKernel
    MInterpolation_FourthOrder_GetByIndices_Double<kThisBuild>;
// The two-halved curves have position-array kernels and no run kernels, so there are two
// instantiations for this curve instead of four.
template MInterpolation_DoubleFourthOrder_GetByIndices_FloatKernel
    MInterpolation_DoubleFourthOrder_GetByIndices_Float<kThisBuild>;
template MInterpolation_DoubleFourthOrder_GetByIndices_DoubleKernel
    MInterpolation_DoubleFourthOrder_GetByIndices_Double<kThisBuild>;
template MInterpolation_Exponential_GetIncreasing_FloatKernel
    MInterpolation_Exponential_GetIncreasing_Float<kThisBuild>;
template MInterpolation_Exponential_GetIncreasing_DoubleKernel
    MInterpolation_Exponential_GetIncreasing_Double<kThisBuild>;
template MInterpolation_Exponential_GetByIndices_FloatKernel
    MInterpolation_Exponential_GetByIndices_Float<kThisBuild>;
template MInterpolation_Exponential_GetByIndices_DoubleKernel
    MInterpolation_Exponential_GetByIndices_Double<kThisBuild>;
template MInterpolation_DoubleExponential_GetByIndices_FloatKernel
    MInterpolation_DoubleExponential_GetByIndices_Float<kThisBuild>;
template MInterpolation_DoubleExponential_GetByIndices_DoubleKernel
    MInterpolation_DoubleExponential_GetByIndices_Double<kThisBuild>;
