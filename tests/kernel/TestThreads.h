#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

/// What the kernel tells of a thread: its state letter ('S' asleep in a wait,
/// 'R' running or runnable; '?' once it is gone) and how often it has gone to sleep so far.
struct ThreadSleeps
{
    char state = '?';
    long long sleeps = -1;
};

/// Reads the state and the voluntary context switches of a thread of this process, or of
/// another process when given, from /proc.
inline ThreadSleeps ReadThreadSleeps(pid_t thread, pid_t process = 0)
{
    const std::string folder = "/proc/" + (process > 0 ? std::to_string(process) : std::string("self")) +
                               "/task/" + std::to_string(thread);
    ThreadSleeps found;
    std::ifstream statFile(folder + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The state follows the name, which may hold spaces and parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return found;
    std::ifstream status(folder + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("voluntary_ctxt_switches:"))
            found.sleeps = std::stoll(line.substr(line.find(':') + 1));
    found.state = stat[close + 2];
    return found;
}

/// True when the thread, once asleep in the kernel (waited for up to 20 s), stays asleep for
/// 300 ms without waking: blocked in its wait, neither spinning (it would be running) nor
/// polling (every poll is a sleep of its own). One more sleep is allowed, for a thread seen
/// between naming its state and leaving the processor.
inline bool StaysAsleep(pid_t thread)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    ThreadSleeps before = ReadThreadSleeps(thread);
    while (before.state != 'S') {
        if (before.state == '?' || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        before = ReadThreadSleeps(thread);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ThreadSleeps after = ReadThreadSleeps(thread);
    return after.state == 'S' && after.sleeps - before.sleeps <= 1;
}

/// True when the future is still unfinished after a grace period: the job is blocked.
template <class R>
bool IsStillWaiting(const std::future<R>& future)
{
    return future.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
}

/// A thread that runs the jobs it is given one after another, so that a test can hold a lock
/// on one thread and probe it from another, step by step. Joins when destroyed.
class TestActor
{
public:
    TestActor() : mThread([this] { Loop(); }) {}
    TestActor(const TestActor&) = delete;
    TestActor& operator=(const TestActor&) = delete;
    ~TestActor()
    {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mStopping = true;
        }
        mWake.notify_one();
        mThread.join();
    }

    /// Queues job; the future gives its result.
    template <class Job>
    auto Start(Job job) -> std::future<decltype(job())>
    {
        auto task = std::make_shared<std::packaged_task<decltype(job())()>>(std::move(job));
        auto future = task->get_future();
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mJobs.emplace_back([task] { (*task)(); });
        }
        mWake.notify_one();
        return future;
    }
    /// Runs job on the actor's thread and waits for its result.
    template <class Job>
    auto Run(Job job)
    {
        return Start(std::move(job)).get();
    }

private:
    void Loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> guard(mMutex);
                mWake.wait(guard, [this] { return mStopping || !mJobs.empty(); });
                if (mJobs.empty())
                    return;
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            job();
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    bool mStopping = false;
    std::thread mThread;
};
