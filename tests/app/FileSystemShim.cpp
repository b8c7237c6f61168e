// Preloaded into the program or the engine program by the tests to stand for what this
// machine's disks do not: VANTREEL_TEST_TIME_SHIFT=<seconds> moves every time set on a file by
// that much (a file system that keeps coarse times, such as FAT's steps of 2 s, moves a time by
// up to a second), VANTREEL_TEST_KILL_AT_EXCHANGE=<n> ends the process with SIGKILL just
// before its n-th exchange of two names (a rebuilt bundle put in place),
// VANTREEL_TEST_FAIL_AT_EXCHANGE=<n> fails that exchange with EIO instead,
// VANTREEL_TEST_LINK_ERRNO=<n> fails every hard link with that error number (vfat and exFAT
// answer EPERM), and VANTREEL_TEST_FULL_FOR=<name> fails the making of every file of that name
// with ENOSPC (a disk full just then).
// VANTREEL_TEST_SYNC_EIO_HOLDING=<text> fails with EIO every fsync and fdatasync of a file whose
// bytes hold that text (a disk that fails as one particular save goes to it; a save through a
// temporary file is known by its bytes, not by its hidden name).
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

// The times with the shift applied to those given (not "now", not "leave"); false without one.
bool Shift(const timespec* times, timespec* shifted)
{
    const long shift = Setting("VANTREEL_TEST_TIME_SHIFT");
    if (times == nullptr || shift == 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        shifted[i] = times[i];
        if (times[i].tv_nsec != UTIME_NOW && times[i].tv_nsec != UTIME_OMIT)
            shifted[i].tv_sec += shift;
    }
    return true;
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int futimens(int descriptor, const timespec times[2])
{
    static const auto real = Next<int (*)(int, const timespec*)>("futimens");
    timespec shifted[2];
    return real(descriptor, Shift(times, shifted) ? shifted : times);
}

extern "C" int utimensat(int folder, const char* path, const timespec times[2], int flags)
{
    static const auto real = Next<int (*)(int, const char*, const timespec*, int)>("utimensat");
    timespec shifted[2];
    return real(folder, path, Shift(times, shifted) ? shifted : times, flags);
}

extern "C" int renameat2(int from, const char* oldName, int to, const char* newName, unsigned int flags)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    static std::atomic<long> exchanges{0};
    const long killAt = Setting("VANTREEL_TEST_KILL_AT_EXCHANGE");
    const long failAt = Setting("VANTREEL_TEST_FAIL_AT_EXCHANGE");
    if ((flags & RENAME_EXCHANGE) != 0 && (killAt > 0 || failAt > 0)) {
        const long exchange = ++exchanges;
        if (exchange == killAt)
            std::raise(SIGKILL);
        if (exchange == failAt) {
            errno = EIO;
            return -1;
        }
    }
    return real(from, oldName, to, newName, flags);
}

extern "C" int linkat(int from, const char* oldName, int to, const char* newName, int flags)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (const long error = Setting("VANTREEL_TEST_LINK_ERRNO"); error > 0) {
        errno = static_cast<int>(error);
        return -1;
    }
    return real(from, oldName, to, newName, flags);
}

namespace {

// The open with ENOSPC for a file made under the name VANTREEL_TEST_FULL_FOR gives.
int OpenAt(const char* symbol, int folder, const char* path, int flags, mode_t mode)
{
    const char* full = std::getenv("VANTREEL_TEST_FULL_FOR");
    const char* base = std::strrchr(path, '/');
    if ((flags & O_CREAT) != 0 && full != nullptr && *full != '\0' &&
        std::strcmp(base != nullptr ? base + 1 : path, full) == 0) {
        errno = ENOSPC;
        return -1;
    }
    const auto real = Next<int (*)(int, const char*, int, ...)>(symbol);
    return real(folder, path, flags, mode);
}

} // namespace

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode =
        (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return OpenAt("openat", folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode =
        (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return OpenAt("openat64", folder, path, flags, mode);
}

namespace {

// True when the file open at descriptor holds the text VANTREEL_TEST_SYNC_EIO_HOLDING gives. It
// is opened again for reading: a file being saved is open for writing alone.
bool HoldsFailingText(int descriptor)
{
    const char* text = std::getenv("VANTREEL_TEST_SYNC_EIO_HOLDING");
    struct stat info;
    if (text == nullptr || *text == '\0' || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const int reading = open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_RDONLY | O_CLOEXEC);
    if (reading < 0)
        return false;
    std::string bytes;
    char buffer[65536];
    for (ssize_t got; (got = read(reading, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(got));
    close(reading);
    return bytes.find(text) != std::string::npos;
}

} // namespace

extern "C" int fsync(int descriptor)
{
    static const auto real = Next<int (*)(int)>("fsync");
    if (HoldsFailingText(descriptor)) {
        errno = EIO;
        return -1;
    }
    return real(descriptor);
}

extern "C" int fdatasync(int descriptor)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    if (HoldsFailingText(descriptor)) {
        errno = EIO;
        return -1;
    }
    return real(descriptor);
}
