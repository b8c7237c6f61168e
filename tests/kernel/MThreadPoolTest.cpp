/*
 * Tests a pool whose workers take tasks from priority queues, and whose ProcessTasks caller helps
 * with its own batch. A task moves from Reserved to Queued, Running and Idle, and may queue a
 * follow-up or run again. Several tests start no workers and call GetTaskToProcess and Process
 * themselves, which makes the order of steps exact. Notifications go through the global event
 * processor, which is shared by the tests, so some of them drain it with ExecuteEvents at the end.
 */
#include "kernel/MThreadPool.h"

#include "kernel/MEventProcessor.h"
#include "kernel/MException.h"

#include "TestThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A task that runs a job (nothing by default), counts its runs and may be held back.
class JobTask : public MThreadPool::Task
{
public:
    explicit JobTask(std::function<void()> job = {}) : mJob(std::move(job)) {}

    void ProcessTask() override
    {
        runs.fetch_add(1, std::memory_order_relaxed);
        runner.store(std::this_thread::get_id());
        if (mJob)
            mJob();
    }
    // Read by workers while a test thread changes the flag. A task that is not ready stays in its
    // queue and is passed over.
    bool IsReady() override { return ready.load(std::memory_order_acquire); }

    std::atomic<int> runs{0};
    std::atomic<bool> ready{true};
    // Thread of the latest run, used to tell the caller from a worker.
    std::atomic<std::thread::id> runner{};

private:
    std::function<void()> mJob;
};

// A list of n owned tasks, each running job.
MList<JobTask> MakeTasks(int n, const std::function<void()>& job = {})
{
    MList<JobTask> tasks;
    // The list takes ownership, so the tasks die with it. A caller must keep the list until the
    // pool has finished with them.
    for (int i = 0; i < n; ++i)
        tasks.Add(new JobTask(job));
    return tasks;
}

class NotifyCounter : public MEventTarget
{
public:
    void OnNotify(MOnNotifyParams& params)
    {
        // A plain int, unlike the atomics in JobTask, so reading it relies on the notifications
        // being finished.
        ++count;
        sender = params.control;
    }
    int count = 0;
    void* sender = nullptr;
};

TEST(MThreadPool, MaxThreadsLeavesTwoHardwareThreadsButKeepsFour)
{
    struct Case
    {
        int hardware;
        int workers;
    };
    // The result is the hardware count minus 2, but at least 4: 6 gives 4, 7 gives 5 and 64 gives
    // 62.
    constexpr Case cases[] = {{1, 4}, {2, 4}, {6, 4}, {7, 5}, {12, 10}, {64, 62}};
    for (const auto& c : cases)
        EXPECT_EQ(MThreadPool::GetMaxThreads(c.hardware), c.workers) << c.hardware;
    EXPECT_EQ(MThreadPool::GetMaxThreads(),
              MThreadPool::GetMaxThreads(static_cast<int>(std::thread::hardware_concurrency())));
}

TEST(MThreadPool, StartCreatesReplacesAndRemovesWorkers)
{
    MThreadPool pool;
    // A request above the limit is cut to GetMaxThreads, and -1 below asks for that same maximum.
    pool.Start(false, 100);
    EXPECT_EQ(pool.GetThreadCount(), MThreadPool::GetMaxThreads());
    pool.Start(false, -1); // the same count: nothing changes
    EXPECT_EQ(pool.GetThreadCount(), MThreadPool::GetMaxThreads());
    pool.Start(false, 1);
    EXPECT_EQ(pool.GetThreadCount(), 1);
    // Zero removes the remaining worker and leaves a pool whose tasks must be run by callers.
    pool.Start(false, 0);
    EXPECT_EQ(pool.GetThreadCount(), 0);
}

TEST(MThreadPool, WorkersTakeHighestPriorityFirstThenOldestFirst)
{
    MThreadPool pool; // no workers: the test plays the worker
    MThreadPool::ThreadType worker(pool);
    JobTask low1, low2, high, notReady;
    notReady.ready = false;
    ASSERT_TRUE(pool.AddTask(low1, 0, false));
    ASSERT_TRUE(pool.AddTask(notReady, 4, false));
    ASSERT_TRUE(pool.AddTask(low2, 0, false));
    ASSERT_TRUE(pool.AddTask(high, 4, false));

    // notReady is older and has the same priority 4, but it is skipped, so high comes first.
    EXPECT_EQ(pool.GetTaskToProcess(worker), &high);
    EXPECT_EQ(high.GetState(), MThreadPool::Task::Running);
    EXPECT_EQ(pool.GetTaskToProcess(worker), &low1);
    EXPECT_EQ(pool.GetTaskToProcess(worker), &low2);
    EXPECT_EQ(pool.GetTaskToProcess(worker), nullptr); // only a task that is not ready is left
    EXPECT_EQ(pool.GetQueuedCount(4), 1);
    notReady.ready = true;
    // Being passed over did not remove the task; once ready it is taken like any other.
    EXPECT_EQ(pool.GetTaskToProcess(worker), &notReady);
    EXPECT_EQ(pool.GetQueuedCount(4), 0);
}

