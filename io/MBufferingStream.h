#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MStream.h"

#include <memory>

/// Cuts a byte flow into fixed-size blocks and hands each block to a block codec (a subclass's
/// EncodeBuffer / DecodeBuffer), with a block-modification processor that chains or pads them.
/// Written bytes are coded into the inner stream; read bytes are decoded out of it. Borrows the
/// inner stream, owns its processor. No position or size: seeks go forward by reading. The
/// writer must call Finalize after the last Write. Not thread-safe.
class MBufferingStream : public MStream
{
public:
    /// Prepares and finishes blocks around the codec. The plain processor pads the last block
    /// with zero bytes and codes every block on its own.
    class BlockModificationProcessor
    {
    public:
        virtual ~BlockModificationProcessor() = default;

        /// Takes the block sizes of the plain and the coded side.
        virtual void Initialize(int plainBlockSize, int codedBlockSize);
        /// Before coding count bytes of block: 1 to code it (count may grow to the full block),
        /// 0 to write its count bytes as they are.
        virtual char PrepareToEncode(unsigned char* block, int& count);
        /// After coding into block; returns the number of coded bytes to write.
        virtual int ProcessAfterEncode(unsigned char* block);
        /// Before decoding count bytes of block: 1 to decode it, 0 when its count bytes are
        /// plain data already.
        virtual char PrepareToDecode(unsigned char* block, int& count);
        /// After decoding into block; returns the number of plain bytes it holds.
        virtual int ProcessAfterDecode(unsigned char* block);

    protected:
        int mPlainBlockSize = 0;
        int mCodedBlockSize = 0;
    };

    /// Cipher-block chaining with an all-zero initial vector: each block is XORed with the
    /// previous coded block before coding; a final partial block is not coded but XORed with
    /// the start of the last full plain block, so the coded form is as long as the plain one.
    class CBCBlockModification : public BlockModificationProcessor
    {
    public:
        /// Takes the sizes, chains over the smaller one and clears both remembered blocks.
        void Initialize(int plainBlockSize, int codedBlockSize) override;
        /// A full block is chained and coded (1); a partial one is XORed and written as is (0).
        char PrepareToEncode(unsigned char* block, int& count) override;
        /// Remembers the coded block; returns the coded block size.
        int ProcessAfterEncode(unsigned char* block) override;
        /// A full block is remembered and decoded (1); a partial one is unXORed in place (0).
        char PrepareToDecode(unsigned char* block, int& count) override;
        /// Unchains the decoded block; returns the plain block size.
        int ProcessAfterDecode(unsigned char* block) override;

    private:
        int mChainingSize = 0;
        MBuffer mLastPlain;
        MBuffer mLastCoded;
        MBuffer mPendingCoded;
        int mLastCount = 0;
    };

    /// Codes the full blocks of the bytes and keeps the rest for the next call. Raises
    /// "Buffering stream has not been initialized." (code 258) without block sizes.
    void Write(const void* data, long long count) override;
    /// Decodes up to count bytes; fewer only at the end of the inner stream. Same error.
    long long Read(void* data, long long count) override;
    /// Codes and writes the partly filled block, if any; the next Write starts a fresh block.
    virtual void Finalize();
    /// Codes exactly one block from the plain side (input) to the coded side (output).
    virtual void EncodeBuffer(const unsigned char* input, unsigned char* output) = 0;
    /// Codes exactly one block from the coded side (input) back to the plain side (output).
    virtual void DecodeBuffer(const unsigned char* input, unsigned char* output) = 0;

protected:
    /// A stream over inner (borrowed) coding blocks of the given sizes with the processor.
    /// writing is set for a stream built to be written to.
    MBufferingStream(MStream* inner, char writing, int plainBlockSize, int codedBlockSize,
                     std::unique_ptr<BlockModificationProcessor> processor);

    /// Whether the stream was built for writing.
    char IsWriting() const { return mWriting; }

private:
    void EnsureInitialized() const;

    char mWriting;
    MStream* mInner;
    MBuffer mInputBlock;  // plain side
    MBuffer mOutputBlock; // coded side
    int mFill = 0;        // bytes waiting in the input block, or read position in a decoded block
    int mDecodedCount = 0;
    int mTailPosition = 0;
    int mTailCount = 0;
    std::unique_ptr<BlockModificationProcessor> mProcessor;
};
