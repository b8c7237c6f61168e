/*
 * Tests a pool of scratch buffers that are lent through movable handles and come back when a
 * handle is released, overwritten or destroyed. Small requests are served from five size classes,
 * each with its own last-in, first-out chain; larger ones share an unlimited chain that is
 * searched in order and may grow a buffer. The pools are global, so the fixture closes them around
 * each test. Later tests cover failed allocation in a child process and lending from eight threads
 * at once.
 */
#include "kernel/MTemp.h"

#include "kernel/MException.h"
#include "tests/kernel/TestPools.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Every test must give back each buffer it borrows.
const bool sTempWatched = (PoolLeakListener::Watch("MTemp", [] { return MTemp::GetLentCount(); }), true);

// The sanitizers' allocators abort rather than fail under an address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

/// Starts every test from empty pipelines.
class MTempTest : public testing::Test
{
protected:
    // Close frees waiting buffers. Without it, counts and addresses would depend on the tests that
    // ran before.
    void SetUp() override { MTemp::Close(); }
    void TearDown() override { MTemp::Close(); }
};

struct SizeCase
{
    int bytes;
    // Capacity really received. For a class it is 256 times 4 to the power of the class, so 257
    // bytes get 1024. Above 65536 it is the requested size, with class -1.
    int32_t capacity;
    int32_t sizeClass;
};
constexpr SizeCase kSizeCases[] = {
    {-5, 256, 0},       {0, 256, 0},
    {1, 256, 0},        {256, 256, 0}, // everything up to 256 is class 0
    {257, 1024, 1},     {1024, 1024, 1},
    {1025, 4096, 2},    {16384, 16384, 3},
    {16385, 65536, 4},  {65536, 65536, 4},      // the largest class
    {65537, 65537, -1}, {1000000, 1000000, -1}, // exact size when the list is empty
};

TEST_F(MTempTest, GetBufferPicksTheSmallestFittingClassOrTheExactLargeSize)
{
    for (const auto& c : kSizeCases) {
        SCOPED_TRACE(c.bytes);
        MTemp temp = MTemp::GetBuffer(c.bytes);
        ASSERT_NE(temp.GetData(), nullptr);
        EXPECT_EQ(temp.GetCapacity(), c.capacity);
        EXPECT_EQ(temp.GetSizeClass(), c.sizeClass);
        // Writing the full capacity, not just the requested bytes, lets a memory checker notice a
        // block smaller than claimed.
        std::memset(temp.GetData(), 0xA5, static_cast<size_t>(temp.GetCapacity())); // all of it is ours
        // The buffer has to be back before Close, which frees waiting buffers and leaves lent ones
        // alone.
        temp.Release();
        MTemp::Close(); // the next row starts from empty pipelines again
    }
}

TEST_F(MTempTest, ReturnedBuffersAreLentAgainMostRecentFirst)
{
    void* a = nullptr;
    void* b = nullptr;
    {
        MTemp first = MTemp::GetBuffer(1000);
        MTemp second = MTemp::GetBuffer(1000);
        // The raw addresses outlive the handles and serve later to recognize the buffers.
        a = first.GetData();
        b = second.GetData();
        ASSERT_NE(a, b);
        first.Release(); // A comes back first, then B
    }
    EXPECT_EQ(MTemp::Pipelines()[1].GetCount(), 2);

    // 500 and 1024 bytes both belong to class 1 (up to 1024), so they draw on the chain that the
    // two 1000-byte loans returned to.
    MTemp again1 = MTemp::GetBuffer(500);
    MTemp again2 = MTemp::GetBuffer(1024);
    EXPECT_EQ(again1.GetData(), b);
    EXPECT_EQ(again2.GetData(), a);
    EXPECT_EQ(MTemp::Pipelines()[1].GetCount(), 0);

    // Other classes keep their own buffers.
    MTemp small = MTemp::GetBuffer(100);
    EXPECT_NE(small.GetData(), a);
    EXPECT_NE(small.GetData(), b);
}

