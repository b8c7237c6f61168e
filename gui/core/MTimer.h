#pragma once

#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"

/// The periodic timer of the GUI thread, on the window system's run-loop timers: it fires in
/// the main loop and inside modal loops, and every tick calls OnTimer, whose default raises
/// TimerEvent at once. Often a second base class; deleted through its pointer, so its
/// destructor is virtual. GUI thread only.
class MTimer
{
public:
    /// Stopped, with an empty event.
    MTimer() = default;
    /// Removes the installed timer.
    virtual ~MTimer();
    MTimer(const MTimer&) = delete;
    MTimer& operator=(const MTimer&) = delete;

    /// (Re)starts the timer: first tick and every further one after ms milliseconds. Nothing is
    /// installed without a window system.
    void Start(int ms);
    /// Removes the installed timer; a stopped timer stays stopped.
    void Stop();
    /// True while a timer is installed.
    bool IsRunning() const { return InstalledTimer != 0; }
    /// One tick: raises TimerEvent at once with empty notify parameters.
    virtual void OnTimer();

    /// The tick's event: binding a handler tells the timer (OnTimerHandlerAdded).
    class MTickEvent : public MEvent<MOnNotifyParams>
    {
    public:
        explicit MTickEvent(MTimer& owner) : mOwner(owner) {}

    protected:
        void OnHandlerAdded() override { mOwner.OnTimerHandlerAdded(); }

    private:
        MTimer& mOwner;
    };

    /// The installed run-loop timer's id; 0 while stopped.
    int InstalledTimer = 0;
    /// Raised by the default OnTimer.
    MTickEvent TimerEvent{*this};

protected:
    /// A handler was bound to TimerEvent, on the binding thread; nothing by default. A timer that
    /// stops while nobody listens starts again here.
    virtual void OnTimerHandlerAdded() {}
};
