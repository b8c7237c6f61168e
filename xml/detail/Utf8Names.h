#pragma once

#include "kernel/MString.h"

namespace Utf8Names {

/// The element name of an MBX record: its bytes decoded as UTF-8 when they are well-formed
/// UTF-8, else one character per byte (names written by older versions byte for byte).
MStringT<60> Decode(const unsigned char* bytes, int length);

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or codes beyond
/// U+10FFFF, no cut sequence).
bool IsWellFormed(const unsigned char* bytes, int length);

} // namespace Utf8Names
