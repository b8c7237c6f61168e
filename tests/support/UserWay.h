#pragma once
// How the user "nobody" (65534), as whom the tests run by root check what a user meets, reaches
// a test's folder wherever the caller put the scratch folder: a mktemp -d folder (0700) lets no
// other user pass.
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace userway {

/// The user the checks run as: "nobody".
constexpr uid_t kUser = 65534;

/// True when kUser may pass through the folder described by info (by the owner's, the group's
/// or the others' execute bit, as the kernel picks them).
inline bool MayPass(const struct stat& info)
{
    if (info.st_uid == kUser)
        return (info.st_mode & S_IXUSR) != 0;
    if (info.st_gid == kUser)
        return (info.st_mode & S_IXGRP) != 0;
    return (info.st_mode & S_IXOTH) != 0;
}

/// In a process that is root: the folders above top that kUser may not pass (a scratch
/// folder the caller made with mktemp -d, 0700) are passable for this process alone. The highest
/// of them is covered, in a mount namespace of the process's own, by an empty file system holding
/// only the way down to top (0711: passed, not listed), and top is mounted there again, so the
/// tree below top and every path into it stay as they are. Where the system refuses a mount,
/// nothing changes.
inline void OpenTheWayTo(const std::string& top)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path real = fs::canonical(top, error);
    if (error)
        return;
    fs::path closed;
    for (fs::path at = real.parent_path(); at != at.root_path(); at = at.parent_path()) {
        struct stat info;
        if (stat(at.c_str(), &info) == 0 && !MayPass(info))
            closed = at;
    }
    if (closed.empty())
        return;
    // Slave first: nothing mounted here reaches the test's own namespace. Top is held open
    // inside the new namespace, whose mounts alone can be mounted again.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
        return;
    const int kept = open(real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (kept < 0 || mount("tmpfs", closed.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0711") != 0)
        return;
    fs::path way = closed;
    for (const fs::path& part : real.lexically_relative(closed)) {
        way /= part;
        mkdir(way.c_str(), 0711);
        chmod(way.c_str(), 0711);
    }
    mount(("/proc/self/fd/" + std::to_string(kept)).c_str(), real.c_str(), nullptr, MS_BIND | MS_REC,
          nullptr);
}

/// Run as kUser: the first folder on the way to path that it cannot pass, and why (its mode
/// and owner); empty when it reaches path.
inline std::string FirstClosedFolder(const std::string& path)
{
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string at = path.substr(0, end);
        if (access(at.c_str(), X_OK) != 0) {
            struct stat info;
            if (stat(at.c_str(), &info) != 0)
                return at + " is not there";
            char what[160];
            std::snprintf(what, sizeof what,
                          " (mode %04o, owner %u) does not let it pass: it needs the execute bit for others",
                          static_cast<unsigned>(info.st_mode & 07777), static_cast<unsigned>(info.st_uid));
            return at + what;
        }
        if (end == std::string::npos)
            return {};
    }
}

/// In a process that is root: opens the way to top, becomes kUser and checks that it reaches
/// top. What stops it (a folder on the way that it cannot pass, with its mode and owner; or root
/// kept), empty when it is kUser and reaches top.
inline std::string BecomeUserReaching(const std::string& top)
{
    OpenTheWayTo(top);
    if (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0)
        return "root could not become the user";
    return FirstClosedFolder(top);
}

} // namespace userway
