#include "kernel/MRWLock.h"

#include "kernel/MSpinLocker.h"
#include "kernel/MThreadId.h"
#include "kernel/detail/MFutex.h"

#include <climits>

#include <sched.h>

// The writer field and the reader table change only under the spin word; the writer field is
// also read without it, as a hint, and by its owner to recognise re-entry. The recursion and
// waiting-writer counts are atomic.
//
// Sleeping: a waiter that has backed off a full pass without success registers in mSleepers,
// reads mReleases, checks once more and sleeps on mReleases. Every Exit that ends a hold raises
// mReleases after changing the state and wakes all sleepers: either the waiter's check sees the
// new state, or its futex wait finds mReleases changed or is woken.

bool MRWLock::Enter(bool wait, int mode, bool spin)
{
    const uint32_t self = MCurrentThreadId();
    return mode != 0 ? EnterExclusive(self, wait, spin) : EnterShared(self, wait, spin);
}

void MRWLock::Exit(int mode)
{
    const uint32_t self = MCurrentThreadId();
    bool ended;
    {
        MSpinLocker locker(mSpin);
        if (mode != 0) {
            ended = mWriterRecursion.fetch_sub(1) - 1 <= 0;
            if (ended)
                mWriter.store(0);
        } else {
            ended = mReaders.Decrease(self) == 0;
        }
    }
    if (ended)
        NotifyRelease();
}

int MRWLock::GetReadCount() const
{
    MSpinLocker locker(mSpin);
    return mReaders.GetCount(MCurrentThreadId());
}

bool MRWLock::IsWrittenByCurrentThread() const
{
    return mWriter.load(std::memory_order_relaxed) == MCurrentThreadId();
}

bool MRWLock::EnterExclusive(uint32_t self, bool wait, bool spin)
{
    if (mWriter.load(std::memory_order_relaxed) == self) {
        mWriterRecursion.fetch_add(1);
        return true;
    }
    mWaitingWriters.fetch_add(1);
    const auto test = [this, self] {
        if (mWriter.load(std::memory_order_relaxed) != 0)
            return false;
        MSpinLocker locker(mSpin);
        return IsFreeForWriter(self);
    };
    for (;;) {
        {
            MSpinLocker locker(mSpin);
            if (IsFreeForWriter(self)) {
                mWaitingWriters.fetch_sub(1);
                mWriterRecursion.exchange(1);
                mWriter.store(self);
                return true;
            }
            if (!wait) {
                mWaitingWriters.fetch_sub(1);
                return false;
            }
        }
        if (!BackOff(test, spin))
            SleepUntilRelease(test);
    }
}

bool MRWLock::EnterShared(uint32_t self, bool wait, bool spin)
{
    if (mWriter.load(std::memory_order_relaxed) == self) {
        MSpinLocker locker(mSpin);
        mReaders.Increase(self);
        return true;
    }
    // Attempt 0 is one that defers to waiting writers, which is the rule for a single try.
    uint32_t attempt = 0;
    const auto attemptLocked = [&] {
        MSpinLocker locker(mSpin);
        if (!IsFreeForReader(self, attempt++))
            return false;
        mReaders.Increase(self);
        return true;
    };
    if (!wait)
        return attemptLocked();
    const auto test = [&] {
        const uint32_t now = attempt++;
        if (mWriter.load(std::memory_order_relaxed) != 0)
            return false;
        MSpinLocker locker(mSpin);
        return IsFreeForReader(self, now);
    };
    // Every pass has more than 16 tests, so a reader that failed a whole pass was kept out by a
    // writer holding the lock, not by waiting writers: it sleeps until no writer holds it.
    const auto writerGone = [this] { return mWriter.load() == 0; };
    while (!attemptLocked()) {
        if (!BackOff(test, spin))
            SleepUntilRelease(writerGone);
    }
    return true;
}

bool MRWLock::IsFreeForWriter(uint32_t self) const
{
    if (mWriter.load(std::memory_order_relaxed) != 0)
        return false;
    const int readers = mReaders.GetThreadCount();
    return readers == 0 || (readers == 1 && mReaders.GetCount(self) > 0);
}

bool MRWLock::IsFreeForReader(uint32_t self, uint32_t attempt) const
{
    if (mWriter.load(std::memory_order_relaxed) != 0)
        return false;
    // Deferring to waiting writers in 8 attempts of every 16 prefers writers without starving readers.
    return attempt % 16 >= 8 || mWaitingWriters.load() <= 0 || mReaders.GetCount(self) > 0;
}

template <class Test>
bool MRWLock::BackOff(Test&& test, bool spin)
{
    const auto run = [&test](int tests, int pauses) {
        for (int i = 0; i < tests; ++i) {
            for (int p = 0; p < pauses; ++p)
                MPrivate::CpuPause();
            if (test())
                return true;
        }
        return false;
    };
    if (run(64, 0) || run(256, 1) || run(256, 4))
        return true;
    if (spin)
        return run(256, 16);
    sched_yield();
    return false;
}

template <class Check>
void MRWLock::SleepUntilRelease(Check&& mayProceed)
{
    mSleepers.fetch_add(1);
    const uint32_t seen = mReleases.load();
    if (!mayProceed())
        MPrivate::FutexWait(mReleases, seen);
    mSleepers.fetch_sub(1);
}

void MRWLock::NotifyRelease()
{
    mReleases.fetch_add(1);
    if (mSleepers.load() > 0)
        MPrivate::FutexWake(mReleases, INT_MAX);
}
