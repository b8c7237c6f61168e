#include "io/MInflatedPieces.h"

#include "io/MInflatedBuffer.h"
#include "kernel/MStream.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Read input comes after a few bytes kept from the read before: the checksum may start among
// the bytes the codec has taken into its bit buffer.
constexpr long long kKept = 16;

} // namespace

MInflatedPieces::MInflatedPieces(const void* data, long long size, long long limit)
    : MInflatedPieces(limit, nullptr, size)
{
    mInput = static_cast<const unsigned char*>(data);
    Feed();
    TakeHeader();
    Start();
}

MInflatedPieces::MInflatedPieces(MStream& input, long long size, long long limit)
    : MInflatedPieces(limit, &input, size)
{
    mBuffer.reset(new unsigned char[static_cast<size_t>(kKept + kReadSize)]);
    Feed();
    TakeHeader();
    Start();
}

MInflatedPieces::MInflatedPieces(long long limit, MStream* input, long long size)
    : MPieceRing(Faster::Taker), mLimit(limit), mCodec(std::make_unique<inflate_state>()), mInputLeft(size),
      mStream(input)
{
    isal_inflate_init(mCodec.get());
    // The zlib header and Adler-32 are ours: ISA-L's own Adler-32 took a sixth of the inflation,
    // three times what libdeflate's takes over the pieces while they are still in the cache.
    mCodec->crc_flag = ISAL_DEFLATE;
}

MInflatedPieces::~MInflatedPieces()
{
    Stop();
}

void MInflatedPieces::TakeHeader()
{
    inflate_state& codec = *mCodec;
    mHeaderRight = MInflatedBuffer::StartsLikeZlib(codec.next_in, codec.avail_in);
    if (!mHeaderRight) {
        codec.avail_in = 0; // not zlib data: the first piece fails
        mInputLeft = 0;
        return;
    }
    codec.next_in += 2;
    codec.avail_in -= 2;
}

void MInflatedPieces::Feed()
{
    inflate_state& codec = *mCodec;
    if (mStream == nullptr) {
        const long long count = std::min(mInputLeft, 1LL << 30);
        codec.next_in = const_cast<unsigned char*>(mInput);
        codec.avail_in = static_cast<uint32_t>(count);
        mInput += count;
        mInputLeft -= count;
        return;
    }
    // The bytes not yet read by the codec and the whole ones in its bit buffer go before the
    // new ones, so the checksum after the deflate data lies whole in one place.
    const long long buffered = codec.read_in_length / 8;
    const long long kept = buffered + codec.avail_in;
    assert(kept <= kKept && "fed only once the codec has taken its input");
    unsigned char* const start = mBuffer.get() + kKept - kept;
    if (kept > 0)
        std::memmove(start, codec.next_in - buffered, static_cast<size_t>(kept));
    const long long wanted = std::min(mInputLeft, kReadSize);
    const long long read = wanted > 0 ? mStream->ReadFully(mBuffer.get() + kKept, wanted) : 0;
    mInputLeft = read == wanted ? mInputLeft - read : 0; // a short read ends the data
    codec.next_in = start + buffered;
    codec.avail_in = static_cast<uint32_t>(kept - buffered + read);
}

MPieceRing::Made MInflatedPieces::Fill(unsigned char* out, long long room, long long& made)
{
    // One byte past the limit tells that the data goes on beyond it.
    room = std::min(room, mLimit + 1 - GetMadeSize());
    inflate_state& codec = *mCodec;
    codec.next_out = out;
    codec.avail_out = static_cast<uint32_t>(room);
    int result = ISAL_DECOMP_OK;
    for (;;) {
        const uint32_t inBefore = codec.avail_in;
        const uint32_t outBefore = codec.avail_out;
        result = isal_inflate(&codec);
        if (result != ISAL_DECOMP_OK || codec.block_state == ISAL_BLOCK_FINISH || codec.avail_out == 0)
            break;
        if (codec.avail_in == 0 && mInputLeft > 0)
            Feed();
        else if (codec.avail_in == inBefore && codec.avail_out == outBefore)
            break; // cut: no input left to go on with
    }
    made = room - codec.avail_out;
    mAdler = libdeflate_adler32(mAdler, out, static_cast<size_t>(made));
    const bool finished = result == ISAL_DECOMP_OK && codec.block_state == ISAL_BLOCK_FINISH;
    if (!mHeaderRight || GetMadeSize() + made > mLimit ||
        (!finished && (result != ISAL_DECOMP_OK || codec.avail_out != 0)))
        return Made::Failed;
    if (!finished)
        return Made::More;
    return ReadAdler() == mAdler ? Made::Last : Made::Failed;
}

uint32_t MInflatedPieces::ReadAdler()
{
    // ISA-L has read on past the deflate data into its bit buffer; the whole bytes still there
    // are the trailer's, and they lie just before next_in (read input keeps them so in Feed).
    if (mStream != nullptr && mCodec->read_in_length / 8 + mCodec->avail_in < 4 && mInputLeft > 0)
        Feed();
    const long long buffered = mCodec->read_in_length / 8;
    const unsigned char* trailer = mCodec->next_in - buffered;
    if (buffered + mCodec->avail_in + (mStream == nullptr ? mInputLeft : 0) < 4)
        return ~mAdler; // cut short of its checksum
    return static_cast<uint32_t>(trailer[0]) << 24 | static_cast<uint32_t>(trailer[1]) << 16 |
           static_cast<uint32_t>(trailer[2]) << 8 | trailer[3];
}
