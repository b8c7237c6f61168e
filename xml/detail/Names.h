#pragma once

#include "kernel/MString.h"

namespace Names {

/// True when the two names are equal ignoring ASCII case and diacritics.
inline bool AreEqual(const MStringT<60>& a, const MStringT<60>& b)
{
    if (a.GetLength() != b.GetLength())
        return false;
    return a.VisitText([&](const auto* left) {
        return b.VisitText([&](const auto* right) {
            return MStringT<60>::CompareStringsTemplate(left, right, a.GetLength()) == 0;
        });
    });
}

/// True when name begins with prefix, compared as AreEqual does.
inline bool HasPrefix(const MStringT<60>& name, const MStringT<60>& prefix)
{
    if (name.GetLength() < prefix.GetLength())
        return false;
    return name.VisitText([&](const auto* left) {
        return prefix.VisitText([&](const auto* right) {
            return MStringT<60>::CompareStringsTemplate(left, right, prefix.GetLength()) == 0;
        });
    });
}

} // namespace Names
