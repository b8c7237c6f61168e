// The installation run: counting, the targets, the components record, the execute steps.
#include "installer/engine/MInstallProcessing.h"

#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MConsoleStream.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MSystemFolders.h"
#include "io/MTargetFolder.h"
#include "io/detail/NativePath.h"
#include "kernel/MException.h"
#include "kernel/MLocale.h"
#include "kernel/MStringFormatter.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MLargeResourceLibraryLoader.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace CatalogueAttributes;
using namespace EngineFiles;

const char* const MInstallProcessing::RewriteErrorMessage =
    "<b>Could not rewrite file</b><p><p singleline=1>{0}<p><p>Make sure all applications have been closed. "
    "Try switching off your DAW or restarting your computer and trying again.<p><p>Click <cred>Try "
    "again</cred> to retry installing the file.<p>Click <cred>Ignore</cred> to continue without installing "
    "the file.<p>Click <cred>Cancel</cred> to abort the installation.<p><p>Consider restarting your "
    "computer and trying again, especially on Mac OS X Sierra or newer. If it won't help, please contact "
    "our support.<p><p><i>Error: {1}";

namespace {

constexpr char kComponentsRecordName[] = "InstallerComponents.xml";
constexpr char kHyphens[] = "---------------------------------------------------------";

MStringT<60> SizeText(int64_t bytes)
{
    return MLocale().SizeToString(bytes);
}

// Every name an entry will be given, checked before anything is written: a hostile package
// fails whole instead of after some of its files.
void CheckEntryNames(MXmlItem& root)
{
    for (const char* kind : {"file", "dir"}) {
        MPointerList<MXmlItem, 0> entries;
        root.GetListOfSubItemsAnyLevel(kind, entries);
        for (int i = 0; i < entries.GetCount(); ++i) {
            const MStringT<60> name = GetEntryName(*entries[i]);
            CheckName(name);
            if (!name.IsEmpty() && name[0] == u'^')
                CheckName(name.GetSubString(1, name.GetLength() - 1));
        }
    }
}

/// Every name a copy's extension map gives an entry, checked with the entry names.
void CheckMappedNames(MXmlItem& root)
{
    MXmlItem::IteratorName copies;
    for (copies.Reset(root, "copy"); ++copies;) {
        MXmlItem::IteratorName extensions;
        for (extensions.Reset(*copies.GetCurrent(), "extension"); ++extensions;) {
            const MStringT<60> source = extensions.GetCurrent()->GetAttribute("src", MStringT<60>());
            const MStringT<60> target = extensions.GetCurrent()->GetAttribute("dst", MStringT<60>());
            for (const char* kind : {"file", "dir"}) {
                MPointerList<MXmlItem, 0> entries;
                root.GetListOfSubItemsAnyLevel(kind, entries);
                for (int i = 0; i < entries.GetCount(); ++i) {
                    const MStringT<60> name = GetEntryName(*entries[i]);
                    if (EqualsFolded(MPathFormat<0>::ExtractExtension(name), source))
                        CheckName(MPathFormat<0>::ChangeExtension(name, target));
                }
            }
        }
    }
}

[[noreturn]] void RefuseDestination(const MStringT<60>& path)
{
    const MStringT<60> message =
        MStringT<60>::Format("Destination \"{0}\" is outside the folders packages install into.").arg(path);
    WriteToLog(MStringT<60>("Refused: ") << message);
    throw MException("", message, 0);
}

/// The definition and its copies that are enabled: the places a package writes to.
std::vector<MXmlItem*> EnabledTargets(MXmlItem& definition)
{
    std::vector<MXmlItem*> targets;
    if (GetFlag(definition, "enabled"))
        targets.push_back(&definition);
    MXmlItem::IteratorName copies;
    for (copies.Reset(definition, "copy"); ++copies;)
        if (GetFlag(*copies.GetCurrent(), "enabled"))
            targets.push_back(copies.GetCurrent());
    return targets;
}

bool IsPluginDefinition(const MXmlItem& root)
{
    return root.GetAttribute("name", MStringT<60>()).SearchT(MStringT<60>("Plugins"), 0) >= 0;
}

/// The path as text compared with others: normalised, without doubled or trailing slashes.
std::string NormalisedPath(const MStringT<60>& path)
{
    if (path.IsEmpty())
        return std::string();
    std::string text = MPathFormat<0>::GetCorrectPath(path).GetSTDString();
    for (size_t twice = text.find("//"); twice != std::string::npos; twice = text.find("//"))
        text.erase(twice, 1);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

/// The folders no uninstallation removes: every well-known folder, the install folders and the
/// folders the user chose.
std::vector<std::string> GetWellKnownFolders(const MStringList& userFolders)
{
    std::vector<std::string> folders;
    for (int i = 0; i < MFile::SystemPath::Count; ++i)
        folders.push_back(NormalisedPath(MFile::SystemPath::Locate(static_cast<MFile::SystemPath::Enum>(i))));
    for (const MInstallFolderKind kind : {MInstallFolderKind::PlugIns, MInstallFolderKind::Content}) {
        const MStringList install = MGetInstallFolders(kind);
        for (int i = 0; i < install.GetCount(); ++i)
            folders.push_back(NormalisedPath(install[i]));
    }
    for (int i = 0; i < userFolders.GetCount(); ++i)
        folders.push_back(NormalisedPath(userFolders[i]));
    return folders;
}

/// Raises the destination error for the first entry below container (placed at folder, file
/// names mapped by the extensions) that isPrivate names.
template <class IsPrivate>
void CheckEntriesReach(MXmlItem& container, const MStringT<60>& folder, const MStringList& sources,
                       const MStringList& results, const IsPrivate& isPrivate)
{
    ForEachEntry(container, [&](MXmlItem& entry, bool isFile) {
        MStringT<60> name = GetEntryName(entry);
        for (int i = 0; i < sources.GetCount(); ++i) {
            if (EqualsFolded(MPathFormat<0>::ExtractExtension(name), sources[i])) {
                name = MPathFormat<0>::ChangeExtension(name, results[i]);
                break;
            }
        }
        if (!name.IsEmpty() && name[0] == u'^')
            name = name.GetSubString(1, name.GetLength() - 1);
        const MStringT<60> path = MPathFormat<0>::AppendPath(folder, name);
        if (isPrivate(NormalisedPath(path)))
            RefuseDestination(path);
        if (!isFile)
            CheckEntriesReach(entry, path, sources, results, isPrivate);
    });
}

/// Gives the zipped folder's entry the files of earlier versions its previous entry knew: those
/// it still listed as earlier, those it unpacked itself and, for an entry whose unpacking left
/// no list (a record from before the lists, or a run cut short) and another time than the new
/// entry's, every file carrying its time.
void CarryFormerFiles(MXmlItem& entry, const MXmlItem& previous)
{
    auto [files, stamps] = ReadFormerFiles(previous);
    long long stamp = 0;
    if (GetEntryStamp(previous, stamp)) {
        if (MXmlItem* unpacked = previous.GetExistingSubItem(MInstallProcessing::kUnpacked)) {
            MXmlItem::IteratorName members;
            for (members.Reset(*unpacked, "member"); ++members;) {
                MXmlItem& member = *members.GetCurrent();
                FormerFile file{member.GetAttribute("path", MStringT<60>()), stamp,
                                ReadCount(member, "size")};
                if (!file.path.IsEmpty())
                    files.insert_or_assign(Native(file.path), file);
            }
        } else {
            // Cut short at the same version, the rerun lists what it unpacked itself.
            long long now = 0;
            const MStringT<60> op = previous.GetExistingAttribute("op").GetString();
            if ((EqualsFolded(op, "create") || EqualsFolded(op, "update")) &&
                !(GetEntryStamp(entry, now) && now == stamp))
                stamps.insert(stamp);
        }
    }
    if (files.empty() && stamps.empty())
        return;
    MXmlItem& former = entry.AddSubItem(MInstallProcessing::kFormerlyUnpacked);
    for (const auto& [native, file] : files) {
        MXmlItem& member = former.AddSubItem("member");
        SetText(member, "path", file.path);
        SetText(member, "stamp", MStringT<60>::Format("{0}").arg(static_cast<int64_t>(file.stamp)));
        if (file.size >= 0)
            SetText(member, "size", MStringT<60>::Format("{0}").arg(static_cast<int64_t>(file.size)));
    }
    for (const long long value : stamps)
        SetText(former.AddSubItem("stamped"), "stamp",
                MStringT<60>::Format("{0}").arg(static_cast<int64_t>(value)));
}

/// Matches the entries below container with those of the same kind and name below previous
/// and carries the earlier files of every zipped folder among them.
void CarryFormerFilesBelow(MXmlItem& container, const MXmlItem& previous)
{
    ForEachEntry(container, [&](MXmlItem& entry, bool isFile) {
        const MStringT<60> name = GetEntryName(entry);
        if (isFile && (name.IsEmpty() || name[0] != u'^'))
            return;
        MXmlItem::Iterator earlier;
        // Read only: the iterator takes no const tree.
        for (earlier.Reset(const_cast<MXmlItem&>(previous), 1); ++earlier;) {
            MXmlItem& match = *earlier.GetCurrent();
            if (match.HasName(isFile ? "file" : "dir") && Native(GetEntryName(match)) == Native(name)) {
                if (isFile)
                    CarryFormerFiles(entry, match);
                else
                    CarryFormerFilesBelow(entry, match);
                break;
            }
        }
    });
}

/// True when both entries record the same file: the same size and time.
bool RecordSameFile(const MXmlItem& one, const MXmlItem& other)
{
    for (const char* attribute : {"filesize", "time"}) {
        const MStringAndHashT<24> key{MStringT<60>(attribute)};
        if (one.GetAttribute(key, MStringT<60>()).GetSTDString() !=
            other.GetAttribute(key, MStringT<60>()).GetSTDString())
            return false;
    }
    return true;
}

/// Gives every file entry below container the digest of what an installation placed there: the
/// digest of an entry of the previous record's at the same place (its own or an earlier
/// version's) that records the same file; no digest when that entry was recorded before
/// digests; else none yet (empty; the installation sets it when it writes the file). A digest
/// the package brings counts for nothing.
void CarryDigests(MXmlItem& container, const std::vector<const MXmlItem*>& previous)
{
    ForEachEntry(container, [&](MXmlItem& entry, bool isFile) {
        std::string name;
        try {
            name = Native(GetEntryName(entry));
        } catch (const MException&) {
            // an entry without a name is refused before anything is placed
        }
        std::vector<const MXmlItem*> matches;
        for (const MXmlItem* earlier : previous)
            ForEachEntry(const_cast<MXmlItem&>(*earlier), [&](MXmlItem& candidate, bool candidateIsFile) {
                try {
                    if (candidateIsFile == isFile && Native(GetEntryName(candidate)) == name)
                        matches.push_back(&candidate);
                } catch (const MException&) {
                }
            });
        if (!isFile) {
            CarryDigests(entry, matches);
            return;
        }
        MStringT<60> digest;
        bool older = false;
        for (const MXmlItem* match : matches) {
            if (!RecordSameFile(entry, *match))
                continue;
            if (!match->HasAttribute(MInstallProcessing::kDigest)) {
                older = true;
                continue;
            }
            const MStringT<60> known = match->GetAttribute(MInstallProcessing::kDigest, MStringT<60>());
            if (!known.IsEmpty()) {
                digest = known;
                break;
            }
        }
        // The same file recorded before digests keeps the older proofs until a run writes its
        // digest: an empty one would say it placed nothing, and a run that skips the entry (a
        // plug-in not chosen) would leave the file unproven.
        if (digest.IsEmpty() && older)
            entry.DeleteAttribute(MStringAndHashT<24>(MStringT<60>(MInstallProcessing::kDigest)));
        else
            SetText(entry, MInstallProcessing::kDigest, digest);
    });
}

} // namespace

MInstallProcessing::MInstallProcessing()
{
    Buffer.SetSize(kCopySize);
}

MInstallProcessing::~MInstallProcessing()
{
    EnabledItems.Clear();
    Buffer.Clear();
}

MLargeResourceLibraryLoader& MInstallProcessing::OpenEntry(MXmlItem& entry, MLargeResourceLibrary& package)
{
    if (!mLoader)
        mLoader = std::make_unique<MLargeResourceLibraryLoader>();
    package.GetFile(entry, *mLoader);
    return *mLoader;
}

MStringT<60> MInstallProcessing::GetComponentsRecordPath()
{
    return MModule::GetDataPath_File_User_RootLevel(kComponentsRecordName, 0);
}

MStringT<60> MInstallProcessing::GetComponentKey(const MStringT<60>& name)
{
    MStringT<60> key;
    for (int i = 0; i < name.GetLength(); ++i) {
        const MChar c = name[i];
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            key.AppendString(&c, 1);
    }
    return key;
}

void MInstallProcessing::ForgetComponent(const MStringT<60>& name)
{
    const MStringT<60> path = GetComponentsRecordPath();
    MXmlItem record("InstalledComponents");
    try {
        record.LoadXML(path);
    } catch (const MException&) {
        return; // no record: nothing to forget
    }
    const MStringAndHashT<24> key(GetComponentKey(name));
    if (!record.HasAttribute(key))
        return;
    record.DeleteAttribute(key);
    try {
        record.SaveXML(path, 0);
    } catch (const MException&) {
        // the entry stays; the component is then skipped by the next installation
    }
}

namespace {

/// True for a top-level entry of a definition or record: a "dir" or "file" element.
bool IsRecordEntry(const MXmlItem& item)
{
    return item.HasName("dir") || item.HasName("file");
}

/// The names of the definition's top-level entries.
MStringList TopEntryNames(const MXmlItem& definition)
{
    MStringList names;
    MXmlItem::Iterator children;
    for (children.Reset(const_cast<MXmlItem&>(definition), 1); ++children;)
        if (IsRecordEntry(*children.GetCurrent()))
            names.Add(children.GetCurrent()->GetAttribute("name", MStringT<60>()));
    return names;
}

/// Calls visit with each top-level entry of the previous record, then with each it kept from
/// earlier versions.
template <typename Visit>
void ForEachPreviousEntry(const MXmlItem& previous, Visit visit)
{
    const auto visitAll = [&](const MXmlItem& container) {
        MXmlItem::Iterator children;
        for (children.Reset(const_cast<MXmlItem&>(container), 1); ++children;)
            if (IsRecordEntry(*children.GetCurrent()))
                visit(*children.GetCurrent());
    };
    visitAll(previous);
    if (const MXmlItem* former = previous.GetExistingSubItem(MInstallProcessing::kFormerEntries))
        visitAll(*former);
}

/// Carries into the definition's kFormerEntries the previous record's top-level entries, and
/// those it kept there, whose names the definition's own top-level entries no longer hold.
void CarryFormerEntries(MXmlItem& definition, const MXmlItem* previous)
{
    definition.DeleteSubItems(MInstallProcessing::kFormerEntries);
    if (previous == nullptr)
        return;
    MStringList names = TopEntryNames(definition);
    MXmlItem* kept = nullptr;
    ForEachPreviousEntry(*previous, [&](const MXmlItem& entry) {
        const MStringT<60> name = entry.GetAttribute("name", MStringT<60>());
        if (IsNamed(names, name))
            return;
        names.Add(name);
        if (kept == nullptr)
            kept = &definition.AddSubItem(MInstallProcessing::kFormerEntries);
        kept->AddSubItem(entry.GetName()) = entry;
        WriteToLog(MStringT<60>("  Kept in the record from an earlier version: ") << name);
    });
}

/// The definition's target (the root or a copy) that stands for the previous record's target
/// (the root, or the copy of the same name); null when there is none.
MXmlItem* FindSameTarget(MXmlItem& definition, const MXmlItem& previous, const MXmlItem& target)
{
    if (&target == &previous)
        return &definition;
    const std::string name = target.GetAttribute("name", MStringT<60>()).GetSTDString();
    MXmlItem::IteratorName copies;
    for (copies.Reset(definition, "copy"); ++copies;)
        if (copies.GetCurrent()->GetAttribute("name", MStringT<60>()).GetSTDString() == name)
            return copies.GetCurrent();
    return nullptr;
}

/// Whether an installation flattens the definition's (root's) flattening target item into path:
/// as the previous record placed the same target into the same folder, so that an update finds
/// the files where they are; into a new folder by today's rule (FlattensInto).
bool FlattensOver(MXmlItem& item, MXmlItem& root, const MStringT<60>& path, const MXmlItem* previous)
{
    if (!GetFlag(item, "ignoresubdirs"))
        return false;
    const MXmlItem* before =
        previous != nullptr ? FindSameTarget(const_cast<MXmlItem&>(*previous), root, item) : nullptr;
    const MStringT<60> placed =
        before != nullptr ? before->GetAttribute("currentpath", MStringT<60>()) : path;
    if (before != nullptr && GetFlag(*before, "ignoresubdirs") &&
        NormalisedPath(placed) == NormalisedPath(path))
        return IsFlattenedTarget(*before, placed);
    return FlattensInto(path);
}

/// Gives the definition, as kFormerFolder elements, the folders the previous record's enabled
/// targets placed into that the definition's targets no longer are (the user chose another
/// VST3 folder, or cleared it), each with the previous record's entries (its own and its
/// earlier versions') and the target's extension mapping, and those the previous record still
/// kept; a folder a target is again goes from the list.
void CarryFormerFolders(MXmlItem& definition, const MXmlItem* previous)
{
    definition.DeleteSubItems(MInstallProcessing::kFormerFolder);
    if (previous == nullptr)
        return;
    // Folders are told apart as the file system tells them: a link to the target, or the
    // target spelled with "//" or a trailing "/", is the target, whose files are ours now.
    std::vector<MStringT<60>> now;
    for (MXmlItem* target : EnabledTargets(definition))
        now.push_back(target->GetAttribute("currentpath", MStringT<60>()));
    std::vector<MStringT<60>> kept;
    const auto isAmong = [](const std::vector<MStringT<60>>& folders, const MStringT<60>& path) {
        return std::any_of(folders.begin(), folders.end(),
                           [&path](const MStringT<60>& folder) { return MIsSameFolder(folder, path); });
    };
    const auto keep = [&](const MXmlItem& folder) {
        const MStringT<60> path = folder.GetAttribute("path", MStringT<60>());
        if (path.IsEmpty() || isAmong(now, path) || isAmong(kept, path))
            return;
        // Reached through a bind that is gone, the folder it led to may be a target now: its
        // files are this run's, not an earlier folder's to remove.
        MStringT<60> away;
        const MStringT<60> located = MInstallProcessing::LocateRecordedFolder(folder, path, away);
        if (!located.IsEmpty() && located.GetSTDString() != path.GetSTDString() && isAmong(now, located))
            return;
        kept.push_back(path);
        definition.AddSubItem(MInstallProcessing::kFormerFolder) = folder;
        WriteToLog(MStringT<60>("  Kept in the record: the earlier folder ") << path);
    };
    MXmlItem::IteratorName folders;
    for (folders.Reset(const_cast<MXmlItem&>(*previous), MInstallProcessing::kFormerFolder); ++folders;)
        keep(*folders.GetCurrent());
    for (MXmlItem* target : EnabledTargets(const_cast<MXmlItem&>(*previous))) {
        MXmlItem* same = FindSameTarget(definition, *previous, *target);
        MStringT<60> path = target->GetAttribute("currentpath", MStringT<60>());
        if (same == nullptr || !GetFlag(*same, "enabled") || path.IsEmpty())
            continue; // a format left out keeps its files as before
        // The folder placed into again keeps its identity, so that this run, and the next after
        // it were cut short, tells it from a mount point its disk left. Where the bind that led
        // to it is gone, the folder it led to is an earlier folder.
        MStringT<60> away;
        const MStringT<60> located = MInstallProcessing::LocateRecordedFolder(*target, path, away);
        const bool samePath =
            NormalisedPath(MResolveFolder(same->GetAttribute("currentpath", MStringT<60>()))) ==
            NormalisedPath(MResolveFolder(path));
        if (samePath && !located.IsEmpty() && located.GetSTDString() != path.GetSTDString())
            path = located;
        else if (samePath)
            MInstallProcessing::CopyFolderIdentity(*same, *target);
        MXmlItem folder(MInstallProcessing::kFormerFolder);
        SetText(folder, "path", path);
        MInstallProcessing::CopyFolderIdentity(folder, *target);
        if (GetFlag(*target, "ignoresubdirs"))
            SetText(folder, "ignoresubdirs", "1");
        if (target->HasAttribute(kFlattened))
            SetText(folder, kFlattened, GetFlag(*target, kFlattened) ? "1" : "0");
        MXmlItem::IteratorName extension;
        if (target != previous && (extension.Reset(*target, "extension"), ++extension)) {
            SetText(folder, "src", extension.GetCurrent()->GetAttribute("src", MStringT<60>()));
            SetText(folder, "dst", extension.GetCurrent()->GetAttribute("dst", MStringT<60>()));
        }
        ForEachPreviousEntry(*previous,
                             [&](const MXmlItem& entry) { folder.AddSubItem(entry.GetName()) = entry; });
        keep(folder);
    }
}

} // namespace

void MInstallProcessing::KeepPreviousEntries(MXmlItem& definition, const MXmlItem* previous)
{
    if (previous == nullptr)
        return;
    const MStringList names = TopEntryNames(definition);
    MXmlItem* kept = definition.GetExistingSubItem(kFormerEntries);
    ForEachPreviousEntry(*previous, [&](const MXmlItem& entry) {
        if (!IsNamed(names, entry.GetAttribute("name", MStringT<60>())))
            return;
        if (kept == nullptr)
            kept = &definition.AddSubItem(kFormerEntries);
        kept->AddSubItem(entry.GetName()) = entry;
    });
}

namespace {

/// Calls visit(file, path) for the entry if it is a file, else for every file entry below it,
/// path being its place below the target.
template <typename Visit>
void ForEachFileOf(const MXmlItem& entry, const std::string& parent, const Visit& visit)
{
    const std::string name = entry.GetAttribute("name", MStringT<60>()).GetSTDString();
    const std::string path = parent.empty() ? name : parent + "/" + name;
    if (entry.HasName("file")) {
        visit(entry, path);
        return;
    }
    ForEachEntry(const_cast<MXmlItem&>(entry),
                 [&](MXmlItem& child, bool) { ForEachFileOf(child, path, visit); });
}

/// True for a file entry an installation places: created or updated, not a zipped folder's
/// archive (which is unpacked, never placed, and so has no digest).
bool PlacesFile(const MXmlItem& file)
{
    const MStringT<60> name = file.GetAttribute("name", MStringT<60>());
    const MStringT<60> op = file.GetAttribute("op", MStringT<60>());
    return (EqualsFolded(op, "create") || EqualsFolded(op, "update")) && (name.IsEmpty() || name[0] != u'^');
}

/// Adds to proofs what the entry proves of each file it places: its place, size, time and
/// digest; a file whose empty digest says the entry placed none is left out.
void AddFileProofs(const MXmlItem& entry, std::set<std::string>& proofs)
{
    ForEachFileOf(entry, "", [&](const MXmlItem& file, const std::string& path) {
        if (!PlacesFile(file) || (file.HasAttribute(MInstallProcessing::kDigest) &&
                                  file.GetAttribute(MInstallProcessing::kDigest, MStringT<60>()).IsEmpty()))
            return;
        std::string proof = path;
        for (const char* attribute : {"filesize", "time", MInstallProcessing::kDigest})
            proof += '\n' + file.GetAttribute(MStringAndHashT<24>(MStringT<60>(attribute)), MStringT<60>("-"))
                                .GetSTDString();
        proofs.insert(proof);
    });
}

} // namespace

void MInstallProcessing::KeepUnplacedEntries(MXmlItem& definition, const MXmlItem* previous)
{
    if (previous == nullptr)
        return;
    // The entries whose files this run did not all place, with what the record proves of them.
    std::map<std::string, std::set<std::string>> unplaced;
    MXmlItem::Iterator children;
    for (children.Reset(definition, 1); ++children;) {
        const MXmlItem& entry = *children.GetCurrent();
        if (!IsRecordEntry(entry))
            continue;
        bool holds = false;
        ForEachFileOf(entry, "", [&holds](const MXmlItem& file, const std::string&) {
            holds = holds || (PlacesFile(file) && file.HasAttribute(kDigest) &&
                              file.GetAttribute(kDigest, MStringT<60>()).IsEmpty());
        });
        if (holds)
            AddFileProofs(entry, unplaced[Native(entry.GetAttribute("name", MStringT<60>()))]);
    }
    if (unplaced.empty())
        return;
    MXmlItem* kept = definition.GetExistingSubItem(kFormerEntries);
    ForEachPreviousEntry(*previous, [&](const MXmlItem& entry) {
        const auto known = unplaced.find(Native(entry.GetAttribute("name", MStringT<60>())));
        if (known == unplaced.end())
            return;
        std::set<std::string> proofs;
        AddFileProofs(entry, proofs);
        // An entry that proves nothing more (placed nothing, or kept already) is not kept again.
        if (std::includes(known->second.begin(), known->second.end(), proofs.begin(), proofs.end()))
            return;
        known->second.insert(proofs.begin(), proofs.end());
        if (kept == nullptr)
            kept = &definition.AddSubItem(kFormerEntries);
        kept->AddSubItem(entry.GetName()) = entry;
        WriteToLog(MStringT<60>("  Kept in the record: what proves the files of ")
                   << entry.GetAttribute("name", MStringT<60>())
                   << MStringT<60>(", which this run did not place"));
    });
}

std::unique_ptr<MXmlItem> MInstallProcessing::SavePendingRecord(MXmlItem& definition,
                                                                const MStringT<60>& statePath)
{
    std::unique_ptr<MXmlItem> previous = std::make_unique<MXmlItem>();
    try {
        previous->LoadXML(statePath);
    } catch (const MException&) {
        previous.reset();
    }
    CarryCreatedFolders(definition, previous.get());
    // Until the new files are placed the record lists the old ones as well, so an
    // uninstallation after a run cut short finds both.
    MXmlItem pending(definition);
    KeepPreviousEntries(pending, previous.get());
    // So does what it knew of each target folder's identity: a run cut short must still tell an
    // unmounted disk's mount point, and find a folder through a bind that is gone. A folder new
    // to it is known by its identity now.
    for (MXmlItem* target : EnabledTargets(pending)) {
        const MStringT<60> path = target->GetAttribute("currentpath", MStringT<60>());
        const MXmlItem* before = previous != nullptr ? FindSameTarget(*previous, pending, *target) : nullptr;
        if (before != nullptr &&
            NormalisedPath(MResolveFolder(before->GetAttribute("currentpath", MStringT<60>()))) ==
                NormalisedPath(MResolveFolder(path)))
            CopyFolderIdentity(*target, *before);
        else if (!path.IsEmpty())
            RecordFolderIdentity(*target, path);
    }
    pending.SaveXML(statePath, 0);
    return previous;
}

namespace {

/// While an installation runs, the record's entries of earlier versions are set aside (never
/// installed, counted or checked against the package) and put back after; an uninstallation
/// walks them as the package's own entries.
class FormerEntriesAside
{
public:
    FormerEntriesAside(MXmlItem& definition, bool uninstall) : mDefinition(definition)
    {
        const MXmlItem* former = definition.GetExistingSubItem(MInstallProcessing::kFormerEntries);
        if (former == nullptr)
            return;
        mSaved = std::make_unique<MXmlItem>(*former);
        definition.DeleteSubItems(MInstallProcessing::kFormerEntries);
        if (!uninstall)
            return;
        MXmlItem::Iterator children;
        for (children.Reset(*mSaved, 1); ++children;)
            definition.AddSubItem(children.GetCurrent()->GetName()) = *children.GetCurrent();
        mSaved.reset(); // an uninstallation's record is not written back
    }
    FormerEntriesAside(const FormerEntriesAside&) = delete;
    FormerEntriesAside& operator=(const FormerEntriesAside&) = delete;
    ~FormerEntriesAside()
    {
        if (mSaved)
            mDefinition.AddSubItem(MInstallProcessing::kFormerEntries) = *mSaved;
    }
    /// The entries set aside; null when none are.
    const MXmlItem* GetEntries() const { return mSaved.get(); }

private:
    MXmlItem& mDefinition;
    std::unique_ptr<MXmlItem> mSaved;
};

/// While a run walks the definition, the folders earlier installations placed into and the
/// definition's targets no longer name (kFormerFolder) are set aside, so nothing counts, checks
/// or walks their entries as the package's; the run walks them itself and puts back those that
/// still hold files of ours.
class FormerFoldersAside
{
public:
    explicit FormerFoldersAside(MXmlItem& definition) : mDefinition(definition)
    {
        MXmlItem::IteratorName folders;
        for (folders.Reset(definition, MInstallProcessing::kFormerFolder); ++folders;)
            mSaved.push_back(std::make_unique<MXmlItem>(*folders.GetCurrent()));
        definition.DeleteSubItems(MInstallProcessing::kFormerFolder);
    }
    FormerFoldersAside(const FormerFoldersAside&) = delete;
    FormerFoldersAside& operator=(const FormerFoldersAside&) = delete;
    ~FormerFoldersAside()
    {
        for (const auto& folder : mSaved)
            if (folder)
                mDefinition.AddSubItem(MInstallProcessing::kFormerFolder) = *folder;
    }
    /// The folders set aside; one reset is not put back.
    std::vector<std::unique_ptr<MXmlItem>>& GetFolders() { return mSaved; }

private:
    MXmlItem& mDefinition;
    std::vector<std::unique_ptr<MXmlItem>> mSaved;
};

/// True when a file the container's entries list below the open folder is there and, as far as
/// its entry can tell (ProveByRecord), ours: the folder still holds what an installation placed.
/// With flatten, the entries of folders without a dot lie in the folder itself, as a flattening
/// walk placed them.
bool HoldsPlacedFiles(int folder, MXmlItem& container, const MInstallProcessing::ProcessingParams& params,
                      bool flatten)
{
    bool holds = false;
    ForEachEntry(container, [&](MXmlItem& entry, bool isFile) {
        if (holds)
            return;
        std::string name;
        try {
            name = Native(GetMappedName(entry, params));
        } catch (const MException&) {
            return;
        }
        if (name.empty() || !MRelativePath::IsSafe(NativePath::FromNative(name.c_str())))
            return;
        if (!isFile && flatten && !ContainsDot(NativePath::FromNative(name.c_str()))) {
            holds = HoldsPlacedFiles(folder, entry, params, true);
            return;
        }
        if (!isFile) {
            const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                holds = HoldsPlacedFiles(child, entry, params, false);
                close(child);
            }
            return;
        }
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        const RecordProof proof = ProveByRecord(entry, folder, name, info);
        holds = proof == RecordProof::Ours || (proof == RecordProof::NoDigest && S_ISREG(info.st_mode));
    });
    return holds;
}

} // namespace

