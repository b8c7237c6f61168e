#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

template <class T, char Flag>
class MChainListT;

namespace MChainDetail {

// A chain keeps one end only; the other is reached through an item's link that would otherwise
// be null, marked by this bit (items are at least 2-aligned).
constexpr uintptr_t kEndMark = 1;

template <class T>
uintptr_t Bits(const T* item)
{
    return reinterpret_cast<uintptr_t>(item);
}
template <class T>
T* Item(uintptr_t bits)
{
    return reinterpret_cast<T*>(bits & ~kEndMark);
}

} // namespace MChainDetail

/// The two links by which an item stands in a doubly linked MChainListT. An item type derives
/// from it publicly (so the links come first, after the virtual-table pointer of a type that has
/// one). Both links are null while the item is in no chain; only the chain changes them.
template <class T>
class MChainLinksT
{
public:
    MChainLinksT() = default;
    /// A copy of an item stands in no chain.
    MChainLinksT(const MChainLinksT&) noexcept {}
    /// Assigning an item's fields leaves its place in its chain alone.
    MChainLinksT& operator=(const MChainLinksT&) noexcept { return *this; }

    /// The item before this one in its chain; null for the first item or an unchained one.
    T* GetPrevious() const
    {
        return mPrevious & MChainDetail::kEndMark ? nullptr : MChainDetail::Item<T>(mPrevious);
    }
    /// The item after this one in its chain; null for the last item or an unchained one.
    T* GetNext() const { return mNext; }

protected:
    ~MChainLinksT() = default;

private:
    template <class U, char F>
    friend class MChainListT;

    // The first item's holds the last item, marked.
    uintptr_t mPrevious = 0;
    T* mNext = nullptr;
};

/// The one link by which an item stands in a singly linked MChainListT: half the links' size,
/// for items that come in short chains (taking one out walks the chain to find the one before).
/// Null while the item is in no chain; only the chain changes it.
template <class T>
class MChainNextLinkT
{
public:
    MChainNextLinkT() = default;
    /// A copy of an item stands in no chain.
    MChainNextLinkT(const MChainNextLinkT&) noexcept {}
    /// Assigning an item's fields leaves its place in its chain alone.
    MChainNextLinkT& operator=(const MChainNextLinkT&) noexcept { return *this; }

    /// The item after this one in its chain; null for the last item or an unchained one.
    T* GetNext() const { return mNext & MChainDetail::kEndMark ? nullptr : MChainDetail::Item<T>(mNext); }

protected:
    ~MChainNextLinkT() = default;

private:
    template <class U, char F>
    friend class MChainListT;

    // The last item's holds the first item, marked.
    uintptr_t mNext = 0;
};

/// A chain whose links live inside the items, so items are linked, unlinked, sorted and moved
/// without ever moving in memory. T derives from MChainLinksT<T> (doubly linked: every edit
/// takes constant time) or from MChainNextLinkT<T> (singly linked and smaller: appending,
/// prepending and taking out the first item take constant time, taking out another walks to
/// it). The chain holds one end and the count; the other end hangs from an item. The chain owns
/// its items: deleting one means `delete` on T, which runs T's (virtual) destructor and T's own
/// operator delete (a pool's, for pooled types). Flag distinguishes chain kinds and changes no
/// behaviour. Takes no lock; its owner guards it. An item type that must hear of its chains'
/// changes declares `static void OnChainEdit(const void* chain, const T* item, int change)`:
/// change 1 when item was linked, -1 when unlinked (also before it is deleted), 0 when the
/// chain's items were moved or released as a whole (item is the first). Reordering is not told.
template <class T, char Flag>
class MChainListT
{
public:
    class Iterator;

    MChainListT() = default;
    /// A chain of copies (T's copy constructor) of the other's items, in order.
    MChainListT(const MChainListT& other) : MChainListT() { AppendCopiesOf(other); }
    /// Takes over the other's items; the other chain becomes empty.
    MChainListT(MChainListT&& other) noexcept
        : mEnd(std::exchange(other.mEnd, nullptr)), mCount(std::exchange(other.mCount, 0))
    {
        Edited(&other, GetFirst(), 0);
    }
    /// Replaces the items by copies of the other's; when a copy throws, the chain is unchanged.
    MChainListT& operator=(const MChainListT& other)
    {
        if (this != &other) {
            MChainListT copies(other);
            *this = std::move(copies);
        }
        return *this;
    }
    /// Deletes the own items and takes over the other's; the other chain becomes empty.
    MChainListT& operator=(MChainListT&& other) noexcept
    {
        if (this != &other) {
            Clear(0);
            Edited(&other, other.GetFirst(), 0);
            mEnd = std::exchange(other.mEnd, nullptr);
            mCount = std::exchange(other.mCount, 0);
        }
        return *this;
    }
    /// Deletes every item, first to last.
    ~MChainListT() { Clear(0); }

