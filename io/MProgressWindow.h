#pragma once

#include "io/MProgressTarget.h"
#include "kernel/MString.h"

#include <memory>

/// A progress window shown while work runs on the calling thread: one bar over 0 to 1, no
/// Cancel button, repainted by the work's reports (no loop of its own). Destroying it hides it.
class MProgressWindowTarget : public MProgressTarget
{
public:
    virtual ~MProgressWindowTarget() = default;
};

/// Shows a progress window with the text and caption. Until the dialogs install their opener
/// it is a window nobody sees, so silent runs and tests without one work the same way.
[[nodiscard]] std::unique_ptr<MProgressWindowTarget> MOpenProgressWindow(const MStringT<60>& text,
                                                                         const MStringT<60>& caption);

/// What MOpenProgressWindow calls; the dialogs install their own in an interactive run.
using MProgressWindowOpener = std::unique_ptr<MProgressWindowTarget> (*)(const MStringT<60>& text,
                                                                         const MStringT<60>& caption);

/// Installs the opener (null restores the unseen window); returns the previous one.
MProgressWindowOpener MSetProgressWindowOpener(MProgressWindowOpener opener);
