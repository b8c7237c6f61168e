// Zipped folders ("^" entries), unpacked in-process beside their place: a new folder is swapped
// in whole, an existing one gets the archive's files as the package's own files go and loses
// the unchanged files of earlier versions that the archive no longer brings.
#include "installer/catalogue/MProgramLog.h"
#include "installer/engine/MInstallProcessing.h"
#include "installer/engine/MZipArchive.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MFile.h"
#include "xml/MLargeResourceLibraryLoader.h"

#include "io/MConsoleStream.h"
#include "io/MRelativePath.h"
#include "io/MVariant.h"
#include "io/detail/NativePath.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <set>

using namespace EngineFiles;

namespace {

/// A regular file's kind in a listing: its size, modification time and mode.
std::string FileKind(long long size, long long time, unsigned mode)
{
    char text[80];
    std::snprintf(text, sizeof text, "f%lld:%lld:%o", size, time, mode);
    return text;
}

/// Every path below the folder with its kind ('d' folder, 'f' file of its size and time),
/// never following a link (a link counts as another kind).
bool ListTree(int folder, const std::string& prefix, std::map<std::string, std::string>& out, int depth)
{
    if (depth > 64)
        return false;
    std::vector<std::string> names;
    if (!ListNames(folder, names))
        return false;
    bool ok = true;
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        std::string path = prefix;
        path += name;
        if (S_ISDIR(info.st_mode)) {
            out.insert_or_assign(path, std::string(1, 'd'));
            const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                return false;
            std::string inner = path;
            inner += '/';
            ok = ListTree(child, inner, out, depth + 1) && ok;
            close(child);
        } else if (S_ISREG(info.st_mode)) {
            out.insert_or_assign(path, FileKind(info.st_size, info.st_mtim.tv_sec, info.st_mode & 07777));
        } else {
            out.insert_or_assign(path, std::string(1, '?'));
        }
    }
    return ok;
}

/// The size, time and mode of a file's kind in a listing; false for a folder or another kind.
bool ReadFileKind(const std::string& kind, long long& size, long long& time, unsigned& mode)
{
    return kind.size() > 1 && kind[0] == 'f' &&
           std::sscanf(kind.c_str() + 1, "%lld:%lld:%o", &size, &time, &mode) == 3;
}

/// True when the kind in a listing is a file of the size and mode (either < 0: any) with the
/// time set on it as the file system keeps it: one that keeps coarse times moves it.
bool IsFileOf(const std::string& kind, long long size, long long time, long long mode)
{
    long long sizeOnDisk = 0;
    long long timeOnDisk = 0;
    unsigned modeOnDisk = 0;
    return ReadFileKind(kind, sizeOnDisk, timeOnDisk, modeOnDisk) && (size < 0 || size == sizeOnDisk) &&
           (mode < 0 || mode == modeOnDisk) && SameFileTime(timeOnDisk, time);
}

/// True when the kind on disk is the one the archive gives (expected, as FileKind makes it).
bool IsKindOf(const std::string& present, const std::string& expected)
{
    long long size = 0;
    long long time = 0;
    unsigned mode = 0;
    return ReadFileKind(expected, size, time, mode) ? IsFileOf(present, size, time, mode)
                                                    : present == expected;
}

/// Unlinks the file (a folder when folder is set, only when empty) at the path below the
/// component; false when it stays.
bool RemoveBelow(int component, const std::string& path, bool folder, const MStringT<60>& componentPath)
{
    const std::vector<std::string> parts = MZipArchive::SplitPath(path);
    try {
        const int parent = MZipArchive::OpenFolders(component, parts, parts.size() - 1, false, componentPath);
        if (parent < 0)
            return false;
        const bool removed = unlinkat(parent, parts.back().c_str(), folder ? AT_REMOVEDIR : 0) == 0;
        const int error = errno; // the caller names the cause
        close(parent);
        errno = error;
        return removed;
    } catch (const MException&) {
        return false;
    }
}

