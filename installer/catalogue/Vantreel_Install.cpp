// Installing and uninstalling one package: the target choice, the state record, the engine.
#include "gui/controls/MControlContent.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/Vantreel.h"
#include "installer/catalogue/Vantreel_MItem.h"
#include "installer/catalogue/Vantreel_MPluginItem.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/catalogue/detail/StateRecords.h"
#include "installer/engine/MInstallProcessing.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MSystemFolders.h"
#include "io/MTargetFolder.h"
#include "io/detail/NativePath.h"
#include "kernel/MCompany.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace CatalogueAttributes;
using namespace CatalogueStateRecords;

namespace {

bool Contains(const MStringT<60>& text, const char* word)
{
    return text.SearchT(MStringT<60>(word), 0) >= 0;
}

/// The root and its "copy" children, in document order: the targets of a definition.
std::vector<MXmlItem*> GetTargets(MXmlItem& definition)
{
    std::vector<MXmlItem*> targets{&definition};
    MXmlItem::IteratorName copies;
    for (copies.Reset(definition, "copy"); ++copies;)
        targets.push_back(copies.GetCurrent());
    return targets;
}

/// Calls found(stem, path, entry) for every bundle the "dir" entries of containers place in
/// folder: the bundle's name without extension, its path there (an extension from mapped to to)
/// and the entry.
template <typename Found>
void ForEachBundleIn(const MStringT<60>& folder, const MStringT<60>& from, const MStringT<60>& to,
                     const std::vector<MXmlItem*>& containers, Found found)
{
    for (MXmlItem* container : containers) {
        MXmlItem::IteratorName dirs;
        for (dirs.Reset(*container, "dir"); ++dirs;) {
            const MStringT<60> name = dirs.GetCurrent()->GetAttribute("name", MStringT<60>());
            const int dot = name.SearchFromEndT(".", name.GetLength());
            const MStringT<60> stem = dot > 0 ? name.GetSubString(0, dot) : name;
            const MStringT<60> kind = dot > 0 ? name.GetSubString(dot + 1, name.GetLength() - dot - 1) : "";
            const MStringT<60> placed = !from.IsEmpty() && EqualsFolded(kind, from)
                                            ? MStringT<60>(stem) << MStringT<60>(".") << to
                                            : name;
            if (MRelativePath::IsSafe(placed))
                found(stem, MPathFormat<0>::AppendPath(folder, placed), *dirs.GetCurrent());
        }
    }
}

/// Calls found(stem, path, entry) for every bundle the record's "dir" entries place in its
/// enabled targets: the bundle's name without extension, its path there (the target's extension
/// applied) and the record's entry.
template <typename Found>
void ForEachBundle(MXmlItem& record, Found found)
{
    for (MXmlItem* target : GetTargets(record)) {
        const MStringT<60> folder = target->GetAttribute("currentpath", MStringT<60>());
        if (GetFlag(*target, "enabled") == 0 || folder.IsEmpty())
            continue;
        MStringT<60> from, to;
        MXmlItem::IteratorName extension;
        if (target != &record && (extension.Reset(*target, "extension"), ++extension)) {
            from = extension.GetCurrent()->GetAttribute("src", MStringT<60>());
            to = extension.GetCurrent()->GetAttribute("dst", MStringT<60>());
        }
        // The package's bundles, and those of earlier versions it no longer carries.
        std::vector<MXmlItem*> containers{&record};
        if (MXmlItem* former = record.GetExistingSubItem(MInstallProcessing::kFormerEntries))
            containers.push_back(former);
        ForEachBundleIn(folder, from, to, containers, found);
    }
}

/// Calls found(stem, path, entry) for every bundle the record keeps in the folders it placed
/// into before (MInstallProcessing::kFormerFolder).
template <typename Found>
void ForEachEarlierBundle(MXmlItem& record, Found found)
{
    MXmlItem::IteratorName folders;
    for (folders.Reset(record, MInstallProcessing::kFormerFolder); ++folders;) {
        MXmlItem& earlier = *folders.GetCurrent();
        const MStringT<60> folder = earlier.GetAttribute("path", MStringT<60>());
        if (!folder.IsEmpty())
            ForEachBundleIn(folder, earlier.GetAttribute("src", MStringT<60>()),
                            earlier.GetAttribute("dst", MStringT<60>()), {&earlier}, found);
    }
}

/// Whether a target's folder is one the user chose: outside the plug-in install folders.
bool IsUserFolder(const MStringT<60>& folder)
{
    MStringT<60> root;
    MStringT<60> relative;
    return !folder.IsEmpty() &&
           !MFindInstallFolder(folder, MGetInstallFolders(MInstallFolderKind::PlugIns), root, relative);
}

/// Whether a target's folder is one the user chose before and the settings no longer name:
/// a folder of the user's that is not today's VST3 folder.
bool IsEarlierUserFolder(const MStringT<60>& folder, const MStringT<60>& vst3Folder)
{
    return IsUserFolder(folder) && !MIsSameFolder(folder, vst3Folder);
}

/// The folders of the record's enabled targets and its earlier folders (kFormerFolder) that are
/// away, as the engine takes them: on another disk than the one the record knows them on (a
/// mount point its disk left), or, an earlier folder (also a target's folder the settings no
/// longer name, today's VST3 folder being vst3Folder), one that cannot be opened. The files of
/// ours the record places there are on disk all the same, for an uninstallation to try.
std::vector<std::string> FindAwayFolders(MXmlItem& record, const MStringT<60>& vst3Folder)
{
    std::vector<std::string> away;
    const auto check = [&away](const MXmlItem& item, const MStringT<60>& path, bool earlier) {
        MStringT<60> why;
        const MStringT<60> located = MInstallProcessing::LocateRecordedFolder(item, path, why);
        int probe = -1;
        if (located.IsEmpty() || (earlier && (probe = open(located.GetSTDString().c_str(),
                                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0))
            away.push_back(path.GetSTDString());
        if (probe >= 0)
            close(probe);
    };
    for (MXmlItem* target : GetTargets(record)) {
        const MStringT<60> path = target->GetAttribute("currentpath", MStringT<60>());
        if (GetFlag(*target, "enabled") != 0 && !path.IsEmpty())
            check(*target, path, IsEarlierUserFolder(path, vst3Folder));
    }
    MXmlItem::IteratorName folders;
    for (folders.Reset(record, MInstallProcessing::kFormerFolder); ++folders;) {
        const MStringT<60> path = folders.GetCurrent()->GetAttribute("path", MStringT<60>());
        if (!path.IsEmpty() && MInstallProcessing::RecordsFilesOfOurs(*folders.GetCurrent()))
            check(*folders.GetCurrent(), path, true);
    }
    return away;
}

/// True when the path (normal) is the folder or lies below it.
bool IsSameOrBelowFolder(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.starts_with(folder) &&
           (path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/');
}

/// True when the bundle at path lies in one of folders.
bool LiesInAny(const std::vector<std::string>& folders, const MStringT<60>& path)
{
    const std::string bundle = path.GetSTDString();
    return std::any_of(folders.begin(), folders.end(), [&bundle](const std::string& folder) {
        return bundle.starts_with(folder.ends_with('/') ? folder : folder + "/");
    });
}

/// True when something other than a folder stands at path or anywhere below it (links are not
/// followed): a folder of empty folders is no bundle. A folder that cannot be read counts as
/// holding a file, so nothing is taken for gone that may still be there, and so does a folder
/// mounted there: what is behind it is not ours to remove.
bool HoldsAFile(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return false;
    if (!fs::is_directory(status) || MTargetFolder::IsMountRoot(AT_FDCWD, path.c_str()))
        return true;
    fs::recursive_directory_iterator entry(path, error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
        if (!fs::is_directory(entry->symlink_status(error)) || error ||
            MTargetFolder::IsMountRoot(AT_FDCWD, entry->path().c_str()))
            return true;
    return static_cast<bool>(error);
}

/// True when something other than a folder stands at path (links are not followed); a path
/// that cannot be looked at counts as there (a file in a folder's place below it does not).
bool IsThereAsFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    return (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) ||
           (std::filesystem::exists(status) && !std::filesystem::is_directory(status));
}

/// The architecture folder of the binaries the program installs into bundles.
constexpr char kArchitectureFolder[] = "x86_64-linux";

/// The path of the bundle's binary: "Contents/x86_64-linux/<stem>.so" below it.
std::string BinaryOf(const std::string& bundle, const std::string& stem)
{
    return bundle + "/Contents/" + kArchitectureFolder + "/" + stem + ".so";
}

/// The entry of the bundle's binary below the record's entry of the bundle, or null.
MXmlItem* FindBinaryEntry(MXmlItem& bundle, const std::string& stem)
{
    MXmlItem* item = &bundle;
    for (const std::string& part :
         {std::string("Contents"), std::string(kArchitectureFolder), stem + ".so"}) {
        MXmlItem* next = nullptr;
        MXmlItem::Iterator children;
        children.Reset(*item, 1);
        while (next == nullptr && ++children)
            if ((children.GetCurrent()->HasName("dir") || children.GetCurrent()->HasName("file")) &&
                children.GetCurrent()->GetAttribute("name", MStringT<60>()).GetSTDString() == part)
                next = children.GetCurrent();
        if (next == nullptr)
            return nullptr;
        item = next;
    }
    return item->HasName("file") ? item : nullptr;
}

/// True when a regular file (not a link) stands at path, and, unless own, has the size the
/// record's file entry gives.
bool HasRecordedPlace(const MXmlItem& entry, const std::string& path, bool own)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_regular_file(status))
        return false;
    if (own)
        return true;
    const int64_t size = entry.GetAttribute("filesize", MStringT<60>("-1")).GetInt64(10, nullptr);
    return std::filesystem::file_size(path, error) == static_cast<uintmax_t>(size) && !error;
}

/// True when a file the record's entry lists below the bundle (relative as the entry nests its
/// names) is at the bundle's path as the package placed it: a bundle folder holding only the
/// user's files (a file manager's ".directory"), or another maker's bundle of the same name,
/// which the record lists all the same, is no installed plug-in. In the company's own folders
/// (own) a regular file of the name is the plug-in's whatever its size or time; in a shared
/// one, one of the recorded size whatever its time (restored from a backup without it).
bool HoldsOwnFile(MXmlItem& entry, const std::string& bundle, bool own)
{
    std::vector<std::pair<MXmlItem*, std::string>> pending{{&entry, bundle}};
    while (!pending.empty()) {
        const auto [item, folder] = pending.back();
        pending.pop_back();
        MXmlItem::Iterator children;
        children.Reset(*item, 1);
        while (++children) {
            MXmlItem& child = *children.GetCurrent();
            const MStringT<60> name = child.GetAttribute("name", MStringT<60>());
            if (!MRelativePath::IsSafe(name))
                continue;
            const std::string path = folder + "/" + name.GetSTDString();
            if (child.HasName("file") &&
                (MInstallProcessing::IsPlacedFile(child, NativePath::FromNative(path.c_str())) ||
                 HasRecordedPlace(child, path, own)))
                return true;
            if (child.HasName("dir"))
                pending.emplace_back(&child, path);
        }
    }
    return false;
}

/// The extensions of the four formats' bundles.
constexpr const char* kBundleExtensions[] = {"vst", "vst3", "component", "aaxplugin"};

/// The bundle ("<name>.vst", ".vst3", ".component", ".aaxplugin") the folder is or lies in,
/// looked for in its path; empty when none. "~/.vst3" is a folder, not a bundle.
MStringT<60> FindEnclosingBundle(const MStringT<60>& folder)
{
    std::filesystem::path above;
    for (const std::filesystem::path& part : std::filesystem::path(folder.GetSTDString())) {
        above /= part;
        const std::string name = part.string();
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0 &&
            std::any_of(std::begin(kBundleExtensions), std::end(kBundleExtensions),
                        [&](const char* kind) { return name.substr(dot + 1) == kind; }))
            return NativePath::FromNative(above.string().c_str());
    }
    return MStringT<60>();
}

/// The bundle the folder lies in, told by where it lies: a bind of a bundle's folder elsewhere
/// is that bundle's folder. Empty when none.
MStringT<60> FindBundleAroundFolder(const MStringT<60>& folder)
{
    MStringT<60> bundle = FindEnclosingBundle(folder);
    if (const MStringT<60> bound = MInstallProcessing::FindBoundFolder(folder);
        bundle.IsEmpty() && !bound.IsEmpty())
        bundle = FindEnclosingBundle(bound);
    return bundle;
}

/// A plug-in folder: one of the company's own, where nothing but the maker's plug-ins stands,
/// or one other makers' plug-ins share (the AU components folder, the user's VST3 folder).
struct PluginFolder
{
    std::string path;
    bool own = false;
};

/// The path without "." and ".." parts or a trailing "/".
std::string NormalPath(const std::string& path)
{
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

/// The program's plug-in folders: those the plug-in package installs into (the company's
/// folder of the VST, VST3 and AAX folders, the AU components folder), below the root, the
/// user's VST3 folder when one is set, then the further ones (a record's targets), each once;
/// only the company's folders are its own.
std::vector<PluginFolder> GetPluginFolders(const MStringT<60>& vst3Custom, const MStringList& further = {})
{
    std::vector<PluginFolder> folders;
    const auto add = [&folders](const MStringT<60>& folder, bool own) {
        const std::string path = NormalPath(folder.GetSTDString());
        // One folder under two spellings (a record's through a link) is listed once.
        if (!path.empty() && std::none_of(folders.begin(), folders.end(), [&path](const PluginFolder& known) {
                return known.path == path || MIsSameFolder(NativePath::FromNative(known.path.c_str()),
                                                           NativePath::FromNative(path.c_str()));
            }))
            folders.push_back({path, own});
    };
    const MStringT<60> company(MCompany);
    for (const char* format : {"/Library/Audio/Plug-Ins/VST/", "/Library/Audio/Plug-Ins/VST3/",
                               "/Library/Application Support/Avid/Audio/Plug-Ins/"})
        add(MTranslateSystemFolder(MStringT<60>(format) << company), true);
    add(MTranslateSystemFolder("/Library/Audio/Plug-Ins/Components"), false);
    if (!vst3Custom.IsEmpty())
        add(vst3Custom, false);
    for (int i = 0; i < further.GetCount(); ++i)
        add(further[i], false);
    return folders;
}

/// True when the path is or lies in one of the company's own plug-in folders.
bool IsInOwnFolder(const std::string& path)
{
    const std::string normal = NormalPath(path);
    for (const PluginFolder& folder : GetPluginFolders(MStringT<60>()))
        if (folder.own && (normal == folder.path || normal.starts_with(folder.path + "/")))
            return true;
    return false;
}

/// What the plug-in packages' records say of the bundles on disk.
struct RecordedBundles
{
    /// Every bundle path a record places: such a bundle is the package's only as far as its
    /// record shows (its files as placed), never by its name.
    std::set<std::string> held;
    /// By plug-in name, the binaries on disk as their package placed them.
    std::multimap<std::string, std::string> binaries;

    /// Adds the bundles the record places.
    void Add(MXmlItem& record);
};

/// A bundle found in a plug-in folder: its name without extension, its path, its folder.
struct FoundBundle
{
    MStringT<60> stem;
    std::string path;
    PluginFolder folder;
};

/// True when both regular files hold the same bytes.
bool SameBytes(const std::string& one, const std::string& other)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(one, error);
    if (error || std::filesystem::file_size(other, error) != size || error)
        return false;
    std::ifstream first(one, std::ios::binary), second(other, std::ios::binary);
    std::vector<char> a(65536), b(65536);
    while (first && second) {
        first.read(a.data(), static_cast<std::streamsize>(a.size()));
        second.read(b.data(), static_cast<std::streamsize>(b.size()));
        if (first.gcount() != second.gcount() ||
            !std::equal(a.begin(), a.begin() + first.gcount(), b.begin()))
            return false;
    }
    return first.eof() && second.eof();
}

/// The bundles in the folders that count as the maker's plug-ins though no record holds them:
/// entries "<stem>.<a format's extension>" (as written) holding "Contents/x86_64-linux/<stem>.so".
/// In the company's folders that is enough. In a shared folder the binary must also be the
/// package's: byte for byte one of a plug-in of that name in the company's folders, or one its
/// record shows placed; another maker's bundle of the same name is left alone.
std::vector<FoundBundle> FindBundlesIn(const std::vector<PluginFolder>& folders,
                                       const RecordedBundles& recorded)
{
    namespace fs = std::filesystem;
    std::multimap<std::string, std::string> twins = recorded.binaries;
    std::vector<FoundBundle> found;
    for (const bool own : {true, false}) {
        for (const PluginFolder& folder : folders) {
            if (folder.own != own)
                continue;
            std::error_code error;
            std::vector<fs::path> entries;
            for (fs::directory_iterator entry(folder.path, error), end; !error && entry != end;
                 entry.increment(error))
                entries.push_back(entry->path());
            std::sort(entries.begin(), entries.end()); // named in a stable order
            for (const fs::path& entry : entries) {
                const std::string name = entry.filename().string();
                const size_t dot = name.rfind('.');
                if (dot == std::string::npos || dot == 0 || recorded.held.count(entry.string()) > 0)
                    continue;
                const std::string stem = name.substr(0, dot);
                const std::string binary = BinaryOf(entry.string(), stem);
                if (std::none_of(std::begin(kBundleExtensions), std::end(kBundleExtensions),
                                 [&](const char* kind) { return name.substr(dot + 1) == kind; }) ||
                    !IsThereAsFile(binary))
                    continue;
                if (!own) {
                    const auto [from, to] = twins.equal_range(stem);
                    if (std::none_of(from, to,
                                     [&binary](const auto& twin) { return SameBytes(binary, twin.second); }))
                        continue;
                } else {
                    twins.emplace(stem, binary);
                }
                found.push_back({NativePath::FromNative(stem.c_str()), entry.string(), folder});
            }
        }
    }
    return found;
}

/// "\"path\" is a link to \"target\"" (or "... is not a folder") for what stands at path.
MStringT<60> DescribeKept(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return error ? MStringT<60>::Format("\"{0}\" is not a folder").arg(NativePath::FromNative(path.c_str()))
                 : MStringT<60>::Format("\"{0}\" is a link to \"{1}\"")
                       .arg(NativePath::FromNative(path.c_str()))
                       .arg(NativePath::FromNative(target.string().c_str()));
}

/// After the engine's walk of an uninstallation: each bundle of an enabled plug-in (by its exact
/// name) that still holds its binary in a plug-in folder (no record reached it) loses its binary
/// ("Contents/x86_64-linux/<stem>.so"), then the folders it leaves empty go. The user's files
/// stay, and so does a company's folder, bundle, "Contents" or architecture folder that is a
/// link, with everything behind it: what stays is noted in kept with why. A binary the system
/// would not remove is noted in failed with the cause.
void RemoveUnrecordedBundles(const std::vector<FoundBundle>& bundles, const MStringList& enabled,
                             MStringList& kept, MStringList& failed)
{
    namespace fs = std::filesystem;
    const auto keep = [&kept](const MStringT<60>& why) {
        WriteToLog(MStringT<60>("  Keeping ") << why);
        if (!IsNamed(kept, why))
            kept.Add(why);
    };
    const auto isFolder = [](const fs::path& path) {
        std::error_code error;
        return fs::is_directory(fs::symlink_status(path, error)) && !error;
    };
    for (const FoundBundle& bundle : bundles) {
        if (!IsNamedExactly(enabled, bundle.stem))
            continue;
        // The company's folder is reached without following a link; a shared folder is the
        // system's and followed as the engine follows it.
        if (bundle.folder.own && !isFolder(bundle.folder.path)) {
            keep(DescribeKept(bundle.folder.path));
            continue;
        }
        const fs::path path(bundle.path);
        const fs::path contents = path / "Contents";
        const fs::path kind = contents / kArchitectureFolder;
        const fs::path binary = BinaryOf(bundle.path, bundle.stem.GetSTDString());
        std::error_code error;
        bool reached = true;
        for (const fs::path& folder : {path, contents, kind})
            if (reached && !isFolder(folder)) {
                keep(DescribeKept(folder.string()));
                reached = false;
            }
        if (!reached)
            continue;
        if (fs::is_symlink(fs::symlink_status(binary, error))) {
            keep(DescribeKept(binary.string()));
            continue;
        }
        if (!fs::remove(binary, error) || error) {
            const MStringT<60> why = MStringT<60>::Format("\"{0}\" ({1})")
                                         .arg(NativePath::FromNative(binary.string().c_str()))
                                         .arg(MStringT<60>(error.message().c_str()));
            WriteToLog(MStringT<60>("  Could not remove ") << why);
            if (!IsNamed(failed, why))
                failed.Add(why);
            continue;
        }
        WriteToLog(MStringT<60>("  Removed the plugin binary that no record held: ")
                   << NativePath::FromNative(binary.string().c_str()));
        // Only when empty: the user's files stay.
        fs::remove(kind, error);
        fs::remove(contents, error);
        fs::remove(path, error);
    }
}

void RecordedBundles::Add(MXmlItem& record)
{
    ForEachBundle(record, [this](const MStringT<60>& stem, const MStringT<60>& placed, MXmlItem& entry) {
        const std::string path = NormalPath(placed.GetSTDString());
        held.insert(path);
        const std::string name = stem.GetSTDString();
        MXmlItem* binary = FindBinaryEntry(entry, name);
        if (binary != nullptr &&
            (MInstallProcessing::IsPlacedFile(*binary,
                                              NativePath::FromNative(BinaryOf(path, name).c_str())) ||
             (IsInOwnFolder(path) && HasRecordedPlace(*binary, BinaryOf(path, name), true))))
            binaries.emplace(name, BinaryOf(path, name));
    });
}

/// After the removal of a plug-in package: the bundle folders of the record that hold no file
/// any more go (folders that were there before the package kept the engine from removing them).
void RemoveEmptyBundles(MXmlItem& record)
{
    ForEachBundle(record, [](const MStringT<60>&, const MStringT<60>& placed, MXmlItem&) {
        const std::string path = placed.GetSTDString();
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error)) || HoldsAFile(path))
            return;
        std::filesystem::remove_all(path, error);
        WriteToLog(MStringT<60>(error ? "  Could not remove the empty bundle folder "
                                      : "  Removed the empty bundle folder ")
                   << placed);
    });
}

