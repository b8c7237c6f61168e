#pragma once

#include "kernels/MKernelDispatch.h"

// The curve records of envelope pieces and the kernels that evaluate them at evenly spaced
// positions (GetIncreasing: start + i·step) or at positions from an array (GetByIndices), in
// float and double, each called through its pointer (the kernel's name and "Ptr"). A count of
// zero or less writes nothing; every kernel overwrites out; element i depends only on position
// i, so GetByIndices may run in place. Positions are absolute positions along the envelope and
// are not clamped: the polynomials continue past their pieces, the exponential curves hold their
// end value. The envelope evaluator fills the records; the kernels only read them.
//
// The float quadratic kernels compute in float with float-rounded coefficients and positions;
// every other float kernel computes in double and rounds only the result. The wider builds fuse
// products with the sums that follow them, and the exponential curves' blocks use the vector
// power there, so the builds agree within a few units in the last place.

namespace MInterpolation {

/// (C2·x + C1)·x + C0.
struct Quadratic
{
    double C2;
    double C1;
    double C0;
};

/// ((C3·x + C2)·x + C1)·x + C0.
struct Cubic
{
    double C3;
    double C2;
    double C1;
    double C0;
};

/// With u = x + Offset (minus the piece's start): C4·u⁴ + C3·u³ + C2·u² + C1·u + C0.
struct FourthOrder
{
    double Offset;
    double C4;
    double C3;
    double C2;
    double C1;
    double C0;
};

/// Two fourth-order halves: positions below Split take First, the others Second.
struct DoubleFourthOrder
{
    FourthOrder First;
    FourthOrder Second;
    double Split;
};

/// A quadratic Bézier piece: (C2·t + C1)·t + C0 at the curve parameter t = ParamOffset +
/// ParamScale·√max(RootSlope·x + RootBase, 0), which inverts x(t). When the control abscissas are
/// evenly spaced IsLinear is set and C2, C1, C0 hold a quadratic in x instead; such a record is
/// evaluated with the quadratic kernels (the caller's choice: the Bézier kernels never read it).
struct BezierQuadratic
{
    double C2;
    double C1;
    double C0;
    double ParamOffset;
    double RootBase;
    double RootSlope;
    double ParamScale;
    char IsLinear;
};

/// Base + Span·(1 − max(1 − s^InnerPower, 0)^OuterPower) with s = (x + Offset)·Scale: Base at
/// s = 0, Base + Span from s = 1 on.
struct Exponential
{
    double Offset;
    double Scale;
    double Base;
    double Span;
    double InnerPower;
    double OuterPower;
};

/// Two exponential halves: positions below Split take First, the others Second.
struct DoubleExponential
{
    Exponential First;
    Exponential Second;
    double Split;
};

} // namespace MInterpolation

using MInterpolation_Quadratic_GetIncreasing_FloatKernel = void(const MInterpolation::Quadratic& curve,
                                                                float* out, double start, double step,
                                                                int count);
using MInterpolation_Quadratic_GetIncreasing_DoubleKernel = void(const MInterpolation::Quadratic& curve,
                                                                 double* out, double start, double step,
                                                                 int count);
using MInterpolation_Quadratic_GetByIndices_FloatKernel = void(const MInterpolation::Quadratic& curve,
                                                               float* out, const float* positions, int count);
using MInterpolation_Quadratic_GetByIndices_DoubleKernel = void(const MInterpolation::Quadratic& curve,
                                                                double* out, const double* positions,
                                                                int count);
using MInterpolation_BezierQuadratic_GetIncreasing_FloatKernel =
    void(const MInterpolation::BezierQuadratic& curve, float* out, double start, double step, int count);
using MInterpolation_BezierQuadratic_GetIncreasing_DoubleKernel =
    void(const MInterpolation::BezierQuadratic& curve, double* out, double start, double step, int count);
