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
// VANTREEL_TEST_KILL_AT_<CALL>=<n> and VANTREEL_TEST_FAIL_AT_<CALL>=<n>, CALL one of RENAME
// (rename, renameat, renameat2), WRITE (write, pwrite), SYNC (fsync, fdatasync, syncfs) and
// UNLINK (unlink, unlinkat), end the process just before its n-th such call, or fail that call
// with EIO. VANTREEL_TEST_FAIL_BELOW=<folder> fails with EIO every opening for writing, write and
// rename of a file below the folder (a disk that fails there for good, so every retry fails too),
// and VANTREEL_TEST_FAIL_UNLINK_BELOW=<folder> every unlink below it (what is there cannot go).
// Only calls on paths
// below VANTREEL_TEST_FAULT_BELOW count (every call when unset), except those below one of the
// lines of VANTREEL_TEST_FAULT_EXCEPT: a download's writes follow the network's pace and a log's
// the clock's, while the installation's own calls come in the same order at every run.
// VANTREEL_TEST_FAULT_LOG names a file that gets a line for each such fault: "kill" or "fail",
// the call, its count and its path.
// VANTREEL_TEST_REFUSE_CONNECT_FROM=<n> refuses the program's n-th connection and every later one
// (ECONNREFUSED: a server gone once the run began).
#include <algorithm>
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
#include <sys/socket.h>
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

// The calls a fault can be set at, each with its own count.
enum Call
{
    kRename,
    kWrite,
    kSync,
    kUnlink,
    kCallCount
};

constexpr const char* kKillAt[kCallCount] = {"VANTREEL_TEST_KILL_AT_RENAME", "VANTREEL_TEST_KILL_AT_WRITE",
                                             "VANTREEL_TEST_KILL_AT_SYNC", "VANTREEL_TEST_KILL_AT_UNLINK"};
constexpr const char* kFailAt[kCallCount] = {"VANTREEL_TEST_FAIL_AT_RENAME", "VANTREEL_TEST_FAIL_AT_WRITE",
                                             "VANTREEL_TEST_FAIL_AT_SYNC", "VANTREEL_TEST_FAIL_AT_UNLINK"};

// The path a descriptor names ("" when the system cannot tell).
std::string PathOf(int descriptor)
{
    char link[64], path[4096];
    if (descriptor == AT_FDCWD)
        return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The path of name below the folder descriptor (name itself when it is absolute).
std::string PathAt(int folder, const char* name)
{
    return name[0] == '/' ? std::string(name) : PathOf(folder) + "/" + name;
}

bool IsBelow(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/');
}

// Whether a call on the path counts towards the faults.
bool Counts(const std::string& path)
{
    const char* below = std::getenv("VANTREEL_TEST_FAULT_BELOW");
    if (below != nullptr && *below != '\0' && !IsBelow(path, below))
        return false;
    const char* exceptions = std::getenv("VANTREEL_TEST_FAULT_EXCEPT");
    const std::string except = exceptions != nullptr ? exceptions : "";
    for (size_t from = 0; from < except.size();) {
        const size_t end = std::min(except.find('\n', from), except.size());
        if (IsBelow(path, except.substr(from, end - from)))
            return false;
        from = end + 1;
    }
    return true;
}

// Counts a call of the kind on the path (given by path()): ends the process at the count
// VANTREEL_TEST_KILL_AT_<CALL> gives, and true (the call fails with EIO) at the count of
// VANTREEL_TEST_FAIL_AT_<CALL>.
std::atomic<long> sCounts[kCallCount]; // one count per kind of call, whoever makes it

template <typename Path>
bool Cut(Call call, Path path)
{
    if (const char* failing = std::getenv("VANTREEL_TEST_FAIL_BELOW");
        (call == kRename || call == kWrite) && failing != nullptr && IsBelow(path(), failing)) {
        errno = EIO;
        return true;
    }
    if (const char* stuck = std::getenv("VANTREEL_TEST_FAIL_UNLINK_BELOW");
        call == kUnlink && stuck != nullptr && *stuck != '\0' && IsBelow(path(), stuck)) {
        errno = EIO;
        return true;
    }
    const long killAt = Setting(kKillAt[call]);
    const long failAt = Setting(kFailAt[call]);
    if ((killAt <= 0 && failAt <= 0) || !Counts(path()))
        return false;
    const long count = ++sCounts[call];
    if (count != killAt && count != failAt)
        return false;
    if (const char* log = std::getenv("VANTREEL_TEST_FAULT_LOG"); log != nullptr && *log != '\0')
        if (FILE* file = std::fopen(log, "a")) {
            constexpr const char* kNames[kCallCount] = {"rename", "write", "sync", "unlink"};
            std::fprintf(file, "%s %s %ld %s\n", count == killAt ? "kill" : "fail", kNames[call], count,
                         path().c_str());
            std::fclose(file);
        }
    if (count == killAt)
        std::raise(SIGKILL);
    errno = EIO;
    return true;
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
    if (Cut(kRename, [&] { return PathAt(from, oldName); }))
        return -1;
    return real(from, oldName, to, newName, flags);
}

extern "C" int renameat(int from, const char* oldName, int to, const char* newName)
{
    static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    if (Cut(kRename, [&] { return PathAt(from, oldName); }))
        return -1;
    return real(from, oldName, to, newName);
}

extern "C" int rename(const char* oldName, const char* newName)
{
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    if (Cut(kRename, [&] { return PathAt(AT_FDCWD, oldName); }))
        return -1;
    return real(oldName, newName);
}

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count)
{
    static const auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (Cut(kWrite, [&] { return PathOf(descriptor); }))
        return -1;
    return real(descriptor, bytes, count);
}

