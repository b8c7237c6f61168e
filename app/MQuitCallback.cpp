#include "app/MQuitCallback.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <unistd.h>

namespace {

std::function<void()>& GetQuitCallback()
{
    static std::function<void()> callback;
    return callback;
}

std::atomic<int> gQuitWakeDescriptor{-1};
std::atomic<bool> gQuitRequested{false};

extern "C" void OnQuitSignal(int)
{
    const int saved = errno;
    gQuitRequested.store(true);
    const int descriptor = gQuitWakeDescriptor.load();
    if (descriptor >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof one);
    }
    errno = saved;
}

} // namespace

void SetMacQuitCallback(std::function<void()> callback)
{
    GetQuitCallback() = std::move(callback);
}

void RunMacQuitCallback()
{
    // A copy: the callback may replace itself.
    const std::function<void()> callback = GetQuitCallback();
    if (callback)
        callback();
}

void InstallQuitSignals(int wakeDescriptor)
{
    gQuitWakeDescriptor.store(wakeDescriptor);
    struct sigaction action
    {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void RemoveQuitSignals()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    gQuitWakeDescriptor.store(-1);
}

bool TakeQuitRequest()
{
    return gQuitRequested.exchange(false);
}

bool IsQuitRequested()
{
    return gQuitRequested.load();
}
