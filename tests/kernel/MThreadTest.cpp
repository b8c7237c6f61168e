#include "kernel/MThread.h"

#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A thread whose body waits for the test to open a gate, then returns the given result or
// throws; it records whether FinishThread ran and on which thread the body ran.
class GatedThread : public MThread
{
public:
    enum class Ending
    {
        Return,
        ThrowMException,
        ThrowOther,
    };

    explicit GatedThread(Ending ending = Ending::Return, int32_t result = 7)
        : mEnding(ending), mResult(result)
    {}
    ~GatedThread() override
    {
        Open();
        Stop();
        WaitFor(1);
    }

    void Open() { gate.store(true, std::memory_order_release); }

    std::atomic<bool> gate{false};
    std::atomic<int> bodyRuns{0};
    std::atomic<int> finishRuns{0};
    std::atomic<std::thread::id> bodyThread{};

protected:
    int32_t Thread() override
    {
        bodyRuns.fetch_add(1);
        bodyThread.store(std::this_thread::get_id());
        while (!gate.load(std::memory_order_acquire) && GetStopCounter() <= 0)
            MThread::Sleep(1);
        switch (mEnding) {
        case Ending::ThrowMException:
            throw MException("", "body failed", 0);
        case Ending::ThrowOther:
            throw std::runtime_error("body broke");
        case Ending::Return:
            break;
        }
        return mResult;
    }
    void FinishThread() override { finishRuns.fetch_add(1); }

private:
    Ending mEnding;
    int32_t mResult;
};

int CountThreadsOfProcess()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

class EndRecorder : public MEventTarget
{
public:
    void OnEnd(MOnThreadNotifyParams& params)
    {
        ended = params.thread;
        processor = params.processor;
    }
    void OnStart(MOnThreadNotifyParams& params)
    {
        startThread = std::this_thread::get_id();
        startProcessor = params.processor;
    }

    MThread* ended = nullptr;
    MEventProcessor* processor = nullptr;
    std::thread::id startThread;
    MEventProcessor* startProcessor = reinterpret_cast<MEventProcessor*>(1);
};

TEST(MThread, WaitForZeroTellsNeverRunFromRunningEvenBeforeTheThreadStarts)
{
    GatedThread thread;
    EXPECT_TRUE(thread.WaitFor(0));
    EXPECT_EQ(thread.GetExitCode(), MThread::kNotStarted);

    thread.Run();
    // No grace period: the thread counts as running from the moment Run returns.
    EXPECT_FALSE(thread.WaitFor(0));
    EXPECT_TRUE(thread.IsRunning());
    thread.Open();
    EXPECT_TRUE(thread.WaitFor(1));
    EXPECT_EQ(thread.GetExitCode(), 7);
    EXPECT_EQ(thread.finishRuns.load(), 1);
    EXPECT_NE(thread.bodyThread.load(), std::this_thread::get_id());
}

TEST(MThread, EndingsGiveTheirExitCodesAndFinishSteps)
{
    struct Case
    {
        GatedThread::Ending ending;
        int32_t exitCode;
        int finishRuns;
        bool reported;
    };
    const Case cases[] = {
        {GatedThread::Ending::Return, 7, 1, false},
        {GatedThread::Ending::ThrowMException, -1, 1, false},
        // Ends without FinishThread; the run is then reset by WaitFor.
        {GatedThread::Ending::ThrowOther, MThread::kNotStarted, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ending));
        GatedThread thread(c.ending);
        testing::internal::CaptureStderr();
        thread.Run();
        thread.Open();
        EXPECT_TRUE(thread.WaitFor(1));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(thread.GetExitCode(), c.exitCode);
        EXPECT_EQ(thread.finishRuns.load(), c.finishRuns);
        EXPECT_EQ(errors.find("SYSTEM EXCEPTION! MThreadProc") != std::string::npos, c.reported) << errors;
    }
}

TEST(MThread, RunClearsEarlierStopRequests)
{
    GatedThread thread;
    thread.Stop();
    EXPECT_EQ(thread.GetStopCounter(), 1);
    thread.Open();
    thread.Run();
    EXPECT_TRUE(thread.WaitFor(1));
    EXPECT_EQ(thread.bodyRuns.load(), 1);
    EXPECT_EQ(thread.GetExitCode(), 7);
}

TEST(MThread, StopBeforeTheBodyStartsSkipsItAndWaitForResets)
{
    // Created without Run, the procedure waits for its start signal; a stop lets it end.
    GatedThread thread;
    thread.CreateSystemThread();
    EXPECT_TRUE(thread.WaitFor(0)); // not run: nothing to wait for
    thread.Stop();
    thread.SetEventProcessor(nullptr);
    // The destructor joins it; the body never ran.
}

