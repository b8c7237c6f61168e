#include "io/MInflatedPieces.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>

MInflatedPieces::MInflatedPieces(const void* data, long long size, long long limit)
    : mLimit(limit), mCodec(std::make_unique<inflate_state>()),
      mInput(static_cast<const unsigned char*>(data)), mInputLeft(size)
{
    isal_inflate_init(mCodec.get());
    mCodec->crc_flag = ISAL_ZLIB; // the zlib header, and the Adler-32 checked at the end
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
    const bool finished = result == ISAL_DECOMP_OK && codec.block_state == ISAL_BLOCK_FINISH;
    if (GetMadeSize() + made > mLimit || (!finished && (result != ISAL_DECOMP_OK || codec.avail_out != 0)))
        return Made::Failed;
    return finished ? Made::Last : Made::More;
}