TEST(MThreadPool, AddTaskByStateAndRemoveTask)
{
    MThreadPool pool;
    MThreadPool::ThreadType worker(pool);
    JobTask task;
    EXPECT_TRUE(pool.AddTask(task, 2, false)); // reserved → queued
    EXPECT_FALSE(pool.AddTask(task, 3, true)); // already queued: stays where it is
    EXPECT_EQ(pool.GetQueuedCount(2), 1);
    EXPECT_EQ(pool.GetQueuedCount(3), 0);

    ASSERT_EQ(pool.GetTaskToProcess(worker), &task); // running now
    // A running task is refused when the last argument is false. With true it is accepted, and
    // Process puts it back in the queue instead of making it idle.
    EXPECT_FALSE(pool.AddTask(task, 1, false));
    EXPECT_TRUE(pool.AddTask(task, 1, true)); // runs again when this run ends
    task.Process(pool, &worker);
    EXPECT_EQ(task.GetState(), MThreadPool::Task::Queued);
    ASSERT_EQ(pool.GetTaskToProcess(worker), &task);
    task.Process(pool, &worker);
    // The request to run again holds for one run, so the second Process ends in Idle.
    EXPECT_EQ(task.GetState(), MThreadPool::Task::Idle);
    EXPECT_EQ(task.runs.load(), 2);

    EXPECT_TRUE(pool.AddTask(task, 0, false)); // idle tasks queue again
    pool.RemoveTask(task);
    EXPECT_EQ(pool.GetQueuedCount(0), 0);
    EXPECT_EQ(task.GetState(), MThreadPool::Task::Queued); // state left alone
    pool.RemoveTask(task);                                 // in no chain: nothing happens
}

TEST(MThreadPool, FailuresBecomeLinesOfTheErrorTextAndTheTaskStillEnds)
{
    int run = 0;
    // Throws something different on each run: two MExceptions with different codes and one
    // standard exception.
    JobTask task([&] {
        ++run;
        if (run == 1)
            throw MException("", "A", 0);
        if (run == 2)
            throw MException("", "B", 256);
        throw std::logic_error("not an MException");
    });
    MThreadPool pool;
    MList<JobTask> none;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        // Exceptions do not leave Process, and the task ends in Idle as after a normal run. The
        // worker may be null here.
        task.Process(pool, nullptr);
        EXPECT_EQ(task.GetState(), MThreadPool::Task::Idle);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // Messages of successive runs are joined by line breaks, with none at the end. The foreign
    // exception is replaced by a fixed text, so its own message does not appear.
    EXPECT_EQ(task.GetErrorText().GetSTDString(), "A\nB\nSYSTEM EXCEPTION! MThreadPool::Task::Process");
    EXPECT_NE(errors.find("SYSTEM EXCEPTION! MThreadPool::Task::Process"), std::string::npos);
}

TEST(MThreadPool, FollowUpTaskIsQueuedAfterTheRunAndASecondOneIsRefused)
{
    MThreadPool pool;
    MThreadPool::ThreadType worker(pool);
    JobTask first, second, third;
    // A task has room for one follow-up. Setting the same one again is accepted, while a different
    // one throws.
    first.SetNextTask(&second);
    first.SetNextTask(&second); // the same one again: nothing changes
    try {
        first.SetNextTask(&third);
        ADD_FAILURE() << "a second follow-up was accepted";
    } catch (const MException& e) {
        EXPECT_EQ(e.message.GetSTDString(), "Next task already set.");
        EXPECT_EQ(e.code, 0);
    }
    first.Process(pool, &worker);
    // The follow-up was not queued by SetNextTask but by the end of the first run, with priority
    // 2.
    EXPECT_EQ(second.GetState(), MThreadPool::Task::Queued);
    EXPECT_EQ(pool.GetQueuedCount(2), 1);
    EXPECT_EQ(pool.GetTaskToProcess(worker), &second);
    second.Process(pool, &worker);
}

