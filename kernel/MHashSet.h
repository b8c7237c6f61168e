#pragma once

#include <cassert>
#include <cstdint>

namespace MPrivate {
/// The XOR of the key's four bytes, cut by the mask (slot count minus 1).
constexpr int GetHashSetHomeSlot(int32_t key, int mask)
{
    const auto k = static_cast<uint32_t>(key);
    return static_cast<int>((k ^ (k >> 8) ^ (k >> 16) ^ (k >> 24)) & static_cast<uint32_t>(mask));
}
/// Throws MException (code 0) for an Add to a set whose slotCount slots are all used.
[[noreturn]] void ThrowHashSetFull(int slotCount);
/// Throws MException (code 2) for an Add under the key -1, which marks free slots.
[[noreturn]] void ThrowHashSetFreeKey();
} // namespace MPrivate

/// A fixed open-addressing set of N slots kept inside the object; allocates nothing. A slot
/// is a T whose public int32_t `key` comes first, -1 marking a free slot; the rest of T is
/// value-initialised in free slots (pointers null). Slots only go from free to used: there
/// is no removal. Takes no locks: its owner guards it.
template <class T, int N>
class MHashSet
{
    static_assert(N > 0 && (N & (N - 1)) == 0, "the home slot is cut by a mask");

public:
    /// All slots free.
    MHashSet()
    {
        for (T& slot : mSlots)
            slot.key = kFreeKey;
    }

    /// Stores a copy of item in the first free slot from the key's home slot on and returns
    /// that slot's index; an equal key already present is not looked for. Throws MException
    /// (code 0) when every slot is used and (code 2) for the key -1.
    int Add(const T& item)
    {
        if (item.key == kFreeKey)
            MPrivate::ThrowHashSetFreeKey();
        const int home = GetHomeSlot(item.key);
        for (int step = 0; step < N; ++step) {
            const int index = (home + step) & (N - 1);
            if (mSlots[index].key == kFreeKey) {
                mSlots[index] = item;
                return index;
            }
        }
        MPrivate::ThrowHashSetFull(N);
    }
    /// Index of the slot holding key, walking on from its home slot; -1 when absent (the key
    /// -1 is never present).
    [[nodiscard]] int FindSlot(int32_t key) const
    {
        if (key == kFreeKey)
            return -1;
        const int home = GetHomeSlot(key);
        for (int step = 0; step < N; ++step) {
            const int index = (home + step) & (N - 1);
            if (mSlots[index].key == key)
                return index;
            // Without removal a run of used slots never has a hole, so a free slot ends
            // every walk that could still find the key.
            if (mSlots[index].key == kFreeKey)
                return -1;
        }
        return -1;
    }
    /// The slot holding key; null when absent. Valid as long as the set.
    [[nodiscard]] T* Find(int32_t key)
    {
        const int index = FindSlot(key);
        return index < 0 ? nullptr : &mSlots[index];
    }
    [[nodiscard]] const T* Find(int32_t key) const { return const_cast<MHashSet*>(this)->Find(key); }
    /// Slot index, 0 <= index < N; key -1 when free.
    const T& GetSlot(int index) const
    {
        assert(index >= 0 && index < N && "slot index out of range");
        return mSlots[index];
    }
    /// Where the walk for key starts.
    static constexpr int GetHomeSlot(int32_t key) { return MPrivate::GetHashSetHomeSlot(key, N - 1); }

    /// The key of a free slot.
    static constexpr int32_t kFreeKey = -1;

private:
    T mSlots[N]{};
};
