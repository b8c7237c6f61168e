// Zipped folders ("^" entries), unpacked in-process beside their place and swapped in whole.
#include "installer/catalogue/MProgramLog.h"
#include "installer/engine/MInstallProcessing.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MFile.h"
#include "kernel/MBuffer.h"
#include "xml/MLargeResourceLibraryLoader.h"

#include <cstdio>
#include <dirent.h>
#include <map>
#include <memory>
#include <zip.h>

using namespace EngineFiles;

namespace {

MStringT<60> FromUtf8(const char* bytes)
{
    MStringT<60> text;
    const size_t count = std::strlen(bytes);
    if (count == 0)
        return text;
    MBuffer buffer;
    buffer.Attach(const_cast<char*>(bytes), static_cast<long long>(count));
    text.SetUTF8(buffer);
    return text;
}

[[noreturn]] void Refuse(const MStringT<60>& reason)
{
    throw MException("", reason, 0);
}

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

/// One member of the archive, checked.
struct Member
{
    zip_uint64_t index = 0;
    std::string path; // relative, no trailing "/"
    bool folder = false;
    zip_uint64_t size = 0;
    mode_t mode = 0644;
};

/// Reads the members; refuses the archive for any name that would leave the folder, any link
/// or special file, and any name given twice.
std::vector<Member> ReadMembers(zip_t* archive)
{
    std::vector<Member> members;
    std::map<std::string, bool> seen;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info) != 0 || info.name == nullptr)
            Refuse(MStringT<60>(zip_strerror(archive)));
        std::string name = info.name;
        Member member;
        member.index = static_cast<zip_uint64_t>(i);
        member.folder = !name.empty() && name.back() == '/';
        while (!name.empty() && name.back() == '/')
            name.pop_back();
        const MStringT<60> text = FromUtf8(name.c_str());
        if (!MRelativePath::IsSafe(text))
            Refuse(MStringT<60>::Format("Unsafe path \"{0}\" refused.").arg(text));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, member.index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            const mode_t type = mode & S_IFMT;
            if (type == S_IFLNK)
                Refuse(MStringT<60>::Format("Link \"{0}\" refused.").arg(text));
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                Refuse(MStringT<60>::Format("Special file \"{0}\" refused.").arg(text));
            if (type == S_IFDIR)
                member.folder = true;
            if ((mode & 0111) != 0)
                member.mode = 0755;
        }
        member.path = name;
        member.size = info.size;
        auto [place, added] = seen.emplace(name, member.folder);
        if (!added && !(place->second && member.folder))
            Refuse(MStringT<60>::Format("Member \"{0}\" is given twice.").arg(text));
        members.push_back(member);
    }
    return members;
}

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    return parts;
}

/// Opens (creating) the folder of the first count parts below root; never follows a link.
int OpenFolders(int root, const std::vector<std::string>& parts, size_t count, bool create,
                const MStringT<60>& where)
{
    int current = dup(root);
    for (size_t i = 0; i < count && current >= 0; ++i) {
        int next = -1;
        try {
            next = MTargetFolder::OpenChild(current, FromUtf8(parts[i].c_str()), create, where);
        } catch (...) {
            close(current);
            throw;
        }
        close(current);
        current = next;
    }
    return current;
}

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

/// The archive read from the descriptor's start; refuses one that cannot be opened.
std::unique_ptr<zip_t, ZipCloser> OpenArchive(int archiveDescriptor, const MStringT<60>& archivePath)
{
    const int descriptor = dup(archiveDescriptor);
    if (descriptor < 0 || lseek(descriptor, 0, SEEK_SET) != 0)
        ThrowErrno("Could not read the file \"{0}\".", archivePath, 256);
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_fdopen(descriptor, ZIP_RDONLY, &error));
    if (!archive) {
        close(descriptor);
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const MStringT<60> text(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        Refuse(text);
    }
    return archive;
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
        static_cast<void>(ReadMembers(OpenArchive(file.GetDescriptor(), path).get()));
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
        const std::unique_ptr<zip_t, ZipCloser> archive = OpenArchive(archiveDescriptor, archivePath);
        const std::vector<Member> members = ReadMembers(archive.get());

        // Nothing to do when the folder already holds exactly what the archive would give.
        std::map<std::string, std::string> expected;
        for (const Member& member : members) {
            const std::vector<std::string> parts = SplitPath(member.path);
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
        for (const Member& member : members) {
            const std::vector<std::string> parts = SplitPath(member.path);
            if (member.folder) {
                close(OpenFolders(temporaryFolder, parts, parts.size(), true, componentPath));
                continue;
            }
            const int parent = OpenFolders(temporaryFolder, parts, parts.size() - 1, true, componentPath);
            const int output = openat(parent, parts.back().c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            close(parent);
            if (output < 0)
                ThrowErrno("File \"{0}\" could not be created.", FromUtf8(member.path.c_str()), 257);
            zip_file_t* input = zip_fopen_index(archive.get(), member.index, 0);
            zip_uint64_t written = 0;
            bool ok = input != nullptr;
            while (ok) {
                const zip_int64_t count = zip_fread(input, Buffer.GetData(), kCopySize);
                if (count < 0)
                    ok = false;
                if (count <= 0)
                    break;
                const char* bytes = reinterpret_cast<const char*>(Buffer.GetData());
                for (zip_int64_t left = count; left > 0;) {
                    const ssize_t done = ::write(output, bytes, static_cast<size_t>(left));
                    if (done < 0 && errno == EINTR)
                        continue;
                    if (done <= 0) {
                        ok = false;
                        break;
                    }
                    bytes += done;
                    left -= done;
                }
                written += static_cast<zip_uint64_t>(count);
            }
            const MStringT<60> reason = input != nullptr ? MStringT<60>(zip_file_strerror(input))
                                                         : MStringT<60>(zip_strerror(archive.get()));
            if (input != nullptr)
                zip_fclose(input);
            const timespec times[2] = {{0, UTIME_NOW}, {stamp, 0}};
            if (ok && written == member.size)
                ok = fchmod(output, member.mode) == 0 && futimens(output, times) == 0;
            close(output);
            if (!ok || written != member.size)
                Refuse(MStringT<60>::Format("Member \"{0}\" could not be unpacked: {1}")
                           .arg(FromUtf8(member.path.c_str()))
                           .arg(reason));
        }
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
