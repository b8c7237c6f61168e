#include "kernel/MThreadId.h"

#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace {

// The forking thread carries on as the child's only thread, under a new id.
void ForgetIdInChild()
{
    MPrivate::tCurrentThreadId = 0;
}

} // namespace

uint32_t MPrivate::FetchCurrentThreadId()
{
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, ForgetIdInChild); });
    tCurrentThreadId = static_cast<uint32_t>(gettid());
    return tCurrentThreadId;
}
