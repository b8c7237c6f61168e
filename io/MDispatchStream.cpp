/*
 * Both forwarding calls reach the borrowed stream through GetInner, so a null one raises before
 * any use.
 */
#include "io/MDispatchStream.h"

#include "kernel/MException.h"

void MDispatchStream::Flush()
{
    GetInner().Flush();
}

bool MDispatchStream::Eof()
{
    return GetInner().Eof();
}

MStream& MDispatchStream::GetInner()
{
    if (mInner == nullptr)
        throw MException("", "The dispatch stream has no inner stream.", 258);
    return *mInner;
}
