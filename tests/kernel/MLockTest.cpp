/*
 * Checks MLock as a recursive lock owned by a thread: who may enter, when a try fails, and how
 * waiting ends. Enter with a first argument of true waits, with false it tries once, and each
 * successful Enter is paired with an Exit on the same thread. Because the owner may always enter
 * again, the tests need a second thread to see whether the lock is closed: a short-lived one for a
 * probe, or a TestActor where one thread has to keep the lock or wait for it.
 */
#include "kernel/MLock.h"

#include "tests/kernel/TestThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

/// Whether another thread can take the lock right now (it leaves it again at once).
bool CanOtherThreadEnter(MLock& lock)
{
    bool entered = false;
    // A try from the calling thread would succeed by recursion if it owned the lock. The join
    // makes it sound to read the plain bool afterwards.
    std::thread([&] {
        entered = lock.Enter(false, 1, false);
        if (entered)
            lock.Exit(1);
    }).join();
    return entered;
}

TEST(MLock, OpensToOtherThreadsOnlyAfterTheLastExit)
{
    MLock lock;
    ASSERT_TRUE(lock.Enter(true, 1, false));
    EXPECT_TRUE(lock.Enter(false, 1, false)); // the owner's try never fails
    // This hold differs in its mode and last argument but counts like the other two: three Exit(1)
    // calls below free the lock.
    ASSERT_TRUE(lock.Enter(true, 0, true));
    EXPECT_TRUE(lock.IsOwnedByCurrentThread());
    // The count falls from 3 to 2, 1 and 0, and only the last step opens the lock.
    for (const bool expectedOpen : {false, false, true}) {
        EXPECT_FALSE(CanOtherThreadEnter(lock));
        lock.Exit(1);
        EXPECT_EQ(CanOtherThreadEnter(lock), expectedOpen);
    }
    EXPECT_FALSE(lock.IsOwnedByCurrentThread());
}

TEST(MLock, FailedTryLeavesTheLockUntouched)
{
    MLock lock;
    TestActor holder;
    ASSERT_TRUE(holder.Run([&] { return lock.Enter(true, 1, false); }));

    EXPECT_FALSE(lock.Enter(false, 1, false));
    EXPECT_FALSE(lock.IsOwnedByCurrentThread());
    EXPECT_TRUE(holder.Run([&] { return lock.IsOwnedByCurrentThread(); }));

    // One Exit by the holder frees it: the failed try added nothing to the count.
    holder.Run([&] { lock.Exit(1); });
    ASSERT_TRUE(lock.Enter(false, 1, false));
    lock.Exit(1);
    EXPECT_TRUE(CanOtherThreadEnter(lock));
}

TEST(MLock, WaitingEnterReturnsWhenTheHolderLeaves)
{
    MLock lock;
    ASSERT_TRUE(lock.Enter(true, 1, false));
    TestActor waiter;
    auto entered = waiter.Start([&] {
        const bool result = lock.Enter(true, 1, false);
        lock.Exit(1);
        return result;
    });
    // Has to come before the Exit: with the lock free, the waiter would enter at once and prove
    // nothing about waiting.
    EXPECT_TRUE(IsStillWaiting(entered));
    lock.Exit(1);
    EXPECT_TRUE(entered.get());
}

TEST(MLock, ConcurrentRecursiveAndTriedHoldsExcludeEachOther)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    MLock lock;
    long long counter = 0; // guarded by lock only
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<long long> entries{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // One round in five tries instead of waiting; adding t makes the threads do so in
                // different rounds.
                const bool tryOnce = (i + t) % 5 == 0;
                if (!lock.Enter(!tryOnce, 1, false))
                    continue;
                // Depth runs through 1, 2, 3. At depth 3 the owner enters twice more, first with a
                // try (d = 1), then with a waiting Enter (d = 2).
                const int depth = 1 + i % 3;
                for (int d = 1; d < depth; ++d)
                    EXPECT_TRUE(lock.Enter(d % 2 == 0, 1, false)); // the owner never waits
                // fetch_add returns the value before the addition, so anything but 0 means another
                // thread is inside too.
                if (inside.fetch_add(1) != 0)
                    overlaps.fetch_add(1);
                ++counter;
                inside.fetch_sub(1);
                entries.fetch_add(1);
                for (int d = 0; d < depth; ++d)
                    lock.Exit(1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    // counter is a plain variable, so two threads inside at once could lose an increment and leave
    // it behind the atomic entries.
    EXPECT_EQ(counter, entries.load());
    // Only tries may fail. The waiting rounds alone give 80000 * 4 / 5 = 64000 entries.
    EXPECT_GE(entries.load(), kThreads * kRounds * 4 / 5);
    EXPECT_TRUE(CanOtherThreadEnter(lock));
}

TEST(MLock, ConcurrentWaiterSleepsWhileTheHolderSleeps)
{
    MLock lock;
    ASSERT_TRUE(lock.Enter(true, 1, false));
    TestActor waiter;
    std::atomic<pid_t> thread{0};
    auto entered = waiter.Start([&] {
        // Published before Enter, since a blocked thread could no longer report its id. Zero means
        // not yet known.
        thread = gettid();
        const bool result = lock.Enter(true, 1, false);
        lock.Exit(1);
        return result;
    });
    while (thread.load() == 0)
        std::this_thread::yield();
    EXPECT_TRUE(StaysAsleep(thread.load()));
    lock.Exit(1);
    EXPECT_TRUE(entered.get());
}

} // namespace
