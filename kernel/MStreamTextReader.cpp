/*
 * Takes the codec's header straight from the stream, before mReader has buffered anything.
 */
#include "kernel/MStreamTextReader.h"

MStreamTextReader::MStreamTextReader(MStream& stream, const MEncoding::Codec& codec, int capacity)
    : mReader(stream, capacity), mCodec(&codec)
{
    codec.ReadHeader(stream);
}
