#include "xml/detail/Arena.h"

#include "io/MVariant.h"
#include "kernel/MLock.h"
#include "kernel/MLockerT.h"
#include "kernel/MVirtualMemory.h"

#include <atomic>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VANTREEL_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREEL_ARENA_ASAN 1
#endif
#endif
#ifndef VANTREEL_ARENA_ASAN
#define VANTREEL_ARENA_ASAN 0
#endif
#if VANTREEL_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace MXmlArena {

namespace {

using detail::kBlockSize;
static_assert(kBlockSize == static_cast<std::size_t>(kVirtualLargePageSize), "blocks are large pages");
// User addresses stay below 2^47; one bit per possible block tells blocks of ours from others.
constexpr uintptr_t kAddressLimit = uintptr_t(1) << 47;
constexpr std::size_t kMapWords = kAddressLimit / kBlockSize / 64;
// Empty blocks kept for the next load, so repeated loads write warm pages as malloc's reused
// memory would (128 MiB at most: the tree of a large catalogue; lazily freeing the stock with
// MADV_FREE measured slower here). Under AddressSanitizer none, so that a slot used after its
// block went back faults.
constexpr std::size_t kMostStocked = VANTREEL_ARENA_ASAN ? 0 : 64;
// While its scope is open a block counts this much more, so frees during the load never
// bring it to zero.
constexpr int64_t kOpenBias = int64_t(1) << 62;

} // namespace

namespace detail {

struct alignas(64) Header
{
    std::atomic<int64_t> live;
    Region* region = nullptr; // null once given back
};

/// The objects of one load. While whole, its tree can go back block by block.
struct Region
{
    std::atomic<bool> whole{true};
    // Blocks not given back, plus one while the scope stands.
    std::atomic<int64_t> references{1};
    // Written by the loading thread while the scope stands, then by the tree's one user.
    std::vector<Header*> blocks;
    struct HeapOwner
    {
        void* address;
        void (*release)(void*);
    };
    std::vector<HeapOwner> heapOwners;
    // Objects made and in no chain; the chains outside the load holding its objects (the top).
    int64_t loose = 0;
    struct Top
    {
        const void* chain = nullptr;
        int64_t count = 0;
    };
    Top tops[4];
    bool open = true;

    void Spoil()
    {
        if (whole.load(std::memory_order_relaxed))
            whole.store(false, std::memory_order_relaxed);
    }
    void CountTop(const void* chain, int change)
    {
        Top* free = nullptr;
        for (Top& top : tops) {
            if (top.count != 0 && top.chain == chain) {
                top.count += change;
                return;
            }
            if (top.count == 0 && free == nullptr)
                free = &top;
        }
        if (free == nullptr || change < 0) {
            Spoil();
            return;
        }
        *free = Top{chain, change};
    }
};

thread_local constinit Open tOpen;

} // namespace detail

