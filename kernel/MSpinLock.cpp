#include "kernel/MSpinLock.h"

#include "kernel/detail/MFutex.h"

namespace {

// Long enough to ride out a short critical section on another core, short enough that a
// waiter behind a sleeping holder gives up its processor after a few microseconds.
constexpr int kSpinTests = 40;

} // namespace

// The three-state futex lock: 1 means held, 2 held with possible sleepers, so an uncontended
// Unlock never enters the kernel.
void MSpinLock::LockContended()
{
    for (int i = 0; i < kSpinTests; ++i) {
        MPrivate::CpuPause();
        uint32_t seen = mWord.load(std::memory_order_relaxed);
        if (seen == kFree &&
            mWord.compare_exchange_weak(seen, kLocked, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Marking the word 2 before sleeping makes the holder's Unlock wake us; a thread that takes
    // the lock this way keeps the mark, since other sleepers may still be waiting.
    while (mWord.exchange(kLockedWithSleepers, std::memory_order_acquire) != kFree)
        MPrivate::FutexWait(mWord, kLockedWithSleepers);
}

void MSpinLock::WakeOne()
{
    MPrivate::FutexWake(mWord, 1);
}
