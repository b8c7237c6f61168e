#pragma once

#include "kernel/MAlgorithms.h"
#include "kernel/MRelocatable.h"
#include "kernel/MString.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace MItemType {
/// What a list's array holds, which decides what the list copies, destroys and deletes.
enum Enum : int
{
    Plain = 0,    ///< plain values, stored by their copy and never destroyed
    Object = 1,   ///< objects, copy-constructed in place and destroyed in place
    Owned = 2,    ///< pointers to objects the list owns and deletes
    Borrowed = 3, ///< pointers the list neither copies nor deletes
};
} // namespace MItemType

/// Orders two items by the item's own comparison: `a.Compare(b)`; numbers by value.
template <class A, class B>
int MCompareItems(const A& a, const B& b)
{
    if constexpr (std::is_arithmetic_v<A> && std::is_arithmetic_v<B>)
        return (b < a) - (a < b);
    else
        return a.Compare(b);
}

/// Orders two texts over their whole length, folding ASCII case and diacritics.
template <int N, int M>
int MCompareItems(const MStringT<N>& a, const MStringT<M>& b)
{
    return a.VisitText([&](const auto* left) {
        return b.VisitText(
            [&](const auto* right) { return MStringT<N>::CompareStringsTemplate(left, right, 2147483647); });
    });
}

/// Orders a text against a key that converts to text (a string constant, for example).
template <int N, class Key>
requires std::is_convertible_v<const Key&, MStringT<N>>
int MCompareItems(const MStringT<N>& a, const Key& key)
{
    return MCompareItems(a, MStringT<N>(key));
}

namespace MPrivate {
/// Room for K slots inside a list object; nothing at all for K = 0.
template <class Slot, int K>
struct MListInlineRoom
{
    Slot* Get() { return reinterpret_cast<Slot*>(bytes); }
    alignas(Slot) unsigned char bytes[K * sizeof(Slot)];
};

template <class Slot>
struct MListInlineRoom<Slot, 0>
{
    Slot* Get() { return nullptr; }
};
} // namespace MPrivate

/// A growable array of items of kind Kind (see MItemType) with room for the first K items
/// inside the object. Capacity 0 means no array, 1 to K the inline room, above K a malloc
/// block; the capacity alone says which, so the list holds no pointer into itself and may
/// itself be moved bitwise. Items are moved bitwise too (never copied or destroyed by a move),
/// so value items must be relocatable. Kinds Object and Owned own their items; kind Owned
/// deletes them with `delete`. Takes no locks: one thread at a time.
template <class T, MItemType::Enum Kind, int Plain, int K>
class MListT
{
    static_assert(K >= 0, "negative inline count");
    static_assert((Plain == 1) == (Kind == MItemType::Plain), "the plain flag is 1 exactly for plain values");

    static constexpr bool kHoldsPointers = Kind >= MItemType::Owned;

public:
    /// The item type.
    using Type = T;
    /// What one array slot holds: the item itself or a pointer to it.
    using Slot = std::conditional_t<kHoldsPointers, T*, T>;
    /// How an item is passed in: by constant reference, or as the pointer to store.
    using ItemArg = std::conditional_t<kHoldsPointers, T*, const T&>;

    static_assert(alignof(Slot) <= alignof(std::max_align_t), "malloc cannot align the items");

    /// Compares two items with MCompareItems (the item type's own Compare).
    struct ComparatorMethod
    {
        /// Above 0 when a sorts after b.
        int Compare(const T& a, const T& b) const { return MCompareItems(a, b); }
    };

    /// Compares two items with a function of the caller.
    struct ComparatorUserFunction
    {
        /// Returns above 0 when its first argument sorts after the second.
        int (*function)(const T&, const T&);
        /// The function's result for a and b.
        int Compare(const T& a, const T& b) const { return function(a, b); }
    };

