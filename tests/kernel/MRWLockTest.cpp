#include "kernel/MRWLock.h"

#include "tests/kernel/TestThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kShared = 0;
constexpr int kExclusive = 1;

/// Whether another thread can take the lock in mode right now without waiting.
bool CanOtherThreadEnter(MRWLock& lock, int mode)
{
    bool entered = false;
    std::thread([&] {
        entered = lock.Enter(false, mode, false);
        if (entered)
            lock.Exit(mode);
    }).join();
    return entered;
}

TEST(MRWLock, ReadersHoldTogetherAndKeepWritersOut)
{
    MRWLock lock;
    TestActor first;
    TestActor second;
    ASSERT_TRUE(first.Run([&] { return lock.Enter(true, kShared, false); }));
    ASSERT_TRUE(second.Run([&] { return lock.Enter(true, kShared, false); }));
    EXPECT_FALSE(CanOtherThreadEnter(lock, kExclusive));
    EXPECT_TRUE(CanOtherThreadEnter(lock, kShared));
    first.Run([&] { lock.Exit(kShared); });
    second.Run([&] { lock.Exit(kShared); });
    EXPECT_TRUE(CanOtherThreadEnter(lock, kExclusive));
}

TEST(MRWLock, WriterKeepsEveryoneElseOut)
{
    MRWLock lock;
    ASSERT_TRUE(lock.Enter(true, kExclusive, false));
    EXPECT_TRUE(lock.IsWrittenByCurrentThread());
    EXPECT_FALSE(CanOtherThreadEnter(lock, kShared));
    EXPECT_FALSE(CanOtherThreadEnter(lock, kExclusive));
    TestActor reader;
    auto entered = reader.Start([&] {
        const bool result = lock.Enter(true, kShared, false);
        lock.Exit(kShared);
        return result;
    });
    EXPECT_TRUE(IsStillWaiting(entered));
    lock.Exit(kExclusive);
    EXPECT_TRUE(entered.get());
    EXPECT_FALSE(lock.IsWrittenByCurrentThread());
}

TEST(MRWLock, WriterEntersSharedAndExclusiveAgainAtOnce)
{
    MRWLock lock;
    ASSERT_TRUE(lock.Enter(true, kExclusive, false));
    EXPECT_TRUE(lock.Enter(false, kShared, false));
    EXPECT_TRUE(lock.Enter(false, kExclusive, false));
    EXPECT_TRUE(lock.Enter(false, kShared, false));
    EXPECT_EQ(lock.GetReadCount(), 2);
    lock.Exit(kExclusive);
    lock.Exit(kExclusive);
    // Still reading: writers stay out, readers may come in.
    EXPECT_FALSE(lock.IsWrittenByCurrentThread());
    EXPECT_FALSE(CanOtherThreadEnter(lock, kExclusive));
    EXPECT_TRUE(CanOtherThreadEnter(lock, kShared));
    lock.Exit(kShared);
    lock.Exit(kShared);
    EXPECT_EQ(lock.GetReadCount(), 0);
    EXPECT_TRUE(CanOtherThreadEnter(lock, kExclusive));
}

TEST(MRWLock, OnlyReaderEntersExclusivelyAtOnceASecondReaderMakesItWait)
{
    MRWLock lock;
    ASSERT_TRUE(lock.Enter(true, kShared, false));
    ASSERT_TRUE(lock.Enter(false, kExclusive, false));
    EXPECT_FALSE(CanOtherThreadEnter(lock, kShared));
    lock.Exit(kExclusive);
    EXPECT_TRUE(CanOtherThreadEnter(lock, kShared));

    lock.Exit(kShared);

    TestActor first;
    TestActor second;
    ASSERT_TRUE(first.Run([&] { return lock.Enter(true, kShared, false); }));
    ASSERT_TRUE(second.Run([&] { return lock.Enter(true, kShared, false); }));
    EXPECT_FALSE(first.Run([&] { return lock.Enter(false, kExclusive, false); }));
    auto upgraded = first.Start([&] { return lock.Enter(true, kExclusive, false); });
    EXPECT_TRUE(IsStillWaiting(upgraded));
    second.Run([&] { lock.Exit(kShared); });
    ASSERT_TRUE(upgraded.get());
    EXPECT_FALSE(CanOtherThreadEnter(lock, kShared));
    first.Run([&] {
        lock.Exit(kExclusive);
        lock.Exit(kShared);
    });
    EXPECT_TRUE(CanOtherThreadEnter(lock, kExclusive));
}

