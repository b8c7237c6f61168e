/*
 * Runs zlib in both directions between a caller's buffers and an inner stream. Reset picks the
 * direction and creates the codec; after that Write feeds deflate, or Read pulls through inflate
 * by way of the Inflater adapter. The loops over output space are left to CodecPump, while the
 * codec, the position and the scramble state live in the stream object and carry over from call to
 * call. A compressor has to go through Finalize before Close or a further Reset.
 */
#include "io/MZLibStream.h"

#include "io/detail/CodecPump.h"
#include "kernel/MException.h"

#include <algorithm>
#include <zlib.h>

namespace {

// Reset reads the quality only when compressing, so the value passed on a restart has no effect.
constexpr int kRestartQuality = 100;

// The decompressor as CodecPump::Fill sees it.
struct Inflater
{
    z_stream& codec;
    MStream& inner;
    unsigned char* input;
    char scramble;
    // A reference, since the state must run on across refills and across separate Read calls.
    unsigned char& scrambleState;

    void SetOutput(unsigned char* out, size_t size)
    {
        codec.next_out = out;
        codec.avail_out = static_cast<uInt>(size);
    }
    size_t OutputLeft() const { return codec.avail_out; }
    bool InputUsedUp() const { return codec.avail_in == 0; }
    void Refill()
    {
        const long long got =
            CodecPump::Take(inner, input, MZLibStream::kBufferSize, scramble, scrambleState);
        // Input is asked for while the compressed stream has not ended, so running dry here means
        // truncated data.
        if (got <= 0)
            CodecPump::ThrowInvalidContent(0);
        codec.next_in = input;
        codec.avail_in = static_cast<uInt>(got);
    }
    CodecPump::Outcome Step()
    {
        switch (inflate(&codec, Z_SYNC_FLUSH)) {
        case Z_STREAM_END:
            return CodecPump::Outcome::Ended;
        case Z_OK:
        case Z_BUF_ERROR: // no progress without more input
            return CodecPump::Outcome::Going;
        default: // dictionary request, data or memory error
            CodecPump::ThrowInvalidContent(256);
        }
    }
};

} // namespace

MZLibStream::MZLibStream() : mScrambleState(Scramble::kInitialState) {}

MZLibStream::~MZLibStream()
{
    ReleaseCodec();
    if (ownsInner)
        delete mInner;
}

void MZLibStream::ReleaseCodec()
{
    if (mCodec == nullptr)
        return;
    // Relies on mCompress still describing the codec held, which is why Reset calls EndUse before
    // it changes the direction.
    if (mCompress)
        deflateEnd(mCodec.get());
    else
        inflateEnd(mCodec.get());
    mCodec.reset();
}

void MZLibStream::EndUse(MStream* next)
{
    if (mInner == nullptr)
        return;
    // Checked before anything is changed, so after the exception the caller can still call
    // Finalize and close again.
    if (mCompress && mCodec != nullptr)
        throw MException("", "ZLIB stream has not been terminated.", 256);
    ReleaseCodec();
    // When Seek restarts the stream, next is the current inner stream; deleting it here would
    // leave Reset with a dangling pointer.
    if (ownsInner && mInner != next) {
        delete mInner;
        ownsInner = 0;
    }
    mInner = nullptr;
}

void MZLibStream::Close()
{
    EndUse(nullptr);
}

void MZLibStream::Reset(MStream* inner, char compress, int quality)
{
    EndUse(inner);
    mCompress = compress;
    mInner = inner;
    mPosition = 0;
    mEnded = false;
    mScrambleState = Scramble::kInitialState;
    if (inner == nullptr)
        return;
    // make_unique zeroes the struct, which zlib needs: null allocator fields select its default
    // allocators, and inflateInit looks at the input fields. The codec reaches mCodec only once
    // initialized, so a failed init leaves none to release.
    auto codec = std::make_unique<z_stream>();
    if (compress) {
        // Quality 100 gives 99 / 10 = 9, 55 gives 5, and 10 or less gives 0, which stores without
        // compressing.
        const int level = std::clamp((quality - 1) / 10, 0, 9);
        if (deflateInit(codec.get(), level) != Z_OK)
            throw MException("", "Could not initialize deflating.", 257);
    } else if (inflateInit(codec.get()) != Z_OK) {
        throw MException("", "Could not initialize inflating.", 257);
    }
    mCodec = std::move(codec);
}

void MZLibStream::Write(const void* data, long long count)
{
    if (count <= 0)
        return;
    if (mCodec == nullptr || !mCompress)
        ThrowServiceError("write to stream");
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (long long done = 0; done < count;) {
        // avail_in is a uInt, narrower than count, so large writes go in pieces.
        const long long piece = std::min(count - done, CodecPump::kMaxCallOutput);
        mCodec->next_in = const_cast<unsigned char*>(bytes + done);
        mCodec->avail_in = static_cast<uInt>(piece);
        CodecPump::Drain(
            mOutput, kBufferSize,
            [&](unsigned char* out, size_t size) {
                mCodec->next_out = out;
                mCodec->avail_out = static_cast<uInt>(size);
                deflate(mCodec.get(), Z_NO_FLUSH);
                return size - mCodec->avail_out;
            },
            [&] { return mCodec->avail_out == 0; },
            [&](unsigned char* out, size_t size) {
                CodecPump::Emit(*mInner, out, size, scramble, mScrambleState);
            });
        done += piece;
    }
    mPosition += count;
}

void MZLibStream::Finalize()
{
    if (mCodec == nullptr || !mCompress)
        return;
    // With Z_FINISH, deflate returns Z_OK while it still needs output space and Z_STREAM_END once
    // the trailer is out, so Z_OK is the sign to go on.
    int result = Z_OK;
    CodecPump::Drain(
        mOutput, kBufferSize,
        [&](unsigned char* out, size_t size) {
            mCodec->next_in = nullptr;
            mCodec->avail_in = 0;
            mCodec->next_out = out;
            mCodec->avail_out = static_cast<uInt>(size);
            result = deflate(mCodec.get(), Z_FINISH);
            return size - mCodec->avail_out;
        },
        [&] { return result == Z_OK; },
        [&](unsigned char* out, size_t size) {
            CodecPump::Emit(*mInner, out, size, scramble, mScrambleState);
        });
    // With the codec gone, Close and Reset pass, a second Finalize does nothing and a later Write
    // raises.
    ReleaseCodec();
}

long long MZLibStream::Read(void* data, long long count)
{
    // The end is tested first, so reading on after it gives 0 rather than an error.
    if (count <= 0 || mEnded)
        return 0;
    if (mCodec == nullptr || mCompress)
        ThrowServiceError("read from stream");
    Inflater inflater{*mCodec, *mInner, mInput, scramble, mScrambleState};
    // Input not yet consumed stays in mInput for the next call, so the inner stream can stand
    // further on than the data returned so far.
    const long long got = CodecPump::Fill(inflater, data, count, mEnded);
    mPosition += got;
    return got;
}

void MZLibStream::Seek(long long offset, SeekOrigin origin)
{
    // Inflate cannot run backwards, so going back to the start takes a rewound source and a new
    // codec.
    if (offset == 0 && origin == SeekOrigin::Start && !mCompress && mInner != nullptr) {
        mInner->Seek(0, SeekOrigin::Start);
        Reset(mInner, 0, kRestartQuality);
        return;
    }
    MStream::Seek(offset, origin);
}

void MZLibStream::Flush()
{
    if (mInner != nullptr)
        mInner->Flush();
}
