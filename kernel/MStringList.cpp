/*
 * Joins the items into one text through a builder, and sorts them by handing a natural-order
 * comparison to the list's merge sort.
 */
#include "kernel/MStringList.h"

#include "kernel/MStringBuilder.h"

namespace {

int CompareAlphaNum(const MStringT<60>& left, const MStringT<60>& right)
{
    // The nested visits pass each text in its own character width.
    return left.VisitText([&](const auto* l) {
        return right.VisitText(
            [&](const auto* r) { return MStringT<60>::CompareStringsAlphaNumTemplate(l, r, 2147483647); });
    });
}

} // namespace

MStringList::MStringList(std::initializer_list<MStringT<60>> items)
{
    for (const MStringT<60>& item : items)
        Add(item);
}

MStringT<60> MStringList::GetString(const MStringT<60>& separator) const
{
    const int count = GetCount();
    if (count == 0)
        return MStringT<60>();
    if (count == 1)
        return (*this)[0];
    MStringT<60> result;
    MStringBuilder builder(result);
    // The first item goes in alone, so separators stand only between items: "a", "" and "b" with
    // "," give "a,,b".
    builder.Append((*this)[0]);
    for (int i = 1; i < count; ++i) {
        builder.Append(separator);
        builder.Append((*this)[i]);
    }
    builder.Flush();
    return result;
}

void MStringList::SortAlphaNum()
{
    MergeSort(ComparatorUserFunction{&CompareAlphaNum});
}
