#pragma once

#include "kernel/MList.h"
#include "kernel/MString.h"

#include <initializer_list>

/// A growable list of strings held by value (texts shared by count, not copied); what the
/// split operations fill and what joins back into one text. Not thread-safe.
class MStringList : public MListT<MStringT<60>, MItemType::Object, 0, 0>
{
public:
    /// An empty list.
    MStringList() = default;
    /// Copies of the given strings, in order.
    MStringList(std::initializer_list<MStringT<60>> items);

    /// The items joined with separator between them; the empty string for no items.
    [[nodiscard]] MStringT<60> GetString(const MStringT<60>& separator) const;
    /// Sorts stably in natural order (digit runs by value, case and diacritics folded).
    void SortAlphaNum();
};

template <>
struct MIsRelocatable<MStringList> : std::true_type
{};
