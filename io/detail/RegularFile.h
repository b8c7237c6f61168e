#pragma once
// Opening a file for reading only when it is a regular file: a FIFO would block the open or the
// reads for ever, and a device such as /dev/zero never ends. Included by .cpp files of io only.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

/// A read-only descriptor of the regular file at native (links followed), or -1 with errno set
/// (EISDIR for a folder, EINVAL for anything else that is not a regular file) and, when it was
/// something else than a regular file, its st_mode in *type (else 0). Never waits for a writer.
inline int OpenForReading(const std::string& native, mode_t* type = nullptr)
{
    if (type != nullptr)
        *type = 0;
    const int descriptor = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    struct stat info;
    const bool known = fstat(descriptor, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        const int cause = errno;
        close(descriptor);
        if (known && type != nullptr)
            *type = info.st_mode;
        // No error number says "not a regular file": a folder says what it is, others are invalid.
        errno = !known ? cause : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Regular files ignore the flag; cleared all the same, as the reads expect blocking ones.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

} // namespace RegularFile
