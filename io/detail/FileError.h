#pragma once
// Raising the file errors: a message built from a format and the caller's path texts, an
// empty title. Included by .cpp files of io only.
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <cerrno>
#include <cstring>

namespace FileError {

/// The system's text for errno when it names a cause outside the path itself (no descriptors
/// left, a full disk, a failing device), which the path's own message cannot tell; else empty.
inline const char* GetResourceCause(int error)
{
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case ENOMEM:
    case EROFS:
        return std::strerror(error);
    default:
        return nullptr;
    }
}

/// Throws MException(code) with format filled by the path; a cause outside the path (errno,
/// see GetResourceCause) follows the message.
[[noreturn]] inline void Throw(const char* format, const MStringT<60>& path, int code = 0)
{
    const int error = errno;
    MStringT<60> message(MStringFormatter(format).arg(path));
    if (const char* cause = GetResourceCause(error);
        cause != nullptr && std::strstr(format, "disk is full") == nullptr)
        message << MStringT<60>(" ") << MStringT<60>(cause);
    throw MException("", message, code);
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
