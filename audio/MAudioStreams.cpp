/*
 * Gives the audio readers a common malformed-file error, exact reads, and streams whose remaining
 * size is known.
 */
#include "audio/MAudioStreams.h"

#include "io/MMemoryStream.h"
#include "kernel/MException.h"

void MAudioStreams::ThrowInvalid(const char* text)
{
    MStringT<60> message("Invalid file contents. ");
    message << MStringT<60>(text);
    throw MException("", message, 256);
}

long long MAudioStreams::BytesLeft(MStream& stream)
{
    try {
        const long long left = stream.GetSize() - stream.GetPosition();
        // A position past the end counts as 0, keeping -1 for an unknown size.
        return left < 0 ? 0 : left;
    } catch (const MException&) {
        return -1;
    }
}

void MAudioStreams::ReadExact(MStream& stream, void* data, long long count)
{
    if (stream.ReadFully(data, count) != count)
        MStream::ThrowOperatorError();
}

MStream& MAudioStreams::WithKnownSize(MStream& stream, long long wanted, MMemoryStream& holder)
{
    // The result may be holder itself, so holder must outlive its use.
    if (BytesLeft(stream) >= 0)
        return stream;
    stream.CopyTo(holder, wanted);
    holder.Seek(0, MStream::SeekOrigin::Start);
    return holder;
}