/// Removes the files of earlier versions the entry lists (kFormerlyUnpacked) that are as those
/// versions left them and that the archive being installed (expected: its paths and kinds) does
/// not bring as files, then the folders that held them once empty, unless the archive brings
/// them or mayRemove refuses. A file changed since is the user's and stays. False when one that
/// was to go stays (a read-only folder): it is warned of, naming the file and the cause, and the
/// list must stay in the record so that a later run removes it; quiet keeps the warning off the
/// console.
bool RemoveFormerFiles(int component, const MStringT<60>& componentPath, MXmlItem& entry,
                       const std::map<std::string, std::string>& expected,
                       const std::function<bool(const MStringT<60>&)>& mayRemove, bool quiet)
{
    MXmlItem* former = entry.GetExistingSubItem(MInstallProcessing::kFormerlyUnpacked);
    if (former == nullptr)
        return true;
    bool removedAll = true;
    std::map<std::string, std::string> present;
    ListTree(component, "", present, 0);
    const auto [files, stamps] = ReadFormerFiles(entry);
    // The folders that held them; a run cut short may have left them empty.
    std::set<std::string> emptied;
    const auto holders = [&emptied](const std::string& path) {
        for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1))
            emptied.insert(path.substr(0, slash));
    };
    for (const auto& listed : files)
        holders(listed.first);
    for (const auto& [path, kind] : present) {
        if (kind[0] != 'f')
            continue;
        const auto brought = expected.find(path);
        if (brought != expected.end() && brought->second[0] == 'f')
            continue; // replaced by the archive's own
        const auto listed = files.find(path);
        const bool earlier =
            listed != files.end()
                ? IsFileOf(kind, listed->second.size, listed->second.stamp, -1)
                : std::any_of(stamps.begin(), stamps.end(),
                              [&onDisk = kind](long long stamp) { return IsFileOf(onDisk, -1, stamp, -1); });
        const MStringT<60> full =
            MPathFormat<0>::AppendPath(componentPath, NativePath::FromNative(path.c_str()));
        if (!earlier) {
            if (listed != files.end())
                WriteToLog(MStringT<60>("    Keeping file changed since its installation: ") << full);
            continue;
        }
        WriteToLog(MStringT<60>("    Deleting file of an earlier version ") << full);
        if (RemoveBelow(component, path, false, componentPath)) { // a failure leaves it, and its folders
            holders(path);
            continue;
        }
        const int error = errno;
        removedAll = false;
        const MStringT<60> warning =
            MStringT<60>::Format("Warning: The file {0} of an earlier version could not be removed: {1}")
                .arg(full)
                .arg(MStringT<60>(std::strerror(error)));
        WriteToLog(MStringT<60>("    ") << warning);
        if (!quiet)
            MConsoleStream().WriteLine(warning, 1);
    }
    // Deepest first; each goes only when empty.
    std::vector<std::string> ordered(emptied.begin(), emptied.end());
    std::sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& folder : ordered)
        if (expected.count(folder) == 0 &&
            mayRemove(MPathFormat<0>::AppendPath(componentPath, NativePath::FromNative(folder.c_str()))))
            RemoveBelow(component, folder, true, componentPath);
    return removedAll;
}

/// Logs why the component at path cannot be made and raises the support message with it.
[[noreturn]] void FailComponent(const MStringT<60>& path, const MException& error)
{
    WriteToLog(MStringT<60>("    ") << error.message);
    throw MException("",
                     MStringT<60>::Format("Error creating component {0}. Please contact our support. {1}")
                         .arg(path)
                         .arg(error.message),
                     0);
}

} // namespace

void MInstallProcessing::CheckArchive(MXmlItem& entry, const MStringT<60>& path)
{
    PendingFile file;
    file.CreateAnonymous(MFile::GetTemporaryFileName(0, ".zip"), path);
    MLargeResourceLibraryLoader& loader = OpenEntry(entry);
    for (;;) {
        const long long count = loader.GetStream().Read(Buffer.GetData(), kCopySize);
        if (count <= 0)
            break;
        file.Write(Buffer.GetData(), count);
    }
    try {
        const MZipArchive archive(file.GetDescriptor(), path);
    } catch (const MException& error) {
        FailComponent(path, error);
    }
}

