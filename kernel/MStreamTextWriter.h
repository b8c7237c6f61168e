#pragma once

#include "kernel/MEncoding.h"
#include "kernel/MStreamWriter.h"

class MStream;

/// A buffered text writer over a stream: each text is encoded by the codec into a byte
/// writer's buffer. Borrows the stream, which must outlive it; the codec is a process-wide
/// object. Call Flush to learn of a failing stream: the destructor hands the rest over too,
/// but must drop a failure. Not thread-safe.
class MStreamTextWriter
{
public:
    /// Writes the codec's header (a UTF-16 byte-order mark; nothing for the others) straight
    /// to the stream, then gathers text in a buffer of capacity bytes. Stream errors pass.
    MStreamTextWriter(MStream& stream, const MEncoding::Codec& codec,
                      int capacity = MStreamWriter::kDefaultCapacity);

    /// Appends the encoded text.
    void WriteText(const MStringT<60>& text) { mCodec->WriteText(mWriter, text); }
    /// Appends the encoded text and one line feed.
    void WriteLine(const MStringT<60>& text) { mCodec->WriteLine(mWriter, text); }
    /// Hands the buffered bytes to the stream; stream errors pass.
    void Flush() { mWriter.Flush(); }
    /// The byte writer, for writers that mix raw bytes with text.
    MStreamWriter& GetWriter() { return mWriter; }

private:
    MStreamWriter mWriter;
    const MEncoding::Codec* mCodec;
};
