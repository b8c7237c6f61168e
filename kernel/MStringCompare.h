#pragma once

#include "kernel/MChar.h"

#include <cstdint>

/// The comparison routines behind MStringT's Compare... members. Each reads 8-bit (`char`)
/// or 16-bit (`MChar`) text on either side and returns an int whose sign orders left
/// against right (negative: left first, 0: equal). The end of a text counts as code 0, so a
/// text sorts after its prefix. n of 0 or less gives 0.
namespace MStringCompare {

/// Base folding (diacritics removed), then ASCII case folding.
inline char16_t FoldBaseAndCase(char16_t c)
{
    return MToLowerASCII(MChar(c).GetWithoutDiacritics());
}

/// FoldBaseAndCase as a function object (inlined into the comparisons that take one).
struct FoldBaseAndCaseOf
{
    char16_t operator()(char16_t c) const { return FoldBaseAndCase(c); }
};
/// No folding: for texts folded once beforehand with FoldBaseAndCase.
struct AlreadyFolded
{
    char16_t operator()(char16_t c) const { return c; }
};

/// Compares at most n characters, folding diacritics and ASCII case.
template <class A, class B>
int Folded(const A* left, const B* right, int n)
{
    for (int i = 0; i < n; ++i) {
        char16_t a = MCharCode(left[i]);
        char16_t b = MCharCode(right[i]);
        if (a != b) {
            a = FoldBaseAndCase(a);
            b = FoldBaseAndCase(b);
            if (a != b)
                return int(a) - int(b);
        }
        if (a == 0)
            return 0;
    }
    return 0;
}

/// Compares at most n characters, folding diacritics only (case kept).
template <class A, class B>
int DiacriticsFolded(const A* left, const B* right, int n)
{
    for (int i = 0; i < n; ++i) {
        char16_t a = MCharCode(left[i]);
        char16_t b = MCharCode(right[i]);
        if (a != b) {
            a = MChar(a).GetWithoutDiacritics();
            b = MChar(b).GetWithoutDiacritics();
            if (a != b)
                return int(a) - int(b);
        }
        if (a == 0)
            return 0;
    }
    return 0;
}

/// Characters that make up a number in the natural order: digits and the signs.
constexpr bool IsNumberRunCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
}

/// Natural order: a run of digits (and signs) at the start of the text, after a character of
/// code 32 or below, or right after another run compares by its value; one blank after equal
/// numbers is skipped; everything else compares as Folded does. So "Track 9" < "Track 10".
/// Texts folded beforehand (fold AlreadyFolded) compare as their originals do: folding keeps the
/// number characters, the codes 32 and below, and every other code outside both.
template <class A, class B, class Fold = FoldBaseAndCaseOf>
int AlphaNum(const A* left, const B* right, int n, Fold fold = {})
{
    while (n > 0) {
        if (IsNumberRunCharacter(MCharCode(*left)) && IsNumberRunCharacter(MCharCode(*right))) {
            // Values wrap past 18 digits; the signs add nothing to the value.
            auto readRun = [n](const auto* text, int& consumed) {
                uint64_t value = 0;
                consumed = 0;
                while (consumed < n && IsNumberRunCharacter(MCharCode(text[consumed]))) {
                    const char16_t c = MCharCode(text[consumed]);
                    if (c >= u'0' && c <= u'9')
                        value = value * 10 + (c - u'0');
                    ++consumed;
                }
                return static_cast<int64_t>(value);
            };
            int leftCount = 0;
            int rightCount = 0;
            const int64_t leftValue = readRun(left, leftCount);
            const int64_t rightValue = readRun(right, rightCount);
            if (leftValue != rightValue)
                return leftValue < rightValue ? -1 : 1;
            const char16_t afterLeft = MCharCode(left[leftCount]);
            const char16_t afterRight = MCharCode(right[rightCount]);
            if (afterLeft == 0)
                return 0 - int(afterRight);
            if (afterRight == 0)
                return 1;
            if (afterLeft <= 32)
                ++leftCount;
            if (afterRight <= 32)
                ++rightCount;
            left += leftCount;
            right += rightCount;
            n -= leftCount < rightCount ? leftCount : rightCount;
            continue;
        }
        while (n > 0) {
            const char16_t a = fold(MCharCode(*left));
            const char16_t b = fold(MCharCode(*right));
            if (a != b)
                return int(a) - int(b);
            if (a == 0)
                return 0;
            ++left;
            ++right;
            --n;
            if (a <= 32)
                break;
        }
    }
    return 0;
}

} // namespace MStringCompare
