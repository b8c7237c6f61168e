#pragma once

#include <functional>

// Counts the heap allocations (malloc, calloc, realloc; operator new ends in malloc) of the
// calling thread. The sanitizers bring allocators of their own: their builds count nothing (g++
// names them by macro, clang by feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREEL_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VANTREEL_SANITIZED_ALLOCATOR 1
#endif
#endif

#if defined(VANTREEL_SANITIZED_ALLOCATOR)
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;
#endif

/// The allocations of the calling thread while work runs; 0 where kCountsAllocations is false.
long AllocationsDuring(const std::function<void()>& work);
