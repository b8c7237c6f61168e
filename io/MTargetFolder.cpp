/*
 * Works on files and folders below one folder that is held open as a descriptor. A relative path
 * is checked by MRelativePath, OpenFolder walks its components one descriptor at a time without
 * following links, and the last step acts on a bare name inside the folder reached. Renaming or
 * replacing a parent folder meanwhile therefore cannot redirect the work. Other functions take a
 * parent descriptor directly, and the sweep uses them to remove temporary entries whose writing
 * process is gone.
 */
#include "io/MTargetFolder.h"

#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/detail/FileError.h"
#include "io/detail/NativePath.h"
#include "io/detail/RemoveTree.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// O_NOFOLLOW makes the open fail when the name is a link, which is what keeps the walk below the
// root. O_CLOEXEC keeps the descriptors from programs started meanwhile.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

/// The writer's process id in a name MTargetFolder::GetTemporaryName makes (the prefix, the id,
/// "-" and a count, in digits only); 0 for any other name.
pid_t GetTemporaryOwner(const char* name)
{
    // sizeof counts the closing zero of the prefix, hence the 1 less.
    constexpr size_t kPrefixLength = sizeof MTargetFolder::kTemporaryPrefix - 1;
    if (std::strncmp(name, MTargetFolder::kTemporaryPrefix, kPrefixLength) != 0)
        return 0;
    const char* end = name + std::strlen(name);
    unsigned long owner = 0, count = 0;
    // After the prefix, "4211-7" yields 4211, while "4211", "4211-", "4211-7x" and "0-7" yield 0.
    // The upper limit matters because the id goes to kill, where a value turned negative by the
    // cast would mean a process group.
    const auto [afterOwner, ownerError] = std::from_chars(name + kPrefixLength, end, owner);
    if (ownerError != std::errc() || afterOwner == end || *afterOwner != '-' || owner == 0 ||
        owner > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
        return 0;
    const auto [afterCount, countError] = std::from_chars(afterOwner + 1, end, count);
    return countError == std::errc() && afterCount == end ? static_cast<pid_t>(owner) : 0;
}

// Closes a descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int descriptor) : mDescriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
    }
    int Get() const { return mDescriptor; }
    // The old descriptor is not closed here; the caller closes it first, as OpenFolder does with
    // close(current.Release()).
    void Reset(int descriptor) { mDescriptor = descriptor; }
    // Passes ownership to the caller: the destructor then finds -1 and closes nothing.
    int Release()
    {
        const int descriptor = mDescriptor;
        mDescriptor = -1;
        return descriptor;
    }

private:
    int mDescriptor;
};

/// A folder that openat refused (errno): a file or a link where it belongs is no folder to be
/// made; anything else (no descriptors left, a failing disk) failed to open what is there.
[[noreturn]] void ThrowNotOpened(const MStringT<60>& path)
{
    // errno still has to be the one from the failed openat, so no other call may come between.
    // ENOENT gets here when the folder vanished again after it was made.
    if (errno == ENOTDIR || errno == ELOOP || errno == ENOENT)
        FileError::Throw("Could not create path \"{0}\".", path);
    FileError::Throw("Could not open folder \"{0}\".", path);
}

} // namespace

