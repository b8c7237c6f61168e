/*
 * Wraps an unnamed POSIX semaphore: Enter and Exit only forward to WaitOnSystem and SignalSystem,
 * which derived classes can also call directly.
 */
#include "kernel/MSemaphore.h"

#include <cassert>
#include <cerrno>

MSemaphore::MSemaphore(int initialCount)
{
    assert(initialCount >= 0 && initialCount <= kMaximumCount && "initial count out of range");
    // The 0 keeps the semaphore private to the threads of this process.
    [[maybe_unused]] const int result = sem_init(&mSemaphore, 0, static_cast<unsigned>(initialCount));
    assert(result == 0 && "sem_init failed");
}

MSemaphore::~MSemaphore()
{
    // No thread may still be blocked in Enter, since destroying a semaphore with waiters is
    // undefined.
    sem_destroy(&mSemaphore);
}

bool MSemaphore::Enter(bool wait, int /*mode*/, bool /*spin*/)
{
    return WaitOnSystem(wait);
}

void MSemaphore::Exit(int /*mode*/)
{
    SignalSystem();
}

bool MSemaphore::WaitOnSystem(bool wait)
{
    if (!wait)
        return sem_trywait(&mSemaphore) == 0;
    // A signal handler interrupting the wait is not a failure: the wait goes on.
    int result;
    do
        result = sem_wait(&mSemaphore);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

void MSemaphore::SignalSystem()
{
    [[maybe_unused]] const int result = sem_post(&mSemaphore);
    assert(result == 0 && "semaphore count overflow");
}
