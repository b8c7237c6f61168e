#pragma once

#include "io/MFileMode.h"
#include "io/MVirtualFileStream.h"
#include "kernel/MSet.h"

#include <memory>

/// The file stream of the whole system: a file opened by path with a mode of MFileMode bits.
/// Owns its file descriptor and closes it on Close or destruction; the name stays after Close.
/// Reading goes through a read-ahead buffer, so reading lines costs no system call per byte;
/// positions, sizes and the end test behave as if each call went to the file. Writes go to the
/// system at once. Not thread-safe.
class MFileStream : public MVirtualFileStream
{
public:
    /// Closed, with an empty name.
    MFileStream();
    /// Opens at once; an error from Open leaves no stream.
    MFileStream(const MStringT<60>& path, MSet<unsigned char> mode);
    /// Closes the file if open.
    ~MFileStream() override;

    /// Opens the normalised path: with Create an existing file is deleted and a new one made
    /// exclusively (a link planted at the name is never followed); the folder must exist.
    /// Throws code 257 "File "{0}" could not be created. ..." or "... could not be opened. ...".
    void Open(const MStringT<60>& path, MSet<unsigned char> mode);
    /// Takes over a descriptor opened by the caller (for files made relative to a folder
    /// descriptor); name is what errors show. A file open before is closed first.
    void Adopt(int descriptor, const MStringT<60>& name);
    /// Opens for writing at the end of the file, creating it when it cannot be opened.
    void Append(const MStringT<60>& path);
    /// Closes the file if open; the name stays.
    void Close();
    /// Puts the written bytes on disk and closes the file. Throws code 256 "Error writing to file
    /// "{0}"." and the cause when the sync or the close fails (closed all the same).
    void SyncAndClose();
    /// Throws "File stream is not initialized." (code 258) when closed.
    void EnsureFile() const;

    /// Writes all bytes at the position; throws code 256 "Error writing to file "{0}"." and the
    /// cause when the system writes nothing ("Probably the disk is full." for ENOSPC and EDQUOT).
    void Write(const void* data, long long count) override;
    /// Reads up to count bytes; short only at the end. Throws code 256 "Error reading from file
    /// "{0}"." on a failure other than the end.
    long long Read(void* data, long long count) override;
    /// Origin Current or End moves relative to them, anything else from the start; a position
    /// before the start throws "Could not perform file seek." (code 256).
    void Seek(long long offset, SeekOrigin origin) override;
    /// The position in bytes from the start.
    long long GetPosition() override;
    /// Nothing to do: written bytes are with the system already.
    void Flush() override;
    /// True when the position is at or past the size the file had when opened.
    bool Eof() override;
    /// Cuts the file at the position; the stream stays writable.
    void Truncate() override;
    /// The file's current size.
    long long GetSize() override;
    /// True while a file is open.
    bool IsOpen() override { return mDescriptor >= 0; }

    /// Copies the rest of source to the position inside the system, without passing the bytes
    /// through memory here; both positions advance. Returns the count copied, or -1 when the
    /// system cannot copy between these files (nothing was copied then; copy by Read and Write).
    /// Throws the read and write errors of Read and Write.
    long long CopyFrom(MFileStream& source);

private:
    /// Forgets the read-ahead bytes (after writes, truncation and closing).
    void DropBuffer() { mBufferCount = 0; }
    /// Reads at the position straight from the file; returns the count, short only at the end.
    long long ReadFromFile(void* data, long long count, long long position);

    long long mSizeAtOpening = 0;
    int mDescriptor = -1;
    long long mPosition = 0;
    std::unique_ptr<unsigned char[]> mBuffer; // read-ahead, made on the first small read
    long long mBufferStart = 0;               // file offset of mBuffer[0]
    long long mBufferCount = 0;               // valid bytes in mBuffer
};
