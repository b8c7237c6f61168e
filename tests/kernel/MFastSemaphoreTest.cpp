/*
 * Checks a counting semaphore in which Exit adds a count and Enter takes one, waiting if its first
 * argument is true and only trying if it is false. The tests move from a single waiter, through a
 * random run against a plain integer, to threads that compete for the counts.
 */
#include "kernel/MFastSemaphore.h"

#include "tests/kernel/TestThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

TEST(MFastSemaphore, FreeCountsAreTakenAtOnceAndTheNextEnterWaits)
{
    MFastSemaphore semaphore;
    semaphore.Exit(0);
    semaphore.Exit(0);
    EXPECT_EQ(semaphore.GetCounter(), 2);
    EXPECT_TRUE(semaphore.Enter(true, 0, false));
    EXPECT_TRUE(semaphore.Enter(true, 0, false));
    EXPECT_EQ(semaphore.GetCounter(), 0);

    TestActor waiter;
    auto entered = waiter.Start([&] { return semaphore.Enter(true, 0, false); });
    EXPECT_TRUE(IsStillWaiting(entered));
    // The waiter has subtracted its count before blocking, so -1 stands for one thread waiting;
    // Exit raises the counter to 0 and releases it.
    EXPECT_EQ(semaphore.GetCounter(), -1);
    semaphore.Exit(0);
    EXPECT_TRUE(entered.get());
    EXPECT_EQ(semaphore.GetCounter(), 0);
}

TEST(MFastSemaphore, FailedTryNeitherLosesNorCreatesCounts)
{
    MFastSemaphore semaphore;
    EXPECT_FALSE(semaphore.Enter(false, 0, false));
    EXPECT_EQ(semaphore.GetCounter(), -1);
    semaphore.Exit(0); // passes its count through the system semaphore
    EXPECT_EQ(semaphore.GetCounter(), 0);
    // The counter reads 0, yet this try succeeds: the count handed to the system semaphore is
    // still there to be taken.
    EXPECT_TRUE(semaphore.Enter(false, 0, false));
    EXPECT_FALSE(semaphore.Enter(false, 0, false));

    // A long random mix of tries and exits behaves as a plain count would.
    std::mt19937 random(12345);
    int model = 0;
    for (int i = 0; i < 5000; ++i) {
        if (random() % 2 == 0) {
            semaphore.Exit(0);
            ++model;
        } else {
            const bool taken = semaphore.Enter(false, 0, false);
            ASSERT_EQ(taken, model > 0) << "step " << i;
            model -= taken ? 1 : 0;
        }
    }
    // The post-decrement runs the body once for each count left: a model of 2 gives two takes and
    // ends at -1.
    while (model-- > 0)
        ASSERT_TRUE(semaphore.Enter(false, 0, false));
    EXPECT_FALSE(semaphore.Enter(false, 0, false));
}

TEST(MFastSemaphore, ConcurrentProducersAndConsumersBalanceExactly)
{
    constexpr int kPairs = 4;
    constexpr int kCounts = 25000;
    MFastSemaphore semaphore;
    std::atomic<bool> stop{false};
    std::atomic<long long> taken{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPairs; ++p) {
        threads.emplace_back([&] {
            for (int i = 0; i < kCounts; ++i)
                semaphore.Exit(0);
        });
        threads.emplace_back([&] {
            for (int i = 0; i < kCounts; ++i) {
                ASSERT_TRUE(semaphore.Enter(true, 0, false));
                taken.fetch_add(1);
            }
        });
    }
    // A prober whose successful tries are given back at once, and whose failed tries leave
    // the counter lower: neither may change the balance.
    std::thread prober([&] {
        while (!stop.load()) {
            if (semaphore.Enter(false, 0, false))
                semaphore.Exit(0);
        }
    });
    for (auto& thread : threads)
        thread.join();
    // Stopped only after the workers are joined, so the prober competes for as long as they run.
    stop.store(true);
    prober.join();
    EXPECT_EQ(taken.load(), static_cast<long long>(kPairs) * kCounts);
    // 100000 exits have met 100000 takes, so nothing may be left over.
    EXPECT_FALSE(semaphore.Enter(false, 0, false));
    for (int i = 0; i < 3; ++i)
        semaphore.Exit(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(semaphore.Enter(false, 0, false));
    EXPECT_FALSE(semaphore.Enter(false, 0, false));
}

} // namespace
