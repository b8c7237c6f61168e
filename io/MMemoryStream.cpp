/*
 * Implements a byte stream over one memory block, keeping the valid size apart from the block's
 * capacity. Write and SetSize go through Grow, the one place that enlarges the block or refuses to
 * when it belongs to a caller. Reads stop at the size, not the capacity. Growing can move the
 * block, so pointers from GetData must be fetched again afterwards.
 */
#include "io/MMemoryStream.h"

#include "io/detail/BlockRead.h"
#include "kernel/MException.h"
#include "kernel/detail/StreamMath.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace {

// Growth to the next power of two stops where doubling would overflow.
constexpr long long kLargestPowerOfTwo = 1LL << 62;

[[noreturn]] void ThrowAttachedOutOfRange()
{
    throw MException("", "The stream cannot be written, because its size is out of range.", 256);
}

} // namespace

void MMemoryStream::Attach(void* data, long long size)
{
    assert(size >= 0 && "negative size");
    // The clamp covers builds where assert is compiled out: a negative size then attaches as an
    // empty block.
    mBlock.Attach(data, std::max(size, 0LL));
    mSize = mBlock.size;
    mPosition = 0;
}

void MMemoryStream::Clear()
{
    mBlock.Clear(/*force=*/0);
    mSize = 0;
    mPosition = 0;
}

void MMemoryStream::SetSize(long long size)
{
    if (size < 0)
        throw MException("", "Trying to set a negative stream size.", 0);
    // Runs before the members change, so a failed growth leaves size and position as they were.
    Grow(size);
    mSize = size;
    mPosition = std::min(mPosition, size);
}

MBuffer MMemoryStream::TakeBlock()
{
    MBuffer block = std::move(mBlock);
    mSize = 0;
    mPosition = 0;
    return block;
}

void MMemoryStream::Write(const void* data, long long count)
{
    if (count < 0)
        throw MException("", "Trying to write a block of negative size.", 0);
    if (count == 0)
        return;
    // Checked by subtraction because mPosition + count could itself overflow.
    if (count > LLONG_MAX - mPosition)
        throw std::bad_alloc();
    const long long end = mPosition + count;
    const auto* source = static_cast<const unsigned char*>(data);
    if (end > mBlock.size) {
        // A source inside the block moves with it when the block is reallocated.
        const unsigned char* base = mBlock.data;
        // std::less gives a total order even for pointers into unrelated memory, where the plain
        // operators promise no result.
        const bool inside =
            base != nullptr && !std::less<>()(source, base) && std::less<>()(source, base + mBlock.size);
        // Must be worked out before Grow, as the old base address may be invalid afterwards.
        const std::ptrdiff_t offset = inside ? source - base : 0;
        Grow(end);
        if (inside)
            source = mBlock.data + offset;
    }
    // memmove, since a source inside the block may overlap the destination.
    std::memmove(mBlock.data + mPosition, source, static_cast<size_t>(count));
    mPosition = end;
    mSize = std::max(mSize, mPosition);
}

long long MMemoryStream::Read(void* data, long long count)
{
    return BlockRead::Read(mBlock.data, mSize, mPosition, data, count);
}

int MMemoryStream::ReadLineToBuffer(char* buffer, long long size)
{
    if (size < 0)
        throw MException("", "Trying to read a string of negative size.", 0);
    if (size == 0)
        return kLineComplete;
    // Tells the end of the data from an empty line: both give empty text, but only this returns
    // kLineAtEnd.
    if (mPosition >= mSize) {
        buffer[0] = 0;
        return kLineAtEnd;
    }
    long long stored = 0;
    while (stored < size - 1) {
        if (mPosition >= mSize) {
            buffer[stored] = 0;
            return kLineComplete;
        }
        const unsigned char byte = mBlock.data[mPosition++];
        if (byte == '\n') {
            buffer[stored] = 0;
            return kLineComplete;
        }
        // Carriage returns are dropped wherever they stand, so "a\rb" is stored as "ab", and they
        // take no room in the buffer.
        if (byte != '\r')
            buffer[stored++] = static_cast<char>(byte);
    }
    // One byte was held back for this terminator. The position stays at the first unread byte,
    // where the next call goes on.
    buffer[stored] = 0;
    return kLineBufferFull;
}

void MMemoryStream::Seek(long long offset, SeekOrigin origin)
{
    const long long base = GetSeekBase(origin, mPosition, mSize);
    mPosition = StreamMath::ClampedPosition(base, offset, mSize);
}

void MMemoryStream::Grow(long long needed)
{
    const long long capacity = mBlock.size;
    if (needed <= capacity)
        return;
    if (mBlock.attached)
        ThrowAttachedOutOfRange();
    long long newCapacity = needed;
    // A first request for 100 bytes allocates exactly 100; needing 101 later gives 128, so a run
    // of small writes reallocates rarely.
    if (capacity > 0 && needed <= kLargestPowerOfTwo)
        newCapacity = static_cast<long long>(std::bit_ceil(static_cast<unsigned long long>(needed)));
    mBlock.Allocate(newCapacity);
}
