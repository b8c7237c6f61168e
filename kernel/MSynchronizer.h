#pragma once

/// Anything that threads enter before touching shared state and leave afterwards: MLock,
/// MSemaphore, MFastSemaphore, MRWLock. Usually entered through a scoped MLockerT.
/// Owners destroy a synchronizer as its concrete type (usually a member object), so the
/// destructor is not virtual and not public.
class MSynchronizer
{
public:
    /// Enters: wait false tries once without blocking; mode 0 asks for a shared hold, any other
    /// value an exclusive one; spin asks a waiting reader-writer lock to keep spinning rather
    /// than yield. True when the caller now holds the synchronizer.
    virtual bool Enter(bool wait, int mode, bool spin) = 0;
    /// Leaves one hold taken by Enter with the same mode; leaving what one does not hold is a fault.
    virtual void Exit(int mode) = 0;

protected:
    MSynchronizer() = default;
    MSynchronizer(const MSynchronizer&) = default;
    MSynchronizer& operator=(const MSynchronizer&) = default;
    ~MSynchronizer() = default;
};
