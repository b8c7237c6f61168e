#pragma once
// Raising the file errors: a message built from a format and the caller's path texts, an
// empty title. Included by .cpp files of io only.
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <cerrno>
#include <cstring>

namespace FileError {

/// Throws MException(code) with format filled by the path.
[[noreturn]] inline void Throw(const char* format, const MStringT<60>& path, int code = 0)
{
    throw MException("", MStringFormatter(format).arg(path), code);
}

/// Throws MException(code) with format filled by two texts.
[[noreturn]] inline void Throw(const char* format, const MStringT<60>& first, const MStringT<60>& second,
                               int code = 0)
{
    throw MException("", MStringFormatter(format).arg(first).arg(second), code);
}

/// The system's text for the current error number.
inline MStringT<60> GetErrnoMessage()
{
    return MStringT<60>(std::strerror(errno));
}

} // namespace FileError
