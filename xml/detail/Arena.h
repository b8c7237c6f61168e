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

/// A slot of size bytes (a multiple of 8) from the scope standing on this thread; null when
/// none stands or no block can be had (the caller then uses its pool).
void* Alloc(std::size_t size);
/// True when slot came from Alloc.
bool Owns(const void* slot);
/// Gives back a slot of size bytes from Alloc whose object is already destroyed.
void Free(void* slot, std::size_t size);
/// Blocks taken and not yet given back (objects alive in them, or a scope open on them).
long long GetLiveBlockCount();

} // namespace MXmlArena