/// What the records of the plug-in packages say of their bundles; the folders of their enabled
/// targets are added to folders. With recordedPlugins (the check of what is installed, which
/// also logs a record that cannot be read) the names of the bundles on disk as their package
/// placed them are added there (today's VST3 folder being vst3Folder).
RecordedBundles ReadRecordedBundles(const std::vector<std::unique_ptr<Vantreel::MPackageItem>>& packages,
                                    const MStringT<60>& recordFolder, MStringList& folders,
                                    MStringList* recordedPlugins = nullptr,
                                    const MStringT<60>& vst3Folder = MStringT<60>())
{
    RecordedBundles recorded;
    for (const auto& package : packages) {
        if (!package->IsContainsPlugins())
            continue;
        MXmlItem record;
        MStringT<60> why;
        if (!ReadStateRecord(recordFolder, package->GetName(), record, why)) {
            if (!why.IsEmpty() && recordedPlugins != nullptr)
                WriteToLog(MStringT<60>("   ") << why);
            continue;
        }
        for (MXmlItem* target : GetTargets(record))
            if (GetFlag(*target, "enabled") != 0)
                folders.Add(target->GetAttribute("currentpath", MStringT<60>()));
        recorded.Add(record);
        if (recordedPlugins != nullptr) {
            // A bundle in a folder that is away counts as on disk until a run has removed it: no
            // uninstallation may take the plug-in for gone while its files may be there.
            const std::vector<std::string> away = FindAwayFolders(record, vst3Folder);
            const auto count = [recordedPlugins, &away](const MStringT<60>& stem, const MStringT<60>& placed,
                                                        MXmlItem& entry) {
                if ((LiesInAny(away, placed) ||
                     HoldsOwnFile(entry, placed.GetSTDString(), IsInOwnFolder(placed.GetSTDString()))) &&
                    !IsNamed(*recordedPlugins, stem))
                    recordedPlugins->Add(stem);
            };
            ForEachBundle(record, count);
            // Files of ours in a folder the user chose before (a disk that was away and is back)
            // are a plug-in on disk as well, for an uninstallation to find.
            ForEachEarlierBundle(record, count);
        }
    }
    return recorded;
}

