#include "installer/engine/MZipArchive.h"

#include "installer/engine/detail/EngineFiles.h"
#include "io/detail/NativePath.h"

#include <map>
#include <zip.h>

using namespace EngineFiles;

namespace {

[[noreturn]] void Refuse(const MStringT<60>& reason)
{
    throw MException("", reason, 0);
}

} // namespace

MZipArchive::MZipArchive(int archiveDescriptor, const MStringT<60>& archivePath)
{
    const int descriptor = dup(archiveDescriptor);
    if (descriptor < 0 || lseek(descriptor, 0, SEEK_SET) != 0) {
        if (descriptor >= 0)
            close(descriptor);
        ThrowErrno("Could not read the file \"{0}\".", archivePath, 256);
    }
    int error = 0;
    mArchive = zip_fdopen(descriptor, ZIP_RDONLY, &error);
    if (mArchive == nullptr) {
        close(descriptor);
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const MStringT<60> text(zip_error_strerror(&reason));
        zip_error_fini(&reason);
        Refuse(text);
    }
    try {
        std::map<std::string, bool> seen;
        const zip_int64_t count = zip_get_num_entries(mArchive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t info;
            zip_stat_init(&info);
            if (zip_stat_index(mArchive, static_cast<zip_uint64_t>(i), 0, &info) != 0 || info.name == nullptr)
                Refuse(MStringT<60>(zip_strerror(mArchive)));
            std::string name = info.name;
            Member member;
            member.index = static_cast<zip_uint64_t>(i);
            member.folder = !name.empty() && name.back() == '/';
            while (!name.empty() && name.back() == '/')
                name.pop_back();
            const MStringT<60> text = NativePath::FromNative(name.c_str());
            if (!MRelativePath::IsSafe(text))
                Refuse(MStringT<60>::Format("Unsafe path \"{0}\" refused.").arg(text));
            zip_uint8_t system = 0;
            zip_uint32_t attributes = 0;
            if (zip_file_get_external_attributes(mArchive, member.index, 0, &system, &attributes) == 0 &&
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
            member.time = (info.valid & ZIP_STAT_MTIME) != 0 ? info.mtime : 0;
            auto [place, added] = seen.emplace(name, member.folder);
            if (!added && !(place->second && member.folder))
                Refuse(MStringT<60>::Format("Member \"{0}\" is given twice.").arg(text));
            mMembers.push_back(member);
        }
    } catch (...) {
        zip_discard(mArchive);
        throw;
    }
}

MZipArchive::~MZipArchive()
{
    zip_discard(mArchive);
}

std::vector<std::string> MZipArchive::SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    return parts;
}

int MZipArchive::OpenFolders(int root, const std::vector<std::string>& parts, size_t count, bool create,
                             const MStringT<60>& where)
{
    int current = dup(root);
    // Out of descriptors: the system's cause, not a later call's on a descriptor of -1.
    if (current < 0)
        ThrowErrno("Could not create path \"{0}\".", where);
    for (size_t i = 0; i < count && current >= 0; ++i) {
        int next = -1;
        try {
            next = MTargetFolder::OpenChild(current, NativePath::FromNative(parts[i].c_str()), create, where);
        } catch (...) {
            close(current);
            throw;
        }
        close(current);
        current = next;
    }
    return current;
}

void MZipArchive::Extract(const Member& member, int root, const MStringT<60>& where, time_t stamp,
                          void* buffer, size_t bufferSize)
{
    const std::vector<std::string> parts = SplitPath(member.path);
    if (member.folder) {
        close(OpenFolders(root, parts, parts.size(), true, where));
        return;
    }
    const int parent = OpenFolders(root, parts, parts.size() - 1, true, where);
    const int output =
        openat(parent, parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(parent);
    if (output < 0)
        ThrowErrno("File \"{0}\" could not be created.", NativePath::FromNative(member.path.c_str()), 257);
    zip_file_t* input = zip_fopen_index(mArchive, member.index, 0);
    zip_uint64_t written = 0;
    bool ok = input != nullptr;
    while (ok) {
        const zip_int64_t count = zip_fread(input, buffer, bufferSize);
        if (count < 0)
            ok = false;
        if (count <= 0)
            break;
        const char* bytes = static_cast<const char*>(buffer);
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
    const MStringT<60> reason =
        input != nullptr ? MStringT<60>(zip_file_strerror(input)) : MStringT<60>(zip_strerror(mArchive));
    if (input != nullptr)
        zip_fclose(input);
    const timespec times[2] = {{0, UTIME_NOW}, {stamp, 0}};
    if (ok && written == member.size)
        ok = fchmod(output, member.mode) == 0 && futimens(output, times) == 0;
    close(output);
    if (!ok || written != member.size)
        Refuse(MStringT<60>::Format("Member \"{0}\" could not be unpacked: {1}")
                   .arg(NativePath::FromNative(member.path.c_str()))
                   .arg(reason));
}
