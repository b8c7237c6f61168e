#pragma once

#include "io/MDispatchStream.h"

/// Writes bytes to its inner stream as upper-case hexadecimal text and reads such text back as
/// bytes; one of its bytes is two characters of the inner stream, and positions and sizes count
/// bytes. Borrows the inner stream. Not thread-safe.
class MHexaStream : public MDispatchStream
{
public:
    /// An adapter over inner (borrowed).
    explicit MHexaStream(MStream* inner) : MDispatchStream(inner) {}

    /// Writes two characters per byte, high nibble first; count <= 0 writes nothing.
    void Write(const void* data, long long count) override;
    /// Reads character pairs (either case) as bytes and returns the byte count; an odd last
    /// character is dropped. Raises "Invalid character to be converted to a number." (code 0)
    /// at a character that is no hexadecimal digit.
    long long Read(void* data, long long count) override;
    /// Seeks the inner stream to twice the offset from the same origin.
    void Seek(long long offset, SeekOrigin origin) override;
    /// Half the inner stream's position.
    long long GetPosition() override { return GetInner().GetPosition() / 2; }
    /// Half the inner stream's size.
    long long GetSize() override { return GetInner().GetSize() / 2; }
};
