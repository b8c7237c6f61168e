// The identity of the folders a run places into: their device and inode, and where a folder
// reached through a bind lies on its own file system.
#include "installer/engine/MInstallProcessing.h"

#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MSystemFolders.h"
#include "io/detail/NativePath.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace CatalogueAttributes;
using namespace EngineFiles;

namespace {

/// One line of /proc/self/mountinfo: the file system's device, the folder of it mounted (its
/// root, "/" unless a bind) and where.
struct MountEntry
{
    std::string device;
    std::string root;
    std::string point;
};

/// The field with mountinfo's octal escapes ("\040" a space) undone.
std::string Unescape(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           field.substr(i + 1, 3).find_first_not_of("01234567") == std::string::npos;
        if (octal) {
            text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
            continue;
        }
        text += field[i];
    }
    return text;
}

std::vector<MountEntry> ReadMounts()
{
    std::vector<MountEntry> mounts;
    std::ifstream file("/proc/self/mountinfo");
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (fields >> id >> parent >> device >> root >> point)
            mounts.push_back({device, Unescape(root), Unescape(point)});
    }
    return mounts;
}

/// The part of path below folder (IsSameOrBelow), "" for the folder itself.
std::string Below(const std::string& path, const std::string& folder)
{
    return folder == "/" ? path.substr(1) : path.substr(std::min(path.size(), folder.size() + 1));
}

std::string Join(const std::string& folder, const std::string& below)
{
    if (below.empty())
        return folder;
    return folder.ends_with('/') ? folder + below : folder + "/" + below;
}

/// Where the folder at path (resolved; info its status) lies on its own file system when a bind
/// of one of that file system's folders leads to it: the same folder reached by a mount of the
/// file system that is no bind; empty when there is no bind on the way, or no such place.
std::string FindBoundPath(const std::string& path, const struct stat& info)
{
    const std::vector<MountEntry> mounts = ReadMounts();
    const MountEntry* through = nullptr;
    for (const MountEntry& mount : mounts)
        if (IsSameOrBelow(path, mount.point) &&
            (through == nullptr || mount.point.size() >= through->point.size()))
            through = &mount; // the last of the deepest: the one on top
    if (through == nullptr || through->root == "/")
        return std::string();
    for (const MountEntry& mount : mounts) {
        if (&mount == through || mount.device != through->device || !IsSameOrBelow(through->root, mount.root))
            continue;
        const std::string candidate =
            Join(Join(mount.point, Below(through->root, mount.root)), Below(path, through->point));
        struct stat other;
        if (!IsSameOrBelow(candidate, through->point) && stat(candidate.c_str(), &other) == 0 &&
            other.st_dev == info.st_dev && other.st_ino == info.st_ino)
            return candidate;
    }
    return std::string();
}

/// The decimal number of the item's attribute; false when it has none that fits.
template <typename Number>
bool ReadNumber(const MXmlItem& item, const char* attribute, Number& number)
{
    const std::string text =
        item.GetAttribute(MStringAndHashT<24>(MStringT<60>(attribute)), MStringT<60>()).GetSTDString();
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    number = static_cast<Number>(value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           static_cast<unsigned long long>(number) == value;
}

/// The device and inode the item records; false when it records none (written before
/// identities were, or by the earlier program).
bool ReadIdentity(const MXmlItem& item, dev_t& device, ino_t& inode)
{
    return ReadNumber(item, MInstallProcessing::kFolderDevice, device) &&
           ReadNumber(item, MInstallProcessing::kFolderInode, inode);
}

bool IsFolderOf(const std::string& path, dev_t device, ino_t inode)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device &&
           info.st_ino == inode;
}

