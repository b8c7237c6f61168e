#include "kernel/MMemoryPool.h"

#include <benchmark/benchmark.h>

#include <thread>

#include <cstdlib>
#include <vector>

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

/// About the size of an XML attribute.
struct Item
{
    unsigned char bytes[96];
};

using ItemPool = MMemoryPoolT<Item, 1, 1048576>;

// One slot taken and given back: a pop and a push under the pool's lock.
void BM_MMemoryPoolAllocFree(benchmark::State& state)
{
    MakeProcessThreaded();
    ItemPool pool;
    for (auto _ : state) {
        void* slot = pool.Alloc();
        benchmark::DoNotOptimize(slot);
        pool.Free(slot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MMemoryPoolAllocFree);

void BM_MallocFree(benchmark::State& state)
{
    MakeProcessThreaded();
    for (auto _ : state) {
        void* slot = std::malloc(sizeof(Item));
        benchmark::DoNotOptimize(slot);
        std::free(slot);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocFree);

// A tree's worth of items made, then all given back (the shape of loading and closing a file).
void BM_MMemoryPoolBatch(benchmark::State& state)
{
    MakeProcessThreaded();
    const auto count = static_cast<std::size_t>(state.range(0));
    ItemPool pool;
    std::vector<void*> slots(count);
    for (auto _ : state) {
        for (auto& slot : slots)
            slot = pool.Alloc();
        benchmark::DoNotOptimize(slots.data());
        for (void* slot : slots)
            pool.Free(slot);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MMemoryPoolBatch)->Arg(10000);

void BM_MallocBatch(benchmark::State& state)
{
    MakeProcessThreaded();
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<void*> slots(count);
    for (auto _ : state) {
        for (auto& slot : slots)
            slot = std::malloc(sizeof(Item));
        benchmark::DoNotOptimize(slots.data());
        for (void* slot : slots)
            std::free(slot);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MallocBatch)->Arg(10000);

} // namespace
