/*
 * Builds the curve pieces of an envelope and evaluates them singly or in runs. Each constructor
 * turns the segment's end points and shape values into coefficients once, so evaluation needs
 * neither point again. One family keeps them in the numbered parameters of Data, which a Kind
 * struct reads for single values and hands to its kernels for runs. The other keeps a curve
 * record, and the overloads of CurveIncreasing and CurveIndices pick the kernel by the record's
 * type. The meaning of each parameter is an agreement between constructor, Value and kernels, so
 * all of them have to change together.
 */
#include "audio/envelopes/MEnvelopePieces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MEnvelopePieces {

namespace {

// The value is narrowed to T once for the whole run. A count of zero or less writes nothing; a
// negative one would otherwise put the end before the start.
template <class T>
void Fill(T* out, int count, double value)
{
    if (count > 0)
        std::fill(out, out + count, static_cast<T>(value));
}

} // namespace

void ItemConstant::GetIncreasing(double* out, double, double, int count) const
{
    Fill(out, count, Value);
}
void ItemConstant::GetIncreasing(float* out, double, double, int count) const
{
    Fill(out, count, Value);
}
void ItemConstant::GetByIndices(double* out, const double*, int count) const
{
    Fill(out, count, Value);
}
void ItemConstant::GetByIndices(float* out, const float*, int count) const
{
    Fill(out, count, Value);
}

// The kinds: one value in double by the piece's rule, and its four kernels.
#define VANTREEL_PIECE_KERNELS(Name)                                                                         \
    static void IncreasingDouble(const MEnvelopeComputerItemData& d, double* o, double x, double s, int n)   \
    {                                                                                                        \
        MEnvelope_##Name##_GetIncreasing_DoublePtr(d, o, x, s, n);                                           \
    }                                                                                                        \
    static void IncreasingFloat(const MEnvelopeComputerItemData& d, float* o, double x, double s, int n)     \
    {                                                                                                        \
        MEnvelope_##Name##_GetIncreasing_FloatPtr(d, o, x, s, n);                                            \
    }                                                                                                        \
    static void IndicesDouble(const MEnvelopeComputerItemData& d, double* o, const double* p, int n)         \
    {                                                                                                        \
        MEnvelope_##Name##_GetByIndices_DoublePtr(d, o, p, n);                                               \
    }                                                                                                        \
    static void IndicesFloat(const MEnvelopeComputerItemData& d, float* o, const float* p, int n)            \
    {                                                                                                        \
        MEnvelope_##Name##_GetByIndices_FloatPtr(d, o, p, n);                                                \
    }

struct LinearKind
{
    static double Value(const MEnvelopeComputerItemData& d, double x) { return d.Param1 + d.Param2 * x; }
    VANTREEL_PIECE_KERNELS(ItemLinear)
};
// With l = (0, 0), r = (1, 1) and 4 steps, each step is 0.25 wide and 0.25 high; x = 0.6 truncates
// 2.4 to 2 and gives 0.5. The last step stays at 0.75, one rise short of the right point.
struct StairsKind
{
    static double Value(const MEnvelopeComputerItemData& d, double x)
    {
        return d.Param2 + std::trunc((x - d.Param1) / d.Param3) * d.Param5;
    }
    VANTREEL_PIECE_KERNELS(ItemStairs)
};
// Even half periods give Param2, odd ones Param3. The parity is taken with fmod in double, so no
// conversion to an integer can overflow.
struct PulsesKind
{
    static double Value(const MEnvelopeComputerItemData& d, double x)
    {
        return std::fmod(std::trunc((x - d.Param1) / d.Param4), 2.0) == 0 ? d.Param2 : d.Param3;
    }
    VANTREEL_PIECE_KERNELS(ItemPulses)
};
// u counts periods from the left point and its fraction is the share of the rise. With 2 periods
// over 0 to 1, x = 0.75 gives u = 1.5 and half the rise; at a whole u the value drops back to the
// base.
struct SawKind
{
    static double Value(const MEnvelopeComputerItemData& d, double x)
    {
        const double u = (x - d.Param1) * d.Param4;
        return d.Param2 + (u - std::floor(u)) * d.Param3;
    }
    VANTREEL_PIECE_KERNELS(ItemSaw)
};
// The fraction of u is folded so that 0 gives the base, 0.5 the full rise and values near 1 the
// base again.
struct TrianglesKind
{
    static double Value(const MEnvelopeComputerItemData& d, double x)
    {
        const double u = (x - d.Param1) * d.Param5;
        return d.Param2 + (1 - std::fabs(2 * (u - std::floor(u)) - 1)) * d.Param3;
    }
    VANTREEL_PIECE_KERNELS(ItemTriangles)
};
// The shift by a quarter turn starts the wave at its lowest phase, where centre minus half the
// rise equals the base.
struct SinesKind
{
    static double Value(const MEnvelopeComputerItemData& d, double x)
    {
        return d.Param2 + d.Param3 * std::sin((x - d.Param1) * d.Param5 - std::numbers::pi / 2);
    }
    VANTREEL_PIECE_KERNELS(ItemSines)
};
// Param1 is the negated centre, hence the addition. At the centre the result is the full height;
// where u is 1 or -1 it is the height divided by e, about 0.37 of it.
struct BellKind
{
    static double Value(const MEnvelopeComputerItemData& d, double x)
    {
        const double u = (x + d.Param1) * d.Param2;
        return d.Param3 * std::exp(-(u * u));
    }
    VANTREEL_PIECE_KERNELS(ItemBell)
};
#undef VANTREEL_PIECE_KERNELS

