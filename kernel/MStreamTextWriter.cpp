/*
 * Puts the codec's header on the stream ahead of any buffered text.
 */
#include "kernel/MStreamTextWriter.h"

MStreamTextWriter::MStreamTextWriter(MStream& stream, const MEncoding::Codec& codec, int capacity)
    : mWriter(stream, capacity), mCodec(&codec)
{
    codec.WriteHeader(stream);
}
