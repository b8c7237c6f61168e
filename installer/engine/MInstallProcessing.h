#pragma once

#include "io/MMemoryStream.h"
#include "kernel/MDateTime.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

class MControl;
class MLargeResourceLibrary;
class MLargeResourceLibraryLoader;
class MProgressReporter;
class MTargetFolder;
class MXmlItem;

/// The interpreter of a package's installer definition: installs its entries into the
/// component's folder and every enabled copy target, or removes them again. One object serves
/// every run of the controller, on the download thread.
///
/// Every name a definition or a package brings (entry names, zip members) is one relative
/// component, checked by MRelativePath and reached from the target folder's descriptor without
/// following links. A file is written to a temporary name beside it and renamed over the old
/// one once it is whole, with its time and mode (0644, 0755 for programs) already set; a new
/// folder, a rebuilt bundle and an unpacked "^" folder are built beside their place and renamed
/// in whole, so a run cut at any point leaves each of them old or new, never half. No program
/// is started: "execute" steps are logged and skipped, and zip archives are unpacked in-process.
/// A folder is made only when a file goes into it; an uninstallation removes only folders the
/// installations made (listed in the state record), once empty, and never a well-known one.
class MInstallProcessing
{
public:
    /// What one target's walk is told; shared by every level of the recursion.
    struct ProcessingParams
    {
        bool Uninstall = false;
        bool IgnoreSubDirs = false;
        /// The target's own walk flattens (IgnoreSubDirs at its top): what the records list at
        /// the top lies there through every folder without a dot.
        bool FlattenedTarget = false;
        bool DetectItems = false;
        bool MergePresets = true;
        MStringList ExtensionSources;
        MStringList ExtensionTargets;
        MStringT<60> DetectItemsPostfix;
        bool DetectItemsNoMBPostfix = false;
        /// The target folder, normalised (native): an item's name counts only below it.
        std::string TargetPath;
        /// The target is or lies in one of OwnFolders.
        bool OwnFolder = false;
        /// Only the files of earlier versions that zipped folders list are removed
        /// (RetryFormerFileRemoval); nothing else is written, removed or made.
        bool FormerFilesOnly = false;
    };

    /// The rewrite question's answers.
    enum RewriteAnswer : int
    {
        TryAgain = 1,
        Ignore = 2,
        Cancel = 3,
    };

    /// Asks the rewrite question (mark-up text) over the parent; the dialogs install one in an
    /// interactive run. Without one, or in a silent run, the rule answers.
    using RewriteQuestion = std::function<int(MControl* parent, const MStringT<60>& text)>;

    /// The mark-up of the rewrite question: "{0}" the file, "{1}" the error.
    static const char* const RewriteErrorMessage;
    /// Attempts at a file that cannot be written when nobody can be asked, 100 ms apart.
    static constexpr int kSilentAttempts = 10;
    /// The code of the MException an installation raises when a link (or a file) stands where
    /// a folder of its target belongs (nothing is written through it), or when the user's files
    /// in a bundle could not be kept (UnkeptBundles): trying again meets it again.
    static constexpr int kFolderInTheWay = 4010;
    /// The code of the MException that ends an installation the user cancelled (Cancel on the
    /// rewrite question): no failure of the package's.
    static constexpr int kCancelled = 4011;

    /// The copy buffer of 1 MiB, all four formats on.
    MInstallProcessing();
    MInstallProcessing(const MInstallProcessing&) = delete;
    MInstallProcessing& operator=(const MInstallProcessing&) = delete;
    ~MInstallProcessing();

    /// Applies the definition (its "enabled" and "currentpath" chosen already) for installation
    /// or removal; package is the opened library. To uninstall it is the package the record was
    /// placed from (kPackageFile) when at hand, whose entries prove a binary in a folder other
    /// makers share the package's by its bytes; else empty or null. fileInfoText
    /// parents the questions (may be null), progress may be null. Throws MException, leaving
    /// what was done; a file that could not be written in a run nobody could be asked in makes
    /// the run fail at its end ("{0} file(s) could not be written.").
    void Process(MXmlItem* definition, MLargeResourceLibrary* package, MControl* fileInfoText,
                 MProgressReporter* progress, char uninstall);
    /// Walks the "file" and "dir" entries of container into folder, which must be or lie in a
    /// folder packages may install into (reached below it without following links; made only
    /// when a file is written into it). Raises "Destination \"{0}\" is outside the folders
    /// packages install into."
    void ProcessObjects(MStringT<60> folder, MXmlItem& container, char parentRewritable,
                        ProcessingParams& params);

