#pragma once

#include "kernel/MList.h"

#include <cstdint>

/// Per-thread hold counts: one entry for each thread that holds a lock shared, with how many
/// times it holds it. An entry whose count falls to 0 is removed, so the number of entries is
/// the number of holding threads. Keeps up to 32 entries inside the object. Takes no lock:
/// its owner (MRWLock) guards it.
class MThreadCounter
{
public:
    /// One thread's entry.
    struct MThreadListItem
    {
        uint32_t thread;
        int32_t count;
    };

    /// Raises the thread's count, adding an entry with count 1 when it has none; returns the
    /// new count. May throw std::bad_alloc from the 33rd entry on.
    int Increase(uint32_t thread);
    /// Lowers the thread's count and removes the entry at 0, shrinking the storage to fit;
    /// returns the new count, or -1 when the thread has no entry (then nothing changes).
    int Decrease(uint32_t thread);
    /// The thread's count; 0 when it has no entry.
    int GetCount(uint32_t thread) const;
    /// Number of threads with an entry.
    int GetThreadCount() const { return mItems.GetCount(); }
    /// Entries the storage has room for (the inline room up to 32 entries).
    int GetCapacity() const { return mItems.GetCapacity(); }

private:
    int Find(uint32_t thread) const;

    MStaticList<MThreadListItem, 32> mItems;
};
