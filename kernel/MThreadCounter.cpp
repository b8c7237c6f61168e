/*
 * Each operation first searches the list linearly for the thread's entry, so its cost grows with
 * the number of holding threads.
 */
#include "kernel/MThreadCounter.h"

int MThreadCounter::Find(uint32_t thread) const
{
    for (int i = 0; i < mItems.GetCount(); ++i) {
        if (mItems[i].thread == thread)
            return i;
    }
    return -1;
}

int MThreadCounter::Increase(uint32_t thread)
{
    const int index = Find(thread);
    if (index >= 0)
        return ++mItems[index].count;
    mItems.Add(MThreadListItem{thread, 1});
    return 1;
}

int MThreadCounter::Decrease(uint32_t thread)
{
    const int index = Find(thread);
    if (index < 0)
        return -1;
    // Kept in a local because the deletion below invalidates the index; a count of 1 returns 0 and
    // loses its entry.
    const int count = --mItems[index].count;
    if (count <= 0)
        mItems.Delete(index, /*keep=*/0, /*shrink=*/1);
    return count;
}

int MThreadCounter::GetCount(uint32_t thread) const
{
    const int index = Find(thread);
    return index < 0 ? 0 : mItems[index].count;
}
