#pragma once

#include "kernel/MSpinLock.h"
#include "kernel/MSynchronizer.h"

#include <atomic>
#include <cstdint>

/// The recursive lock of shared objects, owned by one thread at a time: the owner may enter
/// again any number of times and must leave as often. Mode and spin flag are ignored; without
/// the wait flag, Enter tries once and fails while another thread holds the lock. Waiters spin
/// briefly, then sleep. A lock still held when destroyed is simply forgotten.
class MLock final : public MSynchronizer
{
public:
    /// A free lock.
    MLock() = default;
    MLock(const MLock&) = delete;
    MLock& operator=(const MLock&) = delete;
    ~MLock() = default;

    /// Does nothing; kept for owners that clear all their members alike.
    void Clear() {}

    /// Takes the lock, or raises its count when the caller owns it already (never waits then).
    /// Without wait, false when another thread holds it, and nothing changes.
    bool Enter(bool wait, int mode, bool spin) override;
    /// Lowers the count; the last Exit frees the lock. The caller must be the owner.
    void Exit(int mode) override;

    /// True when the calling thread holds the lock (for assertions).
    bool IsOwnedByCurrentThread() const;

private:
    MSpinLock mSpin;
    // Changed only by the owner, under the spin lock; atomic so that other threads may read it.
    std::atomic<int32_t> mCount{0};
    // Written by the owner only: a thread can see its own id here only while it owns the lock.
    std::atomic<uint32_t> mOwner{0};
};
