#pragma once

#include <atomic>
#include <cstdint>

/// The lock word under MLock and MRWLock: a 32-bit word, 0 when free. Not recursive and not
/// owned: any thread may unlock it. A waiter spins briefly, then sleeps in the kernel until
/// the holder unlocks, so a holder that sleeps does not cost the waiters a processor.
class MSpinLock
{
public:
    MSpinLock() = default;
    MSpinLock(const MSpinLock&) = delete;
    MSpinLock& operator=(const MSpinLock&) = delete;

    /// Takes the lock, waiting as long as it takes.
    void Lock()
    {
        uint32_t expected = kFree;
        if (!mWord.compare_exchange_strong(expected, kLocked, std::memory_order_acquire,
                                           std::memory_order_relaxed))
            LockContended();
    }
    /// Takes the lock only if it is free now; true when taken.
    [[nodiscard]] bool TryLock()
    {
        uint32_t expected = kFree;
        return mWord.compare_exchange_strong(expected, kLocked, std::memory_order_acquire,
                                             std::memory_order_relaxed);
    }
    /// Frees the lock and wakes one sleeping waiter, if any.
    void Unlock()
    {
        if (mWord.exchange(kFree, std::memory_order_release) == kLockedWithSleepers)
            WakeOne();
    }
    /// True while some thread holds the lock (a snapshot).
    bool IsLocked() const { return mWord.load(std::memory_order_relaxed) != kFree; }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kLocked = 1;
    static constexpr uint32_t kLockedWithSleepers = 2;

    void LockContended();
    void WakeOne();

    std::atomic<uint32_t> mWord{kFree};
};
