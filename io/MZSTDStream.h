#pragma once

#include "kernel/MBuffer.h"
#include "kernel/MStream.h"

#include <memory>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

/// Compresses what is written to it into one zstd frame (window log 16) in its inner stream,
/// or decompresses one frame read from the inner stream; reading stops at the end of the
/// first frame. Positions count uncompressed bytes. Borrows the inner stream unless ownsInner
/// is set (then deletes it). The writer must call Finalize; Reset or destruction drops an
/// unfinished frame quietly. Not thread-safe.
class MZSTDStream final : public MStream
{
public:
    /// The transfer buffer never grows beyond this.
    static constexpr long long kMaxBufferSize = 1048576;

    /// Idle: no inner stream.
    MZSTDStream();
    /// Frees the context; deletes an owned inner stream.
    ~MZSTDStream() override;

    /// Drops any earlier context, then compresses into inner (compress set) at the compression
    /// level quality, or decompresses from it; null stays idle and frees the context. A
    /// decompressor reset to decompress again keeps its context, reset, and its buffers. Raises "Could not
    /// initialize ZSTD." (code 257) when the context cannot be made.
    void Reset(MStream* inner, char compress, int quality);
    /// Ends the frame, frees the context and forgets the inner stream.
    void Finalize();

    /// The inner stream (borrowed); null when idle.
    MStream* GetStream() override { return mInner; }
    /// Compresses the bytes; a negative count ends the frame, 0 does nothing. Raises "Error
    /// encoding data. " and the library's error name (code 256).
    void Write(const void* data, long long count) override;
    /// Up to count decompressed bytes; fewer only at the end of the frame, 0 after it. Raises
    /// "Source compressed stream ended before the ZSTD frame was complete." and "Source
    /// compressed stream has invalid content.\n\nError: " with the error name (both code 256).
    long long Read(void* data, long long count) override;
    /// (0, start) on a decompressor restarts it from the inner stream's start; other seeks go
    /// forward by reading.
    void Seek(long long offset, SeekOrigin origin) override;
    /// Uncompressed bytes written or read so far.
    long long GetPosition() override { return mPosition; }
    /// Flushes the inner stream; pending compressed output stays in the codec.
    void Flush() override;
    /// True once the frame has ended.
    bool Eof() override { return mEnded; }
    /// Always true.
    bool IsOpen() override { return true; }

    /// Set after Reset to have the stream delete its inner stream.
    char ownsInner = 0;
    /// Set after Reset to scramble compressed bytes on their way out and in.
    char scramble = 0;

private:
    struct ContextDeleter
    {
        void operator()(ZSTD_CCtx_s* context) const;
        void operator()(ZSTD_DCtx_s* context) const;
    };

    /// Forgets the inner stream, deleting it when owned and not next again.
    void ForgetInner(MStream* next);
    /// Makes the transfer buffer at least size bytes (at most kMaxBufferSize).
    void EnsureBuffer(long long size);

    char mCompress = 0;
    MStream* mInner = nullptr;
    std::unique_ptr<ZSTD_CCtx_s, ContextDeleter> mCompressor;
    std::unique_ptr<ZSTD_DCtx_s, ContextDeleter> mDecompressor;
    long long mPosition = 0;
    bool mEnded = false;
    unsigned char mScrambleState;
    MBuffer mBuffer;
    long long mInputFill = 0;
    long long mInputPosition = 0;
};
