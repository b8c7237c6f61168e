/*
 * Compares running a batch of small arithmetic tasks through MThreadPool::ProcessTasks with
 * starting one std::async call per task. Both sides run the same Work function over the same step
 * counts and seeds, so the difference lies in handing out and collecting the tasks. A scoped
 * CallerCpu object around each timed loop adds the processor time spent by the calling thread,
 * which wall time alone would hide.
 */
#include "kernel/MThreadPool.h"

#include "kernel/MEventProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <future>
#include <vector>

#include <time.h>

namespace {

// Work of one task: a tiny one is a few additions, a heavy one about a millisecond of arithmetic.
double Work(int steps, int seed)
{
    // After n steps x is about sqrt(seed * seed + n): seed 0 and 8 steps give 2.83. Each step
    // needs the previous one, so the loop can't be split up or run in parallel.
    double x = seed;
    for (int i = 0; i < steps; ++i)
        x = std::sqrt(x * x + 1.0);
    return x;
}

constexpr int kTinySteps = 8;
constexpr int kHeavySteps = 400000;

class WorkTask : public MThreadPool::Task
{
public:
    WorkTask(int steps, int seed) : mSteps(steps), mSeed(seed) {}
    void ProcessTask() override { result = Work(mSteps, mSeed); }
    double result = 0;

private:
    int mSteps;
    int mSeed;
};

double GetCallerCpuSeconds()
{
    // This clock advances only while the calling thread itself runs, so time spent blocked waiting
    // for other threads doesn't count.
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// Reports the caller's processor time per batch next to the wall time.
class CallerCpu
{
public:
    explicit CallerCpu(benchmark::State& state) : mState(state), mStart(GetCallerCpuSeconds()) {}
    ~CallerCpu()
    {
        // Runs at the end of the inner scope, after the loop, when iterations() holds the final
        // count and before any cleanup that follows.
        const double used = GetCallerCpuSeconds() - mStart;
        mState.counters["caller_cpu_ms"] =
            benchmark::Counter(used * 1e3 / static_cast<double>(mState.iterations()));
    }

private:
    benchmark::State& mState;
    double mStart;
};

void BM_ProcessTasks(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int steps = static_cast<int>(state.range(1));
    MThreadPool pool;
    pool.Start(false, -1);
    // The tasks are allocated once and reused in each iteration, so their creation isn't timed.
    MList<WorkTask> tasks;
    for (int i = 0; i < count; ++i)
        tasks.Add(new WorkTask(steps, i));
    {
        const CallerCpu cpu(state);
        for (auto _ : state) {
            pool.ProcessTasks(tasks, 2, 0, count, nullptr);
            benchmark::DoNotOptimize(tasks[count - 1]->result);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The notify events would pile up on the GUI queue otherwise.
    MEventProcessor::Global().ExecuteEvents();
}

// The peer: one std::async per task, the caller collecting the futures.
void BM_StdAsync(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int steps = static_cast<int>(state.range(1));
    std::vector<std::future<double>> futures(static_cast<size_t>(count));
    {
        const CallerCpu cpu(state);
        for (auto _ : state) {
            for (int i = 0; i < count; ++i)
                futures[static_cast<size_t>(i)] = std::async(std::launch::async, Work, steps, i);
            // get() blocks until its task has finished and leaves the future empty; the next
            // iteration assigns a new one to the same slot.
            double sum = 0;
            for (auto& future : futures)
                sum += future.get();
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// Wall time is used because the work happens on other threads. The first batch has 80,000 steps in
// total and mostly shows overhead; the second has 25.6 million.
BENCHMARK(BM_ProcessTasks)
    ->Args({10000, kTinySteps})
    ->Args({64, kHeavySteps})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdAsync)
    ->Args({10000, kTinySteps})
    ->Args({64, kHeavySteps})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
