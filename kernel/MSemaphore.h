#pragma once

#include "kernel/MSynchronizer.h"

#include <semaphore.h>

/// Counting semaphore of the system: Enter takes a count (waiting for one, or only if one is
/// free at once), Exit gives one back and wakes a waiter. Mode and spin flag are ignored.
/// Serves long waits: for work, for a thread's end, or as a count of 1 held while something runs.
class MSemaphore : public MSynchronizer
{
public:
    /// Largest count the semaphore is meant to hold.
    static constexpr int kMaximumCount = 65535;

    /// A semaphore holding initialCount free counts (0 to kMaximumCount).
    explicit MSemaphore(int initialCount = 0);
    MSemaphore(const MSemaphore&) = delete;
    MSemaphore& operator=(const MSemaphore&) = delete;
    ~MSemaphore();

    /// Takes one count; without wait only when one is free at once. False when none was taken
    /// (or the system's wait failed).
    bool Enter(bool wait, int mode, bool spin) override;
    /// Gives one count back, waking one waiter.
    void Exit(int mode) override;

protected:
    /// The system semaphore's own wait, forever or not at all; true when a count was taken.
    bool WaitOnSystem(bool wait);
    /// The system semaphore's own signal.
    void SignalSystem();

private:
    sem_t mSemaphore;
};
