#pragma once

#include "kernel/MDateTime.h"
#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <cstdint>
#include <functional>
#include <memory>

class MBitmap;
class MFileDescriptor;
class MFileFilterBase;
class MStream;

/// What becomes of a started program that is still running when its watch ends.
enum class MLateProgram
{
    RunOn, ///< It runs on and is reaped when it ends.
    End    ///< It and its process group are ended.
};

/// The file system: tests, dates, permissions, folders, renaming and deleting, the well-known
/// folders and temporary files, listings, sizes and copies. Static members only, callable from
/// any thread. Paths are normalised with MPathFormat<0>::GetCorrectPath and reach the system as
/// UTF-8. Failures throw MException with an empty title and code 0 (stream errors of copies keep
/// their own codes); "{0}" in a message is the caller's own path text.
class MFile
{
public:
    /// Extension lists (';'-separated, no dots) of the standard file filters (MFileFilter).
    static constexpr char AudioFileMask[] =
        "wav;rf64;maf;aif;aiff;mp3;flac;aifc;m4a;aac;ac3;caf;mp4;snd;au;sd2";
    static constexpr char ImageFileMask[] = "png;jpg;jpeg;tga;mimg";
    static constexpr char TextFileMask[] = "txt;rtf;doc;pdf";
    static constexpr char NeuralAmpFileMask[] = "nam";

    // --- Tests (never throw; the flag has no effect) ---------------------------------------------

    /// True when the path names an existing object (a dangling symbolic link included).
    static bool Exists(const MStringT<60>& path, char flag = 0);
    /// True when the path names a regular file (links followed) or a dangling symbolic link;
    /// FIFOs, devices and sockets are not files.
    static bool IsFile(const MStringT<60>& path, char flag = 0);
    /// True when the path names an existing folder.
    static bool IsDirectory(const MStringT<60>& path, char flag = 0);
    /// The same as IsDirectory.
    static bool IsPathAccessible(const MStringT<60>& path, char flag = 0);
    /// True when the path itself is a symbolic link (not followed).
    static bool IsLink(const MStringT<60>& path);
    /// Always false on this platform.
    static bool IsSlow(const MStringT<60>& path);
    /// True when the entry name is not empty and begins with "."; the path is not looked at.
    static bool IsHidden(const MStringT<60>& path, const MStringT<60>& name);

    // --- Dates, permissions, current folder ------------------------------------------------------

    /// Fills each given date (may be null) in UTC: creation (the birth time where the file
    /// system keeps one, else the modification time), modification, access. Only the calendar
    /// fields change. Throws "Cannot retrieve file time of  \"{0}\".".
    static void GetFileTime(const MStringT<60>& path, MDateTime* creation, MDateTime* modification,
                            MDateTime* access);
    /// Sets each given date (may be null), read as UTC, so a date read by GetFileTime writes back
    /// unchanged. Linux cannot set a creation date: that one is ignored. Throws "Cannot change
    /// file time for \"{0}\".".
    static void SetFileTime(const MStringT<60>& path, const MDateTime* creation,
                            const MDateTime* modification, const MDateTime* access);
    /// Sets the permission bits; throws "Cannot change file attributes for \"{0}\".".
    static void SetFilePermissions(const MStringT<60>& path, int mode);
    /// Changes the current folder to the path as given (not normalised); a refusal is ignored.
    static void SetCurrentPath(const MStringT<60>& path);

    // --- Folders, renaming, deleting -------------------------------------------------------------

