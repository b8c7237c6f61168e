// Zipped folders ("^" entries), unpacked in-process beside their place and swapped in whole.
#include "installer/catalogue/MProgramLog.h"
#include "installer/engine/MInstallProcessing.h"
#include "installer/engine/MZipArchive.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MFile.h"
#include "xml/MLargeResourceLibraryLoader.h"

#include <cstdio>
#include <dirent.h>
#include <map>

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
    const int listing = dup(folder);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0)
            close(listing);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(entries))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(entries);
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

void MInstallProcessing::UnpackComponent(Folder& folder, int archiveDescriptor,
                                         const MStringT<60>& componentName, const MDateTime& time)
{
    const MStringT<60> componentPath = MPathFormat<0>::AppendPath(folder.path, componentName);
    const MStringT<60> archivePath =
        MPathFormat<0>::AppendPath(folder.path, MStringT<60>("^") << componentName);
    CheckName(componentName);
    const time_t stamp = ToUnixSeconds(time);
    int temporaryFolder = -1;
    std::string temporary;
    try {
        MZipArchive archive(archiveDescriptor, archivePath);
        const std::vector<MZipArchive::Member>& members = archive.GetMembers();

        // Nothing to do when the folder already holds exactly what the archive would give.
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
            expected.insert_or_assign(member.path,
                                      member.folder ? std::string(1, 'd')
                                                    : FileKind(static_cast<long long>(member.size),
                                                               static_cast<long long>(stamp), member.mode));
        }
        struct stat info;
        const std::string componentNative = Native(componentName);
        const bool exists =
            fstatat(folder.descriptor, componentNative.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && S_ISDIR(info.st_mode)) {
            std::map<std::string, std::string> present;
            const int current = openat(folder.descriptor, componentNative.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool listed = current >= 0 && ListTree(current, "", present, 0);
            if (current >= 0)
                close(current);
            if (listed && present == expected) {
                WriteToLog(MStringT<60>("    Component is up to date: ") << componentPath);
                return;
            }
        }
        if (exists)
            WriteToLog(MStringT<60>("    Deleting existing component ") << componentPath);
        WriteToLog(
            MStringT<60>::Format("    Extracting file {0} into {1}").arg(archivePath).arg(componentPath));

        temporary = CreateTemporary(folder.descriptor, true, componentPath, &temporaryFolder);
        for (const MZipArchive::Member& member : members)
            archive.Extract(member, temporaryFolder, componentPath, stamp, Buffer.GetData(),
                            static_cast<size_t>(kCopySize));
        close(temporaryFolder);
        temporaryFolder = -1;
        ++mWritten;
        Publish(folder, std::move(temporary), componentName, componentPath, true);
        temporary.clear();
    } catch (const MException& error) {
        if (temporaryFolder >= 0)
            close(temporaryFolder);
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