    /// Retries, without the package, what an installation of the recorded version could not do:
    /// removing the files of earlier versions that the record's zipped folders still list
    /// (kFormerlyUnpacked) from its enabled targets. An unchanged such file that the recorded
    /// version did not unpack goes, then the folders it leaves empty by the made-folders rule;
    /// nothing else is written, removed or made, and no link is followed. An entry whose files
    /// are all gone from every target loses its list; true when the record changed (to be
    /// saved). A file that stays is warned of (the log, and the console unless QuietConsole).
    /// Raises the destination error for a record whose targets lie outside the install folders.
    bool RetryFormerFileRemoval(MXmlItem& record);

    /// Removes what runs killed while placing left under temporary names (MTargetFolder) in the
    /// folders of the record's enabled targets and its earlier folders (kFormerFolder), where
    /// they now are (LocateRecordedFolder), and the folders their entries name below them, as far
    /// as they exist: a killed installation's staging folders hold whole files that no record
    /// lists. Nothing else is touched; what cannot be opened stays, and what cannot be removed
    /// stays and is returned (MTargetFolder::SweepTemporaries).
    static std::vector<std::pair<MStringT<60>, MStringT<60>>> SweepStaging(MXmlItem& record);
    /// The sentence that names what a killed run left at path, which stays, and why (the
    /// failure's text): "A run that was cut short left \"{path}\", which could not be removed: ..."
    [[nodiscard]] static MStringT<60> DescribeStayedTemporary(const MStringT<60>& path,
                                                              const MStringT<60>& why);

    /// True when the file at path (a link there not followed) is the one the record's file entry
    /// describes: a regular file of the entry's "filesize" and "time", each checked when the
    /// entry has it (a time the file system rounded by a second counts as the same). What the
    /// package placed keeps both; another maker's bundle of the same name, which the record also
    /// lists, does not.
    [[nodiscard]] static bool IsPlacedFile(const MXmlItem& entry, const MStringT<60>& path);
    /// True when both are regular files (links not followed) holding the same bytes.
    [[nodiscard]] static bool HoldSameBytes(const MStringT<60>& one, const MStringT<60>& other);

    /// The sentence that ends a run which did not place the skipped files (each as SkippedFiles
    /// holds it): it names them and how to place them ("Repair installation", or the run again).
    [[nodiscard]] static MStringT<60> DescribeSkippedFiles(const MStringList& skipped);

    /// The components record "InstallerComponents.xml" at the user data root.
    [[nodiscard]] static MStringT<60> GetComponentsRecordPath();
    /// The record's key of a component name: its ASCII letters and digits.
    [[nodiscard]] static MStringT<60> GetComponentKey(const MStringT<60>& name);
    /// Removes the component's entry from the record (after its uninstallation).
    static void ForgetComponent(const MStringT<60>& name);