    /// Compares the item at an index of a list with a given item (MCompareItems).
    struct ComparatorMethodWithIndex
    {
        /// Borrows the list, which must outlive the comparator.
        explicit ComparatorMethodWithIndex(const MListT& list) : list(&list) {}
        /// Above 0 when the item at index sorts after item.
        int Compare(int index, const T& item) const { return MCompareItems(list->GetItem(index), item); }
        /// The list read; borrowed.
        const MListT* list;
    };

    /// Compares the item at an index of a list with a key (MCompareItems(item, key)).
    template <class Key>
    struct KeyComparatorMethod
    {
        /// Borrows the list, which must outlive the comparator.
        explicit KeyComparatorMethod(const MListT& list) : list(&list) {}
        /// Above 0 when the item at index sorts after key.
        int Compare(int index, const Key& key) const { return MCompareItems(list->GetItem(index), key); }
        /// The list read; borrowed.
        const MListT* list;
    };

    /// An empty list without an array.
    MListT() = default;
    /// Copies every item by the kind's rule (objects copy-constructed, owned objects duplicated
    /// with new T(*p)); the capacity is the fitted capacity of the count. Leaks nothing if a copy throws.
    MListT(const MListT& other);
    /// Takes over the other list's items; the other list is left empty.
    MListT(MListT&& other) noexcept { other.MoveTo(*this); }
    /// Removes (destroys or deletes) the own items, then copies the other list's items.
    MListT& operator=(const MListT& other);
    /// Removes the own items, then takes over the other list's items, leaving it empty.
    MListT& operator=(MListT&& other) noexcept;
    /// Destroys (kind Object) or deletes (kind Owned) every item and frees the array.
    ~MListT();

    // --- Reading ---------------------------------------------------------------------------

    /// Items in use, at most the capacity.
    int GetCount() const { return mCount; }
    /// Number of slots of the array; 1 to K means the inline room.
    int GetCapacity() const { return mCapacity; }
    /// The array, null when the capacity is 0; invalidated by any change of the capacity.
    Slot* GetItems() { return mCapacity == 0 ? nullptr : mCapacity <= K ? mRoom.Get() : mHeap; }
    /// The array, read-only.
    const Slot* GetItems() const { return const_cast<MListT*>(this)->GetItems(); }
    /// Slot i, 0 <= i < count (asserted).
    Slot& operator[](int i)
    {
        assert(i >= 0 && i < mCount && "list index out of range");
        return GetItems()[i];
    }
    /// Slot i, read-only.
    const Slot& operator[](int i) const
    {
        assert(i >= 0 && i < mCount && "list index out of range");
        return GetItems()[i];
    }
    /// The slots in order, for range-for loops; invalidated like GetItems.
    Slot* begin() { return GetItems(); }
    Slot* end() { return GetItems() + mCount; }
    const Slot* begin() const { return GetItems(); }
    const Slot* end() const { return GetItems() + mCount; }

    // --- Adding ----------------------------------------------------------------------------

    /// Appends one item (the list takes ownership of an owned pointer).
    void Add(ItemArg item);
    /// Appends one slot and returns it: a plain value is default-initialised (left unset for
    /// plain data), an object default-constructed, a pointer null.
    Slot* AddEmpty();
    /// Appends n (>= 0) copies of item; an owned list accepts only null for n above 1.
    void AddMultiple(int n, ItemArg item);
    /// Appends copies (by the kind's copy rule) of all items of another list.
    void AddList(const MListT& other);
    /// Inserts item at index clamped to 0..count; returns the position used.
    int Insert(int index, ItemArg item);
    /// Inserts item into a list kept sorted by comparator (over this list) before the first
    /// item the linear scan finds at or above it (below 8 items) or where bisection puts it;
    /// an item equal to the last goes after it. Returns the position.
    int InsertSorted(ItemArg item, const ComparatorMethodWithIndex& comparator);

    // --- Removing --------------------------------------------------------------------------