TEST(MThreadPool, NotifyEventReachesTheGlobalProcessorWithTheTaskAsSender)
{
    NotifyCounter counter;
    {
        JobTask task;
        // Process just posts the notification; the handler runs when the global event processor
        // executes its events.
        task.NotifyEvent.Add(&counter, &NotifyCounter::OnNotify);
        MThreadPool pool;
        task.Process(pool, nullptr);
        EXPECT_EQ(counter.count, 0); // queued for the GUI thread
        MEventProcessor::Global().ExecuteEvents();
        EXPECT_EQ(counter.count, 1);
        EXPECT_EQ(counter.sender, &task);
        task.Process(pool, nullptr);
    }
    // The task died with its run still queued: the entry went with it.
    MEventProcessor::Global().ExecuteEvents();
    EXPECT_EQ(counter.count, 1);
}

TEST(MThreadPool, ProcessTasksOfOneTaskRunsItOnTheCaller)
{
    MThreadPool pool;
    pool.Start(false, 2);
    MList<JobTask> tasks = MakeTasks(3);
    NotifyCounter handlerCalls;
    const MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals> handler(&handlerCalls,
                                                                                 &NotifyCounter::OnNotify);
    // The range is half open, so first 1 and last 2 cover tasks[1] alone. A single task runs
    // directly on the calling thread and the handler is not called.
    pool.ProcessTasks(tasks, 2, 1, 2, &handler);
    EXPECT_EQ(tasks[1]->runs.load(), 1);
    EXPECT_EQ(tasks[1]->runner.load(), std::this_thread::get_id());
    EXPECT_EQ(handlerCalls.count, 0);
    EXPECT_EQ(tasks[0]->GetState(), MThreadPool::Task::Reserved); // outside the range: untouched
    // Nothing was left in a queue, so no worker took part.
    for (int p = 0; p < MThreadPool::kPriorityCount; ++p)
        EXPECT_EQ(pool.GetQueuedCount(p), 0);
    pool.ProcessTasks(tasks, 2, 2, 2, &handler); // empty range
    EXPECT_EQ(tasks[2]->runs.load(), 0);
}

TEST(MThreadPool, ConcurrentProcessTasksRunsEveryTaskOnceAndCallsTheHandler)
{
    struct Case
    {
        int workers;
        int tasks;
        int first;
        int last;
    };
    // The first row has no workers, so the caller does all the work. In the last row the end 10000
    // is cut to the 200 tasks, leaving tasks 50 to 199, which is 150 runs.
    constexpr Case cases[] = {{0, 10, 0, 10}, {2, 1000, 0, 1000}, {4, 200, 50, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tasks);
        MThreadPool pool;
        pool.Start(false, c.workers);
        std::atomic<int> total{0};
        MList<JobTask> tasks = MakeTasks(c.tasks, [&] { total.fetch_add(1, std::memory_order_relaxed); });
        // The caller starts with the first ready task; a task held back is left to the workers
        // (a pool without workers would wait for it for ever).
        if (c.workers > 0)
            tasks[c.first]->ready = false;
        NotifyCounter handlerCalls;
        const MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals> handler(
            &handlerCalls, &NotifyCounter::OnNotify);
        // Makes the held task ready while ProcessTasks is already waiting. It must be joined
        // before the task list goes out of scope.
        std::thread release([&] {
            MThread::Sleep(2);
            tasks[c.first]->ready = true;
        });
        pool.ProcessTasks(tasks, 1, c.first, c.last, &handler);
        release.join();
        const int end = std::min(c.last, c.tasks);
        EXPECT_EQ(total.load(), end - c.first);
        for (int i = 0; i < c.tasks; ++i) {
            const bool inRange = i >= c.first && i < end;
            EXPECT_EQ(tasks[i]->runs.load(), inRange ? 1 : 0) << i;
            EXPECT_EQ(tasks[i]->GetState(), inRange ? MThreadPool::Task::Idle : MThreadPool::Task::Reserved);
        }
        // A lower bound: the handler may be called more often than there are tasks.
        EXPECT_GE(handlerCalls.count, end - c.first);
    }
    MEventProcessor::Global().ExecuteEvents();
}

