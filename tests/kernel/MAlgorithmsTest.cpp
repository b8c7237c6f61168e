/*
 * Checks the three searches of MAlgorithms, first by brute force against the standard bounds and
 * then with hand-picked cases. The searches see the data only through a comparator that is given
 * an index and a key, so one vector adapter serves the numeric tests and the list's own comparator
 * the string test. Ranges are passed as first and last index, both inclusive, and an empty range
 * has last equal to first - 1. An exact search answers -1 for an absent key, while the insert
 * search always gives a usable index.
 */
#include "kernel/MAlgorithms.h"

#include "kernel/MList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

/// Compares the value at an index of a vector with a number.
struct VectorComparator
{
    const std::vector<int>* values;
    // Negative when the item sorts before the key, zero when equal, positive when after. The plain
    // subtraction cannot overflow with the small numbers used here.
    int Compare(int index, int key) const { return (*values)[index] - key; }
};

/// Every non-decreasing sequence of up to maxLength values drawn from 0..2.
std::vector<std::vector<int>> SortedSequences(int maxLength)
{
    // Starts from the empty sequence and grows while the loop walks it, so shorter sequences come
    // first. For length 7 this gives 120 sequences.
    std::vector<std::vector<int>> sequences{{}};
    for (size_t i = 0; i < sequences.size(); ++i) {
        // A copy, because push_back below may reallocate the outer vector and leave a reference
        // dangling.
        const std::vector<int> base = sequences[i];
        if (static_cast<int>(base.size()) == maxLength)
            continue;
        // Starting at the last value keeps the order and makes each sequence once: {1} is extended
        // to {1, 1} and {1, 2}, not to {1, 0}.
        for (int value = base.empty() ? 0 : base.back(); value <= 2; ++value) {
            std::vector<int> longer = base;
            longer.push_back(value);
            sequences.push_back(longer);
        }
    }
    return sequences;
}

// Each search is checked against std::lower_bound and std::upper_bound over every sorted
// sequence of up to 7 values, every sub-range and every key in and around the values.
TEST(MAlgorithms, SearchesAgreeWithTheStandardBoundsOnEverySmallRange)
{
    for (const std::vector<int>& values : SortedSequences(7)) {
        const VectorComparator comparator{&values};
        const int size = static_cast<int>(values.size());
        for (int first = 0; first <= size; ++first) {
            // Starting at first - 1 includes the empty range at every position, also the one just
            // past the last item.
            for (int last = first - 1; last < size; ++last) {
                for (int key = -1; key <= 3; ++key) {
                    SCOPED_TRACE(::testing::Message()
                                 << "size " << size << " range " << first << ".." << last << " key " << key);
                    const auto begin = values.begin() + first;
                    // The inclusive last becomes the exclusive end that the standard functions
                    // expect.
                    const auto end = values.begin() + (last + 1);
                    const int lower = static_cast<int>(std::lower_bound(begin, end, key) - values.begin());
                    const int upper = static_cast<int>(std::upper_bound(begin, end, key) - values.begin());

                    const int found = MAlgorithms::BinarySearch<1>(first, last, comparator, key, 0);
                    // Equal bounds mean the key is absent. With duplicates any match will do: in
                    // {0, 1, 1, 2} key 1 has bounds 1 and 3, so index 1 or 2 passes.
                    if (lower == upper) {
                        EXPECT_EQ(found, -1);
                    } else {
                        EXPECT_GE(found, lower);
                        EXPECT_LT(found, upper);
                    }

                    // Both bounds are allowed, since inserting before, among or after equal items
                    // keeps the order.
                    const int insertAt = MAlgorithms::BinarySearchForInsert(first, last, comparator, key);
                    EXPECT_GE(insertAt, lower);
                    EXPECT_LE(insertAt, upper);

                    // The position search is only asked when the last item sorts after the key.
                    if (last >= first && values[last] > key) {
                        const int position = MAlgorithms::BinarySearch<0>(first, last, comparator, key, 1);
                        EXPECT_GE(position, lower);
                        EXPECT_LE(position, upper);
                    }
                }
            }
        }
    }
}

TEST(MAlgorithms, SearchesOfEmptyAndSingleRanges)
{
    const std::vector<int> values{5};
    const VectorComparator comparator{&values};
    EXPECT_EQ(MAlgorithms::BinarySearch<1>(0, -1, comparator, 5, 0), -1);
    EXPECT_EQ(MAlgorithms::BinarySearch<0>(0, -1, comparator, 5, 1), -1);
    EXPECT_EQ(MAlgorithms::BinarySearchForInsert(0, -1, comparator, 5), 0);
    EXPECT_EQ(MAlgorithms::BinarySearch<1>(0, 0, comparator, 5, 0), 0);
    EXPECT_EQ(MAlgorithms::BinarySearch<1>(0, 0, comparator, 4, 0), -1);
    EXPECT_EQ(MAlgorithms::BinarySearch<1>(0, 0, comparator, 6, 0), -1);
    // An equal item is passed over here: the new 5 goes behind the old one, at index 1, while 4
    // goes in front of it.
    EXPECT_EQ(MAlgorithms::BinarySearchForInsert(0, 0, comparator, 5), 1);
    EXPECT_EQ(MAlgorithms::BinarySearchForInsert(0, 0, comparator, 4), 0);
}

TEST(MAlgorithms, PositionSearchWithoutAfterReturnsTheItemBelow)
{
    const std::vector<int> values{0, 10, 20, 30, 40, 50, 60, 70};
    const VectorComparator comparator{&values};
    struct Case
    {
        int key;
        int after;
        int position;
    };
    // The answer stays within 0..7 even when no neighbour exists on the side asked for: -5 gives 0
    // with either value of after.
    constexpr Case kCases[] = {
        {-5, 0, 0}, {-5, 1, 0}, {0, 1, 0},  // at or below the first item: the first
        {35, 0, 3}, {35, 1, 4}, {40, 0, 4}, // between two items, or an equal one
        {65, 0, 6}, {65, 1, 7}, {70, 1, 7}, // at or above the last item: the last
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(MAlgorithms::BinarySearch<0>(0, 7, comparator, c.key, static_cast<char>(c.after)),
                  c.position);
    }
}

TEST(MAlgorithms, FindsStringKeysThroughTheListComparator)
{
    using List = MStaticListC<MStringT<60>>;
    List list;
    for (const char* text : {"alpha", "beta", "delta", "gamma"})
        list.Add(MStringT<60>(text));
    list.Insert(2, MStringT<60>::CreateUTF16(u"\u00c9cole"));
    const List::KeyComparatorMethod<MStringT<60>> comparator(list);
    // The key has neither the accent nor the case of the item at index 2, so the comparator must
    // treat both spellings as equal.
    EXPECT_EQ(MAlgorithms::BinarySearch<1>(0, list.GetCount() - 1, comparator, MStringT<60>("ECOLE"), 0), 2);
    EXPECT_EQ(MAlgorithms::BinarySearch<1>(0, list.GetCount() - 1, comparator, MStringT<60>("GAMMA"), 0), 4);
    EXPECT_EQ(MAlgorithms::BinarySearch<1>(0, list.GetCount() - 1, comparator, MStringT<60>("epsilon"), 0),
              -1);
}

} // namespace
