#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MChar.h"
#include "kernel/MString.h"

/// A substring search prepared once for a pattern typed by a user and then run over many
/// texts: diacritics are ignored always, ASCII case unless the search is case-sensitive.
/// Owns its folded pattern. Takes no lock: preparing writes the object, searching only reads.
class MStringSearch
{
public:
    /// An empty pattern, found at every start index within a text.
    MStringSearch() = default;

    /// Prepares the search for pattern; may be called again for another pattern. Any text is
    /// accepted. Throws std::bad_alloc when the pattern's memory cannot be had.
    void Initialize(MStringT<60> pattern, char caseSensitive);

    /// Index of the first occurrence at or after start (negative counts as 0); -1 when none.
    /// An empty pattern gives start while start is at most the text's length.
    [[nodiscard]] int Search(const MStringT<60>& text, int start) const;

    /// The search over length characters of text (8-bit or 16-bit), each folded by processor
    /// as it is compared; never reads outside [0, length). Results as for Search.
    template <class CharT, class Processor>
    [[nodiscard]] int SearchT(const CharT* text, int length, int start, const Processor& processor) const;

    /// Number of characters of the prepared pattern.
    int GetPatternLength() const { return static_cast<int>(mPattern.size); }

private:
    template <class CharT, class Processor, class PatternT>
    int SearchLoop(const CharT* text, int length, int start, const Processor& processor,
                   const PatternT* pattern) const;

    char mCaseSensitive = 0;
    /// The folded pattern, one byte per character.
    MBuffer mPattern;
    /// Shift of the window, indexed by the low 8 bits of the folded character after it.
    int32_t mSkip[256] = {};
    /// The folded pattern as 16-bit characters, kept only when one of them does not fit in a
    /// byte; its byte form alone would then match unrelated characters.
    MStringT<60> mWidePattern;
};

template <class CharT, class Processor>
int MStringSearch::SearchT(const CharT* text, int length, int start, const Processor& processor) const
{
    if (mWidePattern.IsEmpty())
        return SearchLoop(text, length, start, processor, static_cast<const unsigned char*>(mPattern.data));
    return SearchLoop(text, length, start, processor, mWidePattern.GetText16());
}

template <class CharT, class Processor, class PatternT>
int MStringSearch::SearchLoop(const CharT* text, int length, int start, const Processor& processor,
                              const PatternT* pattern) const
{
    const int m = GetPatternLength();
    if (length < 0)
        length = 0;
    if (start < 0)
        start = 0;
    if (start > length - m)
        return -1;
    if (m == 0)
        return start;
    const int last = length - m;
    for (int k = start;;) {
        int i = 0;
        while (i < m && processor.Process(MCharCode(text[k + i])) == static_cast<char16_t>(pattern[i]))
            ++i;
        if (i == m)
            return k;
        // The character after the window lies past the text when this was the last window.
        if (k == last)
            return -1;
        k += mSkip[processor.Process(MCharCode(text[k + m])) & 0xFF];
        if (k > last)
            return -1;
    }
}
