#include "kernel/MKeywordFilter.h"

#include "kernel/MStringList.h"

#include <memory>
#include <utility>

void MKeywordFilter::Item::AddTerm(const MStringT<60>& term)
{
    auto search = std::make_unique<MStringSearch>();
    search->Initialize(term, /*caseSensitive=*/0);
    mTerms.Add(search.get()); // the list owns it once Add has returned
    search.release();
}

bool MKeywordFilter::Item::Is(const MStringT<60>& text) const
{
    for (const MStringSearch* term : mTerms) {
        if (term->Search(text, 0) < 0)
            return false;
    }
    return true;
}

MKeywordFilter::~MKeywordFilter() = default;

void MKeywordFilter::Initialize(const MStringT<60>& filterText)
{
    // Built aside and then swapped in, so a failure leaves the old filter in place. The split
    // makes an empty piece between two separators or before a leading one, none after a
    // trailing one; an empty alternative adds no item (it would pass every text).
    MList<Item> items;
    MStringList alternatives;
    filterText.Split(u'|', alternatives);
    for (const MStringT<60>& alternative : alternatives) {
        MStringList terms;
        alternative.Split(u'&', terms);
        if (terms.GetCount() == 0)
            continue;
        auto item = std::make_unique<Item>();
        for (const MStringT<60>& term : terms)
            item->AddTerm(term);
        items.Add(item.get());
        item.release();
    }
    mItems = std::move(items);
}

bool MKeywordFilter::Is(const MStringT<60>& text) const
{
    if (mItems.GetCount() == 0)
        return true;
    for (const Item* item : mItems) {
        if (item->Is(text))
            return true;
    }
    return false;
}
