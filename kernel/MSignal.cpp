/*
 * Adds to the semaphore's wait an optional return of the count.
 */
#include "kernel/MSignal.h"

bool MSignal::Enter(bool wait, int mode, bool spin)
{
    if (!MSemaphore::Enter(wait, mode, spin))
        return false;
    if (mAutoReset == 0)
        Exit(mode);
    return true;
}
