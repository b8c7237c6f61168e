#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MStream.h"

/// A stream over a block of memory: either a growing block of its own (the first allocation
/// exact, later ones to powers of two) or a caller's block used in place, which it never frees,
/// reallocates or grows. Callers may read and change the bytes in place through GetData().
/// Invariant: 0 <= position <= size <= capacity. Not thread-safe.
class MMemoryStream : public MStream
{
public:
    /// Empty, owning no block.
    MMemoryStream() = default;

    /// Uses the caller's size bytes at data in place (owned memory is freed first): size and
    /// capacity are size, position 0.
    void Attach(void* data, long long size);
    /// Size and position 0; an attached block is forgotten; an owned block is freed unless the
    /// block's keep flag is set.
    void Clear();
    /// Sets the size, growing the block when it is too small (never shrinking it); the position
    /// drops to the size when beyond it. New bytes are not cleared. Raises MException code 0 for
    /// a negative size and code 256 when an attached block would have to grow.
    void SetSize(long long size);
    /// Hands over the block (its size is the capacity) and leaves the stream empty; read
    /// GetSize() first.
    [[nodiscard]] MBuffer TakeBlock();

    /// The first byte of the block; null when there is none.
    unsigned char* GetData() const { return mBlock.data; }
    /// The block: capacity in its size, the attached and keep flags.
    const MBuffer& GetBlock() const { return mBlock; }

    /// Writes at the position, growing the block as needed; the source may lie in the block.
    /// Raises "Trying to write a block of negative size." (code 0) for a negative count, and
    /// code 256 when an attached block would have to grow (nothing is written then).
    void Write(const void* data, long long count) override;
    /// Copies up to count bytes from the position; 0 at the end. Raises "Trying to read a block
    /// of negative size." (code 0) for a negative count.
    long long Read(void* data, long long count) override;
    /// As MStream's, except that a zero byte is stored (the text ends there) and only a line
    /// feed ends the line; data ending without one is a complete line.
    int ReadLineToBuffer(char* buffer, long long size) override;
    /// Moves to offset from the origin, clamped to 0 ... size; raises "Invalid seek origin." (code 2).
    void Seek(long long offset, SeekOrigin origin) override;
    /// The read and write position.
    long long GetPosition() override { return mPosition; }
    /// Does nothing: the bytes are already in place.
    void Flush() override {}
    /// True when the position is at or beyond the size.
    bool Eof() override { return mPosition >= mSize; }
    /// The number of valid bytes.
    long long GetSize() override { return mSize; }

private:
    /// Makes the capacity at least needed: exactly needed for a stream without a block, else
    /// the next power of two. Raises code 256 for an attached block.
    void Grow(long long needed);

    MBuffer mBlock;
    long long mSize = 0;
    long long mPosition = 0;
};
