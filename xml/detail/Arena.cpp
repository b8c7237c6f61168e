#include "xml/detail/Arena.h"

#include "kernel/MLock.h"
#include "kernel/MLockerT.h"
#include "kernel/MVirtualMemory.h"

#include <atomic>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VANTREEL_ARENA_ASAN 1
#else
#define VANTREEL_ARENA_ASAN 0
#endif

namespace MXmlArena {

namespace {

constexpr std::size_t kBlockSize = 2 << 20;
static_assert(kBlockSize == static_cast<std::size_t>(kVirtualLargePageSize), "blocks are large pages");
// User addresses stay below 2^47; one bit per possible block tells blocks of ours from others.
constexpr uintptr_t kAddressLimit = uintptr_t(1) << 47;
constexpr std::size_t kMapWords = kAddressLimit / kBlockSize / 64;
// Empty blocks kept for the next load (128 MiB at most, as a freed tree's pool slots stay too); under
// AddressSanitizer none, so that a slot used after its block went back faults.
constexpr std::size_t kMostStocked = VANTREEL_ARENA_ASAN ? 0 : 64;
// While its scope is open a block counts this much more, so frees during the load never
// bring it to zero.
constexpr int64_t kOpenBias = int64_t(1) << 62;

struct alignas(64) Header
{
    std::atomic<int64_t> live;
};

struct Open
{
    std::byte* next = nullptr;
    std::byte* limit = nullptr;
    Header* block = nullptr;
    int64_t count = 0;
    int depth = 0;
};

thread_local Open tOpen;
std::atomic<long long> gLiveBlocks{0};

std::atomic<uint64_t>* Map()
{
    // Reserved once and never freed; only the words of blocks ever used get pages.
    static auto* const map = static_cast<std::atomic<uint64_t>*>(MVirtualReserve(kMapWords * 8));
    return map;
}

struct Stock
{
    MLock lock;
    std::vector<Header*> blocks;
};

Stock& GetStock()
{
    static auto* const stock = new Stock; // never freed: trees may die after any static
    return *stock;
}

void Mark(const void* block, bool set)
{
    const uintptr_t index = reinterpret_cast<uintptr_t>(block) / kBlockSize;
    const uint64_t bit = uint64_t(1) << (index % 64);
    if (set)
        Map()[index / 64].fetch_or(bit, std::memory_order_release);
    else
        Map()[index / 64].fetch_and(~bit, std::memory_order_release);
}

/// An empty block from the stock or the system; null when none can be had.
Header* TakeBlock()
{
    {
        Stock& stock = GetStock();
        const MLockerT<1> locker(stock.lock);
        if (!stock.blocks.empty()) {
            Header* block = stock.blocks.back();
            stock.blocks.pop_back();
            gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
            return block;
        }
    }
    void* memory = nullptr;
    try {
        memory = MVirtualReserveLarge(static_cast<long long>(kBlockSize));
    } catch (...) {
        return nullptr;
    }
    if (reinterpret_cast<uintptr_t>(memory) >= kAddressLimit) {
        MVirtualFree(memory, static_cast<long long>(kBlockSize));
        return nullptr;
    }
    Mark(memory, true);
    gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return ::new (memory) Header{};
}

void GiveBackBlock(Header* block)
{
    gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    {
        Stock& stock = GetStock();
        const MLockerT<1> locker(stock.lock);
        if (stock.blocks.size() < kMostStocked) {
            stock.blocks.push_back(block);
            return;
        }
    }
    Mark(block, false);
#if VANTREEL_ARENA_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, kBlockSize); // the addresses may serve others next
#endif
    MVirtualFree(block, static_cast<long long>(kBlockSize));
}

/// Hands the open block over to its objects (count of them made in it).
void Close(Open& open)
{
    if (open.block == nullptr)
        return;
    const int64_t change = open.count - kOpenBias;
    if (open.block->live.fetch_add(change, std::memory_order_acq_rel) + change == 0)
        GiveBackBlock(open.block);
    open = Open{nullptr, nullptr, nullptr, 0, open.depth};
}

} // namespace

Scope::Scope()
{
    ++tOpen.depth;
}

Scope::~Scope()
{
    if (--tOpen.depth == 0)
        Close(tOpen);
}

void* Alloc(std::size_t size)
{
    Open& open = tOpen;
    if (open.depth == 0)
        return nullptr;
    if (static_cast<std::size_t>(open.limit - open.next) < size) {
        Header* block = TakeBlock();
        if (block == nullptr)
            return nullptr;
        Close(open);
        block->live.store(kOpenBias, std::memory_order_relaxed);
        open.block = block;
        open.next = reinterpret_cast<std::byte*>(block) + sizeof(Header);
        open.limit = reinterpret_cast<std::byte*>(block) + kBlockSize;
#if VANTREEL_ARENA_ASAN
        ASAN_UNPOISON_MEMORY_REGION(open.next, open.limit - open.next);
#endif
    }
    void* slot = open.next;
    open.next += size;
    ++open.count;
    return slot;
}

bool Owns(const void* slot)
{
    const uintptr_t index = reinterpret_cast<uintptr_t>(slot) / kBlockSize;
    if (index >= kMapWords * 64)
        return false;
    return (Map()[index / 64].load(std::memory_order_acquire) >> (index % 64) & 1) != 0;
}

void Free(void* slot, std::size_t size)
{
#if VANTREEL_ARENA_ASAN
    ASAN_POISON_MEMORY_REGION(slot, size);
#else
    (void)size;
#endif
    auto* block = reinterpret_cast<Header*>(reinterpret_cast<uintptr_t>(slot) & ~(kBlockSize - 1));
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        GiveBackBlock(block);
}

long long GetLiveBlockCount()
{
    return gLiveBlocks.load(std::memory_order_relaxed);
}

} // namespace MXmlArena
