#pragma once

#include "io/MFileDescriptor.h"
#include "kernel/MTagSet.h"

#include <cstdint>

/// A node of a folder tree built from a listing entry: its path, the name it shows, its kind
/// and an attached value (an owned object is deleted with the node). Not thread-safe.
class MDirectoryTreeBase
{
public:
    /// Copies the descriptor; the display name is the last component when it is name-only.
    explicit MDirectoryTreeBase(const MFileDescriptor& descriptor);
    MDirectoryTreeBase(const MDirectoryTreeBase&) = delete;
    MDirectoryTreeBase& operator=(const MDirectoryTreeBase&) = delete;

    MStringT<60> path;        ///< the descriptor's text
    MStringT<60> displayName; ///< what the tree shows
    bool folder;              ///< the entry is a folder
    bool nameOnly;            ///< the display name is the path's last component
    int8_t priority;          ///< sort key, lower first; 1 for the user's own folders
    MAttachedValue attached;  ///< set by the tree that holds the node; empty at first
    uint32_t flags = 0;       ///< bits of the tree that holds the node
};
