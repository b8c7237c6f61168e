#include "kernel/MTagSet.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <cassert>

namespace {

int GetHomeSlot(int32_t tag, int count)
{
    const auto bits = static_cast<uint32_t>(tag);
    return static_cast<int>((bits ^ bits >> 8 ^ bits >> 16 ^ bits >> 24) & 0xFF) & (count - 1);
}

} // namespace

void MAttachedValue::Replace(MAttachedKind::Enum kind, void* pointer, bool owned)
{
    // The new value is in place before the old object is deleted, so a destructor that looks
    // at this value again never finds the object it belongs to.
    MAttachedObject* doomed = mKind == MAttachedKind::Object && mOwned != 0 ? GetObject() : nullptr;
    mKind = kind;
    mPointer = pointer;
    mOwned = owned ? 1 : 0;
    delete doomed;
}

int MPrivate::FindTagSlot(const MTagSlot* slots, int count, int32_t tag)
{
    if (tag == MTagSlot::kFree)
        return -1;
    // Every slot is looked at: removal leaves holes that must not end the probe.
    const int home = GetHomeSlot(tag, count);
    for (int i = 0; i < count; ++i) {
        const int index = (home + i) & (count - 1);
        if (slots[index].tag == tag)
            return index;
    }
    return -1;
}

MTagSlot& MPrivate::TakeFreeTagSlot(MTagSlot* slots, int count, int32_t tag)
{
    assert(tag != MTagSlot::kFree && "-1 marks a free slot and is no tag");
    const int home = GetHomeSlot(tag, count);
    for (int i = 0; i < count; ++i) {
        MTagSlot& slot = slots[(home + i) & (count - 1)];
        if (slot.tag == MTagSlot::kFree) {
            slot.tag = tag;
            return slot;
        }
    }
    throw MException("", MStringFormatter("No free slot for tag {0} in a set of {1}.").arg(tag).arg(count),
                     0);
}

void MPrivate::FreeTagSlot(MTagSlot* slots, int index)
{
    slots[index].tag = MTagSlot::kFree;
    slots[index].value.Release();
}
