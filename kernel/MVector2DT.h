#pragma once

/// A point or size in two dimensions, x first; a plain value.
template <class T>
struct MVector2DT
{
    /// Horizontal component.
    T x{};
    /// Vertical component.
    T y{};

    /// True when both components are equal.
    friend bool operator==(const MVector2DT&, const MVector2DT&) = default;
};
