#include "xml/MAttribute.h"

#include "kernel/MGlobals.h"
#include "xml/detail/Arena.h"
#include "xml/detail/PoolScope.h"

#include <cassert>
#include <new>

namespace {

MStringAndHashT<24> WithHash(const MStringT<24>& name)
{
    MStringAndHashT<24> hashed;
    hashed.SetString(name);
    return hashed;
}

} // namespace

// The element's layout decides the size of every loaded tree.
static_assert(sizeof(MAttribute) == 32, "link, name, value");

MAttribute::MAttribute(const MStringT<24>& name, const MVariant& value) : mName(WithHash(name)), mValue(value)
{}

MAttribute::MAttribute(const MStringAndHashT<24>& name, const MVariant& value) : mName(name), mValue(value) {}

void* MAttribute::AllocFromPool()
{
    if (MXmlPoolScope::Caches* caches = MXmlPoolScope::GetActive())
        return caches->attributes.Alloc();
    return MAttributePool().Alloc();
}

void MAttribute::operator delete(void* slot) noexcept
{
    if (MXmlArena::Owns(slot))
        MXmlArena::Free(slot, sizeof(MAttribute));
    else if (MXmlPoolScope::Caches* caches = MXmlPoolScope::GetActive())
        caches->attributes.Free(slot);
    else
        MAttributePool().Free(slot);
}

MMemoryPoolT<MAttribute, (char)1, 2097152>& MAttributePool()
{
    // Reached through the globals once; the pool itself is never destroyed.
    static auto* pool = &MGlobalsInstance().AttributePool;
    return *pool;
}