void MInstallProcessing::UnpackComponent(Folder& folder, MXmlItem& entry, int archiveDescriptor,
                                         const MStringT<60>& componentName, const MDateTime& time)
{
    const MStringT<60> componentPath = MPathFormat<0>::AppendPath(folder.path, componentName);
    const MStringT<60> archivePath =
        MPathFormat<0>::AppendPath(folder.path, MStringT<60>("^") << componentName);
    CheckName(componentName);
    const time_t stamp = ToUnixSeconds(time);
    int temporaryFolder = -1;
    int component = -1;
    std::string temporary;
    // False while a file of an earlier version that had to go stays: its list stays recorded.
    bool settled = true;
    try {
        MZipArchive archive(archiveDescriptor, archivePath);
        const std::vector<MZipArchive::Member>& members = archive.GetMembers();

        // The record of what is the package's: an uninstallation removes these and no other file.
        entry.DeleteSubItems(kUnpacked);
        MXmlItem& unpacked = entry.AddSubItem(kUnpacked);
        std::map<std::string, std::string> expected;
        for (const MZipArchive::Member& member : members) {
            const std::vector<std::string> parts = MZipArchive::SplitPath(member.path);
            std::string prefix;
            for (size_t i = 0; i + 1 < parts.size(); ++i) {
                if (i > 0)
                    prefix += '/';
                prefix += parts[i];
                expected.insert_or_assign(prefix, std::string(1, 'd'));
            }
            if (member.folder) {
                expected.insert_or_assign(member.path, std::string(1, 'd'));
                continue;
            }
            expected.insert_or_assign(member.path, FileKind(static_cast<long long>(member.size),
                                                            static_cast<long long>(stamp), member.mode));
            MVariant value;
            value.SetString(NativePath::FromNative(member.path.c_str()));
            MXmlItem& listed = unpacked.AddSubItem("member");
            listed.SetAttribute("path", value);
            // Told from a copy the user changed since by its size as well as its time.
            MVariant size;
            size.SetString(MStringT<60>::Format("{0}").arg(static_cast<int64_t>(member.size)));
            listed.SetAttribute("size", size);
        }

        const auto mayRemove = [this](const MStringT<60>& path) { return MayRemoveFolder(path); };
        // Nothing to do when the folder already holds what the archive would give; whatever
        // else it holds is not the package's, but for the unchanged files of earlier versions.
        struct stat info;
        const std::string componentNative = Native(componentName);
        const bool exists =
            fstatat(folder.descriptor, componentNative.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && !S_ISDIR(info.st_mode))
            ThrowErrno("Could not create path \"{0}\".", componentPath);
        std::map<std::string, std::string> present;
        if (exists) {
            component = openat(folder.descriptor, componentNative.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (component < 0)
                ThrowErrno("Could not create path \"{0}\".", componentPath);
            ListTree(component, "", present, 0);
            const bool current = std::all_of(expected.begin(), expected.end(), [&present](const auto& item) {
                const auto found = present.find(item.first);
                return found != present.end() && IsKindOf(found->second, item.second);
            });
            if (current) {
                WriteToLog(MStringT<60>("    Component is up to date: ") << componentPath);
                settled =
                    RemoveFormerFiles(component, componentPath, entry, expected, mayRemove, QuietConsole);
                close(component);
                if (settled)
                    mSettledComponents.push_back(&entry);
                return;
            }
        }
        WriteToLog(
            MStringT<60>::Format("    Extracting file {0} into {1}").arg(archivePath).arg(componentPath));

        temporary = CreateTemporary(folder.descriptor, true, componentPath, &temporaryFolder);
        for (const MZipArchive::Member& member : members)
            archive.Extract(member, temporaryFolder, componentPath, stamp, Buffer.GetData(),
                            static_cast<size_t>(kCopySize));
        ++mWritten;
        if (!exists) {
            // A new folder appears whole; it and every folder in it are the package's.
            close(temporaryFolder);
            temporaryFolder = -1;
            if (folder.created != nullptr) {
                folder.created->Add(componentPath);
                for (const auto& [path, kind] : expected)
                    if (kind == "d")
                        folder.created->Add(
                            MPathFormat<0>::AppendPath(componentPath, NativePath::FromNative(path.c_str())));
            }
            Publish(folder, std::move(temporary), componentName, componentPath, true);
            temporary.clear();
        } else {
            // Into the user's folder file by file, once the bytes are on the disk; first out
            // of it what earlier versions brought and this one does not.
            if (syncfs(temporaryFolder) != 0)
                ThrowErrno("Could not write the file \"{0}\".", componentPath, 256);
            settled = RemoveFormerFiles(component, componentPath, entry, expected, mayRemove, QuietConsole);
            MoveUsersFilesAside(component, componentPath, entry, expected, present);
            for (const MZipArchive::Member& member : members) {
                mWorkMark.fetch_add(1, std::memory_order_relaxed);
                const std::vector<std::string> parts = MZipArchive::SplitPath(member.path);
                const size_t depth = member.folder ? parts.size() : parts.size() - 1;
                std::string relative;
                int target = dup(component);
                for (size_t i = 0; i < depth && target >= 0; ++i) {
                    relative += (i > 0 ? "/" : "") + parts[i];
                    struct stat present;
                    const bool made = fstatat(target, parts[i].c_str(), &present, AT_SYMLINK_NOFOLLOW) != 0;
                    const MStringT<60> path =
                        MPathFormat<0>::AppendPath(componentPath, NativePath::FromNative(relative.c_str()));
                    int next = -1;
                    try {
                        next = MTargetFolder::OpenChild(target, NativePath::FromNative(parts[i].c_str()),
                                                        true, path);
                    } catch (...) {
                        close(target);
                        throw;
                    }
                    close(target);
                    target = next;
                    if (made && folder.created != nullptr)
                        folder.created->Add(path);
                }
                if (target < 0)
                    ThrowErrno("Could not create path \"{0}\".", componentPath);
                if (!member.folder) {
                    int source = -1;
                    try {
                        source = MZipArchive::OpenFolders(temporaryFolder, parts, parts.size() - 1, false,
                                                          componentPath);
                    } catch (...) {
                        close(target);
                        throw;
                    }
                    const bool moved = source >= 0 && renameat(source, parts.back().c_str(), target,
                                                               parts.back().c_str()) == 0;
                    const int error = errno;
                    if (source >= 0)
                        close(source);
                    close(target);
                    errno = error;
                    if (!moved)
                        ThrowErrno("Could not rename file \"{0}\".",
                                   MPathFormat<0>::AppendPath(componentPath,
                                                              NativePath::FromNative(member.path.c_str())));
                } else {
                    close(target);
                }
            }
            close(temporaryFolder);
            temporaryFolder = -1;
            close(component);
            component = -1;
            MTargetFolder::DeleteChild(folder.descriptor, MStringT<60>(temporary.c_str()), componentPath);
            temporary.clear();
        }
        if (settled)
            mSettledComponents.push_back(&entry);
    } catch (const MException& error) {
        if (temporaryFolder >= 0)
            close(temporaryFolder);
        if (component >= 0)
            close(component);
        if (!temporary.empty()) {
            try {
                MTargetFolder::DeleteChild(folder.descriptor, MStringT<60>(temporary.c_str()), componentPath);
            } catch (const MException&) {
            }
        }
        FailComponent(componentPath, error);
    }
    WriteToLog("    Success");
}

void MInstallProcessing::MoveUsersFilesAside(int component, const MStringT<60>& componentPath,
                                             const MXmlItem& entry,
                                             const std::map<std::string, std::string>& expected,
                                             const std::map<std::string, std::string>& present)
{
    // Without a list of what earlier versions unpacked, nothing tells the user's files apart.
    if (entry.GetExistingSubItem(kFormerlyUnpacked) == nullptr)
        return;
    const auto [files, stamps] = ReadFormerFiles(entry);
    for (const auto& [path, kind] : expected) {
        const auto found = present.find(path);
        if (kind[0] != 'f' || found == present.end() || found->second[0] == 'd' ||
            IsKindOf(found->second, kind))
            continue;
        // Ours by the size and time an earlier version left it with, as its removal reads it.
        const auto listed = files.find(path);
        const bool earlier =
            listed != files.end()
                ? IsFileOf(found->second, listed->second.size, listed->second.stamp, -1)
                : std::any_of(stamps.begin(), stamps.end(), [&onDisk = found->second](long long stamp) {
                      return IsFileOf(onDisk, -1, stamp, -1);
                  });
        if (earlier)
            continue;
        const std::vector<std::string> parts = MZipArchive::SplitPath(path);
        const int parent = MZipArchive::OpenFolders(component, parts, parts.size() - 1, false, componentPath);
        if (parent < 0)
            continue;
        try {
            MoveAsideUsersFile(
                parent, parts.back(),
                MPathFormat<0>::AppendPath(componentPath, NativePath::FromNative(path.c_str())));
        } catch (...) {
            close(parent);
            throw;
        }
        close(parent);
    }
}

void MInstallProcessing::RemoveFormerFilesOf(Folder& folder, MXmlItem& entry,
                                             const MStringT<60>& componentName)
{
    // Only an entry the recorded version unpacked knows which files are its own: any other is
    // settled by its next installation.
    MXmlItem* unpacked = entry.GetExistingSubItem(kUnpacked);
    if (entry.GetExistingSubItem(kFormerlyUnpacked) == nullptr || unpacked == nullptr)
        return;
    const MStringT<60> componentPath = MPathFormat<0>::AppendPath(folder.path, componentName);
    WriteToLog(MStringT<60>("    Removing the files of earlier versions from ") << componentPath);
    // The recorded version's files, and the folders that hold them, stay.
    std::map<std::string, std::string> expected;
    MXmlItem::IteratorName members;
    for (members.Reset(*unpacked, "member"); ++members;) {
        const MStringT<60> path = members.GetCurrent()->GetAttribute("path", MStringT<60>());
        if (path.IsEmpty() || !MRelativePath::IsSafe(path))
            continue;
        const std::string native = Native(path);
        expected.insert_or_assign(native, std::string(1, 'f'));
        for (size_t slash = native.find('/'); slash != std::string::npos; slash = native.find('/', slash + 1))
            expected.insert_or_assign(native.substr(0, slash), std::string(1, 'd'));
    }
    int component = -1;
    bool reached = false;
    try {
        reached = folder.Open(false);
    } catch (const MException& error) {
        // A link or a file where a folder of the target was: what is behind it stays.
        WriteToLog(MStringT<60>("    Keeping ") << error.message);
        mUnsettledComponents.push_back(&entry);
        return;
    }
    if (reached)
        component = openat(folder.descriptor, Native(componentName).c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (component < 0) {
        // No folder: nothing of it is left here. Anything else there is not followed.
        struct stat info;
        if (reached &&
            fstatat(folder.descriptor, Native(componentName).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            WriteToLog(MStringT<60>("    Keeping ") << componentPath);
            mUnsettledComponents.push_back(&entry);
        } else {
            mSettledComponents.push_back(&entry);
        }
        return;
    }
    const bool settled = RemoveFormerFiles(
        component, componentPath, entry, expected,
        [this](const MStringT<60>& path) { return MayRemoveFolder(path); }, QuietConsole);
    close(component);
    (settled ? mSettledComponents : mUnsettledComponents).push_back(&entry);
}

bool MInstallProcessing::RemoveComponent(Folder& folder, MXmlItem& entry, const MStringT<60>& componentName)
{
    const MStringT<60> componentPath = MPathFormat<0>::AppendPath(folder.path, componentName);
    WriteToLog(MStringT<60>("    Deleting zipped folder ") << componentPath);
    if (!folder.Open(false))
        return true;
    const int component = openat(folder.descriptor, Native(componentName).c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (component < 0)
        return true; // missing, or not a folder
    // The unchanged files of earlier versions an update had still to remove.
    const bool settled = RemoveFormerFiles(
        component, componentPath, entry, {},
        [this](const MStringT<60>& path) { return MayRemoveFolder(path); }, QuietConsole);
    // The package's files: those recorded, else (an older record) those carrying the entry's time,
    // as the archive's members all did. The user's files stay, and with them their folders.
    std::vector<std::string> files;
    std::set<std::string> folders;
    MXmlItem* unpacked = entry.GetExistingSubItem(kUnpacked);
    std::map<std::string, std::string> present;
    ListTree(component, "", present, 0);
    if (unpacked != nullptr) {
        MXmlItem::IteratorName members;
        for (members.Reset(*unpacked, "member"); ++members;) {
            const MStringT<60> path = members.GetCurrent()->GetAttribute("path", MStringT<60>());
            if (MRelativePath::IsSafe(path) && !path.IsEmpty())
                files.push_back(Native(path));
        }
    } else {
        const MDateTime time = entry.HasAttribute("time")
                                   ? MDateTime::ParseString(entry.GetAttribute().GetString())
                                   : MDateTime();
        const long long stamp = static_cast<long long>(ToUnixSeconds(time));
        for (const auto& [path, kind] : present)
            if (IsFileOf(kind, -1, stamp, -1))
                files.push_back(path);
    }
    for (const auto& [path, kind] : present)
        if (kind == "d")
            folders.insert(path);
    for (const std::string& file : files) {
        const auto found = present.find(file);
        if (found == present.end() || found->second[0] != 'f')
            continue; // gone, or no longer a file
        const std::vector<std::string> parts = MZipArchive::SplitPath(file);
        try {
            const int parent =
                MZipArchive::OpenFolders(component, parts, parts.size() - 1, false, componentPath);
            if (parent >= 0) {
                unlinkat(parent, parts.back().c_str(), 0); // a failure leaves it, and its folders
                close(parent);
            }
        } catch (const MException&) {
        }
    }
    // Deepest first: a folder goes when empty and when the installation made it.
    std::vector<std::string> ordered(folders.begin(), folders.end());
    std::sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& inner : ordered) {
        const MStringT<60> path =
            MPathFormat<0>::AppendPath(componentPath, NativePath::FromNative(inner.c_str()));
        if (!MayRemoveFolder(path))
            continue;
        const std::vector<std::string> parts = MZipArchive::SplitPath(inner);
        try {
            const int parent =
                MZipArchive::OpenFolders(component, parts, parts.size() - 1, false, componentPath);
            if (parent >= 0) {
                unlinkat(parent, parts.back().c_str(), AT_REMOVEDIR); // only when empty
                close(parent);
            }
        } catch (const MException&) {
        }
    }
    close(component);
    RemoveFolder(folder, componentName, componentPath);
    return settled;
}
