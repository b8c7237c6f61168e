#include "kernel/MSpinLock.h"

#include "tests/kernel/TestThreads.h"

#include <gtest/gtest.h>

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
    const auto wait = [&] {
        const double before = GetThreadCpuSeconds();
        lock.Lock();
        lock.Unlock();
        return GetThreadCpuSeconds() - before;
    };
    auto firstSeconds = first.Start(wait);
    auto secondSeconds = second.Start(wait);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    lock.Unlock();
    EXPECT_LT(firstSeconds.get(), 0.05);
    EXPECT_LT(secondSeconds.get(), 0.05);
}

} // namespace
