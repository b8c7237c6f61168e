#include "kernel/MLock.h"
#include "kernel/MLockerT.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <thread>

namespace {

// glibc leaves out the atomic instructions of its mutexes while a process has a single thread.
// The program always runs worker threads, so every figure here is taken in a threaded process.
void MakeProcessThreaded()
{
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)started;
}

// Enter and Exit around an empty section, called directly.
void BM_MLockUncontended(benchmark::State& state)
{
    MakeProcessThreaded();
    MLock lock;
    for (auto _ : state) {
        lock.Enter(true, 1, false);
        lock.Exit(1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MLockUncontended);

// The same through the scoped holder and the synchronizer interface, as shared objects use it.
void BM_MLockerTUncontended(benchmark::State& state)
{
    MakeProcessThreaded();
    MLock lock;
    MSynchronizer& synchronizer = lock;
    for (auto _ : state) {
        MLockerT<1> locker(synchronizer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MLockerTUncontended);

// Re-entry by the owner: no spin lock at all.
void BM_MLockReentry(benchmark::State& state)
{
    MakeProcessThreaded();
    MLock lock;
    lock.Enter(true, 1, false);
    for (auto _ : state) {
        lock.Enter(true, 1, false);
        lock.Exit(1);
    }
    lock.Exit(1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MLockReentry);

// Peer: the standard recursive mutex.
void BM_StdRecursiveMutexUncontended(benchmark::State& state)
{
    MakeProcessThreaded();
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdRecursiveMutexUncontended);

MLock sSharedLock;
std::recursive_mutex sSharedMutex;
long long sCounter = 0;

// Two threads take turns on one lock around a short section.
void BM_MLockContended(benchmark::State& state)
{
    MakeProcessThreaded();
    for (auto _ : state) {
        sSharedLock.Enter(true, 1, false);
        benchmark::DoNotOptimize(++sCounter);
        sSharedLock.Exit(1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MLockContended)->Threads(2)->UseRealTime();

void BM_StdRecursiveMutexContended(benchmark::State& state)
{
    MakeProcessThreaded();
    for (auto _ : state) {
        sSharedMutex.lock();
        benchmark::DoNotOptimize(++sCounter);
        sSharedMutex.unlock();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdRecursiveMutexContended)->Threads(2)->UseRealTime();

// Some work outside the lock and a little inside, as shared objects see it.
template <class Lock, class Enter, class Exit>
void RunWithWork(benchmark::State& state, Lock& lock, Enter enter, Exit exit)
{
    MakeProcessThreaded();
    unsigned value = 1;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i)
            benchmark::DoNotOptimize(value = value * 1103515245u + 12345u);
        enter(lock);
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(sCounter += value);
        exit(lock);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MLockContendedWithWork(benchmark::State& state)
{
    RunWithWork(
        state, sSharedLock, [](MLock& lock) { lock.Enter(true, 1, false); },
        [](MLock& lock) { lock.Exit(1); });
}
BENCHMARK(BM_MLockContendedWithWork)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

void BM_StdRecursiveMutexContendedWithWork(benchmark::State& state)
{
    RunWithWork(
        state, sSharedMutex, [](std::recursive_mutex& mutex) { mutex.lock(); },
        [](std::recursive_mutex& mutex) { mutex.unlock(); });
}
BENCHMARK(BM_StdRecursiveMutexContendedWithWork)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

} // namespace