    /// The element of a state record that lists the folders the package's installations made
    /// (did not exist before), each a "folder" child with its "path". A record without it was
    /// written before folders were recorded.
    static constexpr char kCreatedFolders[] = "createdfolders";
    /// The element of a zipped folder's entry in a state record that lists the archive's files
    /// its installation unpacked, each a "member" child with its "path" below the folder. An
    /// entry without it was installed before they were recorded.
    static constexpr char kUnpacked[] = "unpacked";
    /// The element of a zipped folder's entry in a state record that lists the files earlier
    /// versions' archives unpacked there, until the installation of this version has removed
    /// those it no longer brings: each a "member" child with its "path", "stamp" (seconds since
    /// 1970) and, when known, "size"; a "stamped" child with a "stamp" stands for every file
    /// carrying it (what a record without the list of unpacked files leaves to go by).
    static constexpr char kFormerlyUnpacked[] = "formerlyunpacked";
    /// Prepares a definition from a package to become its state record: drops any list of made
    /// folders or unpacked files the package brings and takes the made folders of the previous
    /// record (an empty list when there is none; none when the previous record has none). Each
    /// zipped folder's entry takes the files the previous record's entry of that name unpacked,
    /// and those it still had to remove, as the files of earlier versions (kFormerlyUnpacked).
    /// The previous record's top-level entries (bundles, folders, files) that the new definition
    /// no longer names, and those it still kept in this element, go into an element of this
    /// name (kFormerEntries), as they were recorded: what an earlier version placed stays known
    /// until an uninstallation removes it. Every file entry gets the digest (kDigest) of the
    /// previous record's entry that records the same file, else an empty one; the folders the
    /// previous record placed into that no target is now become kFormerFolder elements.
    static void CarryCreatedFolders(MXmlItem& definition, const MXmlItem* previous);
    /// Adds to the definition's kFormerEntries, as they were recorded, the previous record's
    /// top-level entries (its own and those it kept there) whose names the definition's own
    /// entries hold: saved so before an installation places its files, the record lets an
    /// uninstallation after a run cut short at any point remove the old files and the new.
    static void KeepPreviousEntries(MXmlItem& definition, const MXmlItem* previous);
    /// After an installation that succeeded: adds to the definition's kFormerEntries, as they
    /// were recorded, the previous record's top-level entries (its own and those it kept there)
    /// whose name is that of a definition's entry holding a file the run placed none of (an
    /// empty digest), for the files they prove ours that the definition does not: a plug-in the
    /// run left out keeps what proves its files until a run places it or removes them.
    static void KeepUnplacedEntries(MXmlItem& definition, const MXmlItem* previous);
    /// Before an installation places its files: reads the previous record at statePath (null
    /// when there is none that can be read), prepares the definition (CarryCreatedFolders) and
    /// saves at statePath the record listing the previous entries as well (KeepPreviousEntries).
    /// The previous record is for PreviousRecord, and for the record saved after a failed run.
    static std::unique_ptr<MXmlItem> SavePendingRecord(MXmlItem& definition, const MStringT<60>& statePath);
    /// The attribute of a file entry in a state record holding the digest of the bytes an
    /// installation placed (EngineFiles::FileDigest), empty while it placed none. An entry
    /// without it was recorded before digests were: the older proofs tell for it.
    static constexpr char kDigest[] = "digest";
    /// The element of a state record that keeps a folder an earlier installation placed files
    /// into and that none of its targets is now (the user chose another VST3 folder, or cleared
    /// it): its "path", the target's extension mapping ("src", "dst") and "ignoresubdirs", and,
    /// as they were recorded, the entries placed there. An installation removes the files of
    /// ours there and drops it once none is left; an uninstallation removes them as well.
    static constexpr char kFormerFolder[] = "formerfolder";
    /// The attributes of a target or an earlier folder (kFormerFolder) in a state record that
    /// give the identity of the folder a run placed into: its device and inode (decimal), the
    /// highest folder on its way on that device ("mountpoint": where its disk is mounted), and
    /// ("boundpath") where it lies on its own file system when a bind led to it. A record
    /// without them was written before identities were: the path alone tells.
    static constexpr char kFolderDevice[] = "device";
    static constexpr char kFolderInode[] = "inode";
    static constexpr char kMountPoint[] = "mountpoint";
    static constexpr char kBoundPath[] = "boundpath";
    /// Records on item the identity of the folder at path (links followed); none when it is not
    /// a folder there.
    static void RecordFolderIdentity(MXmlItem& item, const MStringT<60>& path);
    /// Where the folder at path lies on its own file system when a bind of one of that file
    /// system's folders leads to it; empty when none does (or it is no folder).
    [[nodiscard]] static MStringT<60> FindBoundFolder(const MStringT<60>& path);
    /// Gives to the identity from records (kFolderDevice and the rest), where from has one.
    static void CopyFolderIdentity(MXmlItem& to, const MXmlItem& from);
    /// True when the recorded folder (a kFormerFolder element) lists a file of ours: a file
    /// entry without a digest (a record written before digests) or with one. A record written
    /// with digests lists the files it never placed with an empty one.
    [[nodiscard]] static bool RecordsFilesOfOurs(const MXmlItem& folder);
    /// Where the folder item records at path is now: the bound path when the bind is gone and
    /// that is the folder; empty, why saying its disk seems to be away, when the recorded mount
    /// point is gone or stands empty on another device now and path holds no folder or an empty
    /// one; else path (the folder, one made again, or one copied to another disk).
    [[nodiscard]] static MStringT<60> LocateRecordedFolder(const MXmlItem& item, const MStringT<60>& path,
                                                           MStringT<60>& why);
    /// The attribute of a state record's root naming the package file it was placed from, below
    /// the settings folder (the version is part of the name). A record without it was written
    /// before it was recorded.
    static constexpr char kPackageFile[] = "packagefile";
    /// The element of a state record that holds, as they were recorded, the top-level entries
    /// of earlier versions of the package that the installed version no longer carries (a
    /// plug-in the package left out). An installation never writes them; an uninstallation
    /// removes them as the package's own. A reader that does not know it passes it by.
    static constexpr char kFormerEntries[] = "formerentries";