/// The package the record was placed from (kPackageFile), when it is still a file in the
/// settings folder and opens as that package; else an empty library. A damaged one is logged and
/// left out: the uninstallation goes on without it.
std::unique_ptr<MLargeResourceLibrary> OpenPlacedPackage(const MStringT<60>& settingsPath,
                                                         const MXmlItem& record)
{
    auto package = std::make_unique<MLargeResourceLibrary>();
    const MStringT<60> relative = record.GetAttribute(MInstallProcessing::kPackageFile, MStringT<60>());
    if (relative.IsEmpty() || !MRelativePath::IsSafe(relative))
        return package;
    const MStringT<60> file = MPathFormat<0>::AppendPath(settingsPath, relative);
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file.GetSTDString(), error))) {
        WriteToLog(MStringT<60>("  The package ")
                   << file << MStringT<60>(" the record was placed from is gone."));
        return package;
    }
    try {
        package->Load(file);
        if (package->GetDefinition().GetAttribute("name", MStringT<60>()).GetSTDString() !=
            record.GetAttribute("name", MStringT<60>()).GetSTDString())
            throw MException("", "It is another package.", 0);
        WriteToLog(MStringT<60>("  Plugin files whose time changed are compared with the package ") << file);
        return package;
    } catch (const MException& e) {
        WriteToLog(MStringT<60>::Format("  The package {0} the record was placed from cannot be used: {1}")
                       .arg(file)
                       .arg(e.message));
        return std::make_unique<MLargeResourceLibrary>();
    }
}

} // namespace

