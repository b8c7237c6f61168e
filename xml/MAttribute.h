#pragma once

#include "io/MVariant.h"
#include "kernel/MChainList.h"
#include "kernel/MMemoryPool.h"
#include "kernel/MString.h"
#include "xml/detail/Arena.h"
#include "xml/detail/SharedName.h"

#include <cassert>
#include <cstddef>

/// One named value of an XML element: the name with its case-insensitive hash, and the value.
/// Lives in its element's attribute chain (singly linked: elements have few), which owns it. Objects made
/// with new come from the process-wide MAttributePool(). Not guarded: a tree is used by one thread at a time.
class MAttribute : public MChainNextLinkT<MAttribute>
{
public:
    /// An unnamed empty text.
    MAttribute() = default;
    /// The name (its hash recomputed) and a copy of the value.
    MAttribute(const MStringT<24>& name, const MVariant& value);
    /// The name with its hash and a copy of the value.
    MAttribute(const MStringAndHashT<24>& name, const MVariant& value);
    /// A shared name and the empty text (the readers look names up once per load).
    explicit MAttribute(const MSharedNameT<MStringAndHashT<24>>& name) : mName(name) {}
    /// Copies name and value; the copy stands in no chain.
    MAttribute(const MAttribute& other) = default;

    /// The name with its hash.
    const MStringAndHashT<24>& GetName() const { return mName.Get(); }
    /// True when the names are equal ignoring ASCII case and diacritics (hash compared first).
    bool HasName(const MStringAndHashT<24>& name) const { return mName.Get().Compare(name) == 0; }
    /// The value, to read or change in place.
    MVariant& GetValue() { return mValue; }
    const MVariant& GetValue() const { return mValue; }

    /// A slot from the blocks of the large load under way on this thread (MXmlArena), else from
    /// MAttributePool(). Throws std::bad_alloc. Inline: a load makes one per attribute, and a
    /// call would cost more than the bump.
    static void* operator new([[maybe_unused]] std::size_t size)
    {
        assert(size == sizeof(MAttribute) && "pooled slots hold attributes only");
        if (void* slot = MXmlArena::Alloc(sizeof(MAttribute)))
            return slot;
        return AllocFromPool();
    }
    /// Gives the slot back to its block or to MAttributePool(), on any thread.
    static void operator delete(void* slot) noexcept;
    /// Tells the load blocks of a change in an attribute chain (see MChainListT).
    static void OnChainEdit(const void* chain, const MAttribute* item, int change)
    {
        MXmlArena::ChainEdited(chain, item, change);
    }

private:
    /// A slot from the thread's pool cache or MAttributePool().
    static void* AllocFromPool();

    MSharedNameT<MStringAndHashT<24>> mName;
    MVariant mValue;
};

/// The attribute chain of an element; deleting it returns the attributes to their pool.
using MAttributeList = MChainListT<MAttribute, (char)0>;

/// The process-wide pool of attributes (blocks of 2 MiB). Made on first use and never freed,
/// so trees held in static objects may still be destroyed at the end of the process.
MMemoryPoolT<MAttribute, (char)1, 2097152>& MAttributePool();