    MLargeResourceLibrary* Library = nullptr;
    MMemoryStream Buffer;
    int64_t TotalSize = 0;
    int64_t DoneSize = 0;
    int32_t TotalFiles = 0;
    int32_t DoneFiles = 0;
    MControl* FileInfoText = nullptr;
    MProgressReporter* Progress = nullptr;
    float ProgressPosition = 0.0f;
    MStringList EnabledItems;
    bool VSTEnabled = true;
    bool VST3Enabled = true;
    bool AAXEnabled = true;
    bool AUEnabled = true;

    /// A silent run: nothing shown, nobody asked.
    bool SilentInstall = false;
    /// A silent run on behalf of another program: nothing written to the console.
    bool QuietConsole = false;
    RewriteQuestion AskRewrite;
    /// The pause between attempts at a file that cannot be written, in milliseconds.
    int RetryPauseMs = 100;
    /// Files the last run could not write.
    int32_t FailedFiles = 0;
    /// The files the last run did not place: those the user skipped (Ignore) and those a run
    /// without anybody to ask gave up on, each the path and why ("\"/x/Zyxt.so\": Could not ...
    /// Input/output error"), or the error alone where it names the path. Nothing of them stays.
    MStringList SkippedFiles;
    /// What the last uninstallation left because something other than a folder (the user's
    /// link to a folder elsewhere, a file) stood where the package's folder was: each the path
    /// and what stands there, such as "\"/x/Zyxt.vst\" is a link to \"/y/Zyxt.vst\"". Nothing
    /// behind such an entry is touched, and it stays.
    MStringList KeptPaths;
    /// Files of the package the last uninstallation found but the system would not remove, each
    /// as "\"/x/Zyxt.so\" (Input/output error)"; they stay.
    MStringList FailedRemovals;
    /// Bundles, or folders in them, that the last uninstallation did not enter because a file
    /// system or a folder bound from elsewhere is mounted there, each as "\"/x/Zyxt.vst\" is a
    /// folder mounted from elsewhere": the files of ours behind the mount stay.
    MStringList MountedPaths;
    /// Binaries in folders other makers share that the last uninstallation kept: the record's
    /// size but another time, and neither the package nor a copy in OwnFolders proves the bytes
    /// the package's; each a sentence that names the file and why. They stay.
    MStringList UnprovenFiles;
    /// The company's plug-in folders, where nothing but the maker's plug-ins stand. An
    /// uninstallation with item detection removes a file its record lists in a target there by
    /// its name, whatever its size or time. Elsewhere (folders other makers share) such a file
    /// goes only when its bytes equal the same entry's file in a target here, which is why those
    /// targets are walked last, or the package's entry; one that stays with the record's size is
    /// named in UnprovenFiles.
    /// An installation never warns of a bundle it rebuilds here.
    MStringList OwnFolders;
    /// The bundle folders the state records held before an installation (paths without "." or
    /// ".." parts): such a bundle is ours when rebuilt.
    MStringList HeldBundles;
    /// The package's state record before this installation (null when none): a file in a
    /// bundle being rebuilt that neither it nor the package lists is the user's and is kept.
    const MXmlItem* PreviousRecord = nullptr;
    /// The package PreviousRecord was placed from, when still there (null when none; not
    /// owned): the binaries that record lists prove ours by its bytes, as in an uninstallation.
    MLargeResourceLibrary* PreviousLibrary = nullptr;
    /// Bundles the last installation replaced in folders other makers share that no record held
    /// and whose files were not the package's: another maker's, each warned of by its path.
    MStringList ReplacedBundles;
    /// Where another maker's bundle that ours takes the place of is moved whole, into a folder
    /// named for the day ("2026-12-28"): out of every folder hosts scan, never deleted. Empty:
    /// nowhere, so such a bundle stays as it was and the run fails (UnkeptBundles).
    MStringT<60> ReplacedFolder;
    /// The warnings the last run gave, each a line beginning "Warning: " (another maker's
    /// bundle replaced, a binary kept whose size is not the package's), also written to the log
    /// and, unless QuietConsole, to standard error: the run goes on and its result stays.
    MStringList Warnings;
    /// Bundles the last installation left as they were because the user's files in them could
    /// not be kept in the new version (another file system mounted inside, a file that could be
    /// neither linked nor copied): each a sentence naming the bundle and the files. The run
    /// fails with kFolderInTheWay at its end.
    MStringList UnkeptBundles;
    /// What a killed run left under a temporary name in the folders the last run walked that
    /// could not be removed, each a sentence naming it and the cause: the run fails at its end.
    MStringList StayedTemporaries;
    /// Folders the user chose (the VST3 custom folder) that targets may lie in besides those of
    /// the folder table (MGetInstallFolders).
    MStringList UserFolders;
    /// Of those, the folders the user chose before that an uninstallation's record still names:
    /// one that cannot be opened is away, as an earlier folder is, and its files of ours stay.
    MStringList EarlierUserFolders;
    /// The installer's own folders and files (settings, state records, package cache, logs):
    /// no target or entry may be or lie in one. The components record is always one.
    MStringList PrivateFolders;