    /// Null when the chain is empty.
    T* GetFirst() const
    {
        if constexpr (IsSingle())
            return mEnd ? MChainDetail::Item<T>(Links(*mEnd).mNext) : nullptr;
        else
            return mEnd;
    }
    /// Null when the chain is empty.
    T* GetLast() const
    {
        if constexpr (IsSingle())
            return mEnd;
        else
            return mEnd ? MChainDetail::Item<T>(Links(*mEnd).mPrevious) : nullptr;
    }
    int32_t GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }

    /// Links an unchained item at the end and takes ownership; returns it.
    T& Append(std::unique_ptr<T> item)
    {
        T* x = item.release();
        assert(x && IsUnchained(*x) && "item is already chained");
        LinkLast(*x);
        return *x;
    }
    /// Links an unchained item at the front and takes ownership; returns it.
    T& Prepend(std::unique_ptr<T> item)
    {
        T* x = item.release();
        assert(x && IsUnchained(*x) && "item is already chained");
        LinkFirst(*x);
        return *x;
    }
    /// Unlinks an item of this chain and hands it to the caller, links null.
    [[nodiscard]] std::unique_ptr<T> Detach(T& item)
    {
        Unlink(item);
        return std::unique_ptr<T>(&item);
    }
    /// Unlinks an item of this chain; keepItem set leaves it alive (the caller now owns it),
    /// otherwise it is deleted.
    void Delete(T& item, char keepItem)
    {
        std::unique_ptr<T> owned = Detach(item);
        if (keepItem)
            owned.release();
    }
    /// Empties the chain; keepItems set leaves every item alive and unlinked (their owners must
    /// hold them elsewhere), otherwise every item is deleted, first to last.
    void Clear(char keepItems)
    {
        T* item = GetFirst();
        mEnd = nullptr;
        mCount = 0;
        while (item) {
            T* next = Links(*item).GetNext();
            Edited(this, item, -1);
            ResetLinks(*item);
            if (!keepItems)
                delete item;
            item = next;
        }
    }

    /// Empties the chain without touching its items and returns the first (null when empty):
    /// the caller now owns the run, still linked through GetNext, and deletes every item of it.
    /// Lets a whole tree be freed visiting each node once, without unlinking anything.
    [[nodiscard]] T* ReleaseAll()
    {
        T* first = GetFirst();
        Edited(this, first, 0);
        mEnd = nullptr;
        mCount = 0;
        return first;
    }
    /// Empties the chain without touching its items, which are already gone (freed whole by
    /// their owner).
    void Forget()
    {
        mEnd = nullptr;
        mCount = 0;
    }

    /// Moves the item at index from (0 or below: the first; must be below the count) so that it
    /// stands at index to (below 1: first; at or past the last index: last).
    void MoveItem(int from, int to);

    /// Stable in-place sort by relinking: `comparator.Compare(a, b) > 0` puts a after b. Meant
    /// for short chains (bubble passes, quadratic).
    template <class Comparator>
    void BubbleSort(Comparator& comparator);

