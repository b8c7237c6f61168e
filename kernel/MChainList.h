#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>

template <class T, char Flag>
class MChainListT;

/// The two links by which an item stands in one MChainListT. An item type derives from it
/// publicly (so the links come first, after the virtual-table pointer of a type that has one).
/// Both links are null while the item is in no chain; only the chain changes them.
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
    T* GetPrevious() const { return mPrevious; }
    /// The item after this one in its chain; null for the last item or an unchained one.
    T* GetNext() const { return mNext; }

protected:
    ~MChainLinksT() = default;

private:
    template <class U, char F>
    friend class MChainListT;

    T* mPrevious = nullptr;
    T* mNext = nullptr;
};

/// A doubly linked chain whose links live inside the items (T derives from MChainLinksT<T>),
/// so items are linked, unlinked, sorted and moved without ever moving in memory. The chain
/// owns its items: deleting one means `delete` on T, which runs T's (virtual) destructor and
/// T's own operator delete (a pool's, for pooled types). Flag distinguishes chain kinds and
/// changes no behaviour. Takes no lock; its owner guards it. An item type that must hear of
/// its chains' changes declares `static void OnChainEdit(const void* chain, const T* item, int
/// change)`: change 1 when item was linked, -1 when unlinked (also before it is deleted), 0
/// when the chain's items were moved or released as a whole (item is the first). Reordering is
/// not told.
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
        : mFirst(std::exchange(other.mFirst, nullptr)), mLast(std::exchange(other.mLast, nullptr)),
          mCount(std::exchange(other.mCount, 0))
    {
        Edited(&other, mFirst, 0);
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
            Edited(&other, other.mFirst, 0);
            mFirst = std::exchange(other.mFirst, nullptr);
            mLast = std::exchange(other.mLast, nullptr);
            mCount = std::exchange(other.mCount, 0);
        }
        return *this;
    }
    /// Deletes every item, first to last.
    ~MChainListT() { Clear(0); }

    /// Null when the chain is empty.
    T* GetFirst() const { return mFirst; }
    /// Null when the chain is empty.
    T* GetLast() const { return mLast; }
    int32_t GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }

    /// Links an unchained item at the end and takes ownership; returns it.
    T& Append(std::unique_ptr<T> item)
    {
        T* x = item.release();
        assert(x && !Links(*x).mPrevious && !Links(*x).mNext && "item is already chained");
        LinkLast(*x);
        return *x;
    }
    /// Links an unchained item at the front and takes ownership; returns it.
    T& Prepend(std::unique_ptr<T> item)
    {
        T* x = item.release();
        assert(x && !Links(*x).mPrevious && !Links(*x).mNext && "item is already chained");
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
        T* item = mFirst;
        mFirst = nullptr;
        mLast = nullptr;
        mCount = 0;
        while (item) {
            T* next = Links(*item).mNext;
            Edited(this, item, -1);
            Links(*item).mPrevious = nullptr;
            Links(*item).mNext = nullptr;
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
        Edited(this, mFirst, 0);
        mLast = nullptr;
        mCount = 0;
        return std::exchange(mFirst, nullptr);
    }
    /// Empties the chain without touching its items, which are already gone (freed whole by
    /// their owner).
    void Forget()
    {
        mFirst = nullptr;
        mLast = nullptr;
        mCount = 0;
    }

    /// Moves the item at index from (0 or below: the first; must be below the count) so that it
    /// stands at index to (below 1: first; at or past the last index: last).
    void MoveItem(int from, int to);

    /// Stable in-place sort by relinking: `comparator.Compare(a, b) > 0` puts a after b. Meant
    /// for short chains (alternating bubble passes, quadratic).
    template <class Comparator>
    void BubbleSort(Comparator& comparator);

private:
    using LinksType = MChainLinksT<T>;

    static LinksType& Links(T& item) { return item; }
    static void Edited(const void* chain, const T* item, int change)
    {
        if constexpr (requires { T::OnChainEdit(chain, item, change); }) {
            if (item != nullptr)
                T::OnChainEdit(chain, item, change);
        }
    }

    void AppendCopiesOf(const MChainListT& other)
    {
        for (const T* item = other.mFirst; item; item = item->GetNext())
            Append(std::unique_ptr<T>(new T(*item)));
    }
    T* GetItemAt(int index) const
    {
        assert(index < mCount && "chain index out of range");
        T* item = mFirst;
        for (int i = 0; i < index; ++i)
            item = Links(*item).mNext;
        return item;
    }
    void LinkLast(T& x)
    {
        Edited(this, &x, 1);
        Links(x).mPrevious = mLast;
        Links(x).mNext = nullptr;
        if (mLast)
            Links(*mLast).mNext = &x;
        else
            mFirst = &x;
        mLast = &x;
        ++mCount;
    }
    void LinkFirst(T& x)
    {
        Edited(this, &x, 1);
        Links(x).mPrevious = nullptr;
        Links(x).mNext = mFirst;
        if (mFirst)
            Links(*mFirst).mPrevious = &x;
        else
            mLast = &x;
        mFirst = &x;
        ++mCount;
    }
    void LinkBefore(T& x, T& position)
    {
        Edited(this, &x, 1);
        T* before = Links(position).mPrevious;
        Links(x).mPrevious = before;
        Links(x).mNext = &position;
        Links(position).mPrevious = &x;
        if (before)
            Links(*before).mNext = &x;
        else
            mFirst = &x;
        ++mCount;
    }
    void Unlink(T& x)
    {
        Edited(this, &x, -1);
        LinksType& links = Links(x);
        // Cheap membership checks: an item of another chain would corrupt both.
        assert((links.mPrevious ? Links(*links.mPrevious).mNext == &x : mFirst == &x) &&
               "item is not in this chain");
        assert((links.mNext ? Links(*links.mNext).mPrevious == &x : mLast == &x) &&
               "item is not in this chain");
        if (links.mPrevious)
            Links(*links.mPrevious).mNext = links.mNext;
        else
            mFirst = links.mNext;
        if (links.mNext)
            Links(*links.mNext).mPrevious = links.mPrevious;
        else
            mLast = links.mPrevious;
        --mCount;
        links.mPrevious = nullptr;
        links.mNext = nullptr;
    }
    /// Swaps a with its next item b, updating their outer neighbours and the ends.
    void SwapWithNext(T& a, T& b)
    {
        T* before = Links(a).mPrevious;
        T* after = Links(b).mNext;
        Links(b).mPrevious = before;
        Links(b).mNext = &a;
        Links(a).mPrevious = &b;
        Links(a).mNext = after;
        if (before)
            Links(*before).mNext = &b;
        else
            mFirst = &b;
        if (after)
            Links(*after).mPrevious = &a;
        else
            mLast = &a;
    }

    T* mFirst = nullptr;
    T* mLast = nullptr;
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

// Alternating passes: forward carries the larger of each pair towards the end, backward the
// smaller towards the front; only strictly greater pairs swap, so equal items keep their order.
template <class T, char Flag>
template <class Comparator>
void MChainListT<T, Flag>::BubbleSort(Comparator& comparator)
{
    if (mCount < 2)
        return;
    for (;;) {
        bool swapped = false;
        for (T* item = Links(*mFirst).mNext; item;) {
            T& previous = *Links(*item).mPrevious;
            if (comparator.Compare(previous, *item) > 0) {
                SwapWithNext(previous, *item);
                swapped = true;
                item = Links(previous).mNext; // go on with the larger item
            } else {
                item = Links(*item).mNext;
            }
        }
        if (!swapped)
            return;
        swapped = false;
        for (T* item = Links(*mLast).mPrevious; item;) {
            T& next = *Links(*item).mNext;
            if (comparator.Compare(*item, next) > 0) {
                SwapWithNext(*item, next);
                swapped = true;
                item = Links(next).mPrevious; // go on with the smaller item
            } else {
                item = Links(*item).mPrevious;
            }
        }
        if (!swapped)
            return;
    }
}
