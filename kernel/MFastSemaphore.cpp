#include "kernel/MFastSemaphore.h"

bool MFastSemaphore::Enter(bool wait, int /*mode*/, bool /*spin*/)
{
    if (mCounter.fetch_sub(1, std::memory_order_acq_rel) > 0)
        return true;
    return WaitOnSystem(wait);
}

void MFastSemaphore::Exit(int /*mode*/)
{
    if (mCounter.fetch_add(1, std::memory_order_acq_rel) < 0)
        SignalSystem();
}
