#pragma once

#include "kernel/MBuffer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

class MStream;

/// Buffered byte writer over a stream, through which the text codecs, the tagged values and the
/// MBX writer write: small values are gathered in the buffer, long runs go straight to the
/// stream. Borrows the stream, which must outlive it; owns its buffer. Call Flush to learn of a
/// failing stream: the destructor hands the rest over too, but must drop a failure. Not
/// thread-safe.
class MStreamWriter
{
public:
    /// Buffer size of the XML and MBX writers.
    static constexpr int kDefaultCapacity = 1024;

    /// A writer with a buffer of capacity bytes (at least 16). Throws std::bad_alloc.
    explicit MStreamWriter(MStream& stream, int capacity = kDefaultCapacity);
    MStreamWriter(const MStreamWriter&) = delete;
    MStreamWriter& operator=(const MStreamWriter&) = delete;
    /// Hands the buffered bytes to the stream; an MException from the stream is dropped.
    ~MStreamWriter();

    /// Stores one byte.
    void WriteByte(uint8_t byte)
    {
        MakeRoom(1);
        mBuffer.data[mPosition++] = byte;
    }
    /// Stores an integer or floating-point value of 1, 2, 4 or 8 bytes, little-endian.
    template <class T>
    void WriteValue(T value)
    {
        static_assert(std::is_arithmetic_v<T> &&
                          (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8),
                      "a fixed-size number");
        using Bits =
            std::conditional_t<sizeof(T) == 1, uint8_t,
                               std::conditional_t<sizeof(T) == 2, uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        const uint64_t bits = std::bit_cast<Bits>(value);
        MakeRoom(sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            mBuffer.data[mPosition++] = static_cast<uint8_t>(bits >> (8 * i));
    }
    /// Writes count bytes: into the buffer when they fit, else straight to the stream after the
    /// buffered bytes. Errors of the stream pass through.
    void WriteBytes(const void* data, long long count);
    /// Hands the buffered bytes to the stream with one Write; errors of the stream pass through
    /// and leave the bytes buffered.
    void Flush();

    /// The stream written to.
    MStream& GetStream() const { return mStream; }
    /// Bytes gathered and not yet written.
    int GetBufferedCount() const { return mPosition; }

private:
    /// Writes the buffered bytes out when a field of n bytes would reach the end of the buffer.
    void MakeRoom(int n)
    {
        if (mPosition > 0 && mPosition >= mBuffer.size - n)
            Flush();
    }

    MStream& mStream;
    MBuffer mBuffer;
    int32_t mPosition = 0;
};