// A single value is computed by Kind::Value and a run by the Kind's kernels. Both read the same
// Data, and a caller may mix the two on one piece, so their rules have to match.
template <class Kind>
double ItemKernel<Kind>::Get(double x) const
{
    return Kind::Value(Data, x);
}
template <class Kind>
void ItemKernel<Kind>::GetIncreasing(double* out, double x, double step, int count) const
{
    Kind::IncreasingDouble(Data, out, x, step, count);
}
template <class Kind>
void ItemKernel<Kind>::GetIncreasing(float* out, double x, double step, int count) const
{
    Kind::IncreasingFloat(Data, out, x, step, count);
}
template <class Kind>
void ItemKernel<Kind>::GetByIndices(double* out, const double* positions, int count) const
{
    Kind::IndicesDouble(Data, out, positions, count);
}
template <class Kind>
void ItemKernel<Kind>::GetByIndices(float* out, const float* positions, int count) const
{
    Kind::IndicesFloat(Data, out, positions, count);
}
// The member templates are defined in this file, so each kind must be instantiated here; a new
// kind needs its own line.
template class ItemKernel<LinearKind>;
template class ItemKernel<StairsKind>;
template class ItemKernel<PulsesKind>;
template class ItemKernel<SawKind>;
template class ItemKernel<TrianglesKind>;
template class ItemKernel<SinesKind>;
template class ItemKernel<BellKind>;

// Needs ends with different x. For (1, 3) to (3, 7) the slope is 2 and the value at x = 0 is 3 - 2
// * 1 = 1, so x = 2 gives 5.
ItemLinear::ItemLinear(const Point& l, const Point& r) : ItemKernel(r.x)
{
    const double m = (r.y - l.y) / (r.x - l.x);
    Data.Param1 = l.y - m * l.x;
    Data.Param2 = m;
}

ItemStairs::ItemStairs(const Point& l, const Point& r, double k) : ItemKernel(r.x)
{
    const double w = (r.x - l.x) / k;
    Data.Param1 = l.x;
    Data.Param2 = l.y;
    Data.Param3 = w;
    Data.Param4 = 1 / w;
    Data.Param5 = (r.y - l.y) / k;
}

// A period is two halves, so there are 2k of them. With c near zero or negative the first half has
// the left point's y; a positive c swaps the two levels. The half's width sits in Param4 here,
// while the stairs keep their step width in Param3.
ItemPulses::ItemPulses(const Point& l, const Point& r, double c, double k) : ItemKernel(r.x)
{
    const double w = (r.x - l.x) / (2 * k);
    const bool startHigh = c > 1e-10;
    Data.Param1 = l.x;
    Data.Param2 = startHigh ? r.y : l.y;
    Data.Param3 = startHigh ? l.y : r.y;
    Data.Param4 = w;
    Data.Param5 = 1 / w;
}

