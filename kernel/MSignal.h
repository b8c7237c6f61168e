#pragma once

#include "kernel/MSemaphore.h"

#include <cstdint>

/// The wake-up signal of a thread: a semaphore with no free count at first. With auto reset
/// cleared, a successful wait gives its count straight back, so the signal stays set for every
/// other waiter.
class MSignal final : public MSemaphore
{
public:
    /// A clear signal with auto reset on.
    MSignal() : MSemaphore(0) {}

    /// Waits for the signal (or only looks, without wait); with auto reset off a successful
    /// wait leaves the signal set. False when it was not set.
    bool Enter(bool wait, int mode, bool spin) override;

    /// Whether a successful wait consumes the signal (true at construction).
    void SetAutoReset(bool autoReset) { mAutoReset = autoReset ? 1 : 0; }

private:
    int32_t mAutoReset = 1;
};
