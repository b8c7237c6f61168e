#pragma once
// Raising the file errors: a message built from a format and the caller's path texts, with
// the system's cause after it, and an empty title. Included by .cpp files of io only.
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <cerrno>
#include <cstring>

namespace FileError {

/// Throws MException(code) with format filled by the path, followed by the system's text for
/// errno (the cause of the failed call; a caller whose failure is no call's sets errno to the
/// fitting cause first). Nothing follows when errno is 0.
[[noreturn]] inline void Throw(const char* format, const MStringT<60>& path, int code = 0)
{
    const int error = errno;
    MStringT<60> message(MStringFormatter(format).arg(path));
    if (error != 0)
        message << MStringT<60>(" ") << MStringT<60>(std::strerror(error));
    throw MException("", message, code);
}

/// Throws MException(code) with format filled by two paths, followed by the system's text for
/// errno as Throw above.
[[noreturn]] inline void Throw(const char* format, const MStringT<60>& first, const MStringT<60>& second,
                               int code = 0)
{
    const int error = errno;
    MStringT<60> message(MStringFormatter(format).arg(first).arg(second));
    if (error != 0)
        message << MStringT<60>(" ") << MStringT<60>(std::strerror(error));
    throw MException("", message, code);
}

/// Throws MException(code) with format filled by two texts as they are (the caller names the
/// cause itself).
[[noreturn]] inline void ThrowFilled(const char* format, const MStringT<60>& first,
                                     const MStringT<60>& second, int code = 0)
{
    throw MException("", MStringFormatter(format).arg(first).arg(second), code);
}

/// The system's text for the current error number.
inline MStringT<60> GetErrnoMessage()
{
    return MStringT<60>(std::strerror(errno));
}

} // namespace FileError
