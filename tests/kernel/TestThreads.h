#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <time.h>

/// Processor time the calling thread has used so far, in seconds.
inline double GetThreadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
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
