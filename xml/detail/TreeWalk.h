#pragma once

#include "xml/MXmlItem.h"

/// Calls open for root and every descendant in document order and close after each item's
/// subtree, with the item's level (root at depth), without recursion: trees read from files
/// may nest deeper than the stack allows.
template <class Open, class Close>
void WalkTree(const MXmlItem& root, int depth, Open open, Close close)
{
    const MXmlItem* item = &root;
    int level = depth;
    for (;;) {
        open(*item, level);
        if (const MXmlItem* child = item->GetChildren().GetFirst()) {
            item = child;
            ++level;
            continue;
        }
        for (;;) {
            close(*item, level);
            if (item == &root)
                return;
            if (const MXmlItem* next = item->GetNext()) {
                item = next;
                break;
            }
            item = item->GetParent();
            --level;
        }
    }
}
