#pragma once

#include "kernel/MSemaphore.h"

#include <atomic>
#include <cstdint>

/// Counting semaphore that keeps an atomic counter in front of the system semaphore and calls
/// the system only to wait for a count or to wake a waiter. Starts with no free count. Mode and
/// spin flag are ignored; without wait, Enter takes a count only if one is free at once.
class MFastSemaphore final : public MSemaphore
{
public:
    MFastSemaphore() : MSemaphore(0) {}

    /// Takes one count, waiting on the system semaphore only when none is free. A failed try
    /// leaves the counter one lower; the next Exit then passes its count through the system
    /// semaphore, so no count is lost or created.
    bool Enter(bool wait, int mode, bool spin) override;
    /// Gives one count back; signals the system semaphore only when a thread waits or is about to.
    void Exit(int mode) override;

    /// Free counts when positive, minus the number of (possible) waiters when negative; a snapshot.
    int GetCounter() const { return mCounter.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> mCounter{0};
};