TEST_F(MTempTest, LargeRequestsReuseTheFirstBufferBigEnoughOrGrowTheLargest)
{
    void* small = nullptr;
    {
        MTemp a = MTemp::GetBuffer(100000);
        MTemp b = MTemp::GetBuffer(200000);
        // Locals are destroyed in reverse order, and a returned buffer goes to the front of the
        // chain. That decides which buffer the following requests meet first.
        small = a.GetData();
    } // b comes back first, then a: the chain is a (100000), b (200000)
    ASSERT_EQ(MTemp::PipelineUnlimited().GetCount(), 2);

    {
        MTemp middle = MTemp::GetBuffer(150000);
        // Buffer a, with 100000 bytes, comes first but is too small, so the search moves on to b
        // and lends it at its full capacity.
        EXPECT_EQ(middle.GetCapacity(), 200000);
        EXPECT_EQ(MTemp::PipelineUnlimited().GetCount(), 1);
        std::memset(middle.GetData(), 0x3C, 200000);
    } // the chain is b (200000), a (100000)
    {
        // First in chain order wins, not the closest fit.
        MTemp fits = MTemp::GetBuffer(90000);
        EXPECT_EQ(fits.GetCapacity(), 200000);
    }
    {
        // Neither 200000 nor 100000 is enough, so the largest waiting buffer is grown to exactly
        // 300000 instead of adding a third one.
        MTemp grown = MTemp::GetBuffer(300000);
        EXPECT_EQ(grown.GetCapacity(), 300000);
        EXPECT_EQ(grown.GetSizeClass(), -1);
        const auto* bytes = grown.GetDataAs<unsigned char>();
        EXPECT_EQ(bytes[0], 0x3C); // contents kept by the growth
        EXPECT_EQ(bytes[199999], 0x3C);
        // Touches the added part of the grown block too.
        std::memset(grown.GetData(), 0, 300000);
        EXPECT_EQ(MTemp::PipelineUnlimited().GetCount(), 1);
        // 65537 is the smallest size outside the classes. The remaining 100000-byte buffer fits
        // and is lent as it is.
        MTemp other = MTemp::GetBuffer(65537);
        EXPECT_EQ(other.GetData(), small);
    }
    EXPECT_EQ(MTemp::PipelineUnlimited().GetCount(), 2);
}

TEST_F(MTempTest, GrowingPicksTheFirstOfEquallyLargeBuffers)
{
    void* second = nullptr;
    {
        MTemp a = MTemp::GetBuffer(100000);
        MTemp b = MTemp::GetBuffer(100000);
        second = b.GetData();
    } // b comes back first, then a: the chain is a, b
    // Both waiting buffers hold 100000 bytes. The first in the chain, a, is grown, which leaves b
    // unchanged for the next request.
    MTemp grown = MTemp::GetBuffer(120000);
    EXPECT_EQ(grown.GetCapacity(), 120000);
    MTemp left = MTemp::GetBuffer(100000);
    EXPECT_EQ(left.GetData(), second);
    EXPECT_EQ(left.GetCapacity(), 100000);
}

TEST_F(MTempTest, CloseFreesOnlyWaitingBuffersAndLentOnesComeBackAfterwards)
{
    MTemp lent = MTemp::GetBuffer(1);
    void* lentData = lent.GetData();
    {
        // The handle dies at the closing brace, which puts its buffer among the waiting ones.
        MTemp waiting = MTemp::GetBuffer(1);
    }
    {
        MTemp waitingLarge = MTemp::GetBuffer(70000);
    }
    ASSERT_EQ(MTemp::Pipelines()[0].GetCount(), 1);

    MTemp::Close();
    EXPECT_EQ(MTemp::Pipelines()[0].GetCount(), 0);
    EXPECT_EQ(MTemp::PipelineUnlimited().GetCount(), 0);
    // A lent buffer is in no chain, so Close cannot reach it and its loan still counts.
    EXPECT_EQ(MTemp::GetLentCount(), 1);
    std::memset(lentData, 1, 256); // still ours

    lent.Release();
    // Returning a buffer after Close works as before: it goes back into the chain of its class.
    EXPECT_EQ(MTemp::Pipelines()[0].GetCount(), 1);
    MTemp again = MTemp::GetBuffer(200);
    EXPECT_EQ(again.GetData(), lentData);
}