void MInstallProcessing::Process(MXmlItem* definition, MLargeResourceLibrary* package, MControl* fileInfoText,
                                 MProgressReporter* progress, char uninstall)
{
    MXmlItem& root = *definition;
    Library = package;
    FileInfoText = fileInfoText;
    Progress = progress;
    TotalSize = DoneSize = 0;
    TotalFiles = DoneFiles = 0;
    FailedFiles = 0;
    SkippedFiles.Clear();
    KeptPaths.Clear();
    FailedRemovals.Clear();
    MountedPaths.Clear();
    UnprovenFiles.Clear();
    const FormerEntriesAside former(*definition, uninstall != 0);
    FormerFoldersAside formerFolders(*definition);
    // What CommitPlacing saves, for as long as this run lasts.
    struct RunState
    {
        MInstallProcessing& engine;
        ~RunState()
        {
            engine.mDefinition = nullptr;
            engine.mAsideEntries = nullptr;
            engine.mAsideFolders = nullptr;
        }
    } runState{*this};
    mDefinition = definition;
    mUninstalling = uninstall != 0;
    mAsideEntries = former.GetEntries();
    mAsideFolders = &formerFolders.GetFolders();
    const MStringT<60> component = root.GetAttribute("name", MStringT<60>());

    // Counting.
    int32_t count = 0;
    int64_t bytes = 0;
    MPointerList<MXmlItem, 0> files;
    root.GetListOfSubItemsAnyLevel("file", files);
    for (int i = 0; i < files.GetCount(); ++i) {
        MXmlItem& file = *files[i];
        if (uninstall) {
            ++count;
            continue;
        }
        const MStringT<60> op = file.GetExistingAttribute("op").GetString();
        WriteToLog(
            MStringT<60>::Format("  file {0} op {1}").arg(file.GetAttribute("name", MStringT<60>())).arg(op));
        if (EqualsFolded(op, "leave"))
            continue;
        ++count;
        if (EqualsFolded(op, "create") || EqualsFolded(op, "update")) {
            const int64_t size = file.GetExistingAttribute("filesize").GetInt64();
            WriteToLog(MStringT<60>::Format("  size {0}").arg(size));
            bytes += size;
        }
    }
    WriteToLog(MStringT<60>::Format("Checking file item {0} done, size {1} ({2}), files {3}")
                   .arg(component)
                   .arg(bytes)
                   .arg(SizeText(bytes))
                   .arg(count));
    CheckEntryNames(root);
    CheckMappedNames(root);
    CheckTargets(root);
    if (!uninstall) {
        // Zipped folders' members too: a hostile archive fails the run before its first file.
        for (int i = 0; i < files.GetCount(); ++i) {
            const MStringT<60> name = GetEntryName(*files[i]);
            const MStringT<60> op = files[i]->GetExistingAttribute("op").GetString();
            if (!name.IsEmpty() && name[0] == u'^' &&
                (EqualsFolded(op, "create") || EqualsFolded(op, "update")))
                CheckArchive(*files[i], name);
        }
    }

    CheckPrivateReach(root);
    // Targets are made by the walk, once a file is written into them.
    if (GetFlag(root, "enabled")) {
        TotalFiles += count;
        TotalSize += bytes;
    }
    MXmlItem::IteratorName copies;
    for (copies.Reset(root, "copy"); ++copies;) {
        MXmlItem& copy = *copies.GetCurrent();
        WriteToLog(MStringT<60>::Format("Checking copy {0}, path {1}")
                       .arg(copy.GetAttribute("name", MStringT<60>()))
                       .arg(copy.GetAttribute("path", MStringT<60>())));
        if (!GetFlag(copy, "enabled"))
            continue;
        WriteToLog("  copy enabled");
        TotalFiles += count;
        TotalSize += bytes;
    }
    WriteToLog(MStringT<60>::Format("Current total size {0} ({1}), files {2}")
                   .arg(TotalSize)
                   .arg(SizeText(TotalSize))
                   .arg(TotalFiles));
    WriteToLog("Performing installation");

    if (uninstall && GetInt(root, "uninstall", 1) == 0)
        return;

    // Folders are removed only when they are ours: listed in the record when it has a list.
    mCreatedFolders.Clear();
    mSettledComponents.clear();
    ReadFolderRecord(root);
    struct RecordOnExit
    {
        const MInstallProcessing& engine;
        MXmlItem& definition;
        bool install;
        ~RecordOnExit()
        {
            if (install)
                engine.RecordCreatedFolders(definition);
        }
    } recordOnExit{*this, root, uninstall == 0};

    ReplacedBundles.Clear();
    UnkeptBundles.Clear();
    StayedTemporaries.Clear();
    Warnings.Clear();
    mUnproven.clear();
    mEntryChain.clear();
    mOwnTargets.clear();
    // The targets in the company's folders are walked last: a file elsewhere whose time changed
    // is compared with the copy there before that goes (an uninstallation) or is rebuilt (an
    // installation telling our bundle from another maker's).
    std::vector<MXmlItem*> targets;
    if (GetFlag(root, "enabled"))
        targets.push_back(&root);
    for (copies.Reset(root, "copy"); ++copies;)
        if (GetFlag(*copies.GetCurrent(), "enabled") && GetInt(*copies.GetCurrent(), "mac", 1) != 0)
            targets.push_back(copies.GetCurrent());
    const auto isOwn = [this](MXmlItem* target) {
        return IsInOwnFolder(target->GetExistingAttribute("currentpath").GetString());
    };
    // A copy target's extension mapping (the definition's own target has none).
    const auto readExtensions = [](MXmlItem& copy, MStringList& sources, MStringList& targets) {
        MXmlItem::IteratorName extensions;
        for (extensions.Reset(copy, "extension"); ++extensions;) {
            sources.Add(extensions.GetCurrent()->GetExistingAttribute("src").GetString());
            targets.Add(extensions.GetCurrent()->GetExistingAttribute("dst").GetString());
        }
    };
    std::stable_partition(targets.begin(), targets.end(), [&](MXmlItem* target) { return !isOwn(target); });
    for (MXmlItem* target : targets) {
        if (!isOwn(target))
            continue;
        OwnTarget own;
        own.path = target->GetExistingAttribute("currentpath").GetString();
        if (target != &root)
            readExtensions(*target, own.sources, own.targets);
        mOwnTargets.push_back(own);
    }

    ProcessingParams params;
    params.DetectItems = GetFlag(root, "detectitems") && !GetFlag(root, "allowall");
    if (params.DetectItems) {
        params.DetectItemsPostfix = root.GetAttribute("detectitemspostfix", MStringT<60>());
        params.DetectItemsNoMBPostfix = GetFlag(root, "detectitemsnoMBpostfix");
    }

    // The walk's settings for one target: the definition itself or one of its copies.
    const auto prepare = [&](MXmlItem& item, const MStringT<60>& target) {
        params.Uninstall = uninstall != 0;
        params.TargetPath = NormalisedPath(target);
        params.IgnoreSubDirs =
            uninstall ? IsFlattenedTarget(item, target) : FlattensOver(item, root, target, PreviousRecord);
        params.MergePresets = (GetInt(item, "mergepresets", 1) & 0xFF) != 0;
        params.ExtensionSources.Clear();
        params.ExtensionTargets.Clear();
        if (!uninstall && GetFlag(item, "ignoresubdirs"))
            SetText(item, kFlattened, params.IgnoreSubDirs ? "1" : "0"); // the record keeps it
        params.FlattenedTarget = params.IgnoreSubDirs;
        if (&item != &root)
            readExtensions(item, params.ExtensionSources, params.ExtensionTargets);
    };
    // A target that stands on another disk than the one the record knows it on (its disk away,
    // its mount point left empty) is never placed into, nor taken for emptied: the files of
    // ours are on that disk. A bind gone leads to where the folder lies on its own disk.
    MStringList unreached;
    mLocatedFolders.Clear();
    const auto locate = [&](MXmlItem& item, MStringT<60>& target) {
        MStringT<60> why;
        const MStringT<60> located = LocateRecordedFolder(item, target, why);
        if (located.IsEmpty() && !uninstall)
            throw MException(
                "",
                MStringT<60>::Format("Nothing is placed into the folder \"{0}\": {1}. Connect that "
                                     "disk again and run the installation again.")
                    .arg(target)
                    .arg(why),
                kFolderInTheWay);
        if (located.IsEmpty()) {
            unreached.Add(
                MStringT<60>::Format("the files of ours in \"{0}\" stay: {1}").arg(target).arg(why));
            return false;
        }
        // A folder the user left that cannot be opened is away, as an earlier folder is.
        if (uninstall && IsNamedExactly(EarlierUserFolders, target)) {
            const int probe = open(Native(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (probe < 0) {
                const int cause = errno;
                if (!RecordsFilesOfOurs(root))
                    return false;
                unreached.Add(MStringT<60>::Format("the earlier plugin folder \"{0}\" cannot be opened ({1})")
                                  .arg(target)
                                  .arg(MStringT<60>(std::strerror(cause))));
                return false;
            }
            close(probe);
        }
        if (located.GetSTDString() != target.GetSTDString()) {
            WriteToLog(
                MStringT<60>::Format("The folder {0} is reached at {1}: the bind that led to it is gone.")
                    .arg(target)
                    .arg(located));
            mLocatedFolders.Add(located);
            target = located;
        }
        return true;
    };
    if (!uninstall) {
        for (MXmlItem* current : targets) {
            MStringT<60> target = current->GetExistingAttribute("currentpath").GetString();
            locate(*current, target);
        }
    }
    // A folder that is there already is known by its identity before the first record of the
    // run is saved: a run cut short through a bind leaves a record that still finds the folder
    // once the bind is gone.
    const auto noteIdentity = [&](MXmlItem& item, const MStringT<60>& target) {
        struct stat info;
        if (!uninstall && stat(Native(MResolveFolder(target)).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            RecordFolderIdentity(item, target);
    };
    const auto walkCopy = [&](MXmlItem& copy) {
        MStringT<60> target = copy.GetExistingAttribute("currentpath").GetString();
        if (!locate(copy, target))
            return;
        prepare(copy, target);
        noteIdentity(copy, target);
        ProcessObjects(target, root, 1, params);
        if (!uninstall)
            RecordFolderIdentity(copy, target);
        if (uninstall && GetInt(root, "createpath", 1) != 0)
            RemoveTargetFolders(target);
    };
    for (MXmlItem* current : targets) {
        params.OwnFolder = isOwn(current);
        if (current != &root) {
            walkCopy(*current);
            continue;
        }
        // A once-only component is installed once per user account. Its removal is not
        // blocked by the record (it would stay for ever), and forgets it instead, so that a
        // repair installs it again.
        const bool onlyOnce = GetFlag(root, "onlyonce");
        if (onlyOnce && !uninstall) {
            const MStringT<60> path = GetComponentsRecordPath();
            MXmlItem record("InstalledComponents");
            try {
                record.LoadXML(path);
            } catch (const MException&) {
                record.Clear();
            }
            record.SetName("InstalledComponents");
            const MStringAndHashT<24> key(GetComponentKey(component));
            if (record.HasAttribute(key) && record.GetAttribute().GetInt32() != 0)
                return;
            SetInt8(record, key, 1);
            try {
                record.SaveXML(path, 0);
            } catch (const MException&) {
                // installed all the same; the next run installs it again
            }
        }

        MStringT<60> target = root.GetExistingAttribute("currentpath").GetString();
        if (!locate(root, target))
            continue;
        WriteToLog("");
        WriteToLog(kHyphens);
        WriteToLog(MStringT<60>("INITIATING INSTALL TO ") << target);
        WriteToLog(kHyphens);
        const int64_t total = TotalSize < 2 ? 1 : TotalSize;
        WriteToLog(MStringT<60>::Format("  Currently done {0} of {1} ({2} of {3}), {4}%")
                       .arg(DoneSize)
                       .arg(TotalSize)
                       .arg(SizeText(DoneSize))
                       .arg(SizeText(TotalSize))
                       .arg(DoneSize * 100 / total));
        WriteToLog(MStringT<60>::Format("  Files done {0} of {1}").arg(DoneFiles).arg(TotalFiles));
        if (params.DetectItems) {
            WriteToLog(MStringT<60>("   Items enabled to : ") << EnabledItems.GetString(";"));
            WriteToLog(MStringT<60>("   Detect items postfix : ") << params.DetectItemsPostfix);
        }
        prepare(root, target);
        noteIdentity(root, target);
        ProcessObjects(target, root, 1, params);
        if (!uninstall)
            RecordFolderIdentity(root, target);
        if (!uninstall)
            RunExecuteSteps(root, target);
        if (uninstall && GetInt(root, "createpath", 1) != 0)
            RemoveTargetFolders(target);
        if (uninstall && onlyOnce)
            ForgetComponent(component);
    }
    // The folders the plug-ins were placed in before the user chose others: the files of ours
    // there go, then the folders made for them; one that still holds some stays recorded.
    // An uninstallation that cannot reach one ends with its reason: the files there stay ours.
    for (std::unique_ptr<MXmlItem>& earlier : formerFolders.GetFolders()) {
        if (!uninstall && (FailedFiles > 0 || UnkeptBundles.GetCount() > 0))
            break; // the new files are not all in place: the old ones stay until they are
        MStringT<60> path = earlier->GetAttribute("path", MStringT<60>());
        if (std::any_of(targets.begin(), targets.end(), [&path](MXmlItem* target) {
                return MIsSameFolder(target->GetAttribute("currentpath", MStringT<60>()), path);
            })) {
            // Another spelling of a target of this run: what is there is what the run placed.
            WriteToLog(MStringT<60>("The earlier folder is a target now: ") << path);
            if (!uninstall)
                earlier.reset();
            continue;
        }
        // A folder that is away (a disk unplugged, unmounted: its mount point opens as another
        // folder on another disk) or closed to us is not empty of our files: it stays recorded
        // until a run reaches it.
        MStringT<60> away;
        const MStringT<60> located = LocateRecordedFolder(*earlier, path, away);
        if (!located.IsEmpty())
            path = located;
        int probe = -1;
        if (located.IsEmpty() ||
            (probe = open(Native(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
            const int cause = errno;
            // A run killed before it placed anything there recorded the folder all the same: no
            // file of ours stays, so nothing is said, but the folder stays recorded until it is
            // back, for the start that sweeps what that run staged there.
            if (!RecordsFilesOfOurs(*earlier)) {
                WriteToLog(
                    MStringT<60>("The earlier folder, where no file of ours was placed, stays recorded "
                                 "until it can be opened: ")
                    << path);
                continue;
            }
            const MStringT<60> described =
                located.IsEmpty()
                    ? MStringT<60>::Format("earlier plugin folder \"{0}\" ({1})").arg(path).arg(away)
                    : MStringT<60>::Format("earlier plugin folder \"{0}\" cannot be opened ({1})")
                          .arg(path)
                          .arg(MStringT<60>(std::strerror(cause)));
            const MStringT<60> why = MStringT<60>("the ") << described;
            WriteToLog(MStringT<60>("    ") << why);
            if (uninstall)
                unreached.Add(why);
            else
                Warn(MStringT<60>::Format(
                         "Warning: The {0}: the files of ours there stay recorded, and a later "
                         "run removes them once the folder is back.")
                         .arg(described));
            continue;
        }
        close(probe);
        ProcessingParams former = params; // the run's own item detection
        former.Uninstall = true;
        former.ExtensionSources.Clear();
        former.ExtensionTargets.Clear();
        former.TargetPath = NormalisedPath(path);
        former.IgnoreSubDirs = IsFlattenedTarget(*earlier, path);
        former.FlattenedTarget = former.IgnoreSubDirs;
        former.OwnFolder = IsInOwnFolder(path);
        const MStringT<60> source = earlier->GetAttribute("src", MStringT<60>());
        if (!source.IsEmpty()) {
            former.ExtensionSources.Add(source);
            former.ExtensionTargets.Add(earlier->GetAttribute("dst", MStringT<60>()));
        }
        WriteToLog(MStringT<60>("Removing the files of ours from the earlier folder ") << path);
        mFormerFolder = path;
        const int mountedBefore = MountedPaths.GetCount();
        try {
            ProcessObjects(path, *earlier, 1, former);
            if (GetInt(root, "createpath", 1) != 0)
                RemoveTargetFolders(path);
        } catch (const MException& error) {
            // What the run placed stays placed; the earlier folder stays recorded for the next.
            if (uninstall)
                unreached.Add(
                    MStringT<60>::Format("the files of ours in the earlier folder \"{0}\" stay: {1}")
                        .arg(path)
                        .arg(error.message));
            else
                Warn(
                    MStringT<60>::Format("Warning: The files of ours in the earlier folder \"{0}\" stay: {1}")
                        .arg(path)
                        .arg(error.message));
        }
        mFormerFolder = MStringT<60>();
        const int folder = open(Native(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A mount the walk did not enter may hide files of ours (an uninstallation names it).
        const bool mounted = MountedPaths.GetCount() > mountedBefore;
        if (mounted && !uninstall)
            Warn(MStringT<60>::Format(
                     "Warning: The files of ours in the earlier folder \"{0}\" stay recorded: "
                     "{1}, and nothing is removed through it.")
                     .arg(path)
                     .arg(MountedPaths[MountedPaths.GetCount() - 1]));
        const bool holds =
            mounted || folder < 0 || HoldsPlacedFiles(folder, *earlier, former, former.FlattenedTarget);
        if (folder >= 0)
            close(folder);
        if (!holds && !uninstall)
            earlier.reset(); // nothing of ours left there: forgotten
    }

    // A file kept for its changed time is named, unless another entry of the record (an earlier
    // version's) removed it after all.
    for (const auto& [path, why] : mUnproven) {
        struct stat info;
        if (lstat(path.GetSTDString().c_str(), &info) == 0 && !IsNamedExactly(UnprovenFiles, why))
            UnprovenFiles.Add(why);
    }
    mUnproven.clear();

    // Every target is clear of the earlier versions' files these entries knew.
    for (MXmlItem* entry : mSettledComponents)
        entry->DeleteSubItems(kFormerlyUnpacked);
    mSettledComponents.clear();

    if (FailedFiles > 0)
        throw MException("", DescribeSkippedFiles(SkippedFiles), 0);
    if (unreached.GetCount() > 0)
        throw MException(
            "",
            MStringT<60>::Format("Not every file of ours could be removed: {0}. Connect the folder "
                                 "again (or make it again, empty, if it is gone for good) and run "
                                 "the uninstallation again.")
                .arg(unreached.GetString("; ")),
            0);
    // Trying again meets the same files.
    if (UnkeptBundles.GetCount() > 0)
        throw MException("", UnkeptBundles.GetString(" "), kFolderInTheWay);
    // A leftover in a folder hosts scan is no success however the rest went.
    if (StayedTemporaries.GetCount() > 0)
        throw MException("", StayedTemporaries.GetString(" "), 0);
}

MStringT<60> MInstallProcessing::DescribeSkippedFiles(const MStringList& skipped)
{
    return MStringT<60>::Format("Not every file was placed: {0}. Use \"Repair installation\", or run the "
                                "installation again, to place {1}.")
        .arg(skipped.GetString("; "))
        .arg(MStringT<60>(skipped.GetCount() == 1 ? "it" : "them"));
}

void MInstallProcessing::Warn(const MStringT<60>& line)
{
    if (IsNamedExactly(Warnings, line))
        return;
    Warnings.Add(line);
    WriteToLog(MStringT<60>("    ") << line);
    if (!QuietConsole)
        MConsoleStream().WriteLine(line, 1);
}

bool MInstallProcessing::IsInProgramFolder() const
{
    if (mEntryChain.empty())
        return false;
    const MStringT<60> folder = GetEntryName(*mEntryChain.back());
    return EqualsFolded(folder, "x86_64-linux") || EqualsFolded(folder, "MacOS");
}

bool MInstallProcessing::RetryFormerFileRemoval(MXmlItem& record)
{
    // The entries of versions the package no longer carries are removed with the package only.
    const FormerEntriesAside former(record, false);
    CheckTargets(record);
    CheckPrivateReach(record);
    KeptPaths.Clear();
    mSettledComponents.clear();
    mUnsettledComponents.clear();
    ReadFolderRecord(record);
    for (MXmlItem* target : EnabledTargets(record)) {
        if (target != &record && GetInt(*target, "mac", 1) == 0)
            continue;
        const MStringT<60> path = target->GetAttribute("currentpath", MStringT<60>());
        ProcessingParams params;
        params.FormerFilesOnly = true;
        params.IgnoreSubDirs = IsFlattenedTarget(*target, path);
        MXmlItem::IteratorName extensions;
        for (extensions.Reset(*target, "extension"); target != &record && ++extensions;) {
            params.ExtensionSources.Add(extensions.GetCurrent()->GetAttribute("src", MStringT<60>()));
            params.ExtensionTargets.Add(extensions.GetCurrent()->GetAttribute("dst", MStringT<60>()));
        }
        ProcessObjects(path, record, 1, params);
    }
    bool changed = false;
    for (MXmlItem* entry : mSettledComponents) {
        if (std::find(mUnsettledComponents.begin(), mUnsettledComponents.end(), entry) !=
                mUnsettledComponents.end() ||
            entry->GetExistingSubItem(kFormerlyUnpacked) == nullptr)
            continue;
        entry->DeleteSubItems(kFormerlyUnpacked);
        changed = true;
    }
    mSettledComponents.clear();
    mUnsettledComponents.clear();
    return changed;
}

void MInstallProcessing::ReadFolderRecord(MXmlItem& record)
{
    mRecordedFolders.clear();
    MXmlItem* made = record.GetExistingSubItem(kCreatedFolders);
    mHasRecord = made != nullptr;
    if (made != nullptr) {
        MXmlItem::IteratorName folders;
        for (folders.Reset(*made, "folder"); ++folders;)
            mRecordedFolders.push_back(
                NormalisedPath(folders.GetCurrent()->GetAttribute("path", MStringT<60>())));
    }
    mProtectedFolders = GetWellKnownFolders(UserFolders);
}

void MInstallProcessing::CheckTargets(MXmlItem& definition) const
{
    MStringList allowed = MGetInstallFolders(IsPluginDefinition(definition) ? MInstallFolderKind::PlugIns
                                                                            : MInstallFolderKind::Content);
    for (int i = 0; i < UserFolders.GetCount(); ++i)
        allowed.Add(UserFolders[i]);
    for (MXmlItem* target : EnabledTargets(definition)) {
        const MStringT<60> path = target->GetAttribute("currentpath", MStringT<60>());
        MStringT<60> root;
        MStringT<60> relative;
        if (!MFindInstallFolder(path, allowed, root, relative))
            RefuseDestination(path);
    }
}

void MInstallProcessing::FindTarget(const MStringT<60>& target, MStringT<60>& root,
                                    MStringT<60>& relative) const
{
    MStringList allowed = MGetInstallFolders(MInstallFolderKind::PlugIns);
    const MStringList content = MGetInstallFolders(MInstallFolderKind::Content);
    for (int i = 0; i < content.GetCount(); ++i)
        allowed.Add(content[i]);
    for (int i = 0; i < UserFolders.GetCount(); ++i)
        allowed.Add(UserFolders[i]);
    // A folder the user chose before, which the record names: its files of ours go.
    if (!mFormerFolder.IsEmpty() && mFormerFolder.GetSTDString().starts_with("/"))
        allowed.Add(mFormerFolder);
    // A recorded target where the bind that led to it is gone: the folder where it lies.
    for (int i = 0; i < mLocatedFolders.GetCount(); ++i)
        allowed.Add(mLocatedFolders[i]);
    if (!MFindInstallFolder(target, allowed, root, relative))
        RefuseDestination(target);
}

void MInstallProcessing::CheckPrivateReach(MXmlItem& definition) const
{
    std::vector<std::string> privateFolders;
    for (int i = 0; i < PrivateFolders.GetCount(); ++i)
        if (!PrivateFolders[i].IsEmpty())
            privateFolders.push_back(NormalisedPath(PrivateFolders[i]));
    // The components record's place, named without making its folder.
    privateFolders.push_back(NormalisedPath(MPathFormat<0>::AppendPath(
        MFile::SystemPath::Locate(MFile::SystemPath::userdata), MStringT<60>(kComponentsRecordName))));
    const auto isPrivate = [&privateFolders](const std::string& path) {
        return std::any_of(privateFolders.begin(), privateFolders.end(),
                           [&path](const std::string& folder) { return IsSameOrBelow(path, folder); });
    };
    for (MXmlItem* target : EnabledTargets(definition)) {
        const MStringT<60> path = target->GetAttribute("currentpath", MStringT<60>());
        if (isPrivate(NormalisedPath(path)))
            RefuseDestination(path);
        MStringList sources, results;
        MXmlItem::IteratorName extensions;
        for (extensions.Reset(*target, "extension"); target != &definition && ++extensions;) {
            sources.Add(extensions.GetCurrent()->GetAttribute("src", MStringT<60>()));
            results.Add(extensions.GetCurrent()->GetAttribute("dst", MStringT<60>()));
        }
        CheckEntriesReach(definition, path, sources, results, isPrivate);
    }
}

bool MInstallProcessing::MayRemoveFolder(const MStringT<60>& path) const
{
    const std::string folder = NormalisedPath(path);
    if (folder.empty() || folder == "/")
        return false;
    for (const std::string& known : mProtectedFolders)
        if (IsSameOrBelow(known, folder))
            return false; // a well-known folder, or one that holds one
    return !mHasRecord ||
           std::find(mRecordedFolders.begin(), mRecordedFolders.end(), folder) != mRecordedFolders.end();
}

void MInstallProcessing::RemoveTargetFolders(const MStringT<60>& target)
{
    MStringT<60> root;
    MStringT<60> relative;
    FindTarget(target, root, relative);
    if (relative.IsEmpty() || !MFile::IsDirectory(root))
        return;
    MStringList components = MRelativePath::Split(relative);
    for (int count = components.GetCount(); count > 0; --count) {
        MStringT<60> below = components[0];
        for (int i = 1; i < count; ++i)
            below = MPathFormat<0>::AppendPath(below, components[i]);
        const MStringT<60> path = MPathFormat<0>::AppendPath(root, below);
        if (!MayRemoveFolder(path)) {
            WriteToLog(MStringT<60>("Keeping directory ") << path);
            return;
        }
        WriteToLog(MStringT<60>("Deleting directory ") << path);
        try {
            MTargetFolder top(root, MStringT<60>(), false);
            if (!top.RemoveEmptyFolder(below))
                return; // still holds what is not the package's
        } catch (const MException&) {
            return;
        }
    }
}

void MInstallProcessing::RecordCreatedFolders(MXmlItem& definition) const
{
    MXmlItem* record = definition.GetExistingSubItem(kCreatedFolders);
    if (record == nullptr)
        return; // a record from before folders were recorded stays one
    for (int i = 0; i < mCreatedFolders.GetCount(); ++i) {
        const MStringT<60> path = MPathFormat<0>::GetCorrectPath(mCreatedFolders[i]);
        bool known = false;
        MXmlItem::IteratorName folders;
        for (folders.Reset(*record, "folder"); !known && ++folders;)
            known = NormalisedPath(folders.GetCurrent()->GetAttribute("path", MStringT<60>())) ==
                    NormalisedPath(path);
        if (!known)
            SetText(record->AddSubItem("folder"), "path", path);
    }
}

void MInstallProcessing::CarryCreatedFolders(MXmlItem& definition, const MXmlItem* previous)
{
    definition.DeleteSubItems(kCreatedFolders);
    MPointerList<MXmlItem, 0> files;
    definition.GetListOfSubItemsAnyLevel("file", files);
    for (int i = 0; i < files.GetCount(); ++i) {
        files[i]->DeleteSubItems(kUnpacked);
        files[i]->DeleteSubItems(kFormerlyUnpacked);
    }
    std::vector<const MXmlItem*> placed;
    if (previous != nullptr) {
        CarryFormerFilesBelow(definition, *previous);
        placed.push_back(previous);
        if (const MXmlItem* former = previous->GetExistingSubItem(kFormerEntries))
            placed.push_back(former);
    }
    CarryDigests(definition, placed);
    CarryFormerFolders(definition, previous);
    CarryFormerEntries(definition, previous);
    const MXmlItem* earlier = previous != nullptr ? previous->GetExistingSubItem(kCreatedFolders) : nullptr;
    if (previous != nullptr && earlier == nullptr)
        return;
    MXmlItem& record = definition.AddSubItem(kCreatedFolders);
    if (earlier != nullptr)
        record = *earlier;
}

void MInstallProcessing::RunExecuteSteps(MXmlItem& definition, const MStringT<60>& target)
{
    // Downloaded programs are never started here: they were written for another system, and
    // nothing checks them.
    MXmlItem::IteratorName steps;
    for (steps.Reset(definition, "execute"); ++steps;) {
        const MStringT<60> program =
            MPathFormat<0>::AppendPath(target, steps.GetCurrent()->GetValue().GetString());
        WriteToLog(MStringT<60>("Executing ") << program);
        WriteToLog("    Skipped: downloaded programs are not run on this system.");
    }
}
