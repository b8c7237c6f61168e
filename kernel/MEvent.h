#pragma once

#include "kernel/MEventParams.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MEventSynchronizer.h"
#include "kernel/MEventTarget.h"
#include "kernel/MException.h"
#include "kernel/MHandler.h"
#include "kernel/MList.h"
#include "kernel/detail/MRingQueue.h"

#include <cassert>
#include <concepts>
#include <optional>
#include <utility>

/// The parameter-independent face of every event, through which targets and processors hold
/// events. An event is itself a target, so another event can forward its runs to it.
class MEventBase : public MEventTarget
{
public:
    ~MEventBase() override;

    /// Runs the oldest queued record; nothing when none is left.
    virtual void ExecutePendingEvent() = 0;
    /// Drops every queued record and the event's entries in the processor queues.
    virtual void RemovePendingEvents() = 0;
    /// Unbinds every handler bound to target; nothing when it has none here.
    virtual void Delete(MEventTarget* target) = 0;

protected:
    MEventBase() = default;
    /// A handler was bound; called on the binding thread after the event lock is left, so an
    /// owner that stops work while nobody listens (the GUI root's frame timer) can start again.
    virtual void OnHandlerAdded() {}

private:
    friend class MEventProcessor;
    /// Takes the oldest queued record within the caller's hold of the event lock, leaves the
    /// lock by resetting held, then runs the record. With no record left it only returns.
    virtual void TakeAndExecutePendingEvent(std::optional<MEventSynchronizer>& held) = 0;
};

/// Additionals that pick handlers per record and lend them an object: keyboard shortcuts.
template <class A, class P>
concept MKeyMatchingAdditionals = requires(A& a, const A& constA, P& params)
{
    constA.Matches(params);
    constA.HandOver(params);
    A::PrepareParams(params);
    a.ReleaseAttachedObject();
};

namespace MPrivate {
/// Calls run; an MException is dropped (passed on with PassFailures), anything else is reported
/// as "SYSTEM EXCEPTION! <place>". True when run returned normally.
template <bool PassFailures = false, class Run>
bool RunGuarded(Run&& run, const char* place) noexcept(!PassFailures)
{
    try {
        run();
        return true;
    } catch (const MException&) {
        if constexpr (PassFailures)
            throw;
        return false;
    } catch (...) {
        MReportUnexpectedException(place);
        return false;
    }
}
} // namespace MPrivate

/// An event with parameter record P (MOnNotifyParams or a record derived from it) and handler
/// additionals A. It holds its handlers in binding order and runs them at once on the calling
/// thread or later from a processor's queue, each time with a copy of the sender's record.
/// Threads: handlers are bound, unbound and run on the thread that owns the event, which also
/// destroys it; any thread may queue it (Execute). Handlers always run without the event lock.
template <class P, class A = MHandlerNoAdditionals>
class MEvent : public MEventBase
{
    static constexpr bool kMatchesKeys = MKeyMatchingAdditionals<A, P>;

public:
    /// The handler record of this event.
    using Handler = MHandler<P, MEventTarget, A>;

    /// An event without handlers, queued records or processor.
    MEvent() = default;
    MEvent(const MEvent&) = delete;
    MEvent& operator=(const MEvent&) = delete;
    /// Unbinds every handler, removes the event's entries from the processor queues and
    /// discards its queued records unrun; then unbinds the handlers it holds as a target.
    ~MEvent() override;

    // --- Binding ---------------------------------------------------------------------------

    /// Appends a handler calling member on target (never null). Binding a pair twice makes
    /// the member run twice per execution.
    template <class X, class Y, class Q>
    void Add(X* target, void (Y::*member)(Q&), const A& additionals = A())
    {
        AddHandler(Handler(target, member, additionals));
    }
    /// As Add, unless the same member is already bound to the same target; then nothing changes.
    template <class X, class Y, class Q>
    void AddAvoidDuplicates(X* target, void (Y::*member)(Q&), const A& additionals = A());
    /// Appends a copy of a ready record, whose target must be set; the event takes over its
    /// attached object.
    void AddHandler(const Handler& handler);
    /// Unbinds every handler of target; queued records stay and later run the handlers left.
    void Delete(MEventTarget* target) override;

    // --- Running ---------------------------------------------------------------------------

