/*
 * Checks how MMemoryPoolT cuts blocks into slots, reuses freed slots, survives a failed block
 * allocation and keeps threads from sharing a slot. The program's aligned operator new is replaced
 * here so that a test can make the next block fail on demand. PoolNode objects carry an owner and
 * a serial number, which lets the threaded tests notice a slot that two holders write to. Several
 * tests share the global sNodePool, so they compare its live count with the value at their start,
 * while tests with a pool of their own expect exact counts.
 */
#include "kernel/MMemoryPool.h"

#include "tests/kernel/TestPools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

// Over-aligned allocations (the pools' blocks) can be made to fail on demand.
namespace {
// Atomic because the replaced operator below serves every thread of the program. It should be set
// only around the one call meant to fail.
std::atomic<bool> sFailAlignedNew{false};
} // namespace

void* operator new(std::size_t size, std::align_val_t alignment)
{
    void* memory = nullptr;
    // posix_memalign accepts only powers of two that are multiples of the pointer size, so smaller
    // alignments are raised. A size of 0 becomes 1 to get a real address.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (sFailAlignedNew.load() || posix_memalign(&memory, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return memory;
}
// Replaced together with operator new, since memory from posix_memalign has to go back through
// free.
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
// The compiler may call this form when it knows the size, so it has to release memory in the same
// way.
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

namespace {

/// Slot contents of a given size and alignment.
template <std::size_t Size, std::size_t Align>
struct alignas(Align) SizedBlock
{
    unsigned char bytes[Size];
};

template <class Slot, char Locked, int BlockSize>
struct PoolCase
{
    using Pool = MMemoryPoolT<Slot, Locked, BlockSize>;
    static constexpr std::size_t kSlotSize = sizeof(Slot);
    static constexpr std::size_t kAlignment = alignof(Slot);
    // The link takes the first 8 bytes, and a stricter alignment pushes the first slot further: 16
    // for the 32-byte slots aligned to 16.
    static constexpr std::size_t kFirstSlot = alignof(Slot) > 8 ? alignof(Slot) : 8; // after the link
    // Division drops a slot that would not fit whole. For 24-byte slots in 4096 bytes, (4096 - 8)
    // / 24 gives 170.
    static constexpr std::size_t kSlotsPerBlock = (BlockSize - kFirstSlot) / kSlotSize;
    static constexpr bool kLargePages = BlockSize % kVirtualLargePageSize == 0;
};

template <class Case>
class MMemoryPoolBlocks : public testing::Test
{};

using PoolCases = testing::Types<PoolCase<SizedBlock<160, 8>, 1, 1048576>, // 88 bytes left over
                                 PoolCase<SizedBlock<152, 8>, 1, 2097152>, // large-page blocks
                                 PoolCase<SizedBlock<24, 8>, 1, 4096>,     // 16 bytes left over
                                 PoolCase<SizedBlock<8, 8>, 1, 4096>,      // fills the block exactly
                                 PoolCase<SizedBlock<32, 16>, 1, 4096>,    // first slot at 16
                                 PoolCase<SizedBlock<48, 8>, 0, 4096>>;    // unlocked
TYPED_TEST_SUITE(MMemoryPoolBlocks, PoolCases);

TYPED_TEST(MMemoryPoolBlocks, FillsABlockSlotBySlotThenTakesTheNext)
{
    using Case = TypeParam;
    typename Case::Pool pool;
    EXPECT_EQ(pool.GetBlockCount(), 0);
    std::vector<void*> slots;
    for (std::size_t i = 0; i < Case::kSlotsPerBlock; ++i)
        slots.push_back(pool.Alloc());
    EXPECT_EQ(pool.GetBlockCount(), 1);
    const auto* first = static_cast<const unsigned char*>(slots[0]);
    // Slots of a fresh block must come in address order without gaps, each at its type's
    // alignment.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        ASSERT_EQ(slots[i], first + i * Case::kSlotSize) << i;
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slots[i]) % Case::kAlignment, 0u) << i;
    }
    void* next = pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 2);
    // One slot size past the last slot is either leftover space or the end of the block. The new
    // slot must not be there, as it belongs to another block, behind that block's own link.
    EXPECT_NE(next, first + slots.size() * Case::kSlotSize);
    if constexpr (Case::kLargePages) { // blocks after the first start on a large page
        // Subtracting the offset of the first slot gives the start of the block, which is what has
        // to be aligned.
        EXPECT_EQ((reinterpret_cast<std::uintptr_t>(next) - Case::kFirstSlot) % kVirtualLargePageSize, 0u);
    }
    slots.push_back(next);
    EXPECT_EQ(pool.GetLiveCount(), static_cast<int64_t>(slots.size()));
    for (void* slot : slots)
        pool.Free(slot);
    EXPECT_EQ(pool.GetLiveCount(), 0);
}

