#pragma once
// The engine's file work below a target folder: open folders reached without following links,
// files written beside their name and renamed in, entry names and times. Included by the
// engine's .cpp files only.
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MInstallProcessing.h"
#include "installer/engine/detail/FileDigest.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MTargetFolder.h"
#include "kernel/MDateTime.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace EngineFiles {

/// The copy buffer's size and the piece read at a time. Small enough to stay in the
/// processor's cache between the decompressor and write(): here a write of 1 MiB pieces
/// costs the system eight times the time of the same bytes in pieces of 128 KiB.
constexpr long long kCopySize = 131072;
/// Folder attempts (creation) before the entry goes on, 100 ms apart.
constexpr int kFolderAttempts = 10;
/// The code of the MException MoveBundleAside raises when another file system's bundle was
/// copied aside whole but could not all be removed from its place.
constexpr int kBundlePartlyMoved = 4011;

inline std::string Native(const MStringT<60>& text)
{
    return text.GetSTDString();
}

/// The entry's name in its folder: "name", else the last part of "path".
inline MStringT<60> GetEntryName(const MXmlItem& entry)
{
    MStringT<60> name = entry.GetExistingAttribute("name").GetString();
    if (name.IsEmpty())
        name = MPathFormat<0>::ExtractFileName(entry.GetExistingAttribute("path").GetString());
    return name;
}

/// Calls visit(entry, isFile) for every file and folder entry right below container, in order;
/// other items are passed over.
template <class Visit>
void ForEachEntry(MXmlItem& container, const Visit& visit)
{
    MXmlItem::Iterator children;
    for (children.Reset(container, 1); ++children;) {
        MXmlItem& entry = *children.GetCurrent();
        const bool isFile = entry.HasName("file");
        if (isFile || entry.HasName("dir"))
            visit(entry, isFile);
    }
}

/// True when a folder's name holds a dot: a bundle, which a flattening walk keeps whole.
inline bool ContainsDot(const MStringT<60>& name)
{
    return name.SearchCST(".", 0) >= 0;
}

/// The attribute of a record's target that keeps whether a flattening package ("ignoresubdirs")
/// was flattened into it.
constexpr char kFlattened[] = "flattened";

/// True when a flattening package is flattened into a new placement at path. The dot rule is for
/// bundles: only the target folder's own name decides (a bundle keeps its folders), never the
/// folders above it, so a home such as "/home/j.smith" gets the layout "/home/jsmith" gets.
inline bool FlattensInto(const MStringT<60>& path)
{
    int end = path.GetLength();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    int start = end;
    while (start > 0 && path[start - 1] != u'/')
        --start;
    return !ContainsDot(path.GetSubString(start, end - start));
}

/// True when the recorded target (or earlier folder) at path was flattened into, as its record
/// keeps it; a record written before that was kept was placed by the older rule (no dot anywhere
/// in the path), and is walked as it was placed.
inline bool IsFlattenedTarget(const MXmlItem& target, const MStringT<60>& path)
{
    if (!CatalogueAttributes::GetFlag(target, "ignoresubdirs"))
        return false;
    if (target.HasAttribute(kFlattened))
        return CatalogueAttributes::GetFlag(target, kFlattened) != 0;
    return path.SearchCST(".", 0) < 0;
}

/// Raises the unsafe-path error unless the name is one safe component.
inline void CheckName(const MStringT<60>& name)
{
    MRelativePath::CheckName(name);
}

