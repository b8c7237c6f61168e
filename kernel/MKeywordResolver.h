#pragma once

#include "kernel/MString.h"

#include <cassert>
#include <cstdint>
#include <mutex>

namespace MPrivate {
/// The resolver's slot of a text: a hash of its first prefixLength characters (ASCII
/// capitals lowered, low 8 bits of each), modulo count.
int GetKeywordSlot(const MStringT<60>& text, int prefixLength, int count);
/// Builds the slot entries and chain links of count names (null names take a slot but never
/// match) and returns the prefix length. slots and links hold count entries each; a chain
/// holds at most chainLimit names when some prefix length allows it.
int BuildKeywordTable(const char* const* names, int count, int chainLimit, int32_t* slots, int32_t* links);
/// Index of the name equal to text (ASCII case and diacritics folded, same length), -1 when none.
int ResolveKeyword(const MStringT<60>& text, const char* const* names, int count, const int32_t* slots,
                   const int32_t* links, int prefixLength);
} // namespace MPrivate

/// Turns a text into the index of the equal name in a table of Count names of 8-bit text,
/// ignoring ASCII case and diacritics, through a small chained hash built on the first
/// look-up. ChainLimit is the chain length that ends the search for the hashed prefix length.
/// Borrows the name table, which must outlive it. Allocates nothing after building; any
/// number of threads may look up at once, the first look-ups too (the build runs once).
template <int Count, int ChainLimit, class Result>
class MKeywordResolver
{
    static_assert(Count > 0, "a resolver needs names");

public:
    /// Borrows the table of Count names; null entries are names that never match.
    explicit MKeywordResolver(const char* const* names) : mNames(names) {}
    MKeywordResolver(const MKeywordResolver&) = delete;
    MKeywordResolver& operator=(const MKeywordResolver&) = delete;

    /// Index (0 to Count - 1) of the name equal to text; -1 when none, the empty text included.
    Result Get(const MStringT<60>& text) const
    {
        Build();
        return static_cast<Result>(
            MPrivate::ResolveKeyword(text, mNames, Count, mSlots, mLinks, mPrefixLength));
    }

    /// How many leading characters of a text the hash reads; builds first.
    int GetPrefixLength() const
    {
        Build();
        return mPrefixLength;
    }
    /// Index of the name placed in slot (0 <= slot < Count); builds first.
    int GetSlotEntry(int slot) const
    {
        assert(slot >= 0 && slot < Count && "slot out of range");
        Build();
        return mSlots[slot];
    }
    /// The next slot of slot's chain, Count at the end; builds first.
    int GetLink(int slot) const
    {
        assert(slot >= 0 && slot < Count && "slot out of range");
        Build();
        return mLinks[slot];
    }

private:
    void Build() const
    {
        std::call_once(mBuilt, [this] {
            mPrefixLength = MPrivate::BuildKeywordTable(mNames, Count, ChainLimit, mSlots, mLinks);
        });
    }

    const char* const* mNames;
    // Written once under mBuilt before any reader passes it, then only read.
    mutable int32_t mSlots[Count] = {};
    mutable int32_t mLinks[Count] = {};
    mutable int32_t mPrefixLength = 0;
    mutable std::once_flag mBuilt;
};

/// The index of text among the Count names of the table Names, -1 when none: what an
/// enumeration's ParseString returns. One resolver per table, built on first use.
template <int Count, const char* const* Names>
int MResolveKeyword(const MStringT<60>& text)
{
    static const MKeywordResolver<Count, 2, int> KeywordResolver(Names);
    return KeywordResolver.Get(text);
}
