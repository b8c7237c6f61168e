#pragma once

#include "kernel/MStream.h"

#include <memory>

/// Compresses what is written to it into its inner stream, or decompresses what is read from
/// it out of the inner stream, in the bzip2 format. Positions count uncompressed bytes.
/// Borrows the inner stream. The writer must call Finalize; Close or Reset of an unfinished
/// compressor raises, the destructor drops its data quietly. Not thread-safe.
class MBZIPStream final : public MStream
{
public:
    /// Bytes per refill of the compressed input.
    static constexpr int kInputSize = 4096;
    /// Bytes per piece of compressed output.
    static constexpr int kOutputSize = 16384;

    /// Idle: no inner stream.
    MBZIPStream();
    /// Releases the codec without raising.
    ~MBZIPStream() override;

    /// Ends any earlier use as Close does, then compresses into inner (compress set) with
    /// blocks of clamp((quality - 1) / 10, 1, 9) x 100 kB, or decompresses from it; null stays
    /// idle. Raises "Could not initialize deflating." or "Could not initialize inflating."
    /// (code 257).
    void Reset(MStream* inner, char compress, int quality);
    /// Releases the codec and forgets the inner stream. Raises "BZIP2 stream has not been
    /// terminated." (code 256) for a compressor not finalized, which then stays as it was.
    virtual void Close();
    /// Ends the compressed stream: writes all pending output and the stream's end. Raises
    /// "Data could not be compressed." (code 0).
    virtual void Finalize();

    /// The inner stream (borrowed); null when idle.
    MStream* GetStream() override { return mInner; }
    /// Compresses the bytes, writing compressed output to the inner stream as it comes.
    /// Raises "Data could not be compressed." (code 256).
    void Write(const void* data, long long count) override;
    /// Up to count decompressed bytes; fewer only at the end, 0 after it. Streams joined one
    /// after another read as one; bytes after a stream that start no other are ignored. Raises "Source
    /// compressed stream has invalid content." (code 256 bad data, 0 when the source ends first).
    long long Read(void* data, long long count) override;
    /// Uncompressed bytes written or read so far.
    long long GetPosition() override { return mPosition; }
    /// Flushes the inner stream; pending compressed output stays in the codec.
    void Flush() override;
    /// True once the compressed stream has ended.
    bool Eof() override { return mEnded; }
    /// Always true.
    bool IsOpen() override { return true; }

private:
    struct Codec; // the library's stream state
    void ReleaseCodec();
    void Emit(unsigned char* bytes, size_t count);

    char mCompress = 0;
    MStream* mInner = nullptr;
    std::unique_ptr<Codec> mCodec; // present between Reset and Finalize or Close
    unsigned char mInput[kInputSize];
    unsigned char mOutput[kOutputSize];
    long long mPosition = 0;
    bool mEnded = false;
    bool mLaterStream = false; // past the end of the first of joined streams
};
