#pragma once

#include "kernel/MStream.h"

#include <memory>

struct z_stream_s;

/// Compresses what is written to it into its inner stream, or decompresses what is read from
/// it out of the inner stream, in the zlib format (header and Adler-32). Positions count
/// uncompressed bytes. Borrows the inner stream unless ownsInner is set (then deletes it).
/// The writer must call Finalize; Close or Reset of an unfinished compressor raises, the
/// destructor drops its data quietly. Not thread-safe.
class MZLibStream final : public MStream
{
public:
    /// Bytes per refill of the compressed input and per piece of compressed output.
    static constexpr int kBufferSize = 4096;

    /// Idle: no inner stream.
    MZLibStream();
    /// Releases the codec without raising; deletes an owned inner stream.
    ~MZLibStream() override;

    /// Ends any earlier use as Close does, then compresses into inner (compress set) at level
    /// clamp((quality - 1) / 10, 0, 9), or decompresses from it; null stays idle. Compressed
    /// data starts where inner stands. Raises "Could not initialize deflating." or "Could not
    /// initialize inflating." (code 257).
    void Reset(MStream* inner, char compress, int quality);
    /// Ends the compressed stream: writes all pending output and the stream's end.
    void Finalize();
    /// Releases the codec and forgets the inner stream. Raises "ZLIB stream has not been
    /// terminated." (code 256) for a compressor not finalized, which then stays as it was.
    void Close();

    /// The inner stream (borrowed); null when idle.
    MStream* GetStream() override { return mInner; }
    /// Compresses the bytes, writing compressed output to the inner stream as it comes.
    void Write(const void* data, long long count) override;
    /// Up to count decompressed bytes; fewer only at the end, 0 after it. Raises "Source
    /// compressed stream has invalid content." (code 256 bad data, 0 when the source ends first).
    long long Read(void* data, long long count) override;
    /// (0, start) on a decompressor restarts it from the inner stream's start; other seeks go
    /// forward by reading.
    void Seek(long long offset, SeekOrigin origin) override;
    /// Uncompressed bytes written or read so far.
    long long GetPosition() override { return mPosition; }
    /// Flushes the inner stream; pending compressed output stays in the codec.
    void Flush() override;
    /// True once the compressed stream has ended.
    bool Eof() override { return mEnded; }
    /// Always true.
    bool IsOpen() override { return true; }

    /// Set after Reset to have the stream delete its inner stream.
    char ownsInner = 0;
    /// Set after Reset to scramble compressed bytes on their way out and in.
    char scramble = 0;

private:
    void ReleaseCodec();
    /// Close, except that an owned inner stream that is next again is kept.
    void EndUse(MStream* next);

    char mCompress = 0;
    MStream* mInner = nullptr;
    std::unique_ptr<z_stream_s> mCodec; // present between Reset and Finalize or Close
    long long mPosition = 0;
    bool mEnded = false;
    unsigned char mScrambleState;
    unsigned char mInput[kBufferSize];
    unsigned char mOutput[kBufferSize];
};
