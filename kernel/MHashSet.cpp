#include "kernel/MHashSet.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

void MPrivate::ThrowHashSetFull(int slotCount)
{
    throw MException("", MStringFormatter("All {0} slots of the hash set are used.").arg(slotCount), 0);
}

void MPrivate::ThrowHashSetFreeKey()
{
    throw MException("", "The key -1 cannot be stored in a hash set.", 2);
}
