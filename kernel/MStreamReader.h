#pragma once

#include "kernel/MBuffer.h"

#include <cstdint>

class MStream;

/// Buffered reader over a stream, through which the text codecs take their bytes one at a time.
/// Borrows the stream, which must outlive it; owns its buffer. Reads ahead: the stream's position
/// runs up to one buffer beyond what was taken. Not thread-safe.
class MStreamReader
{
public:
    /// Buffer size of the text readers.
    static constexpr int kDefaultCapacity = 1024;

    /// A reader with a buffer of capacity bytes (at least 2). Throws std::bad_alloc.
    explicit MStreamReader(MStream& stream, int capacity = kDefaultCapacity);
    MStreamReader(const MStreamReader&) = delete;
    MStreamReader& operator=(const MStreamReader&) = delete;

    /// The next byte; raises "No more data in source stream." (code 256) when the stream ends.
    uint8_t ReadByte()
    {
        if (mPosition == mCount)
            Refill(0);
        return mBuffer.data[mPosition++];
    }
    /// The next 16-bit unit, little-endian; raises "No more data in source stream." (code 256)
    /// when fewer than two bytes are left, so an odd last byte is never delivered.
    uint16_t ReadUInt16();

    /// The stream read from.
    MStream& GetStream() const { return mStream; }

    /// Raises "No more data in source stream." (code 256).
    [[noreturn]] static void ThrowNoMoreData();

private:
    /// Moves the keep bytes still unread to the front and fills the buffer behind them with one
    /// Read; raises ThrowNoMoreData when the read delivers nothing.
    void Refill(int keep);

    MStream& mStream;
    MBuffer mBuffer;
    int32_t mCount = 0;
    int32_t mPosition = 0;
};
