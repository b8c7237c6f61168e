#pragma once

#include "kernel/MList.h"
#include "kernel/MRelocatable.h"
#include "kernel/MString.h"

#include <cstdint>
#include <type_traits>

// The slot types say how an entry of a hash map holds its key or value and what removing the
// entry does to it. Each has the held type `Type`, the argument type `Argument`, the field
// `item` and `Pointer()`, the result of a look-up.

/// A plain value held in place and copied bitwise; removing the entry does nothing to it.
template <class T>
struct MStaticListItem
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a plain slot is copied bitwise and never destroyed");

    /// The value held.
    using Type = T;
    /// How Add takes the value.
    using Argument = const T&;
    /// Stores a copy of the value.
    explicit MStaticListItem(const T& value) : item(value) {}
    /// The value inside the entry.
    T* Pointer() { return &item; }
    const T* Pointer() const { return &item; }
    /// Nothing to release.
    void Release() {}

    /// The value itself.
    T item;
};

/// An object held in place (a string shares the caller's text); destroyed with the entry.
template <class T>
struct MStaticListItemC
{
    /// The object held.
    using Type = T;
    /// How Add takes the object.
    using Argument = const T&;
    /// Stores a copy of the object.
    explicit MStaticListItemC(const T& value) : item(value) {}
    /// The object inside the entry.
    T* Pointer() { return &item; }
    const T* Pointer() const { return &item; }
    /// Nothing to release before the destructor runs.
    void Release() {}

    /// The object itself.
    T item;
};

template <class T>
struct MIsRelocatable<MStaticListItemC<T>> : MIsRelocatable<T>
{};

/// A pointer to an object the map owns. Copies share the pointer: the map, not the slot,
/// deletes the object (Release), exactly once, when it clears the entry.
template <class T>
struct MListItem
{
    /// The type of the owned object.
    using Type = T;
    /// Add takes the object by pointer.
    using Argument = T*;
    /// Holds the pointer; ownership is the map's from here on.
    explicit MListItem(T* value) : item(value) {}
    /// The stored pointer; the object stays owned by the map.
    T* Pointer() const { return item; }
    /// Deletes the object and nulls the slot.
    void Release()
    {
        delete item;
        item = nullptr;
    }

    /// The owned object; null after Release.
    T* item;
};

/// A borrowed pointer; the object must outlive the entry and is never touched.
template <class T>
struct MPointerListItem
{
    /// The type of the borrowed object.
    using Type = T;
    /// Add takes the object by pointer.
    using Argument = T*;
    /// Holds the pointer.
    explicit MPointerListItem(T* value) : item(value) {}
    /// The stored pointer.
    T* Pointer() const { return item; }
    /// Nothing to release.
    void Release() {}

    /// The borrowed object.
    T* item;
};

namespace MPrivate {
template <class T, MItemType::Enum Kind>
struct MListItemOfKindT;
template <class T>
struct MListItemOfKindT<T, MItemType::Plain>
{
    using Type = MStaticListItem<T>;
};
template <class T>
struct MListItemOfKindT<T, MItemType::Object>
{
    using Type = MStaticListItemC<T>;
};
template <class T>
struct MListItemOfKindT<T, MItemType::Owned>
{
    using Type = MListItem<T>;
};
template <class T>
struct MListItemOfKindT<T, MItemType::Borrowed>
{
    using Type = MPointerListItem<T>;
};
} // namespace MPrivate

/// The slot type that holds a T the way a list of item kind Kind holds its items.
template <class T, MItemType::Enum Kind>
using MListItemOfKind = typename MPrivate::MListItemOfKindT<T, Kind>::Type;

/// How a key type hashes and orders. Strings, pointers (and types that convert to one) and
/// integers (and types that convert to one, such as MChar) are provided; a new key type
/// specialises this template.
template <class Key>
struct MHashMapKey;

/// Strings: the one-at-a-time hash over ASCII-lowered characters; ordered folding ASCII case
/// and diacritics, so keys differing only in a diacritic are equal only within one bucket.
template <int N>
struct MHashMapKey<MStringT<N>>
{
    /// Hash of the whole text; 8-bit text hashes like its 16-bit twin.
    static uint32_t Hash(const MStringT<N>& key) { return MHashStringIgnoringCase(key); }
    /// Sign orders a against b.
    static int Compare(const MStringT<N>& a, const MStringT<N>& b) { return MCompareItems(a, b); }
};

/// Addresses: the low 32 bits a, mixed as a XOR (a >> 7); ordered as signed 64-bit numbers.
template <class Key>
requires std::is_convertible_v<const Key&, const volatile void*>
struct MHashMapKey<Key>
{
    /// Hash of the address.
    static uint32_t Hash(const Key& key)
    {
        const auto a = static_cast<uint32_t>(ToNumber(key));
        return a ^ (a >> 7);
    }
    /// Sign orders a against b.
    static int Compare(const Key& a, const Key& b)
    {
        const int64_t left = ToNumber(a);
        const int64_t right = ToNumber(b);
        return (left > right) - (left < right);
    }

private:
    static int64_t ToNumber(const Key& key)
    {
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(static_cast<const volatile void*>(key)));
    }
};

/// Integers and characters: the hash is the value; ordered by value.
template <class Key>
requires(!std::is_convertible_v<const Key&, const volatile void*> &&
         std::is_convertible_v<const Key&, long long>) struct MHashMapKey<Key>
{
    /// The value's low 32 bits.
    static uint32_t Hash(const Key& key) { return static_cast<uint32_t>(static_cast<long long>(key)); }
    /// Sign orders a against b.
    static int Compare(const Key& a, const Key& b)
    {
        const long long left = a;
        const long long right = b;
        return (left > right) - (left < right);
    }
};

/// One entry of a hash map: a key slot and a value slot. Copies share an owned value's
/// pointer, so an entry never deletes its value itself; the map does.
template <class KeySlotT, class ValueSlotT, int Unused>
struct MHashMapItemT
{
    /// How the entry holds its key.
    using KeySlot = KeySlotT;
    /// How the entry holds its value.
    using ValueSlot = ValueSlotT;
    /// The key type.
    using Key = typename KeySlot::Type;

    /// Copies the key and takes the value by its slot's rule.
    MHashMapItemT(const Key& k, typename ValueSlot::Argument v) : key(k), value(v) {}

    /// Orders by key; 0 for equal keys.
    int Compare(const MHashMapItemT& other) const
    {
        return MHashMapKey<Key>::Compare(key.item, other.key.item);
    }
    /// Orders this entry's key against k.
    int Compare(const Key& k) const { return MHashMapKey<Key>::Compare(key.item, k); }

    /// The key; the entry's place in its bucket depends on it, so it is not changed.
    KeySlot key;
    /// The value.
    ValueSlot value;
};

template <class KeySlot, class ValueSlot, int Unused>
struct MIsRelocatable<MHashMapItemT<KeySlot, ValueSlot, Unused>>
    : std::bool_constant<MIsRelocatableV<KeySlot> && MIsRelocatableV<ValueSlot>>
{};