void Vantreel::UpdateSelectedComponentsAndPaths(MXmlItem* definition)
{
    MXmlItem& root = *definition;
    MInstallProcessing& engine = InstallProcessing;
    WriteToLog("  UpdateSelectedComponentsAndPaths");
    WriteToLog(MStringT<60>::Format("  VST Enabled: {0}").arg(engine.VSTEnabled ? 1 : 0));
    WriteToLog(MStringT<60>::Format("  VST3 Enabled: {0}").arg(engine.VST3Enabled ? 1 : 0));
    WriteToLog(MStringT<60>::Format("  AU Enabled: {0}").arg(engine.AUEnabled ? 1 : 0));
    WriteToLog(MStringT<60>::Format("  AAX Enabled: {0}").arg(engine.AAXEnabled ? 1 : 0));

    // Destinations name the other platform's folders or macros; both become this system's.
    auto expand = [this](const MStringT<60>& text) { return MTranslateSystemFolder(ExpandPathMacros(text)); };
    const MStringT<60> name = root.GetAttribute("name", MStringT<60>());
    if (!Contains(name, "Plugins")) {
        SetText(root, "currentpath", expand(root.GetExistingAttribute("destination").GetString()));
        SetInt8(root, "enabled", 1);
        MXmlItem::IteratorName copies;
        for (copies.Reset(root, "copy"); ++copies;) {
            MXmlItem& copy = *copies.GetCurrent();
            SetInt8(copy, "enabled", 1);
            SetText(copy, "currentpath", expand(copy.GetExistingAttribute("destination").GetString()));
        }
        return;
    }

    if (engine.VSTEnabled) {
        SetInt8(root, "enabled", 1);
        SetText(root, "currentpath",
                MTranslateSystemFolder(root.GetAttribute("destinationmac", MStringT<60>())));
    } else {
        SetInt8(root, "enabled", 0);
    }
    MXmlItem::IteratorName copies;
    for (copies.Reset(root, "copy"); ++copies;) {
        MXmlItem& copy = *copies.GetCurrent();
        const MStringT<60> copyName = copy.GetExistingAttribute("name").GetString();
        WriteToLog(MStringT<60>("UpdateSelectedComponentsAndPaths - copy, type  ") << copyName);
        if (Contains(copyName, "(VST3)")) {
            if (!engine.VST3Enabled) {
                SetInt8(copy, "enabled", 0);
                continue;
            }
            WriteToLog("UpdateSelectedComponentsAndPaths - copy, VST3 enabled");
            SetInt8(copy, "enabled", 1);
            SetText(copy, "currentpath", expand(copy.GetExistingAttribute("destinationmac").GetString()));
            if (!VST3CustomPath.IsEmpty())
                SetText(copy, "currentpath", GetVST3Folder());
        } else if (Contains(copyName, "(AU)")) {
            if (!engine.AUEnabled) {
                SetInt8(copy, "enabled", 0);
                continue;
            }
            WriteToLog("UpdateSelectedComponentsAndPaths - copy, AU enabled");
            SetInt8(copy, "enabled", 1);
            SetText(copy, "currentpath", expand(copy.GetExistingAttribute("destination").GetString()));
        } else if (Contains(copyName, "(AAX)")) {
            if (!engine.AAXEnabled) {
                SetInt8(copy, "enabled", 0);
                continue;
            }
            WriteToLog("UpdateSelectedComponentsAndPaths - copy, AAX enabled");
            SetInt8(copy, "enabled", 1);
            SetText(copy, "currentpath", expand(copy.GetExistingAttribute("destinationmac").GetString()));
        }
    }
}

