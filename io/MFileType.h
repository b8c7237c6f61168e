#pragma once
// What a file system entry is, in the words messages use for it.
#include <sys/stat.h>

/// What a file of type (st_mode) is, for a message: "a folder", "a named pipe (FIFO)", "a
/// device", ...; empty for a regular file.
inline const char* MDescribeFileType(mode_t type)
{
    return S_ISREG(type)                    ? ""
           : S_ISDIR(type)                  ? "a folder"
           : S_ISLNK(type)                  ? "a symbolic link"
           : S_ISFIFO(type)                 ? "a named pipe (FIFO)"
           : S_ISCHR(type) || S_ISBLK(type) ? "a device"
           : S_ISSOCK(type)                 ? "a socket"
                                            : "something else";
}