namespace {

// Base and rise of the saw, triangles and sines: a negative curvature climbs from the right
// point's value instead.
void SetBaseAndRise(MEnvelopeComputerItemData& d, const Point& l, const Point& r, double c)
{
    d.Param1 = l.x;
    // The base plus the rise is the other point's y either way. With l.y = 0.2, r.y = 0.8 and c =
    // -0.5 the base is 0.8 and the rise -0.6.
    if (c >= -1e-10) {
        d.Param2 = l.y;
        d.Param3 = r.y - l.y;
    } else {
        d.Param2 = r.y;
        d.Param3 = l.y - r.y;
    }
}

} // namespace

ItemSaw::ItemSaw(const Point& l, const Point& r, double c, double k) : ItemKernel(r.x)
{
    SetBaseAndRise(Data, l, r, c);
    Data.Param4 = k / (r.x - l.x);
}

ItemTriangles::ItemTriangles(const Point& l, const Point& r, double c, double k) : ItemKernel(r.x)
{
    SetBaseAndRise(Data, l, r, c);
    // Half a period less than k makes the last triangle stop at its peak on the right end. With k
    // = 2 over 0 to 1, x = 1 gives u = 1.5, whose fraction 0.5 is the full rise.
    Data.Param5 = (k - 0.5) / (r.x - l.x);
}

ItemSines::ItemSines(const Point& l, const Point& r, double c, double k) : ItemKernel(r.x)
{
    SetBaseAndRise(Data, l, r, c);
    // Kept aside because Param3 is overwritten below. The base becomes the wave's centre and the
    // rise its amplitude; the phase covers k turns less a half, so for whole k the wave ends at
    // its top phase.
    const double rise = Data.Param3;
    Data.Param2 += rise / 2;
    Data.Param3 = rise / 2;
    Data.Param5 = (2 * std::numbers::pi * k - std::numbers::pi) / (r.x - l.x);
}

// The end is passed as 0 because a bell has no interval: the Bells mode sums each bell over all
// positions and does not look at EndX.
ItemBell::ItemBell(double centre, double widthFactor, double height) : ItemKernel(0)
{
    Data.Param1 = -centre;
    Data.Param2 = widthFactor;
    Data.Param3 = height;
}

// s is the slope at the left end, and a is chosen so that the curve meets the right point; the
// slope there comes out as (1 + c) * m. The form around l.x is then expanded into powers of x.
// From (0, 0) to (1, 1) with c = 0.5 both s and a are 0.5, so x = 0.5 gives 0.375.
ItemQuadratic::ItemQuadratic(const Point& l, const Point& r, double c) : ItemCurve(r.x)
{
    const double w = r.x - l.x;
    const double m = (r.y - l.y) / w;
    const double s = (1 - c) * m;
    const double a = ((r.y - l.y) - s * w) / (w * w);
    Curve.C2 = a;
    Curve.C1 = s - 2 * a * l.x;
    Curve.C0 = l.y + a * l.x * l.x - s * l.x;
}

// The shape is set up on the unit square, where the coefficients add up to 1 so that it runs from
// (0, 0) to (1, 1), and is then moved to the segment. At the middle c = 0.5 gives 0.28125 and c =
// -0.5 gives 0.71875, which is 1 minus the first.
MInterpolation::FourthOrder ItemFourthOrder::Make(const Point& l, const Point& r, double c)
{
    MInterpolation::FourthOrder curve{};
    curve.C4 = c;
    if (c > 0) {
        curve.C1 = 1 - c;
    } else {
        // The positive shape mirrored through the segment's centre.
        curve.C3 = -4 * c;
        curve.C2 = 6 * c;
        curve.C1 = 1 - 3 * c;
    }
    MInterpolation::MoveToRect(curve, l, r);
    return curve;
}

ItemFourthOrder::ItemFourthOrder(const Point& l, const Point& r, double c) : ItemCurve(r.x)
{
    Curve = Make(l, r, c);
}

// The first two fields bring x to the range 0 to 1 across the segment, the next two are the base
// and the rise. The power is stored with its reciprocal, so p must not be zero.
MInterpolation::Exponential ItemExponencial::Make(const Point& l, const Point& r, double p)
{
    return {-l.x, 1 / (r.x - l.x), l.y, r.y - l.y, p, 1 / p};
}

