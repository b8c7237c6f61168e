#pragma once
// Removing a file or a folder tree relative to an open folder without following links.
// Included by .cpp files of io only.

#include <string>
#include <sys/types.h>

namespace RemoveTree {

/// Removes the entry name of the open folder parent (AT_FDCWD: the current folder), a folder
/// with everything in it. Folders are opened with O_NOFOLLOW relative to their parent, so a
/// link swapped in never leads the removal outside the tree; links are removed, not followed.
/// A folder on another file system (one mounted inside the tree), or bound there, is not entered
/// and stays, with errno EXDEV. False when anything could not be removed; then stayed (when
/// given) receives the path of the first entry that stayed, name followed by the names below it.
bool At(int parent, const char* name, std::string* stayed = nullptr);
/// At's work on a tree on the file system device, path naming name in what stayed.
bool Below(int parent, const char* name, dev_t device, const std::string& path, std::string* stayed);

} // namespace RemoveTree
