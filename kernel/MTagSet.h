#pragma once

#include <cstdint>
#include <memory>

/// Base of the objects attached to a tag set or chain as owned values: deleted through the
/// virtual destructor by whoever owns the value.
class MAttachedObject
{
public:
    virtual ~MAttachedObject() = default;
};

namespace MAttachedKind {
/// What an attached value holds.
enum Enum : int32_t
{
    Empty = 0,   ///< nothing
    Pointer = 1, ///< a pointer (or a number) the value never deletes
    Object = 2,  ///< an MAttachedObject, deleted on release when the owned flag is set
};
} // namespace MAttachedKind

/// A value attached to an object by code the object does not know: empty, a plain pointer,
/// or an object that the value may own. Releasing (also on destruction or replacement) deletes
/// an owned object and leaves the value empty. Not copyable; not thread-safe.
class MAttachedValue
{
public:
    /// An empty value.
    MAttachedValue() = default;
    MAttachedValue(const MAttachedValue&) = delete;
    MAttachedValue& operator=(const MAttachedValue&) = delete;
    ~MAttachedValue() { Release(); }

    /// Holds a pointer that is never deleted, releasing the previous value.
    void SetPointer(void* pointer) { Replace(MAttachedKind::Pointer, pointer, false); }
    /// Holds a number in the pointer's place, releasing the previous value.
    void SetNumber(intptr_t number) { SetPointer(reinterpret_cast<void*>(number)); }
    /// Takes ownership of object (null allowed), releasing the previous value.
    void SetObject(std::unique_ptr<MAttachedObject> object)
    {
        Replace(MAttachedKind::Object, object.release(), true);
    }
    /// Holds object without owning it, releasing the previous value.
    void SetBorrowedObject(MAttachedObject* object) { Replace(MAttachedKind::Object, object, false); }
    /// Deletes an owned object and makes the value empty. The value is empty already while the
    /// object's destructor runs.
    void Release() { Replace(MAttachedKind::Empty, nullptr, false); }

    MAttachedKind::Enum GetKind() const { return mKind; }
    /// The pointer held (of any kind); null when empty.
    void* GetPointer() const { return mPointer; }
    /// The number held by SetNumber.
    intptr_t GetNumber() const { return reinterpret_cast<intptr_t>(mPointer); }
    /// The object held; null unless the kind is Object. Borrowed.
    MAttachedObject* GetObject() const
    {
        return mKind == MAttachedKind::Object ? static_cast<MAttachedObject*>(mPointer) : nullptr;
    }
    /// True when releasing the value deletes its object.
    bool IsOwned() const { return mOwned != 0; }

private:
    void Replace(MAttachedKind::Enum kind, void* pointer, bool owned);

    MAttachedKind::Enum mKind = MAttachedKind::Empty;
    void* mPointer = nullptr;
    char mOwned = 0;
};

/// A tag from its four characters, the first in the lowest byte: MMakeTag("W3WD") is 0x44573357.
constexpr int32_t MMakeTag(const char (&text)[5])
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
                                static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
                                static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24);
}

/// One slot of a tag set: a tag (-1 when free) and its value.
struct MTagSlot
{
    static constexpr int32_t kFree = -1;

    int32_t tag = kFree;
    MAttachedValue value;
};

namespace MPrivate {
/// The slot holding tag among count slots, searching all of them from the tag's home; -1 when none.
int FindTagSlot(const MTagSlot* slots, int count, int32_t tag);
/// The first free slot from the tag's home on, given the tag; throws MException (code 0) when full.
MTagSlot& TakeFreeTagSlot(MTagSlot* slots, int count, int32_t tag);
/// Frees slot index and releases its value; the tag is gone while the value's object is deleted.
void FreeTagSlot(MTagSlot* slots, int index);
} // namespace MPrivate

/// Up to N (4, 8 or 16) values that other subsystems attach to an object under int32 tags,
/// held inside the object in an open-addressing table: a tag's home slot is the exclusive-or
/// of its four bytes masked with N - 1. Owned objects are deleted when replaced, removed or
/// when the set is destroyed. Takes no lock: used by its owner's thread.
template <int N>
class MTagSet
{
    static_assert(N == 4 || N == 8 || N == 16, "tag sets have 4, 8 or 16 slots");

public:
    /// Every slot free.
    MTagSet() = default;
    MTagSet(const MTagSet&) = delete;
    MTagSet& operator=(const MTagSet&) = delete;
    /// Frees every slot and releases every value.
    ~MTagSet()
    {
        for (int i = 0; i < N; ++i)
            MPrivate::FreeTagSlot(mSlots, i);
    }

    /// The value stored under tag, to be set (which releases what it held): the tag's slot, or
    /// else a new one in the first free slot from the home on. Throws MException (code 0) when full.
    MAttachedValue& Set(int32_t tag)
    {
        const int index = MPrivate::FindTagSlot(mSlots, N, tag);
        return index >= 0 ? mSlots[index].value : MPrivate::TakeFreeTagSlot(mSlots, N, tag).value;
    }
    /// A new slot for tag even if the tag is present already (the owner knows it is absent, or
    /// keeps several values under one tag). Throws MException (code 0) when full.
    MAttachedValue& Add(int32_t tag) { return MPrivate::TakeFreeTagSlot(mSlots, N, tag).value; }
    /// The value of the first slot holding tag; null when the tag is absent.
    [[nodiscard]] MAttachedValue* Find(int32_t tag)
    {
        const int index = MPrivate::FindTagSlot(mSlots, N, tag);
        return index >= 0 ? &mSlots[index].value : nullptr;
    }
    [[nodiscard]] const MAttachedValue* Find(int32_t tag) const
    {
        return const_cast<MTagSet*>(this)->Find(tag);
    }
    /// The pointer stored under tag; null when the tag is absent.
    [[nodiscard]] void* FindPointer(int32_t tag) const
    {
        const MAttachedValue* value = Find(tag);
        return value != nullptr ? value->GetPointer() : nullptr;
    }
    /// Frees the first slot holding tag, deleting an owned object; nothing when absent.
    void Remove(int32_t tag)
    {
        const int index = MPrivate::FindTagSlot(mSlots, N, tag);
        if (index >= 0)
            MPrivate::FreeTagSlot(mSlots, index);
    }

    /// Slot i (0 to N - 1), for owners that walk every attachment.
    const MTagSlot& GetSlot(int i) const { return mSlots[i]; }
    /// Frees slot i (0 to N - 1), deleting an owned object: for an attachment that finds its own
    /// slot among several under one tag.
    void RemoveSlot(int i) { MPrivate::FreeTagSlot(mSlots, i); }

private:
    MTagSlot mSlots[N];
};
