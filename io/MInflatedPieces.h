#pragma once

#include "io/MPieceRing.h"

#include <cstdint>
#include <memory>

struct inflate_state;

/// zlib data held in memory, inflated in pieces by a thread of its own (see MPieceRing). The
/// bytes before each piece are the ones the inflater reads its matches back from.
class MInflatedPieces final : public MPieceRing
{
public:
    /// Starts inflating the zlib data at data (bytes after its end are left alone); at most
    /// limit bytes may come out of it. The data must outlive this object. Throws
    /// std::system_error when no thread can be started, MException when no memory can be had.
    MInflatedPieces(const void* data, long long size, long long limit);
    /// Stops the inflation where it stands and waits for the thread.
    ~MInflatedPieces() override;

    // Finish tells true when the data was whole zlib data (its checksum right) inflating to at
    // most limit bytes.

private:
    Made Fill(unsigned char* out, long long room, long long& made) override;
    void Feed();
    /// The Adler-32 stored after the deflate data, or a value unlike mAdler when it is cut.
    uint32_t ReadAdler();

    long long mLimit;
    std::unique_ptr<inflate_state> mCodec;
    const unsigned char* mInput;
    long long mInputLeft;
    bool mHeaderRight = true;
    uint32_t mAdler = 1; // of the bytes made so far
};
