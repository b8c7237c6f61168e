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

    /// Component-wise sum.
    friend constexpr MVector2DT operator+(MVector2DT a, MVector2DT b) { return {a.x + b.x, a.y + b.y}; }
    /// Component-wise difference.
    friend constexpr MVector2DT operator-(MVector2DT a, MVector2DT b) { return {a.x - b.x, a.y - b.y}; }
    constexpr MVector2DT& operator+=(MVector2DT other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    constexpr MVector2DT& operator-=(MVector2DT other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
};
