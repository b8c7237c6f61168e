#pragma once
// The folders whose entries are mounted volumes on Linux, in place of "/Volumes":
// /media/$USER, /run/media/$USER and /mnt. Included by .cpp files of io only.
#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace VolumeFolders {

/// The name "/Volumes" stands for in listings and drive paths.
inline constexpr char kVirtualName[] = "/Volumes";

/// The user's login name: $USER, else the password entry's name; empty when neither exists.
inline MStringT<60> GetUserName()
{
    const char* user = std::getenv("USER");
    if (user == nullptr || *user == 0) {
        const passwd* entry = getpwuid(getuid());
        user = entry != nullptr ? entry->pw_name : "";
    }
    return MStringT<60>(user);
}

/// The real folders, most specific first.
inline MStringList GetFolders()
{
    MStringList folders;
    const MStringT<60> user = GetUserName();
    if (!user.IsEmpty()) {
        folders.Add(MStringT<60>("/media/") << user);
        folders.Add(MStringT<60>("/run/media/") << user);
    }
    folders.Add("/mnt");
    return folders;
}

} // namespace VolumeFolders
