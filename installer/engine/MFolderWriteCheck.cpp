#include "installer/engine/MFolderWriteCheck.h"

#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/detail/Attributes.h"
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "io/MSystemFolders.h"
#include "io/detail/NativePath.h"
#include "kernel/MException.h"
#include "kernel/MStringList.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kBundleExtensions[] = {".vst", ".vst3", ".aaxplugin", ".component"};
constexpr char kTestFileName[] = ".quorvane_write_test.tmp";

/// The listing of one folder, closed when it goes; walked relative to its descriptor, so a
/// folder swapped for a link during the walk is never entered.
class Listing
{
public:
    /// Opens the folder (not through a link); IsOpen is false when it cannot be listed.
    Listing(int parent, const char* name)
    {
        const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && (mDir = fdopendir(fd)) == nullptr)
            close(fd);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing()
    {
        if (mDir != nullptr)
            closedir(mDir);
    }

    [[nodiscard]] bool IsOpen() const { return mDir != nullptr; }
    [[nodiscard]] int Descriptor() const { return dirfd(mDir); }

    /// The next entry that is tested at all (not hidden, not a link), or null at the end or
    /// when the listing could not be read (Failed, errno kept).
    const dirent* Next()
    {
        for (;;) {
            errno = 0; // readdir leaves it at the end, and sets it on an error
            const dirent* entry = readdir(mDir);
            if (entry == nullptr) {
                mFailed = errno != 0;
                return nullptr;
            }
            if (entry->d_name[0] == '.')
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                // Some file systems leave the type out of the listing.
                struct stat info;
                if (fstatat(Descriptor(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_LNK)
                continue;
            mIsDirectory = type == DT_DIR;
            return entry;
        }
    }
    /// Whether the listing ended on an error rather than at its end.
    [[nodiscard]] bool Failed() const { return mFailed; }
    /// Whether the entry Next gave last is a folder.
    [[nodiscard]] bool IsDirectory() const { return mIsDirectory; }

private:
    DIR* mDir = nullptr;
    bool mIsDirectory = false;
    bool mFailed = false;
};

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsFoldedAscii(const std::string& text, const char* fragment)
{
    const size_t length = std::char_traits<char>::length(fragment);
    for (size_t at = 0; at + length <= text.size(); ++at) {
        size_t i = 0;
        while (i < length && LowerAscii(text[at + i]) == LowerAscii(fragment[i]))
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

MStringT<60> LogPath(const std::string& native)
{
    return NativePath::FromNative(native.c_str());
}

/// The walk below an open, writable folder; path is its name for the log.
bool AreEntriesWritable(Listing& listing, const std::string& path)
{
    while (const dirent* entry = listing.Next()) {
        const std::string full = path + "/" + entry->d_name;
        if (ContainsFoldedAscii(full, "cacert.pem"))
            continue;
        if (faccessat(listing.Descriptor(), entry->d_name, W_OK, 0) != 0) {
            WriteToLog(MStringT<60>("Locked file: ") << LogPath(full));
            return false;
        }
        if (listing.IsDirectory()) {
            Listing inner(listing.Descriptor(), entry->d_name);
            if (!inner.IsOpen() || !AreEntriesWritable(inner, full))
                return false;
        }
    }
    // A listing that could not be read is no writable folder.
    return !listing.Failed();
}

bool IsFullyWritable(const std::string& path)
{
    if (access(path.c_str(), W_OK) != 0)
        return false;
    Listing listing(AT_FDCWD, path.c_str());
    return listing.IsOpen() && AreEntriesWritable(listing, path);
}

/// The named plug-in whose bundle the entry is, if any.
bool IsNamedBundle(const MStringT<60>& entry, const MStringList& names)
{
    for (int i = 0; i < names.GetCount(); ++i)
        for (const char* extension : kBundleExtensions)
            if (CatalogueAttributes::EqualsFolded(entry, MStringT<60>(names[i]) << MStringT<60>(extension)))
                return true;
    return false;
}

bool HasLockedBundle(Listing& listing, const std::string& path, const MStringList& names)
{
    while (const dirent* entry = listing.Next()) {
        const std::string full = path + "/" + entry->d_name;
        bool isBundleLike = false;
        for (const char* extension : kBundleExtensions)
            isBundleLike = isBundleLike || ContainsFoldedAscii(entry->d_name, extension);
        if (isBundleLike) {
            // A bundle that is a plain file cannot be listed, and so counts as locked.
            if (IsNamedBundle(NativePath::FromNative(entry->d_name), names) && !IsFullyWritable(full)) {
                WriteToLog(MStringT<60>("Locked item detected inside bundle: ") << LogPath(full));
                return true;
            }
        } else if (listing.IsDirectory()) {
            Listing inner(listing.Descriptor(), entry->d_name);
            if (inner.IsOpen() && HasLockedBundle(inner, full, names))
                return true;
        }
    }
    return false;
}

std::string FolderBytes(const MStringT<60>& folder)
{
    std::string path = NativePath::ToNative(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

bool IsDirectoryFullyWritable(const MStringT<60>& folder)
{
    return IsFullyWritable(FolderBytes(folder));
}

bool ScanDirectoryForLockedBundles(const MStringT<60>& folder, const MStringList& names)
{
    const std::string path = FolderBytes(folder);
    Listing listing(AT_FDCWD, path.c_str());
    return listing.IsOpen() && HasLockedBundle(listing, path, names);
}

bool AreAllRequiredFoldersWritable(const MStringList& names)
{
    MStringList plugIns;
    for (const char* folder :
         {"/Library/Audio/Plug-Ins/VST/Quorvane", "/Library/Audio/Plug-Ins/VST3/Quorvane",
          "/Library/Application Support/Avid/Audio/Plug-Ins/Quorvane", "/Library/Audio/Plug-Ins/Components"})
        plugIns.Add(MTranslateSystemFolder(folder));
    MStringList support;
    support.Add(MTranslateSystemFolder("/Library/Application Support/Quorvane"));
    try {
        support.Add(MFile::SystemPath::Get(MFile::SystemPath::userdata));
    } catch (const MException&) {
        // No home folder: there is no user data folder to test.
    }

    for (int i = 0; i < plugIns.GetCount(); ++i) {
        const MStringT<60>& folder = plugIns[i];
        try {
            if (!MFile::Exists(folder))
                MFile::CreatePath(folder);
        } catch (const MException&) {
            WriteToLog(MStringT<60>("Cannot create required path (Access Denied): ") << folder);
            return false;
        }
        try {
            const MStringT<60> testFile = MPathFormat<0>::AppendPath(folder, kTestFileName);
            MSet<unsigned char> mode = MFileMode::Write;
            MFileStream(testFile, mode.With(MFileMode::Create)).Close();
            MFile::Delete(testFile);
            WriteToLog(MStringT<60>("Access test OK: ") << folder);
        } catch (const MException&) {
            WriteToLog(MStringT<60>("Access test FAILED: ") << folder);
            WriteToLog(MStringT<60>("Write test failed for path: ") << folder);
            return false;
        }
    }
    for (int i = 0; i < support.GetCount(); ++i)
        if (MFile::IsDirectory(support[i]) && !IsFullyWritable(FolderBytes(support[i]))) {
            WriteToLog(MStringT<60>("Needs permissions fix: Locked file/folder inside ") << support[i]);
            return false;
        }
    for (int i = 0; i < plugIns.GetCount(); ++i)
        if (MFile::IsDirectory(plugIns[i]) && ScanDirectoryForLockedBundles(plugIns[i], names)) {
            WriteToLog(MStringT<60>("Needs permissions fix: Locked bundle detected in ") << plugIns[i]);
            return false;
        }
    WriteToLog("Write access confirmed for ALL folders, subfolders, files and bundles.");
    return true;
}