    /// Creates one folder whose parent exists, with exactly the mode (umask aside); false when it
    /// was there already. 0755 unless a caller needs a folder others may fill (0777, said there).
    /// Throws "Could not create path \"{0}\".".
    static bool CreateDir(const MStringT<60>& path, int mode = 0755);
    /// Creates every missing folder along the path with the mode; true when it created any.
    /// Throws "Could not create path \"{0}\"." naming the part that failed; folders made before stay.
    static bool CreatePath(const MStringT<60>& path, int mode = 0755);
    /// Creates the folder and its missing parents (0700) and makes sure it is private: a real
    /// folder (not a link) owned by this user that nobody else may enter, tightened to 0700 when
    /// it was not. Throws "Could not create path \"{0}\"." when it cannot be made so.
    static void CreatePrivatePath(const MStringT<60>& path);
    /// Deletes an empty folder; throws "Could not remove directory \"{0}\".".
    static void DeleteDir(const MStringT<60>& path);
    /// Deletes a file, or a folder with everything in it; symbolic links inside are removed,
    /// never followed. Throws "Could not delete object \"{0}\".".
    static void Delete(const MStringT<60>& path);
    /// Deletes a file; throws "There is no file \"{0}\"." when the path is not one, else as Delete.
    static void DeleteFile(const MStringT<60>& path);
    /// Moves a file or folder; never replaces an existing destination; across file systems it
    /// copies, then deletes the source. Throws "Could not rename file \"{0}\" to \"{1}\".".
    static void Rename(const MStringT<60>& from, const MStringT<60>& to, char flag = 0);

    // --- File icons (defined by the graphics library, which holds the pictures) -------------------

    /// ".directoryicon": the PNG file that gives a folder, and the folders inside it, its icon.
    static const char* const DirectoryIconFileName;
    /// The icon of a folder (its own ".directoryicon", or that of its nearest enclosing folder,
    /// else the home, documents, downloads, desktop or folder picture) or of a file (audio, image,
    /// text or plain by extension). Cached for the process and owned by the cache; null when a
    /// folder's icon file is no valid PNG. The bitmap argument is not written. GUI thread only.
    static MBitmap* GetFileIcon(const MStringT<60>& path, MBitmap& bitmap);
    /// What the icons of one folder's entries share: the icon that the folder and its
    /// enclosing folders hand down, looked up on first use. One per listing.
    struct IconContext
    {
        bool Known = false;
        /// The inherited icon file is no valid PNG: folders without their own icon get none.
        bool Failed = false;
        MBitmap* Inherited = nullptr;
        /// The user's folders with pictures of their own, read on first use.
        MStringList SpecialFolders;
    };
    /// GetFileIcon's answer for an entry of a listing of folder, looking only at the entry
    /// itself (a folder's own ".directoryicon", a file's extension); the folder's share is
    /// looked up once in context. GUI thread only.
    static MBitmap* GetListedFileIcon(const MStringT<60>& folder, const MFileDescriptor& entry,
                                      IconContext& context);

    // --- Well-known folders and temporary files ---------------------------------------------------

    /// The well-known folders; several share one folder on this platform.
    struct SystemPath
    {
        enum Enum : int32_t
        {
            data = 0,
            userdata,
            user,
            documents,
            userdocuments,
            programfiles,
            components,
            startmenu,
            userstartmenu,
            startmenuprograms,
            userstartmenuprograms,
            desktop,
            userdesktop,
            system,
            lib,
            fonts,
            download,
            mymusic,
            myvideo,
            mypictures,
            temp,
            logs,
        };
        static constexpr int Count = 22;
        /// The lower-case name of each value, in order.
        static const char* const Names[Count];

        /// The folder's path, created when missing. The table is filled once per process from
        /// the home folder, the XDG variables and VANTREEL_ROOT. Creation failures are ignored
        /// except for logs, which throws "Could not create path \"{0}\".". The temp folder is
        /// made private (mode 0700, owned by the user, not a link). Throws as Locate does.
        static MStringT<60> Get(Enum value);
        /// The folder's path as Get gives it, without creating anything (for checks that only
        /// compare paths). Throws "No home folder: ..." for a folder in the home when no home
        /// is known (HOME relative or unset, none in the password database).
        static MStringT<60> Locate(Enum value);
    };

    /// The executable postfix of this system: Linux programs have none.
    static constexpr char PostfixEXE[] = "";

