#pragma once

#include "io/MPieceRing.h"

class MStream;

/// The rest of a stream read in pieces by a thread of its own (see MPieceRing), so copying a
/// large file into memory overlaps the caller's work on the pieces before. Until Finish or
/// Stop returns the stream belongs to the thread; once Finish returns it stands at its end.
class MStreamPieces final : public MPieceRing
{
public:
    /// Starts reading stream from its position on. Throws std::system_error when no thread can
    /// be started, MException when no memory can be had; what a read throws, Next and Finish
    /// throw in its place.
    explicit MStreamPieces(MStream& stream);
    /// Stops reading where it stands and waits for the thread.
    ~MStreamPieces() override;

private:
    Made Fill(unsigned char* out, long long room, long long& made) override;

    MStream& mStream;
};
