#pragma once

#include "kernel/MString.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

struct zip;

/// A zip archive read from outside (zipped folders of packages, program setups), checked whole
/// when it is opened: every member's name keeps to the relative-path rule, no member is a link
/// or a special file, and no name is given twice. Members are written below an open folder
/// without following links. One thread at a time.
class MZipArchive
{
public:
    struct Member
    {
        uint64_t index = 0;
        /// Relative, without a trailing "/".
        std::string path;
        bool folder = false;
        uint64_t size = 0;
        /// 0755 for members marked executable, else 0644.
        mode_t mode = 0644;
        /// The member's own modification time.
        time_t time = 0;
    };

    /// Reads the archive from the start of its own copy of the descriptor; path names it in
    /// messages. Raises the library's error for what is not a zip archive and the refusals
    /// ("Unsafe path \"{0}\" refused.", "Link \"{0}\" refused.", ...), code 0.
    MZipArchive(int descriptor, const MStringT<60>& path);
    MZipArchive(const MZipArchive&) = delete;
    MZipArchive& operator=(const MZipArchive&) = delete;
    ~MZipArchive();

    [[nodiscard]] const std::vector<Member>& GetMembers() const { return mMembers; }

    /// Writes the member below the open folder root (its folders made as needed, never through
    /// a link; a file created exclusively) with its mode and the time stamp, through buffer.
    /// where names the folder in messages. Raises "Member \"{0}\" could not be unpacked: {1}".
    void Extract(const Member& member, int root, const MStringT<60>& where, time_t stamp, void* buffer,
                 size_t bufferSize);

    /// The components of a member's path.
    [[nodiscard]] static std::vector<std::string> SplitPath(const std::string& path);
    /// Opens (creating when create is set) the folder of the first count parts below root,
    /// never following a link; the caller closes it. -1 when a part is missing and create is
    /// not set; any other failure (descriptors run out) throws with the system's cause.
    static int OpenFolders(int root, const std::vector<std::string>& parts, size_t count, bool create,
                           const MStringT<60>& where);

private:
    zip* mArchive = nullptr;
    std::vector<Member> mMembers;
};
