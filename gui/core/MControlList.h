#pragma once

#include "gui/core/MControl.h"
#include "kernel/MList.h"

/// Borrowed controls handled as one group (panels enabled and disabled together). The controls
/// must outlive the list or be removed from it first. GUI thread only.
class MControlList : public MPointerList<MControl>
{
public:
    /// Calls SetEnabled(enabled) on every control of the list, in order.
    void SetEnabled(char enabled);
};
