/*
 * Turns path operations into Linux system calls: Native normalises and converts a path, the call
 * is made, and a failure mostly becomes an exception through FileError::Throw. Deleting runs
 * through RemoveTree: At finds the file system of the containing folder, then Below and
 * RemoveEntries call each other down the tree, working from folder descriptors rather than full
 * paths. errno carries the cause between these steps, so it is saved or set by hand where needed.
 * Rename falls back on Copy and Delete across file systems.
 */
#include "io/MFile.h"

#include "io/MPathFormat.h"
#include "io/MTargetFolder.h"
#include "io/detail/FileError.h"
#include "io/detail/NativePath.h"
#include "io/detail/RemoveTree.h"
#include "kernel/MException.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Text = MStringT<60>;

std::string Native(const Text& path)
{
    return NativePath::ToNative(MPathFormat<0>::GetCorrectPath(path));
}

// Calendar fields only: callers keep their fraction.
void SetCalendar(MDateTime& target, int64_t unixSeconds)
{
    const MDateTime value = MDateTime::FromUnixTimeUTC(unixSeconds);
    target.Date = value.Date;
    target.Time.Hour = value.Time.Hour;
    target.Time.Minute = value.Time.Minute;
    target.Time.Second = value.Time.Second;
}

timespec ToTimespec(const MDateTime* value)
{
    if (value == nullptr)
        return timespec{0, UTIME_OMIT};
    return timespec{static_cast<time_t>(value->DateTimeToSeconds() - MDateTime::kUnixEpochSeconds), 0};
}

} // namespace

namespace {

// Removes the entries of an open folder on the file system device; the descriptor is
// consumed. The first entry that stayed is added to stayed, below within.
bool RemoveEntries(int folder, dev_t device, const std::string& within, std::string* stayed)
{
    DIR* listing = fdopendir(folder);
    // fdopendir takes over the descriptor only when it succeeds; closedir then closes it, and on
    // failure it must be closed here.
    if (listing == nullptr) {
        close(folder);
        return false;
    }
    bool ok = true;
    int error = 0;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // A failed entry does not stop the loop: the rest is still tried, and the last failure's
        // errno is kept because closedir may change it.
        if (!RemoveTree::Below(dirfd(listing), entry->d_name, device, within + "/" + entry->d_name, stayed)) {
            ok = false;
            error = errno;
        }
    }
    closedir(listing);
    if (!ok)
        errno = error;
    return ok;
}

} // namespace

bool RemoveTree::Below(int parent, const char* name, dev_t device, const std::string& path,
                       std::string* stayed)
{
    const auto keep = [&] {
        if (stayed != nullptr && stayed->empty())
            *stayed = path;
        return false;
    };
    // Tries the name as a non-folder first, which removes a symbolic link itself and not its
    // target. Linux answers EISDIR for a folder and POSIX allows EPERM; other errors are final.
    if (unlinkat(parent, name, 0) == 0)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return keep();
    // O_NOFOLLOW makes the open fail if the name has become a symbolic link since the unlink
    // attempt, so the walk does not leave the tree through it.
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return keep();
    // Another file system mounted here is not the tree's: it stays whole. So does a folder
    // bound here from elsewhere, though it shares the tree's device.
    struct stat info;
    // The checks use the open descriptor, so they concern the very folder that RemoveEntries will
    // empty, even if the name changes meanwhile.
    if (fstat(folder, &info) != 0 || info.st_dev != device || MTargetFolder::IsMountRoot(folder, "")) {
        close(folder);
        errno = EXDEV;
        return keep();
    }
    // RemoveEntries closes folder whether it succeeds or not, so the descriptor must not be used
    // or closed after this.
    const bool emptied = RemoveEntries(folder, device, path, stayed);
    const int inner = errno;
    if (unlinkat(parent, name, AT_REMOVEDIR) == 0 && emptied)
        return true;
    if (!emptied)
        errno = inner; // the entry that stayed says why, not the folder it kept full
    return emptied ? keep() : false;
}

bool RemoveTree::At(int parent, const char* name, std::string* stayed)
{
    // The tree is the file system's of the folder holding it.
    const char* slash = std::strrchr(name, '/');
    // For example "a/b" gives "a", "/b" gives "/", and "b" gives ".", which fstatat resolves
    // against parent.
    const std::string container = slash == nullptr ? "." : slash == name ? "/" : std::string(name, slash);
    struct stat info;
    if (fstatat(parent, container.c_str(), &info, 0) != 0)
        return false;
    return Below(parent, name, info.st_dev, name, stayed);
}

bool MFile::Exists(const MStringT<60>& path, char /*flag*/)
{
    struct stat info;
    const std::string native = Native(path);
    return stat(native.c_str(), &info) == 0 || lstat(native.c_str(), &info) == 0;
}

