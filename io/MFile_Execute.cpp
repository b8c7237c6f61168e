// Launching programs, addresses and mail: every program starts from an argument vector through
// posix_spawnp, so no text of a path, address or argument is ever read by a shell.
#include "io/MFile.h"

#include "io/MPathFormat.h"
#include "io/detail/FileError.h"
#include "io/detail/NativePath.h"
#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The exit code of a child that could not start its program; a waiting parent reports it.
constexpr int kCouldNotStart = 100;
// How long a program asked to end may take before it is killed.
constexpr int kEndGraceMs = 2000;

// cause: the error number that kept the program from starting (0: none known); its text follows.
[[noreturn]] void ThrowCouldNotExecute(const MStringT<60>& path, int cause)
{
    errno = cause;
    FileError::Throw("Could not execute file \"{0}\".", path);
}

// Starts file with the argument vector (entry 0 included) in folder (empty: the current one),
// in a process group of its own when asked; the process id, or -1 when the program could not be
// started, with errno set to the reason.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& folder, bool ownGroup = false)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        // Group 0: the child leads a new group named by its own id.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        errno = result;
        return -1;
    }
    return pid;
}

// True once the child has ended; it is left unreaped, so its id (and its group's) is not reused.
bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR)
            return true;
    }
    return info.si_pid == pid;
}

// Ends a child leading its own group, and what it started in that group: SIGTERM first, SIGKILL
// to whatever is left after the grace time, then reaps it.
void EndGroup(pid_t pid, int graceMs)
{
    killpg(pid, SIGTERM);
    for (int waited = 0; waited < graceMs && !HasEnded(pid); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leader is not reaped yet, so the group's id still names this group.
    killpg(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Collects the exit of a child nobody waits for, so it leaves no zombie behind.
void ReapLater(pid_t pid)
{
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

// How long the opener is watched for failing at once (no application for the address).
constexpr int kOpenerWatchMs = 1000;

// Opens target with the desktop's opener; false when the opener could not be started or ended
// at once with a failure. An opener still running then (a browser it waits for) succeeded.
bool OpenWithDesktop(const std::string& target)
{
    const pid_t pid = Spawn({"xdg-open", target}, {});
    if (pid < 0)
        return false;
    for (int waited = 0; waited < kOpenerWatchMs; waited += 10) {
        if (HasEnded(pid)) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReapLater(pid);
    return true;
}

bool HasAllowedScheme(const std::string& address)
{
    for (const char* scheme : {"http:", "https:", "mailto:", "file:"}) {
        if (strncasecmp(address.c_str(), scheme, std::char_traits<char>::length(scheme)) == 0)
            return true;
    }
    return false;
}

// A path as the path of a file URL: its UTF-8 bytes, all but "/" and the unreserved ones
// escaped, so "#", "?" and "%" in a name stay part of it.
std::string FileURLPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

int MFile::ExecuteFile(MStringT<60> path, const MStringList* arguments, const MStringT<60>& workingFolder,
                       char wait, char /*unused*/)
{
    const MStringT<60> corrected = MPathFormat<0>::GetCorrectPath(path);
    if (IsDirectory(corrected)) {
        // A folder stands for an application bundle: open it, never wait for it.
        if (!OpenWithDesktop(NativePath::ToNative(corrected)))
            ThrowCouldNotExecute(path, 0);
        return 0;
    }
    std::vector<std::string> argv{NativePath::ToNative(path)};
    if (arguments != nullptr) {
        for (int i = 0; i < arguments->GetCount(); ++i)
            argv.push_back(NativePath::ToNative((*arguments)[i]));
    }
    // A folder that does not exist leaves the program in the current one.
    std::string folder;
    if (!workingFolder.IsEmpty() && IsDirectory(workingFolder))
        folder = NativePath::ToNative(MPathFormat<0>::GetCorrectPath(workingFolder));
    const pid_t pid = Spawn(argv, folder);
    if (pid < 0) {
        if (wait)
            ThrowCouldNotExecute(path, errno);
        return 0;
    }
    if (!wait) {
        ReapLater(pid);
        return 0;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCouldNotStart)
        throw MException("",
                         MStringFormatter("Could not execute file \"{0}\". It ended with exit code {1}.")
                             .arg(path)
                             .arg(kCouldNotStart),
                         0);
    return status;
}

int MFile::StartProgram(const MStringT<60>& path, const MStringList* arguments, int waitMs,
                        const MStringT<60>& workingFolder, MLateProgram late)
{
    std::vector<std::string> argv{NativePath::ToNative(path)};
    if (arguments != nullptr) {
        for (int i = 0; i < arguments->GetCount(); ++i)
            argv.push_back(NativePath::ToNative((*arguments)[i]));
    }
    const std::string folder = workingFolder.IsEmpty()
                                   ? std::string()
                                   : NativePath::ToNative(MPathFormat<0>::GetCorrectPath(workingFolder));
    const pid_t pid = Spawn(argv, folder, late == MLateProgram::End);
    if (pid < 0)
        ThrowCouldNotExecute(path, errno);
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (waited >= waitMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (late == MLateProgram::End)
        EndGroup(pid, kEndGraceMs);
    else
        ReapLater(pid);
    return -1;
}

int MFile::ExecuteShell(const MStringT<60>& command)
{
    return std::system(command.GetSTDString().c_str());
}

void MFile::ExecuteWWW(const MStringT<60>& address)
{
    if (address.IsEmpty())
        return;
    std::string text = NativePath::ToNative(address);
    if (text[0] == '/')
        text = "file://" + FileURLPath(text);
    if (!HasAllowedScheme(text))
        return;
    if (!OpenWithDesktop(text))
        throw MException(
            "", MStringFormatter("No web browser could be started to open \"{0}\".").arg(address), 0);
}

void MFile::ExecuteMail(const MStringT<60>& address, const MStringT<60>& subject)
{
    MStringT<60> text("mailto: ");
    text << address;
    if (!subject.IsEmpty())
        text << MStringT<60>("?subject=") << subject;
    try {
        ExecuteWWW(text);
    } catch (const MException&) {
        // Opening a mail is a convenience; its failure is not reported.
    } catch (...) {
        MReportUnexpectedException("MFile::ExecuteMail");
    }
}

void MFile::ExecuteBrowser(const MStringT<60>& path)
{
    OpenWithDesktop(NativePath::ToNative(path));
}
