#pragma once

#include "kernel/detail/MRingQueue.h"

class MEventBase;

/// A queue of event runs, drained in order by the thread that owns the processor. Each entry
/// stands for one record queued in its event; the event keeps the record, the processor only
/// the order. Any thread may queue; only the owner thread drains. Guarded by the event lock.
class MEventProcessor
{
public:
    /// A processor with an empty queue and no storage.
    MEventProcessor();
    MEventProcessor(const MEventProcessor&) = delete;
    MEventProcessor& operator=(const MEventProcessor&) = delete;
    /// Frees the queue; events still queued are left with records that no drain will run.
    virtual ~MEventProcessor();

    /// Appends one entry for the event. The first 32 entries need no allocation.
    void ExecuteEvent(MEventBase& event);
    /// Removes every entry of the event; the others keep their order.
    void UnRegisterEvent(MEventBase& event);
    /// Runs the entries present at the start, oldest first, each exactly once even when a
    /// handler drains again. Entries queued meanwhile wait for the next drain. Owner thread only.
    void ExecuteEvents();

    /// Entries waiting.
    int GetQueueCount() const;
    /// Slots of the queue storage: 0, 32 (inline) or a power of two above (heap, kept until
    /// the processor dies).
    int GetQueueCapacity() const;

    /// Removes the event's entries from every processor alive; called when the event dies or
    /// drops its records, so no queue keeps an entry for a dead event.
    static void UnRegisterEventEverywhere(MEventBase& event);

    /// The processor drained by the GUI thread; made on first use, so no static set-up of
    /// another unit can find it unmade.
    static MEventProcessor& Global();

private:
    MPrivate::MRingQueueT<MEventBase*, 32> mQueue;
    // Link in the chain of live processors, guarded by the event lock.
    MEventProcessor* mNextAlive = nullptr;
};
