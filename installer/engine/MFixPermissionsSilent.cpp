#include "installer/engine/MFixPermissionsSilent.h"

#include "installer/catalogue/MProgramLog.h"
#include "installer/engine/MFolderWriteCheck.h"
#include "installer/engine/MPermissionHelperNames.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MSystemFolders.h"
#include "io/detail/NativePath.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "kernel/MStringList.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failure whose cause lies outside the folders, kept for the run's one error line.
int sResourceError = 0;
// The first failed step's path and cause, for the same line.
MStringT<60> sFirstFailure;

void NoteFirstFailure(const MStringT<60>& failure)
{
    if (sFirstFailure.IsEmpty())
        sFirstFailure = failure;
}

/// Keeps errno when it names a cause other than the folders' permissions: no descriptors or
/// space left, or a disk that fails to read or write.
void NoteResourceError()
{
    if (errno == EMFILE || errno == ENFILE || errno == ENOSPC || errno == EDQUOT || errno == EIO)
        sResourceError = errno;
}

/// "Failed: ", the path and the reason errno holds.
void LogFailure(const std::string& path)
{
    NoteResourceError();
    const MStringT<60> cause(std::strerror(errno));
    NoteFirstFailure(
        MStringT<60>::Format("\"{0}\": {1}").arg(NativePath::FromNative(path.c_str())).arg(cause));
    WriteToLog(
        MStringT<60>::Format("    Failed: {0}: {1}").arg(NativePath::FromNative(path.c_str())).arg(cause));
}

/// Root's owner and modes for one entry, given its status; false (with the reason logged) when
/// it could not be set.
bool SetRootOwnership(int folder, const char* name, const struct stat& info, const std::string& path)
{
    const mode_t mode = S_ISDIR(info.st_mode) || (info.st_mode & 0111) != 0 ? 0755 : 0644;
    if (fchownat(folder, name, 0, 0, AT_SYMLINK_NOFOLLOW) == 0 && fchmodat(folder, name, mode, 0) == 0)
        return true;
    LogFailure(path);
    return false;
}

/// Root's ownership for the folder named name in parent and, when recursive, for everything in
/// it. The folder is made root's before its entries are read, so nobody else can swap an entry
/// for a link meanwhile. Links are skipped, and so are files with other names (one could be a
/// file outside the tree). Returns the number of failures.
int FixTree(int parent, const char* name, const std::string& path, bool recursive)
{
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        LogFailure(path);
        if (fd >= 0)
            close(fd);
        return 1;
    }
    int failures = 0;
    if (fchown(fd, 0, 0) != 0 || fchmod(fd, 0755) != 0) {
        LogFailure(path);
        close(fd);
        return 1;
    }
    DIR* listing = recursive ? fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        close(fd);
        return failures;
    }
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const std::string inner = path + "/" + entry->d_name;
        struct stat entryInfo;
        if (fstatat(fd, entry->d_name, &entryInfo, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(entryInfo.st_mode))
            continue;
        if (S_ISDIR(entryInfo.st_mode))
            failures += FixTree(fd, entry->d_name, inner, true);
        else if (entryInfo.st_nlink > 1)
            WriteToLog(MStringT<60>("    Skipped (a file with other names): ")
                       << NativePath::FromNative(inner.c_str()));
        else if (!SetRootOwnership(fd, entry->d_name, entryInfo, inner))
            ++failures;
    }
    closedir(listing);
    return failures;
}