using SmallPool = MMemoryPoolT<SizedBlock<24, 8>, 1, 4096>;

TEST(MMemoryPoolT, GivesSlotsBackLastInFirstOutBeforeNewOnes)
{
    SmallPool pool;
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    void* c = pool.Alloc();
    // a is freed first and c second, so c comes back first. With both reused, the next slot is a
    // fresh one 24 bytes behind c, the highest slot used so far.
    pool.Free(a);
    pool.Free(c);
    pool.Free(nullptr); // ignored
    EXPECT_EQ(pool.Alloc(), c);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.Alloc(), static_cast<unsigned char*>(c) + 24);
    // a, b, c and the fresh slot are live, so freeing null did not lower the count.
    EXPECT_EQ(pool.GetLiveCount(), 4);
    EXPECT_EQ(pool.GetBlockCount(), 1);
    (void)b;
}

TEST(MMemoryPoolT, FailedBlockThrowsAndLeavesThePoolIntact)
{
    SmallPool pool;
    std::vector<void*> slots;
    // 170 slots fill a 4096-byte block, so the next Alloc has to ask for another one.
    for (int i = 0; i < 170; ++i) // the first block
        slots.push_back(pool.Alloc());
    sFailAlignedNew.store(true);
    EXPECT_THROW((void)pool.Alloc(), std::bad_alloc);
    sFailAlignedNew.store(false);
    // The failed Alloc must count neither a slot nor a block.
    EXPECT_EQ(pool.GetLiveCount(), 170);
    EXPECT_EQ(pool.GetBlockCount(), 1);
    // The lock was left: another thread gets the first slot of a new block.
    std::thread([&] { slots.push_back(pool.Alloc()); }).join();
    EXPECT_EQ(pool.GetBlockCount(), 2);
    for (void* slot : slots)
        pool.Free(slot);
    EXPECT_EQ(pool.GetLiveCount(), 0);
}

// Declared before its slot type is complete, as the globals declare the pools of higher layers.
struct PoolNode;
MMemoryPoolT<PoolNode, 1, 4096> sNodePool;
// Globals of one source file are initialised in the order they are defined, so this has to stay
// below sNodePool.
const bool sNodePoolWatched = WatchPool("PoolNode", sNodePool);

/// An item of the program's own pool, as the XML items and buffers have theirs.
struct PoolNode
{
    static void* operator new(std::size_t size);
    static void operator delete(void* slot);

    PoolNode(int owner, long serial) : owner(owner), serial(serial) {}

    int owner;
    long serial;
    char payload[40] = {};
};

// The size is ignored because a slot holds exactly one PoolNode. A larger class derived from it
// would overrun the slot unless it had its own operator new.
void* PoolNode::operator new(std::size_t)
{
    return sNodePool.Alloc();
}

void PoolNode::operator delete(void* slot)
{
    sNodePool.Free(slot);
}

TEST(MMemoryPoolT, ItemsComeFromTheirPoolAndGoBack)
{
    ASSERT_TRUE(sNodePoolWatched);
    // Other tests use this pool too, so only the change against this value is checked.
    const int64_t before = sNodePool.GetLiveCount();
    PoolNode* node = new PoolNode(1, 2);
    EXPECT_EQ(sNodePool.GetLiveCount(), before + 1);
    delete node;
    EXPECT_EQ(sNodePool.GetLiveCount(), before);
    PoolNode* again = new PoolNode(3, 4);
    EXPECT_EQ(again, node); // the slot just given back
    delete again;
}

