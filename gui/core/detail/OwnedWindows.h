#pragma once

#include "gui/core/MControl.h"
#include "gui/core/MWindows.h"
#include "kernel/MList.h"

namespace MGuiDetail {
/// Runs action on each window window owns. Owned windows may close or go while the list is
/// walked: a copy is walked, and a window no longer valid is skipped.
template <class Action>
void ForEachOwned(MControl& window, Action action)
{
    MPointerList<MControl, 0> owned;
    for (MControl* w : window.OwnedWindows)
        owned.Add(w);
    for (MControl* w : owned)
        if (MWindows::Instance == nullptr || MWindows::Instance->IsValidWindow(w) ||
            w->OwnerWindow == &window)
            action(*w);
}
} // namespace MGuiDetail
