#include "io/MFileStream.h"

#include "io/MFileType.h"
#include "io/MPathFormat.h"
#include "io/detail/FileError.h"
#include "io/detail/NativePath.h"
#include "io/detail/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that reading lines or small records costs one system call per 64 KiB.
constexpr long long kReadAheadSize = 65536;
// Bytes per in-system copy call: large, yet small enough to stay responsive.
constexpr size_t kCopyChunk = 1 << 30;

int GetAccessFlags(MSet<unsigned char> mode)
{
    if (mode.Has(MFileMode::Write))
        return mode.Has(MFileMode::Read) ? O_RDWR : O_WRONLY;
    return O_RDONLY;
}

// Opens the file, or returns -1. Creating never follows a link at the name: whatever stood
// there is removed first, and the new file is made exclusively. Reading takes regular files only.
// *type receives the st_mode of what stood in place of a file to read (else 0).
// *existed (when given) tells whether a file stood at the name to create.
int OpenDescriptor(const std::string& name, MSet<unsigned char> mode, mode_t* type, bool* existed = nullptr)
{
    const int access = GetAccessFlags(mode) | O_CLOEXEC;
    if (mode.Has(MFileMode::Create)) {
        const int removal = unlink(name.c_str()) == 0 ? 0 : errno;
        if (existed != nullptr)
            *existed = removal != ENOENT;
        const int descriptor = open(name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        // What kept the old file in place (a folder the user may not change) is the cause, not
        // that it still exists.
        if (descriptor < 0 && errno == EEXIST && removal != 0 && removal != ENOENT)
            errno = removal;
        return descriptor;
    }
    if (!mode.Has(MFileMode::Write))
        return RegularFile::OpenForReading(name, type);
    const int descriptor = open(name.c_str(), access);
    struct stat info;
    if (descriptor < 0)
        return -1;
    const bool known = fstat(descriptor, &info) == 0;
    if (!known || S_ISDIR(info.st_mode)) {
        const int cause = errno;
        close(descriptor);
        errno = known ? EISDIR : cause;
        return -1;
    }
    return descriptor;
}

} // namespace

MFileStream::MFileStream() = default;

MFileStream::MFileStream(const MStringT<60>& path, MSet<unsigned char> mode)
{
    Open(path, mode);
}

MFileStream::~MFileStream()
{
    Close();
}

void MFileStream::Adopt(int descriptor, const MStringT<60>& name)
{
    Close();
    SetFileName(name);
    struct stat info;
    mDescriptor = descriptor;
    mSizeAtOpening = fstat(descriptor, &info) == 0 ? info.st_size : 0;
    mPosition = 0;
    DropBuffer();
}

void MFileStream::Open(const MStringT<60>& path, MSet<unsigned char> mode)
{
    Close();
    if (!path.IsEmpty())
        SetFileName(MPathFormat<0>::GetCorrectPath(path));
    const MStringT<60>& name = GetFileName();
    errno = ENOENT; // an empty name names no file
    mode_t type = 0;
    bool existed = false;
    const int descriptor =
        name.IsEmpty() ? -1 : OpenDescriptor(NativePath::ToNative(name), mode, &type, &existed);
    struct stat info;
    if (descriptor < 0 || fstat(descriptor, &info) != 0) {
        if (descriptor >= 0) {
            const int cause = errno;
            close(descriptor);
            errno = cause;
        }
        if (mode.Has(MFileMode::Create))
            FileError::ThrowNotCreated(name, existed);
        // It exists, but is no file to read: what it is, not that it may be missing.
        if (type != 0)
            FileError::ThrowFilled("File \"{0}\" could not be opened: it is not a regular file but {1}.",
                                   name, MDescribeFileType(type), 257);
        FileError::Throw("File \"{0}\" could not be opened. Make sure that it exists.", name, 257);
    }
    mDescriptor = descriptor;
    mSizeAtOpening = info.st_size;
    mPosition = 0;
    DropBuffer();
}

void MFileStream::Append(const MStringT<60>& path)
{
    try {
        Open(path, MFileMode::Write);
        Seek(0, SeekOrigin::End);
    } catch (const MException&) {
        Open(path, MSet<unsigned char>(MFileMode::Write).With(MFileMode::Create));
    }
}

void MFileStream::Close()
{
    if (mDescriptor < 0)
        return;
    close(mDescriptor);
    mDescriptor = -1;
    mPosition = 0;
    DropBuffer();
}

