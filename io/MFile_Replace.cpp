// MFile: replacing a file whole.
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MTargetFolder.h"
#include "io/detail/FileError.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

/// The temporary file beside the target, named as every temporary of ours so that one a killed
/// save left is swept: removed on every exit unless committed.
class TemporaryFile
{
public:
    explicit TemporaryFile(const MStringT<60>& target)
    {
        const MStringT<60> name(MTargetFolder::GetTemporaryName().c_str());
        mPath = MPathFormat<0>::AppendPath(
            MPathFormat<0>::ExtractPath(MPathFormat<0>::GetCorrectPath(target)), name);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!mCommitted)
            std::remove(GetNative().c_str());
    }

    const MStringT<60>& GetPath() const { return mPath; }
    std::string GetNative() const { return mPath.GetSTDString(); }

    /// Renames the file, whose bytes are on disk, over target.
    void Commit(const MStringT<60>& target)
    {
        const MStringT<60> normalised = MPathFormat<0>::GetCorrectPath(target);
        // Named as the file being saved: the hidden temporary name means nothing to the user.
        if (std::rename(GetNative().c_str(), normalised.GetSTDString().c_str()) != 0)
            FileError::Throw("Could not replace file \"{0}\" with its new contents.", target);
        mCommitted = true;
        // The new name reaches the disk with its folder: until then a crash may bring back the
        // old file, so a failed sync fails the save.
        const std::string folder = MPathFormat<0>::ExtractPath(normalised).GetSTDString();
        const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return;
        const int synced = fsync(descriptor) == 0 ? 0 : errno;
        close(descriptor);
        errno = synced;
        if (synced != 0)
            FileError::Throw("Error writing the folder of file \"{0}\" to disk.", target, 256);
    }

private:
    MStringT<60> mPath;
    bool mCommitted = false;
};

/// Removes what saves killed before their rename left in the target's folder: the next save
/// into a folder is the next run of the same kind. Nothing to sweep, or no folder yet, is fine.
void SweepBeside(const MStringT<60>& target)
{
    MTargetFolder::SweepTemporariesAt(MPathFormat<0>::ExtractPath(MPathFormat<0>::GetCorrectPath(target)));
}

} // namespace

bool MFile::SaveIfChanged(const MStringT<60>& path, const unsigned char* data, int64_t size)
{
    try {
        MFileStream file(path, MFileMode::Read);
        if (file.GetSize() == size) {
            MMemoryStream current;
            file.CopyTo(current, size);
            if (current.GetSize() == size && std::equal(data, data + size, current.GetData()))
                return false;
        }
    } catch (const MException&) {
        // No file, or one that cannot be read: written below.
    }
    SaveThroughTemporaryFile(path, [&](MStream& file) { file.Write(data, size); });
    return true;
}

void MFile::SaveThroughTemporaryFile(const MStringT<60>& path, const std::function<void(MStream&)>& save,
                                     const std::function<void(const MStringT<60>&)>& prepare)
{
    SweepBeside(path);
    TemporaryFile temporary(path);
    {
        MFileStream file;
        // Errors name the file being saved: the hidden temporary name means nothing to the user.
        const int descriptor =
            open(temporary.GetNative().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor < 0)
            FileError::ThrowNotCreated(path, /*fileWasThere=*/false); // the name is a new one
        file.Adopt(descriptor, path);
        save(file);
        // The name must not point at the data before it is on disk: a failed sync would leave
        // an empty or cut file where the whole old one was.
        file.SyncAndClose();
    }
    if (prepare)
        prepare(temporary.GetPath());
    temporary.Commit(path);
}
