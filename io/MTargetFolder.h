#pragma once

#include "kernel/MString.h"
#include "kernel/MStringList.h"

#include <string>
#include <utility>
#include <vector>

class MFileStream;
struct stat;

/// A folder that files from outside (package entries) are written into. Every path given is
/// checked by MRelativePath and walked one component at a time from the folder's own
/// descriptor, never following a symbolic link, so nothing planted inside the folder can send
/// a write outside it. Owns the folder's descriptor. Not thread-safe.
class MTargetFolder
{
public:
    /// Names of the temporary files and folders that stand beside their place until renamed in
    /// begin so; those a killed run left are swept (SweepTemporaries).
    static constexpr char kTemporaryPrefix[] = ".vantreel-tmp-";
    /// A temporary name no other call of this process gives: the prefix, the process id and a
    /// count ("{prefix}{pid}-{n}"), shared by every writer so none can take another's name.
    [[nodiscard]] static std::string GetTemporaryName();

    /// Creates the folder with every missing parent and opens it. Raises "Could not create path
    /// \"{0}\"." (code 0).
    explicit MTargetFolder(const MStringT<60>& path);
    /// Opens root (a folder of ours, created when missing; a link there is followed), then the
    /// relative path below it one component at a time without following links, creating what is
    /// missing (0755) when create is set. Raises the unsafe-path error and "Could not create path
    /// \"{0}\"." (also when a component is missing and create is not set).
    MTargetFolder(const MStringT<60>& root, const MStringT<60>& relative, bool create);
    MTargetFolder(const MTargetFolder&) = delete;
    MTargetFolder& operator=(const MTargetFolder&) = delete;
    /// Closes the descriptor.
    ~MTargetFolder();

    /// The folder's normalised path.
    const MStringT<60>& GetPath() const { return mPath; }
    /// The folder joined with a relative path (for messages and logs).
    [[nodiscard]] MStringT<60> GetFullPath(const MStringT<60>& relative) const;
    /// Creates the folders of the relative path that are missing. Raises the unsafe-path error
    /// and "Could not create path \"{0}\"." when a component is anything but a folder (a link
    /// included).
    void CreateFolder(const MStringT<60>& relative);
    /// Creates the file at the relative path (its missing folders too) and hands it to stream
    /// for writing; whatever stood at the name (a link included) is removed first, never
    /// followed. Raises the unsafe-path error and the file stream's creation error.
    void CreateFile(const MStringT<60>& relative, MFileStream& stream);
    /// True when the relative path names an existing object, reached without following links.
    [[nodiscard]] bool Exists(const MStringT<60>& relative) const;
    /// Removes the plain file at the relative path, reached without following links; false when
    /// nothing is there. Raises the unsafe-path error, "There is no file \"{0}\"." for anything
    /// but a plain file (a link included) and "Could not delete object \"{0}\".".
    bool RemoveFile(const MStringT<60>& relative);
    /// Removes the folder at the relative path when it is an empty folder reached without
    /// following links; false otherwise (missing, not empty, a link, an unsafe path).
    bool RemoveEmptyFolder(const MStringT<60>& relative);
    /// Moves the plain file at the relative path of source to the same path here (its missing
    /// folders made, whatever stands at the name replaced, never followed); both folders on
    /// one file system. Raises the unsafe-path error and "Could not move file \"{0}\".".
    void MoveFileFrom(MTargetFolder& source, const MStringT<60>& relative);

    // --- Working from open folders (for callers that walk the tree themselves) ------------------

    /// The folder's own descriptor; it stays the folder's.
    [[nodiscard]] int GetDescriptor() const { return mDescriptor; }
    /// A new descriptor of the folder name inside the open folder parent, opened without
    /// following links and created (mode 0755) when missing and create is set; -1 when it is
    /// missing and create is not set. The name must be one component that MRelativePath
    /// accepts. path names the folder in messages. Raises the unsafe-path error and "Could not
    /// create path \"{0}\"." (also when a file or a link stands at the name). The caller
    /// closes the descriptor.
    [[nodiscard]] static int OpenChild(int parent, const MStringT<60>& name, bool create,
                                       const MStringT<60>& path);
    /// Removes the entry name of the open folder parent, a folder with everything in it; links
    /// are removed, never followed. Nothing there is no error. Raises "Could not delete object
    /// \"{0}\"." with path.
    static void DeleteChild(int parent, const MStringT<60>& name, const MStringT<60>& path);
    /// True when the entry name of the open folder parent (the folder itself when name is
    /// empty), not following a link, is where something is mounted: another file system, or a
    /// folder bound there from elsewhere.
    [[nodiscard]] static bool IsMountRoot(int parent, const char* name);
    /// Removes the temporary files and folders a killed run of a process that no longer lives
    /// left in the open folder (only names GetTemporaryName makes); what cannot be removed stays,
    /// and is returned: for each, the path (below path, the folder's) and the failure's text.
    static std::vector<std::pair<MStringT<60>, MStringT<60>>> SweepTemporaries(int folder,
                                                                               const MStringT<60>& path = {});
    /// SweepTemporaries on the folder at path (a link there is followed); nothing when the path
    /// is empty or the folder is missing or cannot be opened.
    static void SweepTemporariesAt(const MStringT<60>& path);

private:
    /// A descriptor of the folder made of the first count components, opened without
    /// following links (created when create is set); -1 when missing and not created. The
    /// caller closes it.
    int OpenFolder(const MStringList& components, int count, bool create) const;
    /// The folder holding the last component of a safe relative path (opened without following
    /// links) with that entry's own status and native name; -1 when either is missing. The
    /// caller closes it.
    int StatEntry(const MStringT<60>& relative, std::string& name, struct stat& info) const;

    MStringT<60> mPath;
    int mDescriptor = -1;
};
