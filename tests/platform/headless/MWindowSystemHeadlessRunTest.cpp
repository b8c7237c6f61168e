// The headless window system's run mode: the real clock, timers on time, Wake and queued events
// from other threads.
#include "gui/core/MWindows.h"
#include "kernel/MEvent.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/kernel/TestThreads.h"
#include "tests/platform/HangGuard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using RunClock = std::chrono::steady_clock;

long long MsSince(RunClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(RunClock::now() - start).count();
}

class PostedTarget : public MEventTarget
{
public:
    void OnPosted(MOnNotifyParams&) { ++Runs; }
    std::atomic<int> Runs{0};
};

class HeadlessRunMode : public ::testing::Test
{
protected:
    HeadlessRunMode()
    {
        auto owned = std::make_unique<MWindowSystemHeadless>();
        system = owned.get();
        root = std::make_unique<MWindows>(std::move(owned));
        system->EnableRunMode();
    }
    GuiTestModule gui;
    MWindowSystemHeadless* system = nullptr;
    std::unique_ptr<MWindows> root;
};

TEST_F(HeadlessRunMode, TimersFireOnTheRealClock)
{
    std::vector<long long> ticks;
    const auto start = RunClock::now();
    const int id = system->AddTimer(30, [&] { ticks.push_back(MsSince(start)); });
    // A minute guards against a timer that never fires (or counts in seconds).
    while (ticks.size() < 2 && MsSince(start) < 60000)
        system->RunFor(100);
    system->RemoveTimer(id);
    ASSERT_GE(ticks.size(), 2u);
    // Never early: a late first tick does not move the second before its own time.
    EXPECT_GE(ticks[0], 30);
    EXPECT_GE(ticks[1], 60);
    const long long now = system->GetTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(system->GetTimeMs() - now, 20);
}

TEST_F(HeadlessRunMode, WakeAndQueuedEventsFromOtherThreads)
{
    PostedTarget target;
    MEvent<MOnNotifyParams> posted;
    posted.Add(&target, &PostedTarget::OnPosted);
    // The loop marks that it has run once (the timer then goes); the other thread posts only
    // when the loop, past that, is asleep in its wait, so the wake is what ends the wait.
    std::atomic<bool> looped{false};
    int timer = 0;
    timer = system->AddTimer(1, [&] {
        system->RemoveTimer(timer);
        looped = true;
    });
    const pid_t loop = gettid();
    const auto start = RunClock::now();
    const auto end = HangGuardEnd();
    std::thread other([&] {
        const bool asleep = WaitUntil([&] { return looped && ReadThreadSleeps(loop).state == 'S'; }, end,
                                      std::chrono::milliseconds(1));
        if (!asleep)
            ADD_FAILURE() << "the run loop was not asleep in its wait within " << kWindowHangGuard.count()
                          << " s";
        posted.Execute(MEventProcessor::Global(), MOnNotifyParams());
        system->Wake();
    });
    // Woken long before the wait's minute, and the queued event has run.
    for (int i = 0; i < 20 && target.Runs.load() == 0; ++i)
        system->RunFor(60000);
    other.join();
    EXPECT_EQ(target.Runs.load(), 1);
    EXPECT_LT(MsSince(start), 30000);
}

} // namespace
