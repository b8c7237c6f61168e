// What counts as ours in the plug-in folders: the proof that a file on disk is the one the
// package placed (its record's size and time, the package's bytes, or the bytes of the copy in
// the company's folders), and the keeping of the user's own files when a bundle is rebuilt.
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MInstallProcessing.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MPathFormat.h"
#include "io/MTargetFolder.h"
#include "io/detail/NativePath.h"
#include "kernel/MException.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MLargeResourceLibraryLoader.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace CatalogueAttributes;
using namespace EngineFiles;

namespace {

/// Reads exactly count bytes (fewer only at the end of the file); false on an error.
bool ReadFully(int descriptor, char* bytes, size_t count, size_t& got)
{
    got = 0;
    while (got < count) {
        const ssize_t more = read(descriptor, bytes + got, count - got);
        if (more < 0)
            return false;
        if (more == 0)
            break;
        got += static_cast<size_t>(more);
    }
    return true;
}

/// True when both open files hold the same bytes from where they stand.
bool SameContent(int one, int other)
{
    std::vector<char> a(65536), b(65536);
    for (;;) {
        size_t got = 0, have = 0;
        if (!ReadFully(one, a.data(), a.size(), got) || !ReadFully(other, b.data(), b.size(), have) ||
            got != have || !std::equal(a.begin(), a.begin() + static_cast<long>(got), b.begin()))
            return false;
        if (got < a.size())
            return true;
    }
}

/// The file entries (files set) or folder entries among the folders' children whose mapped
/// name is name; with flatten, also those below the children's folders without a dot, which a
/// flattening walk places beside them.
std::vector<const MXmlItem*> FindRecordedChildren(const std::vector<const MXmlItem*>& folders,
                                                  const std::string& name,
                                                  const MInstallProcessing::ProcessingParams& params,
                                                  bool files, bool flatten = false)
{
    std::vector<const MXmlItem*> found;
    for (const MXmlItem* folder : folders)
        ForEachEntry(const_cast<MXmlItem&>(*folder), [&](MXmlItem& child, bool isFile) {
            try {
                const MStringT<60> mapped = GetMappedName(child, params);
                if (isFile == files && Native(mapped) == name)
                    found.push_back(&child);
                if (flatten && !isFile && !ContainsDot(mapped)) {
                    const std::vector<const MXmlItem*> below =
                        FindRecordedChildren({&child}, name, params, files, true);
                    found.insert(found.end(), below.begin(), below.end());
                }
            } catch (const MException&) {
                // an entry without a name names nothing
            }
        });
    return found;
}

/// The folder entries of the record at the walk's folder (the chain): its own and those of the
/// earlier versions it keeps, each of which placed what it lists (runs cut short in a row keep
/// several of one name: every one of them). A flattening walk leaves the folders without a dot
/// at the top off its chain: the record's are looked through there.
std::vector<const MXmlItem*> FindRecordedPlace(const MXmlItem& record, const std::vector<MXmlItem*>& chain,
                                               const MInstallProcessing::ProcessingParams& params)
{
    std::vector<const MXmlItem*> level{&record};
    if (const MXmlItem* former = record.GetExistingSubItem(MInstallProcessing::kFormerEntries))
        level.push_back(former);
    for (size_t i = 0; i < chain.size() && !level.empty(); ++i)
        level = FindRecordedChildren(level, Native(GetMappedName(*chain[i], params)), params, false,
                                     i == 0 && params.FlattenedTarget);
    return level;
}

/// The folder entries of the record for the folder entry at the walk's folder.
std::vector<const MXmlItem*> FindRecordedFolders(const MXmlItem& record, const std::vector<MXmlItem*>& chain,
                                                 MXmlItem& entry,
                                                 const MInstallProcessing::ProcessingParams& params)
{
    return FindRecordedChildren(FindRecordedPlace(record, chain, params),
                                Native(GetMappedName(entry, params)), params, false,
                                chain.empty() && params.FlattenedTarget);
}

/// True when a file entry below the folders has a digest (empty or not): a record written
/// since digests are, whose files only their digests prove.
bool HasDigests(const std::vector<const MXmlItem*>& folders)
{
    for (const MXmlItem* folder : folders) {
        MPointerList<MXmlItem, 0> files;
        const_cast<MXmlItem&>(*folder).GetListOfSubItemsAnyLevel("file", files);
        for (int i = 0; i < files.GetCount(); ++i)
            if (files[i]->HasAttribute(MInstallProcessing::kDigest))
                return true;
    }
    return false;
}

/// Looks at every file below the open folder (on the device, links not followed) as the
/// recorded folders list it: proven when an entry at its place proves it ours, else unproven.
/// Stops at the first proven file.
void ProveFilesBelow(int folder, const std::vector<const MXmlItem*>& recorded,
                     const MInstallProcessing::ProcessingParams& params, dev_t device, bool& proven,
                     bool& unproven)
{
    std::vector<std::string> names;
    if (!ListNames(folder, names)) {
        unproven = true;
        return;
    }
    for (const std::string& name : names) {
        if (proven)
            return;
        if (name.starts_with(MTargetFolder::kTemporaryPrefix))
            continue; // a run's own staging
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(info.st_mode)) {
            for (const MXmlItem* file : FindRecordedChildren(recorded, name, params, true)) {
                const RecordProof proof = ProveByRecord(*file, folder, name, info);
                proven = proven || proof == RecordProof::Ours ||
                         (proof == RecordProof::NoDigest && MatchesEntry(*file, info));
            }
            unproven = unproven || !proven;
            continue;
        }
        const std::vector<const MXmlItem*> below = FindRecordedChildren(recorded, name, params, false);
        const int child = info.st_dev == device && !MTargetFolder::IsMountRoot(folder, name.c_str())
                              ? openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                              : -1;
        if (child < 0) {
            unproven = true;
            continue;
        }
        ProveFilesBelow(child, below, params, device, proven, unproven);
        close(child);
    }
}

