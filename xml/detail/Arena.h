#pragma once

#include <cstddef>
#include <cstdint>

/// The items and attributes of one large load come from blocks of their own, handed out by a
/// bump pointer: no lock, no free list, and the objects of a tree lie in document order. Each
/// block counts its live objects and goes back (to a small stock, else to the system) when
/// the last one is freed: a tree freed whole frees its blocks whole, and an item detached from
/// it keeps only the blocks it lies in alive. Objects may be freed on any thread.
namespace MXmlArena {

/// While a scope stands on a thread, Alloc hands out slots from its blocks; nested scopes use
/// the outer one. Closing it hands the blocks' counts over to the objects in them.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

/// While a batch stands on a thread, frees of slots of one block are counted on the thread and
/// handed to the block at once (when a slot of another block comes, or the batch closes): a
/// tree freed whole costs one atomic step per block, not per object. Nested batches use the
/// outer one.
class Batch
{
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

namespace detail {

inline constexpr std::size_t kBlockSize = 2 << 20;

struct Header;
struct Region;

/// The block a scope fills on this thread.
struct Open
{
    std::byte* next = nullptr;
    std::byte* limit = nullptr;
    Header* block = nullptr;
    Region* region = nullptr;
    int64_t count = 0;
    // Objects of the block linked (less those unlinked) by chains in the block.
    int64_t linked = 0;
    int depth = 0;
};

extern thread_local constinit Open tOpen;

void* AllocInNewBlock(std::size_t size);
void ChainEditedElsewhere(const void* chain, const void* item, int change);

} // namespace detail

/// A slot of size bytes (a multiple of 8) from the scope standing on this thread; null when
/// none stands or no block can be had (the caller then uses its pool).
inline void* Alloc(std::size_t size)
{
    // The thread's block by its name, not through a reference: GCC's null check of a reference
    // to a thread-local tests flags that the linker's relaxing of the address leaves stale.
    using detail::tOpen;
    if (static_cast<std::size_t>(tOpen.limit - tOpen.next) < size)
        return detail::AllocInNewBlock(size);
    void* slot = tOpen.next;
    tOpen.next += size;
    ++tOpen.count;
    return slot;
}
/// A slot of size bytes (a multiple of 8) for the text of the value at owner, when owner is an
/// object of the load under way on this thread: the text then goes with the load's blocks
/// (freed whole with its tree, or given back by FreeText). Null otherwise, or for a long text.
void* AllocText(const void* owner, std::size_t size);
/// Gives back a slot from AllocText.
void FreeText(void* slot, std::size_t size);
/// True when slot came from Alloc.
bool Owns(const void* slot);
/// Gives back a slot of size bytes from Alloc whose object is already destroyed.
void Free(void* slot, std::size_t size);
/// Blocks taken and not yet given back (objects alive in them, or a scope open on them).
long long GetLiveBlockCount();

// The objects of one load (all that one scope made) are watched as a whole: while they stand
// exactly in the tree the load built (no object of theirs linked, unlinked or freed since, none
// from elsewhere linked among them, no name of theirs owned), that tree is freed by giving the
// blocks back whole, without visiting its objects. Any other change makes them objects of
// their own again, freed one by one.

/// Told by a chain: item (an object's address) was linked into (change 1) or unlinked from
/// (change -1) the chain at chain, or the chain's items were moved or released as a whole
/// (change 0; item its first).
inline void ChainEdited(const void* chain, const void* item, int change)
{
    using detail::tOpen; // by its name, as in Alloc
    // The load's own linking, item and chain both in the block it fills, is only counted.
    const uintptr_t block = reinterpret_cast<uintptr_t>(tOpen.block);
    const uintptr_t apart =
        (reinterpret_cast<uintptr_t>(item) ^ block) | (reinterpret_cast<uintptr_t>(chain) ^ block);
    if (apart < detail::kBlockSize && block != 0 && change != 0) {
        tOpen.linked += change;
        return;
    }
    detail::ChainEditedElsewhere(chain, item, change);
}
/// Told when the object at address took memory of its own that the load's whole free would not
/// know of: its load's objects are then freed one by one.
void Disturbed(const void* address);
/// Lists the value at address (inside an object of a load) as holding heap memory, which
/// release frees when its load is freed whole; false (nothing listed) when no whole free will
/// come for it.
bool ListHeapOwner(void* address, void (*release)(void*));

/// A chain of a tree's top: its address and how many items it holds.
struct TopChain
{
    const void* chain;
    int count;
};
/// When member is an object of a load whose objects all hang, unchanged, from exactly these
/// chains (and those from nothing else), frees them without visiting them and returns true:
/// the chains must then be emptied without touching their items. Otherwise does nothing.
bool FreeWhole(const void* member, const TopChain* chains, int count);
/// Trees freed whole so far.
long long GetWholeFreeCount();

} // namespace MXmlArena
