#include "xml/detail/CompileThreadPool.h"

#include "kernel/MThreadPool.h"

MThreadPool& CompileThreadPool()
{
    static MThreadPool* const pool = [] {
        // Never destroyed: workers must not be stopped by the exit-time destructors while
        // another static object may still be compiling.
        auto* made = new MThreadPool;
        made->Start(false, -1);
        return made;
    }();
    return *pool;
}
