#pragma once

#include "kernel/MAlgorithms.h"
#include "kernel/MHashMapItem.h"
#include "kernel/MList.h"
#include "kernel/MString.h"

#include <cassert>
#include <cstdint>
#include <utility>

/// A chained hash map of Item entries (an MHashMapItemT). The table of 32 buckets is made by
/// the first Add and never enlarged; each bucket keeps its entries in key order and is
/// searched by bisection. Add never replaces an equal key: it stores one more entry. Values
/// live in place, as owned objects (deleted by Clear) or as borrowed pointers, as the value
/// slot says. Not copyable. Takes no locks: its owner guards it.
template <class Item>
class MHashMapBaseT
{
public:
    /// How entries hold keys and values, and the key and value types.
    using KeySlot = typename Item::KeySlot;
    using ValueSlot = typename Item::ValueSlot;
    using Key = typename KeySlot::Type;
    using Value = typename ValueSlot::Type;
    /// One bucket: entries in ascending key order, the first four inside the bucket.
    using Bucket = MStaticListC<Item, 4>;
    /// The bucket table.
    using BucketTable = MStaticListC<Bucket, 0>;
    /// Buckets made by the first Add.
    static constexpr int kBucketCount = 32;

    /// An empty map without buckets; allocates nothing.
    MHashMapBaseT() = default;
    MHashMapBaseT(const MHashMapBaseT&) = delete;
    MHashMapBaseT& operator=(const MHashMapBaseT&) = delete;
    /// Takes over the other map's entries; the other map is left without buckets.
    MHashMapBaseT(MHashMapBaseT&& other) noexcept { TakeFrom(other); }
    /// Clears this map, then takes over the other map's entries.
    MHashMapBaseT& operator=(MHashMapBaseT&& other) noexcept
    {
        if (this != &other) {
            Clear();
            TakeFrom(other);
        }
        return *this;
    }
    /// Clears the map (owned values are deleted).
    ~MHashMapBaseT() { Clear(); }

    /// Stores one more entry; an entry with an equal key is kept, not replaced. An owned value
    /// passes to the map even when Add throws (std::bad_alloc), which then deletes it.
    void Add(const Key& key, typename ValueSlot::Argument value);
    /// The value of the entry with an equal key: a pointer into the entry for a value held in
    /// place (valid until the next Add, Clear or Initialize), the stored pointer otherwise.
    /// Null when absent. With equal keys, the entry the bisection meets first.
    [[nodiscard]] auto Get(const Key& key) { return Pointer(const_cast<Item*>(Find(key))); }
    [[nodiscard]] auto Get(const Key& key) const { return Pointer(Find(key)); }
    /// Whether an entry with an equal key is present.
    [[nodiscard]] bool Exists(const Key& key) const { return Find(key) != nullptr; }
    /// Removes every entry (owned values deleted, borrowed ones left alone) and frees the
    /// table; the next Add makes a new one.
    void Clear();
    /// Sets the table to count (>= 0) buckets, counts above 2 rounded up to a power of two.
    /// Growing moves each entry to its bucket under the new mask; shrinking drops the entries
    /// of the buckets removed (owned values deleted).
    void Initialize(int count);

    /// Entries added since the table was made, equal keys counted each time.
    int GetItemCount() const { return mItemCount; }
    /// 0 before the first Add, then 32.
    int GetBucketCount() const { return mBuckets.GetCount(); }
    /// The bucket count minus 1; a key's bucket is its hash AND the mask.
    int GetMask() const { return mMask; }
    /// Bucket index (0 <= index < bucket count), for walking the entries.
    const Bucket& GetBucket(int index) const { return mBuckets[index]; }
    /// The bucket a key falls into under the current mask.
    [[nodiscard]] int GetBucketIndex(const Key& key) const
    {
        return static_cast<int>(MHashMapKey<Key>::Hash(key) & static_cast<uint32_t>(mMask));
    }
    /// Calls f(entry) for every entry: buckets in index order, each in key order.
    template <class F>
    void ForEachItem(F&& f) const
    {
        for (const Bucket& bucket : mBuckets)
            for (const Item& item : bucket)
                f(item);
    }

private:
    template <class EntryT>
    static auto Pointer(EntryT* item)
    {
        using Result = decltype(item->value.Pointer());
        return item != nullptr ? item->value.Pointer() : Result{};
    }
    const Item* Find(const Key& key) const;
    /// Releases the values (deletes owned objects) of the buckets from start on.
    void ReleaseValuesFrom(int start);
    void TakeFrom(MHashMapBaseT& other) noexcept
    {
        mBuckets = std::move(other.mBuckets);
        mMask = std::exchange(other.mMask, 0);
        mItemCount = std::exchange(other.mItemCount, 0);
    }

