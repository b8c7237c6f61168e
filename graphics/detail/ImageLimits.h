#pragma once

#include <cstdint>

// Limits and byte helpers shared by the picture readers.
namespace MImageLimits {

/// The most pixels a picture read from outside data may have (2^28, 1 GiB of RGBA): sizes are
/// multiplied in 64 bits and anything larger is refused before memory is asked for.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

/// True when width x height is a picture the readers accept (sides may be 0).
constexpr bool IsAcceptedSize(int64_t width, int64_t height)
{
    return width >= 0 && height >= 0 && (width == 0 || height <= kMaxPixels / width);
}

/// The signed 32-bit little-endian number at bytes.
inline int32_t ReadInt32LE(const unsigned char* bytes)
{
    return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                uint32_t{bytes[3]} << 24);
}

/// The unsigned 16-bit little-endian number at bytes.
inline int ReadUInt16LE(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8;
}

/// Writes value as 32-bit little-endian at bytes.
inline void WriteInt32LE(unsigned char* bytes, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
}

} // namespace MImageLimits
