// MFile: the folder iterator and listings.
#include "io/MFile.h"
#include "io/MFileDescriptor.h"
#include "io/MFileFilterBase.h"
#include "io/MPathFormat.h"
#include "io/detail/NativePath.h"
#include "io/detail/SystemRoot.h"
#include "io/detail/VolumeFolders.h"
#include "kernel/MException.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace {

using Text = MStringT<60>;

constexpr int kModeOrdinary = 0;
constexpr int kModeUsers = 1;
constexpr int kModeRoot = 2;
constexpr int kModeUsersEmpty = 3;
constexpr int kRootEntryCount = 9;

bool SameListingName(const Text& a, const Text& b)
{
    return a.GetLength() == b.GetLength() && Text::CompareStrings(a, 0, b, 0, 2147483647) == 0;
}

bool IsVolumesFolder(const Text& normalised)
{
    return SameListingName(normalised, VolumeFolders::kVirtualName);
}

// Special entries carry full paths, which no prefix or parent folder is put in front of.
bool IsAbsolute(const Text& text)
{
    return !text.IsEmpty() && text[0] == u'/';
}

// The nine entries that "/" shows: the top folders of this system, then the user's own folders.
Text GetRootEntry(int index)
{
    switch (index) {
    case 0:
        return SystemRoot::Get("opt"); // applications
    case 1:
        return SystemRoot::Get("usr/local"); // the shared library of plug-ins and data
    case 2:
        return SystemRoot::Get("usr"); // the system
    case 3:
        return "/home"; // users
    case 4:
        return VolumeFolders::kVirtualName;
    case 5:
        return MFile::SystemPath::Get(MFile::SystemPath::user);
    case 6:
        return MFile::SystemPath::Get(MFile::SystemPath::userdesktop);
    case 7:
        return MFile::SystemPath::Get(MFile::SystemPath::userdocuments);
    default:
        return MFile::SystemPath::Get(MFile::SystemPath::download);
    }
}

void SetSpecial(MFileDescriptor& descriptor, const Text& text, uint8_t priority)
{
    descriptor.text = text;
    descriptor.folder = true;
    descriptor.nameOnly = true;
    descriptor.priority = priority;
}

} // namespace

// The real folders behind a listing, read one after the other; several only for "/Volumes".
struct MFile::Iterator::Catalog
{
    MStringList folders;
    int next = 0;
    DIR* current = nullptr;
    Text currentFolder;
    // The entry Next gave last; valid until the next read of its folder.
    const dirent* last = nullptr;

    ~Catalog()
    {
        if (current != nullptr)
            closedir(current);
    }

