#pragma once

#include "kernel/MString.h"

/// The lock that keeps a second copy of the program from running on the same settings folder:
/// an exclusive, non-blocking flock on a private file (mode 0600, links not followed, not
/// inherited by started programs). Held until Release or destruction.
class MSingleInstanceLock
{
public:
    MSingleInstanceLock() = default;
    ~MSingleInstanceLock() { Release(); }
    MSingleInstanceLock(const MSingleInstanceLock&) = delete;
    MSingleInstanceLock& operator=(const MSingleInstanceLock&) = delete;

    /// "VANTREEL_LOCK_PATH" when set, else "vantreel.lock" in the settings folder, whatever the
    /// session's runtime folder.
    [[nodiscard]] static MStringT<60> GetDefaultPath(const MStringT<60>& settingsPath);
    /// Opens the file (created when missing) and takes the lock; false when another process
    /// holds it. Raises MException naming the file and the cause when it cannot be opened or
    /// locked, is no plain file (a link, a folder), or belongs to another user (named).
    bool Acquire(const MStringT<60>& path);
    /// Releases the lock and closes the file; nothing when none is held.
    void Release();
    [[nodiscard]] bool IsHeld() const { return Descriptor >= 0 && Result == 0; }

    /// The lock file's descriptor; -1 while none is open.
    int Descriptor = -1;
    /// The lock request's result: 0 held, -1 refused.
    int Result = 0;
};
