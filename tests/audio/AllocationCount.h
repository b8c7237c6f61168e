#pragma once

#include <functional>

// Counts the heap allocations (malloc, calloc, realloc; operator new ends in malloc) of the
// calling thread. The sanitizers bring allocators of their own: their builds count nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;
#endif

/// The allocations of the calling thread while work runs; 0 where kCountsAllocations is false.
long AllocationsDuring(const std::function<void()>& work);