/// True (logged) when a link stands at the folder: the user's, moved elsewhere and linked back.
/// Nothing behind it is checked or repaired, and it fails nothing: what the run does there
/// (nothing, through a link) says so itself.
bool IsLinkLeftAlone(const MStringT<60>& folder)
{
    std::string path = NativePath::ToNative(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    WriteToLog(MStringT<60>::Format("    Left as it is (a link): \"{0}\"").arg(folder));
    return true;
}

/// One step: the folder fixed (root) or checked (a user); false when it failed.
bool TreatFolder(const MStringT<60>& folder, bool recursive)
{
    std::string path = NativePath::ToNative(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    int failures = 0;
    if (geteuid() == 0) {
        WriteToLog(MStringT<60>::Format(
                       "    Setting owner root, modes 0755 (folders, programs) and 0644 on \"{0}\"{1}")
                       .arg(folder)
                       .arg(MStringT<60>(recursive ? " and everything in it" : "")));
        failures = FixTree(AT_FDCWD, path.c_str(), path, recursive);
    } else {
        WriteToLog(MStringT<60>::Format("    Checking that \"{0}\"{1} is writable")
                       .arg(folder)
                       .arg(MStringT<60>(recursive ? " and everything in it" : "")));
        errno = 0;
        const bool writable = recursive ? IsDirectoryFullyWritable(folder) : access(path.c_str(), W_OK) == 0;
        if (!writable) {
            NoteResourceError(); // the check's last call, when it could not even look
            // The system's cause where the check's last call gave one, never a guess.
            const bool given = errno == EACCES || errno == EPERM || errno == EROFS || sResourceError != 0;
            NoteFirstFailure(
                MStringT<60>::Format("\"{0}\": {1}")
                    .arg(folder)
                    .arg(MStringT<60>(given ? std::strerror(errno) : "not writable for this user")));
        }
        failures = writable ? 0 : 1;
    }
    WriteToLog(MStringT<60>::Format("    Return value = {0}").arg(failures));
    return failures == 0;
}

} // namespace

MStringT<60> GetPermissionRepairCause()
{
    return sResourceError != 0 ? MStringT<60>(std::strerror(sResourceError)) : MStringT<60>();
}

MStringT<60> GetPermissionRepairFailure()
{
    return sFirstFailure;
}

bool FixPermissionsSilent(const MStringList& names)
{
    sResourceError = 0;
    sFirstFailure = MStringT<60>();
    WriteToLog("\nFixing folder permissions...");
    struct Step
    {
        const char* folder;
        bool recursive;
    };
    // The maker's folders whole, then the shared bundle folder itself (its bundles follow).
    static const Step kSteps[] = {
        {"/Library/Application Support/Quorvane", true},
        {"/Library/Audio/Plug-Ins/VST/Quorvane", true},
        {"/Library/Audio/Plug-Ins/VST3/Quorvane", true},
        {"/Library/Application Support/Avid/Audio/Plug-Ins/Quorvane", true},
        {"/Library/Audio/Plug-Ins/Components", false},
    };
    int failed = 0;
    for (const Step& step : kSteps) {
        const MStringT<60> folder = MTranslateSystemFolder(step.folder);
        if (IsLinkLeftAlone(folder))
            continue;
        try {
            if (!MFile::Exists(folder))
                MFile::CreatePath(folder);
        } catch (const MException& e) {
            NoteResourceError();
            NoteFirstFailure(e.message);
            WriteToLog(MStringT<60>::Format("    {0}").arg(e.message));
            ++failed;
            continue;
        }
        failed += TreatFolder(folder, step.recursive) ? 0 : 1;
    }
    const MStringT<60> components = MTranslateSystemFolder("/Library/Audio/Plug-Ins/Components");
    for (int i = 0; i < names.GetCount(); ++i) {
        if (!MIsPlainPluginName(names[i].GetSTDString())) {
            WriteToLog(MStringT<60>::Format("    Plug-in name left out of the permission repair: \"{0}\"")
                           .arg(names[i]));
            continue;
        }
        const MStringT<60> bundle =
            MPathFormat<0>::AppendPath(components, MStringT<60>(names[i]) << MStringT<60>(".component"));
        if (!IsLinkLeftAlone(bundle) && MFile::IsDirectory(bundle))
            failed += TreatFolder(bundle, true) ? 0 : 1;
    }
    if (failed == 0)
        WriteToLog("\nAll plugin folder permissions successfully fixed.");
    else
        WriteToLog(
            MStringT<60>::Format("\nFolder permissions could not be fixed: {0} step(s) failed.").arg(failed));
    return failed == 0;
}