/// Copies the regular file or link name of folder from to copyName in folder to, with its mode
/// and times; false (nothing left at copyName) when it could not.
bool CopyUserFile(int from, int to, const std::string& name, const std::string& copyName,
                  const struct stat& info)
{
    if (S_ISLNK(info.st_mode)) {
        std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t length = readlinkat(from, name.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size())
            return false;
        target.resize(static_cast<size_t>(length));
        return symlinkat(target.c_str(), to, copyName.c_str()) == 0;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EOPNOTSUPP;
        return false;
    }
    const int source = OpenRegular(from, name);
    if (source < 0)
        return false;
    const int copy = openat(to, copyName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool copied = copy >= 0;
    std::vector<char> bytes(65536);
    while (copied) {
        size_t got = 0;
        copied = ReadFully(source, bytes.data(), bytes.size(), got);
        for (size_t written = 0; copied && written < got;) {
            const ssize_t more = write(copy, bytes.data() + written, got - written);
            copied = more > 0;
            written += copied ? static_cast<size_t>(more) : 0;
        }
        if (got < bytes.size())
            break;
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    copied = copied && fchmod(copy, info.st_mode & 07777) == 0 && futimens(copy, times) == 0;
    const int error = errno;
    if (copy >= 0 && close(copy) != 0)
        copied = false;
    close(source);
    if (!copied && copy >= 0)
        unlinkat(to, copyName.c_str(), 0);
    errno = error;
    return copied;
}

/// True when the name in an architecture folder of a bundle ("MacOS", "x86_64-linux",
/// "aarch64-linux", "x86_64-win") is a plug-in binary: a program's name there, or its bytes.
bool IsBinaryName(int folder, const std::string& name, bool macOS)
{
    if (macOS)
        return true;
    for (const char* extension : {".so", ".dll", ".vst3"})
        if (name.size() > std::strlen(extension) && name.ends_with(extension))
            return true;
    const int file = OpenRegular(folder, name);
    if (file < 0)
        return false;
    unsigned char head[4] = {};
    const bool read = ::read(file, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    close(file);
    return read && ModeForContent(head, sizeof head) == 0755 && head[0] != '#';
}

/// True when the open bundle holds a plug-in binary of any system: a file in one of its
/// architecture folders below "Contents" that IsBinaryName takes for one (links not followed).
bool HoldsPluginBinary(int bundle)
{
    const int contents = openat(bundle, "Contents", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (contents < 0)
        return false;
    std::vector<std::string> kinds;
    bool found = false;
    if (ListNames(contents, kinds)) {
        for (const std::string& kind : kinds) {
            const bool macOS = kind == "MacOS";
            if (found || (!macOS && !kind.ends_with("-linux") && !kind.ends_with("-win")))
                continue;
            const int programs =
                openat(contents, kind.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            std::vector<std::string> names;
            if (programs >= 0 && ListNames(programs, names))
                for (const std::string& name : names) {
                    struct stat info;
                    found = found || (fstatat(programs, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                      (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) &&
                                      IsBinaryName(programs, name, macOS));
                }
            if (programs >= 0)
                close(programs);
        }
    }
    close(contents);
    return found;
}

/// Whether a file below the bundle name of parent is one an entry of recorded proves ours
/// (ProveFilesBelow); with binary given, whether a bundle with no file proven holds a plug-in
/// binary is set there.
bool HoldsProvenFile(int parent, const MStringT<60>& name, const std::vector<const MXmlItem*>& recorded,
                     const MInstallProcessing::ProcessingParams& params, bool* binary = nullptr)
{
    const int bundle = openat(parent, Native(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    bool proven = false;
    bool unproven = false;
    if (bundle >= 0 && fstat(bundle, &info) == 0)
        ProveFilesBelow(bundle, recorded, params, info.st_dev, proven, unproven);
    if (binary != nullptr)
        *binary = !proven && bundle >= 0 && HoldsPluginBinary(bundle);
    if (bundle >= 0)
        close(bundle);
    return proven;
}

/// Copies what the open folder from holds into the open folder to (links copied as links,
/// nothing followed, modes kept); 0, or the errno of the first call that failed (a full disk
/// says ENOSPC, not what a library makes of a short write).
int CopyEntries(int from, int to)
{
    std::vector<std::string> names;
    if (!ListNames(from, names))
        return errno;
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(from, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        if (S_ISLNK(info.st_mode)) {
            std::vector<char> target(static_cast<size_t>(info.st_size) + 1);
            const ssize_t length = readlinkat(from, name.c_str(), target.data(), target.size() - 1);
            if (length < 0)
                return errno;
            target[static_cast<size_t>(length)] = '\0';
            if (symlinkat(target.data(), to, name.c_str()) != 0)
                return errno;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            if (mkdirat(to, name.c_str(), (info.st_mode & 07777) | 0700) != 0)
                return errno;
            const int source = openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int target =
                source < 0 ? -1 : openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int failed = source < 0 || target < 0 ? errno : CopyEntries(source, target);
            if (source >= 0)
                close(source);
            if (target >= 0)
                close(target);
            if (failed != 0)
                return failed;
            fchmodat(to, name.c_str(), info.st_mode & 07777, 0);
            continue;
        }
        if (!S_ISREG(info.st_mode))
            return ENOTSUP; // a device or a pipe is no part of a plugin
        const int source = openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (source < 0)
            return errno;
        const int target = openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  info.st_mode & 07777);
        int failed = target < 0 ? errno : 0;
        std::vector<char> buffer(static_cast<size_t>(kCopySize));
        while (failed == 0) {
            const ssize_t got = read(source, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                failed = got < 0 ? errno : 0;
                break;
            }
            for (ssize_t done = 0; failed == 0 && done < got;) {
                const ssize_t wrote = write(target, buffer.data() + done, static_cast<size_t>(got - done));
                if (wrote < 0 && errno != EINTR)
                    failed = errno;
                else if (wrote == 0)
                    failed = ENOSPC; // nothing written without an error: no room left
                done += wrote > 0 ? wrote : 0;
            }
        }
        close(source);
        // The original is removed once the copy is whole: the copy must be on disk by then.
        if (target >= 0 && failed == 0 && fsync(target) != 0)
            failed = errno;
        if (target >= 0 && close(target) != 0 && failed == 0)
            failed = errno;
        if (failed != 0)
            return failed;
    }
    return 0;
}

/// Copies the folder at from to the new folder to; false with to gone and errno saying why when
/// something could not be copied.
bool CopyFolder(const std::string& from, const std::string& to)
{
    struct stat info;
    if (lstat(from.c_str(), &info) != 0)
        return false;
    if (mkdir(to.c_str(), 0700) != 0)
        return false;
    const int source = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int target = source < 0 ? -1 : open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int failed = source < 0 || target < 0 ? errno : CopyEntries(source, target);
    if (source >= 0)
        close(source);
    if (target >= 0)
        close(target);
    if (failed == 0 && chmod(to.c_str(), info.st_mode & 07777) != 0)
        failed = errno;
    if (failed == 0)
        return true;
    std::error_code ignored;
    std::filesystem::remove_all(to, ignored);
    errno = failed;
    return false;
}

} // namespace

void MInstallProcessing::LinkUserFiles(int from, int to, MXmlItem* now,
                                       const std::vector<const MXmlItem*>& before, bool recorded,
                                       const ProcessingParams& params, const MStringT<60>& path, dev_t device,
                                       MStringList& lost,
                                       std::vector<std::pair<MStringT<60>, MStringT<60>>>& moved)
{
    std::vector<std::string> names;
    if (!ListNames(from, names)) {
        lost.Add(MStringT<60>::Format("\"{0}\" ({1})").arg(path).arg(MStringT<60>(std::strerror(errno))));
        return;
    }
    for (const std::string& name : names) {
        if (name.starts_with(MTargetFolder::kTemporaryPrefix))
            continue; // a run's own staging
        MXmlItem* newer = now != nullptr ? FindChildEntry(*now, name, params) : nullptr;
        std::vector<const MXmlItem*> earlier;
        bool listedFolder = newer == nullptr || newer->HasName("dir");
        for (const MXmlItem* folder : before)
            if (const MXmlItem* child = FindChildEntry(*folder, name, params)) {
                earlier.push_back(child);
                listedFolder = listedFolder && child->HasName("dir");
            }
        struct stat info;
        if (fstatat(from, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool listed = newer != nullptr || !earlier.empty();
        const MStringT<60> full = MPathFormat<0>::AppendPath(path, NativePath::FromNative(name.c_str()));
        if (S_ISDIR(info.st_mode) && (!listed || listedFolder)) {
            if (info.st_dev != device) {
                lost.Add(MStringT<60>::Format("\"{0}\" (another file system is mounted there)").arg(full));
                continue;
            }
            if (MTargetFolder::IsMountRoot(from, name.c_str())) {
                lost.Add(
                    MStringT<60>::Format("\"{0}\" (a folder is mounted there from elsewhere)").arg(full));
                continue;
            }
            if (mkdirat(to, name.c_str(), 0755) != 0 && errno != EEXIST) {
                lost.Add(
                    MStringT<60>::Format("\"{0}\" ({1})").arg(full).arg(MStringT<60>(std::strerror(errno))));
                continue;
            }
            const int source = openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int target = openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (source >= 0 && target >= 0) {
                // The files below are proven by their entries at this place.
                MXmlItem* step = newer != nullptr  ? newer
                                 : earlier.empty() ? nullptr
                                                   : const_cast<MXmlItem*>(earlier.front());
                if (step != nullptr)
                    mEntryChain.push_back(step);
                LinkUserFiles(source, target, newer, earlier, recorded, params, full, device, lost, moved);
                if (step != nullptr)
                    mEntryChain.pop_back();
            } else {
                lost.Add(
                    MStringT<60>::Format("\"{0}\" ({1})").arg(full).arg(MStringT<60>(std::strerror(errno))));
            }
            if (source >= 0)
                close(source);
            if (target >= 0)
                close(target);
            if (listed)
                unlinkat(to, name.c_str(), AT_REMOVEDIR); // a folder of the package's stays only with files
            continue;
        }
        // Ours only where a record proves it (in the company's folders by the name a record or
        // the package lists); the new version's own file unchanged is ours as well. Anything
        // else is the user's (their edit of ours too), kept, and beside the new file when that
        // takes its name.
        // Where the record holds the file's digest, the digest alone decides: an edit that kept the
        // size and time of the new version's own file is the user's.
        const bool digested = std::any_of(earlier.begin(), earlier.end(), [](const MXmlItem* entry) {
            return entry->HasName("file") && !entry->GetAttribute(kDigest, MStringT<60>()).IsEmpty();
        });
        bool ours = params.OwnFolder ? !earlier.empty() || (!recorded && listed)
                                     : newer != nullptr && newer->HasName("file") && !digested &&
                                           MatchesEntry(*newer, info);
        for (size_t i = 0; !ours && i < earlier.size(); ++i)
            ours = earlier[i]->HasName("file") && IsProvenOurs(*earlier[i], from, name, info, full);
        if (ours)
            continue;
        const std::string keptName = newer != nullptr ? GetAsideName(to, name) : name;
        WriteToLog(MStringT<60>("    Keeping the user's file ") << full);
        if (linkat(from, name.c_str(), to, keptName.c_str(), 0) != 0) {
            // vfat and exFAT refuse links (EPERM), a file system mounted below gives EXDEV, a
            // file with many names EMLINK: a copy keeps it as well.
            WriteToLog(MStringT<60>::Format("    Could not link {0} ({1}): copying it")
                           .arg(full)
                           .arg(MStringT<60>(std::strerror(errno))));
            if (!CopyUserFile(from, to, name, keptName, info)) {
                lost.Add(
                    MStringT<60>::Format("\"{0}\" ({1})").arg(full).arg(MStringT<60>(std::strerror(errno))));
                continue;
            }
        }
        if (keptName != name)
            moved.emplace_back(full,
                               MPathFormat<0>::AppendPath(path, NativePath::FromNative(keptName.c_str())));
    }
}

bool MInstallProcessing::IsPlacedFile(const MXmlItem& entry, const MStringT<60>& path)
{
    struct stat info;
    return lstat(Native(path).c_str(), &info) == 0 && MatchesEntry(entry, info);
}

bool MInstallProcessing::HoldSameBytes(const MStringT<60>& one, const MStringT<60>& other)
{
    const int first = OpenRegular(AT_FDCWD, Native(one));
    const int second = first >= 0 ? OpenRegular(AT_FDCWD, Native(other)) : -1;
    struct stat a, b;
    const bool same = second >= 0 && fstat(first, &a) == 0 && fstat(second, &b) == 0 &&
                      a.st_size == b.st_size && SameContent(first, second);
    if (first >= 0)
        close(first);
    if (second >= 0)
        close(second);
    return same;
}

bool MInstallProcessing::IsInOwnFolder(const MStringT<60>& path) const
{
    const auto normal = [](const MStringT<60>& text) {
        std::string path = std::filesystem::path(Native(text)).lexically_normal().string();
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    };
    const std::string inside = normal(path);
    for (int i = 0; i < OwnFolders.GetCount(); ++i)
        if (IsSameOrBelow(inside, normal(OwnFolders[i])))
            return true;
    return false;
}

bool MInstallProcessing::IsHeldBundle(const MStringT<60>& path) const
{
    const std::string normal = std::filesystem::path(Native(path)).lexically_normal().string();
    for (int i = 0; i < HeldBundles.GetCount(); ++i)
        if (Native(HeldBundles[i]) == normal)
            return true;
    return false;
}

bool MInstallProcessing::HasOwnCopy(const MXmlItem& entry, const MStringT<60>& path) const
{
    for (const OwnTarget& target : mOwnTargets) {
        MStringT<60> twin = target.path;
        for (const MXmlItem* folder : mEntryChain)
            twin = MPathFormat<0>::AppendPath(twin, MapName(*folder, target.sources, target.targets));
        twin = MPathFormat<0>::AppendPath(twin, MapName(entry, target.sources, target.targets));
        if (HoldSameBytes(path, twin)) { // the names were checked for every target before the run
            WriteToLog(MStringT<60>("    It holds the bytes of ") << twin);
            return true;
        }
    }
    return false;
}

MXmlItem* MInstallProcessing::FindPackageEntry(const MXmlItem& entry, MLargeResourceLibrary* package) const
{
    if (package == nullptr)
        return nullptr;
    const ProcessingParams plain; // the package's own names, without a target's mapping
    MXmlItem* container = &package->GetDefinition();
    try {
        for (const MXmlItem* folder : mEntryChain) {
            container = FindChildEntry(*container, Native(GetEntryName(*folder)), plain);
            if (container == nullptr || !container->HasName("dir"))
                return nullptr;
        }
        MXmlItem* found = FindChildEntry(*container, Native(GetEntryName(entry)), plain);
        if (found == nullptr || !found->HasName("file"))
            return nullptr;
        // Another version may carry a file of the same name: only the record's own entry counts.
        for (const char* attribute : {"path", "filesize", "time", "filestart"}) {
            const MStringAndHashT<24> key{MStringT<60>(attribute)};
            if (entry.GetAttribute(key, MStringT<60>()).GetSTDString() !=
                found->GetAttribute(key, MStringT<60>()).GetSTDString())
                return nullptr;
        }
        return found;
    } catch (const MException&) {
        return nullptr; // an entry without a name names nothing
    }
}

bool MInstallProcessing::HasPackageBytes(int folder, const MXmlItem& entry, const MStringT<60>& name,
                                         const MStringT<60>& path, MLargeResourceLibrary* package)
{
    MXmlItem* packaged = FindPackageEntry(entry, package);
    if (packaged == nullptr)
        return false;
    const int file = OpenRegular(folder, Native(name));
    if (file < 0)
        return false;
    struct stat info;
    const bool same = fstat(file, &info) == 0 && HoldsEntryBytes(file, info.st_size, *packaged, *package);
    close(file);
    if (same)
        WriteToLog(MStringT<60>("    It holds the bytes the package placed at ") << path);
    return same;
}

bool MInstallProcessing::HoldsPackageFile(int parent, const MStringT<60>& name, MXmlItem& entry,
                                          const ProcessingParams& params)
{
    const int folder = openat(parent, Native(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool holds = false;
    ForEachEntry(entry, [&](MXmlItem& child, bool isFile) {
        if (holds)
            return;
        const MStringT<60> childName = GetMappedName(child, params);
        if (!isFile) {
            holds = HoldsPackageFile(folder, childName, child, params);
            return;
        }
        struct stat info;
        if (!Stat(folder, childName, info) || !S_ISREG(info.st_mode))
            return;
        if (MatchesEntry(child, info)) {
            holds = true;
            return;
        }
        const int file = OpenRegular(folder, Native(childName));
        if (file < 0)
            return;
        holds = HoldsEntryBytes(file, info.st_size, child, *Library);
        close(file);
    });
    close(folder);
    return holds;
}

bool MInstallProcessing::HoldsRecordedFile(int parent, const MStringT<60>& name, MXmlItem& entry,
                                           const ProcessingParams& params)
{
    return PreviousRecord != nullptr &&
           HoldsProvenFile(parent, name, FindRecordedFolders(*PreviousRecord, mEntryChain, entry, params),
                           params);
}

bool MInstallProcessing::IsAnotherMakersBundle(int parent, const MStringT<60>& name, const MStringT<60>& path,
                                               MXmlItem& entry, const ProcessingParams& params)
{
    const std::vector<const MXmlItem*> recorded =
        PreviousRecord != nullptr ? FindRecordedFolders(*PreviousRecord, mEntryChain, entry, params)
                                  : std::vector<const MXmlItem*>();
    if (HasDigests(recorded)) {
        // The record alone tells: a bundle holding a file it proves ours is ours (what else is
        // in it is the user's); one holding a plug-in binary and no file proven is another
        // maker's, whatever its files are named; one without a binary holds the user's files.
        bool binary = false;
        HoldsProvenFile(parent, name, recorded, params, &binary);
        if (binary)
            WriteToLog(MStringT<60>("    No file in it is one the record shows placed: ") << path);
        return binary;
    }
    // Recorded before digests (or not at all): the bundle's binaries, the files the package's
    // entry and the previous record's entries list in its program folders, each checked as an
    // uninstallation checks it.
    std::vector<const MXmlItem*> bundles{&entry};
    bundles.insert(bundles.end(), recorded.begin(), recorded.end());
    const ChainStep bundleStep(mEntryChain, entry);
    bool present = false;
    for (const char* kind : {"MacOS", "x86_64-linux"}) {
        const int bundle =
            openat(parent, Native(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int contents =
            bundle >= 0 ? openat(bundle, "Contents", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        const int programs =
            contents >= 0 ? openat(contents, kind, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        for (const int descriptor : {bundle, contents})
            if (descriptor >= 0)
                close(descriptor);
        if (programs < 0)
            continue;
        bool proven = false;
        for (const MXmlItem* listing : bundles) {
            MXmlItem* contentsEntry = FindChildEntry(*listing, "Contents", params);
            MXmlItem* programsEntry = contentsEntry != nullptr && contentsEntry->HasName("dir")
                                          ? FindChildEntry(*contentsEntry, kind, params)
                                          : nullptr;
            if (programsEntry == nullptr || !programsEntry->HasName("dir"))
                continue;
            const ChainStep contentsStep(mEntryChain, *contentsEntry);
            const ChainStep programsStep(mEntryChain, *programsEntry);
            ForEachEntry(*programsEntry, [&](MXmlItem& binary, bool isFile) {
                const MStringT<60> binaryName = GetMappedName(binary, params);
                struct stat info;
                if (proven || !isFile || !Stat(programs, binaryName, info) || !S_ISREG(info.st_mode))
                    return;
                present = true;
                const MStringT<60> binaryPath = MPathFormat<0>::AppendPath(
                    MPathFormat<0>::AppendPath(MPathFormat<0>::AppendPath(path, "Contents"), kind),
                    binaryName);
                if (MatchesEntry(binary, info) || HasOwnCopy(binary, binaryPath)) {
                    proven = true;
                } else if (listing == &entry) {
                    const int file = OpenRegular(programs, Native(binaryName));
                    proven = file >= 0 && HoldsEntryBytes(file, info.st_size, binary, *Library);
                    if (file >= 0)
                        close(file);
                } else {
                    // The previous record's binary, compared with the package that placed it.
                    proven = HasPackageBytes(programs, binary, binaryName, binaryPath, PreviousLibrary);
                }
            });
            if (proven)
                break;
        }
        close(programs);
        if (proven)
            return false;
    }
    if (present) {
        // A binary the user changed in a bundle of ours: the record's other files there, by their
        // size and time, still show it ours.
        if (HoldsProvenFile(parent, name, recorded, params))
            return false;
        WriteToLog(MStringT<60>("    No binary in it is the package's: ") << path);
        return true;
    }
    // Without a binary at the names ours has, its other files tell; without any binary it holds
    // the user's files, which stay beside ours.
    if (IsHeldBundle(path) || HoldsPackageFile(parent, name, entry, params))
        return false;
    const int bundle = openat(parent, Native(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool binary = bundle >= 0 && HoldsPluginBinary(bundle);
    if (bundle >= 0)
        close(bundle);
    return binary;
}

bool MInstallProcessing::HoldsEntryBytes(int file, long long size, MXmlItem& entry,
                                         MLargeResourceLibrary& package)
{
    try {
        MLargeResourceLibraryLoader& loader = OpenEntry(entry, package);
        if (loader.GetSize() != size)
            return false;
        std::vector<char> onDisk(static_cast<size_t>(kCopySize));
        for (;;) {
            const long long count = loader.GetStream().Read(Buffer.GetData(), kCopySize);
            size_t got = 0;
            if (!ReadFully(file, onDisk.data(), count > 0 ? static_cast<size_t>(count) : 1, got) ||
                got != static_cast<size_t>(std::max(count, 0LL)) ||
                std::memcmp(onDisk.data(), Buffer.GetData(), got) != 0)
                return false;
            if (count <= 0)
                return true;
        }
    } catch (const MException& error) {
        // A damaged package shows nothing; what it was to prove stays.
        WriteToLog(MStringT<60>("    The package's entry cannot be read: ") << error.message);
        return false;
    }
}

std::string MInstallProcessing::PackageDigest(MXmlItem& entry)
{
    try {
        MLargeResourceLibraryLoader& loader = OpenEntry(entry);
        FileDigest digest;
        for (;;) {
            const long long count = loader.GetStream().Read(Buffer.GetData(), kCopySize);
            if (count <= 0)
                return digest.GetText();
            digest.Update(Buffer.GetData(), static_cast<size_t>(count));
        }
    } catch (const MException& error) {
        WriteToLog(MStringT<60>("    The package's entry cannot be read: ") << error.message);
        return std::string();
    }
}

bool MInstallProcessing::IsUsersFile(int folder, const std::string& name, const ProcessingParams& params)
{
    struct stat info;
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (PreviousRecord == nullptr)
        return !params.OwnFolder; // no record proves anything ours
    const std::vector<const MXmlItem*> level = FindRecordedPlace(*PreviousRecord, mEntryChain, params);
    const std::vector<const MXmlItem*> files =
        FindRecordedChildren(level, name, params, true, mEntryChain.empty() && params.FlattenedTarget);
    // In the company's folders a name the record lists is ours; one it does not, in a folder
    // it does, is the user's.
    if (params.OwnFolder)
        return files.empty() && !level.empty() && HasDigests(level);
    const MStringT<60> path = NativePath::FromNative(name.c_str());
    for (const MXmlItem* file : files)
        if (IsProvenOurs(*file, folder, name, info, path))
            return false;
    return true;
}

bool MInstallProcessing::IsProvenOurs(const MXmlItem& entry, int folder, const std::string& name,
                                      const struct stat& info, const MStringT<60>& path)
{
    switch (ProveByRecord(entry, folder, name, info)) {
    case RecordProof::Ours:
        return true;
    case RecordProof::NotOurs:
        return false;
    case RecordProof::NoDigest:
        break;
    }
    // Recorded before digests: the size and time it recorded, else the same bytes as our copy
    // in the company's folders or as the package that placed it.
    return MatchesEntry(entry, info) ||
           (S_ISREG(info.st_mode) &&
            (HasOwnCopy(entry, path) ||
             HasPackageBytes(folder, entry, NativePath::FromNative(name.c_str()), path, PreviousLibrary)));
}

MStringT<60> MInstallProcessing::MoveBundleAside(int parent, const MStringT<60>& name,
                                                 const MStringT<60>& path)
{
    if (ReplacedFolder.IsEmpty())
        throw MException("", "there is no folder to move it to", 0);
    const time_t now = time(nullptr);
    struct tm local;
    char day[16] = {};
    if (localtime_r(&now, &local) == nullptr || strftime(day, sizeof day, "%Y-%m-%d", &local) == 0)
        throw MException("", "the date cannot be read", 0);
    const MStringT<60> folder = MPathFormat<0>::AppendPath(ReplacedFolder, MStringT<60>(day));
    std::error_code error;
    std::filesystem::create_directories(Native(folder), error);
    if (error)
        throw MException("",
                         MStringT<60>::Format("\"{0}\" cannot be made ({1})")
                             .arg(folder)
                             .arg(MStringT<60>(error.message().c_str())),
                         0);
    const std::string native = Native(name);
    const size_t dot = native.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? native : native.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : native.substr(dot);
    for (int number = 1; number < 1000; ++number) {
        const std::string target =
            Native(folder) + "/" +
            (number == 1 ? native : stem + " (" + std::to_string(number) + ")" + extension);
        if (renameat2(parent, native.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return NativePath::FromNative(target.c_str());
        if (errno == EEXIST)
            continue;
        if (errno != EXDEV)
            break;
        // Another file system: a whole copy first, then the bundle goes from its place.
        struct stat info;
        if (lstat(target.c_str(), &info) == 0)
            continue;
        const std::string copy = Native(folder) + "/" + MTargetFolder::GetTemporaryName();
        if (!CopyFolder(Native(path), copy))
            break;
        if (renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            const int failed = errno;
            std::filesystem::remove_all(copy, error);
            errno = failed;
            break;
        }
        try {
            MTargetFolder::DeleteChild(parent, name, path);
        } catch (const MException& error) {
            // The whole copy is kept and named, and so is what stayed at the bundle's place.
            throw MException("",
                             MStringT<60>::Format("a whole copy of it is at \"{0}\", but it could not all be "
                                                  "removed from its place, where the rest of it stays: {1}")
                                 .arg(NativePath::FromNative(target.c_str()))
                                 .arg(error.message),
                             kBundlePartlyMoved);
        }
        return NativePath::FromNative(target.c_str());
    }
    throw MException("", MStringT<60>(std::strerror(errno)), 0);
}

void MInstallProcessing::MoveAsideUsersFile(int folder, const std::string& name, const MStringT<60>& path)
{
    const std::string aside = GetAsideName(folder, name);
    if (renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) != 0)
        ThrowErrno("Could not rename file \"{0}\".", path);
    Warn(FormatMovedAside(path, MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(path),
                                                           NativePath::FromNative(aside.c_str()))));
}

bool MInstallProcessing::KeepUserFiles(int parent, const MStringT<60>& name, const MStringT<60>& path,
                                       int fresh, MXmlItem& entry, const ProcessingParams& params)
{
    const std::vector<const MXmlItem*> previous =
        PreviousRecord != nullptr ? FindRecordedFolders(*PreviousRecord, mEntryChain, entry, params)
                                  : std::vector<const MXmlItem*>();
    MStringList lost;
    std::vector<std::pair<MStringT<60>, MStringT<60>>> moved;
    const int old = openat(parent, Native(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (old < 0 || fstat(old, &info) != 0) {
        lost.Add(MStringT<60>::Format("\"{0}\" ({1})").arg(path).arg(MStringT<60>(std::strerror(errno))));
    } else {
        const ChainStep step(mEntryChain, entry);
        LinkUserFiles(old, fresh, &entry, previous, !previous.empty(), params, path, info.st_dev, lost,
                      moved);
    }
    if (old >= 0)
        close(old);
    if (lost.GetCount() == 0) {
        for (const auto& [file, aside] : moved)
            Warn(FormatMovedAside(file, aside));
        return true;
    }
    // The old bundle stays in its place with everything in it; the run names it and fails.
    const MStringT<60> why =
        MStringT<60>::Format("\"{0}\" stays as it was, not updated: the user's files in it could not be "
                             "kept in the new version: {1}. Move them out of the bundle and run the "
                             "installation again.")
            .arg(path)
            .arg(lost.GetString(", "));
    WriteToLog(MStringT<60>("ERROR: ") << why);
    UnkeptBundles.Add(why);
    return false;
}
