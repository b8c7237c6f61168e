#pragma once

#include "kernel/MChainList.h"
#include "xml/MXmlItem.h"

/// Walks an item's children in order. Can itself stand in a chain (the recursive walk keeps a
/// stack of them). Borrows the tree: the current item must stay while the walk goes on.
class MXmlItem::Iterator : public MChainLinksT<MXmlItem::Iterator>
{
public:
    Iterator() = default;
    virtual ~Iterator() = default;

    /// Walks item's children: with beforeFirst set the first step yields the first child,
    /// otherwise the iterator already stands on it.
    void Reset(MXmlItem& item, char beforeFirst);
    /// Steps to the next child; false, with no current item, at the end.
    virtual bool operator++();
    /// The child stepped to; null before the first step and after the end.
    MXmlItem* GetCurrent() const { return mCurrent; }

protected:
    /// Steps on until a child passes the test; false at the end.
    template <class Test>
    bool StepUntil(Test test)
    {
        while (Iterator::operator++()) {
            if (test(*mCurrent))
                return true;
        }
        return false;
    }

private:
    const Children* mChildren = nullptr;
    MXmlItem* mCurrent = nullptr;
    bool mAtStart = true;
};

/// Walks the children of one name (ignoring ASCII case and diacritics).
class MXmlItem::IteratorName : public MXmlItem::Iterator
{
public:
    /// Walks item's children named name; the first step yields the first of them.
    void Reset(MXmlItem& item, const MStringT<60>& name);
    /// Steps to the next child of the name; false at the end.
    bool operator++() override;

private:
    MStringT<60> mName;
};

/// Walks the children whose names begin with a prefix (compared as names are).
class MXmlItem::IteratorPrefix : public MXmlItem::Iterator
{
public:
    /// Walks item's children whose names begin with prefix; the first step yields the first.
    void Reset(MXmlItem& item, const MStringT<60>& prefix);
    /// Steps to the next matching child; false at the end.
    bool operator++() override;

private:
    MStringT<60> mPrefix;
};

/// Walks a whole subtree depth-first in pre-order: the start item, then every descendant
/// before the next sibling of its parent. Owns its stack of level iterators.
class MXmlItem::IteratorRecursive
{
public:
    IteratorRecursive() = default;
    /// Starts over at item; the first step yields item itself.
    void Reset(MXmlItem& item);
    /// Steps to the next item; false, with no current item, at the end.
    bool operator++();
    /// The item stepped to; null after the end.
    MXmlItem* GetCurrent() const { return mCurrent; }

private:
    void PushLevel(MXmlItem& item);

    MChainListT<Iterator, (char)0> mLevels;
    MXmlItem* mCurrent = nullptr;
    bool mFirstStep = false;
};