MTargetFolder::MTargetFolder(const MStringT<60>& path) : mPath(MPathFormat<0>::GetCorrectPath(path))
{
    MFile::CreatePath(mPath);
    // There is no O_NOFOLLOW here: the root itself may be a link, and only the components below it
    // must not be.
    mDescriptor = open(NativePath::ToNative(mPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mDescriptor < 0)
        FileError::Throw("Could not open folder \"{0}\".", mPath); // it is there: CreatePath saw it
}

MTargetFolder::MTargetFolder(const MStringT<60>& root, const MStringT<60>& relative, bool create)
    : MTargetFolder(root)
{
    // The delegated constructor has finished by now, so the object counts as built and a throw
    // from here on still runs the destructor, which closes the root's descriptor.
    if (relative.IsEmpty())
        return;
    MRelativePath::Check(relative);
    const MStringList components = MRelativePath::Split(relative);
    const int folder = OpenFolder(components, components.GetCount(), create);
    // Set only after the walk, because OpenFolder builds the paths in its errors from mPath.
    mPath = GetFullPath(relative);
    if (folder < 0)
        FileError::Throw("Could not create path \"{0}\".", mPath);
    close(mDescriptor);
    mDescriptor = folder;
}

MTargetFolder::~MTargetFolder()
{
    if (mDescriptor >= 0)
        close(mDescriptor);
}

MStringT<60> MTargetFolder::GetFullPath(const MStringT<60>& relative) const
{
    return MPathFormat<0>::AppendPath(mPath, relative);
}

int MTargetFolder::OpenFolder(const MStringList& components, int count, bool create) const
{
    // A duplicate, so that each step can close the folder it leaves while mDescriptor stays open.
    // With count 0, as for the parent of "a.txt", the duplicate itself is the result, and the
    // caller closes it.
    Descriptor current(dup(mDescriptor));
    MStringT<60> reached = mPath;
    for (int i = 0; i < count; ++i) {
        const std::string name = NativePath::ToNative(components[i]);
        reached = MPathFormat<0>::AppendPath(reached, components[i]);
        int next = openat(current.Get(), name.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST means that someone else made the name in the meantime; the open that follows
            // decides whether it is a folder.
            if (mkdirat(current.Get(), name.c_str(), 0755) != 0 && errno != EEXIST)
                FileError::Throw("Could not create path \"{0}\".", reached);
            next = openat(current.Get(), name.c_str(), kFolderFlags);
        }
        if (next < 0) {
            // Without create, every failure to open gives -1, be it a missing folder, a link or a
            // lack of rights.
            if (!create)
                return -1;
            ThrowNotOpened(reached);
        }
        // Closed only now, since next was opened relative to it.
        close(current.Release());
        current.Reset(next);
    }
    if (current.Get() < 0)
        FileError::Throw("Could not create path \"{0}\".", reached);
    return current.Release();
}

void MTargetFolder::CreateFolder(const MStringT<60>& relative)
{
    MRelativePath::Check(relative);
    const MStringList components = MRelativePath::Split(relative);
    close(OpenFolder(components, components.GetCount(), true));
}

void MTargetFolder::CreateFile(const MStringT<60>& relative, MFileStream& stream)
{
    MRelativePath::Check(relative);
    const MStringList components = MRelativePath::Split(relative);
    // Everything but the last component is the parent and is made when missing: "a/b.txt" opens
    // "a" and creates "b.txt" in it.
    const Descriptor folder(OpenFolder(components, components.GetCount() - 1, true));
    const std::string name = NativePath::ToNative(components[components.GetCount() - 1]);
    // Whatever stands at the name goes first (a link is removed, not followed); the new file
    // is made exclusively, so a link planted in between makes the creation fail.
    const bool existed = unlinkat(folder.Get(), name.c_str(), 0) == 0 || errno != ENOENT;
    // unlinkat without AT_REMOVEDIR leaves a folder standing, so a folder at the name makes this
    // exclusive creation fail too.
    const int descriptor =
        openat(folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        FileError::ThrowNotCreated(GetFullPath(relative), existed);
    stream.Adopt(descriptor, GetFullPath(relative));
}

// Gives back the open parent folder, which the caller must close, or -1 when the parent or the
// entry cannot be reached. info may be read only when the result is not -1. The path must have
// passed the MRelativePath rule, since this is not checked here.
int MTargetFolder::StatEntry(const MStringT<60>& relative, std::string& name, struct stat& info) const
{
    const MStringList components = MRelativePath::Split(relative);
    Descriptor folder(OpenFolder(components, components.GetCount() - 1, false));
    if (folder.Get() < 0)
        return -1;
    name = NativePath::ToNative(components[components.GetCount() - 1]);
    // Looks at the entry itself, so a link counts as a link, and one that points nowhere still
    // exists.
    if (fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    return folder.Release();
}

bool MTargetFolder::Exists(const MStringT<60>& relative) const
{
    if (!MRelativePath::IsSafe(relative))
        return false;
    std::string name;
    struct stat info;
    const Descriptor folder(StatEntry(relative, name, info));
    return folder.Get() >= 0;
}

bool MTargetFolder::RemoveFile(const MStringT<60>& relative)
{
    MRelativePath::Check(relative);
    std::string name;
    struct stat info;
    const Descriptor folder(StatEntry(relative, name, info));
    if (folder.Get() < 0)
        return false;
    // A missing file is a plain false, but a folder or a link at the name is an error and stays.
    if (!S_ISREG(info.st_mode))
        throw MException("", MStringT<60>::Format("There is no file \"{0}\".").arg(GetFullPath(relative)), 0);
    if (unlinkat(folder.Get(), name.c_str(), 0) != 0)
        FileError::Throw("Could not delete object \"{0}\".", GetFullPath(relative));
    return true;
}

bool MTargetFolder::RemoveEmptyFolder(const MStringT<60>& relative)
{
    if (!MRelativePath::IsSafe(relative))
        return false;
    std::string name;
    struct stat info;
    const Descriptor folder(StatEntry(relative, name, info));
    // The descriptor is tested first because info is unset without it. The system refuses to
    // remove a folder that still has entries, so no listing is needed; that refusal is a false as
    // well.
    return folder.Get() >= 0 && S_ISDIR(info.st_mode) &&
           unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

void MTargetFolder::MoveFileFrom(MTargetFolder& source, const MStringT<60>& relative)
{
    MRelativePath::Check(relative);
    const MStringList components = MRelativePath::Split(relative);
    const int last = components.GetCount() - 1;
    // The source must already have the folders, while the target gets those it lacks. The file
    // keeps the same relative path on both sides.
    const Descriptor from(source.OpenFolder(components, last, false));
    const Descriptor to(OpenFolder(components, last, true));
    const std::string name = NativePath::ToNative(components[last]);
    struct stat info;
    // rename replaces a link standing at the name itself, never what it points to.
    if (from.Get() < 0 || fstatat(from.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        FileError::Throw("Could not move file \"{0}\".", GetFullPath(relative));
    if (!S_ISREG(info.st_mode)) {
        // The stat succeeded, so errno says nothing about this refusal and is set by hand.
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        FileError::Throw("Could not move file \"{0}\".", GetFullPath(relative));
    }
    // A rename works only within one file system; between two it fails with EXDEV and the file
    // stays at the source.
    if (renameat(from.Get(), name.c_str(), to.Get(), name.c_str()) != 0)
        FileError::Throw("Could not move file \"{0}\".", GetFullPath(relative));
}

// One step of a walk for callers that hold the parent's descriptor; path serves only for error
// texts. Unlike OpenFolder, it returns -1 only for a missing folder without create and throws for
// other failures. The caller closes the result.
int MTargetFolder::OpenChild(int parent, const MStringT<60>& name, bool create, const MStringT<60>& path)
{
    MRelativePath::CheckName(name);
    const std::string native = NativePath::ToNative(name);
    int folder = openat(parent, native.c_str(), kFolderFlags);
    if (folder < 0 && errno == ENOENT && create) {
        if (mkdirat(parent, native.c_str(), 0755) != 0 && errno != EEXIST)
            FileError::Throw("Could not create path \"{0}\".", path);
        folder = openat(parent, native.c_str(), kFolderFlags);
    }
    if (folder < 0 && (create || errno != ENOENT))
        ThrowNotOpened(path);
    return folder;
}

void MTargetFolder::DeleteChild(int parent, const MStringT<60>& name, const MStringT<60>& path)
{
    const std::string native = NativePath::ToNative(name);
    struct stat info;
    // An entry already gone counts as deleted. Any other stat failure goes on to the removal,
    // which then reports the trouble.
    if (fstatat(parent, native.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return;
    std::string stayed;
    if (!RemoveTree::At(parent, native.c_str(), &stayed)) {
        // What stayed is named at its place below path.
        const size_t below = stayed.find('/');
        // The first component of stayed is the entry itself, which path already names: for path
        // "/t/old", "old/sub/x" becomes "/t/old/sub/x", and "old" alone becomes path.
        const MStringT<60> named =
            below == std::string::npos
                ? path
                : MPathFormat<0>::AppendPath(path, NativePath::FromNative(stayed.substr(below + 1).c_str()));
        FileError::Throw("Could not delete object \"{0}\".", named);
    }
}

bool MTargetFolder::IsMountRoot(int parent, const char* name)
{
    struct statx info;
    // An empty name asks about the parent descriptor itself, which statx allows only with
    // AT_EMPTY_PATH.
    const int flags = AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0);
    // The mask tells whether the attribute is supported here at all. Where it is not, or statx
    // fails, the answer is false, so false does not prove that there is no mount.
    return statx(parent, name, flags, 0, &info) == 0 &&
           (info.stx_attributes_mask & info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Process 4211 gets the prefix followed by "4211-1", then "4211-2". The id separates processes and
// the atomic count separates threads. GetTemporaryOwner reads this form back, so the two must
// change together.
std::string MTargetFolder::GetTemporaryName()
{
    static std::atomic<unsigned> counter{0};
    return kTemporaryPrefix + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

std::vector<std::pair<MStringT<60>, MStringT<60>>> MTargetFolder::SweepTemporaries(int folder,
                                                                                   const MStringT<60>& path)
{
    std::vector<std::pair<MStringT<60>, MStringT<60>>> stayed;
    // closedir closes the descriptor its listing was opened on, so it gets a duplicate and folder
    // stays open for the deletions below and for the caller.
    const int listing = dup(folder);
    if (listing < 0)
        return stayed;
    DIR* entries = fdopendir(listing);
    if (entries == nullptr) {
        // A failed fdopendir does not take the descriptor over, so it is closed here.
        close(listing);
        return stayed;
    }
    // Names are gathered first and deleted after the listing is closed, because what readdir
    // returns for entries removed during the listing is not defined.
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(entries)) {
        // The name carries its writer's process id: a live writer's file is still being made.
        // A name GetTemporaryName does not make is the user's.
        const pid_t owner = GetTemporaryOwner(entry->d_name);
        // Signal 0 sends nothing and only asks whether the process exists; EPERM means that it
        // does, under another user. This process's own files are skipped because another thread
        // may still be writing them. If a dead writer's id is in use again, its leftover waits for
        // a later sweep.
        if (owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno == EPERM)
            continue;
        stale.emplace_back(entry->d_name);
    }
    closedir(entries);
    for (const std::string& name : stale) {
        const MStringT<60> named =
            path.IsEmpty() ? MStringT<60>(name.c_str())
                           : MPathFormat<0>::AppendPath(path, NativePath::FromNative(name.c_str()));
        try {
            DeleteChild(folder, MStringT<60>(name.c_str()), named);
        } catch (const MException& error) {
            // Caught for each entry, so that one that cannot be deleted does not keep the others;
            // the caller gets its path and the reason.
            stayed.emplace_back(named, error.message);
        }
    }
    return stayed;
}

void MTargetFolder::SweepTemporariesAt(const MStringT<60>& path)
{
    // An empty path names no folder (the path format would read it as "/").
    const int folder = path.IsEmpty()
                           ? -1
                           : open(NativePath::ToNative(MPathFormat<0>::GetCorrectPath(path)).c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over in silence, and the list of what stayed is
    // dropped below: this sweep reports nothing to its caller.
    if (folder < 0)
        return;
    SweepTemporaries(folder);
    close(folder);
}