private:
    // Asked only once T is complete (a tree's node holds a chain of its own kind).
    static constexpr bool IsSingle() { return std::is_base_of_v<MChainNextLinkT<T>, T>; }

    static auto& Links(T& item)
    {
        if constexpr (IsSingle())
            return static_cast<MChainNextLinkT<T>&>(item);
        else
            return static_cast<MChainLinksT<T>&>(item);
    }
    static bool IsUnchained(T& item)
    {
        if constexpr (IsSingle())
            return Links(item).mNext == 0;
        else
            return Links(item).mPrevious == 0 && Links(item).mNext == nullptr;
    }
    static void ResetLinks(T& item)
    {
        if constexpr (IsSingle()) {
            Links(item).mNext = 0;
        } else {
            Links(item).mPrevious = 0;
            Links(item).mNext = nullptr;
        }
    }
    static void Edited(const void* chain, const T* item, int change)
    {
        if constexpr (requires { T::OnChainEdit(chain, item, change); }) {
            if (item != nullptr)
                T::OnChainEdit(chain, item, change);
        }
    }

    void AppendCopiesOf(const MChainListT& other)
    {
        for (const T* item = other.GetFirst(); item; item = item->GetNext())
            Append(std::unique_ptr<T>(new T(*item)));
    }
    T* GetItemAt(int index) const
    {
        assert(index < mCount && "chain index out of range");
        T* item = GetFirst();
        for (int i = 0; i < index; ++i)
            item = Links(*item).GetNext();
        return item;
    }
    /// The item before item in a singly linked chain, the last one for the first.
    T* GetBefore(T& item) const
    {
        T* at = mEnd;
        for (;;) {
            T* next = MChainDetail::Item<T>(Links(*at).mNext);
            if (next == &item)
                return at;
            at = next;
            assert(at != mEnd && "item is not in this chain");
        }
    }
    void LinkLast(T& x)
    {
        using namespace MChainDetail;
        Edited(this, &x, 1);
        if constexpr (IsSingle()) {
            if (mEnd) {
                Links(x).mNext = Links(*mEnd).mNext;
                Links(*mEnd).mNext = Bits(&x);
            } else {
                Links(x).mNext = Bits(&x) | kEndMark;
            }
            mEnd = &x;
        } else {
            Links(x).mNext = nullptr;
            if (mEnd) {
                T* last = Item<T>(Links(*mEnd).mPrevious);
                Links(*last).mNext = &x;
                Links(x).mPrevious = Bits(last);
                Links(*mEnd).mPrevious = Bits(&x) | kEndMark;
            } else {
                Links(x).mPrevious = Bits(&x) | kEndMark;
                mEnd = &x;
            }
        }
        ++mCount;
    }
    void LinkFirst(T& x)
    {
        using namespace MChainDetail;
        Edited(this, &x, 1);
        if constexpr (IsSingle()) {
            if (mEnd) {
                Links(x).mNext = Bits(GetFirst());
                Links(*mEnd).mNext = Bits(&x) | kEndMark;
            } else {
                Links(x).mNext = Bits(&x) | kEndMark;
                mEnd = &x;
            }
        } else {
            if (mEnd) {
                Links(x).mPrevious = Links(*mEnd).mPrevious;
                Links(*mEnd).mPrevious = Bits(&x);
            } else {
                Links(x).mPrevious = Bits(&x) | kEndMark;
            }
            Links(x).mNext = mEnd;
            mEnd = &x;
        }
        ++mCount;
    }
    void LinkBefore(T& x, T& position)
    {
        using namespace MChainDetail;
        if (&position == GetFirst()) {
            LinkFirst(x);
            return;
        }
        Edited(this, &x, 1);
        if constexpr (IsSingle()) {
            T* before = GetBefore(position);
            Links(x).mNext = Bits(&position);
            Links(*before).mNext = Bits(&x);
        } else {
            T* before = Item<T>(Links(position).mPrevious);
            Links(x).mPrevious = Bits(before);
            Links(x).mNext = &position;
            Links(position).mPrevious = Bits(&x);
            Links(*before).mNext = &x;
        }
        ++mCount;
    }
    void Unlink(T& x)
    {
        using namespace MChainDetail;
        Edited(this, &x, -1);
        auto& links = Links(x);
        if constexpr (IsSingle()) {
            T* before = GetBefore(x);
            if (before == &x) {
                mEnd = nullptr;
            } else {
                Links(*before).mNext = links.mNext | (before == mEnd ? kEndMark : 0);
                if (&x == mEnd)
                    mEnd = before;
            }
        } else {
            T* next = links.mNext;
            // Cheap membership checks: an item of another chain would corrupt both.
            assert((next ? Item<T>(Links(*next).mPrevious) == &x
                         : mEnd && Item<T>(Links(*mEnd).mPrevious) == &x) &&
                   "item is not in this chain");
            if (links.mPrevious & kEndMark) {
                assert(mEnd == &x && "item is not in this chain");
                mEnd = next;
            } else {
                T* before = Item<T>(links.mPrevious);
                assert(before && Links(*before).mNext == &x && "item is not in this chain");
                Links(*before).mNext = next;
            }
            if (next)
                Links(*next).mPrevious = links.mPrevious;
            else if (mEnd)
                Links(*mEnd).mPrevious = links.mPrevious | kEndMark;
        }
        --mCount;
        ResetLinks(x);
    }
    /// Swaps a with its next item b in a doubly linked chain, updating their neighbours and the
    /// ends.
    void SwapWithNext(T& a, T& b)
    {
        using namespace MChainDetail;
        const uintptr_t before = Links(a).mPrevious;
        T* after = Links(b).mNext;
        if (&a == mEnd) {
            Links(b).mPrevious = after ? before : Bits(&a) | kEndMark;
            mEnd = &b;
        } else {
            Links(b).mPrevious = before;
            Links(*Item<T>(before)).mNext = &b;
            if (!after)
                Links(*mEnd).mPrevious = Bits(&a) | kEndMark;
        }
        Links(b).mNext = &a;
        Links(a).mPrevious = Bits(&b);
        Links(a).mNext = after;
        if (after)
            Links(*after).mPrevious = Bits(&a);
    }

    // Doubly linked: the first item; singly linked: the last.
    T* mEnd = nullptr;
    int32_t mCount = 0;
};