TEST_F(MTempTest, MovingAHandleMovesTheLoanAndAssignmentGivesBackTheOldOne)
{
    const int64_t lentBefore = MTemp::GetLentCount();
    MTemp a = MTemp::GetBuffer(300);
    void* data = a.GetData();
    MTemp b(std::move(a));
    // The moved-from handle is empty, so its destructor has nothing to give back and the buffer is
    // returned once.
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(b.GetData(), data);
    EXPECT_EQ(MTemp::GetLentCount(), lentBefore + 1);

    MTemp c = MTemp::GetBuffer(70000);
    c = std::move(b); // the 70000-byte buffer goes back
    EXPECT_EQ(c.GetData(), data);
    EXPECT_EQ(MTemp::PipelineUnlimited().GetCount(), 1);
    // Two loans were open before the assignment. The one c held has ended and the one from b has
    // moved over, which leaves one.
    EXPECT_EQ(MTemp::GetLentCount(), lentBefore + 1);

    c.Release();
    c.Release(); // nothing held any more: no effect
    EXPECT_EQ(MTemp::Pipelines()[1].GetCount(), 1);
    EXPECT_EQ(MTemp::GetLentCount(), lentBefore);
}

/// Bytes of address space the process uses now.
long long GetAddressSpaceBytes()
{
    // The first number in statm is the total program size in pages. Any failure yields -1, which
    // the caller treats as unusable.
    unsigned long long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1;
    const int read = std::fscanf(statm, "%llu", &pages);
    std::fclose(statm);
    return read == 1 ? static_cast<long long>(pages) * sysconf(_SC_PAGESIZE) : -1;
}

