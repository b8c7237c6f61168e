#pragma once

#include "kernel/MStream.h"
#include "kernel/MString.h"

#include <cstdint>

class MMemoryStream;

/// Small helpers the audio readers share.
namespace MAudioStreams {

/// Raises "Invalid file contents. " followed by text, code 256: the readers' malformed-file error.
[[noreturn]] void ThrowInvalid(const char* text);

/// The bytes from the position to the end, or -1 when the stream cannot tell.
long long BytesLeft(MStream& stream);

/// The stream itself when it can tell how many bytes it has left; otherwise holder, filled with
/// up to wanted bytes of it (as they arrive, so a false length takes no memory) and rewound.
MStream& WithKnownSize(MStream& stream, long long wanted, MMemoryStream& holder);

/// Reads exactly count bytes or raises "Could not read the required data from stream.".
void ReadExact(MStream& stream, void* data, long long count);

inline uint16_t GetLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t GetBE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

} // namespace MAudioStreams
