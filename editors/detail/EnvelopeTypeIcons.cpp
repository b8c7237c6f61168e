/*
 * Draws the small curve picture for one envelope point type. Draw clears the mask, then either
 * walks a fixed corner list or samples Shape once per pixel column, and passes the positions to an
 * IconPen. The pen remembers where it last stopped, so the order of the LineTo calls is the shape
 * itself. Values from 0 to 1 are turned upside down on the way, because rows count downwards.
 */
#include "editors/detail/EnvelopeTypeIcons.h"

#include "audio/envelopes/MEnvelope.h"
#include "graphics/MAlphaMask.h"

#include <algorithm>
#include <cmath>

namespace {

using T = MEnvelopeItemType::Enum;

// The curve runs over x 3 .. 45; value 0 lies on row 45 and value 1 on row 3.
constexpr double kLeft = 3;
constexpr double kBottom = 45;
constexpr double kSpan = 42;
constexpr double kPi = 3.14159265358979323846;

/// Draws connected lines with full coverage; a pen that does not move draws nothing, so a
/// joint is not covered twice by an empty segment.
class IconPen
{
public:
    // Keeps a reference, so the mask must outlive the pen. The pen starts at the curve's origin,
    // column 3 on row 45.
    explicit IconPen(MAlphaMask& mask) : mMask(mask) {}
    void LineTo(double x, double y)
    {
        if (std::fabs(x - mX) < 1e-10 && std::fabs(y - mY) < 1e-10)
            return;
        mMask.LineF({mX, mY}, {x, y}, MAlphaOp::Add{255});
        mX = x;
        mY = y;
    }
    // Leaves the pen where it was, so a dot in mid-curve does not break the line.
    void Dot(int x, int y) { mMask.FillCircle({x, y}, 2, MAlphaOp::Add{255}); }

private:
    MAlphaMask& mMask;
    double mX = kLeft;
    double mY = kBottom;
};

/// The power curve that bends towards the top-left corner: 1 - (1 - t^a)^(1/a).
double Quadrant(double t, double a, double inverse)
{
    // The caller passes 1/a as inverse. With a above 1 the curve stays near 0 and rises late;
    // below 1 it rises early. The floor of 0 matters because pow gives NaN for a negative base
    // with a fractional exponent.
    return 1 - std::pow(std::max(0.0, 1 - std::pow(t, a)), inverse);
}

double Fraction(double v)
{
    return v - std::floor(v);
}

/// The sampled curve of a type at t in 0 .. 1.
double Shape(int type, double t, double x)
{
    switch (type) {
    case T::Mode1:
        return t * t;
    case T::Mode2:
        return t * t * t * t;
    case T::Mode3:
        return Quadrant(t, 14.879731724872837, 0.06720551273974976);
    case T::Free1: {
        // The quadratic Bezier through (0, 0), (1, 0.6), (1, 1) read at x = t.
        const double s = 1 - std::sqrt(1 - t);
        return 1.2 * s - 0.2 * s * s;
    }
    case T::Double1: {
        // The second half is the first turned about (0.5, 0.5). As g(1) is 1, both halves meet at
        // 0.5.
        const auto g = [](double s) { return 0.9 * s * s * s * s + 0.1 * s; };
        return t < 0.5 ? 0.5 * g(2 * t) : 0.5 + 0.5 * (1 - g(2 - 2 * t));
    }
    case T::Double2:
        if (t < 0.5)
            return 0.5 * Quadrant(2 * t, 6.578813478960581, 0.15200309344505006);
        return 0.5 + 0.5 * Quadrant(2 * t - 1, 0.30102999566398114, 3.321928094887363);
    case T::Smooth1:
    case T::Smooth2:
        return 3 * t * t * t - 4 * t * t + 2 * t;
    case T::Saw:
        return Fraction(3 * t);
    case T::Triangles:
        return 1 - std::fabs(2 * Fraction(2.5 * t) - 1);
    case T::Sines:
        // The factor times the 42 columns is 5 pi, so two and a half waves fit, starting at 0 and
        // ending at 1.
        return 0.5 + 0.5 * std::sin(0.3739991254273563 * (x - kLeft) - kPi / 2);
    default:
        return 0;
    }
}

bool HasMiddleDot(int type)
{
    return type == T::Mode1 || type == T::Mode2 || type == T::Mode3 || type == T::Double1 ||
           type == T::Double2;
}

} // namespace

void EnvelopeTypeIcons::Draw(MAlphaMask& mask, int type)
{
    mask.Create({kSize, kSize});
    mask.Fill(0);
    if (type < 0 || type >= MEnvelopeItemType::kCount)
        return;
    IconPen pen(mask);
    if (type == T::Stairs || type == T::Pulses) {
        static constexpr double kStairs[][2] = {{13.5, 45},    {13.5, 31.14}, {24, 31.14}, {24, 17.28},
                                                {34.5, 17.28}, {34.5, 3},     {45, 3}};
        static constexpr double kPulses[][2] = {{3, 3},    {13.5, 3},  {13.5, 45}, {24, 45}, {24, 3},
                                                {34.5, 3}, {34.5, 45}, {45, 45},   {45, 3}};
        if (type == T::Stairs)
            for (const auto& p : kStairs)
                pen.LineTo(p[0], p[1]);
        else
            for (const auto& p : kPulses)
                pen.LineTo(p[0], p[1]);
        return;
    }
    for (int x = 4; x <= 44; ++x) {
        const double t = (x - kLeft) / kSpan;
        const double y = kBottom - kSpan * Shape(type, t, x);
        pen.LineTo(x, y);
        // Column 24 is t = 0.5. The row is truncated: Mode1 gives 45 - 42 * 0.25 = 34.5, so its
        // dot sits on row 34.
        if (x == 24 && HasMiddleDot(type))
            pen.Dot(24, static_cast<int>(y));
    }
    // At column 44 this curve has only climbed to about row 42, so the steep end needs its own
    // line.
    if (type == T::Mode3)
        pen.LineTo(45, 3);
    if (type == T::Free1)
        pen.Dot(45, 37);
}