    /// Called in an installation before files are put in place (a batch of renames, a bundle
    /// swapped in) with the record as it is to be then: the definition with its digests so far
    /// and what the run set aside. The caller saves it as the pending record (KeepPreviousEntries
    /// added), so a run killed after the renames leaves a record that proves the new files too.
    /// Throws what the saving throws; unset, nothing is saved.
    std::function<void(MXmlItem& record)> SavePending;

    /// Moves on with every entry, file chunk and unpacked member the engine handles, so another
    /// thread (a silent run's watchdog) sees local work go on where no byte is downloaded.
    [[nodiscard]] long long GetWorkMark() const { return mWorkMark.load(std::memory_order_relaxed); }

private:
    struct Folder;
    struct Batch;
    /// A target in OwnFolders, with its extension mapping.
    struct OwnTarget
    {
        MStringT<60> path;
        MStringList sources;
        MStringList targets;
    };

    /// Reads the folders the record says its installations made (the only ones a removal may take)
    /// and the well-known folders no removal takes.
    void ReadFolderRecord(MXmlItem& record);
    /// Raises (and logs) the destination error unless every enabled target of the definition
    /// lies in a folder its kind may install into.
    void CheckTargets(MXmlItem& definition) const;
    /// The install folder the target is or lies in and the path below it; raises the
    /// destination error when there is none.
    void FindTarget(const MStringT<60>& target, MStringT<60>& root, MStringT<60>& relative) const;
    /// Raises the destination error when a target, or an entry below one, is or lies in a
    /// private folder.
    void CheckPrivateReach(MXmlItem& definition) const;
    /// Whether an uninstallation may remove the (empty) folder: never a well-known folder or an
    /// ancestor of one; with a record of made folders, only one it lists.
    [[nodiscard]] bool MayRemoveFolder(const MStringT<60>& path) const;
    /// Removes the target's own folders the installation made, deepest first, while empty.
    void RemoveTargetFolders(const MStringT<60>& target);
    /// Adds the folders this run made to the definition's record of them, when it keeps one.
    void RecordCreatedFolders(MXmlItem& definition) const;

