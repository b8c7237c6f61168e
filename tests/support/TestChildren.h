#pragma once
// Processes a test starts (servers, displays, window managers, the program under test) end with
// what started them even when the test fails on the way: each is handed over here with its
// lifetime, and the test entry ends what is still running when its test, its suite or the
// program ends, and on a fatal signal. Test-only.
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

/// Until when a child may run: the end of the test, of the suite, or of the test program.
enum class TestChildLifetime
{
    Test,
    Suite,
    Program
};

namespace testchildren {

struct Slot
{
    std::atomic<pid_t> Pid{0};
    std::atomic<int> Lifetime{0};
};

// Fixed slots, so a signal handler can read them.
inline std::array<Slot, 256> sSlots;
// Set by the test entry, which knows the running test and suite.
inline TestChildLifetime (*sCurrentLifetime)() = nullptr;

} // namespace testchildren

/// The lifetime of what is started now: the running test's, else the running suite's (its
/// SetUpTestSuite), else the program's. The test entry tells; elsewhere (a benchmark starting a
/// display) it is the program's.
inline TestChildLifetime CurrentTestChildLifetime()
{
    return testchildren::sCurrentLifetime != nullptr ? testchildren::sCurrentLifetime()
                                                     : TestChildLifetime::Program;
}

/// Hands a started child over; it is ended (SIGTERM, then SIGKILL) when its lifetime ends unless
/// it was reaped and forgotten before. A pid of 0 or less is ignored.
inline void OwnTestChild(pid_t pid, TestChildLifetime lifetime = CurrentTestChildLifetime())
{
    if (pid <= 0)
        return;
    for (testchildren::Slot& slot : testchildren::sSlots) {
        pid_t empty = 0;
        if (slot.Pid.compare_exchange_strong(empty, pid)) {
            slot.Lifetime.store(static_cast<int>(lifetime));
            return;
        }
    }
}

/// Forgets a child its starter has reaped, so its number, when used again, is not ended.
inline void ForgetTestChild(pid_t pid)
{
    for (testchildren::Slot& slot : testchildren::sSlots) {
        pid_t owned = pid;
        if (pid > 0 && slot.Pid.compare_exchange_strong(owned, 0))
            return;
    }
}

/// Sends the signal to the child, as kill does; a pid of 0 or less (a start that failed) is
/// never signalled, since kill takes 0 for the test's own process group and -1 for every process
/// it may signal (all of them, run as root). -1 with ESRCH then.
inline int SignalTestChild(pid_t pid, int signal)
{
    if (pid <= 0) {
        errno = ESRCH;
        return -1;
    }
    return kill(pid, signal);
}

/// Reaps a child, waiting up to milliseconds, with between run between its looks at the child
/// (a window system's pass, so a loop goes on while the child talks to it; a 5 ms sleep when
/// empty); its wait status, or -1 when it had to be killed (or was not a child, or pid is 0 or
/// less: waitpid would take any child, kill every process). Forgets it either way.
inline int WaitTestChild(pid_t pid, int milliseconds, const std::function<void()>& between = {})
{
    if (pid <= 0)
        return -1;
    int status = 0;
    pid_t got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while ((got = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
        if (between)
            between();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (got == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ForgetTestChild(pid);
    return got == pid ? status : -1;
}

/// Ends the children whose lifetime is at least as short as this one: SIGTERM, then SIGKILL to
/// those still running after two seconds, and reaps them.
inline void EndTestChildren(TestChildLifetime upTo)
{
    const auto due = [upTo](const testchildren::Slot& slot) {
        return slot.Pid.load() > 0 && slot.Lifetime.load() <= static_cast<int>(upTo);
    };
    for (testchildren::Slot& slot : testchildren::sSlots)
        if (due(slot)) {
            const pid_t pid = slot.Pid.load();
            // Only a child of ours that has not been reaped: waitpid tells (0 while it runs).
            if (waitpid(pid, nullptr, WNOHANG) == 0)
                kill(pid, SIGTERM);
            else
                slot.Pid.store(0);
        }
    for (int round = 0; round < 200; ++round) {
        bool running = false;
        for (testchildren::Slot& slot : testchildren::sSlots)
            if (due(slot)) {
                const pid_t pid = slot.Pid.load();
                if (waitpid(pid, nullptr, WNOHANG) != 0)
                    slot.Pid.store(0);
                else
                    running = true;
            }
        if (!running)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (testchildren::Slot& slot : testchildren::sSlots)
        if (due(slot)) {
            kill(slot.Pid.load(), SIGKILL);
            waitpid(slot.Pid.load(), nullptr, 0);
            slot.Pid.store(0);
        }
}

/// From a signal handler: asks every owned child to end, without waiting.
inline void SignalTestChildrenToEnd()
{
    for (testchildren::Slot& slot : testchildren::sSlots)
        if (const pid_t pid = slot.Pid.load(); pid > 0)
            kill(pid, SIGTERM);
}
