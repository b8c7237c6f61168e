/*
 * Cuts a byte flow of arbitrary pieces into fixed-size blocks and puts them through a block coder
 * supplied by a derived class. A processor works around the coder: it prepares each block, decides
 * whether a short last one is coded at all, and reports the size of the result. Write codes a
 * block as soon as it is full and Finalize deals with the rest; Read does the reverse, decoding
 * one block at a time and serving callers from it. The chaining processor carries state from block
 * to block, so blocks must pass in order.
 */
#include "io/MBufferingStream.h"

#include "kernel/MException.h"

#include <algorithm>
#include <cstring>

namespace {

void XorBytes(unsigned char* target, const unsigned char* source, int count)
{
    // XOR undoes itself, so encoding and decoding both use this.
    for (int i = 0; i < count; ++i)
        target[i] ^= source[i];
}

} // namespace

// --- Plain processor ---------------------------------------------------------------------------

void MBufferingStream::BlockModificationProcessor::Initialize(int plainBlockSize, int codedBlockSize)
{
    mPlainBlockSize = plainBlockSize;
    mCodedBlockSize = codedBlockSize;
}

char MBufferingStream::BlockModificationProcessor::PrepareToEncode(unsigned char* block, int& count)
{
    // With blocks of 8 and a count of 5, bytes 5 to 7 become zero and count becomes 8. The result
    // 1 tells the stream to code the block.
    if (count < mPlainBlockSize)
        std::memset(block + count, 0, static_cast<size_t>(mPlainBlockSize - count));
    count = mPlainBlockSize;
    return 1;
}

int MBufferingStream::BlockModificationProcessor::ProcessAfterEncode(unsigned char* /*block*/)
{
    return mCodedBlockSize;
}

char MBufferingStream::BlockModificationProcessor::PrepareToDecode(unsigned char* /*block*/, int& /*count*/)
{
    return 1;
}

int MBufferingStream::BlockModificationProcessor::ProcessAfterDecode(unsigned char* /*block*/)
{
    return mPlainBlockSize;
}

// --- Chaining processor ------------------------------------------------------------------------

void MBufferingStream::CBCBlockModification::Initialize(int plainBlockSize, int codedBlockSize)
{
    BlockModificationProcessor::Initialize(plainBlockSize, codedBlockSize);
    // The smaller size, because the same chaining length is applied to plain and coded blocks
    // alike.
    mChainingSize = std::min(plainBlockSize, codedBlockSize);
    for (MBuffer* block : {&mLastPlain, &mLastCoded, &mPendingCoded}) {
        block->Allocate(mChainingSize);
        // Zeros serve as the block before the first. Encoder and decoder must start from the same
        // values.
        std::memset(block->data, 0, static_cast<size_t>(mChainingSize));
    }
    mLastCount = 0;
}

char MBufferingStream::CBCBlockModification::PrepareToEncode(unsigned char* block, int& count)
{
    mLastCount = count;
    // A short last block is XORed with the last plain block and returned as 0, meaning "write it
    // uncoded". The length is thus kept: 12 bytes in blocks of 8 give one coded block and a 4-byte
    // tail.
    if (count < mPlainBlockSize) {
        XorBytes(block, mLastPlain.data, std::min(count, mChainingSize));
        return 0;
    }
    // Saved before the XOR below changes the block in place; a tail needs the unmixed plain bytes.
    std::memcpy(mLastPlain.data, block, static_cast<size_t>(mChainingSize));
    XorBytes(block, mLastCoded.data, mChainingSize);
    return 1;
}

int MBufferingStream::CBCBlockModification::ProcessAfterEncode(unsigned char* block)
{
    // Must see the block after coding, since the next one is mixed with these coded bytes.
    std::memcpy(mLastCoded.data, block, static_cast<size_t>(mChainingSize));
    return mCodedBlockSize;
}

char MBufferingStream::CBCBlockModification::PrepareToDecode(unsigned char* block, int& count)
{
    mLastCount = count;
    if (count < mCodedBlockSize) {
        // The same XOR as in encoding. It restores the tail because mLastPlain holds the same
        // decoded block here as it did on the writing side.
        XorBytes(block, mLastPlain.data, std::min(count, mChainingSize));
        return 0;
    }
    // Decoding needs this coded block for its successor, while mLastCoded is still needed for the
    // block itself, hence a second buffer.
    std::memcpy(mPendingCoded.data, block, static_cast<size_t>(mChainingSize));
    return 1;
}

int MBufferingStream::CBCBlockModification::ProcessAfterDecode(unsigned char* block)
{
    // The order matters: the XOR needs the previous coded block, the swap then makes the present
    // one the previous, and the copy must take the finished plain bytes.
    XorBytes(block, mLastCoded.data, mChainingSize);
    std::swap(mLastCoded, mPendingCoded);
    std::memcpy(mLastPlain.data, block, static_cast<size_t>(mChainingSize));
    return mPlainBlockSize;
}

