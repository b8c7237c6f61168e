#include "io/MInflatedPieces.h"

#include "io/MInflatedBuffer.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>

MInflatedPieces::MInflatedPieces(const void* data, long long size, long long limit)
    : mLimit(limit), mCodec(std::make_unique<inflate_state>()),
      mInput(static_cast<const unsigned char*>(data)), mInputLeft(size)
{
    isal_inflate_init(mCodec.get());
    // The zlib header and Adler-32 are ours: ISA-L's own Adler-32 took a sixth of the inflation,
    // three times what libdeflate's takes over the pieces while they are still in the cache.
    mCodec->crc_flag = ISAL_DEFLATE;
    if (MInflatedBuffer::StartsLikeZlib(data, size)) {
        mInput += 2;
        mInputLeft -= 2;
    } else {
        mInputLeft = 0; // not zlib data: the first piece fails
        mHeaderRight = false;
    }
    Feed();
    Start();
}

MInflatedPieces::~MInflatedPieces()
{
    Stop();
}

void MInflatedPieces::Feed()
{
    const long long count = std::min(mInputLeft, 1LL << 30);
    mCodec->next_in = const_cast<unsigned char*>(mInput);
    mCodec->avail_in = static_cast<uint32_t>(count);
    mInput += count;
    mInputLeft -= count;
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
    // are the trailer's, and the input is one block in memory, so they lie just before next_in.
    const long long buffered = mCodec->read_in_length / 8;
    const unsigned char* trailer = mCodec->next_in - buffered;
    if (buffered + mCodec->avail_in + mInputLeft < 4)
        return ~mAdler; // cut short of its checksum
    return static_cast<uint32_t>(trailer[0]) << 24 | static_cast<uint32_t>(trailer[1]) << 16 |
           static_cast<uint32_t>(trailer[2]) << 8 | trailer[3];
}
