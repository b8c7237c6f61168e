#pragma once

// How the graph editor and its graphs turn doubles into pixels. A window may be 1 x 1, a zoom
// window 1e-8 wide and a stored range may have no width: every factor stays finite and every
// double that becomes a pixel passes through one clamp, far outside any picture.

#include <algorithm>
#include <cmath>

namespace GraphPixels {

/// Farthest a pixel may lie from the origin (2^30), as the waveform pictures keep theirs.
inline constexpr double kReach = 1073741824.0;

/// numerator / denominator, or 0 when the denominator is 0 or the quotient is not finite.
inline double Ratio(double numerator, double denominator)
{
    if (denominator == 0)
        return 0;
    const double q = numerator / denominator;
    return std::isfinite(q) ? q : 0;
}

/// The pixel kept within +-kReach; NaN stays NaN (not drawn).
inline double Clamp(double pixel)
{
    return std::isnan(pixel) ? pixel : std::clamp(pixel, -kReach, kReach);
}

/// True for a pixel that may be drawn (not NaN).
inline bool IsDrawable(double pixel)
{
    return !std::isnan(pixel);
}

/// The clamped pixel truncated towards zero; NaN counts as 0 (callers skip NaN first).
inline int Truncate(double pixel)
{
    return std::isnan(pixel) ? 0 : static_cast<int>(Clamp(pixel));
}

/// The clamped pixel rounded to the nearest integer, ties to even; NaN counts as 0.
inline int Round(double pixel)
{
    return std::isnan(pixel) ? 0 : static_cast<int>(std::nearbyint(Clamp(pixel)));
}

} // namespace GraphPixels