    void Walk(Folder& folder, MXmlItem& container, bool parentRewritable, ProcessingParams& params);
    void HandleDirectory(Folder& folder, MXmlItem& entry, const MStringT<60>& name, const MStringT<60>& path,
                         bool rewritable, bool detected, const MStringT<60>& op, ProcessingParams& params);
    void InstallFile(Folder& folder, MXmlItem& entry, const MStringT<60>& name, const MStringT<60>& path,
                     bool rewritable, bool detected, ProcessingParams& params);
    /// Writes the entry's data to the name; false when the file was left (ignored, a font).
    bool WriteFile(Folder& folder, MXmlItem& entry, const MStringT<60>& name, const MStringT<60>& path,
                   const MDateTime& time, bool existing);
    void MergePresetFile(Folder& folder, MXmlItem& entry, const MStringT<60>& path, const MDateTime& time);
    void FixPresetFiles(const MStringT<60>& path);
    void RemoveFile(Folder& folder, MXmlItem& entry, const MStringT<60>& name, const MStringT<60>& path,
                    bool rewritable, bool detected, ProcessingParams& params);
    /// Reads a "^" entry's archive and refuses it (as the unpacking would) for any member name
    /// or kind the unpacking refuses, before anything is written; path names it in messages.
    void CheckArchive(MXmlItem& entry, const MStringT<60>& path);
    /// Unpacks the archive into the component's folder as the package's own files go: its
    /// files replace those of the same name, the files of earlier versions that it does not
    /// bring go (those changed since stay), everything else there stays. Records the archive's
    /// files in the entry (kUnpacked) and the folders it made.
    void UnpackComponent(Folder& folder, MXmlItem& entry, int archive, const MStringT<60>& componentName,
                         const MDateTime& time);
    /// Before the archive's files (expected: path -> kind) go into the component's open folder
    /// (what it held: present), moves aside and names each file at one of their paths that no
    /// earlier version's list (kFormerlyUnpacked) proves ours by its size and time: the user's.
    /// Nothing moves for an entry without that list.
    void MoveUsersFilesAside(int component, const MStringT<60>& componentPath, const MXmlItem& entry,
                             const std::map<std::string, std::string>& expected,
                             const std::map<std::string, std::string>& present);
    /// Removes what the "^" entry unpacked (its recorded files; by a record without the list, the
    /// files that carry the entry's time) and the unchanged files of earlier versions it lists,
    /// then its folders by the made-folders rule. False when a file of an earlier version stayed
    /// (warned of): the entry's list of them must stay recorded.
    bool RemoveComponent(Folder& folder, MXmlItem& entry, const MStringT<60>& componentName);
    /// For RetryFormerFileRemoval: removes from the zipped folder in folder the unchanged files
    /// of earlier versions the "^" entry lists that its recorded files (kUnpacked) do not name,
    /// and notes whether the folder is clear of them.
    void RemoveFormerFilesOf(Folder& folder, MXmlItem& entry, const MStringT<60>& componentName);
    void RemoveFolder(Folder& folder, const MStringT<60>& name, const MStringT<60>& path);
    /// In an uninstallation: true (and noted in KeptPaths) when something other than a folder
    /// stands at the name of a folder entry, or the folder cannot be reached without following
    /// a link: the walk leaves it and everything behind it.
    bool KeepsForeignFolder(Folder& folder, const MStringT<60>& name, const MStringT<60>& path);
    /// The answer to a file that cannot be written: asked, or by rule.
    int AskAboutFailure(const MStringT<60>& path, const MStringT<60>& error, int attempt);
    /// True to try again; false to leave the file (logged); throws when the user cancels.
    bool ShouldRetry(const MStringT<60>& path, const MStringT<60>& error, int attempt);
    /// Adds the file left out, and why, to SkippedFiles.
    void NoteSkipped(const MStringT<60>& path, const MStringT<60>& error);
    /// Writes the failure to the console (unless quiet) and the log.
    void ReportFailure(const MStringT<60>& path, const MStringT<60>& error);
    /// Commits the waiting renames, the pending record saved first (SavePending).
    void CommitPlacing();
    /// Opens (making) the folder in up to 10 attempts; false when it could not.
    bool OpenWithRetries(Folder& folder);
    /// True when the entry at path belongs to an enabled item: the first part of the path below
    /// the target folder (the bundle), without its extension or whole, is the item's name (with
    /// the postfix and the variants' rule), case and accents folded.
    [[nodiscard]] bool IsDetected(const MStringT<60>& path, const ProcessingParams& params) const;
    /// True when the path is or lies in one of OwnFolders.
    [[nodiscard]] bool IsInOwnFolder(const MStringT<60>& path) const;
    /// True when the bundle at path is one of HeldBundles.
    [[nodiscard]] bool IsHeldBundle(const MStringT<60>& path) const;
    /// True when the same entry's file in a target in OwnFolders holds the bytes of the file at
    /// path (the entry's file in the walk's place, mEntryChain).
    [[nodiscard]] bool HasOwnCopy(const MXmlItem& entry, const MStringT<60>& path) const;
    /// The file entry of package (null: none) at the walk's place (mEntryChain, then entry) when
    /// it is the one the record's entry describes (the same path, size, time and place in the
    /// package); null otherwise.
    [[nodiscard]] MXmlItem* FindPackageEntry(const MXmlItem& entry, MLargeResourceLibrary* package) const;
    /// True when the file at name in folder (path names it) holds the bytes of package's entry
    /// the record's entry describes (FindPackageEntry).
    [[nodiscard]] bool HasPackageBytes(int folder, const MXmlItem& entry, const MStringT<60>& name,
                                       const MStringT<60>& path, MLargeResourceLibrary* package);
    /// True when the open file, of size bytes and read from where it stands, holds the bytes of
    /// package's entry; an entry that cannot be read (logged) holds none.
    [[nodiscard]] bool HoldsEntryBytes(int file, long long size, MXmlItem& entry,
                                       MLargeResourceLibrary& package);
    /// The digest (FileDigest) of the package's bytes for the entry; empty when the entry cannot
    /// be read (logged).
    [[nodiscard]] std::string PackageDigest(MXmlItem& entry);
    /// True when a file the entry lists below the bundle at name is there as the package placed
    /// it or with the package's bytes.
    [[nodiscard]] bool HoldsPackageFile(int parent, const MStringT<60>& name, MXmlItem& entry,
                                        const ProcessingParams& params);
    /// True when a file below the bundle at name in parent is one the previous record's entries
    /// for the entry's place prove ours (by its digest, or its size and time).
    [[nodiscard]] bool HoldsRecordedFile(int parent, const MStringT<60>& name, MXmlItem& entry,
                                         const ProcessingParams& params);
    /// Adds the line to Warnings (once) and writes it to the log and the console.
    void Warn(const MStringT<60>& line);
    /// True when the walk stands in a bundle's program folder (x86_64-linux, MacOS).
    [[nodiscard]] bool IsInProgramFolder() const;
    /// True when the bundle at name in parent (path names it) is another maker's plug-in: it
    /// holds a plug-in binary (HoldsPluginBinary) and no file in it is ours. With a record written
    /// with digests that record alone tells; before digests, a binary the package's entry or the
    /// previous record lists and none of them the package's (by the package's or the record's size
    /// and time, the package's bytes, or the bytes of the copy in OwnFolders), else no record held
    /// it (HeldBundles) and no file of the package's is in it. A bundle without a binary holds
    /// the user's files: ours goes into it beside them.
    [[nodiscard]] bool IsAnotherMakersBundle(int parent, const MStringT<60>& name, const MStringT<60>& path,
                                             MXmlItem& entry, const ProcessingParams& params);
    /// True when the file at name in the open folder, which the entry's file is to take the
    /// place of, is the user's: no entry of the previous record (its own or its former entries)
    /// at that place proves it ours (IsProvenOurs); with no record nothing does. Never in
    /// OwnFolders, where a file of the package's name is the package's.
    [[nodiscard]] bool IsUsersFile(int folder, const std::string& name, const ProcessingParams& params);
    /// True when the record's file entry proves the file at name in the open folder (info its
    /// status, a link not followed; path names it) ours: by its digest, or its size and time; an
    /// entry recorded before digests also by the bytes of the copy in OwnFolders or of the
    /// package that placed it (PreviousLibrary), with mEntryChain at the file's folder.
    [[nodiscard]] bool IsProvenOurs(const MXmlItem& entry, int folder, const std::string& name,
                                    const struct stat& info, const MStringT<60>& path);
    /// Moves the bundle at name in the open folder parent (path names it) whole into the day's
    /// folder below ReplacedFolder, under its own name (numbered when taken); another file
    /// system's is copied there, then removed. Returns where it went; raises when it could not,
    /// the bundle then where it was.
    MStringT<60> MoveBundleAside(int parent, const MStringT<60>& name, const MStringT<60>& path);
    /// Keeps below fresh what of from (the old bundle's folder at path, on device) the user put
    /// there: every name no file proven ours takes (IsProvenOurs; in OwnFolders any name the
    /// records list, or with no record of the bundle, recorded false, any the package lists), at
    /// its place, linked or copied, or beside the new file of that name (GetAsideName; the pair
    /// added to moved). now and before are the package's and the previous records' entries of
    /// the folder; the walk's chain goes down with it. What cannot be kept is added to lost.
    void LinkUserFiles(int from, int to, MXmlItem* now, const std::vector<const MXmlItem*>& before,
                       bool recorded, const ProcessingParams& params, const MStringT<60>& path, dev_t device,
                       MStringList& lost, std::vector<std::pair<MStringT<60>, MStringT<60>>>& moved);
    /// Renames the user's file at name in the open folder (path names it) beside it, as
    /// "<name> (the user's).<extension>" (EngineFiles::GetAsideName), and warns of it; raises the
    /// rename error when it cannot.
    void MoveAsideUsersFile(int folder, const std::string& name, const MStringT<60>& path);
    /// Keeps what the user put in the old bundle (at name in parent; path names it) in the new
    /// one being built (fresh): every file no record proves ours (LinkUserFiles). False (the
    /// reason added to UnkeptBundles) when something of it could not be kept: the old bundle
    /// must stay.
    [[nodiscard]] bool KeepUserFiles(int parent, const MStringT<60>& name, const MStringT<60>& path,
                                     int fresh, MXmlItem& entry, const ProcessingParams& params);
    /// Whether the bundle at name already holds exactly the entries below entry.
    [[nodiscard]] bool IsFolderCurrent(int parent, const MStringT<60>& name, MXmlItem& entry,
                                       const ProcessingParams& params);
    void ShowProgress(const MStringT<60>& text);
    void RunExecuteSteps(MXmlItem& definition, const MStringT<60>& target);
    /// Puts a finished temporary file or folder in its place: now inside a folder being built
    /// beside its place, else with the batch (committed when full).
    void Publish(Folder& folder, std::string temporary, const MStringT<60>& name, const MStringT<60>& path,
                 bool isFolder);