MStringT<60> Vantreel::GetVST3Folder() const
{
    return VST3CustomPath.IsEmpty() ? VST3CustomPath : MResolveFolder(VST3CustomPath);
}

void Vantreel::SetDownloadInfo(const MStringT<60>& text, char setProgress, double progress)
{
    WriteToLog(MStringT<60>("  info : ") << text);
    MLockerT<1> locker(CurrentDownload.lock);
    CurrentDownload.statusText = text;
    if (setProgress)
        CurrentDownload.progress = progress;
}

void Vantreel::InstallPackageItem(MItem* item, char uninstall, char keepInstalled, float progress)
{
    const MStringT<60> path = item->LocalFile;
    WriteToLog(MStringT<60>(uninstall ? "  UNINSTALLING package " : "  INSTALLING package ") << path);
    auto markRunning = [&](MItem* running) {
        MLockerT<1> locker(CurrentDownload.lock);
        CurrentDownload.itemName = running != nullptr ? running->GetName() : MStringT<60>();
        CurrentDownload.isPackage = running != nullptr;
    };
    markRunning(item);
    InstallingItem = item;
    InstallationRunning = 1;
    item->UpdateStatus();

    std::unique_ptr<MXmlItem> state;
    std::unique_ptr<MXmlItem> previousRecord;
    std::unique_ptr<MLargeResourceLibrary> previousPackage;
    std::unique_ptr<MLargeResourceLibrary> package = std::make_unique<MLargeResourceLibrary>();
    try {
        SetDownloadInfo(
            MStringT<60>::Format(uninstall ? "Uninstalling package {0}..." : "Installing package {0}...")
                .arg(path),
            0, 0);
        InstallProcessing.EnabledItems = item->DetectItems;
        InstallProcessing.ProgressPosition = progress;
        InstallProcessing.SilentInstall = SilentInstall;
        InstallProcessing.QuietConsole = DAZurevUdevev;
        // A folder named relative to wherever the program was started is a different folder for
        // every run: nothing is placed into it, or removed by it.
        if (item->IsContainsPlugins() && !VST3CustomPath.IsEmpty() &&
            !VST3CustomPath.GetSTDString().starts_with("/"))
            throw MException(
                "",
                MStringT<60>::Format("The VST3 folder \"{0}\" of the settings is not a full path: "
                                     "set \"VST3CustomPath\" in \"{1}\" to the folder's full path, "
                                     "or remove it for the system's VST3 folder.")
                    .arg(VST3CustomPath)
                    .arg(PackageSettingsPath),
                kSettingRefused);
        // Inside a bundle (ours or another maker's) the plug-ins would be bundles within a bundle,
        // which no host loads, and ours would be kept there by every update.
        if (item->IsContainsPlugins() && !VST3CustomPath.IsEmpty()) {
            if (const MStringT<60> bundle = FindBundleAroundFolder(GetVST3Folder()); !bundle.IsEmpty())
                throw MException(
                    "",
                    MStringT<60>::Format("The VST3 folder \"{0}\" of the settings lies inside the "
                                         "plugin bundle \"{1}\": set \"VST3CustomPath\" in \"{2}\" "
                                         "to a folder outside every bundle.")
                        .arg(VST3CustomPath)
                        .arg(bundle)
                        .arg(PackageSettingsPath),
                    kSettingRefused);
        }
        // A VST3 folder that holds the settings folder, or lies in it, would have hosts scan what
        // it keeps (the bundles moved aside, the packages), and have the runs place into it. An
        // uninstallation still removes the other formats' files, then fails with the reason.
        std::unique_ptr<MException> refusedVst3;
        const std::string settings = MResolveFolder(SettingsPath).GetSTDString();
        const auto sharesSettings = [&settings](const MStringT<60>& folder) {
            const std::string resolved = MResolveFolder(folder).GetSTDString();
            return IsSameOrBelowFolder(resolved, settings) || IsSameOrBelowFolder(settings, resolved);
        };
        if (item->IsContainsPlugins() && !VST3CustomPath.IsEmpty() && sharesSettings(GetVST3Folder())) {
            const std::string vst3 = MResolveFolder(GetVST3Folder()).GetSTDString();
            const bool inside = IsSameOrBelowFolder(vst3, settings);
            {
                refusedVst3 = std::make_unique<MException>(
                    "",
                    MStringT<60>::Format("The VST3 folder \"{0}\" of the settings {1} the settings folder "
                                         "\"{2}\": set \"VST3CustomPath\" in \"{3}\" to a folder apart "
                                         "from it.")
                        .arg(VST3CustomPath)
                        .arg(MStringT<60>(inside ? "lies in" : "holds"))
                        .arg(SettingsPath)
                        .arg(PackageSettingsPath),
                    kSettingRefused);
                if (!uninstall)
                    throw *refusedVst3;
            }
        }
        // The user's own VST3 folder is the one place outside the folder table targets may be.
        InstallProcessing.UserFolders.Clear();
        InstallProcessing.EarlierUserFolders.Clear();
        if (!VST3CustomPath.IsEmpty() && !refusedVst3)
            InstallProcessing.UserFolders.Add(GetVST3Folder());
        // Another maker's bundle that ours takes the place of goes here, out of the hosts' way.
        InstallProcessing.ReplacedFolder = MPathFormat<0>::AppendPath(SettingsPath, "Replaced");
        InstallProcessing.OwnFolders.Clear();
        InstallProcessing.HeldBundles.Clear();
        InstallProcessing.PreviousRecord = nullptr;
        InstallProcessing.PreviousLibrary = nullptr;
        InstallProcessing.SavePending = nullptr;
        if (item->IsContainsPlugins()) {
            for (const PluginFolder& folder : GetPluginFolders(GetVST3Folder()))
                if (folder.own)
                    InstallProcessing.OwnFolders.Add(NativePath::FromNative(folder.path.c_str()));
            if (!uninstall) {
                MStringList folders;
                for (const std::string& held :
                     ReadRecordedBundles(PackageItems, UninstallStatePath, folders).held)
                    InstallProcessing.HeldBundles.Add(NativePath::FromNative(held.c_str()));
            }
        }
        const MStringT<60> statePath = GetStateRecordPath(UninstallStatePath, item->GetName());

        MXmlItem* definition;
        // A plug-in package without a record (the settings folder was lost) still has its
        // plug-ins' bundles found in the plug-in folders; nothing else of it is known.
        std::error_code noRecord;
        const bool unrecorded =
            uninstall && item->IsContainsPlugins() &&
            !std::filesystem::exists(std::filesystem::symlink_status(statePath.GetSTDString(), noRecord));
        if (unrecorded) {
            WriteToLog(MStringT<60>("  No state record ")
                       << statePath << MStringT<60>(": the plugin folders are searched for the bundles."));
            state = std::make_unique<MXmlItem>("component");
            definition = state.get();
        } else if (uninstall) {
            state = std::make_unique<MXmlItem>();
            try {
                state->LoadXML(statePath);
            } catch (const MException& e) {
                // A record that cannot be read now will not be read on the next attempt either.
                throw MException(
                    "",
                    MStringT<60>::Format("The record {0} cannot be read: {1}").arg(statePath).arg(e.message),
                    kPermanentFailure);
            }
            definition = state.get();
            if (item->IsContainsPlugins())
                package = OpenPlacedPackage(SettingsPath, *definition);
            // Removing every plug-in removes every bundle the record holds, also those of
            // plug-ins today's catalogue no longer names (which may be named by their bundle).
            const bool everyPlugin = !SilentUninstall || SilentProcessAll;
            if (item->IsContainsPlugins() && RunKind == 2)
                ForEachBundle(*definition, [&](const MStringT<60>& stem, const MStringT<60>&, MXmlItem&) {
                    if ((everyPlugin || IsNamed(SilentInstallList, stem)) &&
                        !IsNamed(InstallProcessing.EnabledItems, stem))
                        InstallProcessing.EnabledItems.Add(stem);
                });
            // The targets the package was installed to are cleaned whatever the formats chosen
            // today; those chosen today are cleaned as well.
            std::vector<std::pair<bool, MStringT<60>>> saved;
            for (MXmlItem* target : GetTargets(*definition))
                saved.emplace_back(GetFlag(*target, "enabled") != 0,
                                   target->GetAttribute("currentpath", MStringT<60>()));
            UpdateSelectedComponentsAndPaths(definition);
            const std::vector<MXmlItem*> targets = GetTargets(*definition);
            for (size_t i = 0; i < targets.size() && i < saved.size(); ++i) {
                if (!saved[i].first || saved[i].second.IsEmpty())
                    continue;
                SetInt8(*targets[i], "enabled", 1);
                SetText(*targets[i], "currentpath", saved[i].second);
                // The VST3 folder the setting named when the package was installed, left since or
                // named now in another spelling (a bind of it): the files of ours there go, as
                // from an earlier folder of an installation.
                const MStringT<60>& folder = saved[i].second;
                if (IsUserFolder(folder) && folder.GetSTDString().starts_with("/") &&
                    !sharesSettings(folder) && FindBundleAroundFolder(folder).IsEmpty()) {
                    InstallProcessing.UserFolders.Add(folder);
                    if (IsEarlierUserFolder(folder, GetVST3Folder()))
                        InstallProcessing.EarlierUserFolders.Add(folder);
                }
            }
            // Nothing is removed from the settings folder's tree, nor from a folder holding it.
            for (MXmlItem* target : targets)
                if (refusedVst3 && sharesSettings(target->GetAttribute("currentpath", MStringT<60>())))
                    SetInt8(*target, "enabled", 0);
        } else {
            package->Load(path);
            definition = &package->GetDefinition();
            UpdateSelectedComponentsAndPaths(definition);
            // The package stays in the settings folder; an uninstallation may compare with it.
            definition->DeleteAttribute(MInstallProcessing::kPackageFile);
            if (item->IsPackage()) {
                const MStringT<60> relative = item->GetLocalRelativePath();
                if (path.GetSTDString() == MPathFormat<0>::AppendPath(SettingsPath, relative).GetSTDString())
                    SetText(*definition, MInstallProcessing::kPackageFile, relative);
            }
            if (EqualsFolded(item->GetName(), "USER_PRESETS_BYPLUGIN")) {
                if (item->DetectItems.GetCount() > 0) {
                    SetInt32(*definition, "detectitems", 1);
                    SetInt32(*definition, "detectitemsnoMBpostfix", 1);
                } else {
                    SetInt32(*definition, "detectitems", 0);
                }
            }
            // The folders earlier installations made stay recorded; a package names none itself.
            previousRecord = MInstallProcessing::SavePendingRecord(*definition, statePath);
            InstallProcessing.PreviousRecord = previousRecord.get();
            InstallProcessing.SavePending = [&previousRecord, statePath](MXmlItem& record) {
                MInstallProcessing::KeepPreviousEntries(record, previousRecord.get());
                record.SaveXML(statePath, 0);
            };
            if (previousRecord != nullptr && item->IsContainsPlugins()) {
                previousPackage = OpenPlacedPackage(SettingsPath, *previousRecord);
                InstallProcessing.PreviousLibrary = previousPackage.get();
            }
        }

        // What the engine warned of, and the files it skipped, are said again where a window run
        // ends.
        const auto takeWarnings = [this] {
            MLockerT<1> locker(mSilentErrorLock);
            for (int i = 0; i < InstallProcessing.Warnings.GetCount(); ++i)
                if (!IsNamedExactly(mRunWarnings, InstallProcessing.Warnings[i]))
                    mRunWarnings.Add(InstallProcessing.Warnings[i]);
            mRunSkippedFiles.AddList(InstallProcessing.SkippedFiles);
        };
        try {
            if (!unrecorded)
                InstallProcessing.Process(definition, package.get(), FileInfoText, InstallProgress,
                                          uninstall);
        } catch (const MException&) {
            takeWarnings();
            InstallProcessing.PreviousRecord = nullptr;
            InstallProcessing.PreviousLibrary = nullptr;
            InstallProcessing.SavePending = nullptr;
            try {
                if (!uninstall) {
                    // With the folders made so far, and the old files, some of which may stay.
                    MInstallProcessing::KeepPreviousEntries(*definition, previousRecord.get());
                    definition->SaveXML(statePath, 0);
                }
            } catch (const MException&) {
                // the record written before the run stays
            }
            throw;
        }
        takeWarnings();
        InstallProcessing.PreviousRecord = nullptr;
        InstallProcessing.PreviousLibrary = nullptr;
        InstallProcessing.SavePending = nullptr;
        if (!uninstall) {
            MInstallProcessing::KeepUnplacedEntries(*definition, previousRecord.get());
            definition->SaveXML(statePath, 0); // with the folders the run made
        } else if (item->IsContainsPlugins()) {
            MStringList kept = unrecorded ? MStringList() : InstallProcessing.KeptPaths;
            // What no record reached: bundles of the plug-ins being removed, in the plug-in
            // folders and the folders the records installed into.
            MStringList targets;
            MStringList failed = unrecorded ? MStringList() : InstallProcessing.FailedRemovals;
            const MStringList mounted = unrecorded ? MStringList() : InstallProcessing.MountedPaths;
            const MStringList unproven = unrecorded ? MStringList() : InstallProcessing.UnprovenFiles;
            RecordedBundles recorded = ReadRecordedBundles(PackageItems, UninstallStatePath, targets);
            if (!unrecorded) {
                recorded.Add(*definition);
                for (MXmlItem* target : GetTargets(*definition))
                    if (GetFlag(*target, "enabled") != 0)
                        targets.Add(target->GetAttribute("currentpath", MStringT<60>()));
            }
            RemoveUnrecordedBundles(FindBundlesIn(GetPluginFolders(GetVST3Folder(), targets), recorded),
                                    InstallProcessing.EnabledItems, kept, failed);
            RemoveEmptyBundles(*definition);
            MLockerT<1> locker(mSilentErrorLock);
            for (int i = 0; i < kept.GetCount(); ++i)
                if (!IsNamed(mKeptPaths, kept[i]))
                    mKeptPaths.Add(kept[i]);
            for (int i = 0; i < failed.GetCount(); ++i)
                if (!IsNamed(mFailedRemovals, failed[i]))
                    mFailedRemovals.Add(failed[i]);
            for (int i = 0; i < mounted.GetCount(); ++i)
                if (!IsNamed(mMountedPaths, mounted[i]))
                    mMountedPaths.Add(mounted[i]);
            for (int i = 0; i < unproven.GetCount(); ++i)
                if (!IsNamed(mUnprovenFiles, unproven[i]))
                    mUnprovenFiles.Add(unproven[i]);
        }

        if (refusedVst3)
            throw *refusedVst3; // what else was ours is gone; the VST3 folder's files stay
        SetDownloadInfo(MStringT<60>::Format(uninstall ? "Package {0} uninstalled sucessfully."
                                                       : "Package {0} installed sucessfully.")
                            .arg(item->GetName()),
                        0, 0);
        InstallingItem = nullptr;
        InstallationRunning = 0;
        WriteToLog("  success");
        if (uninstall) {
            if (keepInstalled)
                item->SetInstalled();
            else
                item->SetNotInstalled();
        } else {
            item->SetInstalled();
            if (item->IsPackage())
                static_cast<MPackageItem*>(item)->PlacedVersion =
                    static_cast<MPackageItem*>(item)->VersionText;
            if (EqualsFolded(item->Entry.GetAttribute("name", MStringT<60>()), "Kernel")) {
                const MStringT<60> version = item->IsPackage()
                                                 ? static_cast<MPackageItem*>(item)->VersionText
                                                 : item->Settings.GetAttribute("Version", MStringT<60>());
                InstalledVersion = version.GetSubString(0, 5);
                const MStringT<60> label = PluginVersionLabel(InstalledVersion);
                PostToGui([this, label] { ShowPluginVersion(label); });
            }
        }
        item->UpdateStatus();
        // The package is in place: a settings file that cannot be written does not undo that.
        SaveSettings(Packages);
        // An uninstallation has no package file: it names the package.
        SetDownloadInfo(MStringT<60>::Format(uninstall
                                                 ? "Uninstallation of {0} package finished successfully."
                                                 : "Installation of {0} package finished successfully.")
                            .arg(uninstall ? item->GetName() : path),
                        0, 0);
    } catch (const MException& error) {
        InstallProcessing.PreviousRecord = nullptr;
        InstallProcessing.PreviousLibrary = nullptr;
        InstallProcessing.SavePending = nullptr;
        state.reset();
        package.reset();
        WriteToLog(MStringT<60>("  Exception ") << error.message);
        markRunning(nullptr);
        InstallingItem = nullptr;
        InstallationRunning = 0;
        // A removal meets only local conditions (a folder it may not change, a damaged record),
        // which a later attempt meets again, and so does an installation into a folder the
        // user's link stands in: this attempt is the last. A stop asked for is no failure at all
        // and stays a stop.
        if ((uninstall && error.code != kFinalFailure && error.code != kStopRequested &&
             error.code != kSettingRefused) ||
            error.code == MInstallProcessing::kFolderInTheWay)
            throw MException(error.title, error.message, kFinalFailure);
        throw;
    }
    state.reset();
    package.reset();
    markRunning(nullptr);
    item->UpdateStatus();
}

