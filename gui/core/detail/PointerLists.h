#pragma once

#include "kernel/MList.h"

namespace MGuiDetail
{
/// Index of the first slot holding item; -1 when none.
template <class List, class T>
int IndexOf(const List& list, const T* item)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i] == item)
            return i;
    return -1;
}

/// Removes the first slot holding item (not deleting it), shrinking the array; false when absent.
template <class List, class T>
bool RemoveItem(List& list, const T* item)
{
    const int index = IndexOf(list, item);
    if (index < 0)
        return false;
    list.Delete(index, 1, 1);
    return true;
}
} // namespace MGuiDetail
