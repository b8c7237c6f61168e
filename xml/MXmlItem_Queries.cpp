// Walks over a tree: iterators, counting and collecting, sorting and the random merge.
#include "xml/MXmlItem.h"

#include "kernel/MKeywordFilter.h"
#include "kernel/MRand.h"
#include "xml/MXmlItemIterators.h"
#include "xml/detail/Names.h"

#include <memory>

// --- Iterators ------------------------------------------------------------------------------

void MXmlItem::Iterator::Reset(MXmlItem& item, char beforeFirst)
{
    // A nonzero beforeFirst parks the iterator ahead of the first child, so one ++ is needed
    // before GetCurrent; with zero it already stands on the first child and ++ would go to the
    // second.
    mChildren = &item.GetChildren();
    mAtStart = beforeFirst != 0;
    mCurrent = mAtStart ? nullptr : mChildren->GetFirst();
}

bool MXmlItem::Iterator::operator++()
{
    if (mAtStart) {
        mAtStart = false;
        mCurrent = mChildren != nullptr ? mChildren->GetFirst() : nullptr;
    } else if (mCurrent != nullptr) {
        // The link is read from the current child, so that child must still be in the list when
        // the step is taken.
        mCurrent = mCurrent->GetNext();
    }
    return mCurrent != nullptr;
}

void MXmlItem::IteratorName::Reset(MXmlItem& item, const MStringT<60>& name)
{
    Iterator::Reset(item, 1);
    mName = name;
}

bool MXmlItem::IteratorName::operator++()
{
    return StepUntil([this](const MXmlItem& child) { return child.HasName(mName); });
}

void MXmlItem::IteratorPrefix::Reset(MXmlItem& item, const MStringT<60>& prefix)
{
    Iterator::Reset(item, 1);
    mPrefix = prefix;
}

bool MXmlItem::IteratorPrefix::operator++()
{
    return StepUntil([this](const MXmlItem& child) { return Names::HasPrefix(child.GetName(), mPrefix); });
}

void MXmlItem::IteratorRecursive::PushLevel(MXmlItem& item)
{
    auto level = std::make_unique<Iterator>();
    level->Reset(item, 1);
    mLevels.Append(std::move(level));
}

void MXmlItem::IteratorRecursive::Reset(MXmlItem& item)
{
    mLevels.Clear(0);
    PushLevel(item);
    mCurrent = &item;
    mFirstStep = true;
}

// Depth-first pre-order starting with the root: A holding B and D, with C inside B, gives A, B, C,
// D, then false.
bool MXmlItem::IteratorRecursive::operator++()
{
    if (mFirstStep) {
        mFirstStep = false;
        return true;
    }
    while (Iterator* level = mLevels.GetLast()) {
        if (++*level) {
            mCurrent = level->GetCurrent();
            if (!mCurrent->GetChildren().IsEmpty())
                PushLevel(*mCurrent);
            return true;
        }
        // This level is used up; the one below it still stands on the parent just finished, so its
        // next step goes to that parent's sibling.
        mLevels.Delete(*level, 0);
    }
    mCurrent = nullptr;
    return false;
}

// --- Queries --------------------------------------------------------------------------------

namespace {

/// Calls visit for every descendant of item in depth-first pre-order (item itself skipped).
template <class Visit>
void VisitDescendants(const MXmlItem& item, Visit visit)
{
    MXmlItem::IteratorRecursive walk;
    walk.Reset(const_cast<MXmlItem&>(item)); // the walk only reads
    ++walk;
    while (++walk)
        visit(*walk.GetCurrent());
}

} // namespace

int MXmlItem::GetSubItemCountRecursive(const MStringT<60>& name) const
{
    int count = 0;
    VisitDescendants(*this, [&](const MXmlItem& item) { count += item.HasName(name) ? 1 : 0; });
    return count;
}

// Adds to whatever list already holds, in walk order; the pointers refer to the items of this
// tree, not to copies.
void MXmlItem::GetListOfSubItemsAnyLevel(const MStringT<60>& name, MPointerList<MXmlItem, 0>& list) const
{
    VisitDescendants(*this, [&](MXmlItem& item) {
        if (item.HasName(name))
            list.Add(&item);
    });
}