using MInterpolation_BezierQuadratic_GetByIndices_FloatKernel =
    void(const MInterpolation::BezierQuadratic& curve, float* out, const float* positions, int count);
using MInterpolation_BezierQuadratic_GetByIndices_DoubleKernel =
    void(const MInterpolation::BezierQuadratic& curve, double* out, const double* positions, int count);
using MInterpolation_Cubic_GetIncreasing_FloatKernel = void(const MInterpolation::Cubic& curve, float* out,
                                                            double start, double step, int count);
using MInterpolation_Cubic_GetIncreasing_DoubleKernel = void(const MInterpolation::Cubic& curve, double* out,
                                                             double start, double step, int count);
using MInterpolation_Cubic_GetByIndices_FloatKernel = void(const MInterpolation::Cubic& curve, float* out,
                                                           const float* positions, int count);
using MInterpolation_Cubic_GetByIndices_DoubleKernel = void(const MInterpolation::Cubic& curve, double* out,
                                                            const double* positions, int count);
using MInterpolation_FourthOrder_GetIncreasing_FloatKernel = void(const MInterpolation::FourthOrder& curve,
                                                                  float* out, double start, double step,
                                                                  int count);
using MInterpolation_FourthOrder_GetIncreasing_DoubleKernel = void(const MInterpolation::FourthOrder& curve,
                                                                   double* out, double start, double step,
                                                                   int count);
using MInterpolation_FourthOrder_GetByIndices_FloatKernel = void(const MInterpolation::FourthOrder& curve,
                                                                 float* out, const float* positions,
                                                                 int count);
using MInterpolation_FourthOrder_GetByIndices_DoubleKernel = void(const MInterpolation::FourthOrder& curve,
                                                                  double* out, const double* positions,
                                                                  int count);
using MInterpolation_DoubleFourthOrder_GetByIndices_FloatKernel =
    void(const MInterpolation::DoubleFourthOrder& curve, float* out, const float* positions, int count);
using MInterpolation_DoubleFourthOrder_GetByIndices_DoubleKernel =
    void(const MInterpolation::DoubleFourthOrder& curve, double* out, const double* positions, int count);
using MInterpolation_Exponential_GetIncreasing_FloatKernel = void(const MInterpolation::Exponential& curve,
                                                                  float* out, double start, double step,
                                                                  int count);
using MInterpolation_Exponential_GetIncreasing_DoubleKernel = void(const MInterpolation::Exponential& curve,
                                                                   double* out, double start, double step,
                                                                   int count);
using MInterpolation_Exponential_GetByIndices_FloatKernel = void(const MInterpolation::Exponential& curve,
                                                                 float* out, const float* positions,
                                                                 int count);
using MInterpolation_Exponential_GetByIndices_DoubleKernel = void(const MInterpolation::Exponential& curve,
                                                                  double* out, const double* positions,
                                                                  int count);
using MInterpolation_DoubleExponential_GetByIndices_FloatKernel =
    void(const MInterpolation::DoubleExponential& curve, float* out, const float* positions, int count);
using MInterpolation_DoubleExponential_GetByIndices_DoubleKernel =
    void(const MInterpolation::DoubleExponential& curve, double* out, const double* positions, int count);

extern MKernelPtrT<MInterpolation_Quadratic_GetIncreasing_FloatKernel>
    MInterpolation_Quadratic_GetIncreasing_FloatPtr;
extern MKernelPtrT<MInterpolation_Quadratic_GetIncreasing_DoubleKernel>
    MInterpolation_Quadratic_GetIncreasing_DoublePtr;
extern MKernelPtrT<MInterpolation_Quadratic_GetByIndices_FloatKernel>
    MInterpolation_Quadratic_GetByIndices_FloatPtr;
extern MKernelPtrT<MInterpolation_Quadratic_GetByIndices_DoubleKernel>
    MInterpolation_Quadratic_GetByIndices_DoublePtr;
