#pragma once
// Raising the file errors: a message built from a format and the caller's path texts, with
// the system's cause after it, and an empty title. Included by .cpp files of io only.
#include "io/MPathFormat.h"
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

/// Throws code 256 "Error writing to file "{0}"." with the system's cause for errno; the guess
/// "Probably the disk is full." comes only with a full disk or quota (ENOSPC, EDQUOT).
[[noreturn]] inline void ThrowWriteError(const MStringT<60>& path)
{
    if (errno == ENOSPC || errno == EDQUOT)
        Throw("Error writing to file \"{0}\". Probably the disk is full.", path, 256);
    Throw("Error writing to file \"{0}\".", path, 256);
}

/// Throws code 257 "File "{0}" could not be created." with the system's cause for errno: with
/// the advice about a write-protected file when one stood at the name, else naming the folder
/// that refused the new file.
[[noreturn]] inline void ThrowNotCreated(const MStringT<60>& path, bool fileWasThere)
{
    if (fileWasThere)
        Throw("File \"{0}\" could not be created. Make sure there is no write-protected file already "
              "existing.",
              path, 257);
    Throw("File \"{0}\" could not be created in the folder \"{1}\".", path, MPathFormat<0>::ExtractPath(path),
          257);
}

/// The system's text for the current error number.
inline MStringT<60> GetErrnoMessage()
{
    return MStringT<60>(std::strerror(errno));
}

} // namespace FileError
