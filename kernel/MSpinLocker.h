#pragma once

#include "kernel/MSpinLock.h"

/// Scoped holder of an MSpinLock: locks at construction (waiting), unlocks at destruction.
/// Lives on the stack of the thread that locked.
class MSpinLocker
{
public:
    /// Locks lock, waiting as long as it takes.
    [[nodiscard]] explicit MSpinLocker(MSpinLock& lock) : mLock(&lock) { lock.Lock(); }
    /// Locks lock when not null; a null lock leaves the holder holding nothing.
    [[nodiscard]] explicit MSpinLocker(MSpinLock* lock) : mLock(lock)
    {
        if (lock != nullptr)
            lock->Lock();
    }
    MSpinLocker(const MSpinLocker&) = delete;
    MSpinLocker& operator=(const MSpinLocker&) = delete;
    /// Unlocks the lock it holds, if any.
    ~MSpinLocker()
    {
        if (mLock != nullptr)
            mLock->Unlock();
        mLock = nullptr;
    }

private:
    MSpinLock* mLock;
};