ItemExponencial::ItemExponencial(const Point& l, const Point& r, double c) : ItemCurve(r.x)
{
    // The exponential keeps the power positive for any c. Zero gives 1, a straight line, and
    // opposite curvatures give reciprocal powers, about 20.1 for 1 and 0.05 for -1.
    Curve = Make(l, r, std::exp(3 * c));
}

ItemBezier::ItemBezier(const Point& l, const Point& r, double cx, double c) : ItemCurve(r.x)
{
    // cx and c from -1 to 1 move the control point from the left point's x and y to the right
    // point's. With both at 0 it is the midpoint, which gives a straight line.
    const Point control{l.x + (0.5 * cx + 0.5) * (r.x - l.x), l.y + (1 + c) * (r.y - l.y) / 2};
    MInterpolation::Initialize(Curve, l, control, r);
}

ItemBezier::ItemBezier(const Point& l, const Point& control, const Point& r) : ItemCurve(r.x)
{
    MInterpolation::Initialize(Curve, l, control, r);
}

// Two halves of opposite curvature meet at the midpoint. Their slopes agree there: on the unit
// square c = 0.5 ends the first half with slope 2.5, and -0.5 starts the second with 2.5 as well.
ItemDoubleFourthOrder::ItemDoubleFourthOrder(const Point& l, const Point& r, double c) : ItemCurve(r.x)
{
    const Point m{(l.x + r.x) / 2, (l.y + r.y) / 2};
    Curve.First = ItemFourthOrder::Make(l, m, c);
    Curve.Second = ItemFourthOrder::Make(m, r, -c);
    Curve.Split = m.x;
}

ItemDoubleExponential::ItemDoubleExponential(const Point& l, const Point& r, double c) : ItemCurve(r.x)
{
    const Point m{(l.x + r.x) / 2, (l.y + r.y) / 2};
    // The power p is the one for which share to the p is 0.5: a share of 0.5 gives 1 and 0.25
    // gives 0.5. The two limits keep the result finite at the extremes, where a share of 0 would
    // divide by zero and a share of 1 would make the logarithm zero.
    auto power = [](double share) {
        return std::numbers::ln2 / std::fmax(std::log(1 / std::fmax(share, 1e-10)), 1e-10);
    };
    Curve.First = ItemExponencial::Make(l, m, power(0.5 + 0.5 * c));
    Curve.Second = ItemExponencial::Make(m, r, power(0.5 - 0.5 * c));
    Curve.Split = m.x;
}

// Both slopes are in y per x of the envelope itself, not of a unit square, so derivatives of
// neighbouring pieces can be passed in as they are.
ItemCubic::ItemCubic(const Point& l, double slopeL, const Point& r, double slopeR) : ItemCurve(r.x)
{
    MInterpolation::InitializeByDerivatives(Curve, l, slopeL, r, slopeR);
}

// --- The curve records' kernels ----------------------------------------------------------------

#define VANTREEL_CURVE_KERNELS(Record)                                                                       \
    void CurveIncreasing(const MInterpolation::Record& curve, double* out, double x, double step, int count) \
    {                                                                                                        \
        MInterpolation_##Record##_GetIncreasing_DoublePtr(curve, out, x, step, count);                       \
    }                                                                                                        \
    void CurveIncreasing(const MInterpolation::Record& curve, float* out, double x, double step, int count)  \
    {                                                                                                        \
        MInterpolation_##Record##_GetIncreasing_FloatPtr(curve, out, x, step, count);                        \
    }
#define VANTREEL_CURVE_INDICES(Record)                                                                       \
    void CurveIndices(const MInterpolation::Record& curve, double* out, const double* positions, int count)  \
    {                                                                                                        \
        MInterpolation_##Record##_GetByIndices_DoublePtr(curve, out, positions, count);                      \
    }                                                                                                        \
    void CurveIndices(const MInterpolation::Record& curve, float* out, const float* positions, int count)    \
    {                                                                                                        \
        MInterpolation_##Record##_GetByIndices_FloatPtr(curve, out, positions, count);                       \
    }
