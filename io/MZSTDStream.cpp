/*
 * Streams one zstd frame to or from an inner stream, with Reset choosing the direction and
 * creating or reusing the matching context. Write drains the compressor through the transfer
 * buffer into the inner stream, while Read lets CodecPump::Fill drive the decompressor through a
 * small adapter over the stream's own members. Both directions share the buffer and the scramble
 * state, which advances with the bytes and so needs them in stream order. A written frame is
 * complete only after Finalize or a Write with a negative count.
 */
#include "io/MZSTDStream.h"

#include "io/detail/CodecPump.h"
#include "kernel/MException.h"

#include <algorithm>
#define ZSTD_STATIC_LINKING_ONLY // ZSTD_getCParams
#include <zstd.h>

namespace {

// A window of 2^16 = 65536 bytes: matches reach back no further than that.
constexpr int kWindowLog = 16;
// Only fills the quality argument when Seek restarts a decompressor; Reset reads quality just for
// compressing.
constexpr int kZstdRestartQuality = 2;

MException ZSTDError(const char* message, size_t result)
{
    MStringT<60> text(message);
    const char* name = ZSTD_getErrorName(result);
    text.AppendString(name, static_cast<int>(std::strlen(name)));
    return MException("", text, 256);
}

// The decompressor as CodecPump::Fill sees it; the input buffer's fill and read position
// belong to the stream and persist between reads.
struct ZstdDecompressor
{
    ZSTD_DCtx* context;
    MStream& inner;
    MBuffer& buffer;
    long long& fill;
    long long& position;
    char scramble;
    unsigned char& scrambleState;
    ZSTD_outBuffer output{nullptr, 0, 0};

    void SetOutput(unsigned char* out, size_t size) { output = {out, size, 0}; }
    size_t OutputLeft() const { return output.size - output.pos; }
    bool InputUsedUp() const { return position >= fill; }
    void Refill()
    {
        const long long got = CodecPump::Take(inner, buffer.data, buffer.size, scramble, scrambleState);
        // Fill refills only while the frame is still open, so a source with nothing more to give
        // is cut short here, not finished.
        if (got <= 0)
            throw MException("", "Source compressed stream ended before the ZSTD frame was complete.", 256);
        fill = got;
        position = 0;
    }
    CodecPump::Outcome Step()
    {
        // Rebuilt for every call from the stream's members. On a fresh stream both are 0, so the
        // first Step sees empty input and Fill then calls Refill, as 0 >= 0 counts as used up.
        ZSTD_inBuffer input{buffer.data, static_cast<size_t>(fill), static_cast<size_t>(position)};
        const size_t result = ZSTD_decompressStream(context, &output, &input);
        position = static_cast<long long>(input.pos);
        if (ZSTD_isError(result))
            throw ZSTDError("Source compressed stream has invalid content.\n\nError: ", result);
        // Zero means the frame is fully decoded and flushed; any other non-error value is just a
        // hint for the next input size.
        return result == 0 ? CodecPump::Outcome::Ended : CodecPump::Outcome::Going;
    }
};

// The high levels' match tables are sized for their own large windows, and a stream does not
// tell zstd its size beforehand: level 20 would clear hundreds of MiB for every frame, seconds for a
// file of a few bytes. Tables larger than the window find nothing more.
bool FitTablesToWindow(ZSTD_CCtx* context, int quality)
{
    const ZSTD_compressionParameters level = ZSTD_getCParams(quality, 0, 0);
    // 17, so at most 2^17 = 131072 entries, two per window position. The minimum only lowers: a
    // level's log of 22 becomes 17, one of 14 stays.
    const int limit = kWindowLog + 1;
    return !ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_hashLog,
                                                std::min(static_cast<int>(level.hashLog), limit))) &&
           !ZSTD_isError(ZSTD_CCtx_setParameter(context, ZSTD_c_chainLog,
                                                std::min(static_cast<int>(level.chainLog), limit)));
}

} // namespace

// Defined here because the header only forward-declares the zstd types.
void MZSTDStream::ContextDeleter::operator()(ZSTD_CCtx_s* context) const
{
    ZSTD_freeCCtx(context);
}

void MZSTDStream::ContextDeleter::operator()(ZSTD_DCtx_s* context) const
{
    ZSTD_freeDCtx(context);
}

MZSTDStream::MZSTDStream() : mScrambleState(Scramble::kInitialState) {}

MZSTDStream::~MZSTDStream()
{
    if (ownsInner)
        delete mInner;
}

// When next is the stream already held, it survives and ownsInner stays set; Seek relies on this
// to restart on an owned stream.
void MZSTDStream::ForgetInner(MStream* next)
{
    if (ownsInner && mInner != next) {
        delete mInner;
        ownsInner = 0;
    }
    mInner = nullptr;
}