/// In a child process with little address space left: both ways of getting a large block
/// fail with an exception, nothing is lent, and the free buffer that could not grow stays.
[[noreturn]] void RunOutOfMemoryChecks()
{
    const long long used = GetAddressSpaceBytes();
    rlimit limit{};
    // Codes 10 and 11 mean the setup failed, codes 1 to 5 name the check that failed, and 0 is
    // success. The exit status is how the child tells the parent its result, and _Exit leaves
    // without running destructors or exit handlers.
    if (used < 0 || getrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(10);
    // 64 MiB of headroom is plenty for the 100000-byte buffer and the error text, but far below
    // the 1 GiB (1 << 30) requested later. Just the soft limit changes.
    limit.rlim_cur = static_cast<rlim_t>(used + (64 << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(11);

    // True when GetBuffer throws with code 0 and the exact message. Getting the buffer, or another
    // code or text, gives false.
    auto expectFailure = [](int bytes) {
        try {
            MTemp temp = MTemp::GetBuffer(bytes);
        } catch (const MException& e) {
            const bool expected =
                e.code == 0 && ToUTF8(e.message) == "Could not allocate a scratch buffer of " +
                                                        std::to_string(bytes) + " bytes.";
            return expected;
        }
        return false;
    };
    void* kept = nullptr;
    {
        // Leaves one waiting buffer behind, so the next large request tries to grow it.
        MTemp temp = MTemp::GetBuffer(100000);
        kept = temp.GetData();
    }
    if (!expectFailure(1 << 30)) // growing the free buffer fails
        std::_Exit(1);
    // The buffer that could not grow must be back in the chain and must not count as lent.
    if (MTemp::PipelineUnlimited().GetCount() != 1 || MTemp::GetLentCount() != 0)
        std::_Exit(2);
    {
        MTemp temp = MTemp::GetBuffer(100000);
        // The same address and the old capacity show that the failed growth left the block as it
        // was.
        if (temp.GetData() != kept || temp.GetCapacity() != 100000)
            std::_Exit(3);
    }
    // With the chain empty, the next request has to allocate a new block, the other path that can
    // fail.
    MTemp::Close();
    if (!expectFailure(1 << 30)) // a new buffer cannot be had
        std::_Exit(4);
    if (MTemp::PipelineUnlimited().GetCount() != 0 || MTemp::GetLentCount() != 0)
        std::_Exit(5);
    std::_Exit(0);
}

TEST_F(MTempTest, FailedAllocationThrowsAndLendsNothing)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' allocators abort instead of failing";
    // The checks run in a child process, so the lowered limit does not reach the remaining tests.
    EXPECT_EXIT(RunOutOfMemoryChecks(), testing::ExitedWithCode(0), "");
}

TEST_F(MTempTest, ConcurrentLendingNeverHandsOutABufferTwice)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    // One size for each of the classes 0 to 3, two for class 4, and two that go to the unlimited
    // chain.
    constexpr int kSizes[] = {1, 300, 2000, 10000, 40000, 65536, 70000, 150000};

    std::mutex outstandingMutex;
    // Addresses lent at this moment, guarded by the mutex. GetBuffer and Release are called
    // outside the lock so that they really run against each other.
    std::set<void*> outstanding;
    std::atomic<int> duplicates{0};
    std::atomic<int> damaged{0};

    auto work = [&](int threadIndex) {
        // A fixed seed per thread gives each thread its own repeatable sequence of sizes.
        std::mt19937 random(static_cast<unsigned>(threadIndex) * 7919u + 1u);
        std::uniform_int_distribution<int> pickSize(0, static_cast<int>(std::size(kSizes)) - 1);
        std::uniform_int_distribution<int> pickCount(1, 3);
        // Differs from thread to thread and is not zero, so a foreign write shows up when the
        // bytes are read back.
        const auto tag = static_cast<unsigned char>(threadIndex + 1);
        for (int round = 0; round < kRounds; ++round) {
            // One thread closes the pools every 97 rounds while others borrow and return, to
            // exercise Close against running loans.
            if (threadIndex == 0 && round % 97 == 0)
                MTemp::Close();
            std::vector<MTemp> held;
            const int count = pickCount(random);
            for (int i = 0; i < count; ++i) {
                MTemp temp = MTemp::GetBuffer(kSizes[pickSize(random)]);
                {
                    const std::lock_guard<std::mutex> guard(outstandingMutex);
                    // A failed insert means the address is already lent to someone else.
                    if (!outstanding.insert(temp.GetData()).second)
                        ++duplicates;
                }
                auto* bytes = temp.GetDataAs<unsigned char>();
                // Marks up to 512 bytes at the front and the last byte, which keeps large buffers
                // cheap. The smallest buffers have 256 bytes, hence the minimum.
                const size_t marked = std::min<size_t>(static_cast<size_t>(temp.GetCapacity()), 512);
                std::memset(bytes, tag, marked);
                bytes[temp.GetCapacity() - 1] = tag;
                held.push_back(std::move(temp));
            }
            // Gives other threads a chance to run while the marked buffers are held.
            std::this_thread::yield();
            for (MTemp& temp : held) {
                const auto* bytes = temp.GetDataAs<unsigned char>();
                const size_t marked = std::min<size_t>(static_cast<size_t>(temp.GetCapacity()), 512);
                for (size_t i = 0; i < marked; ++i) {
                    if (bytes[i] != tag) {
                        ++damaged;
                        break;
                    }
                }
                if (bytes[temp.GetCapacity() - 1] != tag)
                    ++damaged;
                {
                    const std::lock_guard<std::mutex> guard(outstandingMutex);
                    // The address leaves the set before the buffer is released. The other way
                    // round, another thread could borrow it first and be counted as a duplicate.
                    outstanding.erase(temp.GetData());
                }
                temp.Release();
            }
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(work, i);
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(duplicates.load(), 0);
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(MTemp::GetLentCount(), 0);
    // A class never holds more buffers than were lent at one time.
    for (const MTemp::MPipeline& pipeline : MTemp::Pipelines())
        EXPECT_LE(pipeline.GetCount(), kThreads * 3);
}

} // namespace
