/*
 * Measures the cost of queued and immediate MEvent runs, with a mutex-guarded deque of closures as
 * the peer for the queued ones. A setup object holds the queue and the receiving sum: Queue adds
 * kQueued runs and a drain executes them. For each side one benchmark times the drain alone,
 * queueing under a paused clock, and another times both together. The sums go to DoNotOptimize so
 * that the handlers' work is kept.
 */
#include "kernel/MEvent.h"
#include "kernel/MEventProcessor.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kQueued = 100000;
// Queued runs spread over as many events as a busy window has controls.
constexpr int kEventCount = 64;

using NotifyEvent = MEvent<MOnNotifyParams>;

// glibc leaves out the atomic instructions of its mutexes while a process has a single thread.
void MakeProcessThreaded()
{
    // A static is initialised once, so just the first call starts and joins the thread.
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
}

struct Counter : MEventTarget
{
    void OnNotify(MOnNotifyParams& params) { sum += params.value; }
    // One batch adds 0 to 99999, 4999950000 in total, which is more than 32 bits can hold.
    int64_t sum = 0;
};

// Reports the time of one iteration divided by the runs it made: nanoseconds per event.
void SetPerEvent(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kQueued);
    // The rate flag multiplies by the iteration count and divides by the time, and the invert flag
    // turns that into time per run: 5 ms for a batch of 100000 gives 50 ns.
    state.counters["per_event"] = benchmark::Counter(kQueued, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

struct EventSetup
{
    EventSetup()
    {
        for (auto& event : events) {
            event = std::make_unique<NotifyEvent>();
            event->Add(&counter, &Counter::OnNotify);
        }
    }
    void Queue()
    {
        MOnNotifyParams params;
        for (int i = 0; i < kQueued; ++i) {
            params.value = i;
            // Round robin: runs 0, 64 and 128 go to event 0. As 100000 is 1562 times 64 plus 32,
            // the first 32 events get one run more than the others.
            events[i % kEventCount]->Execute(processor, params);
        }
    }
    // Members are destroyed in reverse order, so the events go first, while the processor and the
    // counter they were used with still exist. Keep this order.
    Counter counter;
    MEventProcessor processor;
    std::unique_ptr<NotifyEvent> events[kEventCount];
};

void BM_MEventProcessorDrain(benchmark::State& state)
{
    MakeProcessThreaded();
    EventSetup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.Queue();
        state.ResumeTiming();
        setup.processor.ExecuteEvents();
    }
    benchmark::DoNotOptimize(setup.counter.sum);
    SetPerEvent(state);
}
BENCHMARK(BM_MEventProcessorDrain)->Unit(benchmark::kMillisecond);

void BM_MEventProcessorQueueAndDrain(benchmark::State& state)
{
    MakeProcessThreaded();
    EventSetup setup;
    for (auto _ : state) {
        setup.Queue();
        setup.processor.ExecuteEvents();
    }
    benchmark::DoNotOptimize(setup.counter.sum);
    SetPerEvent(state);
}
BENCHMARK(BM_MEventProcessorQueueAndDrain)->Unit(benchmark::kMillisecond);

// The peer: closures in a deque under a mutex, each taken under the lock and run outside it.
struct DequeSetup
{
    void Queue()
    {
        for (int i = 0; i < kQueued; ++i) {
            const std::lock_guard<std::mutex> guard(mutex);
            // The closure holds the address of this setup, so a job must run before the setup is
            // destroyed.
            jobs.emplace_back([this, i] { sum += i; });
        }
    }
    void Drain()
    {
        for (;;) {
            std::function<void()> job;
            {
                const std::lock_guard<std::mutex> guard(mutex);
                if (jobs.empty())
                    return;
                // Moved out under the lock but run after the guard's scope ends. One thread cannot
                // lock a std::mutex twice, so a job that queued another would otherwise deadlock.
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    int64_t sum = 0;
};

void BM_StdDequeFunctionDrain(benchmark::State& state)
{
    MakeProcessThreaded();
    DequeSetup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.Queue();
        state.ResumeTiming();
        setup.Drain();
    }
    benchmark::DoNotOptimize(setup.sum);
    SetPerEvent(state);
}
BENCHMARK(BM_StdDequeFunctionDrain)->Unit(benchmark::kMillisecond);

void BM_StdDequeFunctionQueueAndDrain(benchmark::State& state)
{
    MakeProcessThreaded();
    DequeSetup setup;
    for (auto _ : state) {
        setup.Queue();
        setup.Drain();
    }
    benchmark::DoNotOptimize(setup.sum);
    SetPerEvent(state);
}
BENCHMARK(BM_StdDequeFunctionQueueAndDrain)->Unit(benchmark::kMillisecond);

// A run at once with two handlers, the common control notification.
void BM_MEventExecuteImmediately(benchmark::State& state)
{
    Counter first, second;
    NotifyEvent event;
    event.Add(&first, &Counter::OnNotify);
    event.Add(&second, &Counter::OnNotify);
    MOnNotifyParams params;
    params.value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(event.ExecuteImmediately(params));
    benchmark::DoNotOptimize(first.sum + second.sum);
    // One item is one ExecuteImmediately call, which covers both handlers.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MEventExecuteImmediately);

} // namespace
