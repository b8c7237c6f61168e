#pragma once

/// Bisection searches over a sorted range of a list, reached through a comparator that knows
/// the list: `comparator.Compare(index, item)` returns an int whose sign orders the item at
/// index against the given item or key (above 0: the list's item sorts after it).
namespace MAlgorithms {

/// Exact search (Exact = 1): the index of an item in first..last equal to key, whichever
/// equal item the halving meets first; -1 when there is none or the range is empty. The char
/// is not used.
/// Position search (Exact = 0): the position next to which item belongs in first..last;
/// with `after` set, the position to insert at. -1 for an empty range. Callers pass a range
/// whose last item sorts after the given item.
template <int Exact, class Comparator, class Item>
int BinarySearch(int first, int last, const Comparator& comparator, const Item& item, char after)
{
    if (last < first)
        return -1;
    if constexpr (Exact != 0) {
        (void)after;
        while (last > first) {
            const int mid = first + (last - first) / 2;
            const int order = comparator.Compare(mid, item);
            if (order == 0)
                return mid;
            if (order < 0)
                first = mid + 1;
            else
                last = mid - 1;
        }
        if (last < first)
            return -1;
        return comparator.Compare(first, item) == 0 ? first : -1;
    } else {
        if (comparator.Compare(first, item) >= 0)
            return first;
        if (comparator.Compare(last, item) <= 0)
            return last;
        // Invariant: item[first] sorts before and item[last] after the given item.
        for (;;) {
            if (last == first + 1)
                return after ? last : first;
            const int mid = first + (last - first) / 2;
            const int order = comparator.Compare(mid, item);
            if (order == 0)
                return mid;
            if (order < 0)
                first = mid;
            else
                last = mid;
        }
    }
}

/// The position in first..last+1 at which item can be inserted keeping the range sorted;
/// an item at or above the last one goes after it. An empty range gives first.
template <class Comparator, class Item>
int BinarySearchForInsert(int first, int last, const Comparator& comparator, const Item& item)
{
    if (last < first)
        return first;
    if (comparator.Compare(last, item) <= 0)
        return last + 1;
    return BinarySearch<0>(first, last, comparator, item, 1);
}

} // namespace MAlgorithms