/// The highest folder on the way to the folder at path (resolved) that is on its device: where
/// its file system is mounted, as far as the path tells.
std::string FindMountPoint(const std::string& path, dev_t device)
{
    std::string top = path;
    while (top != "/") {
        const size_t slash = top.find_last_of('/');
        const std::string parent = slash == 0 ? std::string("/") : top.substr(0, slash);
        struct stat info;
        if (slash == std::string::npos || stat(parent.c_str(), &info) != 0 || info.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

/// True when the folder at path holds nothing (a folder that cannot be read holds something).
bool IsEmptyFolder(const std::string& path)
{
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    std::vector<std::string> names;
    const bool listed = ListNames(folder, names);
    close(folder);
    return listed && names.empty();
}

} // namespace

void MInstallProcessing::RecordFolderIdentity(MXmlItem& item, const MStringT<60>& path)
{
    for (const char* attribute : {kFolderDevice, kFolderInode, kMountPoint, kBoundPath})
        item.DeleteAttribute(MStringAndHashT<24>(MStringT<60>(attribute)));
    const std::string folder = Native(MResolveFolder(path));
    struct stat info;
    if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    SetText(item, kFolderDevice, NativePath::FromNative(std::to_string(info.st_dev).c_str()));
    SetText(item, kFolderInode, NativePath::FromNative(std::to_string(info.st_ino).c_str()));
    SetText(item, kMountPoint, NativePath::FromNative(FindMountPoint(folder, info.st_dev).c_str()));
    const std::string bound = FindBoundPath(folder, info);
    if (!bound.empty())
        SetText(item, kBoundPath, NativePath::FromNative(bound.c_str()));
}

MStringT<60> MInstallProcessing::FindBoundFolder(const MStringT<60>& path)
{
    const std::string folder = Native(MResolveFolder(path));
    struct stat info;
    if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return MStringT<60>();
    return NativePath::FromNative(FindBoundPath(folder, info).c_str());
}

void MInstallProcessing::CopyFolderIdentity(MXmlItem& to, const MXmlItem& from)
{
    for (const char* attribute : {kFolderDevice, kFolderInode, kMountPoint, kBoundPath}) {
        const MStringAndHashT<24> key{MStringT<60>(attribute)};
        if (from.HasAttribute(key))
            SetText(to, key, from.GetAttribute(key, MStringT<60>()));
    }
}

MStringT<60> MInstallProcessing::LocateRecordedFolder(const MXmlItem& item, const MStringT<60>& path,
                                                      MStringT<60>& why)
{
    why = MStringT<60>();
    dev_t device = 0;
    ino_t inode = 0;
    if (!ReadIdentity(item, device, inode))
        return path;
    const std::string folder = Native(path);
    if (IsFolderOf(folder, device, inode))
        return path;
    // The bind it was reached through is gone: the folder is where the bind led.
    const MStringT<60> bound = item.GetAttribute(kBoundPath, MStringT<60>());
    if (!bound.IsEmpty() && IsFolderOf(Native(bound), device, inode))
        return bound;
    // Where the disk was mounted is gone, or stands empty on another device now: the disk is
    // unplugged or unmounted, its mount point left. Anywhere else (the mount point holds what
    // it held: the tree copied to another disk; or on the recorded device: a folder made again,
    // or the user's own change) the folder is walked by what it holds, and so is one that holds
    // anything (the same inode under another number: the disk attached again).
    const std::string mountPoint = item.GetAttribute(kMountPoint, MStringT<60>()).GetSTDString();
    const std::string resolved = Native(MResolveFolder(path));
    if (mountPoint.empty() || mountPoint == "/" || !IsSameOrBelow(resolved, mountPoint))
        return path;
    struct stat info;
    if (stat(mountPoint.c_str(), &info) == 0 && (info.st_dev == device || !IsEmptyFolder(mountPoint)))
        return path;
    if (stat(folder.c_str(), &info) == 0 &&
        (!S_ISDIR(info.st_mode) || info.st_ino == inode || !IsEmptyFolder(folder)))
        return path;
    why = MStringT<60>::Format("it is on another disk than the one the files of ours were placed on, "
                               "which seems to be away (unplugged or unmounted)");
    return MStringT<60>();
}

bool MInstallProcessing::RecordsFilesOfOurs(const MXmlItem& folder)
{
    MPointerList<MXmlItem, 0> files;
    const_cast<MXmlItem&>(folder).GetListOfSubItemsAnyLevel("file", files);
    for (int i = 0; i < files.GetCount(); ++i)
        if (!files[i]->HasAttribute(kDigest) || !files[i]->GetAttribute().GetString().IsEmpty())
            return true;
    return false;
}
