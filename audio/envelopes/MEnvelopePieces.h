#pragma once

#include "audio/envelopes/MInterpolationCurves.h"
#include "kernel/MVector2DT.h"
#include "kernels/MEnvelope.h"
#include "kernels/MInterpolation.h"

// The curve pieces an envelope computer turns its segments into. Each covers the positions up to
// its end x, gives its value at one position in double and fills arrays through the kernels. The
// pieces are plain: no destructor work, so the computer keeps them by value in equal slots.
namespace MEnvelopePieces {

using Point = MVector2DT<double>;

class Item
{
public:
    explicit Item(double endX) : EndX(endX) {}
    virtual ~Item() = default;

    virtual double Get(double x) const = 0;
    virtual void GetIncreasing(double* out, double x, double step, int count) const = 0;
    virtual void GetIncreasing(float* out, double x, double step, int count) const = 0;
    virtual void GetByIndices(double* out, const double* positions, int count) const = 0;
    virtual void GetByIndices(float* out, const float* positions, int count) const = 0;
    /// The slope just left of x; numeric unless the piece knows it.
    virtual double GetDerivativeLeft(double x) const { return (Get(x) - Get(x - 1e-10)) * 1e10; }
    /// The slope just right of x.
    virtual double GetDerivativeRight(double x) const { return (Get(x + 1e-10) - Get(x)) * 1e10; }

    /// Where the piece ends: it holds the positions below this.
    double EndX;
};

class ItemConstant final : public Item
{
public:
    ItemConstant(double endX, double value) : Item(endX), Value(value) {}
    double Get(double) const override { return Value; }
    void GetIncreasing(double* out, double x, double step, int count) const override;
    void GetIncreasing(float* out, double x, double step, int count) const override;
    void GetByIndices(double* out, const double* positions, int count) const override;
    void GetByIndices(float* out, const float* positions, int count) const override;
    double GetDerivativeLeft(double) const override { return 0; }
    double GetDerivativeRight(double) const override { return 0; }

    double Value;
};

/// A piece evaluated by one family of the envelope piece kernels over its parameter block.
template <class Kind>
class ItemKernel : public Item
{
public:
    explicit ItemKernel(double endX) : Item(endX), Data{endX, 0, 0, 0, 0, 0} {}
    // Defined beside the kinds, one instance per kind.
    double Get(double x) const override;
    void GetIncreasing(double* out, double x, double step, int count) const override;
    void GetIncreasing(float* out, double x, double step, int count) const override;
    void GetByIndices(double* out, const double* positions, int count) const override;
    void GetByIndices(float* out, const float* positions, int count) const override;

    MEnvelopeComputerItemData Data;
};

struct LinearKind;
struct StairsKind;
struct PulsesKind;
struct SawKind;
struct TrianglesKind;
struct SinesKind;
struct BellKind;
extern template class ItemKernel<LinearKind>;
extern template class ItemKernel<StairsKind>;
extern template class ItemKernel<PulsesKind>;
extern template class ItemKernel<SawKind>;
extern template class ItemKernel<TrianglesKind>;
extern template class ItemKernel<SinesKind>;
extern template class ItemKernel<BellKind>;

/// intercept + slope × x.
class ItemLinear final : public ItemKernel<LinearKind>
{
public:
    ItemLinear(const Point& l, const Point& r);
    double GetDerivativeLeft(double) const override { return Data.Param2; }
    double GetDerivativeRight(double) const override { return Data.Param2; }
};

/// k stairs from l towards r (k > 1); the value reaches r.y only at the next piece.
class ItemStairs final : public ItemKernel<StairsKind>
{
public:
    ItemStairs(const Point& l, const Point& r, double k);
    double GetDerivativeLeft(double) const override { return 0; }
    double GetDerivativeRight(double) const override { return 0; }
};

/// k pulses between the two levels; c > 1e-10 starts on r.y.
class ItemPulses final : public ItemKernel<PulsesKind>
{
public:
    ItemPulses(const Point& l, const Point& r, double c, double k);
    double GetDerivativeLeft(double) const override { return 0; }
    double GetDerivativeRight(double) const override { return 0; }
};

/// k saw teeth; a negative c climbs from r.y instead.
class ItemSaw final : public ItemKernel<SawKind>
{
public:
    ItemSaw(const Point& l, const Point& r, double c, double k);
};

/// k − ½ triangles, ending on a peak for whole k.
class ItemTriangles final : public ItemKernel<TrianglesKind>
{
public:
    ItemTriangles(const Point& l, const Point& r, double c, double k);
};

/// k − ½ waves of a cosine, from base to base + rise for whole k.
class ItemSines final : public ItemKernel<SinesKind>
{
public:
    ItemSines(const Point& l, const Point& r, double c, double k);
};

/// One bell of the Bells mode; its array operations add to the array.
class ItemBell final : public ItemKernel<BellKind>
{
public:
    ItemBell(double centre, double widthFactor, double height);
};

// The kernels of each curve record. A linear-flagged Bézier record runs the quadratic kernels;
// the two-halved records split increasing runs at their split and run each half's kernels.
#define VANTREEL_CURVE_KERNELS(Record)                                                                       \
    void CurveIncreasing(const MInterpolation::Record& curve, double* out, double x, double step,            \
                         int count);                                                                         \
    void CurveIncreasing(const MInterpolation::Record& curve, float* out, double x, double step, int count); \
    void CurveIndices(const MInterpolation::Record& curve, double* out, const double* positions, int count); \
    void CurveIndices(const MInterpolation::Record& curve, float* out, const float* positions, int count);
VANTREEL_CURVE_KERNELS(Quadratic)
VANTREEL_CURVE_KERNELS(Cubic)
VANTREEL_CURVE_KERNELS(FourthOrder)
VANTREEL_CURVE_KERNELS(DoubleFourthOrder)
VANTREEL_CURVE_KERNELS(Exponential)
VANTREEL_CURVE_KERNELS(DoubleExponential)
VANTREEL_CURVE_KERNELS(BezierQuadratic)
#undef VANTREEL_CURVE_KERNELS

/// A piece over one of the curve records, evaluated by that record's kernels.
template <class Record>
class ItemCurve : public Item
{
public:
    explicit ItemCurve(double endX) : Item(endX), Curve{} {}
    double Get(double x) const override { return MInterpolation::Get(Curve, x); }
    void GetIncreasing(double* out, double x, double step, int count) const override
    {
        CurveIncreasing(Curve, out, x, step, count);
    }
    void GetIncreasing(float* out, double x, double step, int count) const override
    {
        CurveIncreasing(Curve, out, x, step, count);
    }
    void GetByIndices(double* out, const double* positions, int count) const override
    {
        CurveIndices(Curve, out, positions, count);
    }
    void GetByIndices(float* out, const float* positions, int count) const override
    {
        CurveIndices(Curve, out, positions, count);
    }