TEST(MMemoryPoolT, ConcurrentThreadsNeverShareASlot)
{
    constexpr int kThreads = 8;
    constexpr int kOperations = 20000;
    constexpr std::size_t kMaxHeld = 64;
    const int64_t before = sNodePool.GetLiveCount();
    // Sized before the threads start, and each thread touches only its own element, so the vectors
    // need no lock.
    std::vector<std::vector<PoolNode*>> kept(kThreads);
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Seeding with the thread number repeats each thread's choices in every run; only the
            // interleaving varies.
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<PoolNode*>& held = kept[t];
            long serial = 0;
            for (int i = 0; i < kOperations; ++i) {
                // Allocates when nothing is held, frees when 64 are held, and otherwise picks by
                // chance, so the list keeps growing and shrinking.
                if (held.size() < kMaxHeld && (held.empty() || random() % 2 == 0)) {
                    held.push_back(new PoolNode(t, serial++));
                    continue;
                }
                // Another thread writing into our slot would have changed the stamp.
                const std::size_t index = random() % held.size();
                PoolNode* node = held[index];
                // Serials handed out so far run from 0 to serial - 1; anything else did not come
                // from this thread.
                if (node->owner != t || node->serial < 0 || node->serial >= serial)
                    corrupted.fetch_add(1);
                // The check above refuses a negative serial, so a second holder of this slot could
                // notice that it was given up.
                node->serial = -1;
                delete node;
                // Moves the last pointer into the gap, which avoids shifting the rest and also
                // works when the gap is the last element.
                held[index] = held.back();
                held.pop_back();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);

    // A slot held by two threads would enter the set once but count twice in total.
    std::set<PoolNode*> distinct;
    std::size_t total = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (PoolNode* node : kept[t]) {
            EXPECT_EQ(node->owner, t);
            distinct.insert(node);
        }
        total += kept[t].size();
    }
    EXPECT_EQ(distinct.size(), total);
    EXPECT_EQ(sNodePool.GetLiveCount(), before + static_cast<int64_t>(total));
    for (auto& held : kept)
        for (PoolNode* node : held)
            delete node;
}

} // namespace

// Threads taking slots through caches (batches under one lock) beside threads taking them one
// by one never share a slot, and every cached slot goes back when its cache ends.
TEST(MMemoryPoolT, ConcurrentCachesAndSingleSlotsNeverShareASlot)
{
    using Pool = MMemoryPoolT<PoolNode, (char)1, 4096>;
    // A pool of its own allows the exact live counts at the end.
    Pool pool;
    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<PoolNode*> held;
                {
                    // Created anew in each round for even threads only, so every round also covers
                    // a cache ending beside threads that use the pool directly.
                    std::optional<Pool::Cache> cache;
                    if (t % 2 == 0)
                        cache.emplace(pool);
                    // Gives 100 to 599 slots, varied by round and thread: round 1 of thread 1
                    // takes 100 + 48 = 148.
                    const int count = 100 + (round * 37 + t * 11) % 500;
                    for (int i = 0; i < count; ++i) {
                        void* slot = cache ? cache->Alloc() : pool.Alloc();
                        // The global form is required: PoolNode's own operator new hides placement
                        // new.
                        held.push_back(::new (slot) PoolNode(t, i));
                    }
                    // Runs only after all slots of the round are stamped, so a slot given out
                    // twice within the round shows up as a wrong serial.
                    for (std::size_t i = 0; i < held.size(); ++i) {
                        if (held[i]->owner != t || held[i]->serial != static_cast<long>(i))
                            corrupted.fetch_add(1);
                        // The memory came from Alloc and not from a new expression that delete
                        // could undo, so the destructor is called by hand and the slot goes back
                        // the way it was taken.
                        held[i]->~PoolNode();
                        if (cache)
                            cache->Free(held[i]);
                        else
                            pool.Free(held[i]);
                    }
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(pool.GetLiveCount(), 0);
    // A cache holding slots counts them as live until it ends.
    {
        Pool::Cache cache(pool);
        cache.Free(cache.Alloc());
        // The single Alloc brought in a whole batch, and the freed slot went back to the cache and
        // not to the pool, so the count is kBatch and not 0.
        EXPECT_EQ(pool.GetLiveCount(), Pool::Cache::kBatch);
    }
    EXPECT_EQ(pool.GetLiveCount(), 0);
}