namespace {

using detail::Header;
using detail::Open;
using detail::Region;
using detail::tOpen;

struct Pending
{
    Header* block = nullptr;
    int64_t count = 0;
    int depth = 0;
};

thread_local Pending tPending;
std::atomic<long long> gLiveBlocks{0};
std::atomic<long long> gWholeFrees{0};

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
    // Never freed: trees may die after any static. Room reserved, so stocking never allocates.
    static auto* const stock = [] {
        auto* made = new Stock;
        made->blocks.reserve(kMostStocked);
        return made;
    }();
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

void Release(Region* region)
{
    if (region->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete region;
}

/// Gives an empty block back (to the stock, else to the system).
void GiveBackBlock(Header* block)
{
    if (Region* region = std::exchange(block->region, nullptr)) {
        // Its load's tree is no longer whole: one block went back alone.
        region->Spoil();
        Release(region);
    }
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
    if (open.region != nullptr)
        open.region->loose += open.count - open.linked;
    open.next = open.limit = nullptr;
    open.block = nullptr;
    open.count = 0;
    open.linked = 0;
}

void ListValue(MVariant& value);

/// A loose object of the load under way is freed: it is no longer loose, nor are its values
/// to free with the tree.
void Forget(Region& region, const void* slot, std::size_t size)
{
    --region.loose;
    const auto* begin = static_cast<const std::byte*>(slot);
    std::erase_if(region.heapOwners, [&](const Region::HeapOwner& owner) {
        const auto* address = static_cast<const std::byte*>(owner.address);
        return address >= begin && address < begin + size;
    });
}

/// The load of the object at address; null for objects of no load.
Region* RegionOf(const void* address)
{
    const auto* block = reinterpret_cast<Header*>(reinterpret_cast<uintptr_t>(address) & ~(kBlockSize - 1));
    if (block == tOpen.block)
        return tOpen.region;
    return Owns(address) ? block->region : nullptr;
}

/// Hands the frees counted on this thread to their block.
void Flush(Pending& pending)
{
    if (pending.block == nullptr)
        return;
    if (pending.block->live.fetch_sub(pending.count, std::memory_order_acq_rel) == pending.count)
        GiveBackBlock(pending.block);
    pending.block = nullptr;
    pending.count = 0;
}

} // namespace

Batch::Batch()
{
    ++tPending.depth;
}

Batch::~Batch()
{
    if (--tPending.depth == 0)
        Flush(tPending);
}

Scope::Scope()
{
    ++tOpen.depth;
}

Scope::~Scope()
{
    Open& open = tOpen;
    if (--open.depth != 0)
        return;
    Close(open);
    if (Region* region = std::exchange(open.region, nullptr)) {
        region->open = false;
        if (region->loose != 0)
            region->Spoil(); // objects made and kept outside the tree
        Release(region);
    }
}

void* detail::AllocInNewBlock(std::size_t size)
{
    Open& open = tOpen;
    if (open.depth == 0)
        return nullptr;
    if (static_cast<std::size_t>(open.limit - open.next) < size) {
        Header* block = TakeBlock();
        if (block == nullptr)
            return nullptr;
        Close(open);
        if (open.region == nullptr) {
            MVariant::HeapListener.store(&ListValue, std::memory_order_relaxed);
            try {
                open.region = new Region;
            } catch (...) {
                GiveBackBlock(block);
                return nullptr;
            }
        }
        try {
            open.region->blocks.push_back(block);
        } catch (...) {
            open.region->Spoil(); // its blocks unknown, the load is freed object by object
        }
        open.region->references.fetch_add(1, std::memory_order_relaxed);
        block->region = open.region;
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
    if (Region* region = block->region) {
        // A loose object of the load under way goes; any other leaves the tree unlike the load.
        if (region == tOpen.region && region->open)
            Forget(*region, slot, size);
        else
            region->Spoil();
    }
    Pending& pending = tPending;
    if (pending.depth > 0) {
        if (block != pending.block) {
            Flush(pending);
            pending.block = block;
        }
        ++pending.count;
        return;
    }
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        GiveBackBlock(block);
}

long long GetLiveBlockCount()
{
    return gLiveBlocks.load(std::memory_order_relaxed);
}

namespace {

void ListValue(MVariant& value)
{
    ListHeapOwner(&value, [](void* address) { static_cast<MVariant*>(address)->Clear(); });
}

} // namespace

void detail::ChainEditedElsewhere(const void* chain, const void* item, int change)
{
    Open& current = tOpen;
    Region* const open = current.region;
    Region* const ofChain = RegionOf(chain);
    Region* const ofItem = RegionOf(item);
    if (ofChain != nullptr && ofChain != open)
        ofChain->Spoil(); // a finished load's tree changed
    if (ofItem == nullptr) {
        if (ofChain != nullptr)
            ofChain->Spoil(); // an object from elsewhere among the load's
        return;
    }
    if (ofItem != open || change == 0) {
        ofItem->Spoil();
        return;
    }
    ofItem->loose -= change;
    if (ofChain != ofItem)
        ofItem->CountTop(chain, change);
}

void Disturbed(const void* address)
{
    if (Region* region = RegionOf(address))
        region->Spoil();
}

bool ListHeapOwner(void* address, void (*release)(void*))
{
    Region* region = RegionOf(address);
    if (region == nullptr || !region->whole.load(std::memory_order_relaxed))
        return false;
    // A text grown piece by piece is listed once.
    if (!region->heapOwners.empty() && region->heapOwners.back().address == address)
        return true;
    try {
        region->heapOwners.push_back(Region::HeapOwner{address, release});
    } catch (...) {
        region->Spoil();
        return false;
    }
    return true;
}

bool FreeWhole(const void* member, const TopChain* chains, int count)
{
    Region* region = RegionOf(member);
    if (region == nullptr || region->open || !region->whole.load(std::memory_order_acquire))
        return false;
    // The load's top chains are exactly these, holding nothing but the load's objects.
    int tops = 0;
    for (const Region::Top& top : region->tops) {
        if (top.count == 0)
            continue;
        ++tops;
        bool found = false;
        for (int i = 0; i < count; ++i)
            found = found || (chains[i].chain == top.chain && chains[i].count == top.count);
        if (!found)
            return false;
    }
    for (int i = 0; i < count; ++i)
        tops -= chains[i].count != 0 ? 1 : 0;
    if (tops != 0)
        return false;
    for (const Region::HeapOwner& owner : region->heapOwners)
        owner.release(owner.address);
    for (Header* block : region->blocks) {
        block->region = nullptr;
        GiveBackBlock(block);
    }
    delete region;
    gWholeFrees.fetch_add(1, std::memory_order_relaxed);
    return true;
}

long long GetWholeFreeCount()
{
    return gWholeFrees.load(std::memory_order_relaxed);
}

} // namespace MXmlArena
