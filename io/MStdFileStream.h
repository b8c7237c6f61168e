#pragma once

#include "io/MFileMode.h"
#include "io/MVirtualFileStream.h"
#include "kernel/MSet.h"

#include <cstdio>

/// A file stream over the C standard I/O library, with a read handle and a write handle that
/// Open sets to the same file (a subclass may bind other channels). Owns the handles it opened
/// and closes them on Close and destruction. Not thread-safe.
class MStdFileStream : public MVirtualFileStream
{
public:
    /// Closed, with an empty name.
    MStdFileStream() = default;
    /// Closes the handles it opened.
    ~MStdFileStream() override;

    /// Opens the path as given (not normalised): read alone "rb", write "r+b", write and create
    /// "w+b" after deleting the old file; neither read nor write fails. Throws code 0 "Empty
    /// filename cannot be created. This is an internal error." and code 257 with the system's
    /// error text when the file cannot be opened or created.
    void Open(const MStringT<60>& path, MSet<unsigned char> mode);
    /// Closes the read handle, and the write handle when it is another file.
    void Close();
    /// Throws "File stream is not initialized." (code 258) when neither handle is set.
    void EnsureFile() const;

    /// Writes all bytes; throws code 256 "Error writing to file "{0}", error "{1}"." when nothing goes.
    void Write(const void* data, long long count) override;
    /// Reads up to count bytes; throws code 256 "Error reading from file "{0}", error "{1}"." on an
    /// error other than the end.
    long long Read(void* data, long long count) override;
    /// The C seek with the origin as whence; throws code 256 "Error performing seek "{0}", error "{1}".".
    void Seek(long long offset, SeekOrigin origin) override;
    /// The read handle's position.
    long long GetPosition() override;
    /// Flushes the write handle.
    void Flush() override;
    /// True when the position is at or past the size the file had when opened.
    bool Eof() override;
    /// Cuts the file at the position and reopens it for reading only.
    void Truncate() override;
    /// The size, found by seeking to the end and back.
    long long GetSize() override;
    /// True when either handle is set.
    bool IsOpen() override { return mReadHandle != nullptr || mWriteHandle != nullptr; }

protected:
    /// Binds other channels (borrowed: Forget lets go of them without closing).
    void SetHandles(FILE* readHandle, FILE* writeHandle);
    /// Lets go of both handles without closing them.
    void Forget();
    FILE* GetReadHandle() const { return mReadHandle; }
    FILE* GetWriteHandle() const { return mWriteHandle; }

private:
    [[noreturn]] void ThrowWithErrno(const char* format, int code) const;

    long long mSizeAtOpening = 0;
    FILE* mReadHandle = nullptr;
    FILE* mWriteHandle = nullptr;
};
