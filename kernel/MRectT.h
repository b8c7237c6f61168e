#pragma once

#include "kernel/MVector2DT.h"

#include <algorithm>

/// An inclusive rectangle: right and bottom name the last column and row, so (0, 0, -1, -1) is
/// the empty rectangle and (0, 0, w - 1, h - 1) covers a w x h picture. A rectangle with
/// right < left or bottom < top is empty. A plain value.
template <class T>
struct MRectT
{
    T left{};
    T top{};
    T right{};
    T bottom{};

    /// The rectangle of the given size at the origin; the empty value for a size of 0.
    [[nodiscard]] static constexpr MRectT FromSize(MVector2DT<T> size)
    {
        return {0, 0, size.x - 1, size.y - 1};
    }

    /// True when no pixel lies inside.
    [[nodiscard]] constexpr bool IsEmpty() const { return right < left || bottom < top; }
    /// Pixels across, right - left + 1 (0 or less when empty).
    [[nodiscard]] constexpr T GetWidth() const { return right - left + 1; }
    /// Pixels down, bottom - top + 1 (0 or less when empty).
    [[nodiscard]] constexpr T GetHeight() const { return bottom - top + 1; }
    /// True when the point lies inside.
    [[nodiscard]] constexpr bool Contains(MVector2DT<T> p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    /// The common part of both (larger left and top, smaller right and bottom); may be empty.
    [[nodiscard]] constexpr MRectT Intersect(const MRectT& other) const
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
    /// The smallest rectangle holding both; an empty one adds nothing.
    [[nodiscard]] constexpr MRectT Unite(const MRectT& other) const
    {
        if (other.IsEmpty())
            return *this;
        if (IsEmpty())
            return other;
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    /// The same rectangle with its corners in order (left <= right, top <= bottom).
    [[nodiscard]] constexpr MRectT Ordered() const
    {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    }
    /// Moved by the offset.
    [[nodiscard]] constexpr MRectT Offset(MVector2DT<T> d) const
    {
        return {left + d.x, top + d.y, right + d.x, bottom + d.y};
    }

    friend bool operator==(const MRectT&, const MRectT&) = default;
};
