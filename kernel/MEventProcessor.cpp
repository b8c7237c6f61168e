#include "kernel/MEventProcessor.h"
#include "kernel/MEventQueuedHook.h"

#include "kernel/MEvent.h"
#include "kernel/MEventSynchronizer.h"

#include <optional>

namespace {

// Every processor alive, so that a dying event can clear its entries without following a
// pointer to a processor that died before it. Constant-initialised: usable at any time.
constinit MEventProcessor* sFirstAlive = nullptr;

} // namespace

MEventProcessor& MEventProcessor::Global()
{
    static MEventProcessor global;
    return global;
}

MEventProcessor::MEventProcessor()
{
    const MEventSynchronizer lock;
    mNextAlive = sFirstAlive;
    sFirstAlive = this;
}

MEventProcessor::~MEventProcessor()
{
    const MEventSynchronizer lock;
    for (MEventProcessor** link = &sFirstAlive; *link != nullptr; link = &(*link)->mNextAlive) {
        if (*link == this) {
            *link = mNextAlive;
            break;
        }
    }
    mQueue.Clear();
}

void (*MOnGlobalEventQueued)() = nullptr;

void MEventProcessor::ExecuteEvent(MEventBase& event)
{
    {
        const MEventSynchronizer lock;
        mQueue.PushBack(&event);
    }
    if (MOnGlobalEventQueued != nullptr && this == &Global())
        MOnGlobalEventQueued();
}

void MEventProcessor::UnRegisterEvent(MEventBase& event)
{
    const MEventSynchronizer lock;
    mQueue.RemoveIf([&](const MEventBase* entry) { return entry == &event; });
}

void MEventProcessor::ExecuteEvents()
{
    int count = 0;
    {
        const MEventSynchronizer lock;
        count = mQueue.GetCount();
    }
    // Each entry leaves the queue under the lock before it runs, so a nested drain never runs
    // it again. Entry and record are taken in one hold, which the event leaves before its
    // handlers run.
    for (int i = 0; i < count; ++i) {
        std::optional<MEventSynchronizer> held(std::in_place);
        if (mQueue.GetCount() == 0)
            return;
        MEventBase* event = mQueue.Front();
        mQueue.PopFront();
        event->TakeAndExecutePendingEvent(held);
    }
}

int MEventProcessor::GetQueueCount() const
{
    const MEventSynchronizer lock;
    return mQueue.GetCount();
}

int MEventProcessor::GetQueueCapacity() const
{
    const MEventSynchronizer lock;
    return mQueue.GetCapacity();
}

void MEventProcessor::UnRegisterEventEverywhere(MEventBase& event)
{
    const MEventSynchronizer lock;
    for (MEventProcessor* processor = sFirstAlive; processor != nullptr; processor = processor->mNextAlive)
        processor->UnRegisterEvent(event);
}