unsigned int MXmlItem::GetSubItemCountRecursiveSearch(const MStringT<60>& name, const MStringT<60>& first,
                                                      const MStringT<60>& second,
                                                      const MKeywordFilter& filter) const
{
    const MStringAndHashT<24> firstName(first);
    const MStringAndHashT<24> secondName(second);
    unsigned int count = 0;
    VisitDescendants(*this, [&](const MXmlItem& item) {
        if (!item.HasName(name))
            return;
        MStringT<60> text = item.GetAttribute(firstName, "");
        // The blank is joined in even when an attribute is missing: "Ann" without a second text is
        // tested as "Ann ".
        text << MStringT<60>(" ") << item.GetAttribute(secondName, "");
        count += filter.Is(text) ? 1 : 0;
    });
    return count;
}

// --- Sorting --------------------------------------------------------------------------------

MXmlItemComparatorByAttribute::MXmlItemComparatorByAttribute(const MStringT<60>& attributeName)
    : mAttributeName(attributeName)
{}

// An item without the attribute compares as if its text were empty.
int MXmlItemComparatorByAttribute::Compare(const MXmlItem& a, const MXmlItem& b) const
{
    return MCompareItems(a.GetAttribute(mAttributeName, ""), b.GetAttribute(mAttributeName, ""));
}

void MXmlItem::SortByAttribute(const MStringT<60>& attributeName)
{
    MXmlItemComparatorByAttribute comparator(attributeName);
    GetChildren().BubbleSort(comparator);
}

// --- Random merge ---------------------------------------------------------------------------

namespace {

unsigned int Draw()
{
    return MRandT<MRandBase, unsigned int>::Global().Next();
}

bool DrawCoin()
{
    return (Draw() & 1) != 0;
}

} // namespace

// Mixes other into this item at random and uses other up on the way: each of its children that
// finds a partner by name here is deleted from it.
void MXmlItem::RandomMerge(MXmlItem& other, char recurse)
{
    if (DrawCoin())
        mValue = other.mValue;
    for (MXmlItem* child = GetChildren().GetFirst(); child;) {
        MXmlItem* next = child->GetNext();
        const bool sameNext = next != nullptr && next->HasName(child->GetName());
        // Matched sources are deleted below, so the second child of a name meets the second source
        // of that name.
        MXmlItem* source = FindChild(other.GetChildren().GetFirst(), child->GetName());
        if (source == nullptr) {
            child = next;
            continue;
        }
        // 0 keeps the child, 1 replaces it, 2 drops it or appends a copy of the source when the
        // next sibling has the same name; 3 to 7, and a 2 without such a sibling, merge deeper if
        // recurse is set and otherwise keep it.
        const unsigned int choice = Draw() & 7;
        bool deleted = false;
        if (choice == 1) {
            child->Clear();
            child->CopyOwnFields(*source);
            child->AppendCopiesOfChildren(*source);
        } else if (choice == 2 && sameNext) {
            if (DrawCoin()) {
                GetChildren().Delete(*child, 0);
                deleted = true;
            } else {
                AppendChild(std::make_unique<MXmlItem>(*source));
            }
        } else if (choice != 0 && recurse) {
            child->RandomMerge(*source, 1);
        }
        // Has to follow the copying above, which reads source. One source goes per match, so the
        // appended copies cannot keep the loop running for ever.
        other.GetChildren().Delete(*source, 0);
        // A copy appended above is visited too: take the sibling only now.
        child = deleted ? next : child->GetNext();
    }
    // What is left in other found no partner here; each has an even chance to be added, with its
    // own fields but without its children.
    for (const MXmlItem* source = other.GetChildren().GetFirst(); source; source = source->GetNext()) {
        if (DrawCoin())
            AddSubItem(source->GetName()).CopyOwnFields(*source);
    }
    for (const MAttribute* attribute = other.mAttributes.GetFirst(); attribute;
         attribute = attribute->GetNext()) {
        // One draw in three takes the attribute over, replacing a value already set under that
        // name.
        if (Draw() % 3 == 0)
            SetAttribute(attribute->GetName(), attribute->GetValue());
    }
}
