#pragma once

#include "kernel/MStream.h"

/// A read-only window over part of a file, read by positional reads on a borrowed descriptor:
/// no shared file position, so windows over one descriptor may be read on different threads,
/// one thread per window, and nothing of the file stays in this process's memory. A growing
/// window starts with small reads and doubles them up to what the caller asks for, so a
/// decompressor asking for a large block to finish a short entry fetches little past it.
/// Not thread-safe.
class MFileRangeStream : public MStream
{
public:
    /// The first read's largest size.
    static constexpr long long kFirstReadSize = 16384;

    /// Closed.
    MFileRangeStream() = default;

    /// Makes the stream the size bytes of the file at descriptor from start, positioned at its
    /// start; the descriptor must stay open while the stream is read. name is what read errors
    /// show. growing: reads give at most kFirstReadSize bytes, then twice as many each time
    /// they were filled (only for readers that take short reads before the end).
    void Open(int descriptor, long long start, long long size, const MStringT<60>& name, bool growing);
    /// Forgets the descriptor.
    void Close();

    /// Reads count bytes, fewer only at the window's end and while a growing window grows; 0 at
    /// the end. Throws code 256 "Error reading from file "{0}"." when the system fails, and also
    /// when the file ends before the window (it was cut after the window was made).
    long long Read(void* data, long long count) override;
    /// Moves to offset from the origin, clamped to the window ("Invalid seek origin.", code 2).
    void Seek(long long offset, SeekOrigin origin) override;
    /// Position inside the window.
    long long GetPosition() override { return mPosition; }
    /// True at the window's end.
    bool Eof() override { return mPosition >= mSize; }
    /// The window's length.
    long long GetSize() override { return mSize; }
    /// True while a descriptor is held.
    bool IsOpen() override { return mDescriptor >= 0; }

private:
    MStringT<60> mName;
    int mDescriptor = -1;
    long long mStart = 0;
    long long mSize = 0;
    long long mPosition = 0;
    long long mReadSize = 0; // the most one read gives; LLONG_MAX when not growing
};
