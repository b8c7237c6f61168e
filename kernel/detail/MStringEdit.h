#pragma once
// Editing, search, splitting and clean-up members of MStringT; included once by MString.cpp.
#include "kernel/MCharFilter.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace MStringEditDetail {

/// Compares two character codes ignoring ASCII case only (diacritics are significant).
struct FoldedEqual
{
    bool operator()(char16_t a, char16_t b) const { return MToLowerASCII(a) == MToLowerASCII(b); }
};

/// Compares two character codes exactly.
struct ExactEqual
{
    bool operator()(char16_t a, char16_t b) const { return a == b; }
};

/// Whether the n characters at text equal those of pattern under equal.
template <class A, class B, class Equal>
bool MatchesAt(const A* text, const B* pattern, int n, Equal equal)
{
    for (int j = 0; j < n; ++j) {
        if (!equal(MCharCode(text[j]), MCharCode(pattern[j])))
            return false;
    }
    return true;
}

/// First position at or after from where pattern matches under equal; -1 when none or pattern empty.
template <int N, class Equal>
int SearchForward(const MStringT<N>& text, const MStringT<60>& pattern, int from, Equal equal)
{
    const int patternLength = pattern.GetLength();
    const int last = text.GetLength() - patternLength;
    if (from < 0)
        from = 0;
    if (patternLength == 0 || from > last)
        return -1;
    return text.VisitText([&](const auto* chars) {
        return pattern.VisitText([&](const auto* wanted) {
            const char16_t head = MCharCode(wanted[0]);
            for (int i = from; i <= last; ++i) {
                if (equal(MCharCode(chars[i]), head) && MatchesAt(chars + i, wanted, patternLength, equal))
                    return i;
            }
            return -1;
        });
    });
}

/// Writes the characters of text at target (a Literal's bytes widened).
template <int N>
void CopyText(MChar* target, const MStringT<N>& text)
{
    text.VisitText(
        [&](const auto* chars) { MStringHeapBlock::CopyWidened(target, chars, text.GetLength()); });
}

/// Replaces the findLength characters at each of the ascending, non-overlapping positions by
/// with, in place: a shrinking text is compacted forwards, a growing one filled from the back,
/// so every character moves once. with is a value so it may be a copy of target itself.
template <int N>
void ReplaceAt(MStringT<N>& target, const std::vector<int>& positions, int findLength,
               const MStringT<60> with)
{
    const int length = target.GetLength();
    const int withLength = with.GetLength();
    const int count = static_cast<int>(positions.size());
    if (withLength <= findLength) {
        target.PrepareToModify();
        MChar* chars = target.GetCharacters();
        int write = positions[0];
        int read = positions[0];
        for (const int position : positions) {
            std::memmove(chars + write, chars + read, (position - read) * sizeof(MChar));
            write += position - read;
            CopyText(chars + write, with);
            write += withLength;
            read = position + findLength;
        }
        std::memmove(chars + write, chars + read, (length - read) * sizeof(MChar));
        target.SetLength(write + length - read);
        return;
    }
    const int newLength = length + count * (withLength - findLength);
    target.PrepareToModifyAndResize(newLength);
    MChar* chars = target.GetCharacters();
    int read = length;
    int write = newLength;
    for (int k = count - 1; k >= 0; --k) {
        const int tailStart = positions[k] + findLength;
        write -= read - tailStart;
        std::memmove(chars + write, chars + tailStart, (read - tailStart) * sizeof(MChar));
        write -= withLength;
        CopyText(chars + write, with);
        read = positions[k];
    }
    target.SetLength(newLength);
}

/// Replaces up to maxCount non-overlapping matches of find, left to right, each search starting
/// after the previous match (replaced text is never searched again); returns the count.
template <int N>
int ReplaceMatches(MStringT<N>& target, const MStringT<60>& find, const MStringT<60>& with,
                   bool caseSensitive, int maxCount)
{
    const int findLength = find.GetLength();
    std::vector<int> positions;
    for (int from = 0; static_cast<int>(positions.size()) < maxCount;) {
        const int at = caseSensitive ? SearchForward(target, find, from, ExactEqual{})
                                     : SearchForward(target, find, from, FoldedEqual{});
        if (at < 0)
            break;
        positions.push_back(at);
        from = at + findLength;
    }
    if (positions.empty())
        return 0;
    ReplaceAt(target, positions, findLength, with);
    return static_cast<int>(positions.size());
}