// --- What is installed, from the disk ---------------------------------------------------------------

MStringList Vantreel::GetPluginsWithBundles()
{
    // The bundle names (without extension) of the records' bundles as their package placed
    // them, and those of the bundles no record holds that count as the maker's.
    MStringList recorded;
    MStringList targets;
    const RecordedBundles held =
        ReadRecordedBundles(PackageItems, UninstallStatePath, targets, &recorded, GetVST3Folder());
    MStringList found;
    for (const FoundBundle& bundle : FindBundlesIn(GetPluginFolders(GetVST3Folder(), targets), held))
        if (!IsNamedExactly(found, bundle.stem))
            found.Add(bundle.stem);
    MStringList plugins;
    MStringList known;
    for (const MPluginItem& plugin : PluginItems) {
        MStringList names;
        plugin.AppendDetectItems(names);
        known.AddList(names);
        bool present = false;
        for (int i = 0; i < names.GetCount() && !present; ++i)
            present = IsNamed(recorded, names[i]) || IsNamedExactly(found, names[i]);
        if (present)
            plugins.Add(plugin.Name);
    }
    // A recorded bundle of a plug-in the catalogue no longer names is there all the same.
    for (int i = 0; i < recorded.GetCount(); ++i)
        if (!IsNamed(known, recorded[i]) && !IsNamed(plugins, recorded[i]))
            plugins.Add(recorded[i]);
    return plugins;
}

