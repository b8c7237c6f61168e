#include "xml/MAttribute.h"

#include <cassert>
#include <new>

MAttribute::MAttribute(const MStringT<24>& name, const MVariant& value) : mValue(value)
{
    mName.SetString(name);
}

MAttribute::MAttribute(const MStringAndHashT<24>& name, const MVariant& value) : mName(name), mValue(value) {}

void* MAttribute::operator new(std::size_t size)
{
    assert(size == sizeof(MAttribute) && "pooled slots hold attributes only");
    (void)size;
    return MAttributePool().Alloc();
}

void MAttribute::operator delete(void* slot) noexcept
{
    MAttributePool().Free(slot);
}

MMemoryPoolT<MAttribute, (char)1, 1048576>& MAttributePool()
{
    // Never destroyed: static trees may outlive any other static object.
    static auto* pool = new MMemoryPoolT<MAttribute, (char)1, 1048576>();
    return *pool;
}
