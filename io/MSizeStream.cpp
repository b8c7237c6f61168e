/*
 * Maps a run of bytes in another stream to positions 0 to mSize. Reads and writes go on from
 * wherever the inner stream stands, so nothing else may move it while the window is in use. The
 * position is kept within the window, and the inner stream is reached through GetInner, which
 * refuses a closed window.
 */
#include "io/MSizeStream.h"

#include "kernel/MException.h"
#include "kernel/detail/StreamMath.h"

#include <algorithm>

void MSizeStream::Open(MStream* inner, long long size, char seekable, char ownsInner)
{
    // A stream handed over is owned from here on, so that it is deleted when opening fails.
    std::unique_ptr<MStream> handedOver(ownsInner && inner != mOwnedInner.get() ? inner : nullptr);
    if (size < 0)
        throw MException("", "Trying to open a size-stream of negative size.", 0);
    // Asked before a member changes, so a throw here leaves the window as it was. Without seeking
    // the start stays 0, and Seek never gets to use it.
    const long long start = seekable && inner != nullptr ? inner->GetPosition() : 0;
    if (inner == mOwnedInner.get()) {
        // Reopened over the stream already owned: keep it, or hand it back to the caller.
        MStream* const same = mOwnedInner.release();
        if (ownsInner)
            handedOver.reset(same);
    }
    mOwnedInner = std::move(handedOver);
    mInner = inner;
    mSeekable = seekable != 0;
    mStart = start;
    mPosition = 0;
    mSize = size;
}

void MSizeStream::Close()
{
    mOwnedInner.reset();
    mInner = nullptr;
}

void MSizeStream::Write(const void* data, long long count)
{
    if (count < 0)
        throw MException("", "Trying to write a block of negative size.", 0);
    // With 8 of 10 bytes used, a write of 5 passes on 2, moves the position to 10 and then throws.
    const long long fitting = std::min(count, mSize - mPosition);
    if (fitting > 0) {
        GetInner().Write(data, fitting);
        mPosition += fitting;
    }
    if (count > fitting)
        throw MException("", "The stream cannot be written, because its size is out of range.", 256);
}

long long MSizeStream::Read(void* data, long long count)
{
    if (count < 0)
        throw MException("", "Trying to read a block of negative size.", 0);
    const long long wanted = std::min(count, mSize - mPosition);
    if (wanted <= 0)
        return 0;
    // The clamp keeps a negative or too large answer from the inner stream out of mPosition.
    const long long got = std::clamp(GetInner().Read(data, wanted), 0LL, wanted);
    mPosition += got;
    return got;
}

void MSizeStream::Seek(long long offset, SeekOrigin origin)
{
    if (!mSeekable) {
        if (offset == mPosition)
            return;
        throw MException("", "Seeking operation is forbidden for the size-stream.", 256);
    }
    const long long base = GetSeekBase(origin, mPosition, mSize);
    const long long position = StreamMath::ClampedPosition(base, offset, mSize);
    // The inner stream moves first: if it throws, mPosition keeps its old value.
    GetInner().Seek(StreamMath::SaturatingAdd(mStart, position), SeekOrigin::Start);
    mPosition = position;
}

void MSizeStream::Flush()
{
    GetInner().Flush();
}

MStream& MSizeStream::GetInner()
{
    if (mInner == nullptr)
        throw MException("", "The size-stream is not open.", 258);
    return *mInner;
}