    BucketTable mBuckets;
    int32_t mMask = 0;
    int32_t mItemCount = 0;
};

/// String keys (ASCII case ignored) to values held as a list of kind Kind holds its items.
template <class T, MItemType::Enum Kind>
using MHashMapStringT =
    MHashMapBaseT<MHashMapItemT<MStaticListItemC<MStringT<60>>, MListItemOfKind<T, Kind>, 0>>;

/// Keys and values each held as a list of the given kind holds its items.
template <class Key, MItemType::Enum KeyKind, class T, MItemType::Enum Kind>
using MHashMapT = MHashMapBaseT<MHashMapItemT<MListItemOfKind<Key, KeyKind>, MListItemOfKind<T, Kind>, 0>>;

/// String keys to string values.
using MHashMapStringToString =
    MHashMapBaseT<MHashMapItemT<MStaticListItemC<MStringT<60>>, MStaticListItemC<MStringT<60>>, 0>>;

// --- Definitions -------------------------------------------------------------------------------

template <class Item>
void MHashMapBaseT<Item>::Add(const Key& key, typename ValueSlot::Argument value)
{
    // Building the entry first also copies a key or value that lies inside this map
    // before the bucket moves its entries.
    Item item(key, value);
    try {
        if (mBuckets.GetCount() == 0)
            Initialize(kBucketCount);
        Bucket& bucket = mBuckets[GetBucketIndex(key)];
        bucket.InsertSorted(item, typename Bucket::ComparatorMethodWithIndex(bucket));
    } catch (...) {
        item.value.Release(); // an owned value was handed over: it must not leak
        throw;
    }
    ++mItemCount;
}

template <class Item>
const Item* MHashMapBaseT<Item>::Find(const Key& key) const
{
    if (mBuckets.GetCount() == 0)
        return nullptr;
    const Bucket& bucket = mBuckets[GetBucketIndex(key)];
    const int index = MAlgorithms::BinarySearch<1>(
        0, bucket.GetCount() - 1, typename Bucket::template KeyComparatorMethod<Key>(bucket), key, 0);
    return index < 0 ? nullptr : &bucket[index];
}

template <class Item>
void MHashMapBaseT<Item>::ReleaseValuesFrom(int start)
{
    for (int b = start; b < mBuckets.GetCount(); ++b)
        for (Item& item : mBuckets[b])
            item.value.Release();
}

template <class Item>
void MHashMapBaseT<Item>::Clear()
{
    ReleaseValuesFrom(0);
    mBuckets.Clear();
    mMask = 0;
    mItemCount = 0;
}

template <class Item>
void MHashMapBaseT<Item>::Initialize(int count)
{
    assert(count >= 0 && "negative bucket count");
    if (count >= 3) {
        int rounded = 4;
        while (rounded < count)
            rounded <<= 1;
        count = rounded;
    }
    const int oldCount = mBuckets.GetCount();
    if (count <= oldCount) {
        for (int b = count; b < oldCount; ++b)
            mItemCount -= mBuckets[b].GetCount();
        ReleaseValuesFrom(count);
        mBuckets.DeleteAllFrom(count);
        mMask = count - 1;
        return;
    }
    if (mItemCount == 0 || oldCount == 0) {
        mBuckets.Clear();
        mBuckets.AllocateSpecific(count, 0);
        for (int b = 0; b < count; ++b)
            mBuckets.AddEmpty();
        mMask = count - 1;
        return;
    }
    // Both counts are powers of two, so new bucket b takes its entries from old bucket
    // b AND the old mask alone, already in key order: appending keeps the order. The copies
    // go into a new table first so that a failed allocation leaves the map as it was.
    BucketTable table;
    table.AllocateSpecific(count, 0);
    for (int b = 0; b < count; ++b)
        table.AddEmpty();
    const auto mask = static_cast<uint32_t>(count - 1);
    for (const Bucket& bucket : mBuckets)
        for (const Item& item : bucket)
            table[static_cast<int>(MHashMapKey<Key>::Hash(item.key.item) & mask)].Add(item);
    mBuckets = std::move(table); // entries destroyed here never delete their values
    mMask = count - 1;
}
