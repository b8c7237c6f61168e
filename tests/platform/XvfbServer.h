#pragma once

// An X server of a test program's own: Xvfb on a display it picks itself, ended with the test,
// suite or program that started it even when that fails on the way. Test-only.

#include "tests/support/TestChildren.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

extern char** environ;

/// How long a window test waits for what it checks before it takes the wait for a hang: input,
/// frames and programs come late on a loaded machine, and later in a sanitized build, but never
/// this late. The tests' own time-out is five times as long.
inline constexpr std::chrono::seconds kWindowHangGuard{120};

/// Asks done, pausing between the questions, until it holds or kWindowHangGuard has passed;
/// whether it held.
inline bool WaitUntilOrHang(const std::function<bool()>& done,
                            std::chrono::milliseconds pause = std::chrono::milliseconds(50))
{
    const auto end = std::chrono::steady_clock::now() + kWindowHangGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

/// Starts Xvfb and points DISPLAY at it; the server's process id, or -1 when none started. The
/// server ends at the end of lifetime unless StopXvfbServer ended it before.
inline pid_t StartXvfbServer(TestChildLifetime lifetime = CurrentTestChildLifetime())
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const std::string fd = std::to_string(ends[1]);
    // -noreset: the server would otherwise reset when its last client goes, and a window system
    // opened meanwhile finds no display.
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t server = -1;
    if (posix_spawnp(&server, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        server = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    // Xvfb writes its display number to the descriptor once it accepts clients; a server that
    // ends closes it.
    std::string number;
    pollfd wait{ends[0], POLLIN, 0};
    char c = 0;
    const int guard = static_cast<int>(std::chrono::milliseconds(kWindowHangGuard).count());
    while (server > 0 && poll(&wait, 1, guard) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ends[0]);
    if (number.empty()) {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        return -1;
    }
    OwnTestChild(server, lifetime);
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return server;
}

/// Ends a server StartXvfbServer started.
inline void StopXvfbServer(pid_t server)
{
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        ForgetTestChild(server);
    }
}
