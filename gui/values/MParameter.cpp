/*
 * Carries changes between a parameter and its bound controls through events. Binding adds handlers
 * in both directions; a control's edit then returns as an unforced notification, which publishes
 * or defers, fires OnValue and finally queues the refresh. OnValue listeners therefore run after
 * PublishValue or the OnDeferred handlers have returned.
 */
#include "gui/values/MParameter.h"

#include "gui/core/MControl.h"
#include "gui/core/MSystemEventParams.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MEventSynchronizer.h"
#include "kernel/MTagSet.h"

const int32_t MParameter::kTag = MMakeTag("PARA");

void MParameter::RegisterEditor(MControl& control)
{
    // These flag bits are read at binding time, so setting them later affects a bound control only
    // when it is registered again.
    if ((Flags & NotifyOnEdit) != 0)
        control.OnChange.AddAvoidDuplicates(this, &MParameter::OnParameterChangeHandler);
    if ((Flags & PassTouch) != 0)
        control.OnSystemEvent.AddAvoidDuplicates(this, &MParameter::OnParameterTouchHandler);
    OnEditors.AddAvoidDuplicates(&control, &MControl::OnPerformActualise);

    // A control whose sixteen slots hold other tags keeps no parameter; the binding stands.
    MAttachedValue* slot = control.Tags.Find(kTag);
    if (slot == nullptr) {
        bool hasFree = false;
        for (int i = 0; i < 16 && !hasFree; ++i)
            hasFree = control.Tags.GetSlot(i).tag == MTagSlot::kFree;
        if (!hasFree)
            return;
        slot = &control.Tags.Add(kTag);
    }
    slot->SetPointer(this);
}

void MParameter::NotifyChanged(char announce, char force, char editors)
{
    MOnNotifyParams params;
    params.control = this;
    // Flags 0x20 with force 0 defers; 0x22, or a nonzero force, publishes.
    if (force == 0 && (Flags & Deferred) != 0 && (Flags & Immediate) == 0)
        OnDeferred.ExecuteImmediately(params);
    else
        PublishValue(GetValue());
    if (announce != 0)
        OnValue.ExecuteImmediately(params);
    if (editors == 0)
        return;
    // Queued, so a change made inside a control's own change handler does not re-enter it.
    const MEventSynchronizer lock;
    // While a refresh waits in the queue, further changes add none: three quick edits can end in
    // one refresh.
    if (OnEditors.GetHandlerCount() > 0 && OnEditors.GetPendingCount() == 0)
        OnEditors.Execute(MEventProcessor::Global(), params);
}

MParameter* MParameter::GetBoundParameter(const MControl& control)
{
    return static_cast<MParameter*>(control.Tags.FindPointer(kTag));
}

void MParameter::OnParameterChangeHandler(MOnNotifyParams&)
{
    NotifyChanged(1, 0, 1);
}

void MParameter::OnParameterTouchHandler(MOnSystemEventParams& params)
{
    MOnSystemEventParams touch;
    touch.control = this;
    touch.event = params.event;
    // A null event still reaches OnTouch, as a null pointer with value 0.
    touch.value = params.event != nullptr ? params.event->Type : 0;
    OnTouch.ExecuteImmediately(touch);
}
