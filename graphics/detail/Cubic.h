#pragma once

#include <algorithm>
#include <cmath>

// The Catmull-Rom sample of MBitmap::GetItemfCubic, in the pieces the bicubic stretch shares:
// it filters a run of columns at a time with the same single-precision steps.
namespace Cubic {

/// Catmull-Rom through p1 and p2, clamped and truncated to a byte's value. The vector forms
/// of the stretch take these operations in this order, so they round alike.
inline float CatmullRom(float p0, float p1, float p2, float p3, float t)
{
    const float v = p1 + 0.5f * t * (p2 - p0) + t * t * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) +
                    t * t * t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0));
    return std::trunc(std::clamp(v, 0.0f, 255.0f));
}

/// One axis of a sample: the four pixels about a position, edge pixels repeated, and the
/// fraction of the way from the second to the third.
struct Tap
{
    int index[4];
    float t;
};

/// The tap of position v on a side pixels long (1 or more).
inline Tap TapAt(float v, int side)
{
    const float base = std::trunc(v);
    Tap tap{};
    tap.t = std::clamp(v - base, 0.0f, 1.0f);
    // Clamped in float first: a position far outside must not overflow the int conversion.
    for (int i = 0; i < 4; ++i)
        tap.index[i] = static_cast<int>(
            std::clamp(base + static_cast<float>(i - 1), 0.0f, static_cast<float>(side - 1)));
    return tap;
}

} // namespace Cubic
