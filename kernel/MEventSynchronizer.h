#pragma once

class MLock;

/// Scoped holder of the event lock, the one recursive lock that guards every event, every
/// target's registration list and every processor's queue of the process. The constructor
/// enters, the destructor leaves; lives on the stack of the entering thread. No other code
/// takes the lock, and no handler ever runs under it.
class MEventSynchronizer
{
public:
    /// Enters the event lock, waiting as long as it takes (a thread that holds it only counts).
    MEventSynchronizer();
    MEventSynchronizer(const MEventSynchronizer&) = delete;
    MEventSynchronizer& operator=(const MEventSynchronizer&) = delete;
    /// Leaves the event lock once.
    ~MEventSynchronizer();

    /// The event lock. It exists from before the first dynamic initialiser to after the last
    /// static destructor, so events and targets with static storage may use it at any time.
    static MLock& GetLock();
};