MStringList Vantreel::GetBundlesInPluginFolders() const
{
    MStringList names;
    for (const FoundBundle& bundle : FindBundlesIn(GetPluginFolders(GetVST3Folder()), RecordedBundles()))
        if (!IsNamedExactly(names, bundle.stem))
            names.Add(bundle.stem);
    return names;
}

MStringT<60> Vantreel::DescribeStayedTemporaries() const
{
    MStringList stayed;
    for (const auto& [path, why] : mStayedTemporaries) {
        struct stat info;
        const MStringT<60> sentence = MInstallProcessing::DescribeStayedTemporary(path, why);
        // The run's own walk may have removed it since.
        if (lstat(NativePath::ToNative(path).c_str(), &info) == 0 && !IsNamedExactly(stayed, sentence))
            stayed.Add(sentence);
    }
    return stayed.GetString(" ");
}

void Vantreel::RecoverInstalledState()
{
    // A run killed while the engine placed files leaves them whole in hidden staging folders
    // that no record lists, so no uninstallation would reach them: every start sweeps them from
    // the folders the records install into, and a record's or a side file's save's temporary
    // file from beside the records and in the package cache (the next save there may be far off).
    MTargetFolder::SweepTemporariesAt(UninstallStatePath);
    for (const auto& package : PackageItems) {
        try {
            MTargetFolder::SweepTemporariesAt(MPathFormat<0>::ExtractPath(
                MPathFormat<0>::AppendPath(SettingsPath, package->GetLocalRelativePath())));
        } catch (const MException&) {
            // a package whose place is refused has no folder of ours to sweep
        }
    }
    mStayedTemporaries.clear();
    for (const auto& package : PackageItems) {
        MXmlItem record;
        MStringT<60> why; // a damaged record is reported where it is read for what it says
        if (!ReadStateRecord(UninstallStatePath, package->GetName(), record, why))
            continue;
        for (auto& stayed : MInstallProcessing::SweepStaging(record)) {
            WriteToLog(MInstallProcessing::DescribeStayedTemporary(stayed.first, stayed.second));
            mStayedTemporaries.push_back(std::move(stayed));
        }
    }
    // So does one killed while it copied another maker's bundle aside from another file system:
    // the unfinished copy, in the day's folder below "Replaced" (the bundle itself stayed).
    {
        std::error_code error;
        const std::string replaced = MPathFormat<0>::AppendPath(SettingsPath, "Replaced").GetSTDString();
        for (std::filesystem::directory_iterator day(replaced, error), end; !error && day != end;
             day.increment(error))
            if (day->is_directory(error) && !day->is_symlink(error))
                MTargetFolder::SweepTemporariesAt(NativePath::FromNative(day->path().c_str()));
    }
    if (UnreadSettings[Packages]) {
        for (const auto& package : PackageItems) {
            const bool recorded = MFile::IsFile(GetStateRecordPath(UninstallStatePath, package->GetName()));
            if (recorded && !package->Installed) {
                WriteToLog(MStringT<60>::Format("Package {0}: installed, as its state record says.")
                               .arg(package->GetName()));
                package->SetInstalled();
            }
        }
    }
    // A plug-in on disk is never left unknown: an uninstallation must find it. (A run that failed
    // or was killed may have placed bundles it had no time to mark.)
    const MStringList present = GetPluginsWithBundles();
    DroppedPlugins.Clear();
    for (int i = 0; i < present.GetCount(); ++i)
        if (std::none_of(PluginItems.begin(), PluginItems.end(),
                         [&](const MPluginItem& plugin) { return EqualsFolded(plugin.Name, present[i]); })) {
            WriteToLog(
                MStringT<60>::Format("Bundles of {0} are on disk, which the list of plugins no longer names.")
                    .arg(present[i]));
            DroppedPlugins.Add(present[i]);
        }
    bool marked = false;
    for (MPluginItem& plugin : PluginItems) {
        bool onDisk = false;
        for (int i = 0; i < present.GetCount() && !onDisk; ++i)
            onDisk = EqualsFolded(present[i], plugin.Name);
        if (onDisk && !plugin.Installed) {
            WriteToLog(
                MStringT<60>::Format("Plugin {0}: installed, as its bundles are on disk.").arg(plugin.Name));
            plugin.Installed = 1;
            plugin.UpdateStatus();
            marked = true;
        } else if (!onDisk && plugin.Installed && UnreadSettings[Plugins]) {
            plugin.Installed = 0;
            plugin.UpdateStatus();
        }
    }
    MarkIncompletePlugins();
    if (present.GetCount() == 0)
        return;
    // Bundles on disk are installed with their package, recorded or not (a lost settings
    // folder): the package with a record, else the first plug-in package of this machine.
    MPackageItem* chosen = nullptr;
    bool anyInstalled = false;
    for (const auto& package : PackageItems) {
        if (!package->IsContainsPlugins())
            continue;
        anyInstalled = anyInstalled || package->Installed;
        if (MFile::IsFile(GetStateRecordPath(UninstallStatePath, package->GetName()))) {
            if (!package->Installed && marked)
                package->SetInstalled();
            anyInstalled = anyInstalled || package->Installed;
        } else if (chosen == nullptr && package->IsCompatibleWithCurrentMachine()) {
            chosen = package.get();
        }
    }
    if (!anyInstalled && chosen != nullptr) {
        WriteToLog(MStringT<60>::Format("Package {0}: installed, as bundles of its plugins are on disk.")
                       .arg(chosen->GetName()));
        chosen->SetInstalled();
    }
}