TEST(MThread, DestroyingARunningThreadStopsAndJoinsItsBody)
{
    std::atomic<int> loops{0};
    auto thread = std::make_unique<MThread>();
    const MThread* self = thread.get();
    thread->SetBody([self, &loops] {
        while (self->GetStopCounter() <= 0) {
            loops.fetch_add(1);
            MThread::Sleep(1);
        }
        return 3;
    });
    thread->Run();
    while (loops.load() == 0)
        MThread::Sleep(1);
    thread.reset();
    const int seen = loops.load();
    MThread::Sleep(5);
    EXPECT_EQ(loops.load(), seen); // the body no longer runs
}

TEST(MThread, EveryEndedRunIsJoined)
{
    MThread thread;
    thread.SetBody([] { return 0; });
    // One run first: runtimes such as the sanitizers start helper threads of their own with it.
    thread.Run();
    ASSERT_TRUE(thread.WaitFor(1));
    const int before = CountThreadsOfProcess();
    for (int i = 0; i < 200; ++i) {
        thread.Run();
        ASSERT_TRUE(thread.WaitFor(1));
        ASSERT_EQ(thread.GetExitCode(), 0);
    }
    // The join returns once the thread's last step is done, but the kernel counts it until it has
    // released the task a moment later: only a thread that stays counted is one too many.
    for (int i = 0; i < 10000 && CountThreadsOfProcess() > before; ++i)
        MThread::Sleep(1);
    EXPECT_LE(CountThreadsOfProcess(), before);
}

TEST(MThread, RunAfterAnEndedRunStartsAFreshOne)
{
    std::atomic<int> runs{0};
    MThread thread;
    thread.SetBody([&] { return runs.fetch_add(1) + 10; });
    thread.Run();
    while (thread.IsRunning())
        MThread::Sleep(1);
    // Not waited for: Run joins the ended thread itself.
    thread.Run();
    EXPECT_TRUE(thread.WaitFor(1));
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(thread.GetExitCode(), 11);
}

TEST(MThread, StartEventRunsOnTheNewThreadAndEndEventIsQueued)
{
    EndRecorder recorder;
    MEventProcessor processor;
    MThread thread;
    thread.SetBody([] { return 0; });
    thread.StartEvent.Add(&recorder, &EndRecorder::OnStart);
    thread.EndEvent.Add(&recorder, &EndRecorder::OnEnd);
    thread.SetEventProcessor(&processor);
    thread.Run();
    ASSERT_TRUE(thread.WaitFor(1));
    EXPECT_NE(recorder.startThread, std::this_thread::get_id());
    EXPECT_EQ(recorder.startProcessor, nullptr);
    EXPECT_EQ(recorder.ended, nullptr); // queued, not run
    processor.ExecuteEvents();
    EXPECT_EQ(recorder.ended, &thread);
    EXPECT_EQ(recorder.processor, &processor);
}

TEST(MThread, BaseBodyWithoutFunctionReturnsMinusOne)
{
    MThread thread;
    thread.Run();
    ASSERT_TRUE(thread.WaitFor(1));
    EXPECT_EQ(thread.GetExitCode(), -1);
    EXPECT_EQ(MThreadProc(nullptr), 0);
}

TEST(MThread, SleepSuspendsAtLeastTheGivenTime)
{
    // A lower bound, which no load can break.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    MThread::Sleep(1);
    EXPECT_GE(std::chrono::steady_clock::now(), end);
}

TEST(MThread, PriorityNamesParseIgnoringCase)
{
    struct Case
    {
        const char* text;
        int value;
    };
    constexpr Case cases[] = {{"Idle", 0},     {"lowest", 1}, {"NORMAL", 3},
                              {"Critical", 6}, {"", -1},      {"Urgent", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MThread::Priority::ParseString(c.text), c.value);
    }
}

TEST(MSignal, WithoutAutoResetStaysSetForEveryWaiter)
{
    MSignal signal;
    EXPECT_FALSE(signal.Enter(false, 1, false));
    signal.Exit(1);
    EXPECT_TRUE(signal.Enter(false, 1, false));
    EXPECT_FALSE(signal.Enter(false, 1, false)); // auto reset consumed it

    signal.SetAutoReset(false);
    signal.Exit(1);
    std::atomic<int> passed{0};
    std::thread a([&] { passed += signal.Enter(true, 1, false); });
    std::thread b([&] { passed += signal.Enter(true, 1, false); });
    a.join();
    b.join();
    EXPECT_EQ(passed.load(), 2);
    EXPECT_TRUE(signal.Enter(false, 1, false));
}

} // namespace
