#pragma once

#include "kernel/MVector2DT.h"
#include "kernels/MInterpolation.h"

#include <cmath>

// What the envelope pieces, the curve pictures and the oscillator do with the curve records of
// kernels/MInterpolation.h beyond the kernels: one value in double, fitting a record to points,
// and two in-place resamplers. The records stay plain so the kernel builds can share them.

namespace MInterpolation {

inline double Get(const Quadratic& q, double x)
{
    return (q.C2 * x + q.C1) * x + q.C0;
}
inline double Get(const Cubic& q, double x)
{
    return ((q.C3 * x + q.C2) * x + q.C1) * x + q.C0;
}
inline double Get(const FourthOrder& q, double x)
{
    const double g = x + q.Offset;
    return (((q.C4 * g + q.C3) * g + q.C2) * g + q.C1) * g + q.C0;
}
inline double Get(const DoubleFourthOrder& q, double x)
{
    return x < q.Split ? Get(q.First, x) : Get(q.Second, x);
}
inline double Get(const Exponential& q, double x)
{
    const double u = std::pow((x + q.Offset) * q.Scale, q.InnerPower);
    // Before the start the inner power is not a number: the curve holds its end value there,
    // as the kernels do.
    if (std::isnan(u))
        return q.Base + q.Span;
    return (1 - std::pow(std::fmax(0.0, 1 - u), q.OuterPower)) * q.Span + q.Base;
}
inline double Get(const DoubleExponential& q, double x)
{
    return x < q.Split ? Get(q.First, x) : Get(q.Second, x);
}
inline double Get(const BezierQuadratic& q, double x)
{
    if (q.IsLinear)
        return (q.C2 * x + q.C1) * x + q.C0;
    const double t = std::sqrt(std::fmax(q.RootSlope * x + q.RootBase, 0.0)) * q.ParamScale + q.ParamOffset;
    return (q.C2 * t + q.C1) * t + q.C0;
}

/// The cubic through p0 with slope d0 and p1 with slope d1; p1.x must differ from p0.x.
void InitializeByDerivatives(Cubic& cubic, const MVector2DT<double>& p0, double d0,
                             const MVector2DT<double>& p1, double d1);
/// The quadratic Bézier curve from p0 to p1 with the given control point; p1.x must differ from
/// p0.x. Evenly spaced control abscissas store a quadratic in x with IsLinear set.
void Initialize(BezierQuadratic& curve, const MVector2DT<double>& p0, const MVector2DT<double>& control,
                const MVector2DT<double>& p1);
/// Maps a curve given on the unit square (offset 0) onto the rectangle from p0 to p1; widths
/// below 1e-5 count as 1e-5.
void MoveToRect(FourthOrder& curve, MVector2DT<double> p0, MVector2DT<double> p1);

/// Resamples the first length samples of buffer in place to newLength samples, linearly;
/// buffer holds max(length, newLength) samples.
template <class T>
void ResizeBuffer(T* buffer, int length, int newLength);
/// Fills destination with 8192 samples of the periodic source (length samples) read at 0, step,
/// 2 step, ... by Catmull-Rom interpolation with wrap-around. destinationLength and the flag are
/// not read: the oscillator's table is always 8192 samples.
template <class T>
void ResizeBufferPeriodic(const T* source, int length, T* destination, int destinationLength, double step,
                          char unused);

} // namespace MInterpolation
