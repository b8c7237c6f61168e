/*
 * Serves bytes and 16-bit units from a buffer that Refill tops up with a single Read whenever too
 * little is left. The unread bytes lie between mPosition and mCount.
 */
#include "kernel/MStreamReader.h"

#include "kernel/MStream.h"
#include "kernel/MException.h"

#include <algorithm>
#include <cstring>

MStreamReader::MStreamReader(MStream& stream, int capacity) : mStream(stream)
{
    // Two bytes is the least that can hold a whole unit for ReadUInt16; with one, a kept byte
    // would leave Refill no room.
    mBuffer.Allocate(std::max(capacity, 2));
}

uint16_t MStreamReader::ReadUInt16()
{
    // A short read may leave a single byte: read on until a whole unit is there.
    while (mCount - mPosition < 2)
        Refill(mCount - mPosition);
    const uint8_t* bytes = mBuffer.data + mPosition;
    mPosition += 2;
    // The low byte comes first: 0x34, 0x12 gives 0x1234.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void MStreamReader::ThrowNoMoreData()
{
    throw MException("", "No more data in source stream.", 256);
}

void MStreamReader::Refill(int keep)
{
    if (keep > 0 && mPosition > 0)
        std::memmove(mBuffer.data, mBuffer.data + mPosition, static_cast<size_t>(keep));
    mPosition = 0;
    // Set before the Read, so that if it fails the kept byte is still buffered and the counters
    // agree.
    mCount = keep;
    const long long room = mBuffer.size - keep;
    const long long got = mStream.Read(mBuffer.data + keep, room);
    if (got <= 0)
        ThrowNoMoreData();
    mCount = keep + static_cast<int32_t>(std::min(got, room));
}