extern MKernelPtrT<MInterpolation_BezierQuadratic_GetIncreasing_FloatKernel>
    MInterpolation_BezierQuadratic_GetIncreasing_FloatPtr;
extern MKernelPtrT<MInterpolation_BezierQuadratic_GetIncreasing_DoubleKernel>
    MInterpolation_BezierQuadratic_GetIncreasing_DoublePtr;
extern MKernelPtrT<MInterpolation_BezierQuadratic_GetByIndices_FloatKernel>
    MInterpolation_BezierQuadratic_GetByIndices_FloatPtr;
extern MKernelPtrT<MInterpolation_BezierQuadratic_GetByIndices_DoubleKernel>
    MInterpolation_BezierQuadratic_GetByIndices_DoublePtr;
extern MKernelPtrT<MInterpolation_Cubic_GetIncreasing_FloatKernel>
    MInterpolation_Cubic_GetIncreasing_FloatPtr;
extern MKernelPtrT<MInterpolation_Cubic_GetIncreasing_DoubleKernel>
    MInterpolation_Cubic_GetIncreasing_DoublePtr;
extern MKernelPtrT<MInterpolation_Cubic_GetByIndices_FloatKernel> MInterpolation_Cubic_GetByIndices_FloatPtr;
extern MKernelPtrT<MInterpolation_Cubic_GetByIndices_DoubleKernel>
    MInterpolation_Cubic_GetByIndices_DoublePtr;
extern MKernelPtrT<MInterpolation_FourthOrder_GetIncreasing_FloatKernel>
    MInterpolation_FourthOrder_GetIncreasing_FloatPtr;
extern MKernelPtrT<MInterpolation_FourthOrder_GetIncreasing_DoubleKernel>
    MInterpolation_FourthOrder_GetIncreasing_DoublePtr;
extern MKernelPtrT<MInterpolation_FourthOrder_GetByIndices_FloatKernel>
    MInterpolation_FourthOrder_GetByIndices_FloatPtr;
extern MKernelPtrT<MInterpolation_FourthOrder_GetByIndices_DoubleKernel>
    MInterpolation_FourthOrder_GetByIndices_DoublePtr;
extern MKernelPtrT<MInterpolation_DoubleFourthOrder_GetByIndices_FloatKernel>
    MInterpolation_DoubleFourthOrder_GetByIndices_FloatPtr;
extern MKernelPtrT<MInterpolation_DoubleFourthOrder_GetByIndices_DoubleKernel>
    MInterpolation_DoubleFourthOrder_GetByIndices_DoublePtr;
extern MKernelPtrT<MInterpolation_Exponential_GetIncreasing_FloatKernel>
    MInterpolation_Exponential_GetIncreasing_FloatPtr;
extern MKernelPtrT<MInterpolation_Exponential_GetIncreasing_DoubleKernel>
    MInterpolation_Exponential_GetIncreasing_DoublePtr;
extern MKernelPtrT<MInterpolation_Exponential_GetByIndices_FloatKernel>
    MInterpolation_Exponential_GetByIndices_FloatPtr;
extern MKernelPtrT<MInterpolation_Exponential_GetByIndices_DoubleKernel>
    MInterpolation_Exponential_GetByIndices_DoublePtr;
extern MKernelPtrT<MInterpolation_DoubleExponential_GetByIndices_FloatKernel>
    MInterpolation_DoubleExponential_GetByIndices_FloatPtr;
extern MKernelPtrT<MInterpolation_DoubleExponential_GetByIndices_DoubleKernel>
    MInterpolation_DoubleExponential_GetByIndices_DoublePtr;

