/*
 * Splits both versions at the dots and lets the leftmost pair of unequal numbers decide.
 */
#include "kernel/MVersion.h"

#include "kernel/MStringList.h"

#include <algorithm>

bool MIsNewerVersion(const MStringT<60>& newer, const MStringT<60>& older)
{
    if (MStringT<60>::CompareStrings(newer, 0, older, 0,
                                     std::max(newer.GetLength(), older.GetLength()) + 1) == 0)
        return false;
    MStringList newerParts;
    MStringList olderParts;
    newer.Split(u'.', newerParts);
    older.Split(u'.', olderParts);
    const int common = std::min(newerParts.GetCount(), olderParts.GetCount());
    for (int i = 0; i < common; ++i) {
        // Compared as numbers, not text, so "1.10" is newer than "1.9": 10 > 9.
        const long long mine = newerParts[i].GetInt64(10, nullptr);
        const long long theirs = olderParts[i].GetInt64(10, nullptr);
        if (mine != theirs)
            return mine > theirs;
    }
    // Also reached by "1.02" against "1.2": neither is newer.
    return false;
}
