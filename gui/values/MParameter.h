#pragma once

#include "kernel/MEvent.h"
#include "kernel/MEventParams.h"
#include "kernel/MEventTarget.h"

#include <cstdint>

class MControl;

/// A value the owner publishes and that may change outside the editors (automation, another
/// editor), to which editor controls are bound: a bound control refreshes when the parameter
/// announces a change, and, as the flags ask, its edits reach the parameter and its mouse and
/// touch events are passed on. What the value is, its range and how it is published belong to
/// the owner's concrete parameter (GetValue, PublishValue). A bound control must not outlive
/// the parameter: the control keeps a borrowed pointer to it. GUI thread only.
class MParameter : public MEventTarget
{
public:
    using NotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
    using TouchEvent = MEvent<MOnSystemEventParams, MHandlerNoAdditionals>;

    /// Bits of Flags.
    enum : int32_t
    {
        /// With Deferred: an unforced notification is held back (fires OnDeferred) ...
        Deferred = 0x20,
        /// ... unless this bit is set too.
        Immediate = 0x02,
        /// A bound control's mouse and touch events are passed on to OnTouch.
        PassTouch = 0x20000,
        /// A bound control's changes notify the parameter.
        NotifyOnEdit = 0x40000,
    };
    /// The tag under which a bound control keeps its parameter ("PARA").
    static const int32_t kTag;

    MParameter() = default;
    MParameter(const MParameter&) = delete;
    MParameter& operator=(const MParameter&) = delete;
    ~MParameter() override = default;

    /// Binds control: its edits and touches reach the parameter as Flags ask, it refreshes on
    /// every announced change, and it keeps the parameter under kTag (replacing another
    /// parameter there; nothing is kept when its tag slots are full). Binding twice changes nothing.
    void RegisterEditor(MControl& control);
    /// Spreads a change: publishes the current value (or, unforced with Deferred alone, fires
    /// OnDeferred instead); with announce fires OnValue; with editors queues one refresh of the
    /// bound controls on the global processor, unless one is pending or none is bound.
    void NotifyChanged(char announce, char force, char editors);
    /// The parameter a control was bound to last; null when none.
    static MParameter* GetBoundParameter(const MControl& control);

    /// A bound control changed: NotifyChanged(true, false, true).
    void OnParameterChangeHandler(MOnNotifyParams& params);
    /// A bound control's system event: OnTouch at once, with this parameter as sender, the
    /// event's type as value and the event itself.
    void OnParameterTouchHandler(MOnSystemEventParams& params);

    /// The parameter's current value.
    virtual double GetValue() = 0;
    /// Publishes value to the owner.
    virtual void PublishValue(double value) = 0;

    int32_t Flags = 0;
    /// The bound controls listen here and refresh.
    NotifyEvent OnEditors;
    /// Fired when a notification announces the change.
    NotifyEvent OnValue;
    /// Fired instead of publishing, on the deferred path.
    NotifyEvent OnDeferred;
    /// Receives the mouse and touch events of bound controls.
    TouchEvent OnTouch;
};
