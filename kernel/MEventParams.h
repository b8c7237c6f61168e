#pragma once

#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <cstdint>

class MControl;
class MEventProcessor;
class MEventTarget;
class MMenu;
struct MSystemEventParams;

/// The record of notify events, and the leading fields of every control event's record.
/// Handlers receive a reference to a copy, never to the sender's record.
struct MOnNotifyParams
{
    /// The processor when the handlers run from its queue; null when they run at once.
    MEventProcessor* processor = nullptr;
    /// The sender: the control for control events, the task for a thread-pool task's event.
    void* control = nullptr;
    /// Filled by the sender: menus put the chosen entry's value here (read as int32 or pointer).
    int64_t value = 0;

    /// The sending control; meaningful only for events that controls raise.
    MControl* GetControl() const { return static_cast<MControl*>(control); }
};

/// A click, with its position.
struct MOnClickParams : MOnNotifyParams
{
    /// Where the click happened.
    MVector2DT<int> position;
};

/// A notification about one item (an index, a list entry, a point).
template <class T>
struct MOnItemParams : MOnNotifyParams
{
    /// The item concerned.
    T item{};
};

/// A platform event being dispatched to a control; handlers may change it.
struct MOnSystemEventParams : MOnNotifyParams
{
    /// The dispatched record; borrowed from the dispatcher for the duration of the run.
    MSystemEventParams* event = nullptr;
};

/// A choice in the menu bar: value 0, the bar as sender.
struct MOnMenuParams : MOnNotifyParams
{
    /// The menu that closed with a choice; null for a bar item without menu.
    MMenu* menu = nullptr;
    /// The menu's chosen entry, or the bar item clicked when it has no menu.
    MEventTarget* item = nullptr;
};

/// A notification carrying a text.
struct MOnStringParams : MOnNotifyParams
{
    /// The text; queued copies share it by count.
    MStringT<60> text;
};

template <>
struct MIsRelocatable<MOnStringParams> : std::true_type
{};