    /// The package entry being read; one loader for every entry, so its decompressor is made
    /// once, not per file.
    MLargeResourceLibraryLoader& OpenEntry(MXmlItem& entry) { return OpenEntry(entry, *Library); }
    /// OpenEntry for an entry of package.
    MLargeResourceLibraryLoader& OpenEntry(MXmlItem& entry, MLargeResourceLibrary& package);

    std::unique_ptr<Batch> mBatch;
    std::unique_ptr<MLargeResourceLibraryLoader> mLoader;
    /// Files written so far (a bundle that got any is touched).
    int32_t mWritten = 0;
    /// Folders this run made.
    MStringList mCreatedFolders;
    /// Zipped folders' entries this installation run has cleared of earlier versions' files in
    /// every target; their lists of those files are dropped once the targets are done.
    std::vector<MXmlItem*> mSettledComponents;
    /// Zipped folders' entries that still hold a file of an earlier version in some target
    /// (RetryFormerFileRemoval).
    std::vector<MXmlItem*> mUnsettledComponents;
    /// The uninstalled record's made folders; mHasRecord is false for a record without them.
    std::vector<std::string> mRecordedFolders;
    bool mHasRecord = false;
    /// Well-known folders (and the install folders), which no uninstallation removes.
    std::vector<std::string> mProtectedFolders;
    /// The targets of an uninstallation in OwnFolders.
    std::vector<OwnTarget> mOwnTargets;
    /// The folder entries from the target down to the walk's place.
    std::vector<MXmlItem*> mEntryChain;
    /// Files an uninstallation kept that have the record's size (their time changed): the path
    /// and why; named in KeptPaths when still there at the end.
    std::vector<std::pair<MStringT<60>, MStringT<60>>> mUnproven;
    /// The definition of the run (null outside one), whether it uninstalls, and what it set
    /// aside (kFormerEntries, kFormerFolder): what CommitPlacing saves.
    MXmlItem* mDefinition = nullptr;
    bool mUninstalling = false;
    const MXmlItem* mAsideEntries = nullptr;
    const std::vector<std::unique_ptr<MXmlItem>>* mAsideFolders = nullptr;
    /// The earlier folder (kFormerFolder) whose files of ours are being removed: a folder the
    /// walk may reach besides the install folders.
    MStringT<60> mFormerFolder;
    /// The targets this run reaches where a bind that led to them is gone (LocateRecordedFolder).
    MStringList mLocatedFolders;
    /// What GetWorkMark reads; written by the thread that runs the engine.
    std::atomic<long long> mWorkMark{0};
};