/// A position in a chain that can itself be chained (an iterator stack is a chain of these).
/// Borrows the chain: the current item must stay in it while the walk goes on.
template <class T, char Flag>
class MChainListT<T, Flag>::Iterator : public MChainLinksT<Iterator>
{
public:
    /// Walks nothing until reset.
    Iterator() = default;
    /// Stands before the first item; the first step yields it.
    explicit Iterator(const MChainListT& chain) : mChain(&chain) {}

    /// Walks the chain again: with beforeFirst set the first step yields the first item,
    /// otherwise the iterator already stands on it.
    void Reset(const MChainListT& chain, char beforeFirst)
    {
        mChain = &chain;
        mAtStart = beforeFirst != 0;
        mCurrent = mAtStart ? nullptr : chain.GetFirst();
    }
    /// Steps to the next item (the first on the first step); false, with no current item, at the end.
    bool operator++()
    {
        if (mAtStart) {
            mAtStart = false;
            mCurrent = mChain ? mChain->GetFirst() : nullptr;
        } else if (mCurrent) {
            mCurrent = mCurrent->GetNext();
        }
        return mCurrent != nullptr;
    }
    /// The item stepped to; null before the first step and after the end.
    T* GetCurrent() const { return mCurrent; }

private:
    const MChainListT* mChain = nullptr;
    T* mCurrent = nullptr;
    bool mAtStart = true;
};

// MoveItem walks from the first item; the chain is meant to be short.
template <class T, char Flag>
void MChainListT<T, Flag>::MoveItem(int from, int to)
{
    if (mCount < 2 || from == to)
        return;
    T& item = *GetItemAt(from < 0 ? 0 : from);
    Unlink(item);
    if (to < 1)
        LinkFirst(item);
    else if (to < mCount)
        LinkBefore(item, *GetItemAt(to));
    else
        LinkLast(item);
}

// Doubly linked: alternating passes, forward carrying the larger of each pair towards the end,
// backward the smaller towards the front. Singly linked: forward passes over the chain opened
// into a plain list, closed again at the end. Only strictly greater pairs swap, so equal items
// keep their order.
template <class T, char Flag>
template <class Comparator>
void MChainListT<T, Flag>::BubbleSort(Comparator& comparator)
{
    using namespace MChainDetail;
    if (mCount < 2)
        return;
    if constexpr (IsSingle()) {
        uintptr_t first = Bits(GetFirst());
        Links(*mEnd).mNext = 0;
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (uintptr_t* link = &first;;) {
                T& a = *Item<T>(*link);
                T* b = Item<T>(Links(a).mNext);
                if (b == nullptr)
                    break;
                if (comparator.Compare(a, *b) > 0) {
                    Links(a).mNext = Links(*b).mNext;
                    Links(*b).mNext = Bits(&a);
                    *link = Bits(b);
                    link = &Links(*b).mNext; // go on with the larger item
                    swapped = true;
                } else {
                    link = &Links(a).mNext;
                }
            }
        }
        T* last = Item<T>(first);
        while (Links(*last).mNext != 0)
            last = Item<T>(Links(*last).mNext);
        Links(*last).mNext = first | kEndMark;
        mEnd = last;
        return;
    } else {
        for (;;) {
            bool swapped = false;
            for (T* item = Links(*GetFirst()).GetNext(); item;) {
                T& previous = *Links(*item).GetPrevious();
                if (comparator.Compare(previous, *item) > 0) {
                    SwapWithNext(previous, *item);
                    swapped = true;
                    item = Links(previous).GetNext(); // go on with the larger item
                } else {
                    item = Links(*item).GetNext();
                }
            }
            if (!swapped)
                return;
            swapped = false;
            for (T* item = Links(*GetLast()).GetPrevious(); item;) {
                T& next = *Links(*item).GetNext();
                if (comparator.Compare(*item, next) > 0) {
                    SwapWithNext(*item, next);
                    swapped = true;
                    item = Links(next).GetPrevious(); // go on with the smaller item
                } else {
                    item = Links(*item).GetPrevious();
                }
            }
            if (!swapped)
                return;
        }
    }
}