    /// The path of a file name in the logs folder; throws when that folder cannot be created.
    static MStringT<60> GetLogPath(const MStringT<60>& name);
    /// A new private (0600) empty file in the temp folder, created exclusively, so no one else
    /// can take or redirect the name; open it with create to write it. With keepName the name is
    /// the folder's path followed by the text, with 1, 2 ... put between when taken (an old file
    /// of that name is deleted first); without it, a random decimal number followed by the text.
    /// Throws "Could not create path \"{0}\"." when the folder or file cannot be made.
    static MStringT<60> GetTemporaryFileName(char keepName, const MStringT<60>& text);

    // --- Listings ---------------------------------------------------------------------------------

    /// Receives each folder before it is listed; false skips it and everything below it.
    class GetFileListProgress
    {
    public:
        virtual ~GetFileListProgress() = default;
        /// False skips the folder.
        virtual bool Process(const MStringT<60>& folder) = 0;
    };

    /// Reads a folder entry by entry: first the folder's own entries, then the special ones.
    /// "/" yields the top folders and the user's folders; "/Users" (and "/home") adds the user's
    /// own folder at the end; "/Volumes" lists the mount folders of this system, every entry a
    /// folder given by its full path. A folder that cannot be opened lists as empty. Owns its
    /// open folder handles; one thread at a time.
    class Iterator
    {
    public:
        /// Opens the listing; the filter (may be null) is borrowed and must outlive the iterator.
        Iterator(const MStringT<60>& path, char wantFolders, char wantFiles, const MFileFilterBase* filter);
        ~Iterator();
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;

        /// Fills the descriptor with the next entry; false at the end, and from then on.
        bool GetNext(MFileDescriptor& descriptor);
        /// Whether the entry GetNext gave last is a symbolic link to a folder; false for the
        /// special entries. Looks nothing up for entries the listing types as no link.
        bool IsLinkToFolder() const;
        /// Whether the entry GetNext gave last holds a file (anything but a folder) of the
        /// native name; false for the special entries and when it cannot be looked at.
        bool HasFileInside(const char* name) const;

    private:
        struct Catalog;
        bool GetNextFromCatalog(MFileDescriptor& descriptor);
        bool GetNextSpecial(MFileDescriptor& descriptor);

        MStringT<60> mPath;
        bool mWantFolders;
        bool mWantFiles;
        const MFileFilterBase* mFilter;
        int32_t mSpecialIndex = -1;
        int32_t mMode = 0;
        std::unique_ptr<Catalog> mCatalog;
        bool mVolumes = false;
        int32_t mCount = 0;
    };

    /// Appends the folder's listing as paths relative to base (full paths for an empty base)
    /// and sorts the whole list in natural order. A file given as the folder adds itself when
    /// wantFiles is set and the filter accepts it. Never throws.
    static void GetFileList(char wantFolders, char wantFiles, const MStringT<60>& base,
                            const MStringT<60>& folder, char recursive, MStringList& list,
                            const MFileFilterBase* filter, GetFileListProgress* progress);
    /// The worker of GetFileList: appends prefix-joined entries unsorted, each folder followed by
    /// its content when recursive. An error ends that folder's listing quietly.
    static void GetFileListRecursed(char wantFolders, char wantFiles, const MStringT<60>& folder,
                                    const MStringT<60>& prefix, char recursive, MStringList& list,
                                    const MFileFilterBase* filter, GetFileListProgress* progress);
    /// Appends the mounted volumes as full paths, sorted.
    static void GetDriveList(MStringList& list);

    // --- Sizes and copies ------------------------------------------------------------------------

