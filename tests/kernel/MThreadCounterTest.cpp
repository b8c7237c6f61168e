/*
 * Tests a table of counts keyed by thread id, whose entry appears on the first Increase and goes
 * away when its count returns to zero. Storage follows the number of entries, both when growing
 * and when shrinking. The ids are plain numbers, so no real threads are needed.
 */
#include "kernel/MThreadCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(MThreadCounter, CountsPerThreadAndDropsEntriesAtZero)
{
    MThreadCounter counter;
    EXPECT_EQ(counter.Increase(11), 1);
    EXPECT_EQ(counter.Increase(11), 2);
    EXPECT_EQ(counter.Increase(22), 1);
    EXPECT_EQ(counter.GetThreadCount(), 2);
    EXPECT_EQ(counter.Decrease(11), 1);
    EXPECT_EQ(counter.Decrease(11), 0);
    EXPECT_EQ(counter.GetCount(11), 0);
    EXPECT_EQ(counter.GetThreadCount(), 1);
    EXPECT_EQ(counter.Decrease(11), -1); // no entry: nothing changes
    EXPECT_EQ(counter.GetCount(22), 1);
    EXPECT_EQ(counter.GetThreadCount(), 1);
}

TEST(MThreadCounter, KeepsThirtyTwoEntriesInsideThenGrowsByPowersOfTwo)
{
    MThreadCounter counter;
    // Up to 32 entries the capacity equals their number; beyond that it is the next power of two
    // from 64 up. So 33 gives 64, 65 gives 128, and 70 stays at 128.
    const auto expectedCapacity = [](int entries) {
        int capacity = entries;
        if (entries > 32)
            for (capacity = 64; capacity < entries;)
                capacity *= 2;
        return capacity;
    };
    for (uint32_t thread = 1; thread <= 70; ++thread) {
        counter.Increase(thread);
        ASSERT_EQ(counter.GetCapacity(), expectedCapacity(static_cast<int>(thread))) << thread;
    }
    // Removing from the front keeps the other entries and their counts.
    for (uint32_t thread = 1; thread <= 40; ++thread) {
        // Each id was counted once, so this removes its entry. On the way down from 70 the
        // capacity drops to 64 at 64 entries and to 32 at 32.
        counter.Decrease(thread);
        ASSERT_EQ(counter.GetCapacity(), expectedCapacity(70 - static_cast<int>(thread))) << thread;
    }
    EXPECT_EQ(counter.GetThreadCount(), 30);
    EXPECT_EQ(counter.GetCount(41), 1);
    EXPECT_EQ(counter.GetCount(70), 1);
}

} // namespace
