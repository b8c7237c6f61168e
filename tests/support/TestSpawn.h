#pragma once
// Starting a tool or helper as a child of the test (xdotool, xprop, a window manager, a server,
// the program's own helpers) with this process's environment, handed over to TestChildren so it
// ends with what started it. Test-only.
#include "tests/support/TestChildren.h"

#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

/// Where a child's output goes and how long it may run at the most.
struct TestSpawn
{
    /// A descriptor that becomes its standard output; -1: /dev/null.
    int Output = -1;
    /// Its standard error: the test's own when set (what it says about a failure shows in the
    /// test's output), else /dev/null.
    bool KeepErrors = false;
    TestChildLifetime Lifetime = CurrentTestChildLifetime();
};

/// Starts words (the program found on PATH unless it names a path); its process id, or -1 when
/// it could not be started. The child is owned for how.Lifetime.
inline pid_t SpawnTestChild(const std::vector<std::string>& words, const TestSpawn& how = {})
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (how.Output >= 0)
        posix_spawn_file_actions_adddup2(&actions, how.Output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!how.KeepErrors)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (words.empty() || posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    OwnTestChild(pid, how.Lifetime);
    return pid;
}

/// Runs words to its end, for milliseconds at the most (then it is killed); its wait status, or
/// -1 when it could not be started or had to be killed.
inline int RunTestChild(const std::vector<std::string>& words, int milliseconds, const TestSpawn& how = {})
{
    const pid_t pid = SpawnTestChild(words, how);
    return pid > 0 ? WaitTestChild(pid, milliseconds) : -1;
}

/// Runs words to its end like RunTestChild, running pump between its looks at the child instead
/// of sleeping: a window system's loop goes on while xdotool talks to the windows.
inline int RunTestChildPumping(const std::vector<std::string>& words, int milliseconds,
                               const std::function<void()>& pump, const TestSpawn& how = {})
{
    const pid_t pid = SpawnTestChild(words, how);
    return pid > 0 ? WaitTestChild(pid, milliseconds, pump) : -1;
}

/// Runs words to its end like RunTestChild and gives what it wrote to its standard output; its
/// wait status (or -1) goes to *status when given.
inline std::string CaptureTestChild(const std::vector<std::string>& words, int milliseconds,
                                    int* status = nullptr)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = SpawnTestChild(words, {.Output = ends[1]});
    close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    const int waited = pid > 0 ? WaitTestChild(pid, milliseconds) : -1;
    if (status != nullptr)
        *status = waited;
    return text;
}