    /// Runs every handler now with a copy of the record (processor field null). A handler
    /// throwing MException is skipped, anything else is reported; the rest still run. True
    /// when at least one handler returned normally.
    bool ExecuteImmediately(P params) { return RunHandlers(params, "MEvent::ExecuteImmediately"); }
    /// As ExecuteImmediately, except that a handler's MException ends the run and reaches the
    /// caller: for runs whose failure must not pass for success.
    void ExecuteImmediatelyPassingFailures(P params)
    {
        RunHandlers<true>(params, "MEvent::ExecuteImmediately");
    }
    /// Queues one run on processor with a copy of the record whose processor field is set.
    /// False, with nothing queued, when the event has no handler. Any thread.
    bool Execute(MEventProcessor& processor, P params) requires(!kMatchesKeys);
    /// Queues one run when a handler matches the record. Changes the sender's record: its
    /// processor is set, its mouse-button bits are cleared and ownership of its attached
    /// object moves into the queued copy. False, with nothing queued, when none matches.
    bool Execute(MEventProcessor& processor, P& params) requires kMatchesKeys;
    /// Runs the oldest queued record; a record that owns something is destroyed afterwards.
    void ExecutePendingEvent() override;
    /// Drops every queued record (unrun) and the event's entries in the processor queues; the
    /// processor field stays.
    void RemovePendingEvents() override;
    /// Forwards a run of another event: queued on the record's processor when it is set,
    /// else run at once. Bind it with AddAvoidDuplicates(&thisEvent, &MEvent::OnEvent).
    void OnEvent(P& params);

    // --- Inspection ------------------------------------------------------------------------

    /// Handlers bound; read on the event's thread.
    int GetHandlerCount() const { return mHandlers.GetCount(); }
    /// Handler i in binding order, 0 <= i < GetHandlerCount(); read on the event's thread.
    const Handler& GetHandler(int i) const { return mHandlers[i]; }
    /// Capacity of the handler storage; 1 or 2 means the inline room.
    int GetHandlerCapacity() const { return mHandlers.GetCapacity(); }
    /// Records queued and not yet taken.
    int GetPendingCount() const
    {
        const MEventSynchronizer lock;
        return mPending.GetCount();
    }
    /// The processor of the latest queued run; null before the first.
    MEventProcessor* GetProcessor() const
    {
        const MEventSynchronizer lock;
        return mProcessor;
    }

private:
    using HandlerList = MListT<Handler, MItemType::Object, 0, 2>;

    void AddHandlerLocked(const Handler& handler);
    void TakeAndExecutePendingEvent(std::optional<MEventSynchronizer>& held) override;

    template <bool PassFailures = false>
    bool RunHandlers(P& params, const char* place);
    void Enqueue(MEventProcessor& processor, P&& params);
    int FindBinding(const Handler& handler) const;

    MEventProcessor* mProcessor = nullptr;
    HandlerList mHandlers;
    MPrivate::MRingQueueT<P, 1> mPending;
};

// --- Definitions -------------------------------------------------------------------------------

template <class P, class A>
MEvent<P, A>::~MEvent()
{
    {
        // Taken even for an event never bound or queued: senders on other threads write the
        // processor field under the lock.
        const MEventSynchronizer lock;
        if (mProcessor != nullptr)
            MEventProcessor::UnRegisterEventEverywhere(*this);
        for (const Handler& handler : mHandlers)
            handler.target->UnRegisterEvent(*this);
    }
    if constexpr (kMatchesKeys) {
        for (Handler& handler : mHandlers)
            handler.ReleaseAttachedObject();
    }
}

template <class P, class A>
int MEvent<P, A>::FindBinding(const Handler& handler) const
{
    for (int i = 0; i < mHandlers.GetCount(); ++i) {
        if (mHandlers[i].HasSameBinding(handler))
            return i;
    }
    return -1;
}

template <class P, class A>
template <class X, class Y, class Q>
void MEvent<P, A>::AddAvoidDuplicates(X* target, void (Y::*member)(Q&), const A& additionals)
{
    const Handler handler(target, member, additionals);
    {
        const MEventSynchronizer lock;
        if (FindBinding(handler) >= 0)
            return;
        AddHandlerLocked(handler);
    }
    OnHandlerAdded();
}

template <class P, class A>
void MEvent<P, A>::AddHandler(const Handler& handler)
{
    {
        const MEventSynchronizer lock;
        AddHandlerLocked(handler);
    }
    OnHandlerAdded();
}

