#include "kernel/MEventSynchronizer.h"

#include "kernel/MGlobals.h"
#include "kernel/MLock.h"

MEventSynchronizer::MEventSynchronizer()
{
    // After the globals are gone only static destructors run, on one thread: nothing to guard.
    if (MGlobals* globals = MGlobalsInstanceIfAlive()) {
        mLock = &globals->EventLock;
        mLock->Enter(true, 1, false);
    }
}

MEventSynchronizer::~MEventSynchronizer()
{
    if (mLock != nullptr)
        mLock->Exit(1);
}

MLock& MEventSynchronizer::GetLock()
{
    return MGlobalsInstance().EventLock;
}
