/*
 * Publishes one set of pool caches per thread through a thread-local pointer.
 */
#include "xml/detail/PoolScope.h"

#include "xml/MXmlItem.h"

thread_local MXmlPoolScope::Caches* MXmlPoolScope::tActive = nullptr;

MXmlPoolScope::Caches::Caches() : items(MXmlItemPool()), attributes(MAttributePool()) {}

MXmlPoolScope::MXmlPoolScope()
{
    if (tActive == nullptr)
        tActive = &mCaches.emplace();
}

MXmlPoolScope::~MXmlPoolScope()
{
    // Only the scope that set tActive has mCaches filled.
    if (mCaches.has_value())
        tActive = nullptr;
}
