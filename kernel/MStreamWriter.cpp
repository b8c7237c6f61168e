/*
 * Gathers small writes in a buffer and passes long runs through, keeping the bytes in the order
 * they were given.
 */
#include "kernel/MStreamWriter.h"

#include "kernel/MStream.h"
#include "kernel/MException.h"

#include <algorithm>

MStreamWriter::MStreamWriter(MStream& stream, int capacity) : mStream(stream)
{
    // Sixteen bytes ensure that the widest value, 8 bytes, fits once MakeRoom has flushed.
    mBuffer.Allocate(std::max(capacity, 16));
}

MStreamWriter::~MStreamWriter()
{
    try {
        Flush();
    } catch (const MException&) {
        // A destructor cannot report; writers that must know call Flush themselves.
    }
}

void MStreamWriter::WriteBytes(const void* data, long long count)
{
    if (count <= 0)
        return;
    // With 1000 of 1024 bytes used, 23 more are buffered, but 24 cause a flush and a direct write.
    if (count < mBuffer.size - mPosition) {
        std::memcpy(mBuffer.data + mPosition, data, static_cast<size_t>(count));
        mPosition += static_cast<int32_t>(count);
        return;
    }
    // The buffered bytes are older, so they must reach the stream first.
    Flush();
    mStream.Write(data, count);
}

void MStreamWriter::Flush()
{
    if (mPosition == 0)
        return;
    mStream.Write(mBuffer.data, mPosition);
    mPosition = 0;
}
