#pragma once

#include "kernel/MList.h"

class MEventBase;

/// Base of every object whose member functions can be bound to events as handlers. It lists
/// each event that holds at least one handler bound to it, once, in the order of first binding,
/// so that its death unbinds it from all of them: no handler outlives its target. A target is
/// bound, unbound and destroyed on the thread that runs the events it is bound to; the list is
/// changed only under the event lock.
class MEventTarget
{
public:
    /// A target bound to nothing.
    MEventTarget() = default;
    /// A copy is bound to nothing: bindings belong to the original object.
    MEventTarget(const MEventTarget&) noexcept {}
    /// Keeps this target's own bindings.
    MEventTarget& operator=(const MEventTarget&) noexcept { return *this; }
    /// Unbinds this target from every event (ClearEventTarget).
    virtual ~MEventTarget();

    /// Lists the event, unless it is listed already. Called by the event that binds a handler.
    void RegisterEvent(MEventBase& event);
    /// Takes the event off the list (nothing when absent) and gives back storage not needed.
    void UnRegisterEvent(MEventBase& event);
    /// Removes every handler bound to this target from every event; the list ends empty.
    void ClearEventTarget();

    /// The events holding handlers of this target, in order of first binding. Read on the
    /// target's thread only.
    const MPointerList<MEventBase, 5>& GetRegisteredEvents() const { return mEvents; }

private:
    MPointerList<MEventBase, 5> mEvents;
};
