#pragma once

#include "kernel/MList.h"
#include "kernel/MString.h"
#include "kernel/MStringSearch.h"

/// A filter typed by a user, such as "red&blue|green": alternatives separated by "|", each a
/// set of terms separated by "&" that must all occur in a text, found ignoring ASCII case and
/// diacritics. Terms are taken as typed, blanks included. Owns its items, and each item owns its
/// searches. Takes no lock: building writes the object, testing only reads it.
class MKeywordFilter
{
public:
    /// One alternative: the terms that must all occur. Owns its searches.
    class Item
    {
    public:
        /// Appends a case-insensitive search for term (an empty term occurs in every text).
        void AddTerm(const MStringT<60>& term);
        /// True when every term occurs in text; an item without terms passes every text.
        [[nodiscard]] bool Is(const MStringT<60>& text) const;

    private:
        MList<MStringSearch> mTerms;
    };

    /// A filter without items, which passes every text.
    MKeywordFilter() = default;
    /// Deletes all items.
    ~MKeywordFilter();

    /// Replaces the alternatives by those of filterText; an empty text (or one of empty
    /// alternatives only) leaves none. On std::bad_alloc the filter is unchanged.
    void Initialize(const MStringT<60>& filterText);
    /// True when some alternative passes text, or when the filter has no alternatives.
    [[nodiscard]] bool Is(const MStringT<60>& text) const;

private:
    MList<Item> mItems;
};
