#pragma once

#include "kernel/MString.h"

#include <cstdint>

/// One entry of a folder listing, filled by MFile::Iterator::GetNext. The text is the entry's
/// name relative to the listed folder, or a full path for the special entries of "/", "/Users"
/// and "/Volumes", which also set the name-only flag.
class MFileDescriptor
{
public:
    /// The catalog's node flag of a folder.
    static constexpr int kFolderNodeFlag = 0x10;

    MFileDescriptor() = default;
    virtual ~MFileDescriptor() = default;

    /// Sets the folder flag when specialFolder is set or nodeFlags holds kFolderNodeFlag;
    /// leaves the other fields alone.
    virtual void Initialize(char specialFolder, int nodeFlags)
    {
        folder = specialFolder != 0 || (nodeFlags & kFolderNodeFlag) != 0;
    }

    MStringT<60> text;     ///< name relative to the listed folder, or a full path
    bool folder = false;   ///< the entry is a folder
    bool nameOnly = false; ///< a tree node shows only the last component of the text
    uint8_t priority = 0;  ///< 1 for the user's own folders among the special entries
};
