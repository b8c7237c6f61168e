#pragma once
// The bytes of a path at the operating-system boundary, both ways: UTF-8 (a borrowed 8-bit
// literal passes as it stands). Included by .cpp files only: io's, and others reading names
// from the system (archive members, program arguments).
#include "kernel/MBuffer.h"
#include "kernel/MString.h"

#include <cstring>
#include <string>

namespace NativePath {

/// The zero-terminated UTF-8 bytes of a text.
inline std::string ToNative(const MStringT<60>& text)
{
    const MBuffer bytes = text.GetUTF8(0);
    return std::string(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size));
}

/// The text of count UTF-8 bytes (a broken sequence gives U+0001).
inline MStringT<60> FromNative(const char* bytes, size_t count)
{
    MStringT<60> text;
    if (count == 0)
        return text;
    MBuffer buffer;
    buffer.Attach(const_cast<char*>(bytes), static_cast<long long>(count));
    text.SetUTF8(buffer);
    return text;
}

/// The text of zero-terminated UTF-8 bytes.
inline MStringT<60> FromNative(const char* bytes)
{
    return FromNative(bytes, std::strlen(bytes));
}

} // namespace NativePath