/// Removes, in one pass, every character at index i of a prepared text for which drop(chars, i)
/// holds (the test sees the text as it was); returns the new length.
template <class Drop>
int Compact(MChar* chars, int length, Drop drop)
{
    int write = 0;
    for (int read = 0; read < length; ++read) {
        if (!drop(chars, read))
            chars[write++] = chars[read];
    }
    return write;
}

} // namespace MStringEditDetail

// --- Substrings, deletion and insertion ---------------------------------------------------------

template <int N>
MStringT<N> MStringT<N>::GetSubString(int start, int n) const
{
    if (start < 0)
        start = 0;
    if (n > mLength - start)
        n = mLength - start;
    if (n < 1)
        return MStringT();
    if (start == 0 && n == mLength)
        return *this;
    MStringT result;
    VisitText([&](const auto* chars) { result.InitializeCopy(chars + start, n); });
    return result;
}

template <int N>
void MStringT<N>::Delete(int index, int n)
{
    if (index < 0 || index >= mLength)
        return;
    if (n > mLength - index)
        n = mLength - index;
    if (n < 1)
        return;
    PrepareToModify();
    MChar* chars = GetCharacters();
    // The tail moves with its terminator.
    std::memmove(chars + index, chars + index + n, (mLength - index - n + 1) * sizeof(MChar));
    mLength -= n;
}

template <int N>
void MStringT<N>::Insert(int index, MChar c)
{
    const int length = mLength;
    index = index < 0 ? 0 : (index > length ? length : index);
    PrepareToModifyAndResize(length + 1);
    MChar* chars = GetCharacters();
    std::memmove(chars + index + 1, chars + index, (length - index + 1) * sizeof(MChar));
    chars[index] = c;
    mLength = length + 1;
}

template <int N>
void MStringT<N>::InsertT(int index, const MStringT<60>& text)
{
    const int n = text.GetLength();
    if (n == 0)
        return;
    if (static_cast<const void*>(&text) == static_cast<const void*>(this)) {
        // Inserting a string into itself: read from a copy that the preparation leaves alone.
        const MStringT<60> copy(text);
        InsertT(index, copy);
        return;
    }
    const int length = mLength;
    index = index < 0 ? 0 : (index > length ? length : index);
    PrepareToModifyAndResize(length + n);
    MChar* chars = GetCharacters();
    std::memmove(chars + index + n, chars + index, (length - index + 1) * sizeof(MChar));
    MStringEditDetail::CopyText(chars + index, text);
    mLength = length + n;
}

// --- Search -------------------------------------------------------------------------------------

template <int N>
int MStringT<N>::SearchT(MStringT<60> pattern, int from) const
{
    // Folding both sides as they are compared gives the same matches as lower-casing the
    // pattern first, without widening or copying it.
    return MStringEditDetail::SearchForward(*this, pattern, from, MStringEditDetail::FoldedEqual{});
}

template <int N>
int MStringT<N>::SearchCST(const MStringT<60>& pattern, int from) const
{
    return MStringEditDetail::SearchForward(*this, pattern, from, MStringEditDetail::ExactEqual{});
}

template <int N>
int MStringT<N>::SearchFromEndT(MStringT<60> pattern, int from) const
{
    const int patternLength = pattern.GetLength();
    const int start = from < mLength - patternLength ? from : mLength - patternLength;
    if (patternLength == 0 || start < 0)
        return -1;
    const MStringEditDetail::FoldedEqual equal;
    return VisitText([&](const auto* chars) {
        return pattern.VisitText([&](const auto* wanted) {
            for (int i = start; i >= 0; --i) {
                if (MStringEditDetail::MatchesAt(chars + i, wanted, patternLength, equal))
                    return i;
            }
            return -1;
        });
    });
}

// --- Replacement --------------------------------------------------------------------------------

template <int N>
int MStringT<N>::ReplaceAll(MChar find, MChar replacement)
{
    if (mLength == 0)
        return 0;
    PrepareToModify();
    MChar* chars = GetCharacters();
    int count = 0;
    for (int i = 0; i < mLength; ++i) {
        if (chars[i] == find) {
            chars[i] = replacement;
            ++count;
        }
    }
    return count;
}