void Vantreel::MarkIncompletePlugins()
{
    const RunFormats formats = GetRunFormats();
    const MStringT<60> company(MCompany);
    const MStringT<60> vst3 =
        VST3CustomPath.IsEmpty()
            ? MTranslateSystemFolder(MStringT<60>("/Library/Audio/Plug-Ins/VST3/") << company)
            : GetVST3Folder();
    const struct
    {
        const char* name;
        std::string folder;
        const char* extension;
        bool placed;
    } kinds[] = {
        {"VST",
         MTranslateSystemFolder(MStringT<60>("/Library/Audio/Plug-Ins/VST/") << company).GetSTDString(),
         "vst", formats.vst},
        {"VST3", vst3.GetSTDString(), "vst3", formats.vst3},
        {"AAX",
         MTranslateSystemFolder(MStringT<60>("/Library/Application Support/Avid/Audio/Plug-Ins/") << company)
             .GetSTDString(),
         "aaxplugin", formats.aax},
        {"AU", MTranslateSystemFolder("/Library/Audio/Plug-Ins/Components").GetSTDString(), "component",
         formats.au},
    };
    for (MPluginItem& plugin : PluginItems) {
        // A bundle name of the plug-in found in one format and missing in a placed one; names
        // the package places in no format are no part of it.
        MStringT<60> missing;
        MStringList names;
        plugin.AppendDetectItems(names);
        for (int i = 0; i < names.GetCount() && plugin.Installed; ++i) {
            const std::string stem = names[i].GetSTDString();
            bool somewhere = false;
            MStringT<60> absent;
            for (const auto& kind : kinds) {
                const bool there =
                    !kind.folder.empty() &&
                    IsThereAsFile(BinaryOf(kind.folder + "/" + stem + "." + kind.extension, stem));
                somewhere = somewhere || there;
                if (kind.placed && !there)
                    absent << (absent.IsEmpty() ? MStringT<60>() : MStringT<60>(", "))
                           << MStringT<60>(kind.name);
            }
            if (somewhere && !absent.IsEmpty() && missing.IsEmpty())
                missing = MStringT<60>::Format("{0} ({1})").arg(names[i]).arg(absent);
        }
        const char incomplete = missing.IsEmpty() ? 0 : 1;
        if (incomplete == plugin.Incomplete)
            continue;
        plugin.Incomplete = incomplete;
        if (incomplete)
            WriteToLog(MStringT<60>::Format("Plugin {0}: not wholly installed, a chosen format's bundle is "
                                            "missing: {1}.")
                           .arg(plugin.Name)
                           .arg(missing));
        plugin.UpdateStatus();
    }
}

bool Vantreel::HoldsFormerFiles(const MItem& package)
{
    MXmlItem record;
    MStringT<60> why; // a damaged record is reported where it is read for what it says
    return ReadStateRecord(UninstallStatePath, package.GetName(), record, why) &&
           record.GetSubItemCountRecursive(MInstallProcessing::kFormerlyUnpacked) > 0;
}
