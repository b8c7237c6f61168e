#include "kernel/MComputationPool.h"

#include "kernel/MGlobals.h"

MThreadPool& MComputationPool()
{
    MThreadPool& pool = MGlobalsInstance().ThreadPools[0];
    if (pool.GetThreadCount() == 0)
        pool.Start(false, -1);
    return pool;
}
