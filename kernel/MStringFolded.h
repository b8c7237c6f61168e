#pragma once

// Folded equality of the string library's texts. A header of its own: the string header is read
// by every source, and this test by few.

#include "kernel/MString.h"
#include "kernel/MStringCompare.h"

namespace MStringCompare {

/// True when the first n characters are equal after folding diacritics and ASCII case. Unlike
/// Folded it does not stop at a character of code 0: counted texts may hold them.
template <class A, class B>
bool EqualFolded(const A* left, const B* right, int n)
{
    for (int i = 0; i < n; ++i) {
        const char16_t a = MCharCode(left[i]);
        const char16_t b = MCharCode(right[i]);
        if (a != b && FoldBaseAndCase(a) != FoldBaseAndCase(b))
            return false;
    }
    return true;
}

/// Equal ignoring ASCII case and diacritics: the same length, and every character the same after
/// folding (a character of code 0 included). No other case folds and nothing expands (U+00DF is
/// not "ss").
inline bool EqualsFolded(const MStringT<60>& left, const MStringT<60>& right)
{
    const int length = left.GetLength();
    if (length != right.GetLength())
        return false;
    return left.VisitText([&](const auto* l) {
        return right.VisitText([&](const auto* r) { return EqualFolded(l, r, length); });
    });
}

} // namespace MStringCompare
