#include "kernel/MSemaphore.h"

#include "tests/kernel/TestThreads.h"

#include <gtest/gtest.h>

namespace {

TEST(MSemaphore, TryTakesOnlyFreeCounts)
{
    MSemaphore semaphore(2);
    EXPECT_TRUE(semaphore.Enter(false, 0, false));
    EXPECT_TRUE(semaphore.Enter(false, 1, true));
    EXPECT_FALSE(semaphore.Enter(false, 0, false));
    semaphore.Exit(0);
    EXPECT_TRUE(semaphore.Enter(false, 0, false));
    EXPECT_FALSE(semaphore.Enter(false, 0, false));
}

TEST(MSemaphore, WaiterWakesOnExit)
{
    MSemaphore semaphore(0);
    TestActor waiter;
    auto entered = waiter.Start([&] { return semaphore.Enter(true, 0, false); });
    EXPECT_TRUE(IsStillWaiting(entered));
    semaphore.Exit(0);
    EXPECT_TRUE(entered.get());
    EXPECT_FALSE(semaphore.Enter(false, 0, false));
}

} // namespace