bool MFile::IsLink(const MStringT<60>& path)
{
    struct stat info;
    return lstat(Native(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool MFile::IsFile(const MStringT<60>& path, char /*flag*/)
{
    struct stat info;
    const std::string native = Native(path);
    if (stat(native.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    return lstat(native.c_str(), &info) == 0;
}

bool MFile::IsDirectory(const MStringT<60>& path, char /*flag*/)
{
    struct stat info;
    return stat(Native(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MFile::IsPathAccessible(const MStringT<60>& path, char flag)
{
    return IsDirectory(path, flag);
}

bool MFile::IsSlow(const MStringT<60>& /*path*/)
{
    return false;
}

bool MFile::IsHidden(const MStringT<60>& /*path*/, const MStringT<60>& name)
{
    return !name.IsEmpty() && name[0] == u'.';
}

void MFile::GetFileTime(const MStringT<60>& path, MDateTime* creation, MDateTime* modification,
                        MDateTime* access)
{
    struct statx info;
    if (statx(AT_FDCWD, Native(path).c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_ATIME, &info) != 0)
        FileError::Throw("Cannot retrieve file time of  \"{0}\".", path);
    // A file system without birth times leaves STATX_BTIME out of stx_mask, so the birth time is
    // read only when that bit is set.
    if (creation != nullptr)
        SetCalendar(*creation,
                    (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec);
    if (modification != nullptr)
        SetCalendar(*modification, info.stx_mtime.tv_sec);
    if (access != nullptr)
        SetCalendar(*access, info.stx_atime.tv_sec);
}

void MFile::SetFileTime(const MStringT<60>& path, const MDateTime* /*creation*/,
                        const MDateTime* modification, const MDateTime* access)
{
    // utimensat expects the access time first and the modification time second.
    const timespec times[2] = {ToTimespec(access), ToTimespec(modification)};
    const std::string native = Native(path);
    struct stat info;
    // stat catches a missing path: with both times omitted, Linux lets utimensat succeed even when
    // the file does not exist.
    if (stat(native.c_str(), &info) != 0 || utimensat(AT_FDCWD, native.c_str(), times, 0) != 0)
        FileError::Throw("Cannot change file time for \"{0}\".", path);
}

void MFile::SetFilePermissions(const MStringT<60>& path, int mode)
{
    if (chmod(Native(path).c_str(), static_cast<mode_t>(mode)) != 0)
        FileError::Throw("Cannot change file attributes for \"{0}\".", path);
}

void MFile::SetCurrentPath(const MStringT<60>& path)
{
    // A refusal leaves the current folder as it was, which callers accept.
    [[maybe_unused]] const int result = chdir(NativePath::ToNative(path).c_str());
}

bool MFile::CreateDir(const MStringT<60>& path, int mode)
{
    if (IsDirectory(path))
        return false;
    const Text normalised = MPathFormat<0>::GetCorrectPath(path);
    if (const Text parent = MPathFormat<0>::ExtractPath(normalised); !IsDirectory(parent)) {
        // No system call reports this case, so errno is chosen by hand: ENOTDIR when the parent
        // exists but is no folder, ENOENT when it is missing.
        errno = Exists(parent) ? ENOTDIR : ENOENT;
        FileError::Throw("Could not create path \"{0}\".", path);
    }
    if (mkdir(NativePath::ToNative(normalised).c_str(), static_cast<mode_t>(mode)) != 0) {
        if (errno == EEXIST && IsDirectory(normalised))
            return false; // made by someone else meanwhile
        FileError::Throw("Could not create path \"{0}\".", path);
    }
    try {
        // mkdir applies the umask, so 0777 under umask 022 gives 0755; this call then sets the
        // full 0777.
        SetFilePermissions(normalised, mode);
    } catch (const MException&) {
        // The folder exists, which is what was asked for.
    }
    return true;
}

bool MFile::CreatePath(const MStringT<60>& path, int mode)
{
    if (path.IsEmpty() || IsDirectory(path))
        return false;
    // CreateDir stands before the || below so that it runs even once created is true; swapped, the
    // folders after the first new one would be skipped.
    bool created = false;
    const int length = path.GetLength();
    // Starts at 1 so that a leading slash yields no empty name. "/a/b" makes "/a" here and "/a/b"
    // after the loop; "/a/b/" makes both here.
    for (int i = 1; i < length; ++i)
        if (path[i] == u'/')
            created = CreateDir(path.GetSubString(0, i), mode) || created;
    if (path[length - 1] != u'/')
        created = CreateDir(path, mode) || created;
    if (!IsDirectory(path)) {
        errno = ENOTDIR; // something else took the name meanwhile
        FileError::Throw("Could not create path \"{0}\".", path);
    }
    return created;
}

void MFile::DeleteDir(const MStringT<60>& path)
{
    if (rmdir(Native(path).c_str()) != 0)
        FileError::Throw("Could not remove directory \"{0}\".", path);
}

void MFile::Delete(const MStringT<60>& path)
{
    if (!RemoveTree::At(AT_FDCWD, Native(path).c_str()))
        FileError::Throw("Could not delete object \"{0}\".", path);
}

void MFile::DeleteFile(const MStringT<60>& path)
{
    if (!IsFile(path)) {
        errno = IsDirectory(path) ? EISDIR : Exists(path) ? EINVAL : ENOENT;
        FileError::Throw("There is no file \"{0}\".", path);
    }
    // IsFile follows links, but unlink removes the link itself and leaves its target.
    if (unlink(Native(path).c_str()) != 0)
        FileError::Throw("Could not delete object \"{0}\".", path);
}

void MFile::Rename(const MStringT<60>& from, const MStringT<60>& to, char /*flag*/)
{
    const std::string source = Native(from);
    const std::string target = Native(to);
    // The kernel tests and moves in one step, so a target created meanwhile is not overwritten.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return;
    // A file system without the no-replace form: test, then move (a narrow window, no worse).
    if (errno == EINVAL && !Exists(to) && std::rename(source.c_str(), target.c_str()) == 0)
        return;
    // Copying is tried only for EXDEV, with the target name free and the source present; anything
    // else, such as a taken target, raises here.
    if (errno != EXDEV || Exists(to) || !Exists(from))
        FileError::Throw("Could not rename file \"{0}\" to \"{1}\".", from, to);
    // Another file system: copy, and delete the source only once the copy is whole.
    try {
        Copy(from, to);
        Delete(from);
    } catch (const MException&) {
        FileError::Throw("Could not rename file \"{0}\" to \"{1}\".", from, to);
    }
}
