#pragma once

#include "kernel/MRelocatable.h"

#include <cassert>

namespace MPrivate {

/// Exactly N objects of T one after another, with no header, count or growth. They are
/// value-initialised (default-constructed, plain data zeroed) in index order and destroyed
/// in reverse order (N - 1 down to 0).
template <class T, int N>
class MArrayBase
{
    static_assert(N > 0, "an array holds at least one object");

public:
    /// Makes the N elements in index order.
    MArrayBase() : mItems() {}

    /// Element i, 0 <= i < N (asserted).
    T& operator[](int i)
    {
        assert(i >= 0 && i < N && "array index out of range");
        return mItems[i];
    }
    /// Element i, read-only.
    const T& operator[](int i) const
    {
        assert(i >= 0 && i < N && "array index out of range");
        return mItems[i];
    }
    /// Always N.
    static constexpr int GetCount() { return N; }
    /// The elements in order, for range-for loops.
    T* begin() { return mItems; }
    T* end() { return mItems + N; }
    const T* begin() const { return mItems; }
    const T* end() const { return mItems + N; }

private:
    // A built-in array gives exactly the construction and destruction order required, and
    // destroys the elements already made when a constructor throws. Plain data starts zeroed
    // rather than undefined.
    T mItems[N];
};

} // namespace MPrivate

/// The front of MPrivate::MArrayBase; the third parameter is reserved and always 0.
template <class T, int N, int Reserved>
class MArray : public MPrivate::MArrayBase<T, N>
{
    static_assert(Reserved == 0, "the third parameter is always 0");

public:
    /// The element type.
    using Type = T;
};

template <class T, int N>
struct MIsRelocatable<MPrivate::MArrayBase<T, N>> : MIsRelocatable<T>
{};

template <class T, int N, int Reserved>
struct MIsRelocatable<MArray<T, N, Reserved>> : MIsRelocatable<T>
{};
