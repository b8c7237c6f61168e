#pragma once

#include "io/MPieceRing.h"

#include <cstdint>
#include <memory>

class MStream;
struct inflate_state;

/// zlib data inflated in pieces by a thread of its own (see MPieceRing), held in memory or read
/// from a stream as the inflation goes. The bytes before each piece are the ones the inflater
/// reads its matches back from.
class MInflatedPieces final : public MPieceRing
{
public:
    /// Bytes read from a stream at a time.
    static constexpr long long kReadSize = 256 << 10;

    /// Starts inflating the zlib data at data (bytes after its end are left alone); at most
    /// limit bytes may come out of it. The data must outlive this object. Throws
    /// std::system_error when no thread can be started, MException when no memory can be had.
    MInflatedPieces(const void* data, long long size, long long limit);
    /// Starts inflating the zlib data of the next size bytes of input, read a little at a time,
    /// so the compressed bytes never stand in memory whole either. Until Finish or Stop returns
    /// the stream belongs to the thread; where it then stands is unsaid. What a read throws,
    /// Next and Finish throw in its place; otherwise throws as the constructor above.
    MInflatedPieces(MStream& input, long long size, long long limit);
    /// Stops the inflation where it stands and waits for the thread.
    ~MInflatedPieces() override;

    // Finish tells true when the data was whole zlib data (its checksum right) inflating to at
    // most limit bytes.

private:
    MInflatedPieces(long long limit, MStream* input, long long size);
    Made Fill(unsigned char* out, long long room, long long& made) override;
    /// Skips the zlib header at the start of the input fed, or fails the data at once when
    /// there is none.
    void TakeHeader();
    /// Gives the codec the next input: the rest of the data in memory, or the next bytes read.
    void Feed();
    /// The Adler-32 stored after the deflate data, or a value unlike mAdler when it is cut.
    uint32_t ReadAdler();

    long long mLimit;
    std::unique_ptr<inflate_state> mCodec;
    const unsigned char* mInput = nullptr;
    long long mInputLeft; // bytes not yet given to the codec
    // Read input: the stream, and the buffer its bytes are read into.
    MStream* mStream;
    std::unique_ptr<unsigned char[]> mBuffer;
    bool mHeaderRight = true;
    uint32_t mAdler = 1; // of the bytes made so far
};
