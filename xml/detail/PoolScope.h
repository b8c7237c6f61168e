#pragma once

#include "kernel/MMemoryPool.h"
#include "xml/detail/Arena.h"

#include <optional>

class MXmlItem;
class MAttribute;

/// While a scope stands on a thread, the items and attributes that thread makes and frees go
/// through caches of the two pools, taken and given back in batches under one lock each, not
/// one lock per object, and frees of load-block slots are counted per block (MXmlArena::Batch).
/// Loads and the freeing of trees open one; nested scopes use the outer.
class MXmlPoolScope
{
public:
    using ItemPool = MMemoryPoolT<MXmlItem, (char)1, 2097152>;
    using AttributePool = MMemoryPoolT<MAttribute, (char)1, 2097152>;

    struct Caches
    {
        Caches();
        ItemPool::Cache items;
        AttributePool::Cache attributes;
    };

    MXmlPoolScope();
    ~MXmlPoolScope();
    MXmlPoolScope(const MXmlPoolScope&) = delete;
    MXmlPoolScope& operator=(const MXmlPoolScope&) = delete;

    /// The caches of the scope standing on this thread; null when none.
    static Caches* GetActive() { return tActive; }

private:
    static thread_local Caches* tActive;
    std::optional<Caches> mCaches;
    MXmlArena::Batch mBatch;
};
