#pragma once

#include "kernel/MString.h"

#include <cstdint>

/// The one byte-stream interface of the system: files, memory blocks, compressors, ciphers,
/// hashes and the console are all streams, and every format reader or writer takes an MStream&.
/// Each concrete stream overrides the operations it serves; the others raise MException code 1
/// "Service "<name>" is not implemented.". Positions, sizes and counts are signed 64-bit byte
/// counts. A stream owns nothing it works on unless its class says so. Not thread-safe.
class MStream
{
public:
    /// Origin of a Seek; values other than these three raise "Invalid seek origin." (code 2).
    enum class SeekOrigin : int32_t
    {
        Start = 0,
        Current = 1,
        End = 2,
    };
    /// ReadLineToBuffer result: the line ended (or the data did, after some bytes).
    static constexpr int kLineComplete = 0;
    /// ReadLineToBuffer result: the buffer filled first; the rest of the line stays.
    static constexpr int kLineBufferFull = 1;
    /// ReadLineToBuffer result: the stream was at its end.
    static constexpr int kLineAtEnd = 2;

    /// A stream serving nothing but the defaults.
    MStream() = default;
    MStream(const MStream&) = delete;
    MStream& operator=(const MStream&) = delete;
    virtual ~MStream() = default;

    // --- Virtual operations --------------------------------------------------------------------

    /// The inner stream of an adapter (borrowed); the base raises the service error "return substream".
    virtual MStream* GetStream();
    /// Writes all count bytes or throws; the base raises the service error "write to stream".
    virtual void Write(const void* data, long long count);
    /// Writes count zero bytes through Write in pieces of at most 1024; count <= 0 writes nothing.
    virtual void WriteSpace(long long count);
    /// Reads up to count bytes; returns the number read, 0 at the end. The base raises the
    /// service error "read from stream".
    virtual long long Read(void* data, long long count);
    /// Reads one line into buffer (size bytes, terminated): kLineComplete, kLineBufferFull (the
    /// rest of the line stays in the stream) or kLineAtEnd (nothing was left). LF and a zero byte
    /// end a line and are consumed; CR is dropped. size 0 stores nothing and returns
    /// kLineComplete; a negative size raises "Trying to read a string of negative size." (code 0).
    virtual int ReadLineToBuffer(char* buffer, long long size);
    /// Writes a borrowed 8-bit literal as its bytes, any other text as UTF-8; no terminator.
    virtual void WriteText(const MStringT<60>& text);
    /// Writes the text as WriteText does, then "\n" when unixLineEnd is set, else "\r\n".
    virtual void WriteLine(const MStringT<60>& text, char unixLineEnd);
    /// The base moves forward only, by reading; it stops quietly at the end. Raises "Invalid
    /// seek origin." (code 2) and the service error "backward seek in a stream" (code 1).
    virtual void Seek(long long offset, SeekOrigin origin);
    /// The base raises the service error "get stream position".
    virtual long long GetPosition();
    /// The base raises the service error "flush stream".
    virtual void Flush();
    /// True at the end; the base raises the service error "end of stream test".
    virtual bool Eof();
    /// Cuts the stream at its position; the base raises the service error "truncate stream".
    virtual void Truncate();
    /// The base raises the service error "stream size detection".
    virtual long long GetSize();
    /// True when the stream can be used; the base is always open.
    virtual bool IsOpen();

    // --- Lines and text ----------------------------------------------------------------------

    /// Reads the next line into line (emptied first), each byte as the character of its code,
    /// or decoded as UTF-8 when utf8 is set. False only when the stream was already at its end.
    bool ReadLine(MStringT<60>& line, char utf8);
    /// The next line; raises "Could not load a line from stream." (code 256) at the end.
    [[nodiscard]] MStringT<60> ReadLine(char utf8);
    /// The rest of the stream (from its start when fromStart is set) as 8-bit text: zero bytes
    /// become line feeds, control characters other than tab and line feed are removed.
    [[nodiscard]] MStringT<60> GetString(char fromStart);
    /// The rest of the stream as UTF-8 lines, each followed by one line feed, with the control
    /// characters removed as GetString does.
    [[nodiscard]] MStringT<60> GetStringUTF8(char fromStart);
    /// The rest of the stream as upper-case hexadecimal pairs.
    [[nodiscard]] MStringT<60> GetHexaString(char fromStart);
    /// The rest of the stream as Base64 (MBase64), preceded by "$" when dollar is set; "=" fill
    /// stands only at the very end.
    [[nodiscard]] MStringT<60> GetBASE64String(char fromStart, char dollar);

    /// Writes the bytes of hexadecimal pairs (either case; an odd last character is ignored)
    /// and returns length / 2. Raises "Invalid character to be converted to a number." (code 0)
    /// at a bad character, after writing the bytes before it.
    int WriteBinarizedHexaString(const MStringT<60>& text);
    /// Writes the bytes a text stands for and returns their number. With detect set a text
    /// starting with "$" is Base64 of the rest and any other text hexadecimal pairs; without it
    /// the whole text is Base64. Base64 never raises: decoding stops at a bad character.
    int WriteBinarizedBASE64String(MStringT<60> text, char detect);

    // --- Copying and comparing ---------------------------------------------------------------

    /// Reads until count bytes arrived or Read delivers nothing; returns the number read. For
    /// streams that may deliver less per Read before their end.
    long long ReadFully(void* data, long long count);

    /// Copies up to count bytes to target in blocks of 65536 and returns the number copied;
    /// stops at the end of this stream.
    long long CopyTo(MStream& target, long long count);
    /// Compares the rest of both streams in blocks of 4096. When a block's lengths differ,
    /// returns this length minus the other at once, without rewinding; otherwise seeks both to
    /// their start and returns the byte comparison (0 when equal).
    int Compare(MStream& other);

    /// Raises "Could not read the required data from stream." (code 256): for readers of
    /// fixed-size values that received fewer bytes.
    [[noreturn]] static void ThrowOperatorError();

protected:
    /// Raises MException code 1 "Service "<service>" is not implemented.".
    [[noreturn]] static void ThrowServiceError(const char* service);
    /// Raises "Invalid seek origin." (code 2).
    [[noreturn]] static void ThrowInvalidSeekOrigin();
    /// The position an origin names for a stream of known size: 0, position or size; raises
    /// "Invalid seek origin." for any other value.
    static long long GetSeekBase(SeekOrigin origin, long long position, long long size);
};
