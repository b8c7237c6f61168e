#pragma once
// Removing a file or a folder tree relative to an open folder without following links.
// Included by .cpp files of io only.

namespace RemoveTree {

/// Removes the entry name of the open folder parent (AT_FDCWD: the current folder), a folder
/// with everything in it. Folders are opened with O_NOFOLLOW relative to their parent, so a
/// link swapped in never leads the removal outside the tree; links are removed, not followed.
/// False when anything could not be removed.
bool At(int parent, const char* name);

} // namespace RemoveTree
