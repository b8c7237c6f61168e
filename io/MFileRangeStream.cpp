/*
 * Reads a window of a file with pread, adding the window's start to its own position for each
 * absolute offset. Open sets the range and the per-read limit that Read applies and, for growing
 * windows, raises.
 */
#include "io/MFileRangeStream.h"

#include "io/detail/FileError.h"
#include "kernel/detail/StreamMath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <unistd.h>

void MFileRangeStream::Open(int descriptor, long long start, long long size, const MStringT<60>& name,
                            bool growing)
{
    mName = name;
    mDescriptor = descriptor;
    mStart = start;
    mSize = std::max(size, 0LL);
    mPosition = 0;
    mReadSize = growing ? kFirstReadSize : LLONG_MAX;
}

void MFileRangeStream::Close()
{
    mDescriptor = -1;
    mStart = mSize = mPosition = 0;
}

long long MFileRangeStream::Read(void* data, long long count)
{
    if (mDescriptor < 0)
        ThrowServiceError("read from stream");
    // A growing window of 100000 bytes, asked for everything each time, gives 16384, then 32768,
    // then the remaining 50848.
    const long long wanted = std::min({count, mSize - mPosition, mReadSize});
    if (wanted <= 0)
        return 0;
    auto* bytes = static_cast<unsigned char*>(data);
    long long total = 0;
    while (total < wanted) {
        // May return less than asked, so the loop continues behind the bytes already received.
        const ssize_t got = pread(mDescriptor, bytes + total, static_cast<size_t>(wanted - total),
                                  mStart + mPosition + total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            errno = ENODATA; // the file ends before its range: it was cut
        if (got <= 0)
            FileError::Throw("Error reading from file \"{0}\".", mName, 256);
        total += got;
    }
    // Moved only once the whole read has succeeded; an error leaves the position unchanged.
    mPosition += total;
    // A read shorter than the limit does not raise it.
    if (total == mReadSize)
        mReadSize *= 2; // bounded by the callers' counts: no overflow
    return total;
}

void MFileRangeStream::Seek(long long offset, SeekOrigin origin)
{
    mPosition = StreamMath::ClampedPosition(GetSeekBase(origin, mPosition, mSize), offset, mSize);
}