    /// Removes the item at index (out of range: nothing): destroyed or deleted unless keep
    /// is set (the caller has taken it over). With shrink the capacity becomes the fitted one.
    void Delete(int index, char keep = 0, char shrink = 0);
    /// Removes the items from start on (all for start <= 0; nothing for start > count), then
    /// sets the capacity to the fitted capacity of the new count.
    void DeleteAllFrom(int start, char keep = 0);
    /// Removes every item (keep as for Delete); with release the array goes too (capacity 0).
    void Clear(char keep = 0, char release = 1);
    /// Appends every item to target and leaves this list empty without an array. An empty
    /// target takes over a heap array as it is; otherwise its capacity becomes exactly the sum.
    void MoveTo(MListT& target);

    // --- Capacity --------------------------------------------------------------------------

    /// Sets the capacity to exactly capacity (>= count); items move between the inline room
    /// and the heap as needed. The char is not used.
    void AllocateSpecific(int capacity, char fromGrowth);
    /// Sets the capacity to the fitted capacity of the count. Items never point into their
    /// own list, so the fix flag has nothing to repair after a move.
    void AllocateUpOrDown(char fix);
    /// 0 for 0 items, n up to the inline count, else the smallest power of two not below n.
    static int GetFittedCapacity(int n);

    // --- Searching and sorting -------------------------------------------------------------

    /// Index of the first item comparing equal (MCompareItems) to key; -1 when none.
    template <class Key>
    int Search(const Key& key) const;
    /// Sorts stably in the order of comparator.Compare(a, b) (ComparatorMethod,
    /// ComparatorUserFunction). If the comparator throws, the list keeps all items in some order.
    template <class Comparator>
    void MergeSort(Comparator&& comparator);

    /// Item i as a T (pointers dereferenced); i in 0..count-1.
    const T& GetItem(int i) const { return Dereference((*this)[i]); }

private:
    static const T& Dereference(const Slot& slot)
    {
        if constexpr (kHoldsPointers)
            return *slot;
        else
            return slot;
    }

    void SetCapacity(int capacity);
    void GrowTo(int needed)
    {
        if (mCapacity < needed)
            SetCapacity(GetFittedCapacity(needed));
    }
    /// Index of the item that value refers to, -1 when it is not in this list.
    int FindAlias(const T& value) const
    {
        if constexpr (kHoldsPointers)
            return -1;
        const auto address = reinterpret_cast<std::uintptr_t>(&value);
        const auto start = reinterpret_cast<std::uintptr_t>(GetItems());
        if (mCount == 0 || address < start || address >= start + mCount * sizeof(Slot))
            return -1;
        return static_cast<int>((address - start) / sizeof(Slot));
    }
    static void Construct(Slot* slot, ItemArg item)
    {
        if constexpr (kHoldsPointers)
            *slot = item;
        else
            ::new (static_cast<void*>(slot)) T(item);
    }
    static void ConstructCopy(Slot* slot, const Slot& source)
    {
        if constexpr (Kind == MItemType::Owned)
            *slot = source ? new T(*source) : nullptr;
        else
            Construct(slot, source);
    }
    /// Ends an item's life in its slot: destroyed, or deleted and nulled; keep only nulls.
    static void Remove(Slot& slot, char keep)
    {
        if constexpr (Kind == MItemType::Object) {
            if (!keep)
                slot.~T();
        } else if constexpr (Kind == MItemType::Owned) {
            if (!keep)
                delete slot;
            slot = nullptr;
        }
    }
    static void MoveOne(Slot* target, const Slot* source)
    {
        std::memcpy(static_cast<void*>(target), static_cast<const void*>(source), sizeof(Slot));
    }
    static void MoveBits(Slot* target, const Slot* source, int n)
    {
        if (n > 0)
            std::memmove(static_cast<void*>(target), static_cast<const void*>(source), n * sizeof(Slot));
    }
    void CopyItemsFrom(const MListT& other);

    Slot* mHeap = nullptr; // the array when the capacity exceeds K
    int32_t mCapacity = 0;
    int32_t mCount = 0;
    [[no_unique_address]] MPrivate::MListInlineRoom<Slot, K> mRoom;
};

