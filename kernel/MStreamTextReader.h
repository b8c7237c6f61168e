#pragma once

#include "kernel/MEncoding.h"
#include "kernel/MStreamReader.h"

class MStream;

/// A line source over a stream: a buffered byte reader and the text codec that decodes each
/// line. The codec may be replaced between two lines. Borrows the stream, which must outlive
/// it; the codec is a process-wide object. Not thread-safe.
class MStreamTextReader
{
public:
    /// Reads the codec's header from the stream (a UTF-16 byte-order mark; nothing for the
    /// others), then lines through a buffer of capacity bytes. Header errors pass.
    MStreamTextReader(MStream& stream, const MEncoding::Codec& codec,
                      int capacity = MStreamReader::kDefaultCapacity);

    /// Replaces line by the next line; false when the data had ended (see Codec::ReadLine).
    bool ReadLine(MStringT<60>& line) { return mCodec->ReadLine(mReader, line) != 0; }
    /// Lines read from now on are decoded with codec.
    void SetCodec(const MEncoding::Codec& codec) { mCodec = &codec; }
    const MEncoding::Codec& GetCodec() const { return *mCodec; }
    /// The stream read from.
    MStream& GetStream() const { return mReader.GetStream(); }

private:
    MStreamReader mReader;
    const MEncoding::Codec* mCodec;
};
