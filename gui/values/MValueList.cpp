/*
 * Finds the index of a text by searching the entries in order, whether they come from a string
 * list or a plain table. Selecting by text and parsing a text to a ratio share this search, but
 * treat a miss differently: the first keeps the index, the second answers 0.
 */
#include "gui/values/MValueList.h"

int MValueList::FindText(const MStringT<60>& text) const
{
    for (int k = 0; k < mCount; ++k) {
        const MStringT<60> entry = IndexText(k);
        // The length test makes this a whole-text match: "Sin" does not select "Sine".
        if (entry.GetLength() == text.GetLength() &&
            MStringT<60>::CompareStrings(entry, 0, text, 0, text.GetLength()) == 0)
            return k;
    }
    return -1;
}

bool MValueList::SetText_(const MStringT<60>& text)
{
    const int index = FindText(text);
    if (index < 0)
        return false;
    mChanged = 1;
    const bool differed = Index() != index;
    Index() = index;
    return differed;
}

double MValueList::ParseRatioText(const MStringT<60>& text) const
{
    if (mCount < 2)
        return 0;
    const int index = FindText(text);
    // Index 2 of 5 entries gives 2 / 4 = 0.5.
    return index < 0 ? 0 : static_cast<double>(index) / static_cast<double>(mCount - 1);
}

MValueStringList::MValueStringList(const MTypeStorage<int, int>& storage, const MStringList& list)
    : MValueList(storage, list.GetCount()), mList(&list)
{}

MStringT<60> MValueStringList::IndexText(int index) const
{
    return (*mList)[index];
}

MValueStaticStringList::MValueStaticStringList(const MTypeStorage<int, int>& storage,
                                               const char* const* table, int count)
    : MValueList(storage, count), mTable(table)
{}

MStringT<60> MValueStaticStringList::IndexText(int index) const
{
    const char* text = mTable[index];
    // A null entry reads as empty text but keeps its place, so later indices do not shift.
    return text != nullptr ? MStringT<60>(text) : MStringT<60>();
}
