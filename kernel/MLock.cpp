#include "kernel/MLock.h"

#include "kernel/MThreadId.h"

#include <cassert>

// The count and the owner change only while the spin lock is held and only by the owner, so
// plain atomic loads and stores suffice: entering and leaving cost one locked instruction each.

bool MLock::Enter(bool wait, int /*mode*/, bool /*spin*/)
{
    const uint32_t self = MCurrentThreadId();
    if (mOwner.load(std::memory_order_relaxed) != self) {
        if (wait)
            mSpin.Lock();
        else if (!mSpin.TryLock())
            return false;
        mOwner.store(self, std::memory_order_relaxed);
    }
    mCount.store(mCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

void MLock::Exit(int /*mode*/)
{
    const int32_t count = mCount.load(std::memory_order_relaxed) - 1;
    assert(count >= 0 && "leaving a lock that is not held");
    if (count > 0) {
        mCount.store(count, std::memory_order_relaxed);
        return;
    }
    // An unmatched Exit must not leave a negative count that would keep the lock held forever.
    mCount.store(0, std::memory_order_relaxed);
    mOwner.store(0, std::memory_order_relaxed);
    mSpin.Unlock();
}

bool MLock::IsOwnedByCurrentThread() const
{
    return mOwner.load(std::memory_order_relaxed) == MCurrentThreadId();
}
