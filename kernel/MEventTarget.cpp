#include "kernel/MEventTarget.h"

#include "kernel/MEvent.h"
#include "kernel/MEventSynchronizer.h"

namespace {

int FindEvent(const MPointerList<MEventBase, 5>& events, const MEventBase* event)
{
    for (int i = 0; i < events.GetCount(); ++i) {
        if (events[i] == event)
            return i;
    }
    return -1;
}

} // namespace

MEventTarget::~MEventTarget()
{
    ClearEventTarget();
}

void MEventTarget::RegisterEvent(MEventBase& event)
{
    const MEventSynchronizer lock;
    if (FindEvent(mEvents, &event) < 0)
        mEvents.Add(&event);
}

void MEventTarget::UnRegisterEvent(MEventBase& event)
{
    const MEventSynchronizer lock;
    // Shrinking reallocates only when the fitted capacity differs; five or fewer fit inline.
    mEvents.Delete(FindEvent(mEvents, &event), /*keep=*/0, /*shrink=*/1);
}

void MEventTarget::ClearEventTarget()
{
    // Bindings change only on this target's thread, so an empty list cannot fill meanwhile.
    if (mEvents.GetCount() == 0)
        return;
    const MEventSynchronizer lock;
    while (mEvents.GetCount() > 0) {
        MEventBase* event = mEvents[0];
        event->Delete(this);
        // Delete unregisters the event; should the lists ever disagree, the loop must still end.
        if (mEvents.GetCount() > 0 && mEvents[0] == event)
            mEvents.Delete(0, /*keep=*/0, /*shrink=*/1);
    }
}
