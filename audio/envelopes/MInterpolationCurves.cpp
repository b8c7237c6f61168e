/*
 * Fits curve records to end points and resamples bare sample arrays. The fitting functions do the
 * divisions and expansions once and store plain coefficients, so evaluating a record takes a
 * polynomial in x, in x + Offset, or in a curve parameter found with one square root. The
 * resamplers share no state with the records and rely on the caller for array sizes.
 */
#include "audio/envelopes/MInterpolationCurves.h"

#include <cmath>
#include <cstdint>

namespace MInterpolation {

void InitializeByDerivatives(Cubic& cubic, const MVector2DT<double>& p0, double d0,
                             const MVector2DT<double>& p1, double d1)
{
    const double w = p1.x - p0.x;
    const double delta = p1.y - p0.y;
    // b2 and b3 belong to the cubic in x - p0.x; the last four lines expand it into powers of x.
    // From (1, 0) to (2, 1) with both slopes 0, b2 = 3 and b3 = -2 become -2x³ + 9x² - 12x + 5.
    const double b2 = (3 * delta - (2 * d0 + d1) * w) / (w * w);
    const double b3 = (delta - (b2 * w * w + w * d0)) / (w * w * w);
    const double x0 = p0.x;
    const double y0 = p0.y;
    cubic.C3 = b3;
    cubic.C2 = b2 - 3 * b3 * x0;
    cubic.C1 = 3 * b3 * x0 * x0 - 2 * b2 * x0 + d0;
    cubic.C0 = b2 * x0 * x0 + y0 - (b3 * x0 * x0 + d0) * x0;
}

void Initialize(BezierQuadratic& curve, const MVector2DT<double>& p0, const MVector2DT<double>& control,
                const MVector2DT<double>& p1)
{
    const double a = p0.y - 2 * control.y + p1.y;
    const double b = 2 * (control.y - p0.y);
    const double h = p0.x - 2 * control.x + p1.x;
    curve.ParamOffset = 0;
    curve.RootBase = 0;
    curve.RootSlope = 0;
    curve.ParamScale = 0;
    if (std::fabs(h) < 1e-10) {
        // x runs linearly with the curve parameter: a plain quadratic in x.
        const double r = 1 / (p1.x - p0.x);
        curve.C2 = r * r * a;
        curve.C1 = -2 * p0.x * r * r * a + r * b;
        curve.C0 = p0.y - (-p0.x * r * r * a + r * b) * p0.x;
        curve.IsLinear = 1;
        return;
    }
    curve.C2 = a;
    curve.C1 = b;
    curve.C0 = p0.y;
    // Solves x(t) = h t² + 2 (control.x - p0.x) t + p0.x for t and stores the root that grows with
    // x. For abscissas 0, 0.25 and 1, h is 0.5 and x = 1 gives t = sqrt(0.5625) * 2 - 0.5 = 1.
    curve.ParamOffset = (p0.x - control.x) / h;
    curve.RootBase = control.x * control.x - p1.x * p0.x;
    curve.RootSlope = h;
    curve.ParamScale = 1 / h;
    curve.IsLinear = 0;
}

void MoveToRect(FourthOrder& curve, MVector2DT<double> p0, MVector2DT<double> p1)
{
    // Each coefficient takes one factor s per power of x. The unit line C1 = 1 moved to (2,
    // 10)-(6, 30) gets C1 = 5 and C0 = 10, so x = 4 reads 20.
    const double s = 1 / std::fmax(p1.x - p0.x, 1e-5);
    const double delta = p1.y - p0.y;
    curve.Offset = -p0.x;
    curve.C4 = curve.C4 * s * s * s * s * delta;
    curve.C3 = curve.C3 * s * s * s * delta;
    curve.C2 = curve.C2 * s * s * delta;
    curve.C1 = curve.C1 * s * delta;
    curve.C0 = curve.C0 * delta + p0.y;
}

template <class T>
void ResizeBuffer(T* buffer, int length, int newLength)
{
    if (length == newLength || length <= 0 || newLength <= 0)
        return;
    if (length == 1) {
        for (int k = 1; k < newLength; ++k)
            buffer[k] = buffer[0];
        return;
    }
    // The end sample is copied, not interpolated: at its position buffer[i + 1] would lie one past
    // the input.
    const T last = buffer[length - 1];
    const double ratio = static_cast<double>(length - 1) / (newLength - 1);
    auto at = [&](int k) {
        const double p = k * ratio;
        const int i = static_cast<int>(p);
        return static_cast<T>(buffer[i] + (static_cast<double>(buffer[i + 1]) - buffer[i]) * (p - i));
    };
    // Each output reads inputs at or below its own index when growing and at or above it when
    // shrinking, so walking the other way overwrites only inputs already read.
    if (length < newLength) {
        buffer[newLength - 1] = last;
        for (int k = newLength - 2; k >= 1; --k)
            buffer[k] = at(k);
    } else {
        for (int k = 1; k <= newLength - 2; ++k)
            buffer[k] = at(k);
        buffer[newLength - 1] = last;
    }
}

template <class T>
void ResizeBufferPeriodic(const T* source, int length, T* destination, int, double step, char)
{
    if (length <= 0)
        return;
    // Positions wrap into the source whatever the step, so no tap is read outside it.
    auto tap = [&](long long i) {
        long long r = i % length;
        // The remainder keeps the sign of i: with length 4, tap(-1) has r = -1 and reads sample 3.
        return static_cast<double>(source[r < 0 ? r + length : r]);
    };
    for (int k = 0; k < 8192; ++k) {
        const double p = k * step;
        const double whole = std::trunc(p);
        // Converting a double outside the range of long long is undefined, so huge, infinite and
        // NaN positions read around sample 0 instead.
        const long long i =
            std::isfinite(whole) && std::fabs(whole) < 9e18 ? static_cast<long long>(whole) : 0;
        const double f = std::isfinite(p) ? p - whole : 0;
        const double p0 = tap(i - 1), p1 = tap(i), p2 = tap(i + 1), p3 = tap(i + 2);
        destination[k] = static_cast<T>(p1 + f * (p2 - p0) / 2 + f * f * (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3) +
                                        f * f * f * (1.5 * (p1 - p2) + 0.5 * (p3 - p0)));
    }
}

// The template bodies live here and not in the header, so other units can link just these float
// instances.
template void ResizeBuffer<float>(float*, int, int);
template void ResizeBufferPeriodic<float>(const float*, int, float*, int, double, char);

} // namespace MInterpolation
