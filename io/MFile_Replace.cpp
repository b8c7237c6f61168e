// MFile: replacing a file whole.
#include "io/MFile.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

/// The temporary file beside the target: removed on every exit unless committed.
class TemporaryFile
{
public:
    explicit TemporaryFile(const MStringT<60>& target)
    {
        static std::atomic<unsigned> counter{0};
        mPath = MStringT<60>::Format("{0}.{1}-{2}.tmp")
                    .arg(target)
                    .arg(static_cast<long long>(getpid()))
                    .arg(++counter);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!mCommitted)
            std::remove(GetNative().c_str());
    }

    const MStringT<60>& GetPath() const { return mPath; }
    std::string GetNative() const { return MPathFormat<0>::GetCorrectPath(mPath).GetSTDString(); }

    /// Puts the bytes on disk, then renames the file over target.
    void Commit(const MStringT<60>& target)
    {
        const std::string native = GetNative();
        // The data must be on disk before the name points at it, or a crash could leave an
        // empty file where the old one was.
        const int descriptor = open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor >= 0) {
            fsync(descriptor);
            close(descriptor);
        }
        const std::string targetNative = MPathFormat<0>::GetCorrectPath(target).GetSTDString();
        if (std::rename(native.c_str(), targetNative.c_str()) != 0)
            throw MException(
                "", MStringT<60>::Format("Could not rename file \"{0}\" to \"{1}\".").arg(mPath).arg(target),
                0);
        mCommitted = true;
    }

private:
    MStringT<60> mPath;
    bool mCommitted = false;
};

} // namespace

void MFile::SaveThroughTemporaryFile(const MStringT<60>& path, const std::function<void(MStream&)>& save,
                                     const std::function<void(const MStringT<60>&)>& prepare)
{
    TemporaryFile temporary(path);
    {
        MFileStream file;
        file.Open(temporary.GetPath(), MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
        save(file);
        file.Close();
    }
    if (prepare)
        prepare(temporary.GetPath());
    temporary.Commit(path);
}