// The builds; callers go through the pointers.
template <MKernelBuild kBuild>
MInterpolation_Quadratic_GetIncreasing_FloatKernel MInterpolation_Quadratic_GetIncreasing_Float;
template <MKernelBuild kBuild>
MInterpolation_Quadratic_GetIncreasing_DoubleKernel MInterpolation_Quadratic_GetIncreasing_Double;
template <MKernelBuild kBuild>
MInterpolation_Quadratic_GetByIndices_FloatKernel MInterpolation_Quadratic_GetByIndices_Float;
template <MKernelBuild kBuild>
MInterpolation_Quadratic_GetByIndices_DoubleKernel MInterpolation_Quadratic_GetByIndices_Double;
template <MKernelBuild kBuild>
MInterpolation_BezierQuadratic_GetIncreasing_FloatKernel MInterpolation_BezierQuadratic_GetIncreasing_Float;
template <MKernelBuild kBuild>
MInterpolation_BezierQuadratic_GetIncreasing_DoubleKernel MInterpolation_BezierQuadratic_GetIncreasing_Double;
template <MKernelBuild kBuild>
MInterpolation_BezierQuadratic_GetByIndices_FloatKernel MInterpolation_BezierQuadratic_GetByIndices_Float;
template <MKernelBuild kBuild>
MInterpolation_BezierQuadratic_GetByIndices_DoubleKernel MInterpolation_BezierQuadratic_GetByIndices_Double;
template <MKernelBuild kBuild>
MInterpolation_Cubic_GetIncreasing_FloatKernel MInterpolation_Cubic_GetIncreasing_Float;
template <MKernelBuild kBuild>
MInterpolation_Cubic_GetIncreasing_DoubleKernel MInterpolation_Cubic_GetIncreasing_Double;
template <MKernelBuild kBuild>
MInterpolation_Cubic_GetByIndices_FloatKernel MInterpolation_Cubic_GetByIndices_Float;
template <MKernelBuild kBuild>
MInterpolation_Cubic_GetByIndices_DoubleKernel MInterpolation_Cubic_GetByIndices_Double;
template <MKernelBuild kBuild>
MInterpolation_FourthOrder_GetIncreasing_FloatKernel MInterpolation_FourthOrder_GetIncreasing_Float;
template <MKernelBuild kBuild>
MInterpolation_FourthOrder_GetIncreasing_DoubleKernel MInterpolation_FourthOrder_GetIncreasing_Double;
template <MKernelBuild kBuild>
MInterpolation_FourthOrder_GetByIndices_FloatKernel MInterpolation_FourthOrder_GetByIndices_Float;
template <MKernelBuild kBuild>
MInterpolation_FourthOrder_GetByIndices_DoubleKernel MInterpolation_FourthOrder_GetByIndices_Double;
template <MKernelBuild kBuild>
MInterpolation_DoubleFourthOrder_GetByIndices_FloatKernel MInterpolation_DoubleFourthOrder_GetByIndices_Float;
template <MKernelBuild kBuild>
MInterpolation_DoubleFourthOrder_GetByIndices_DoubleKernel
    MInterpolation_DoubleFourthOrder_GetByIndices_Double;
template <MKernelBuild kBuild>
MInterpolation_Exponential_GetIncreasing_FloatKernel MInterpolation_Exponential_GetIncreasing_Float;
template <MKernelBuild kBuild>
MInterpolation_Exponential_GetIncreasing_DoubleKernel MInterpolation_Exponential_GetIncreasing_Double;
template <MKernelBuild kBuild>
MInterpolation_Exponential_GetByIndices_FloatKernel MInterpolation_Exponential_GetByIndices_Float;
template <MKernelBuild kBuild>
MInterpolation_Exponential_GetByIndices_DoubleKernel MInterpolation_Exponential_GetByIndices_Double;
template <MKernelBuild kBuild>
MInterpolation_DoubleExponential_GetByIndices_FloatKernel MInterpolation_DoubleExponential_GetByIndices_Float;
template <MKernelBuild kBuild>
MInterpolation_DoubleExponential_GetByIndices_DoubleKernel
    MInterpolation_DoubleExponential_GetByIndices_Double;