// The two double records take only the index kernels from the macros, since their rising runs are
// split by hand below. BezierQuadratic is left out because its overloads first have to look at
// IsLinear.
VANTREEL_CURVE_KERNELS(Quadratic)
VANTREEL_CURVE_INDICES(Quadratic)
VANTREEL_CURVE_KERNELS(Cubic)
VANTREEL_CURVE_INDICES(Cubic)
VANTREEL_CURVE_KERNELS(FourthOrder)
VANTREEL_CURVE_INDICES(FourthOrder)
VANTREEL_CURVE_KERNELS(Exponential)
VANTREEL_CURVE_INDICES(Exponential)
VANTREEL_CURVE_INDICES(DoubleFourthOrder)
VANTREEL_CURVE_INDICES(DoubleExponential)
#undef VANTREEL_CURVE_KERNELS
#undef VANTREEL_CURVE_INDICES

namespace {

// A run split at the split position: the first half takes the positions below it (and the one
// landing on it, where both halves agree), the second the rest.
template <class Double, class T>
void SplitRun(const Double& curve, T* out, double x, double step, int count)
{
    // With x = 0, step 0.25, split 0.5 and 4 values, the first half takes 0, 0.25 and 0.5, and the
    // second starts at 0 + 3 * 0.25 = 0.75 with one value. A run that starts on the split goes
    // wholly to the second half.
    const int first = x >= curve.Split ? 0 : GetEnvelopeFirstHalfCount(x, step, curve.Split, count);
    if (first > 0)
        CurveIncreasing(curve.First, out, x, step, first);
    if (first < count)
        CurveIncreasing(curve.Second, out + first, x + first * step, step, count - first);
}

// A quadratic Bezier whose control point is midway in x has x linear in its parameter, so y is a
// plain quadratic in x and no root has to be solved. Records marked IsLinear take this way to the
// Quadratic kernels.
MInterpolation::Quadratic AsQuadratic(const MInterpolation::BezierQuadratic& curve)
{
    return {curve.C2, curve.C1, curve.C0};
}

} // namespace

void CurveIncreasing(const MInterpolation::DoubleFourthOrder& curve, double* out, double x, double step,
                     int count)
{
    SplitRun(curve, out, x, step, count);
}
void CurveIncreasing(const MInterpolation::DoubleFourthOrder& curve, float* out, double x, double step,
                     int count)
{
    SplitRun(curve, out, x, step, count);
}
void CurveIncreasing(const MInterpolation::DoubleExponential& curve, double* out, double x, double step,
                     int count)
{
    SplitRun(curve, out, x, step, count);
}
void CurveIncreasing(const MInterpolation::DoubleExponential& curve, float* out, double x, double step,
                     int count)
{
    SplitRun(curve, out, x, step, count);
}

void CurveIncreasing(const MInterpolation::BezierQuadratic& curve, double* out, double x, double step,
                     int count)
{
    if (curve.IsLinear)
        MInterpolation_Quadratic_GetIncreasing_DoublePtr(AsQuadratic(curve), out, x, step, count);
    else
        MInterpolation_BezierQuadratic_GetIncreasing_DoublePtr(curve, out, x, step, count);
}
void CurveIncreasing(const MInterpolation::BezierQuadratic& curve, float* out, double x, double step,
                     int count)
{
    if (curve.IsLinear)
        MInterpolation_Quadratic_GetIncreasing_FloatPtr(AsQuadratic(curve), out, x, step, count);
    else
        MInterpolation_BezierQuadratic_GetIncreasing_FloatPtr(curve, out, x, step, count);
}
// Makes the same choice by IsLinear as the rising runs, so both ways of evaluating a piece follow
// one formula.
void CurveIndices(const MInterpolation::BezierQuadratic& curve, double* out, const double* positions,
                  int count)
{
    if (curve.IsLinear)
        MInterpolation_Quadratic_GetByIndices_DoublePtr(AsQuadratic(curve), out, positions, count);
    else
        MInterpolation_BezierQuadratic_GetByIndices_DoublePtr(curve, out, positions, count);
}
void CurveIndices(const MInterpolation::BezierQuadratic& curve, float* out, const float* positions, int count)
{
    if (curve.IsLinear)
        MInterpolation_Quadratic_GetByIndices_FloatPtr(AsQuadratic(curve), out, positions, count);
    else
        MInterpolation_BezierQuadratic_GetByIndices_FloatPtr(curve, out, positions, count);
}

} // namespace MEnvelopePieces
