/*
 * Runs the bzip2 library between a caller and an inner stream, in the one direction chosen by
 * Reset. Written bytes pass through BZ2_bzCompress into mOutput and on to the inner stream; a read
 * pulls compressed bytes into mInput and lets CodecPump::Fill drive a Decompressor over them. A
 * present mCodec marks a stream ready for use, so Reset comes before Write or Read, and a
 * compressor needs Finalize before Close or another Reset.
 */
#include "io/MBZIPStream.h"

#include "io/detail/CodecPump.h"
#include "kernel/MException.h"

#include <algorithm>
#include <bzlib.h>

// The library's fatal-error hook, called only by a library built without stdio; the stream
// reports every failure through the codes of its calls.
extern "C" void bz_internal_error(int /*code*/) {}

namespace {

// Passed as bzip2's work factor, which sets how soon the block sorter leaves very repetitive data
// to its slower fallback. It affects speed, not whether the output can be read.
constexpr int kWorkFactor = 30;

// The decompressor as CodecPump::Fill sees it.
struct Decompressor
{
    bz_stream& codec;
    MStream& inner;
    unsigned char* input;

    void SetOutput(unsigned char* out, size_t size)
    {
        codec.next_out = reinterpret_cast<char*>(out);
        codec.avail_out = static_cast<unsigned>(size);
    }
    size_t OutputLeft() const { return codec.avail_out; }
    bool InputUsedUp() const { return codec.avail_in == 0; }
    void Refill()
    {
        const long long got = inner.Read(input, MBZIPStream::kInputSize);
        // Input is wanted here in the middle of a stream, so a source with nothing more is cut
        // short: code 0, not the 256 of bad data. NextStream meets the same condition between
        // streams and takes it as the normal end.
        if (got <= 0)
            CodecPump::ThrowInvalidContent(0);
        codec.next_in = reinterpret_cast<char*>(input);
        codec.avail_in = static_cast<unsigned>(got);
    }
    CodecPump::Outcome Step()
    {
        switch (BZ2_bzDecompress(&codec)) {
        case BZ_STREAM_END:
            return NextStream() ? CodecPump::Outcome::Going : CodecPump::Outcome::Ended;
        case BZ_OK:
            return CodecPump::Outcome::Going;
        case BZ_DATA_ERROR_MAGIC:
            // Bytes after a complete stream that do not start another one are ignored, as the
            // bzip2 tool ignores them.
            if (laterStream)
                return CodecPump::Outcome::Ended;
            CodecPump::ThrowInvalidContent(256);
        default:
            CodecPump::ThrowInvalidContent(256);
        }
    }
    // Parallel writers join several complete streams in one file: when input follows the end
    // of one, the codec starts over on it.
    bool NextStream()
    {
        // Input left over from the last refill belongs to the next stream. If a stream ends 1000
        // bytes into a 4096-byte refill, the other 3096 are kept and the inner stream is not read.
        if (codec.avail_in == 0) {
            const long long got = inner.Read(input, MBZIPStream::kInputSize);
            if (got <= 0)
                return false;
            codec.next_in = reinterpret_cast<char*>(input);
            codec.avail_in = static_cast<unsigned>(got);
        }
        // Both cursors are saved because clearing the structure below loses them: the unread
        // input, and the place in the caller's buffer where the next stream's bytes must continue.
        char* const nextIn = codec.next_in;
        const unsigned availIn = codec.avail_in;
        char* const nextOut = codec.next_out;
        const unsigned availOut = codec.avail_out;
        BZ2_bzDecompressEnd(&codec);
        // Zeroed allocator fields make the library use its default malloc and free.
        codec = bz_stream{};
        if (BZ2_bzDecompressInit(&codec, 0, 0) != BZ_OK)
            throw MException("", "Could not initialize inflating.", 257);
        codec.next_in = nextIn;
        codec.avail_in = availIn;
        codec.next_out = nextOut;
        codec.avail_out = availOut;
        laterStream = true;
        return true;
    }

    // Refers to the stream's own member, because each Read builds a new Decompressor and the fact
    // must outlast it.
    bool& laterStream;
};

} // namespace

struct MBZIPStream::Codec
{
    // Held on the heap because the library keeps a pointer back to this structure and refuses
    // calls made through another address; moving the unique_ptr leaves the address unchanged.
    bz_stream stream{};
};

MBZIPStream::MBZIPStream() = default;

MBZIPStream::~MBZIPStream()
{
    ReleaseCodec();
}

void MBZIPStream::ReleaseCodec()
{
    // Makes a second release harmless, for example the destructor after Finalize. mCompress must
    // still name the direction the codec was started in, since it picks the matching end call.
    if (mCodec == nullptr)
        return;
    if (mCompress)
        BZ2_bzCompressEnd(&mCodec->stream);
    else
        BZ2_bzDecompressEnd(&mCodec->stream);
    mCodec.reset();
}