// --- Stream ------------------------------------------------------------------------------------

MBufferingStream::MBufferingStream(MStream* inner, char writing, int plainBlockSize, int codedBlockSize,
                                   std::unique_ptr<BlockModificationProcessor> processor)
    : mWriting(writing), mInner(inner), mProcessor(std::move(processor))
{
    // Sizes below 1 leave the buffers unallocated; the constructor does not raise, but the first
    // Write, Read or Finalize does, through EnsureInitialized.
    if (plainBlockSize > 0 && codedBlockSize > 0) {
        mInputBlock.Allocate(plainBlockSize);
        mOutputBlock.Allocate(codedBlockSize);
    }
    if (mProcessor != nullptr)
        mProcessor->Initialize(plainBlockSize, codedBlockSize);
}

void MBufferingStream::EnsureInitialized() const
{
    if (mInputBlock.size < 1 || mOutputBlock.size < 1 || mInner == nullptr || mProcessor == nullptr)
        throw MException("", "Buffering stream has not been initialized.", 258);
}

void MBufferingStream::Write(const void* data, long long count)
{
    EnsureInitialized();
    const auto* bytes = static_cast<const unsigned char*>(data);
    const int plainSize = static_cast<int>(mInputBlock.size);
    // With blocks of 8, mFill 5 and count 20, the pieces are 3, 8 and 8, and 1 byte stays behind.
    // A block that is exactly full is coded at once, so mFill is below the block size between
    // calls.
    while (count >= plainSize - mFill) {
        const int piece = plainSize - mFill;
        std::memcpy(mInputBlock.data + mFill, bytes, static_cast<size_t>(piece));
        bytes += piece;
        count -= piece;
        mFill = 0;
        int full = plainSize;
        // The result can be ignored because both processors here return 1 for a full block.
        mProcessor->PrepareToEncode(mInputBlock.data, full);
        EncodeBuffer(mInputBlock.data, mOutputBlock.data);
        mInner->Write(mOutputBlock.data, mProcessor->ProcessAfterEncode(mOutputBlock.data));
    }
    if (count > 0) {
        std::memcpy(mInputBlock.data + mFill, bytes, static_cast<size_t>(count));
        mFill += static_cast<int>(count);
    }
}

void MBufferingStream::Finalize()
{
    EnsureInitialized();
    int count = mFill;
    // Cleared before anything is written, so a repeated call finds nothing and does not write the
    // tail twice.
    mFill = 0;
    mTailPosition = 0;
    if (count == 0)
        return;
    // The processor decides what becomes of a partial block: 0 sends just its count bytes out as
    // they stand, otherwise a whole block is coded.
    if (mProcessor->PrepareToEncode(mInputBlock.data, count) == 0) {
        mInner->Write(mInputBlock.data, count);
        return;
    }
    EncodeBuffer(mInputBlock.data, mOutputBlock.data);
    mInner->Write(mOutputBlock.data, mProcessor->ProcessAfterEncode(mOutputBlock.data));
}

long long MBufferingStream::Read(void* data, long long count)
{
    EnsureInitialized();
    auto* bytes = static_cast<unsigned char*>(data);
    long long total = 0;
    while (total < count) {
        // When reading, mFill is the position within the decoded block, not the number of bytes
        // gathered as in Write.
        if (mFill < mDecodedCount) {
            const int piece = static_cast<int>(std::min<long long>(count - total, mDecodedCount - mFill));
            std::memcpy(bytes + total, mInputBlock.data + mFill, static_cast<size_t>(piece));
            mFill += piece;
            total += piece;
            continue;
        }
        if (mTailCount > 0) {
            // A tail block is the last thing in the stream.
            const int piece =
                static_cast<int>(std::min<long long>(count - total, mTailCount - mTailPosition));
            std::memcpy(bytes + total, mOutputBlock.data + mTailPosition, static_cast<size_t>(piece));
            mTailPosition += piece;
            total += piece;
            // A used-up tail ends the read without asking the inner stream again, since mTailCount
            // stays set.
            if (piece == 0)
                break;
            continue;
        }
        // Whole blocks even from an inner stream that delivers less per read.
        int got = static_cast<int>(mInner->ReadFully(mOutputBlock.data, mOutputBlock.size));
        if (got <= 0)
            break;
        if (mProcessor->PrepareToDecode(mOutputBlock.data, got) != 0) {
            DecodeBuffer(mOutputBlock.data, mInputBlock.data);
            // Limited to the plain buffer, whatever size the processor reports.
            mDecodedCount = std::min(mProcessor->ProcessAfterDecode(mInputBlock.data),
                                     static_cast<int>(mInputBlock.size));
            mFill = 0;
        } else {
            // The tail was restored in place, so it is served from mOutputBlock. With 12 coded
            // bytes in blocks of 8, a read of 10 takes 8 decoded bytes and 2 of the tail; the next
            // read gets the other 2.
            mTailCount = got;
            mTailPosition = 0;
        }
    }
    return total;
}