    /// The size of the file's data; -1 when it cannot be opened for reading. Never throws.
    static long long GetFileSize(const MStringT<60>& path);
    /// Copies one file's data (not its dates), replacing the destination, then sets mode 0777.
    /// Throws the stream errors; a failure may leave a partial destination.
    static void CopyFile(const MStringT<60>& source, const MStringT<60>& destination);
    /// CopyFile into the folder under the source's own name.
    static void CopyFileTo(const MStringT<60>& source, const MStringT<60>& folder);
    /// Copies a file, or a folder tree in sorted order (folders and files mode 0777); stops at
    /// the first failure, keeping what was copied.
    static void Copy(const MStringT<60>& source, const MStringT<60>& destination);
    /// Writes a file through a temporary file beside it (named as MTargetFolder::kTemporaryPrefix
    /// says; those killed saves left in the folder are swept first): save writes the data, prepare (may be
    /// empty) then runs on the temporary file's path (to set its dates), and only once the data is on disk is
    /// it renamed over path. A failed write, sync or close removes the temporary file and throws, leaving the
    /// old file whole. Throws the stream errors naming path, never the temporary name ("File \"{0}\" could
    /// not be created in the folder ..." code 257, "Error writing to file \"{0}\". ..." code 256), "Could not
    /// replace file \"{0}\" ..." and, when the folder's new name cannot be synced, "Error writing the folder
    /// ...".
    static void SaveThroughTemporaryFile(const MStringT<60>& path, const std::function<void(MStream&)>& save,
                                         const std::function<void(const MStringT<60>&)>& prepare = {});
    /// SaveThroughTemporaryFile with these bytes unless the file already holds exactly them (then
    /// nothing is written or synced); true when the file was written. Throws as that does.
    static bool SaveIfChanged(const MStringT<60>& path, const unsigned char* data, int64_t size);

    // --- Launching --------------------------------------------------------------------------------

    /// Runs a program (a bare name is searched on PATH) with the arguments (may be null) in the
    /// working folder (empty, or missing: the current one), without a shell; a folder is opened
    /// with the desktop's opener instead and never waited for. With wait, returns the wait
    /// status; otherwise 0. Throws "Could not execute file \"{0}\"." (code 0) followed by the
    /// system's cause when a waited program cannot be started, by "It ended with exit code 100."
    /// when it ends with 100, and alone when a folder cannot be opened.
    static int ExecuteFile(MStringT<60> path, const MStringList* arguments, const MStringT<60>& workingFolder,
                           char wait, char unused = 0);
    /// Starts a program with the arguments (may be null), without a shell, in the working folder
    /// (empty: the current one), and watches it for up to waitMs milliseconds: returns its wait
    /// status when it ended by then, else -1. A late program runs on and is reaped when it ends,
    /// or with MLateProgram::End it runs in a process group of its own, which is ended (SIGTERM,
    /// SIGKILL two seconds later) and reaped before the call returns. Throws
    /// "Could not execute file \"{0}\"." (code 0), followed by the system's cause, when it cannot
    /// be started at all.
    static int StartProgram(const MStringT<60>& path, const MStringList* arguments, int waitMs,
                            const MStringT<60>& workingFolder = {}, MLateProgram late = MLateProgram::RunOn);
    /// Runs a command line through the system shell and returns its status as system() gives it.
    /// The command is run as it stands: never build it from outside text.
    static int ExecuteShell(const MStringT<60>& command);
    /// Opens an http, https, mailto or file address (a path beginning with "/" becomes a file
    /// address) with the user's preferred application; other schemes are ignored. Throws "No web
    /// browser could be started to open \"{0}\"." when no application could be started for it.
    static void ExecuteWWW(const MStringT<60>& address);
    /// Opens a new mail to address with an optional subject; failures are ignored.
    static void ExecuteMail(const MStringT<60>& address, const MStringT<60>& subject);
    /// Opens a file or folder with the desktop's opener; failures are ignored.
    static void ExecuteBrowser(const MStringT<60>& path);

    // --- Installed software (defined with the XML tree, which reads the registry) -----------------

    /// The registry of the maker's installations: "MInstallations.dat" in the global data folder.
    static MStringT<60> GetSystemInstallationFile();
    /// True when the folder holds "setup.state".
    static bool IsSoftwareInstallationPath(MStringT<60> folder);
    /// The installation folder of the application name: the registry's entry, else the default
    /// folder under the programs folder, else the same without "Quorvane ". Throws "Software
    /// installation has not been found. Please use the newest installer." (code 0).
    static MStringT<60> GetSoftwareInstallationPath(MStringT<60> name);
};
