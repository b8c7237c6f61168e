/*
 * Replaces malloc, calloc, realloc and free for the whole program, passing each call on to the C
 * library, so that AllocationsDuring can report how many allocation calls its work makes. The flag
 * is per thread while the counter is shared, and freeing is not counted. In sanitizer builds
 * nothing is replaced and the work simply runs.
 */
#include "tests/audio/AllocationCount.h"

#include <atomic>
#include <cstddef>

#if defined(VANTREEL_SANITIZED_ALLOCATOR)

long AllocationsDuring(const std::function<void()>& work)
{
    work();
    return 0;
}

#else

// The program's own allocator functions stand in front of the C library's, counting only on a
// thread that asked for it.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);
extern "C" void __libc_free(void* memory);

namespace {

thread_local bool tCountingAllocations = false;
std::atomic<long> sCountedAllocations{0};

void CountAllocation()
{
    if (tCountingAllocations)
        sCountedAllocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" void* malloc(std::size_t size) noexcept
{
    CountAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept
{
    CountAllocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* memory, std::size_t size) noexcept
{
    CountAllocation();
    return __libc_realloc(memory, size);
}
extern "C" void free(void* memory) noexcept
{
    __libc_free(memory);
}

long AllocationsDuring(const std::function<void()>& work)
{
    // The counter is never reset, so the result is a difference: 5 counted earlier and 8
    // afterwards give 3.
    const long before = sCountedAllocations.load();
    tCountingAllocations = true;
    work();
    tCountingAllocations = false;
    return sCountedAllocations.load() - before;
}

#endif
