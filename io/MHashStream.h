#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MStream.h"

#include <cstdint>

/// Base of the write-only streams that digest what is written to them. Gathers bytes into
/// blocks of the subclass's size and hashes each full block; reading, seeking, position and
/// size are not offered. Owns its block buffer. Not thread-safe.
class MHashStream : public MStream
{
public:
    /// Copies the bytes into the block buffer, hashing each full block. Raises "Cryptographic
    /// hash stream has not been initialized." (code 0) when no block size was set.
    void Write(const void* data, long long count) override;

    /// Forgets the bytes waiting in the block buffer; a subclass also restarts its digest.
    virtual void Reset();
    /// Pads a partial block with zero bytes and hashes it.
    virtual void Finalize();
    /// Writes the digest to target.
    virtual void WriteHash(MStream& target) = 0;
    /// Bytes in a digest.
    virtual int GetHashSize() = 0;
    /// Hashes one full block; the base does nothing.
    virtual void HashBuffer(void* block);

protected:
    MHashStream() = default;
    /// Sets the block size and allocates the block buffer.
    void SetBlockSize(long long size);

private:
    long long mBlockSize = 0;
    long long mFill = 0;
    MBuffer mBlock;
};
