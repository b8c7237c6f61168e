#pragma once

#include "kernel/MString.h"

#include <cstddef>

namespace Utf8Names {

/// Bytes of the well-formed UTF-8 sequence at bytes (size > 0 bytes left): no overlong form,
/// surrogate or code point above U+10FFFF; 0 when it is not one.
std::size_t SequenceLength(const unsigned char* bytes, std::size_t size);

/// The element name of an MBX record: its bytes decoded as UTF-8 when they are well-formed
/// UTF-8, else one character per byte (names written by older versions byte for byte).
MStringT<60> Decode(const unsigned char* bytes, int length);

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or codes beyond
/// U+10FFFF, no cut sequence).
bool IsWellFormed(const unsigned char* bytes, int length);

} // namespace Utf8Names