template <class P, class A>
void MEvent<P, A>::AddHandlerLocked(const Handler& handler)
{
    assert(handler.target != nullptr && "a handler needs a target");
    mHandlers.Add(handler);
    try {
        handler.target->RegisterEvent(*this);
    } catch (...) {
        // An unregistered handler would outlive its target.
        mHandlers.Delete(mHandlers.GetCount() - 1, /*keep=*/1);
        throw;
    }
}

template <class P, class A>
void MEvent<P, A>::Delete(MEventTarget* target)
{
    // Attached objects are released after the lock: their destructors are not ours.
    MStaticListC<A, 2> released;
    {
        const MEventSynchronizer lock;
        int removed = 0;
        int i = 0;
        while (i < mHandlers.GetCount()) {
            if (mHandlers[i].target != target) {
                ++i;
                continue;
            }
            if constexpr (kMatchesKeys)
                released.Add(mHandlers[i]);
            mHandlers.Delete(i, /*keep=*/0, /*shrink=*/1);
            ++removed;
        }
        if (removed > 0)
            target->UnRegisterEvent(*this);
    }
    if constexpr (kMatchesKeys) {
        for (A& additionals : released)
            additionals.ReleaseAttachedObject();
    }
}

template <class P, class A>
template <bool PassFailures>
bool MEvent<P, A>::RunHandlers(P& params, const char* place)
{
    if constexpr (kMatchesKeys)
        A::PrepareParams(params);
    bool anyReturned = false;
    // Handlers bound during the run wait for the next one. A handler may unbind others, so the
    // index is checked against the present count and each record is read afresh and copied:
    // the storage may move while the handler runs.
    const int count = mHandlers.GetCount();
    for (int i = 0; i < count && i < mHandlers.GetCount(); ++i) {
        const Handler handler = mHandlers[i];
        if constexpr (kMatchesKeys) {
            if (!handler.Matches(params))
                continue;
            handler.HandOver(params);
        }
        if (MPrivate::RunGuarded<PassFailures>([&] { handler.Call(params); }, place))
            anyReturned = true;
    }
    return anyReturned;
}

template <class P, class A>
void MEvent<P, A>::Enqueue(MEventProcessor& processor, P&& params)
{
    // Runs under the lock, so a drain never finds an entry without its record.
    assert((mPending.GetCount() == 0 || mProcessor == &processor) &&
           "an event is queued on one processor at a time");
    mProcessor = &processor;
    mPending.PushBack(std::move(params));
    try {
        processor.ExecuteEvent(*this);
    } catch (...) {
        mPending.PopBack();
        throw;
    }
}

template <class P, class A>
bool MEvent<P, A>::Execute(MEventProcessor& processor, P params) requires(!kMatchesKeys)
{
    const MEventSynchronizer lock;
    if (mHandlers.GetCount() == 0)
        return false;
    params.processor = &processor;
    Enqueue(processor, std::move(params));
    return true;
}

template <class P, class A>
bool MEvent<P, A>::Execute(MEventProcessor& processor, P& params) requires kMatchesKeys
{
    const MEventSynchronizer lock;
    if (mHandlers.GetCount() == 0)
        return false;
    params.processor = &processor;
    A::PrepareParams(params);
    for (const Handler& handler : mHandlers) {
        if (handler.Matches(params)) {
            Enqueue(processor, P(std::move(params)));
            return true;
        }
    }
    return false;
}

template <class P, class A>
void MEvent<P, A>::ExecutePendingEvent()
{
    std::optional<MEventSynchronizer> held(std::in_place);
    TakeAndExecutePendingEvent(held);
}

template <class P, class A>
void MEvent<P, A>::TakeAndExecutePendingEvent(std::optional<MEventSynchronizer>& held)
{
    if (mPending.GetCount() == 0)
        return;
    // Moved out, so that the record is destroyed after its run with whatever it owns.
    P params(std::move(mPending.Front()));
    mPending.PopFront();
    held.reset();
    RunHandlers(params, "MEvent::ExecutePendingEvent");
}

template <class P, class A>
void MEvent<P, A>::RemovePendingEvents()
{
    const MEventSynchronizer lock;
    if (mPending.GetCount() == 0)
        return;
    MEventProcessor::UnRegisterEventEverywhere(*this);
    mPending.Clear();
}

template <class P, class A>
void MEvent<P, A>::OnEvent(P& params)
{
    if (params.processor != nullptr) {
        Execute(*params.processor, params);
        return;
    }
    ExecuteImmediately(params);
}
