/*
 * Cuts written bytes into blocks of the size a subclass sets beforehand and passes each full one
 * to its HashBuffer, while mFill counts the bytes still waiting.
 */
#include "io/MHashStream.h"

#include "kernel/MException.h"

#include <algorithm>
#include <cstring>

void MHashStream::SetBlockSize(long long size)
{
    mBlock.Allocate(size);
    mBlockSize = size;
    mFill = 0;
}

void MHashStream::Write(const void* data, long long count)
{
    if (mBlockSize < 1)
        throw MException("", "Cryptographic hash stream has not been initialized.", 0);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        // With 64-byte blocks and mFill at 60, a 10-byte write copies 4 bytes, hashes the block,
        // then copies 6 and leaves mFill at 6.
        const long long piece = std::min(count, mBlockSize - mFill);
        std::memcpy(mBlock.data + mFill, bytes, static_cast<size_t>(piece));
        mFill += piece;
        bytes += piece;
        count -= piece;
        if (mFill == mBlockSize) {
            HashBuffer(mBlock.data);
            mFill = 0;
        }
    }
}

void MHashStream::Reset()
{
    mFill = 0;
}

void MHashStream::Finalize()
{
    // Data ending on a block boundary gets no extra block, and empty data hashes nothing.
    if (mFill <= 0)
        return;
    std::memset(mBlock.data + mFill, 0, static_cast<size_t>(mBlockSize - mFill));
    HashBuffer(mBlock.data);
    mFill = 0;
}

void MHashStream::HashBuffer(void* /*block*/) {}