TEST(MThreadPool, StressBatchesWithFollowUpsFreedRightAfterReturning)
{
    // Tasks are destroyed the moment ProcessTasks returns; the sanitizers catch a worker that
    // still touches one (its notify event, its follow-up) after the task turned idle.
    MThreadPool pool;
    pool.Start(false, 3);
    std::atomic<int> total{0};
    for (int round = 0; round < 100; ++round) {
        // Declared outside the inner block, because the follow-ups may still be queued or running
        // after the first eight tasks are gone.
        MList<JobTask> followUps = MakeTasks(4, [&] { total.fetch_add(1); });
        {
            MList<JobTask> tasks = MakeTasks(8, [&] { total.fetch_add(1); });
            for (int i = 0; i < 4; ++i)
                tasks[i]->SetNextTask(followUps[i]);
            // The round number cycles through the priorities.
            pool.ProcessTasks(tasks, round % MThreadPool::kPriorityCount, 0, 8, nullptr);
        }
        for (int i = 0; i < 4; ++i)
            followUps[i]->TaskWait(false);
    }
    // Eight tasks and four follow-ups make 12 runs per round.
    EXPECT_EQ(total.load(), 100 * 12);
    MEventProcessor::Global().ExecuteEvents();
}

TEST(MThreadPool, ConcurrentCallersShareOnePool)
{
    MThreadPool pool;
    pool.Start(false, 2);
    std::atomic<int> total{0};
    // Runs on two threads at once. Each call returns when its own 50 tasks are done, whatever the
    // other caller still has queued, so the list can die at the end of the round.
    auto batch = [&] {
        for (int round = 0; round < 20; ++round) {
            MList<JobTask> tasks = MakeTasks(50, [&] { total.fetch_add(1); });
            pool.ProcessTasks(tasks, 2, 0, 50, nullptr);
        }
    };
    std::thread other(batch);
    batch();
    other.join();
    EXPECT_EQ(total.load(), 2 * 20 * 50);
    MEventProcessor::Global().ExecuteEvents();
}

TEST(MThreadPool, TaskWaitSleepsThroughALongTask)
{
    MThreadPool pool;
    pool.Start(false, 1);
    std::atomic<bool> go{false};
    // Keeps the single worker busy until the test sets go.
    JobTask slow([&] {
        while (!go.load())
            MThread::Sleep(1);
    });
    pool.AddTask(slow, 2, false);
    TestActor waiter;
    std::atomic<pid_t> thread{0};
    auto waited = waiter.Start([&] {
        // Publishes the system thread id so that the test can watch this thread from outside. The
        // loop below waits until it is set.
        thread = gettid();
        slow.TaskWait(true);
    });
    while (thread.load() == 0)
        std::this_thread::yield();
    EXPECT_TRUE(StaysAsleep(thread.load())); // asleep, not spinning
    EXPECT_TRUE(IsStillWaiting(waited));
    go = true;
    // Returns once the wait has ended, so the task has finished before it is destroyed at the end
    // of the test.
    waited.get();
    MEventProcessor::Global().ExecuteEvents();
}

TEST(MThreadPool, DestroyingAPoolWithoutWorkersDeletesItsQueuedTasks)
{
    struct Counted : MThreadPool::Task
    {
        explicit Counted(int& deaths) : deaths(deaths) {}
        // Counts into a variable of the test, which shows who deleted a task and when.
        ~Counted() override { ++deaths; }
        void ProcessTask() override {}
        int& deaths;
    };
    int deaths = 0;
    {
        MThreadPool pool;
        // Handed over without keeping a pointer: with no workers started, the pool deletes what is
        // still queued.
        pool.AddTask(*new Counted(deaths), 0, false);
        pool.AddTask(*new Counted(deaths), 4, false);
    }
    EXPECT_EQ(deaths, 2);

    // With workers, queued tasks belong to their owners and are only unlinked.
    struct NeverReady : Counted
    {
        using Counted::Counted;
        // Keeps the worker from taking the task, so it is certainly still queued when the pool is
        // destroyed.
        bool IsReady() override { return false; }
    } kept(deaths);
    {
        MThreadPool pool;
        pool.Start(false, 1);
        pool.AddTask(kept, 0, false);
    }
    // The task lives on the stack, so a deletion by the pool would be an error. The count of 2
    // shows it was left alone, and its state still says Queued although the pool is gone.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(kept.GetState(), MThreadPool::Task::Queued);
}

TEST(MThreadPool, TaskNameIsTheAddressInSixteenHexDigits)
{
    JobTask task;
    // Sixteen digits and the terminating zero.
    char expected[17];
    // The address is taken after converting to the base class, since that is the one the base
    // class sees as its own. Zeros fill up the front and the letters are upper case.
    snprintf(
        expected, sizeof expected, "%016llX",
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(static_cast<MThreadPool::Task*>(&task))));
    EXPECT_EQ(task.GetTaskName().GetSTDString(), expected);
}

} // namespace
