// The headless window system's run mode: real time, real waits, for silent runs of the program.
#include "platform/headless/MWindowSystemHeadless.h"

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "kernel/MException.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

int64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

void MWindowSystemHeadless::EnableRunMode()
{
    if (IsRunMode())
        return;
    const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0)
        throw MException("", "Could not create the run loop's wake descriptor.", errno);
    // Timers added so far were due on the virtual clock: move them onto the real one.
    const int64_t now = MonotonicMs();
    for (Timer& timer : mTimers)
        timer.DueMs = now + std::max<int64_t>(1, timer.DueMs - mNowMs);
    mWakeDescriptor = descriptor;
}

int64_t MWindowSystemHeadless::GetTimeMs()
{
    return IsRunMode() ? MonotonicMs() : mNowMs.load();
}

void MWindowSystemHeadless::Wake()
{
    if (mWakeDescriptor < 0) {
        // The test clock moves only in AdvanceClock: the pass waits for that, as an idle frame
        // timer would not fire there.
        mWokenInTestMode.store(true);
        return;
    }
    const uint64_t one = 1;
    // A full counter still wakes the loop; nothing more to do.
    [[maybe_unused]] const ssize_t written = write(mWakeDescriptor, &one, sizeof one);
}

void MWindowSystemHeadless::RunDueTimers()
{
    const int64_t now = MonotonicMs();
    // Each timer due now fires once per pass, earliest first; a late one is not fired again to
    // catch up, it is rescheduled from now. The clock counts whole milliseconds, so a timer is
    // due only once the millisecond after its due one has begun: never early.
    std::vector<int> due;
    for (const Timer& timer : mTimers)
        if (timer.DueMs < now)
            due.push_back(timer.Id);
    std::sort(due.begin(), due.end(), [this](int a, int b) {
        const auto find = [this](int id) {
            return std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.Id == id; });
        };
        return find(a)->DueMs != find(b)->DueMs ? find(a)->DueMs < find(b)->DueMs : a < b;
    });
    for (const int id : due) {
        const auto timer =
            std::find_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.Id == id; });
        if (timer == mTimers.end())
            continue; // removed by an earlier callback
        timer->DueMs = std::max(timer->DueMs + std::max(1, timer->IntervalMs), now + 1);
        // The callback may add or remove timers, itself included.
        const TimerCallback callback = timer->Callback;
        callback();
    }
    ProcessQueued();
}

void MWindowSystemHeadless::WaitForWork(int64_t deadlineMs)
{
    int64_t until = deadlineMs;
    for (const Timer& timer : mTimers)
        until = std::min(until, timer.DueMs + 1);
    const int64_t wait = std::max<int64_t>(0, until - MonotonicMs());
    pollfd descriptor{mWakeDescriptor, POLLIN, 0};
    if (poll(&descriptor, 1, static_cast<int>(std::min<int64_t>(wait, 60000))) > 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t taken = read(mWakeDescriptor, &count, sizeof count);
    }
}

void MWindowSystemHeadless::RunFor(int ms)
{
    if (!IsRunMode())
        return;
    const int64_t deadline = MonotonicMs() + std::max(0, ms);
    RunDueTimers();
    WaitForWork(deadline);
    RunDueTimers();
}

void MWindowSystemHeadless::RunMainLoop()
{
    mEndMain = false;
    while (!mEndMain) {
        RunDueTimers();
        if (mEndMain)
            break;
        WaitForWork(MonotonicMs() + 60000);
    }
}

void MWindowSystemHeadless::RunModalLoop(MControl& window)
{
    const auto ended = [this, &window] {
        const WindowRecord* record = FindRecord(window);
        return record == nullptr || record->LoopEnded || window.ModalResult != MModalValue::None;
    };
    ++mModalDepth;
    try {
        for (RunDueTimers(); !ended(); RunDueTimers())
            WaitForWork(MonotonicMs() + 60000);
    } catch (...) {
        --mModalDepth;
        throw;
    }
    --mModalDepth;
}