    // The next entry's name, folder flag and folder; false when every folder is read.
    bool Next(Text& name, int& nodeFlags, Text& folder)
    {
        for (;;) {
            if (current == nullptr && !OpenNext())
                return false;
            const dirent* entry = readdir(current);
            last = entry;
            if (entry == nullptr) {
                closedir(current);
                current = nullptr;
                continue;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            name = NativePath::FromNative(entry->d_name);
            nodeFlags = IsFolder(*entry) ? MFileDescriptor::kFolderNodeFlag : 0;
            folder = currentFolder;
            return true;
        }
    }

    bool OpenNext()
    {
        while (next < folders.GetCount()) {
            currentFolder = folders[next++];
            current = opendir(NativePath::ToNative(currentFolder).c_str());
            if (current != nullptr)
                return true;
        }
        return false;
    }

    // Links are entries of their own, never folders, so listings cannot loop.
    bool IsFolder(const dirent& entry) const
    {
        if (entry.d_type != DT_UNKNOWN)
            return entry.d_type == DT_DIR;
        struct stat info;
        return fstatat(dirfd(current), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISDIR(info.st_mode);
    }
};

MFile::Iterator::Iterator(const MStringT<60>& path, char wantFolders, char wantFiles,
                          const MFileFilterBase* filter)
    : mPath(path), mWantFolders(wantFolders != 0), mWantFiles(wantFiles != 0), mFilter(filter)
{
    const Text normalised = MPathFormat<0>::GetCorrectPath(path);
    if (normalised.GetLength() == 1) {
        mMode = kModeRoot;
        mSpecialIndex = 0;
        return;
    }
    mCatalog = std::make_unique<Catalog>();
    if (IsVolumesFolder(normalised)) {
        mVolumes = true;
        mCatalog->folders = VolumeFolders::GetFolders();
        return;
    }
    if (SameListingName(normalised, "/Users") || SameListingName(normalised, "/home")) {
        mMode = kModeUsers;
        mSpecialIndex = 0;
        mCatalog->folders.Add("/home");
        return;
    }
    mCatalog->folders.Add(normalised);
}

MFile::Iterator::~Iterator() = default;

bool MFile::Iterator::IsLinkToFolder() const
{
    const dirent* entry = mCatalog ? mCatalog->last : nullptr;
    if (entry == nullptr || (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN))
        return false;
    const int folder = dirfd(mCatalog->current);
    struct stat info;
    if (entry->d_type == DT_UNKNOWN &&
        (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)))
        return false;
    return fstatat(folder, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

bool MFile::Iterator::HasFileInside(const char* name) const
{
    const dirent* entry = mCatalog ? mCatalog->last : nullptr;
    if (entry == nullptr)
        return false;
    // Looked up from the open folder: a large listing walks two names per entry, not the whole
    // path. A name that leads nowhere (a dangling link) counts as no file: it cannot be read.
    std::string inside = entry->d_name;
    inside += '/';
    inside += name;
    struct stat info;
    return fstatat(dirfd(mCatalog->current), inside.c_str(), &info, 0) == 0 && !S_ISDIR(info.st_mode);
}

bool MFile::Iterator::GetNext(MFileDescriptor& descriptor)
{
    if ((mMode == kModeOrdinary || mMode == kModeUsers) && mCatalog && GetNextFromCatalog(descriptor))
        return true;
    if (mSpecialIndex < 0)
        return false;
    return GetNextSpecial(descriptor);
}

bool MFile::Iterator::GetNextFromCatalog(MFileDescriptor& descriptor)
{
    Text name;
    Text folder;
    int nodeFlags = 0;
    while (mCatalog->Next(name, nodeFlags, folder)) {
        descriptor.text = mVolumes ? MPathFormat<0>::AppendPath(folder, name) : name;
        descriptor.nameOnly = mVolumes;
        descriptor.priority = 0;
        descriptor.Initialize(mVolumes, nodeFlags);
        const bool wanted =
            descriptor.folder ? mWantFolders : mWantFiles && (mFilter == nullptr || mFilter->Is(name));
        if (wanted) {
            ++mCount;
            return true;
        }
    }
    mCatalog.reset();
    if (mMode == kModeUsers && mCount == 0)
        mMode = kModeUsersEmpty;
    return false;
}

bool MFile::Iterator::GetNextSpecial(MFileDescriptor& descriptor)
{
    if (mMode == kModeUsers || mMode == kModeUsersEmpty) {
        // The user's own folder comes last, by its full path: on Linux it may lie anywhere.
        SetSpecial(descriptor, SystemPath::Get(SystemPath::user), 1);
        mSpecialIndex = -1;
        return true;
    }
    const int index = mSpecialIndex;
    SetSpecial(descriptor, GetRootEntry(index), index >= 5 ? 1 : 0);
    mSpecialIndex = index + 1 < kRootEntryCount ? index + 1 : -1;
    return true;
}

void MFile::GetFileListRecursed(char wantFolders, char wantFiles, const MStringT<60>& folder,
                                const MStringT<60>& prefix, char recursive, MStringList& list,
                                const MFileFilterBase* filter, GetFileListProgress* progress)
{
    if (progress != nullptr && !progress->Process(folder))
        return;
    try {
        Iterator iterator(folder, wantFolders != 0 || recursive != 0, wantFiles, filter);
        MFileDescriptor entry;
        while (iterator.GetNext(entry)) {
            const bool absolute = IsAbsolute(entry.text);
            const Text listed = absolute ? entry.text : MPathFormat<0>::AppendPath(prefix, entry.text);
            if (!entry.folder) {
                list.Add(listed);
                continue;
            }
            if (wantFolders != 0)
                list.Add(listed);
            if (recursive != 0)
                GetFileListRecursed(wantFolders, wantFiles,
                                    absolute ? entry.text : MPathFormat<0>::AppendPath(folder, entry.text),
                                    listed, recursive, list, filter, progress);
        }
    } catch (const MException&) {
        // This folder's listing ends here; what it added stays and the caller's goes on.
    } catch (...) {
        MReportUnexpectedException("MFile::GetFileListRecursed");
    }
}

void MFile::GetFileList(char wantFolders, char wantFiles, const MStringT<60>& base,
                        const MStringT<60>& folder, char recursive, MStringList& list,
                        const MFileFilterBase* filter, GetFileListProgress* progress)
{
    const Text normalised = MPathFormat<0>::GetCorrectPath(folder);
    const Text prefix =
        base.IsEmpty() ? normalised
                       : MPathFormat<0>::GetRelativePath(normalised, MPathFormat<0>::GetCorrectPath(base));
    if (IsDirectory(normalised) || IsVolumesFolder(normalised)) {
        GetFileListRecursed(wantFolders, wantFiles, normalised, prefix, recursive, list, filter, progress);
        list.SortAlphaNum();
        return;
    }
    if (wantFiles != 0 && Exists(normalised) && (filter == nullptr || filter->Is(normalised)))
        list.Add(prefix);
}

void MFile::GetDriveList(MStringList& list)
{
    GetFileList(1, 0, Text(), VolumeFolders::kVirtualName, 0, list, nullptr, nullptr);
}
