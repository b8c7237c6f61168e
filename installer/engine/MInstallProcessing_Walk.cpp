// The entry walk: folders, files and their removal below one target folder.
#include "gui/dialogs/MQuestionRules.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/detail/Attributes.h"
#include "installer/engine/MInstallProcessing.h"
#include "installer/engine/detail/EngineFiles.h"
#include "io/MConsoleStream.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MRelativePath.h"
#include "io/MTargetFolder.h"
#include "io/detail/NativePath.h"
#include "kernel/MThread.h"
#include "xml/MLargeResourceLibrary.h"
#include "xml/MLargeResourceLibraryLoader.h"
#include "xml/MProgressReporter.h"
#include "xml/MXmlItemIterators.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace CatalogueAttributes;
using namespace EngineFiles;

namespace {

bool HasExtension(const MStringT<60>& name, const char* extension)
{
    return EqualsFolded(MPathFormat<0>::ExtractExtension(name), extension);
}

/// The user's own data, replaced even in folders that are not rewritable.
bool IsUserDataFile(const MStringT<60>& name)
{
    for (const char* extension : {"mActivePreset", "mDevice", "mTolvane", "mBrasket"})
        if (HasExtension(name, extension))
            return true;
    return false;
}

MDateTime GetEntryTime(const MXmlItem& entry, const MStringT<60>& path, bool log)
{
    if (entry.HasAttribute("time"))
        return MDateTime::ParseString(entry.GetAttribute().GetString());
    if (log)
        WriteToLog(MStringT<60>::Format("    File {0} does NOT include time!").arg(path));
    return MDateTime();
}

/// A bundle that holds a program folder is rebuilt whole when it changed.
bool HoldsPrograms(int parent, const MStringT<60>& name)
{
    for (const char* inner : {"/Contents/MacOS", "/Contents/x86_64-linux"}) {
        struct stat info;
        // Reached through the bundle's own names; a link anywhere on the way counts as missing.
        const int contents = openat(parent, (Native(name) + "/Contents").c_str(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (contents < 0)
            return false;
        const bool found = fstatat(contents, std::strrchr(inner, '/') + 1, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISDIR(info.st_mode);
        close(contents);
        if (found)
            return true;
    }
    return false;
}

/// True when the package's bundle entry holds a program folder: a plug-in's bundle, not a
/// content folder whose name has a dot.
bool ListsPrograms(const MXmlItem& entry, const MInstallProcessing::ProcessingParams& params)
{
    const MXmlItem* contents = FindChildEntry(entry, "Contents", params);
    if (contents == nullptr || !contents->HasName("dir"))
        return false;
    for (const char* kind : {"MacOS", "x86_64-linux"})
        if (const MXmlItem* programs = FindChildEntry(*contents, kind, params);
            programs != nullptr && programs->HasName("dir"))
            return true;
    return false;
}

/// Sweeps the temporaries of dead runs from the folders below folder (an open descriptor, kept)
/// that container's folder entries name, placed as the walk places them: with IgnoreSubDirs a
/// folder that is no bundle adds its entries to folder itself.
void SweepStagingBelow(int folder, MXmlItem& container, const MInstallProcessing::ProcessingParams& params,
                       bool ignoreSubDirs, const MStringT<60>& path,
                       std::vector<std::pair<MStringT<60>, MStringT<60>>>& stayed)
{
    ForEachEntry(container, [&](MXmlItem& entry, bool isFile) {
        if (isFile)
            return;
        const MStringT<60> name = GetMappedName(entry, params);
        if (ignoreSubDirs && !ContainsDot(name)) {
            SweepStagingBelow(folder, entry, params, true, path, stayed);
            return;
        }
        const MStringT<60> childPath = MPathFormat<0>::AppendPath(path, name);
        int child = -1;
        try {
            child = MTargetFolder::OpenChild(folder, name, false, childPath);
        } catch (const MException&) {
            return; // an unsafe name, or no folder there: nothing of ours below it
        }
        if (child < 0)
            return;
        for (auto& left : MTargetFolder::SweepTemporaries(child, childPath))
            stayed.push_back(std::move(left));
        SweepStagingBelow(child, entry, params, false, childPath, stayed);
        close(child);
    });
}

/// What stands at path, which is no folder (links are not followed): "a link to \"target\"",
/// or "not a folder".
MStringT<60> DescribeNonFolder(const MStringT<60>& path)
{
    const std::string native = Native(path);
    struct stat info;
    if (lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t length = readlink(native.c_str(), target.data(), target.size());
        if (length >= 0) {
            target.resize(static_cast<size_t>(length));
            return MStringT<60>::Format("a link to \"{0}\"").arg(NativePath::FromNative(target.c_str()));
        }
        return "a link";
    }
    return "not a folder";
}

/// Nothing is installed through the user's link (or over a file) at path, where a folder belongs:
/// it is named, with what the user can do about it, and stays as it is.
[[noreturn]] void ThrowFolderInTheWay(const MStringT<60>& path)
{
    struct stat info;
    const bool link = lstat(Native(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    throw MException("",
                     MStringT<60>::Format("\"{0}\" is {1}: nothing is installed through it. {2} and run "
                                          "the installation again.")
                         .arg(path)
                         .arg(DescribeNonFolder(path))
                         .arg(link ? "Put the folder back in its place" : "Remove or move the file"),
                     MInstallProcessing::kFolderInTheWay);
}

/// True when the folder at name in the open folder parent is where a file system, or a folder
/// bound from elsewhere, is mounted.
bool IsMountedHere(int parent, const MStringT<60>& name)
{
    struct stat above, info;
    if (fstat(parent, &above) != 0 ||
        fstatat(parent, Native(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return info.st_dev != above.st_dev || MTargetFolder::IsMountRoot(parent, Native(name).c_str());
}

/// The path of the first folder the entry lists below the bundle at name in parent (path names
/// it) that is mounted (IsMountedHere); empty when there is none.
MStringT<60> FindMountBelow(int parent, const MStringT<60>& name, const MStringT<60>& path, MXmlItem& entry,
                            const MInstallProcessing::ProcessingParams& params)
{
    const int bundle = openat(parent, Native(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (bundle < 0)
        return MStringT<60>();
    MStringT<60> found;
    ForEachEntry(entry, [&](MXmlItem& child, bool isFile) {
        if (isFile || !found.IsEmpty())
            return;
        const MStringT<60> childName = GetMappedName(child, params);
        const MStringT<60> childPath = MPathFormat<0>::AppendPath(path, childName);
        if (IsMountedHere(bundle, childName))
            found = childPath;
        else
            found = FindMountBelow(bundle, childName, childPath, child, params);
    });
    close(bundle);
    return found;
}

} // namespace

std::vector<std::pair<MStringT<60>, MStringT<60>>> MInstallProcessing::SweepStaging(MXmlItem& record)
{
    std::vector<std::pair<MStringT<60>, MStringT<60>>> stayed;
    std::vector<MXmlItem*> targets;
    if (GetFlag(record, "enabled"))
        targets.push_back(&record);
    MXmlItem::IteratorName copies;
    for (copies.Reset(record, "copy"); ++copies;)
        if (GetFlag(*copies.GetCurrent(), "enabled") && GetInt(*copies.GetCurrent(), "mac", 1) != 0)
            targets.push_back(copies.GetCurrent());
    // The folder placed into at path, whose entries (and the earlier versions' in former) the
    // staging folders stand beside.
    const auto sweep = [&stayed](const MStringT<60>& path, MXmlItem& entries, MXmlItem* former,
                                 const ProcessingParams& params, bool ignoreSubDirs) {
        const int folder = open(Native(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return; // nothing was placed where nothing is
        for (auto& left : MTargetFolder::SweepTemporaries(folder, path))
            stayed.push_back(std::move(left));
        SweepStagingBelow(folder, entries, params, ignoreSubDirs, path, stayed);
        if (former != nullptr)
            SweepStagingBelow(folder, *former, params, ignoreSubDirs, path, stayed);
        close(folder);
    };
    for (MXmlItem* target : targets) {
        const MStringT<60> path = target->GetAttribute("currentpath", MStringT<60>());
        if (path.IsEmpty())
            continue;
        ProcessingParams params;
        MXmlItem::IteratorName extensions;
        for (extensions.Reset(*target, "extension"); target != &record && ++extensions;) {
            params.ExtensionSources.Add(extensions.GetCurrent()->GetAttribute("src", MStringT<60>()));
            params.ExtensionTargets.Add(extensions.GetCurrent()->GetAttribute("dst", MStringT<60>()));
        }
        // Where the folder is: through a bind that is gone, where it led; its disk away, nowhere.
        MStringT<60> why;
        const MStringT<60> located = LocateRecordedFolder(*target, path, why);
        if (!located.IsEmpty())
            sweep(located, record, record.GetExistingSubItem(kFormerEntries), params,
                  IsFlattenedTarget(*target, located));
    }
    // So are the folders the user chose before that the record keeps: a run cut short there
    // before another was chosen left its staging behind.
    MXmlItem::IteratorName folders;
    for (folders.Reset(record, kFormerFolder); ++folders;) {
        MXmlItem& earlier = *folders.GetCurrent();
        const MStringT<60> path = earlier.GetAttribute("path", MStringT<60>());
        if (path.IsEmpty())
            continue;
        ProcessingParams params;
        if (const MStringT<60> source = earlier.GetAttribute("src", MStringT<60>()); !source.IsEmpty()) {
            params.ExtensionSources.Add(source);
            params.ExtensionTargets.Add(earlier.GetAttribute("dst", MStringT<60>()));
        }
        MStringT<60> why;
        const MStringT<60> located = LocateRecordedFolder(earlier, path, why);
        if (!located.IsEmpty())
            sweep(located, earlier, nullptr, params, IsFlattenedTarget(earlier, located));
    }
    return stayed;
}

MStringT<60> MInstallProcessing::DescribeStayedTemporary(const MStringT<60>& path, const MStringT<60>& why)
{
    return MStringT<60>::Format("A run that was cut short left \"{0}\", which could not be removed: {1}")
        .arg(path)
        .arg(why);
}

void EngineFiles::SwapIn(int parent, const std::string& temporary, const std::string& name,
                         const MStringT<60>& path)
{
    struct stat info;
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (renameat2(parent, temporary.c_str(), parent, name.c_str(), RENAME_EXCHANGE) != 0)
            ThrowErrno("Could not rename the folder or bundle \"{0}\".", path);
        MTargetFolder::DeleteChild(parent, MStringT<60>(temporary.c_str()), path);
        return;
    }
    if (renameat2(parent, temporary.c_str(), parent, name.c_str(), RENAME_NOREPLACE) != 0)
        ThrowErrno("Could not rename the folder or bundle \"{0}\".", path);
}

void EngineFiles::CommitBatch::Commit()
{
    if (mItems.empty())
        return;
    // One sync per file system puts every waiting byte on disk before any name points at it.
    std::vector<dev_t> synced;
    for (const Item& item : mItems) {
        struct stat info;
        if (fstat(item.parent->Get(), &info) != 0 ||
            std::find(synced.begin(), synced.end(), info.st_dev) != synced.end())
            continue;
        synced.push_back(info.st_dev);
        if (syncfs(item.parent->Get()) != 0) {
            // Nothing waiting may take its place now: the staging files and bundles go in this run.
            const int error = errno;
            const Item failed = item;
            Discard();
            errno = error;
            ThrowErrno(failed.folder ? "Could not write the folder or bundle \"{0}\"."
                                     : "Could not write the file \"{0}\".",
                       failed.path, 256);
        }
    }
    std::vector<Item> items;
    items.swap(mItems);
    mFolders = 0;
    std::unique_ptr<MException> failure;
    for (Item& item : items) {
        try {
            if (item.folder) {
                SwapIn(item.parent->Get(), item.temporary, item.name, item.path);
            } else if (renameat(item.parent->Get(), item.temporary.c_str(), item.parent->Get(),
                                item.name.c_str()) != 0) {
                ThrowErrno("Could not rename file \"{0}\".", item.path);
            }
        } catch (const MException& error) {
            try {
                MTargetFolder::DeleteChild(item.parent->Get(), MStringT<60>(item.temporary.c_str()),
                                           item.path);
            } catch (const MException&) {
            }
            if (!failure)
                failure = std::make_unique<MException>(error);
        }
    }
    if (failure)
        throw MException(*failure);
}

void EngineFiles::CommitBatch::Discard()
{
    for (const Item& item : mItems) {
        try {
            MTargetFolder::DeleteChild(item.parent->Get(), MStringT<60>(item.temporary.c_str()), item.path);
        } catch (const MException&) {
            // swept by the next run
        }
    }
    mItems.clear();
    mFolders = 0;
}

void MInstallProcessing::Publish(Folder& folder, std::string temporary, const MStringT<60>& name,
                                 const MStringT<60>& path, bool isFolder)
{
    if (folder.fresh) {
        // Nobody sees the folder being built until it is swapped in itself.
        if (isFolder) {
            SwapIn(folder.descriptor, temporary, Native(name), path);
        } else if (renameat(folder.descriptor, temporary.c_str(), folder.descriptor, Native(name).c_str()) !=
                   0) {
            const int error = errno;
            unlinkat(folder.descriptor, temporary.c_str(), 0);
            errno = error;
            ThrowErrno("Could not rename file \"{0}\".", path);
        }
        return;
    }
    if (!mBatch)
        mBatch = std::make_unique<Batch>();
    mBatch->Add(folder.GetHandle(), std::move(temporary), name, path, isFolder);
    if (mBatch->IsFull())
        CommitPlacing();
}

void MInstallProcessing::CommitPlacing()
{
    // The record on disk proves the new files before any of them is in place: a run killed
    // after the renames leaves one that knows both versions' files by their digests.
    if (!mBatch->IsEmpty() && SavePending && mDefinition != nullptr && !mUninstalling) {
        MXmlItem pending(*mDefinition);
        if (mAsideEntries != nullptr)
            pending.AddSubItem(kFormerEntries) = *mAsideEntries;
        if (mAsideFolders != nullptr)
            for (const auto& folder : *mAsideFolders)
                if (folder)
                    pending.AddSubItem(kFormerFolder) = *folder;
        RecordCreatedFolders(pending);
        SavePending(pending);
    }
    mBatch->Commit();
}

void MInstallProcessing::ShowProgress(const MStringT<60>& text)
{
    mWorkMark.fetch_add(1, std::memory_order_relaxed);
    if (!SilentInstall && Progress != nullptr)
        Progress->SetAll(text, 0.0, 1.0, static_cast<double>(ProgressPosition));
}

bool MInstallProcessing::IsDetected(const MStringT<60>& path, const ProcessingParams& params) const
{
    if (!params.DetectItems)
        return true;
    // The folders above the target are the user's and the system's: a name there tells nothing.
    const std::string full = Native(path);
    if (full.size() <= params.TargetPath.size() + 1 || !IsSameOrBelow(full, params.TargetPath))
        return false;
    // A plug-in's files lie in its bundle, the first part below the target: told by that
    // bundle's own name, never by a name found anywhere in the path ("Orbi" is not "Orbisynth").
    const std::string first =
        full.substr(params.TargetPath.size() + 1,
                    full.find('/', params.TargetPath.size() + 1) - params.TargetPath.size() - 1);
    const MStringT<60> bundle = NativePath::FromNative(first.c_str());
    const int dot = bundle.SearchFromEndT(".", bundle.GetLength());
    const MStringT<60> stem = dot > 0 ? bundle.GetSubString(0, dot) : bundle;
    static const char* const kVariants[][2] = {
        {"QuillonPro", "Quillon"}, {"SarvikPlus", "Sarvik"}, {"TembrelDuo", "Tembrel"}};
    for (int i = 0; i < EnabledItems.GetCount(); ++i) {
        MStringT<60> probe = MStringT<60>(EnabledItems[i]) << params.DetectItemsPostfix;
        if (params.DetectItemsNoMBPostfix) {
            MStringT<60> search = probe;
            const int length = probe.GetLength();
            if (length >= 2 && probe[length - 2] == u'M' && probe[length - 1] == u'B')
                search = probe.GetSubString(0, length - 2);
            for (const auto& variant : kVariants)
                if (EqualsFolded(probe, variant[0]))
                    search = variant[1];
            probe = search;
        }
        if (EqualsFolded(stem, probe) || EqualsFolded(bundle, probe))
            return true;
    }
    return false;
}

void MInstallProcessing::ProcessObjects(MStringT<60> folder, MXmlItem& container, char parentRewritable,
                                        ProcessingParams& params)
{
    // The target lies in a well-known folder (or one the user chose); what lies below that
    // comes from the package and is reached without following links. Nothing is made before a
    // file is written into it.
    MStringT<60> top;
    MStringT<60> relative;
    FindTarget(folder, top, relative);
    std::vector<std::unique_ptr<Folder>> chain;
    chain.push_back(std::make_unique<Folder>());
    chain.back()->path = MPathFormat<0>::GetCorrectPath(top);
    chain.back()->real = chain.back()->path;
    chain.back()->created = &mCreatedFolders;
    if (!relative.IsEmpty()) {
        const MStringList components = MRelativePath::Split(relative);
        for (int i = 0; i < components.GetCount(); ++i)
            chain.push_back(std::make_unique<Folder>(*chain.back(), components[i]));
    }
    Folder& root = *chain.back();
    if (params.Uninstall) {
        // An uninstallation makes no folder and follows no link: a target reached only through
        // one is the user's, left with everything behind it.
        bool open = false;
        try {
            open = root.Open(false);
        } catch (const MException&) {
            for (const auto& link : chain) {
                struct stat info;
                if (lstat(Native(link->path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
                    const MStringT<60> kept = MStringT<60>::Format("\"{0}\" is {1}")
                                                  .arg(link->path)
                                                  .arg(DescribeNonFolder(link->path));
                    KeptPaths.Add(kept);
                    WriteToLog(MStringT<60>("    Keeping ") << kept);
                    return;
                }
            }
            throw;
        }
        if (!open)
            return;
    } else {
        for (size_t i = 1; i < chain.size(); ++i) {
            struct stat info;
            if (lstat(Native(chain[i]->path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                ThrowFolderInTheWay(chain[i]->path);
        }
    }
    if (!mBatch)
        mBatch = std::make_unique<Batch>();
    try {
        Walk(root, container, parentRewritable != 0, params);
    } catch (...) {
        // What was finished stays, as if written in place.
        try {
            CommitPlacing();
        } catch (const MException&) {
        }
        throw;
    }
    CommitPlacing();
}

void MInstallProcessing::Walk(Folder& folder, MXmlItem& container, bool parentRewritable,
                              ProcessingParams& params)
{
    bool rewritable = parentRewritable;
    if (rewritable && container.HasAttribute("rewritable") && container.GetAttribute().GetInt32() == 0)
        rewritable = false;
    if (params.Uninstall && ((GetInt(container, "uninstall", 1) & 0xFF) == 0 || !rewritable))
        return;
    // What runs cut short left is swept by the next run into the folder, an uninstallation too.
    if (!folder.fresh && !folder.swept && !params.FormerFilesOnly) {
        folder.swept = true;
        bool open = false;
        try {
            open = folder.Open(false);
        } catch (const MException&) {
            // not a folder: the files meant for it meet that
        }
        if (open)
            for (const auto& [path, why] : MTargetFolder::SweepTemporaries(folder.descriptor, folder.path))
                if (!IsNamedExactly(StayedTemporaries, DescribeStayedTemporary(path, why)))
                    StayedTemporaries.Add(DescribeStayedTemporary(path, why));
    }

    ForEachEntry(container, [&](MXmlItem& entry, bool isFile) {
        mWorkMark.fetch_add(1, std::memory_order_relaxed);
        const MStringT<60> name = GetMappedName(entry, params);
        CheckName(name);
        const MStringT<60> path = MPathFormat<0>::AppendPath(folder.path, name);
        if (params.FormerFilesOnly) {
            if (isFile && !name.IsEmpty() && name[0] == u'^') {
                RemoveFormerFilesOf(folder, entry, name.GetSubString(1, name.GetLength() - 1));
            } else if (!isFile && params.IgnoreSubDirs && !ContainsDot(name)) {
                Walk(folder, entry, rewritable, params);
            } else if (!isFile) {
                // Inside a bundle its folders are not flattened, as in the installation.
                const bool ignoreSubDirs = std::exchange(params.IgnoreSubDirs, false);
                Folder child(folder, name);
                try {
                    Walk(child, entry, rewritable, params);
                } catch (...) {
                    params.IgnoreSubDirs = ignoreSubDirs;
                    throw;
                }
                params.IgnoreSubDirs = ignoreSubDirs;
            }
            return;
        }
        const bool detected = IsDetected(path, params);
        const MStringT<60> op = entry.GetExistingAttribute("op").GetString();
        WriteToLog(MStringT<60>::Format("{0} \"{1}\" operation {2}")
                       .arg(isFile ? "FILE" : "DIRECTORY")
                       .arg(path)
                       .arg(op));
        if (!isFile) {
            HandleDirectory(folder, entry, name, path, rewritable, detected, op, params);
        } else if (params.Uninstall || EqualsFolded(op, "delete")) {
            RemoveFile(folder, entry, name, path, rewritable, detected, params);
        } else if (EqualsFolded(op, "create") || EqualsFolded(op, "update")) {
            InstallFile(folder, entry, name, path, rewritable, detected, params);
        }
    });
}

void MInstallProcessing::HandleDirectory(Folder& folder, MXmlItem& entry, const MStringT<60>& name,
                                         const MStringT<60>& path, bool rewritable, bool detected,
                                         const MStringT<60>& op, ProcessingParams& params)
{
    const bool ignoreSubDirs = params.IgnoreSubDirs;
    const bool bundle = ContainsDot(name);
    if (ignoreSubDirs) {
        WriteToLog("    IgnoreSubDirs active");
        if (!bundle) {
            Walk(folder, entry, rewritable, params);
            return;
        }
        params.IgnoreSubDirs = false;
    }
    struct Restore
    {
        ProcessingParams& params;
        bool value;
        ~Restore() { params.IgnoreSubDirs = value; }
    } restore{params, ignoreSubDirs};

    if (params.Uninstall) {
        if (bundle && !detected) {
            WriteToLog("    Omitting because disabled"); // a kept plug-in keeps its bundle
            return;
        }
        if (KeepsForeignFolder(folder, name, path))
            return;
        // Nothing is removed through a bundle that is mounted, or a folder mounted inside one.
        const bool inBundle =
            bundle || std::any_of(mEntryChain.begin(), mEntryChain.end(),
                                  [](const MXmlItem* step) { return ContainsDot(GetEntryName(*step)); });
        if (inBundle && folder.Open(false) && IsMountedHere(folder.descriptor, name)) {
            const MStringT<60> kept =
                MStringT<60>::Format("\"{0}\" is a folder mounted from elsewhere").arg(path);
            MountedPaths.Add(kept);
            WriteToLog(MStringT<60>("    Keeping ") << kept);
            return;
        }
        // A folder goes only once it holds nothing but what the package put there, and only
        // when the installation made it: the user's own files, and folders, stay.
        WriteToLog(MStringT<60>("    processing subobjects of ") << path);
        {
            Folder child(folder, name);
            const ChainStep step(mEntryChain, entry);
            Walk(child, entry, rewritable, params);
        }
        if (SilentInstall)
            WriteToLog(MStringT<60>::Format("deleting directory {0} ({1} of {2})")
                           .arg(path)
                           .arg(DoneFiles)
                           .arg(TotalFiles));
        else
            ShowProgress(MStringT<60>("Uninstalling ") << path);
        RemoveFolder(folder, name, path);
        return;
    }

    const bool create = EqualsFolded(op, "create");
    if (!create || !detected) {
        if (create) {
            WriteToLog(MStringT<60>("    Creating directory ") << path);
            WriteToLog("    Omitting because disabled");
        }
        WriteToLog(MStringT<60>("    processing subobjects of ") << path);
        {
            Folder child(folder, name);
            const ChainStep step(mEntryChain, entry);
            Walk(child, entry, rewritable, params);
        }
        if (EqualsFolded(op, "delete"))
            RemoveFolder(folder, name, path);
        return;
    }

    WriteToLog(MStringT<60>("    Creating directory ") << path);
    // Nothing is written through a bundle that is itself mounted (a folder of the user's bound
    // in its place): it stays as it is.
    if (bundle && !folder.fresh && folder.Open(false) && IsMountedHere(folder.descriptor, name)) {
        const MStringT<60> why =
            MStringT<60>::Format("\"{0}\" stays as it was: a folder is mounted there from elsewhere, and "
                                 "nothing is written through it. Unmount it and run the installation again.")
                .arg(path);
        WriteToLog(MStringT<60>("ERROR: ") << why);
        UnkeptBundles.Add(why);
        return;
    }
    bool aside = false;
    bool rebuilt = false;
    bool foreign = false;
    // A folder whose parent is missing is made with its first file; one whose parent is there
    // is built beside its place and appears whole, or not at all when nothing went into it.
    if (!folder.fresh && folder.Open(false)) {
        struct stat info;
        if (!Stat(folder.descriptor, name, info)) {
            aside = true; // a new folder appears whole
        } else if (bundle && S_ISDIR(info.st_mode) &&
                   !IsFolderCurrent(folder.descriptor, name, entry, params)) {
            // Another maker's bundle of the name is replaced, as installers do, but said so;
            // in a folder makers share a plug-in's bundle is looked at whatever it holds.
            const bool programs = HoldsPrograms(folder.descriptor, name);
            foreign = !params.OwnFolder && (programs || params.DetectItems) &&
                      IsAnotherMakersBundle(folder.descriptor, name, path, entry, params);
            // What is left of a plug-in's bundle of ours without its program folder (a removal
            // cut short) holds files of earlier versions the new record no longer lists: it is
            // rebuilt as well. A content folder whose name has a dot is updated in place.
            if (programs || foreign ||
                (ListsPrograms(entry, params) && HoldsRecordedFile(folder.descriptor, name, entry, params))) {
                WriteToLog(MStringT<60>("    Rebuilding bundle ") << path);
                aside = true; // the old bundle goes whole, stale files and all
                rebuilt = true;
            }
        }
    }

    const int32_t writtenBefore = mWritten;
    if (aside) {
        int descriptor = -1;
        std::string temporary = CreateTemporary(folder.descriptor, true, path, &descriptor);
        try {
            Folder child;
            child.parent = &folder;
            child.name = name;
            child.path = path;
            child.real = MPathFormat<0>::AppendPath(folder.real, MStringT<60>(temporary.c_str()));
            child.descriptor = descriptor;
            child.fresh = true;
            child.created = folder.created;
            WriteToLog(MStringT<60>("    processing subobjects of ") << path);
            const ChainStep step(mEntryChain, entry);
            Walk(child, entry, rewritable, params);
        } catch (...) {
            try {
                MTargetFolder::DeleteChild(folder.descriptor, MStringT<60>(temporary.c_str()), path);
            } catch (const MException&) {
                // swept by the next run
            }
            throw;
        }
        if (unlinkat(folder.descriptor, temporary.c_str(), AT_REMOVEDIR) == 0) {
            WriteToLog(MStringT<60>("    Nothing to write into ") << path);
            return; // nothing went in: no folder
        }
        if (rebuilt && !foreign) {
            // The user's files in our bundle stay, as an uninstallation keeps them; where they
            // cannot, the old bundle stays whole.
            const int fresh =
                openat(folder.descriptor, temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const bool kept =
                fresh >= 0 && KeepUserFiles(folder.descriptor, name, path, fresh, entry, params);
            if (fresh >= 0)
                close(fresh);
            if (!kept) {
                if (fresh < 0)
                    UnkeptBundles.Add(MStringT<60>::Format("\"{0}\" stays as it was, not updated: {1}")
                                          .arg(path)
                                          .arg(MStringT<60>(std::strerror(errno))));
                try {
                    MTargetFolder::DeleteChild(folder.descriptor, MStringT<60>(temporary.c_str()), path);
                } catch (const MException&) {
                    // swept by the next run
                }
                return;
            }
        }
        if (foreign) {
            // Another maker's plug-in is never deleted: it goes whole out of the folders hosts
            // scan, and the line says where. Where it cannot go, it stays and ours does not come.
            MStringT<60> where;
            try {
                where = MoveBundleAside(folder.descriptor, name, path);
            } catch (const MException& error) {
                const MStringT<60> why =
                    MStringT<60>::Format(
                        error.code == kBundlePartlyMoved
                            ? "\"{0}\" is not replaced: it holds another maker's plugin (no file in "
                              "it is one an installation of ours placed), which was only partly moved "
                              "aside: {1}. Move what is left of it out of the folder and run the "
                              "installation again."
                            : "\"{0}\" stays as it was, not replaced: it holds another maker's "
                              "plugin (no file in it is one an installation of ours placed), which "
                              "could not be moved aside: {1}. Move it out of the folder and run the "
                              "installation again.")
                        .arg(path)
                        .arg(error.message);
                WriteToLog(MStringT<60>("ERROR: ") << why);
                UnkeptBundles.Add(why);
                try {
                    MTargetFolder::DeleteChild(folder.descriptor, MStringT<60>(temporary.c_str()), path);
                } catch (const MException&) {
                    // swept by the next run
                }
                return;
            }
            ReplacedBundles.Add(path);
            Warn(MStringT<60>::Format(
                     "Warning: Replaced \"{0}\": a bundle of the same name whose files were not "
                     "the package's as an installation of ours placed them (another "
                     "maker's plugin?). It was moved to \"{1}\".")
                     .arg(path)
                     .arg(where));
        }
        struct stat info;
        if (!folder.fresh && folder.created != nullptr && !Stat(folder.descriptor, name, info))
            folder.created->Add(path);
        Publish(folder, std::move(temporary), name, path, true);
    } else {
        struct stat info;
        // A bundle moved elsewhere and linked back (or a file) stands where the folder belongs.
        if (!folder.fresh && folder.descriptor >= 0 && Stat(folder.descriptor, name, info) &&
            !S_ISDIR(info.st_mode))
            ThrowFolderInTheWay(path);
        // Nothing is written through a folder mounted inside a bundle: the bundle stays as it is.
        if (bundle && !folder.fresh && folder.descriptor >= 0) {
            const MStringT<60> mounted = FindMountBelow(folder.descriptor, name, path, entry, params);
            if (!mounted.IsEmpty()) {
                const MStringT<60> why =
                    MStringT<60>::Format("\"{0}\" stays as it was, not updated: a folder is mounted at "
                                         "\"{1}\" inside it, and nothing is written through it. Unmount "
                                         "it and run the installation again.")
                        .arg(path)
                        .arg(mounted);
                WriteToLog(MStringT<60>("ERROR: ") << why);
                UnkeptBundles.Add(why);
                return;
            }
        }
        Folder child(folder, name);
        WriteToLog(MStringT<60>("    processing subobjects of ") << path);
        const ChainStep step(mEntryChain, entry);
        Walk(child, entry, rewritable, params);
    }

    // Hosts rescan a bundle whose time moved; one left as it was keeps its time.
    if (bundle && !aside && mWritten != writtenBefore) {
        WriteToLog(MStringT<60>("    Touching bundle ") << path);
        const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
        if (folder.Open(false) &&
            utimensat(folder.descriptor, Native(name).c_str(), now, AT_SYMLINK_NOFOLLOW) != 0)
            WriteToLog(MStringT<60>("ERROR: ") << MStringT<60>(std::strerror(errno)));
    }
}

bool MInstallProcessing::IsFolderCurrent(int parent, const MStringT<60>& name, MXmlItem& entry,
                                         const ProcessingParams& params)
{
    const int descriptor =
        openat(parent, Native(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    std::vector<std::string> names;
    if (!ListNames(descriptor, names)) {
        close(descriptor);
        return false;
    }
    const std::set<std::string> present(names.begin(), names.end());
    bool current = true;
    std::set<std::string> expected;
    try {
        MXmlItem::Iterator children;
        for (children.Reset(entry, 1); current && ++children;) {
            MXmlItem& child = *children.GetCurrent();
            const bool isFile = child.HasName("file");
            if (!isFile && !child.HasName("dir"))
                continue;
            const MStringT<60> childName = GetMappedName(child, params);
            const std::string native = Native(childName);
            const MStringT<60> op = child.GetExistingAttribute("op").GetString();
            struct stat info;
            if (isFile) {
                if (!EqualsFolded(op, "create") && !EqualsFolded(op, "update"))
                    continue;
                current =
                    (childName.IsEmpty() || childName[0] != u'^') &&
                    fstatat(descriptor, native.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(info.st_mode) &&
                    SameFileTime(info.st_mtim.tv_sec, ToUnixSeconds(GetEntryTime(child, childName, false))) &&
                    info.st_size == child.GetExistingAttribute("filesize").GetInt64();
            } else {
                current = IsFolderCurrent(descriptor, childName, child, params);
            }
            expected.insert(native);
        }
    } catch (const MException&) {
        current = false;
    }
    close(descriptor);
    return current && expected == present;
}

void MInstallProcessing::InstallFile(Folder& folder, MXmlItem& entry, const MStringT<60>& name,
                                     const MStringT<60>& path, bool rewritable, bool detected,
                                     ProcessingParams& params)
{
    if (!detected) {
        WriteToLog(MStringT<60>::Format("    Omitting file {0} because disabled").arg(path));
        try {
            DoneSize += OpenEntry(entry).GetSize();
        } catch (const MException&) {
        }
        ++DoneFiles;
        return;
    }
    const MDateTime time = GetEntryTime(entry, path, true);
    struct stat info;
    bool exists = false;
    try {
        exists = folder.Open(false) && Stat(folder.descriptor, name, info);
    } catch (const MException&) {
        // no folder to hold it: the writing below meets that
    }
    if (exists && !HasExtension(name, "presets")) {
        if (SameFileTime(info.st_mtim.tv_sec, ToUnixSeconds(time))) {
            WriteToLog(MStringT<60>::Format("    File {0} has identical timestamp ({1}). Ignoring.")
                           .arg(path)
                           .arg(time.GetString()));
            const int64_t size = entry.GetAttribute("filesize", MStringT<60>()).GetInt64(10, nullptr);
            const int64_t onDisk = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : -1;
            if (size == onDisk) {
                // Placed by a run whose record kept no digest of it, or recorded before digests
                // and as that record says (its size and time): the record gets it now, of the
                // package's bytes. The file's own would make the user's edit that kept the size
                // and time ours, and our copies in the other formats' folders the user's.
                if (!entry.HasAttribute(kDigest) || entry.GetAttribute().GetString().IsEmpty()) {
                    if (const std::string digest = PackageDigest(entry); !digest.empty())
                        SetText(entry, kDigest, MStringT<60>(digest.c_str()));
                }
                ++DoneFiles;
                DoneSize += size;
                ShowProgress(MStringT<60>("Installing ") << path);
                return;
            }
            WriteToLog(
                MStringT<60>::Format("        Note: file size is not matching, installed {0}, current {1}. "
                                     "Proceeding with installation.")
                    .arg(size)
                    .arg(onDisk));
        }
    } else {
        WriteToLog(MStringT<60>("    Creating directory ") << folder.path);
        OpenWithRetries(folder);
    }

    const bool existing = exists && !IsUserDataFile(name);
    const bool merge =
        params.MergePresets &&
        (HasExtension(name, "presets") || (existing && name.SearchT(MStringT<60>("presets.xml"), 0) >= 0));
    WriteToLog(MStringT<60>::Format("    File exists={0} rewritable={1} mergepresets={2}")
                   .arg(existing ? 1 : 0)
                   .arg(rewritable ? 1 : 0)
                   .arg(merge ? 1 : 0));
    if (folder.descriptor >= 0)
        FixPresetFiles(MPathFormat<0>::AppendPath(folder.real, name));
    if (merge) {
        MergePresetFile(folder, entry, path, time);
        return;
    }
    if (!rewritable && existing)
        return;
    // In a folder updated in place, the user's file at a name the new version places stays
    // beside it, as in a rebuilt bundle; preset files keep their own rules.
    if (existing && !HasExtension(name, "presets") && name.SearchT(MStringT<60>("presets.xml"), 0) < 0 &&
        (name.IsEmpty() || name[0] != u'^') && IsUsersFile(folder.descriptor, Native(name), params))
        MoveAsideUsersFile(folder.descriptor, Native(name), path);
    if (WriteFile(folder, entry, name, path, time, existing) && (name.IsEmpty() || name[0] != u'^'))
        WriteToLog("    Fixing file permissions");
}

bool MInstallProcessing::WriteFile(Folder& folder, MXmlItem& entry, const MStringT<60>& name,
                                   const MStringT<60>& path, const MDateTime& time, bool existing)
{
    const bool archive = !name.IsEmpty() && name[0] == u'^';
    for (int attempt = 1;; ++attempt) {
        WriteToLog(MStringT<60>("    Rewriting file ") << path);
        PendingFile file;
        try {
            if (archive) {
                // The archive is only read: it waits in the private temporary folder, nameless.
                file.CreateAnonymous(MFile::GetTemporaryFileName(0, ".zip"), path);
            } else {
                if (!folder.Open(true))
                    ThrowErrno("Could not create path \"{0}\".", folder.path);
                file.Create(folder.descriptor, path);
            }
        } catch (const MException& error) {
            if (existing && HasExtension(name, "ttf"))
                return false; // a font in use stays
            if (ShouldRetry(path, error.message, attempt))
                continue;
            WriteToLog("ERROR: File not open!");
            return false;
        }
        WriteToLog("    File successfully created");

        mode_t mode = 0644;
        try {
            MLargeResourceLibraryLoader& loader = OpenEntry(entry);
            const long long size = loader.GetSize();
            WriteToLog(MStringT<60>::Format("    Writing file {0}").arg(size));
            long long written = 0;
            // The record proves the file ours by the digest of the bytes written, not of a
            // package that may be gone by then.
            FileDigest digest;
            for (;;) {
                ShowProgress(MStringT<60>("Installing ") << path);
                const long long count = loader.GetStream().Read(Buffer.GetData(), kCopySize);
                if (count <= 0)
                    break;
                if (written == 0)
                    mode = ModeForContent(Buffer.GetData(), count);
                file.Write(Buffer.GetData(), count);
                digest.Update(Buffer.GetData(), static_cast<size_t>(count));
                written += count;
                DoneSize += count;
            }
            // A short entry must not take the place of a whole file.
            if (written != size)
                throw MException(
                    "", MStringT<60>::Format("Entry \"{0}\" is shorter than its recorded size.").arg(path),
                    0);
            file.Finish(mode, ToUnixSeconds(time));
            if (!archive)
                SetText(entry, kDigest, MStringT<60>(digest.GetText().c_str()));
        } catch (const MException& error) {
            WriteToLog(MStringT<60>("ERROR: ") << error.message);
            throw;
        }
        ++DoneFiles;
        WriteToLog("    Success, closing the file");
        if (archive) {
            UnpackComponent(folder, entry, file.GetDescriptor(), name.GetSubString(1, name.GetLength() - 1),
                            time);
            return true;
        }
        ++mWritten;
        if (!folder.fresh) {
            Publish(folder, file.Release(), name, path, false);
            return true;
        }
        try {
            file.Commit(name);
        } catch (const MException& error) {
            --DoneFiles;
            --mWritten;
            if (ShouldRetry(path, error.message, attempt))
                continue;
            return false;
        }
        return true;
    }
}

bool MInstallProcessing::OpenWithRetries(Folder& folder)
{
    for (int attempt = 1; attempt <= kFolderAttempts; ++attempt) {
        try {
            return folder.Open(true);
        } catch (const MException&) {
            if (attempt < kFolderAttempts)
                MThread::Sleep(RetryPauseMs);
        }
    }
    return false;
}

void MInstallProcessing::ReportFailure(const MStringT<60>& path, const MStringT<60>& error)
{
    const MStringT<60> lines[] = {"ERROR: Could not rewrite file!", MStringT<60>("File: ") << path,
                                  MStringT<60>("Details: ") << error};
    // A silent run's console gets the run's one reason at its end, not every attempt.
    if (!QuietConsole && !SilentInstall) {
        MConsoleStream console;
        for (const MStringT<60>& line : lines)
            console.WriteLine(line, 1);
    }
    for (const MStringT<60>& line : lines)
        WriteToLog(line);
}

int MInstallProcessing::AskAboutFailure(const MStringT<60>& path, const MStringT<60>& error, int attempt)
{
    if (SilentInstall || !AskRewrite) {
        ReportFailure(path, error);
        if (attempt < kSilentAttempts) {
            MThread::Sleep(RetryPauseMs);
            return TryAgain;
        }
        ++FailedFiles; // nobody to ask: the run goes on and fails at its end
        NoteSkipped(path, error);
        MQuestionRules::NoteRunFailure(DescribeSkippedFiles(SkippedFiles));
        MQuestionRules::Answered("Rewrite", MStringT<60>::Format(RewriteErrorMessage).arg(path).arg(error),
                                 "Ignore", MSilentAnswer::Take(2, true), false);
        return Ignore;
    }
    const int answer =
        AskRewrite(FileInfoText, MStringT<60>::Format(RewriteErrorMessage).arg(path).arg(error));
    if (answer == Ignore)
        NoteSkipped(path, error);
    return answer;
}

void MInstallProcessing::NoteSkipped(const MStringT<60>& path, const MStringT<60>& error)
{
    // The error mostly names the file already; where it names another (its folder), both.
    SkippedFiles.Add(error.SearchT(MStringT<60>("\"") << path << MStringT<60>("\""), 0) >= 0
                         ? error
                         : MStringT<60>::Format("\"{0}\": {1}").arg(path).arg(error));
}

bool MInstallProcessing::ShouldRetry(const MStringT<60>& path, const MStringT<60>& error, int attempt)
{
    switch (AskAboutFailure(path, error, attempt)) {
    case Ignore:
        WriteToLog("    File could NOT been created. Ignoring.");
        return false;
    case Cancel:
        WriteToLog("    File could NOT been created. Terminating.");
        throw MException("", "Installation has been cancelled", kCancelled);
    default:
        return true;
    }
}

void MInstallProcessing::RemoveFile(Folder& folder, MXmlItem& entry, const MStringT<60>& name,
                                    const MStringT<60>& path, bool rewritable, bool detected,
                                    ProcessingParams& params)
{
    WriteToLog(MStringT<60>("    Trying to delete ") << path);
    if (!detected) {
        WriteToLog("    Omitting because disabled");
        ++DoneFiles;
        return;
    }
    if (!params.Uninstall)
        WriteToLog(
            MStringT<60>::Format("deleting file {0} ({1} of {2})").arg(path).arg(DoneFiles).arg(TotalFiles));
    else
        ShowProgress(MStringT<60>("Uninstalling ") << path);
    if (!rewritable) {
        ++DoneFiles;
        return;
    }
    if (!name.IsEmpty() && name[0] == u'^') {
        if (RemoveComponent(folder, entry, name.GetSubString(1, name.GetLength() - 1)) && !params.Uninstall)
            mSettledComponents.push_back(&entry);
        ++DoneFiles;
        return;
    }
    struct stat info;
    if (folder.Open(false) && Stat(folder.descriptor, name, info)) {
        // A shared folder holds other makers' files and the user's too, one maybe at a name the
        // record lists whether or not it was placed: only the bytes placed are ours there,
        // whatever their time. In the company's folders only the maker's plug-ins stand: a
        // file there is the package's by its name (a restore from a backup, a touch).
        const bool regular = S_ISREG(info.st_mode);
        const RecordProof proof = params.Uninstall && !(params.OwnFolder && regular)
                                      ? ProveByRecord(entry, folder.descriptor, Native(name), info)
                                      : RecordProof::Ours;
        bool kept = proof == RecordProof::NotOurs && (!params.OwnFolder || !regular);
        MStringT<60> why = "\"{0}\" is not the package's as it placed it: its bytes are not those the "
                           "installation recorded";
        if (proof == RecordProof::NoDigest && params.Uninstall && params.DetectItems &&
            !MatchesEntry(entry, info)) {
            // Recorded before digests: the copy in the company's folders or the package tells.
            kept = !regular || (!params.OwnFolder && !HasOwnCopy(entry, path) &&
                                !HasPackageBytes(folder.descriptor, entry, name, path, Library));
            why = FindPackageEntry(entry, Library) != nullptr
                      ? "\"{0}\" is not the package's as it placed it: its time changed, and neither the "
                        "package it was installed from nor a copy of the plugin in the company's folders "
                        "holds the same bytes"
                      : "\"{0}\" is not the package's as it placed it: its time changed, no copy of the "
                        "plugin in the company's folders holds the same bytes, and the package it was "
                        "installed from is gone from the settings folder or cannot be read";
            if (!kept)
                WriteToLog(MStringT<60>("    Its time changed since it was placed: ") << path);
        }
        if (kept) {
            WriteToLog(MStringT<60>("    Keeping file ")
                       << path << MStringT<60>(": it is not as the package placed it"));
            const int64_t size = entry.GetAttribute("filesize", MStringT<60>("-1")).GetInt64(10, nullptr);
            if (params.DetectItems && regular && size != static_cast<int64_t>(info.st_size) &&
                IsInProgramFolder())
                Warn(MStringT<60>::Format("Warning: Kept \"{0}\": its size is not that of the plugin's "
                                          "binary the package placed (an earlier version put back, or "
                                          "another maker's plugin?).")
                         .arg(path));
            if (params.DetectItems && regular && size == static_cast<int64_t>(info.st_size))
                mUnproven.emplace_back(path, MStringT<60>::Format(why).arg(path));
            ++DoneFiles;
            return;
        }
        WriteToLog(MStringT<60>("    Deleting file ") << path);
        if (name.SearchT(MStringT<60>("presets"), 0) >= 0)
            WriteToLog("    Not deleting the file, since it is a presets file");
        else if (!S_ISDIR(info.st_mode) && unlinkat(folder.descriptor, Native(name).c_str(), 0) != 0) {
            // It stays, and its folder with it; the run names it and why.
            const MStringT<60> failed =
                MStringT<60>::Format("\"{0}\" ({1})").arg(path).arg(MStringT<60>(std::strerror(errno)));
            WriteToLog(MStringT<60>("    Could not remove ") << failed);
            FailedRemovals.Add(failed);
        }
    }
    ++DoneFiles;
}

bool MInstallProcessing::KeepsForeignFolder(Folder& folder, const MStringT<60>& name,
                                            const MStringT<60>& path)
{
    struct stat info;
    if (!folder.Open(false) || !Stat(folder.descriptor, name, info) || S_ISDIR(info.st_mode))
        return false; // nothing there, or a folder: the walk goes on
    const MStringT<60> kept = MStringT<60>::Format("\"{0}\" is {1}").arg(path).arg(DescribeNonFolder(path));
    KeptPaths.Add(kept);
    WriteToLog(MStringT<60>("    Keeping ") << kept);
    return true;
}

void MInstallProcessing::RemoveFolder(Folder& folder, const MStringT<60>& name, const MStringT<60>& path)
{
    if (!MayRemoveFolder(path)) {
        WriteToLog(MStringT<60>("    Keeping directory ") << path);
        return;
    }
    WriteToLog(MStringT<60>("    Deleting directory ") << path);
    if (folder.Open(false))
        unlinkat(folder.descriptor, Native(name).c_str(), AT_REMOVEDIR); // only when empty
}