template <class T, MItemType::Enum Kind, int Plain, int K>
struct MIsRelocatable<MListT<T, Kind, Plain, K>> : std::true_type
{};

/// A list of owned pointers: deletes its items.
template <class T, int N = 0>
using MList = MListT<T, MItemType::Owned, 0, N>;
/// A list of borrowed pointers: never touches the objects.
template <class T, int N = 0>
using MPointerList = MListT<T, MItemType::Borrowed, 0, N>;
/// A list of plain values: never destroys them.
template <class T, int N = 0>
using MStaticList = MListT<T, MItemType::Plain, 1, N>;
/// A list of objects: destroys them.
template <class T, int N = 0>
using MStaticListC = MListT<T, MItemType::Object, 0, N>;

// --- Definitions -------------------------------------------------------------------------------

template <class T, MItemType::Enum Kind, int Plain, int K>
int MListT<T, Kind, Plain, K>::GetFittedCapacity(int n)
{
    if (n <= K)
        return n;
    if (n > (1 << 30))
        return n;
    int capacity = 1;
    while (capacity < n)
        capacity <<= 1;
    return capacity;
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::SetCapacity(int capacity)
{
    assert(capacity >= mCount && "the capacity would drop items");
    if (capacity == mCapacity)
        return;
    if (capacity == 0) {
        std::free(mHeap);
        mHeap = nullptr;
        mCapacity = 0;
        return;
    }
    if (capacity > K) {
        const size_t bytes = static_cast<size_t>(capacity) * sizeof(Slot);
        if (mCapacity > K) {
            void* block = std::realloc(static_cast<void*>(mHeap), bytes);
            if (block == nullptr)
                throw std::bad_alloc();
            mHeap = static_cast<Slot*>(block);
        } else {
            void* block = std::malloc(bytes);
            if (block == nullptr)
                throw std::bad_alloc();
            if constexpr (K > 0)
                MoveBits(static_cast<Slot*>(block), mRoom.Get(), mCount);
            mHeap = static_cast<Slot*>(block);
        }
        mCapacity = capacity;
        return;
    }
    if constexpr (K > 0) {
        if (mCapacity > K) {
            MoveBits(mRoom.Get(), mHeap, mCount);
            std::free(mHeap);
            mHeap = nullptr;
        }
    }
    mCapacity = capacity;
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::CopyItemsFrom(const MListT& other)
{
    // The count follows each finished copy, so a throwing copy leaves a valid list.
    const Slot* source = other.GetItems();
    Slot* target = GetItems();
    for (int i = 0; i < other.mCount; ++i) {
        ConstructCopy(target + mCount, source[i]);
        ++mCount;
    }
}

template <class T, MItemType::Enum Kind, int Plain, int K>
MListT<T, Kind, Plain, K>::MListT(const MListT& other)
{
    SetCapacity(GetFittedCapacity(other.mCount));
    try {
        CopyItemsFrom(other);
    } catch (...) {
        Clear();
        throw;
    }
}

template <class T, MItemType::Enum Kind, int Plain, int K>
MListT<T, Kind, Plain, K>& MListT<T, Kind, Plain, K>::operator=(const MListT& other)
{
    if (this == &other)
        return *this;
    Clear(0, 0);
    SetCapacity(GetFittedCapacity(other.mCount));
    CopyItemsFrom(other);
    return *this;
}

template <class T, MItemType::Enum Kind, int Plain, int K>
MListT<T, Kind, Plain, K>& MListT<T, Kind, Plain, K>::operator=(MListT&& other) noexcept
{
    if (this == &other)
        return *this;
    Clear();
    other.MoveTo(*this);
    return *this;
}

template <class T, MItemType::Enum Kind, int Plain, int K>
MListT<T, Kind, Plain, K>::~MListT()
{
    static_assert(kHoldsPointers || MIsRelocatableV<T>,
                  "list items move bitwise: specialise MIsRelocatable for a type without self-pointers");
    Clear();
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::Add(ItemArg item)
{
    if constexpr (!kHoldsPointers) {
        if (mCount == mCapacity) {
            // item may be one of ours, about to move with the array.
            const int alias = FindAlias(item);
            GrowTo(mCount + 1);
            Construct(GetItems() + mCount, alias < 0 ? item : GetItems()[alias]);
            ++mCount;
            return;
        }
    }
    GrowTo(mCount + 1);
    Construct(GetItems() + mCount, item);
    ++mCount;
}

template <class T, MItemType::Enum Kind, int Plain, int K>
typename MListT<T, Kind, Plain, K>::Slot* MListT<T, Kind, Plain, K>::AddEmpty()
{
    GrowTo(mCount + 1);
    Slot* slot = GetItems() + mCount;
    if constexpr (kHoldsPointers)
        *slot = nullptr;
    else
        ::new (static_cast<void*>(slot)) T;
    ++mCount;
    return slot;
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::AddMultiple(int n, ItemArg item)
{
    assert(n >= 0 && "negative count");
    if constexpr (Kind == MItemType::Owned)
        assert((n <= 1 || item == nullptr) && "an owned object can be held only once");
    if (n <= 0)
        return;
    const Slot* source = &item;
    if constexpr (!kHoldsPointers) {
        const int alias = FindAlias(item);
        GrowTo(mCount + n);
        source = alias < 0 ? &item : GetItems() + alias;
    } else {
        GrowTo(mCount + n);
    }
    Slot* items = GetItems();
    for (int i = 0; i < n; ++i) {
        Construct(items + mCount, *source);
        ++mCount;
    }
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::AddList(const MListT& other)
{
    assert(this != &other && "a list cannot append itself");
    GrowTo(mCount + other.mCount);
    CopyItemsFrom(other);
}

template <class T, MItemType::Enum Kind, int Plain, int K>
int MListT<T, Kind, Plain, K>::Insert(int index, ItemArg item)
{
    const int position = index < 0 ? 0 : index > mCount ? mCount : index;
    int alias = -1;
    if constexpr (!kHoldsPointers) {
        alias = FindAlias(item);
        if (alias >= position)
            ++alias; // it moves up with the tail
    }
    GrowTo(mCount + 1);
    Slot* items = GetItems();
    MoveBits(items + position + 1, items + position, mCount - position);
    try {
        if constexpr (kHoldsPointers)
            Construct(items + position, item);
        else
            Construct(items + position, alias < 0 ? item : items[alias]);
    } catch (...) {
        MoveBits(items + position, items + position + 1, mCount - position);
        throw;
    }
    ++mCount;
    return position;
}

template <class T, MItemType::Enum Kind, int Plain, int K>
int MListT<T, Kind, Plain, K>::InsertSorted(ItemArg item, const ComparatorMethodWithIndex& comparator)
{
    assert(comparator.list == this && "the comparator must read this list");
    const T& value = Dereference(item);
    int position = mCount;
    if (mCount <= 7) {
        for (int i = 0; i < mCount; ++i) {
            if (comparator.Compare(i, value) >= 0) {
                position = i;
                break;
            }
        }
    } else if (comparator.Compare(mCount - 1, value) > 0) {
        position = MAlgorithms::BinarySearch<0>(0, mCount - 1, comparator, value, 1);
    }
    return Insert(position, item);
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::Delete(int index, char keep, char shrink)
{
    if (index < 0 || index >= mCount)
        return;
    Slot* items = GetItems();
    Remove(items[index], keep);
    MoveBits(items + index, items + index + 1, mCount - index - 1);
    --mCount;
    if (shrink)
        SetCapacity(GetFittedCapacity(mCount));
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::DeleteAllFrom(int start, char keep)
{
    if (start > mCount)
        return;
    const int newCount = start < 0 ? 0 : start;
    Slot* items = GetItems();
    for (int i = newCount; i < mCount; ++i)
        Remove(items[i], keep);
    mCount = newCount;
    SetCapacity(GetFittedCapacity(mCount));
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::Clear(char keep, char release)
{
    Slot* items = GetItems();
    for (int i = 0; i < mCount; ++i)
        Remove(items[i], keep);
    mCount = 0;
    if (release)
        SetCapacity(0);
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::MoveTo(MListT& target)
{
    if (this == &target)
        return;
    if (target.mCount == 0) {
        target.SetCapacity(0);
        if (mCapacity > K) {
            target.mHeap = mHeap;
        } else if (mCapacity > 0) {
            // Inline items cannot be handed over by pointer: copy them into the target's room.
            MoveBits(target.mRoom.Get(), mRoom.Get(), mCount);
        }
        target.mCapacity = mCapacity;
        target.mCount = mCount;
        mHeap = nullptr;
        mCapacity = 0;
        mCount = 0;
        return;
    }
    target.SetCapacity(target.mCount + mCount);
    MoveBits(target.GetItems() + target.mCount, GetItems(), mCount);
    target.mCount += mCount;
    mCount = 0;
    SetCapacity(0);
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::AllocateSpecific(int capacity, char /*fromGrowth*/)
{
    SetCapacity(capacity);
}

template <class T, MItemType::Enum Kind, int Plain, int K>
void MListT<T, Kind, Plain, K>::AllocateUpOrDown(char /*fix*/)
{
    SetCapacity(GetFittedCapacity(mCount));
}

template <class T, MItemType::Enum Kind, int Plain, int K>
template <class Key>
int MListT<T, Kind, Plain, K>::Search(const Key& key) const
{
    const Slot* items = GetItems();
    for (int i = 0; i < mCount; ++i) {
        if constexpr (kHoldsPointers) {
            if (items[i] == nullptr)
                continue;
        }
        if (MCompareItems(Dereference(items[i]), key) == 0)
            return i;
    }
    return -1;
}

template <class T, MItemType::Enum Kind, int Plain, int K>
template <class Comparator>
void MListT<T, Kind, Plain, K>::MergeSort(Comparator&& comparator)
{
    if (mCount < 2)
        return;
    // Bottom-up passes that merge runs of width w from one array into the other, moving
    // bytes only; ordinary sorts keep their scratch on the stack.
    constexpr size_t kStackBytes = 204800;
    const size_t bytes = static_cast<size_t>(mCount) * sizeof(Slot);
    alignas(std::max_align_t) unsigned char stackScratch[kStackBytes];
    struct HeapScratch
    {
        void* block = nullptr;
        ~HeapScratch() { std::free(block); }
    } heapScratch;
    void* scratch = stackScratch;
    if (bytes >= kStackBytes) {
        heapScratch.block = std::malloc(bytes);
        if (heapScratch.block == nullptr)
            throw std::bad_alloc();
        scratch = heapScratch.block;
    }

    Slot* const items = GetItems();
    Slot* source = items;
    Slot* target = static_cast<Slot*>(scratch);
    const int count = mCount;
    try {
        for (int width = 1; width < count; width *= 2) {
            for (int start = 0; start < count; start += 2 * width) {
                const int middle = start + width < count ? start + width : count;
                const int stop = middle + width < count ? middle + width : count;
                int left = start;
                int right = middle;
                int out = start;
                while (left < middle && right < stop) {
                    // Ties keep the left item first: that is what makes the sort stable.
                    if (comparator.Compare(Dereference(source[left]), Dereference(source[right])) > 0)
                        MoveOne(target + out++, source + right++);
                    else
                        MoveOne(target + out++, source + left++);
                }
                MoveBits(target + out, source + left, middle - left);
                out += middle - left;
                MoveBits(target + out, source + right, stop - right);
            }
            Slot* const written = target;
            target = source;
            source = written;
            if (width >= count - width)
                break; // this pass merged the whole list into one run
        }
    } catch (...) {
        // The array a pass reads from always holds every item once.
        if (source != items)
            MoveBits(items, source, count);
        throw;
    }
    if (source != items)
        MoveBits(items, source, count);
}
