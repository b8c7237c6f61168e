#pragma once

// An X server of a test's own: Xvfb on a display it picks itself, answering before the test goes
// on, and ended with its owner or at the latest with the test, suite or program that started it,
// even when that fails on the way. Test-only.

#include "tests/platform/HangGuard.h"
#include "tests/support/TestChildren.h"
#include "tests/support/TestSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace xvfbserver {

inline int GuardMilliseconds()
{
    return static_cast<int>(std::chrono::milliseconds(kWindowHangGuard).count());
}

/// A client connected to display (such as ":3") on its abstract socket, or on its socket file,
/// its connection not set up yet; -1 when nothing listens there.
inline int ConnectToDisplay(const std::string& display, bool socketFile)
{
    const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte and is not ended by one.
    std::memcpy(address.sun_path + (socketFile ? 0 : 1), path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client >= 0 && connect(client, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        return client;
    if (client >= 0)
        close(client);
    return -1;
}

/// Sends client's connection setup; whether the server accepted it (the first byte of its
/// answer), waiting kWindowHangGuard at most.
inline bool SetsUpConnection(int client)
{
    // Little-endian byte order, protocol 11.0, no authorisation.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    pollfd answer{client, POLLIN, 0};
    unsigned char status = 0;
    return send(client, setup, sizeof setup, MSG_NOSIGNAL) == sizeof setup &&
           poll(&answer, 1, GuardMilliseconds()) == 1 && recv(client, &status, 1, 0) == 1 && status == 1;
}

/// Whether display answers clients both ways Xlib reaches it: on the abstract socket it tries
/// first and on the socket file it falls back to, which any server starting on the number
/// replaces.
inline bool Answers(const std::string& display)
{
    for (const bool socketFile : {false, true}) {
        const int client = ConnectToDisplay(display, socketFile);
        const bool accepted = client >= 0 && SetsUpConnection(client);
        if (client >= 0)
            close(client);
        if (!accepted)
            return false;
    }
    return true;
}

} // namespace xvfbserver

/// An Xvfb of the test's own on a display it picks (-displayfd) and that answers clients before
/// the constructor returns; ends with the object, or with lifetime should that come first.
/// A server that dies while it picks (another server took the display in the meantime) or that
/// does not answer on the display it named is ended and another one started, a few times.
class XvfbServer
{
public:
    explicit XvfbServer(TestChildLifetime lifetime = CurrentTestChildLifetime())
    {
        constexpr int kStarts = 5;
        for (int start = 0; start < kStarts && mPid <= 0; ++start)
            Start(lifetime);
    }
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    /// Whether a server runs (false when none could be started, or after Stop).
    bool IsRunning() const { return mPid > 0; }
    /// Its display, such as ":3"; empty when none runs.
    const std::string& GetDisplay() const { return mDisplay; }
    /// Points this process's DISPLAY at it.
    void UseAsDisplay() const { setenv("DISPLAY", mDisplay.c_str(), 1); }
    /// Ends the server as a session's end does (SIGTERM, then SIGKILL after kWindowHangGuard),
    /// so it takes its socket file with it; nothing when none runs.
    void Stop()
    {
        if (mPid <= 0)
            return;
        // Only while it is our child and not reaped: at its lifetime's end the test entry may
        // have ended it already, and its number may since belong to another process.
        if (const pid_t reaped = waitpid(mPid, nullptr, WNOHANG); reaped == 0) {
            SignalTestChild(mPid, SIGTERM);
            WaitTestChild(mPid, xvfbserver::GuardMilliseconds());
        } else if (reaped == mPid) {
            ForgetTestChild(mPid);
        }
        mPid = -1;
        mDisplay.clear();
    }

private:
    void Start(TestChildLifetime lifetime)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        // The display number comes on the standard output, which Xvfb writes nothing else to.
        // -noreset: the server would otherwise reset when its last client goes, and drop a client
        // that is still setting up its connection (a program starting while xdotool comes and goes).
        // -r: no autorepeat, so a key xdotool is slow to let go of is pressed once, not again and
        // again after 660 ms (a repeated Return would answer the next box too).
        const pid_t pid = SpawnTestChild(
            {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", "-r"},
            {.Output = ends[1], .Lifetime = lifetime});
        close(ends[1]);
        // Written once the server accepts clients; the pipe closes with a server that ends first.
        std::string number;
        pollfd wait{ends[0], POLLIN, 0};
        char c = 0;
        while (pid > 0 && poll(&wait, 1, xvfbserver::GuardMilliseconds()) > 0 && read(ends[0], &c, 1) == 1 &&
               c != '\n')
            number += c;
        close(ends[0]);
        if (!number.empty() && xvfbserver::Answers(":" + number)) {
            mPid = pid;
            mDisplay = ":" + number;
            return;
        }
        if (pid > 0) {
            SignalTestChild(pid, SIGTERM);
            WaitTestChild(pid, xvfbserver::GuardMilliseconds());
        }
    }

    pid_t mPid = -1;
    std::string mDisplay;
};