template <int N>
int MStringT<N>::ReplaceAllT(MChar c, const MStringT<60>& text)
{
    const char16_t code = c;
    const MStringT<60> find = MStringT<60>::CreateUTF16(&code, 1);
    return MStringEditDetail::ReplaceMatches(*this, find, text, /*caseSensitive=*/false, INT_MAX);
}

template <int N>
int MStringT<N>::ReplaceT(const MStringT<60>& find, const MStringT<60>& text, char caseSensitive)
{
    return MStringEditDetail::ReplaceMatches(*this, find, text, caseSensitive != 0, 1);
}

template <int N>
int MStringT<N>::ReplaceAllT(const MStringT<60>& find, const MStringT<60>& text, char caseSensitive)
{
    return MStringEditDetail::ReplaceMatches(*this, find, text, caseSensitive != 0, INT_MAX);
}

// --- Splitting ----------------------------------------------------------------------------------

template <int N>
bool MStringT<N>::CutOffClassificators::Filter::Selects(MChar c) const
{
    return !filter->IsGoodCharacter(c);
}

template <int N>
template <class C, class L>
void MStringT<N>::SplitT(C& classifier, L& list, const typename L::Type& empty) const
{
    // The list may hold this very string and move it while growing: work on a copy.
    const MStringT self(*this);
    const int end = self.mLength;
    if (end == 0)
        return;
    self.VisitText([&](const auto* chars) {
        int i = 0;
        for (;;) {
            while (classifier.Selects(MChar(chars[i]))) {
                list.Add(empty);
                if (++i == end)
                    return;
            }
            int next = i + 1;
            while (next < end && !classifier.Selects(MChar(chars[next])))
                ++next;
            list.Add(typename L::Type(self.GetSubString(i, next - i)));
            i = next + 1;
            if (i >= end)
                return;
        }
    });
}

template <int N>
template <class C>
void MStringT<N>::SplitWith(C& classifier, MStringList& list, const MStringT<60>& empty) const
{
    SplitT<C, MStringList>(classifier, list, empty);
}

template <int N>
void MStringT<N>::Split(MChar separator, MStringList& list) const
{
    typename CutOffClassificators::SpecificCharacter classifier{separator};
    SplitWith(classifier, list, MStringT<60>());
}

template <int N>
void MStringT<N>::Split(const MStringT<60>& separator, MStringList& list) const
{
    const MStringT self(*this);
    const int length = self.mLength;
    const int separatorLength = separator.GetLength();
    for (int begin = 0;;) {
        const int at =
            MStringEditDetail::SearchForward(self, separator, begin, MStringEditDetail::FoldedEqual{});
        if (at < 0) {
            list.Add(MStringT<60>(self.GetSubString(begin, length - begin)));
            return;
        }
        list.Add(MStringT<60>(self.GetSubString(begin, at - begin)));
        begin = at + separatorLength;
        if (begin >= length)
            return;
    }
}

// --- Trimming and filtering ---------------------------------------------------------------------

template <int N>
template <class C>
void MStringT<N>::CutOffFromBeginningT(C classifier)
{
    if (mLength == 0)
        return;
    PrepareToModify();
    MChar* chars = GetCharacters();
    int count = 0;
    while (count < mLength && classifier.Selects(chars[count]))
        ++count;
    if (count == 0)
        return;
    std::memmove(chars, chars + count, (mLength - count + 1) * sizeof(MChar));
    mLength -= count;
}

template <int N>
template <class C>
void MStringT<N>::CutOffFromEndT(C classifier)
{
    if (mLength == 0)
        return;
    PrepareToModify();
    const MChar* chars = GetCharacters();
    int length = mLength;
    while (length > 0 && classifier.Selects(chars[length - 1]))
        --length;
    SetLength(length);
}

template <int N>
template <class C>
void MStringT<N>::CutOffInsideT(C classifier)
{
    if (mLength == 0)
        return;
    PrepareToModify();
    SetLength(MStringEditDetail::Compact(
        GetCharacters(), mLength, [&](const MChar* chars, int i) { return classifier.Selects(chars[i]); }));
}

template <int N>
void MStringT<N>::CutOffPlusDoubleSpaces()
{
    using Whitespace = typename CutOffClassificators::Whitespace;
    CutOffFromBeginningT<Whitespace>();
    CutOffFromEndT<Whitespace>();
    if (mLength == 0)
        return;
    // After trimming the last character is not blank, so chars[i + 1] is always inside the text.
    const Whitespace blank;
    SetLength(MStringEditDetail::Compact(GetCharacters(), mLength, [&](const MChar* chars, int i) {
        return blank.Selects(chars[i]) && blank.Selects(chars[i + 1]);
    }));
}

