#pragma once

#include <cmath>
#include <cstdint>

/// The arithmetic of editing a value by dragging, the wheel and cycling: drag units are 4 per
/// pixel at DPI factor 1, and a value step needs StepDivisor units.
namespace MValueDrag {
/// The key codes value controls handle.
namespace Keys {
enum Code : int32_t
{
    Home = 1,
    End = 4,
    Backspace = 8,
    Escape = 27,
    Left = 28,
    Right = 29,
    Up = 30,
    Down = 31
};
} // namespace Keys

/// Whether a value control swallows the release of a key: the step keys always, Backspace and
/// Esc while they restore a drag.
inline bool SwallowsKeyUp(int32_t code, bool dragging)
{
    using namespace Keys;
    if (code == Home || code == End || (code >= Left && code <= Down))
        return true;
    return (code == Backspace || code == Escape) && dragging;
}

/// Drag units per value step: 1000 / count for 1..1000 available values, else 1.
inline int32_t StepDivisor(int count)
{
    return count >= 1 && count <= 1000 ? 1000 / count : 1;
}

/// The value steps of a drag of distance pixels (upward or rightward positive); remainder
/// carries the units not yet turned into steps. Fine dragging (Command, the middle button, or
/// a divisor above 1) keeps the steps; coarse dragging multiplies them by 4 (2 at half speed).
inline int32_t DragSteps(int distance, double dpiFactor, int32_t divisor, int32_t& remainder, bool fine,
                         bool halfSpeed)
{
    if (!(dpiFactor > 0) || !std::isfinite(dpiFactor))
        dpiFactor = 1;
    const double scaled = std::nearbyint(4.0 * distance / dpiFactor);
    // A wild pointer jump stays within the int range.
    const int64_t units = static_cast<int64_t>(std::fmax(-1e9, std::fmin(1e9, scaled))) + remainder;
    if (divisor < 1)
        divisor = 1;
    int64_t steps = units / divisor;
    remainder = static_cast<int32_t>(units % divisor);
    if (!fine && divisor <= 1)
        steps *= halfSpeed ? 2 : 4;
    return static_cast<int32_t>(steps);
}

/// The steps of a wheel turn of delta 1/120 notches: 4 in its sign below a notch, else 4 per
/// whole notch; 0 for none.
inline int32_t WheelSteps(int32_t delta)
{
    if (delta == 0)
        return 0;
    if (delta > -120 && delta < 120)
        return delta > 0 ? 4 : -4;
    return (delta / 120) * 4;
}

/// The available-value index a ratio shows among count values: rounded half to even.
inline int IndexOfRatio(int count, double ratio)
{
    if (count < 2 || !std::isfinite(ratio))
        return 0;
    const double index = std::nearbyint((count - 1) * ratio);
    return index < 0 ? 0 : index > count - 1 ? count - 1 : static_cast<int>(index);
}

/// The index step places away from current among count values, wrapping both ways for any step.
inline int CycleIndex(int step, int current, int count)
{
    if (count < 1)
        return 0;
    const int64_t index = (static_cast<int64_t>(step) + current) % count;
    return static_cast<int>(index < 0 ? index + count : index);
}
} // namespace MValueDrag
