#pragma once

#include "kernel/MException.h"
#include "kernel/MSynchronizer.h"

/// Scoped holder of a synchronizer: enters at construction, leaves at destruction with the same
/// mode. MLockerT<1> is used for exclusive holds (mode 1) and MLockerT<0> for shared holds
/// (mode 0); the mode argument, not the parameter, decides the kind of hold. Lives on the
/// stack of the entering thread; the synchronizer must outlive it.
template <int Exclusive>
class MLockerT
{
public:
    /// Enters synchronizer (spin flag false); throws MException (code 0) "Could not acquire
    /// lock." when Enter fails, and then holds nothing.
    [[nodiscard]] explicit MLockerT(MSynchronizer& synchronizer, bool wait = true, int mode = Exclusive)
    {
        Take(synchronizer, wait, mode);
    }
    /// As above; a null synchronizer leaves the holder holding nothing, without error.
    [[nodiscard]] explicit MLockerT(MSynchronizer* synchronizer, bool wait = true, int mode = Exclusive)
    {
        if (synchronizer != nullptr)
            Take(*synchronizer, wait, mode);
    }
    MLockerT(const MLockerT&) = delete;
    MLockerT& operator=(const MLockerT&) = delete;
    /// Leaves what the holder holds.
    ~MLockerT()
    {
        if (mSynchronizer != nullptr)
            mSynchronizer->Exit(mMode);
    }

private:
    void Take(MSynchronizer& synchronizer, bool wait, int mode)
    {
        if (!synchronizer.Enter(wait, mode, false))
            throw MException("", "Could not acquire lock.", 0);
        mSynchronizer = &synchronizer;
        mMode = mode;
    }

    MSynchronizer* mSynchronizer = nullptr;
    int mMode = 0;
};