template <int N>
void MStringT<N>::FixNewlines()
{
    if (mLength == 0)
        return;
    PrepareToModify();
    MChar* chars = GetCharacters();
    const int length = mLength;
    int write = 0;
    for (int read = 0; read < length; ++read) {
        const MChar c = chars[read];
        if (c != u'\r') {
            chars[write++] = c;
            continue;
        }
        // The terminator stops a final CR from reading past the text.
        if (chars[read + 1] != u'\n')
            chars[write++] = MChar(u'\n');
    }
    SetLength(write);
}

// --- Derived texts ------------------------------------------------------------------------------

template <int N>
MStringT<N> MStringT<N>::GetSentence() const
{
    using Whitespace = typename CutOffClassificators::Whitespace;
    MStringT result(*this);
    result.template CutOffFromBeginningT<Whitespace>();
    result.template CutOffFromEndT<Whitespace>();
    const int length = result.mLength;
    if (length == 0)
        return MStringT();
    MChar* chars = result.GetCharacters();
    chars[0] = MToUpperASCII(chars[0]);
    if (length == 1)
        return result;
    // Texts already written mostly in lower case keep their capitals.
    for (int i = 1; i < length; ++i) {
        const char16_t c = chars[i];
        if (c >= u'a' && c <= u'z')
            return result;
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            break;
    }
    for (int i = 1; i < length; ++i)
        chars[i] = MToLowerASCII(chars[i]);
    return result;
}

template <int N>
void MStringT<N>::CutOffHTMLTags()
{
    ReplaceAllT("<br />", "\n", 0);
    ReplaceAllT("<br/>", "\n", 0);
    ReplaceAllT("<br>", "\n", 0);
    if (mLength > 0) {
        // Tags and stray '>' go in one pass. A '<' with no '>' after it ends the tag removal,
        // and no '>' can follow it, so the rest is kept as it is.
        PrepareToModify();
        MChar* chars = GetCharacters();
        const int length = mLength;
        int write = 0;
        int read = 0;
        while (read < length) {
            const MChar c = chars[read];
            if (c == u'>') {
                ++read;
                continue;
            }
            if (c != u'<') {
                chars[write++] = c;
                ++read;
                continue;
            }
            int close = read + 1;
            while (close < length && chars[close] != u'>')
                ++close;
            if (close == length) {
                std::memmove(chars + write, chars + read, (length - read) * sizeof(MChar));
                write += length - read;
                break;
            }
            read = close + 1;
        }
        SetLength(write);
    }
    static const MEscapeConvertor convertor;
    if constexpr (N == 60)
        *this = convertor.ConvertEscapeSequencies(std::move(*this));
    else
        *this = MStringT(convertor.ConvertEscapeSequencies(MStringT<60>(*this)));
    ReplaceAllT("&nbsp;", " ", 0);
}

// The member templates other units call: their definitions live only here.
template void MStringT<60>::CutOffFromBeginningT<MStringT<60>::CutOffClassificators::Whitespace>(
    MStringT<60>::CutOffClassificators::Whitespace);
template void MStringT<60>::CutOffFromEndT<MStringT<60>::CutOffClassificators::Whitespace>(
    MStringT<60>::CutOffClassificators::Whitespace);
template void MStringT<60>::CutOffInsideT<MStringT<60>::CutOffClassificators::Whitespace>(
    MStringT<60>::CutOffClassificators::Whitespace);
template void MStringT<60>::CutOffInsideT<MStringT<60>::CutOffClassificators::BadCharacter>(
    MStringT<60>::CutOffClassificators::BadCharacter);
template void MStringT<60>::CutOffInsideT<MStringT<60>::CutOffClassificators::AllExceptAlpha>(
    MStringT<60>::CutOffClassificators::AllExceptAlpha);
template void MStringT<60>::CutOffInsideT<MStringT<60>::CutOffClassificators::Filter>(
    MStringT<60>::CutOffClassificators::Filter);
template void MStringT<60>::SplitT<MStringT<60>::CutOffClassificators::SpecificCharacter, MStringList>(
    MStringT<60>::CutOffClassificators::SpecificCharacter&, MStringList&, const MStringT<60>&) const;
