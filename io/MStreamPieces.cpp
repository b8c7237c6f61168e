#include "io/MStreamPieces.h"

#include "kernel/MStream.h"

MStreamPieces::MStreamPieces(MStream& stream) : MPieceRing(Faster::Maker), mStream(stream)
{
    Start();
}

MStreamPieces::~MStreamPieces()
{
    Stop();
}

MPieceRing::Made MStreamPieces::Fill(unsigned char* out, long long room, long long& made)
{
    made = 0;
    // Streams that deliver less before their end are read on; an empty read is the end.
    while (made < room) {
        const long long read = mStream.Read(out + made, room - made);
        if (read <= 0)
            return Made::Last;
        made += read;
    }
    return Made::More;
}
