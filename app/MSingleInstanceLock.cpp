#include "app/MSingleInstanceLock.h"

#include "io/MFileType.h"
#include "io/MPathFormat.h"
#include "io/detail/NativePath.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

MStringT<60> MSingleInstanceLock::GetDefaultPath(const MStringT<60>& settingsPath)
{
    // What two runs share is the settings folder (the package cache, the records, the log): a
    // place chosen by the session (the runtime folder), or by a variable, would let a run without
    // it, from cron or su, work beside a desktop run on the same files.
    return MPathFormat<0>::AppendPath(settingsPath, "vantreel.lock");
}

MStringT<60> MSingleInstanceLock::GetAddedPath()
{
    const char* path = std::getenv("VANTREEL_LOCK_PATH");
    return path != nullptr && *path != 0 ? NativePath::FromNative(path) : MStringT<60>();
}

namespace {

[[noreturn]] void ThrowLockError(const MStringT<60>& path, const MStringT<60>& cause)
{
    throw MException(
        "",
        MStringT<60>(
            MStringFormatter("The single-instance lock \"{0}\" cannot be taken: {1}.").arg(path).arg(cause)),
        0);
}

/// The user's name, or the number when the system knows none.
MStringT<60> GetUserName(uid_t user)
{
    passwd entry;
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return MStringT<60>(found->pw_name);
    return MStringFormatter("uid {0}").arg(static_cast<unsigned>(user));
}

/// Whether the file is one a run of this program left: it makes its lock files empty, private
/// (0600) and with one name, and writes nothing in them.
bool IsLeftLockFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_size == 0 && (info.st_mode & 0177) == 0 && info.st_nlink == 1;
}

/// Why a lock file that could not be opened (errno) or is no plain file of this user (info)
/// cannot serve. What stands there comes first (a planted link, a folder, a device), whoever
/// owns it; then a lock file another user's run left (it blocks every later run until removed);
/// then another user's file that is no such lock, which is theirs to keep; else the system's cause.
MStringT<60> GetCause(const std::string& path, int error, const struct stat* opened)
{
    struct stat info;
    if (opened == nullptr && lstat(path.c_str(), &info) == 0)
        opened = &info;
    if (opened != nullptr && S_ISLNK(opened->st_mode))
        return "a symbolic link stands there, and links are not followed";
    if (opened != nullptr && !S_ISREG(opened->st_mode))
        return MStringT<60>("it is not a regular file but ")
               << MStringT<60>(MDescribeFileType(opened->st_mode));
    if (opened != nullptr && opened->st_uid != geteuid()) {
        MStringT<60> cause = MStringT<60>("the file belongs to another user, ")
                             << GetUserName(opened->st_uid);
        cause << MStringT<60>(IsLeftLockFile(*opened)
                                  ? ": remove it when no copy runs as that user"
                                  : ", and is no lock file a run left: leave it, and name another file");
        return cause;
    }
    // A settings folder of another user's (a run as root with the user's home) is named too.
    const size_t slash = path.rfind('/');
    if (opened == nullptr && error == EACCES && slash != std::string::npos &&
        lstat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &info) == 0 && info.st_uid != geteuid())
        return MStringT<60>("its folder belongs to another user, ") << GetUserName(info.st_uid);
    return MStringT<60>(std::strerror(error));
}

/// Whether both open files are one (two locks on it would refuse each other), whatever the paths
/// that named them: another spelling, a link in a folder's place.
bool IsSameFile(int first, int second)
{
    struct stat a, b;
    return fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool MSingleInstanceLock::Acquire(const MStringT<60>& path, const MStringT<60>& added)
{
    Release();
    // Both files are open before either is locked: only then can one be told from the other.
    // The added one is taken first, so that a failure of the settings folder's own lock leaves
    // none held.
    std::unique_ptr<MSingleInstanceLock> other;
    if (!added.IsEmpty()) {
        other = std::make_unique<MSingleInstanceLock>();
        other->Open(added);
    }
    Open(path);
    if (other != nullptr && IsSameFile(Descriptor, other->Descriptor))
        other.reset();
    if (other != nullptr && !other->Lock(added)) {
        Release();
        return false;
    }
    if (!Lock(path))
        return false;
    mAdded = std::move(other);
    return true;
}

void MSingleInstanceLock::Open(const MStringT<60>& path)
{
    const std::string native = path.GetSTDString();
    Descriptor = open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Descriptor < 0)
        ThrowLockError(path, GetCause(native, errno, nullptr));
    struct stat info;
    const bool stated = fstat(Descriptor, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        const MStringT<60> cause = GetCause(native, stated ? 0 : errno, stated ? &info : nullptr);
        Release();
        ThrowLockError(path, cause);
    }
}

bool MSingleInstanceLock::Lock(const MStringT<60>& path)
{
    Result = flock(Descriptor, LOCK_EX | LOCK_NB);
    if (Result == 0)
        return true;
    const int error = errno;
    Release();
    if (error == EWOULDBLOCK)
        return false;
    ThrowLockError(path, GetCause(path.GetSTDString(), error, nullptr));
}

void MSingleInstanceLock::Release()
{
    mAdded.reset();
    if (Descriptor == -1)
        return;
    if (Result != -1)
        flock(Descriptor, LOCK_UN);
    close(Descriptor);
    Descriptor = -1;
    Result = 0;
}
