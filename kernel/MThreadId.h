#pragma once

#include <cstdint>

namespace MPrivate {
/// The calling thread's id once it has been asked for, else 0.
inline thread_local uint32_t tCurrentThreadId = 0;
/// Asks the system for the calling thread's id and caches it.
uint32_t FetchCurrentThreadId();
} // namespace MPrivate

/// The calling thread's system id (never 0), by which locks record their owner. Asked of the
/// system once per thread and cached; a child process made by fork gets its own id.
inline uint32_t MCurrentThreadId()
{
    const uint32_t id = MPrivate::tCurrentThreadId;
    return id != 0 ? id : MPrivate::FetchCurrentThreadId();
}