    Record Curve;
};

/// The parabola through l and r with slope (1 − c) m at l.
class ItemQuadratic final : public ItemCurve<MInterpolation::Quadratic>
{
public:
    ItemQuadratic(const Point& l, const Point& r, double c);
    double GetDerivativeLeft(double x) const override { return 2 * Curve.C2 * x + Curve.C1; }
    double GetDerivativeRight(double x) const override { return 2 * Curve.C2 * x + Curve.C1; }
};

/// The fourth-order curve of Mode 2.
class ItemFourthOrder final : public ItemCurve<MInterpolation::FourthOrder>
{
public:
    ItemFourthOrder(const Point& l, const Point& r, double c);
    double GetDerivativeLeft(double x) const override { return Slope(x); }
    double GetDerivativeRight(double x) const override { return Slope(x); }

    /// The fourth-order record from l to r with curvature c.
    static MInterpolation::FourthOrder Make(const Point& l, const Point& r, double c);

private:
    double Slope(double x) const
    {
        const double g = x + Curve.Offset;
        return ((4 * Curve.C4 * g + 3 * Curve.C3) * g + 2 * Curve.C2) * g + Curve.C1;
    }
};

/// The exponential curve of Mode 3: p = e^(3c).
class ItemExponencial final : public ItemCurve<MInterpolation::Exponential>
{
public:
    ItemExponencial(const Point& l, const Point& r, double c);

    /// The exponential record from l to r with power p.
    static MInterpolation::Exponential Make(const Point& l, const Point& r, double p);
};

/// The quadratic Bézier curve of Free 1 and of the smoothing windows.
class ItemBezier final : public ItemCurve<MInterpolation::BezierQuadratic>
{
public:
    ItemBezier(const Point& l, const Point& r, double cx, double c);
    /// The three-point form: from l through the control point to r.
    ItemBezier(const Point& l, const Point& control, const Point& r);
};

/// Two fourth-order halves meeting at the segment's middle, the second mirrored.
class ItemDoubleFourthOrder final : public ItemCurve<MInterpolation::DoubleFourthOrder>
{
public:
    ItemDoubleFourthOrder(const Point& l, const Point& r, double c);
};

/// Two exponential halves meeting at the segment's middle.
class ItemDoubleExponential final : public ItemCurve<MInterpolation::DoubleExponential>
{
public:
    ItemDoubleExponential(const Point& l, const Point& r, double c);
};

/// The cubic through two points with given slopes.
class ItemCubic final : public ItemCurve<MInterpolation::Cubic>
{
public:
    ItemCubic(const Point& l, double slopeL, const Point& r, double slopeR);
    double GetDerivativeLeft(double x) const override { return Slope(x); }
    double GetDerivativeRight(double x) const override { return Slope(x); }

private:
    double Slope(double x) const { return (3 * Curve.C3 * x + 2 * Curve.C2) * x + Curve.C1; }
};

/// The largest piece, the size of the computer's slots.
inline constexpr std::size_t kLargestItem = sizeof(ItemDoubleExponential) > sizeof(ItemDoubleFourthOrder)
                                                ? sizeof(ItemDoubleExponential)
                                                : sizeof(ItemDoubleFourthOrder);

} // namespace MEnvelopePieces
