#pragma once

#include <type_traits>

/// A small set of flag bits held in an integer of type T (such as the open mode of a file
/// stream: read 1, write 2, create 4). A plain value.
template <class T>
class MSet
{
    static_assert(std::is_integral_v<T>, "flags live in an integer");

public:
    /// The empty set.
    constexpr MSet() = default;
    /// The set of the given bits; cheap, so conversions from a bit mask stay implicit.
    constexpr MSet(T bits) : mBits(bits) {}

    /// True when every bit of flags is in the set (false for an empty flags value).
    constexpr bool Has(T flags) const { return flags != 0 && (mBits & flags) == flags; }
    /// The set with flags added.
    constexpr MSet With(T flags) const { return MSet(static_cast<T>(mBits | flags)); }
    /// The bits of the set.
    constexpr T GetBits() const { return mBits; }

    constexpr bool operator==(const MSet& other) const = default;

private:
    T mBits = 0;
};