void MZSTDStream::EnsureBuffer(long long size)
{
    size = std::min(size, kMaxBufferSize);
    if (mBuffer.size < size)
        mBuffer.Allocate(size);
}

void MZSTDStream::Reset(MStream* inner, char compress, int quality)
{
    mCompressor.reset();
    // A decompressor going on to the next source keeps its context and buffers: reading many
    // short entries one after another then allocates nothing per entry.
    if (compress || inner == nullptr ||
        (mDecompressor != nullptr &&
         ZSTD_isError(ZSTD_DCtx_reset(mDecompressor.get(), ZSTD_reset_session_and_parameters))))
        mDecompressor.reset();
    ForgetInner(inner);
    mCompress = compress;
    mInner = inner;
    mPosition = 0;
    mEnded = false;
    // The scrambling depends on its running state, so each new stream has to begin from the same
    // one.
    mScrambleState = Scramble::kInitialState;
    // Input left over from the previous source must not reach the new frame.
    mInputFill = 0;
    mInputPosition = 0;
    if (inner == nullptr)
        return;
    if (compress) {
        mCompressor.reset(ZSTD_createCCtx());
        if (mCompressor == nullptr ||
            ZSTD_isError(ZSTD_CCtx_setParameter(mCompressor.get(), ZSTD_c_compressionLevel, quality)) ||
            ZSTD_isError(ZSTD_CCtx_setParameter(mCompressor.get(), ZSTD_c_windowLog, kWindowLog)) ||
            !FitTablesToWindow(mCompressor.get(), quality)) {
            // Without a context, a later Write raises an error instead of using a half-configured
            // one.
            mCompressor.reset();
            throw MException("", "Could not initialize ZSTD.", 257);
        }
        EnsureBuffer(static_cast<long long>(ZSTD_CStreamOutSize()));
        return;
    }
    if (mDecompressor == nullptr)
        mDecompressor.reset(ZSTD_createDCtx());
    if (mDecompressor == nullptr)
        throw MException("", "Could not initialize ZSTD.", 257);
    EnsureBuffer(static_cast<long long>(ZSTD_DStreamInSize()));
}

void MZSTDStream::Write(const void* data, long long count)
{
    if (count == 0)
        return;
    if (mCompressor == nullptr)
        ThrowServiceError("write to stream");
    const bool end = count < 0;
    ZSTD_inBuffer input{data, end ? 0 : static_cast<size_t>(count), 0};
    const ZSTD_EndDirective directive = end ? ZSTD_e_end : ZSTD_e_continue;
    // Bytes zstd still holds after a call; when ending, the loop runs until this is 0. Otherwise
    // it stops once the input is consumed, and output may stay inside the codec.
    size_t left = 0;
    CodecPump::Drain(
        mBuffer.data, static_cast<size_t>(mBuffer.size),
        [&](unsigned char* out, size_t size) {
            ZSTD_outBuffer output{out, size, 0};
            left = ZSTD_compressStream2(mCompressor.get(), &output, &input, directive);
            if (ZSTD_isError(left))
                throw ZSTDError("Error encoding data. ", left);
            return output.pos;
        },
        [&] { return end ? left != 0 : input.pos < input.size; },
        [&](unsigned char* out, size_t size) {
            CodecPump::Emit(*mInner, out, size, scramble, mScrambleState);
        });
    // The negative end marker is no byte count and must not move the position.
    if (!end)
        mPosition += count;
}

void MZSTDStream::Finalize()
{
    if (mCompressor == nullptr)
        return;
    // Has to precede the two steps below, since it still needs both the context and the inner
    // stream.
    Write(nullptr, -1);
    mCompressor.reset();
    ForgetInner(nullptr);
}

long long MZSTDStream::Read(void* data, long long count)
{
    // Checked before decoding, as another call after the end would start on a following frame.
    if (count <= 0 || mEnded)
        return 0;
    if (mDecompressor == nullptr)
        ThrowServiceError("read from stream");
    // The adapter holds references, so unread input and the scramble state carry over to the next
    // Read.
    ZstdDecompressor decompressor{mDecompressor.get(), *mInner,  mBuffer,       mInputFill,
                              mInputPosition,      scramble, mScrambleState};
    const long long got = CodecPump::Fill(decompressor, data, count, mEnded);
    mPosition += got;
    return got;
}

void MZSTDStream::Seek(long long offset, SeekOrigin origin)
{
    if (offset == 0 && origin == SeekOrigin::Start && mDecompressor != nullptr) {
        // Rewound first, because Reset discards the buffered input and the next Read refills from
        // wherever the inner stream stands.
        mInner->Seek(0, SeekOrigin::Start);
        Reset(mInner, 0, kZstdRestartQuality);
        return;
    }
    MStream::Seek(offset, origin);
}

void MZSTDStream::Flush()
{
    if (mInner != nullptr)
        mInner->Flush();
}