void MFileStream::SyncAndClose()
{
    EnsureFile();
    const int cause = fsync(mDescriptor) == 0 ? 0 : errno;
    // A close may report a write the system had deferred; it closes the descriptor either way.
    const int closing = close(mDescriptor) == 0 ? 0 : errno;
    mDescriptor = -1;
    mPosition = 0;
    DropBuffer();
    if (cause != 0 || closing != 0) {
        errno = cause != 0 ? cause : closing;
        FileError::ThrowWriteError(GetFileName());
    }
}

void MFileStream::EnsureFile() const
{
    if (mDescriptor < 0)
        throw MException("", "File stream is not initialized.", 258);
}

void MFileStream::Write(const void* data, long long count)
{
    EnsureFile();
    DropBuffer();
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t written = pwrite(mDescriptor, bytes, static_cast<size_t>(count), mPosition);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC; // nothing written without an error: no room left
        if (written <= 0)
            FileError::ThrowWriteError(GetFileName());
        bytes += written;
        count -= written;
        mPosition += written;
    }
}

long long MFileStream::ReadFromFile(void* data, long long count, long long position)
{
    auto* bytes = static_cast<unsigned char*>(data);
    long long total = 0;
    while (total < count) {
        const ssize_t got =
            pread(mDescriptor, bytes + total, static_cast<size_t>(count - total), position + total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            FileError::Throw("Error reading from file \"{0}\".", GetFileName(), 256);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

long long MFileStream::Read(void* data, long long count)
{
    EnsureFile();
    if (count <= 0)
        return 0;
    auto* out = static_cast<unsigned char*>(data);
    long long total = 0;
    // Bytes already read ahead come first.
    const long long offset = mPosition - mBufferStart;
    if (offset >= 0 && offset < mBufferCount) {
        const long long piece = std::min(count, mBufferCount - offset);
        std::memcpy(out, mBuffer.get() + offset, static_cast<size_t>(piece));
        total = piece;
        mPosition += piece;
    }
    if (total == count)
        return total;
    // Large requests go straight to the caller's memory; small ones refill the buffer.
    if (count - total >= kReadAheadSize) {
        const long long got = ReadFromFile(out + total, count - total, mPosition);
        mPosition += got;
        return total + got;
    }
    if (!mBuffer)
        mBuffer = std::make_unique<unsigned char[]>(kReadAheadSize);
    mBufferStart = mPosition;
    mBufferCount = 0; // stays empty if the read throws
    mBufferCount = ReadFromFile(mBuffer.get(), kReadAheadSize, mPosition);
    const long long piece = std::min(count - total, mBufferCount);
    std::memcpy(out + total, mBuffer.get(), static_cast<size_t>(piece));
    mPosition += piece;
    return total + piece;
}

void MFileStream::Seek(long long offset, SeekOrigin origin)
{
    EnsureFile();
    long long base = 0;
    if (origin == SeekOrigin::Current)
        base = mPosition;
    else if (origin == SeekOrigin::End)
        base = GetSize();
    long long target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        throw MException("", "Could not perform file seek.", 256);
    mPosition = target;
}

long long MFileStream::GetPosition()
{
    EnsureFile();
    return mPosition;
}

void MFileStream::Flush()
{
    EnsureFile();
}

bool MFileStream::Eof()
{
    EnsureFile();
    return mPosition >= mSizeAtOpening;
}

void MFileStream::Truncate()
{
    EnsureFile();
    DropBuffer();
    // Not reported, like the other size operations; a failure leaves the file as it was.
    [[maybe_unused]] const int result = ftruncate(mDescriptor, mPosition);
}

long long MFileStream::GetSize()
{
    EnsureFile();
    struct stat info;
    if (fstat(mDescriptor, &info) != 0)
        return 0;
    return info.st_size;
}

long long MFileStream::CopyFrom(MFileStream& source)
{
    EnsureFile();
    source.EnsureFile();
    DropBuffer();
    long long total = 0;
    for (;;) {
        loff_t from = source.mPosition;
        loff_t to = mPosition;
        const ssize_t copied = copy_file_range(source.mDescriptor, &from, mDescriptor, &to, kCopyChunk, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && total == 0 &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return -1;
        if (copied < 0 && (errno == EBADF || errno == EIO))
            FileError::Throw("Error reading from file \"{0}\".", source.GetFileName(), 256);
        if (copied < 0)
            FileError::ThrowWriteError(GetFileName());
        if (copied == 0)
            return total;
        source.mPosition += copied;
        mPosition += copied;
        total += copied;
    }
}