/// True when the path is the folder or lies below it (both normal, without a trailing "/").
inline bool IsSameOrBelow(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

/// Seconds since 1970 of a date read as UTC, as file dates are.
inline time_t ToUnixSeconds(const MDateTime& time)
{
    return static_cast<time_t>(time.DateTimeToSeconds() - MDateTime::kUnixEpochSeconds);
}

/// True when a file's time on disk is the time set on it as the file system keeps it: one that
/// keeps coarse times (FAT's steps of 2 s) moves it by up to a second.
inline bool SameFileTime(long long onDisk, long long set)
{
    return onDisk - set <= 1 && set - onDisk <= 1;
}

/// The seconds a zipped folder's entry stamps its files with (its "time", else 1980); false for
/// a time that cannot be read.
inline bool GetEntryStamp(const MXmlItem& entry, long long& stamp)
{
    try {
        const MDateTime time = entry.HasAttribute("time")
                                   ? MDateTime::ParseString(entry.GetAttribute().GetString())
                                   : MDateTime();
        stamp = static_cast<long long>(ToUnixSeconds(time));
        return true;
    } catch (const MException&) {
        return false;
    }
}

/// The entry's name with a copy target's extension mapping.
inline MStringT<60> MapName(const MXmlItem& entry, const MStringList& sources, const MStringList& targets)
{
    MStringT<60> name = GetEntryName(entry);
    if (sources.GetCount() > 0) {
        const MStringT<60> extension = MPathFormat<0>::ExtractExtension(name);
        for (int i = 0; i < sources.GetCount() && i < targets.GetCount(); ++i) {
            if (CatalogueAttributes::EqualsFolded(extension, sources[i])) {
                name = MPathFormat<0>::ChangeExtension(name, targets[i]);
                break;
            }
        }
    }
    return name;
}

/// The entry's name with the copy target's extension mapping.
inline MStringT<60> GetMappedName(const MXmlItem& entry, const MInstallProcessing::ProcessingParams& params)
{
    return MapName(entry, params.ExtensionSources, params.ExtensionTargets);
}

/// The child entry of container (a file or folder entry) whose mapped name is name, or null.
inline MXmlItem* FindChildEntry(const MXmlItem& container, const std::string& name,
                                const MInstallProcessing::ProcessingParams& params)
{
    MXmlItem* found = nullptr;
    ForEachEntry(const_cast<MXmlItem&>(container), [&](MXmlItem& entry, bool) {
        try {
            if (found == nullptr && Native(GetMappedName(entry, params)) == name)
                found = &entry;
        } catch (const MException&) {
            // an entry without a name names nothing
        }
    });
    return found;
}

/// The regular file name in folder opened to read without following a link, or -1.
inline int OpenRegular(int folder, const std::string& name)
{
    const int descriptor = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (descriptor >= 0 && (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

/// The status of name in the open folder, a link not followed; false when there is none (or
/// no folder, -1).
inline bool Stat(int folder, const MStringT<60>& name, struct stat& info)
{
    return folder >= 0 && fstatat(folder, Native(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

/// True when the status is that of a regular file with the size and time the file entry
/// records (each checked when recorded): the file the package placed.
inline bool MatchesEntry(const MXmlItem& entry, const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return false;
    if (entry.HasAttribute("filesize") &&
        entry.GetAttribute().GetString().GetInt64(10, nullptr) != static_cast<int64_t>(info.st_size))
        return false;
    try {
        return !entry.HasAttribute("time") ||
               SameFileTime(info.st_mtim.tv_sec,
                            ToUnixSeconds(MDateTime::ParseString(entry.GetAttribute().GetString())));
    } catch (const MException&) {
        return false; // a time that cannot be read shows nothing
    }
}

/// What a record's file entry proves of a file on disk.
enum class RecordProof
{
    Ours,     ///< the bytes the entry's installation placed
    NotOurs,  ///< not those bytes, or the entry placed none
    NoDigest, ///< recorded before digests were: the older proofs tell
};

/// What the file entry proves of the file at name in the open folder (info its status, a link
/// not followed): with a digest, a regular file of the entry's size whose bytes have it is ours,
/// whatever its time (an edit that kept the size and time is the user's); with an empty one, a
/// regular file of the entry's size and time (what a run cut short placed before its record got
/// the digest).
inline RecordProof ProveByRecord(const MXmlItem& entry, int folder, const std::string& name,
                                 const struct stat& info)
{
    if (!entry.HasAttribute(MInstallProcessing::kDigest))
        return RecordProof::NoDigest;
    const std::string digest = entry.GetAttribute().GetString().GetSTDString();
    if (digest.empty())
        return MatchesEntry(entry, info) && entry.HasAttribute("filesize") && entry.HasAttribute("time")
                   ? RecordProof::Ours
                   : RecordProof::NotOurs;
    if (!S_ISREG(info.st_mode) || !entry.HasAttribute("filesize") ||
        entry.GetAttribute().GetString().GetInt64(10, nullptr) != static_cast<int64_t>(info.st_size))
        return RecordProof::NotOurs;
    const int file = OpenRegular(folder, name);
    if (file < 0)
        return RecordProof::NotOurs;
    const bool same = FileDigest::OfFile(file) == digest;
    close(file);
    return same ? RecordProof::Ours : RecordProof::NotOurs;
}

/// The names in the open folder (kept open; "." and ".." left out) in names; false when it
/// cannot be read, errno saying why.
inline bool ListNames(int folder, std::vector<std::string>& names)
{
    names.clear();
    const int listing = dup(folder);
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        const int error = errno;
        if (listing >= 0)
            close(listing);
        errno = error;
        return false;
    }
    // The copy shares its position with the folder's descriptor: a listing before left it at the end.
    rewinddir(entries);
    while (const dirent* entry = readdir(entries))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(entries);
    return true;
}

/// A free name in the open folder for the user's file name that the new version's file of the
/// same name takes the place of: "new (the user's).png", then with a number.
inline std::string GetAsideName(int folder, const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int number = 1;; ++number) {
        std::string aside = stem;
        aside += " (the user's";
        if (number > 1) {
            aside += ' ';
            aside += std::to_string(number);
        }
        aside += ")";
        aside += extension;
        struct stat info;
        if (fstatat(folder, aside.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return aside;
    }
}

/// The warning naming the user's file moved aside (to aside) for the new version's file.
inline MStringT<60> FormatMovedAside(const MStringT<60>& file, const MStringT<60>& aside)
{
    return MStringT<60>::Format("Warning: Moved \"{0}\" to \"{1}\": no installation of ours placed it "
                                "(the user's file?), and the new version places a file of that name.")
        .arg(file)
        .arg(aside);
}

/// Puts a folder entry on the walk's chain for as long as it lives.
class ChainStep
{
public:
    ChainStep(std::vector<MXmlItem*>& chain, MXmlItem& entry) : mChain(chain) { mChain.push_back(&entry); }
    ChainStep(const ChainStep&) = delete;
    ChainStep& operator=(const ChainStep&) = delete;
    ~ChainStep() { mChain.pop_back(); }

private:
    std::vector<MXmlItem*>& mChain;
};

/// One file an earlier version's archive unpacked: its stamp and size (-1 when not recorded).
struct FormerFile
{
    MStringT<60> path;
    long long stamp = 0;
    long long size = -1;
};

/// The files of earlier versions a zipped folder's entry lists (MInstallProcessing::
/// kFormerlyUnpacked): the listed files by native path (safe relative paths only), and the
/// stamps every file of an earlier version that left no list carries.
struct FormerFiles
{
    std::map<std::string, FormerFile> files;
    std::set<long long> stamps;
};

/// A whole number attribute of item; -1 when it has none.
inline long long ReadCount(MXmlItem& item, const MStringAndHashT<24>& name)
{
    return item.HasAttribute(name) ? item.GetAttribute().GetString().GetInt64(10, nullptr) : -1LL;
}

inline FormerFiles ReadFormerFiles(const MXmlItem& entry)
{
    FormerFiles former;
    MXmlItem* list = entry.GetExistingSubItem(MInstallProcessing::kFormerlyUnpacked);
    if (list == nullptr)
        return former;
    MXmlItem::Iterator children;
    for (children.Reset(*list, 1); ++children;) {
        MXmlItem& child = *children.GetCurrent();
        const long long stamp = ReadCount(child, "stamp");
        if (child.HasName("stamped")) {
            former.stamps.insert(stamp);
        } else if (child.HasName("member")) {
            FormerFile file{child.GetAttribute("path", MStringT<60>()), stamp, ReadCount(child, "size")};
            if (!file.path.IsEmpty() && MRelativePath::IsSafe(file.path))
                former.files.insert_or_assign(Native(file.path), file);
        }
    }
    return former;
}

/// Programs get 0755, everything else 0644: told by the first bytes (ELF, a script, Mach-O).
inline mode_t ModeForContent(const unsigned char* head, long long count)
{
    if (count >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return 0755;
    if (count >= 2 && head[0] == '#' && head[1] == '!')
        return 0755;
    if (count >= 4) {
        const uint32_t magic = static_cast<uint32_t>(head[0]) << 24 | static_cast<uint32_t>(head[1]) << 16 |
                               static_cast<uint32_t>(head[2]) << 8 | head[3];
        if (magic == 0xFEEDFACEu || magic == 0xFEEDFACFu || magic == 0xCEFAEDFEu || magic == 0xCFFAEDFEu ||
            magic == 0xCAFEBABEu)
            return 0755;
    }
    return 0644;
}

[[noreturn]] inline void ThrowErrno(const char* format, const MStringT<60>& path, int code = 0)
{
    const MStringT<60> reason(std::strerror(errno));
    throw MException("", MStringT<60>(MStringFormatter(format).arg(path)) << MStringT<60>(" ") << reason,
                     code);
}

/// A new temporary name in the folder (exclusive, never following a link): a file, or a
/// folder when folder is set. Returns the name; raises "Could not create path".
inline std::string CreateTemporary(int parent, bool folder, const MStringT<60>& where, int* descriptor)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = MTargetFolder::GetTemporaryName();
        if (folder) {
            if (mkdirat(parent, name.c_str(), 0755) == 0) {
                if (descriptor != nullptr) {
                    *descriptor =
                        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (*descriptor < 0)
                        ThrowErrno("Could not create path \"{0}\".", where);
                }
                return name;
            }
        } else {
            const int fd =
                openat(parent, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                *descriptor = fd;
                return name;
            }
        }
        if (errno != EEXIST)
            break;
    }
    ThrowErrno("File \"{0}\" could not be created.", where, 257);
}

/// An open folder's descriptor, shared by the walk and the renames waiting for it.
class Handle
{
public:
    explicit Handle(int descriptor) : mDescriptor(descriptor) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
    }
    int Get() const { return mDescriptor; }

private:
    int mDescriptor;
};
using HandlePtr = std::shared_ptr<Handle>;

/// A file written under a temporary name beside its place, with its time and mode set; it
/// is renamed in later (Release hands the name on) or dropped.
class PendingFile
{
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() { Discard(); }

    void Create(int folder, const MStringT<60>& path)
    {
        mFolder = folder;
        mPath = path;
        mName = CreateTemporary(folder, false, path, &mDescriptor);
    }
    /// A file without a name: the private temporary file, unlinked once open.
    void CreateAnonymous(const MStringT<60>& temporaryPath, const MStringT<60>& path)
    {
        mPath = path;
        const std::string native = Native(temporaryPath);
        mDescriptor = open(native.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        unlink(native.c_str());
        if (mDescriptor < 0)
            ThrowErrno("File \"{0}\" could not be created.", path, 257);
    }
    int GetDescriptor() const { return mDescriptor; }

    void Write(const void* data, long long count)
    {
        const char* bytes = static_cast<const char*>(data);
        while (count > 0) {
            const ssize_t written = ::write(mDescriptor, bytes, static_cast<size_t>(count));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                ThrowErrno("Could not write the file \"{0}\".", mPath, 256);
            bytes += written;
            count -= written;
            mWritten += written;
        }
        // Hands what is written to the disk as it comes, so the sync before the rename finds
        // little left to write instead of the whole file. Only a hint: the sync decides.
        if (!mName.empty() && mWritten - mHandedOver >= kHandOverSize) {
            sync_file_range(mDescriptor, mHandedOver, mWritten - mHandedOver, SYNC_FILE_RANGE_WRITE);
            mHandedOver = mWritten;
        }
    }

    /// Mode and modification time (UTC seconds).
    void Finish(mode_t mode, time_t modification)
    {
        const timespec times[2] = {{0, UTIME_NOW}, {modification, 0}};
        if (fchmod(mDescriptor, mode) != 0)
            ThrowErrno("Cannot change file attributes for \"{0}\".", mPath);
        if (futimens(mDescriptor, times) != 0)
            ThrowErrno("Cannot change file time for \"{0}\".", mPath);
    }

    /// Renames the file over name now (a file or link there is replaced, never followed).
    void Commit(const MStringT<60>& name)
    {
        if (renameat(mFolder, Release().c_str(), mFolder, Native(name).c_str()) != 0) {
            const int error = errno;
            unlinkat(mFolder, mName.c_str(), 0);
            errno = error;
            ThrowErrno("Could not rename file \"{0}\".", mPath);
        }
        mName.clear();
    }

    /// Closes the file and gives up its temporary name to the caller.
    std::string Release()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
        mDescriptor = -1;
        std::string name = mName;
        mName.clear();
        return name;
    }

    void Discard()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
        mDescriptor = -1;
        if (!mName.empty())
            unlinkat(mFolder, mName.c_str(), 0);
        mName.clear();
    }

private:
    static constexpr long long kHandOverSize = 8 << 20;

    int mFolder = -1;
    int mDescriptor = -1;
    long long mWritten = 0;
    long long mHandedOver = 0;
    std::string mName;
    MStringT<60> mPath;
};

/// Renames waiting for the bytes they publish to reach the disk: files and folders written
/// under temporary names in folders that existed, renamed in together after one sync. A kill
/// before the renames leaves every old version; each rename swaps one name whole.
class CommitBatch
{
public:
    /// Past this many renames, or folders held open, the batch is committed.
    static constexpr size_t kMaxItems = 8192;
    static constexpr size_t kMaxFolders = 256;

    CommitBatch() = default;
    CommitBatch(const CommitBatch&) = delete;
    CommitBatch& operator=(const CommitBatch&) = delete;
    ~CommitBatch() { Discard(); }

    /// A file at temporary to take name's place; a folder (folder set) swaps whole, the old
    /// one then removed.
    void Add(const HandlePtr& parent, std::string temporary, const MStringT<60>& name,
             const MStringT<60>& path, bool folder)
    {
        if (mItems.empty() || mItems.back().parent != parent)
            ++mFolders;
        mItems.push_back(Item{parent, std::move(temporary), Native(name), path, folder});
    }
    bool IsFull() const { return mItems.size() >= kMaxItems || mFolders >= kMaxFolders; }
    bool IsEmpty() const { return mItems.empty(); }

    /// One sync, then the renames in order; every rename is tried, the first failure thrown.
    void Commit();
    /// Drops the waiting files and folders.
    void Discard();

private:
    struct Item
    {
        HandlePtr parent;
        std::string temporary;
        std::string name;
        MStringT<60> path;
        bool folder;
    };
    std::vector<Item> mItems;
    size_t mFolders = 0;
};

/// Renames the finished folder at temporary into the place name of the open folder parent:
/// exchanged with an old one (which then goes), or into a free place.
void SwapIn(int parent, const std::string& temporary, const std::string& name, const MStringT<60>& path);

} // namespace EngineFiles

/// An open folder of the walk, opened when first needed from its parent's descriptor without
/// following links, and made only when something is written into it. The top of a chain has no
/// parent: it is the install folder at path (a link there is followed). A folder being built
/// beside its place is fresh: its path is the place it will have, real the place it has now.
/// The folders a walk makes are added to created, which every child shares with its parent.
struct MInstallProcessing::Folder
{
    Folder* parent = nullptr;
    MStringT<60> name;
    MStringT<60> path;
    MStringT<60> real;
    int descriptor = -1;
    bool fresh = false;
    bool swept = false;
    MStringList* created = nullptr;
    EngineFiles::HandlePtr handle;

    Folder() = default;
    Folder(Folder& parentFolder, const MStringT<60>& childName)
        : parent(&parentFolder), name(childName),
          path(MPathFormat<0>::AppendPath(parentFolder.path, childName)),
          real(MPathFormat<0>::AppendPath(parentFolder.real, childName)), fresh(parentFolder.fresh),
          created(parentFolder.created)
    {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        if (descriptor >= 0)
            close(descriptor);
    }

    /// True when open; create makes the missing folders (mode 0755).
    bool Open(bool create)
    {
        if (descriptor >= 0)
            return true;
        if (parent == nullptr)
            return OpenTop(create);
        if (!parent->Open(create))
            return false;
        struct stat info;
        const bool existed =
            fstatat(parent->descriptor, EngineFiles::Native(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        descriptor = MTargetFolder::OpenChild(parent->descriptor, name, create, path);
        if (descriptor >= 0 && !existed && created != nullptr)
            created->Add(path);
        return descriptor >= 0;
    }
    /// The open descriptor as a handle renames may keep after the walk has left the folder.
    EngineFiles::HandlePtr GetHandle()
    {
        if (!handle) {
            const int copy = dup(descriptor);
            if (copy < 0)
                EngineFiles::ThrowErrno("Could not open folder \"{0}\".", path);
            handle = std::make_shared<EngineFiles::Handle>(copy);
        }
        return handle;
    }

private:
    bool OpenTop(bool create)
    {
        if (path.IsEmpty() || (!create && !MFile::IsDirectory(path)))
            return false;
        const MTargetFolder top(path); // made when missing
        descriptor = dup(top.GetDescriptor());
        if (descriptor < 0)
            EngineFiles::ThrowErrno("Could not open folder \"{0}\".", path);
        return true;
    }
};

struct MInstallProcessing::Batch : EngineFiles::CommitBatch
{};
