#include "kernel/MSpinLocker.h"

#include <gtest/gtest.h>

namespace {

TEST(MSpinLocker, HoldsTheLockForItsScope)
{
    MSpinLock lock;
    {
        MSpinLocker locker(lock);
        EXPECT_FALSE(lock.TryLock());
    }
    EXPECT_FALSE(lock.IsLocked());
    {
        MSpinLocker locker(static_cast<MSpinLock*>(nullptr));
    }
    EXPECT_FALSE(lock.IsLocked());
}

} // namespace