TEST(MRWLock, WaitingWriterStopsNewReadersTryButNotCurrentReaders)
{
    MRWLock lock;
    TestActor reader;
    TestActor writer;
    ASSERT_TRUE(reader.Run([&] { return lock.Enter(true, kShared, false); }));
    auto written = writer.Start([&] {
        const bool result = lock.Enter(true, kExclusive, false);
        lock.Exit(kExclusive);
        return result;
    });
    // Once the writer is counted as waiting, a thread that does not read yet cannot enter.
    for (int i = 0; i < 5000 && lock.Enter(false, kShared, false); ++i) {
        lock.Exit(kShared);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(lock.Enter(false, kShared, false));
    EXPECT_TRUE(IsStillWaiting(written));
    EXPECT_TRUE(reader.Run([&] { return lock.Enter(false, kShared, false); }));
    reader.Run([&] { lock.Exit(kShared); });
    reader.Run([&] { lock.Exit(kShared); });
    EXPECT_TRUE(written.get());
}

TEST(MRWLock, FailedTriesChangeNothing)
{
    MRWLock lock;
    TestActor reader;
    ASSERT_TRUE(reader.Run([&] { return lock.Enter(true, kShared, false); }));
    EXPECT_FALSE(lock.Enter(false, kExclusive, false));
    // The failed writer does not stay counted as waiting.
    EXPECT_TRUE(lock.Enter(false, kShared, false));
    lock.Exit(kShared);
    lock.Exit(kShared); // not reading any more: does nothing
    EXPECT_EQ(reader.Run([&] { return lock.GetReadCount(); }), 1);
    reader.Run([&] { lock.Exit(kShared); });
    EXPECT_TRUE(CanOtherThreadEnter(lock, kExclusive));
}

TEST(MRWLock, ConcurrentReadersShareAndWritersExclude)
{
    constexpr int kReaders = 6;
    constexpr int kWriters = 2;
    constexpr int kRounds = 3000;
    MRWLock lock;
    std::atomic<int> readersInside{0};
    std::atomic<int> writersInside{0};
    std::atomic<int> faults{0};
    long long data = 0; // written under the exclusive hold only
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            for (int i = 0; i < kRounds; ++i) {
                const bool spin = (i + r) % 2 == 0;
                lock.Enter(true, kShared, spin);
                if (i % 4 == 0)
                    lock.Enter(true, kShared, spin); // recursion while writers may wait
                readersInside.fetch_add(1);
                if (writersInside.load() != 0)
                    faults.fetch_add(1);
                volatile long long seen = data;
                (void)seen;
                readersInside.fetch_sub(1);
                if (i % 4 == 0)
                    lock.Exit(kShared);
                lock.Exit(kShared);
            }
        });
    }
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds / 3; ++i) {
                lock.Enter(true, kExclusive, i % 2 == 0);
                if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                    faults.fetch_add(1);
                ++data;
                if (i % 3 == 0) {
                    lock.Enter(true, kShared, false); // the writer reads as well
                    lock.Enter(true, kExclusive, false);
                    ++data;
                    lock.Exit(kExclusive);
                    lock.Exit(kShared);
                }
                writersInside.fetch_sub(1);
                lock.Exit(kExclusive);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(data, kWriters * (kRounds / 3 + (kRounds / 3 + 2) / 3));
    EXPECT_TRUE(CanOtherThreadEnter(lock, kExclusive));
}

TEST(MRWLock, ConcurrentFortyReadersHoldAtOnce)
{
    constexpr int kReaders = 40; // past the 32 entries kept inside the lock
    MRWLock lock;
    std::atomic<int> holding{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            lock.Enter(true, kShared, false);
            holding.fetch_add(1);
            while (!release.load())
                std::this_thread::yield();
            lock.Exit(kShared);
        });
    }
    while (holding.load() < kReaders)
        std::this_thread::yield();
    EXPECT_FALSE(CanOtherThreadEnter(lock, kExclusive));
    release.store(true);
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(CanOtherThreadEnter(lock, kExclusive));
}

TEST(MRWLock, ConcurrentWriterGetsInBetweenBusyReaders)
{
    constexpr int kReaders = 4;
    MRWLock lock;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                lock.Enter(true, kShared, false);
                for (int i = 0; i < 200; ++i)
                    std::atomic_signal_fence(std::memory_order_seq_cst);
                lock.Exit(kShared);
            }
        });
    }
    int writes = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writes < 50 && std::chrono::steady_clock::now() < deadline) {
        lock.Enter(true, kExclusive, false);
        ++writes;
        lock.Exit(kExclusive);
    }
    stop.store(true);
    for (auto& thread : readers)
        thread.join();
    EXPECT_EQ(writes, 50);
}

TEST(MRWLock, ConcurrentWaitersSleepWhileTheHolderSleeps)
{
    for (const int heldMode : {kShared, kExclusive}) {
        SCOPED_TRACE(heldMode);
        MRWLock lock;
        ASSERT_TRUE(lock.Enter(true, heldMode, false));
        TestActor waiter;
        std::atomic<pid_t> thread{0};
        auto entered = waiter.Start([&] {
            thread = gettid();
            // A writer waits for the reader; a reader waits for the writer.
            const int mode = heldMode == kShared ? kExclusive : kShared;
            const bool result = lock.Enter(true, mode, true);
            lock.Exit(mode);
            return result;
        });
        while (thread.load() == 0)
            std::this_thread::yield();
        EXPECT_TRUE(StaysAsleep(thread.load()));
        lock.Exit(heldMode);
        EXPECT_TRUE(entered.get());
    }
}

} // namespace
