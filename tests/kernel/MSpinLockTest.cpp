#include "kernel/MSpinLock.h"

#include "tests/kernel/TestThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(MSpinLock, TryFailsWhileLockedByAnyone)
{
    MSpinLock lock;
    ASSERT_TRUE(lock.TryLock());
    EXPECT_FALSE(lock.TryLock()); // not recursive
    bool otherGot = true;
    std::thread([&] { otherGot = lock.TryLock(); }).join();
    EXPECT_FALSE(otherGot);
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
    ASSERT_TRUE(lock.TryLock());
    lock.Unlock();
}

TEST(MSpinLock, ConcurrentLockersExcludeEachOther)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 50000;
    MSpinLock lock;
    long long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, static_cast<long long>(kThreads) * kRounds);
}

TEST(MSpinLock, ConcurrentWaitersSleepWhileTheHolderSleeps)
{
    MSpinLock lock;
    lock.Lock();
    TestActor first;
    TestActor second;
    std::atomic<pid_t> threads[2] = {0, 0};
    const auto wait = [&](int index) {
        return [&, index] {
            threads[index] = gettid();
            lock.Lock();
            lock.Unlock();
        };
    };
    auto firstDone = first.Start(wait(0));
    auto secondDone = second.Start(wait(1));
    for (const auto& thread : threads) {
        while (thread.load() == 0)
            std::this_thread::yield();
        EXPECT_TRUE(StaysAsleep(thread.load()));
    }
    lock.Unlock();
    firstDone.get();
    secondDone.get();
}

} // namespace