extern "C" ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset)
{
    static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (Cut(kWrite, [&] { return PathOf(descriptor); }))
        return -1;
    return real(descriptor, bytes, count, offset);
}

extern "C" ssize_t pwrite64(int descriptor, const void* bytes, size_t count, off_t offset)
{
    static const auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (Cut(kWrite, [&] { return PathOf(descriptor); }))
        return -1;
    return real(descriptor, bytes, count, offset);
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

// A sync of a file (fsync, fdatasync): EIO for one holding the failing text, else as the
// counters say.
int SyncFile(int (*real)(int), int descriptor)
{
    if (HoldsFailingText(descriptor)) {
        errno = EIO;
        return -1;
    }
    if (Cut(kSync, [&] { return PathOf(descriptor); }))
        return -1;
    return real(descriptor);
}

} // namespace

extern "C" int fsync(int descriptor)
{
    static const auto real = Next<int (*)(int)>("fsync");
    return SyncFile(real, descriptor);
}

extern "C" int fdatasync(int descriptor)
{
    static const auto real = Next<int (*)(int)>("fdatasync");
    return SyncFile(real, descriptor);
}

extern "C" int syncfs(int descriptor)
{
    static const auto real = Next<int (*)(int)>("syncfs");
    if (Cut(kSync, [&] { return PathOf(descriptor); }))
        return -1;
    return real(descriptor);
}

extern "C" int unlinkat(int folder, const char* name, int flags)
{
    static const auto real = Next<int (*)(int, const char*, int)>("unlinkat");
    if (Cut(kUnlink, [&] { return PathAt(folder, name); }))
        return -1;
    return real(folder, name, flags);
}

extern "C" int unlink(const char* name)
{
    static const auto real = Next<int (*)(const char*)>("unlink");
    if (Cut(kUnlink, [&] { return PathAt(AT_FDCWD, name); }))
        return -1;
    return real(name);
}

extern "C" int connect(int socket, const sockaddr* address, socklen_t length)
{
    static const auto real = Next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    static std::atomic<long> connections{0};
    if (const long from = Setting("VANTREEL_TEST_REFUSE_CONNECT_FROM");
        from > 0 && address != nullptr && (address->sa_family == AF_INET || address->sa_family == AF_INET6) &&
        ++connections >= from) {
        errno = ECONNREFUSED;
        return -1;
    }
    return real(socket, address, length);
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
    if (const char* failing = std::getenv("VANTREEL_TEST_FAIL_BELOW");
        failing != nullptr && (flags & (O_CREAT | O_WRONLY | O_RDWR)) != 0 &&
        IsBelow(PathAt(folder, path), failing)) {
        errno = EIO;
        return -1;
    }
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
