/*
 * Wraps C file handles as a stream. Open binds one handle for both reading and writing, so the two
 * share a position, and C asks for a Seek or Flush between a write and the read after it; that is
 * left to the caller. Failures of the C calls that are checked become exceptions carrying the file
 * name and the system's error text.
 */
#include "io/MStdFileStream.h"

#include "io/MFile.h"
#include "io/detail/FileError.h"
#include "io/detail/NativePath.h"

#include <cerrno>
#include <unistd.h>

MStdFileStream::~MStdFileStream()
{
    Close();
}

void MStdFileStream::Open(const MStringT<60>& path, MSet<unsigned char> mode)
{
    Close();
    if (!path.IsEmpty())
        SetFileName(path);
    const MStringT<60>& name = GetFileName();
    if (name.IsEmpty())
        throw MException("", "Empty filename cannot be created. This is an internal error.", 0);
    // Write decides the mode whether or not Read is set, and Create counts only together with
    // Write. With neither Read nor Write the text stays empty, which fopen refuses.
    const char* modeText = mode.Has(MFileMode::Read) ? "rb" : "";
    if (mode.Has(MFileMode::Write)) {
        modeText = "r+b";
        if (mode.Has(MFileMode::Create)) {
            modeText = "w+b";
            try {
                MFile::DeleteFile(name);
            } catch (const MException&) {
                // Nothing there yet, or fopen reports the real trouble.
            }
        }
    }
    FILE* file = std::fopen(NativePath::ToNative(name).c_str(), modeText);
    if (file == nullptr) {
        if (mode.Has(MFileMode::Create))
            ThrowWithErrno("File \"{0}\" could not be created. Make sure there is no write-protected file "
                           "already existing.\nError: \"{1}\".",
                           257);
        ThrowWithErrno("File \"{0}\" could not be opened. Make sure that it exists.\nError: \"{1}\".", 257);
    }
    mReadHandle = mWriteHandle = file;
    // Eof compares with this size, so bytes appended later do not move the end it reports.
    mSizeAtOpening = GetSize();
}

void MStdFileStream::ThrowWithErrno(const char* format, int code) const
{
    FileError::ThrowFilled(format, GetFileName(), FileError::GetErrnoMessage(), code);
}

void MStdFileStream::Close()
{
    // After Open both members hold the same handle, and closing one handle twice is undefined;
    // hence the comparison.
    if (mWriteHandle != nullptr && mWriteHandle != mReadHandle)
        std::fclose(mWriteHandle);
    if (mReadHandle != nullptr)
        std::fclose(mReadHandle);
    Forget();
}

void MStdFileStream::SetHandles(FILE* readHandle, FILE* writeHandle)
{
    // Close, and with it the destructor, would close these handles too, so a subclass that only
    // borrows them has to call Forget first.
    mReadHandle = readHandle;
    mWriteHandle = writeHandle;
}

void MStdFileStream::Forget()
{
    mReadHandle = mWriteHandle = nullptr;
}

void MStdFileStream::EnsureFile() const
{
    if (mReadHandle == nullptr && mWriteHandle == nullptr)
        throw MException("", "File stream is not initialized.", 258);
}

void MStdFileStream::Write(const void* data, long long count)
{
    EnsureFile();
    const auto* bytes = static_cast<const unsigned char*>(data);
    // fwrite may take only part of the block, so the rest is offered again; only a call that takes
    // nothing is an error.
    while (count > 0) {
        const size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), mWriteHandle);
        if (written == 0)
            ThrowWithErrno("Error writing to file \"{0}\", error \"{1}\".", 256);
        bytes += written;
        count -= static_cast<long long>(written);
    }
}

long long MStdFileStream::Read(void* data, long long count)
{
    EnsureFile();
    if (count <= 0)
        return 0;
    const size_t got = std::fread(data, 1, static_cast<size_t>(count), mReadHandle);
    // A short count at the end of the file is a normal result; only the error flag makes it a
    // failure.
    if (got < static_cast<size_t>(count) && !std::feof(mReadHandle) && std::ferror(mReadHandle))
        ThrowWithErrno("Error reading from file \"{0}\", error \"{1}\".", 256);
    return static_cast<long long>(got);
}

void MStdFileStream::Seek(long long offset, SeekOrigin origin)
{
    EnsureFile();
    // The enumerator's value is passed on as whence, so SeekOrigin must keep the numbering of
    // SEEK_SET, SEEK_CUR and SEEK_END.
    if (fseeko(mReadHandle, offset, static_cast<int>(origin)) != 0)
        ThrowWithErrno("Error performing seek \"{0}\", error \"{1}\".", 256);
}

long long MStdFileStream::GetPosition()
{
    EnsureFile();
    return ftello(mReadHandle);
}

void MStdFileStream::Flush()
{
    EnsureFile();
    std::fflush(mWriteHandle);
}

bool MStdFileStream::Eof()
{
    return GetPosition() >= mSizeAtOpening;
}

void MStdFileStream::Truncate()
{
    // The position must be read while the handle is open. Close then writes out buffered bytes, so
    // the cut comes after them.
    const long long position = GetPosition();
    Close();
    const std::string name = NativePath::ToNative(GetFileName());
    [[maybe_unused]] const int result = truncate(name.c_str(), position);
    // Opening again takes the size anew, so Eof goes by the file as it is after the cut.
    Open(GetFileName(), MFileMode::Read);
    Seek(position, SeekOrigin::Start);
}

long long MStdFileStream::GetSize()
{
    EnsureFile();
    // Seeking also writes out what the handle has buffered, so bytes just written are counted.
    const long long position = ftello(mReadHandle);
    fseeko(mReadHandle, 0, SEEK_END);
    const long long size = ftello(mReadHandle);
    fseeko(mReadHandle, position, SEEK_SET);
    return size;
}
