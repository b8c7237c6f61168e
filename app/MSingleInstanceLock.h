#pragma once

#include "kernel/MString.h"

#include <memory>

/// The lock that keeps a second copy of the program from running on the same settings folder:
/// an exclusive, non-blocking flock on a private file (mode 0600, links not followed, not
/// inherited by started programs), and on a further file when one is added. Owns the added
/// lock. Held until Release or destruction.
class MSingleInstanceLock
{
public:
    MSingleInstanceLock() = default;
    ~MSingleInstanceLock() { Release(); }
    MSingleInstanceLock(const MSingleInstanceLock&) = delete;
    MSingleInstanceLock& operator=(const MSingleInstanceLock&) = delete;

    /// "vantreel.lock" in the settings folder, whatever the session's runtime folder.
    [[nodiscard]] static MStringT<60> GetDefaultPath(const MStringT<60>& settingsPath);
    /// "VANTREEL_LOCK_PATH": a lock taken besides the settings folder's, never in its place; empty
    /// when unset.
    [[nodiscard]] static MStringT<60> GetAddedPath();
    /// Opens the file (created when missing) and takes the lock, and added's too when it is
    /// another file (compared as opened, whatever the spelling); false when another process
    /// holds either (then neither is held). Raises MException naming the file and the cause when
    /// one cannot be opened or locked, is no plain file (a link, a folder), or belongs to another
    /// user (named); neither is held then.
    bool Acquire(const MStringT<60>& path, const MStringT<60>& added = MStringT<60>());
    /// Releases the locks and closes their files; nothing when none is held.
    void Release();
    [[nodiscard]] bool IsHeld() const { return Descriptor >= 0 && Result == 0; }

    /// The lock file's descriptor; -1 while none is open.
    int Descriptor = -1;
    /// The lock request's result: 0 held, -1 refused.
    int Result = 0;

private:
    /// Opens the file at path (created when missing) into Descriptor; raises MException naming
    /// it and the cause when it cannot be opened or is no plain file of this user.
    void Open(const MStringT<60>& path);
    /// Takes the lock on the open file: false, and the file closed, when another process holds
    /// it; raises MException naming path when it cannot be locked.
    bool Lock(const MStringT<60>& path);

    // The added file's lock, held with this one.
    std::unique_ptr<MSingleInstanceLock> mAdded;
};
