#pragma once

class MLock;

/// Scoped holder of the event lock (MGlobals::EventLock), the one recursive lock that guards
/// every event, every target's registration list and every processor's queue of the process.
/// The constructor enters, the destructor leaves; lives on the stack of the entering thread. No
/// other code takes the lock, and no handler ever runs under it. Once the globals have been
/// destroyed at the end of the process, events run unlocked.
class MEventSynchronizer
{
public:
    /// Enters the event lock, waiting as long as it takes (a thread that holds it only counts).
    MEventSynchronizer();
    MEventSynchronizer(const MEventSynchronizer&) = delete;
    MEventSynchronizer& operator=(const MEventSynchronizer&) = delete;
    /// Leaves the event lock once.
    ~MEventSynchronizer();

    /// The event lock, a member of the globals (made first when they are not yet).
    static MLock& GetLock();

private:
    MLock* mLock = nullptr; // the lock entered; null after the globals are gone
};
