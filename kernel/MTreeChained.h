#pragma once

#include "kernel/MChainList.h"
#include "kernel/MString.h"

#include <cassert>
#include <memory>

/// The node base of a tree whose nodes hold their place among their siblings (the chain links),
/// a pointer to their parent and the chain of their children; T derives from it publicly.
/// A node owns its children: destroying it deletes the whole subtree, but does not unlink it
/// from its parent (Delete does both). T provides a default constructor (children are created
/// with `new T`, so through T's own operator new), `CopyOwnFields(const T&)` for
/// DuplicateHierarchy, and `GetName()` returning an MStringT for ComparatorMethod. Flag changes
/// no behaviour. Takes no lock: a tree is used by one thread at a time.
template <class T, char Flag>
class MTreeChainedT : public MChainLinksT<T>
{
public:
    using Children = MChainListT<T, 0>;

    /// Orders two nodes by name, ignoring ASCII case and diacritics (above 0: a sorts after b).
    struct ComparatorMethod
    {
        int Compare(const T& a, const T& b) const
        {
            return a.GetName().VisitText([&](const auto* left) {
                return b.GetName().VisitText([&](const auto* right) {
                    return MStringT<60>::CompareStringsTemplate(left, right, 2147483647);
                });
            });
        }
    };

    MTreeChainedT() = default;
    // Copying a node is the node type's decision (its own fields, or a deep copy through
    // DuplicateHierarchy); a plain base copy would silently share or drop the subtree.
    MTreeChainedT(const MTreeChainedT&) = delete;
    MTreeChainedT& operator=(const MTreeChainedT&) = delete;

    /// Null for a root.
    T* GetParent() const { return mParent; }
    /// The children in order; reorder them freely (MoveItem, BubbleSort), but add and take them
    /// out through AppendChild and DetachChild so that their parent stays right.
    Children& GetChildren() { return mChildren; }
    const Children& GetChildren() const { return mChildren; }

    /// Links an unchained node as the last child and takes ownership; returns it.
    T& AppendChild(std::unique_ptr<T> child)
    {
        T& added = mChildren.Append(std::move(child));
        added.mParent = static_cast<T*>(this);
        return added;
    }
    /// Takes a child out of the children and hands it to the caller as a root.
    [[nodiscard]] std::unique_ptr<T> DetachChild(T& child)
    {
        assert(child.mParent == this && "not a child of this node");
        child.mParent = nullptr;
        return mChildren.Detach(child);
    }

    /// Takes a node created with `new` out of its parent's children (if any) and deletes it
    /// with its subtree.
    void Delete()
    {
        T& self = static_cast<T&>(*this);
        if (mParent)
            mParent->mChildren.Delete(self, 0);
        else
            delete &self;
    }

    /// Sets the parent to parent and appends deep copies (CopyOwnFields, depth first) of the
    /// source's children after the existing ones. Source may be this node or an ancestor.
    /// When a copy throws, the node's children are unchanged.
    void DuplicateHierarchy(const T& source, T* parent);

protected:
    ~MTreeChainedT() = default;

private:
    template <class U, char F>
    friend class MTreeChainedT;

    T* mParent = nullptr;
    Children mChildren;
};

// The copies are built apart from the tree and linked in only when complete, so a source that
// contains this node is read as it was, and a failure leaves the node as it was.
template <class T, char Flag>
void MTreeChainedT<T, Flag>::DuplicateHierarchy(const T& source, T* parent)
{
    mParent = parent;
    Children copies;
    for (const T* child = source.mChildren.GetFirst(); child; child = child->GetNext()) {
        std::unique_ptr<T> copy(new T());
        copy->CopyOwnFields(*child);
        copy->DuplicateHierarchy(*child, nullptr);
        copies.Append(std::move(copy));
    }
    while (T* copy = copies.GetFirst())
        AppendChild(copies.Detach(*copy));
}
