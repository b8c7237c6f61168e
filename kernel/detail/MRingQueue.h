#pragma once

#include "kernel/MRelocatable.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// The first-in, first-out store of the event queues: taking the oldest item costs the same
// however long the queue is, and the order is kept through growth and removals.
namespace MPrivate {

/// A queue of objects with room for the first K items inside the object. Capacity 0 means no
/// storage, K the inline room, above K a malloc block of a power of two; growth never shrinks.
/// Items move bitwise when the storage grows, so they must be relocatable; the queue itself
/// holds no pointer into itself. Takes no locks: its owner guards it.
template <class T, int K>
class MRingQueueT
{
    static_assert(K >= 1, "the event queues keep at least one item inline");

public:
    MRingQueueT() = default;
    MRingQueueT(const MRingQueueT&) = delete;
    MRingQueueT& operator=(const MRingQueueT&) = delete;
    /// Destroys every item and frees the storage.
    ~MRingQueueT()
    {
        static_assert(MIsRelocatableV<T>, "queued items move bitwise");
        Clear();
        std::free(mHeap);
    }

    /// Items in the queue.
    int GetCount() const { return mCount; }
    /// Slots of the storage: 0, K (inline) or a power of two above K (heap).
    int GetCapacity() const { return mCapacity; }
    /// The item at position i from the oldest (0) on.
    T& operator[](int i)
    {
        assert(i >= 0 && i < mCount && "queue index out of range");
        return GetSlots()[Wrap(mHead + i)];
    }
    /// The oldest item; the queue must not be empty.
    T& Front() { return (*this)[0]; }

    /// Appends an item as the newest; throws std::bad_alloc when the storage cannot grow.
    template <class U>
    void PushBack(U&& item)
    {
        if (mCount == mCapacity)
            Grow();
        ::new (static_cast<void*>(GetSlots() + Wrap(mHead + mCount))) T(std::forward<U>(item));
        ++mCount;
    }
    /// Destroys the oldest item; the queue must not be empty.
    void PopFront()
    {
        Front().~T();
        mHead = Wrap(mHead + 1);
        --mCount;
    }
    /// Destroys the newest item; the queue must not be empty.
    void PopBack()
    {
        (*this)[mCount - 1].~T();
        --mCount;
    }
    /// Destroys every item for which remove(item) is true; the others keep their order.
    template <class Predicate>
    void RemoveIf(Predicate remove)
    {
        T* slots = GetSlots();
        int kept = 0;
        for (int i = 0; i < mCount; ++i) {
            T* item = slots + Wrap(mHead + i);
            if (remove(*item)) {
                item->~T();
                continue;
            }
            if (kept != i)
                std::memcpy(static_cast<void*>(slots + Wrap(mHead + kept)), static_cast<const void*>(item),
                            sizeof(T));
            ++kept;
        }
        mCount = kept;
    }
    /// Destroys every item; the storage stays.
    void Clear()
    {
        while (mCount > 0)
            PopBack();
        mHead = 0;
    }

private:
    T* GetSlots() { return mCapacity > K ? mHeap : reinterpret_cast<T*>(mRoom); }
    int Wrap(int index) const { return index >= mCapacity ? index - mCapacity : index; }

    void Grow()
    {
        if (mCapacity == 0) {
            mCapacity = K;
            return;
        }
        int capacity = 1;
        while (capacity <= mCount)
            capacity <<= 1;
        T* block = static_cast<T*>(std::malloc(static_cast<size_t>(capacity) * sizeof(T)));
        if (block == nullptr)
            throw std::bad_alloc();
        // Unwrap: the oldest item lands in slot 0.
        T* slots = GetSlots();
        const int firstPart = mCapacity - mHead < mCount ? mCapacity - mHead : mCount;
        std::memcpy(static_cast<void*>(block), static_cast<const void*>(slots + mHead),
                    firstPart * sizeof(T));
        std::memcpy(static_cast<void*>(block + firstPart), static_cast<const void*>(slots),
                    (mCount - firstPart) * sizeof(T));
        std::free(mHeap);
        mHeap = block;
        mCapacity = capacity;
        mHead = 0;
    }

    T* mHeap = nullptr; // the storage when the capacity exceeds K
    int mCapacity = 0;
    int mHead = 0;
    int mCount = 0;
    alignas(T) unsigned char mRoom[K * sizeof(T)];
};

} // namespace MPrivate