void MBZIPStream::Close()
{
    if (mInner == nullptr)
        return;
    // Finalize removes the codec, so a compressor that still has one lacks its stream end. The
    // check precedes any change, and the caller can still finalize after the exception.
    if (mCompress && mCodec != nullptr)
        throw MException("", "BZIP2 stream has not been terminated.", 256);
    ReleaseCodec();
    mInner = nullptr;
}

void MBZIPStream::Reset(MStream* inner, char compress, int quality)
{
    // Must run before mCompress is overwritten: it may raise for an unfinished compressor, and it
    // releases the old codec by the old direction.
    Close();
    mCompress = compress;
    mInner = inner;
    mPosition = 0;
    mEnded = false;
    mLaterStream = false;
    if (inner == nullptr)
        return;
    // Kept in a local until the library accepts it, so mCodec never holds a stream that failed to
    // start.
    auto codec = std::make_unique<Codec>();
    if (compress) {
        // Qualities of 10 and below would give block size 0, which the library refuses.
        const int blockSize = std::clamp((quality - 1) / 10, 1, 9);
        if (BZ2_bzCompressInit(&codec->stream, blockSize, 0, kWorkFactor) != BZ_OK)
            throw MException("", "Could not initialize deflating.", 257);
    } else if (BZ2_bzDecompressInit(&codec->stream, 0, 0) != BZ_OK) {
        throw MException("", "Could not initialize inflating.", 257);
    }
    mCodec = std::move(codec);
}

void MBZIPStream::Write(const void* data, long long count)
{
    if (count <= 0)
        return;
    if (mCodec == nullptr || !mCompress)
        ThrowServiceError("write to stream");
    const auto* bytes = static_cast<const char*>(data);
    // avail_in is only an unsigned int, so a long long count is handed over in bounded pieces.
    for (long long done = 0; done < count;) {
        const long long piece = std::min(count - done, CodecPump::kMaxCallOutput);
        mCodec->stream.next_in = const_cast<char*>(bytes + done);
        mCodec->stream.avail_in = static_cast<unsigned>(piece);
        CodecPump::Drain(
            mOutput, kOutputSize,
            [&](unsigned char* out, size_t size) {
                mCodec->stream.next_out = reinterpret_cast<char*>(out);
                mCodec->stream.avail_out = static_cast<unsigned>(size);
                if (BZ2_bzCompress(&mCodec->stream, BZ_RUN) != BZ_RUN_OK)
                    throw MException("", "Data could not be compressed.", 256);
                // The bytes produced by this call. Zero is normal, as the library gathers a whole
                // block before it emits anything.
                return size - mCodec->stream.avail_out;
            },
            [&] { return mCodec->stream.avail_in > 0; },
            [&](unsigned char* out, size_t size) { Emit(out, size); });
        done += piece;
    }
    mPosition += count;
}

void MBZIPStream::Finalize()
{
    if (mCodec == nullptr || !mCompress)
        return;
    // Shared by the two lambdas below: the first stores each call's result, the second asks for
    // another round until the library reports BZ_STREAM_END.
    int result = BZ_FINISH_OK;
    CodecPump::Drain(
        mOutput, kOutputSize,
        [&](unsigned char* out, size_t size) {
            // Write has already had all its input consumed, and the library accepts no new input
            // once finishing has begun.
            mCodec->stream.next_in = nullptr;
            mCodec->stream.avail_in = 0;
            mCodec->stream.next_out = reinterpret_cast<char*>(out);
            mCodec->stream.avail_out = static_cast<unsigned>(size);
            result = BZ2_bzCompress(&mCodec->stream, BZ_FINISH);
            if (result != BZ_FINISH_OK && result != BZ_STREAM_END)
                throw MException("", "Data could not be compressed.", 0);
            return size - mCodec->stream.avail_out;
        },
        [&] { return result != BZ_STREAM_END; }, [&](unsigned char* out, size_t size) { Emit(out, size); });
    ReleaseCodec();
}

void MBZIPStream::Emit(unsigned char* bytes, size_t count)
{
    mInner->Write(bytes, static_cast<long long>(count));
}

long long MBZIPStream::Read(void* data, long long count)
{
    if (count <= 0 || mEnded)
        return 0;
    if (mCodec == nullptr || mCompress)
        ThrowServiceError("read from stream");
    // Built afresh for each call; what must persist between calls lies in the members it refers
    // to.
    Decompressor decompressor{mCodec->stream, *mInner, mInput, mLaterStream};
    const long long got = CodecPump::Fill(decompressor, data, count, mEnded);
    mPosition += got;
    return got;
}

void MBZIPStream::Flush()
{
    if (mInner != nullptr)
        mInner->Flush();
}
