/*
 * Starts a helper program with pkexec and falls back to sudo in a terminal window. Run builds the
 * argument vector and hands it to RunLogged, which spawns the program, copies its output to the
 * log and waits for its exit; the outcome then becomes a result code. An attempt that started and
 * failed is repeated once after a pause, then the terminal is tried, while a dismissed prompt
 * stops there. The calls block, so the caller's thread stands still until the last program has
 * ended.
 */
#include "platform/sdl2/MPrivilegedRun.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
constexpr const char* kHelperName = "vantreel-fix-permissions";

std::string ProgramFolder()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero: the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    std::string folder(path, static_cast<size_t>(length));
    return folder.substr(0, folder.rfind('/'));
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

struct Outcome
{
    bool Started = false;
    int Status = -1;
};

// Runs argv, sending its standard output and error line by line to the log.
Outcome RunLogged(const std::vector<std::string>& argv, const std::string& logPath)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies dup2 makes lose close-on-exec, so the child keeps its output and error while both
    // original pipe ends close in it.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    std::vector<char*> args;
    for (const std::string& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the reading starts: while it is open, read would not
    // report the end of the output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return {};
    }
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
        // A read can stop in the middle of a line: after "ab\ncd" the line "ab" is logged and "cd"
        // waits in pending for the next read.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            AppendToLogFile(logPath, pending.substr(0, end));
    }
    if (!pending.empty())
        AppendToLogFile(logPath, pending);
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal's number is put above 128, as shells do: a program killed by signal 9 gives 137.
    return {true, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}
} // namespace

void AppendToLogFile(const std::string& path, const std::string& text)
{
    if (path.empty())
        return;
    // Opened anew for each line and in append mode, so that lines other writers add to the same
    // log are not overwritten.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string line = text + "\n";
    [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
}

MPrivilegedRun::MPrivilegedRun()
{
    const std::string beside = ProgramFolder() + "/" + kHelperName;
    HelperPath =
        access(beside.c_str(), X_OK) == 0 ? beside : std::string("/usr/libexec/vantreel/") + kHelperName;
}

int MPrivilegedRun::Run(const std::vector<std::string>& arguments, const std::string& logPath)
{
    if (arguments.empty() || HelperPath.empty())
        return -1;
    AppendToLogFile(logPath, "=== RunScriptWithPrivileges START ===");
    AppendToLogFile(logPath, "Script path: " + HelperPath + " " + Joined(arguments));
    std::vector<std::string> argv{"pkexec", HelperPath};
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    // pkexec answers 126 when the prompt was dismissed and 127 when the user may not act.
    const auto attempt = [&]() -> Outcome {
        const Outcome outcome = RunLogged(argv, logPath);
        if (!outcome.Started) {
            AppendToLogFile(logPath, "pkexec FAILED: not found");
            return outcome;
        }
        if (outcome.Status == 0)
            AppendToLogFile(logPath, "pkexec SUCCESS");
        else
            AppendToLogFile(logPath, "pkexec FAILED: exit " + std::to_string(outcome.Status));
        return outcome;
    };
    // Status 126 becomes -128, so that the caller can tell a dismissed prompt from a failure.
    const auto resultOf = [](const Outcome& outcome) {
        if (!outcome.Started)
            return -1;
        return outcome.Status == 126 ? -128 : outcome.Status;
    };

    Outcome outcome = attempt();
    int result = resultOf(outcome);
    // A pkexec that did not start is not retried: it goes straight to the terminal.
    if (outcome.Started && result != 0 && result != -128) {
        AppendToLogFile(logPath, "Retrying pkexec...");
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryDelayMs));
        outcome = attempt();
        result = resultOf(outcome);
    }
    if (result == -128) {
        AppendToLogFile(logPath, "User cancelled the pkexec prompt. No fallback initiated.");
    } else if (result != 0) {
        AppendToLogFile(logPath, "FALLBACK TO TERMINAL");
        // The terminal's outcome is only logged: result keeps what the last pkexec attempt gave,
        // also when the terminal launch succeeds.
        std::vector<std::string> terminal{"x-terminal-emulator", "-e", "sudo", HelperPath};
        terminal.insert(terminal.end(), arguments.begin(), arguments.end());
        AppendToLogFile(logPath, "Launching Terminal Fallback: " + Joined(terminal));
        const Outcome launched = RunLogged(terminal, logPath);
        AppendToLogFile(logPath, launched.Started && launched.Status == 0
                                     ? std::string("Terminal launch SUCCESS")
                                     : "Terminal launch FAILED: " + std::to_string(launched.Status));
    }
    AppendToLogFile(logPath, "FINAL RESULT: " + std::to_string(result));
    AppendToLogFile(logPath, "=== END ===");
    return result;
}
