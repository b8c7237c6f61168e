#pragma once
// The user's home folder: HOME when it holds an absolute path, else the folder the password
// database names for the process's user when that is an existing folder. Never the current
// folder: a relative or missing HOME (env -i, cron, a service) must not put the user's data
// where the program was started. Included by .cpp files of io only.
#include "io/detail/NativePath.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UserHome {

/// The home folder as the system gives it; empty when neither HOME nor the password database
/// gives a usable one.
inline MStringT<60> Find()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return NativePath::FromNative(home);
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return MStringT<60>();
    struct stat info;
    if (stat(found->pw_dir, &info) != 0 || !S_ISDIR(info.st_mode))
        return MStringT<60>();
    return NativePath::FromNative(found->pw_dir);
}

} // namespace UserHome
