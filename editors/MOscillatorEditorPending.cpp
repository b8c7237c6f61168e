/*
 * Builds small placeholder windows with a caption and no controls. Each constructor picks a root
 * through the first helper, passes it to the window base and lets the second helper create the
 * window; the oscillator argument is ignored, so nothing here reads or changes it.
 */
#include "editors/MOscillatorEditor.h"
#include "editors/detail/OscillatorWindowsPending.h"
#include "gui/core/MWindows.h"

// Plain empty windows until the real ones are built.

namespace {
MControl& PendingWindowRoot(MControl& parent)
{
    // A parent without a module has no desktop to ask for, so it serves as the root itself.
    return parent.Module != nullptr ? parent.Module->GetDesktop() : parent;
}

void MakePendingWindow(MControl& window, const MStringT<60>& caption)
{
    window.MakeWindow(nullptr, caption, 1, {0, 0}, {1, 1}, 0, 0);
    // Keeps the window at a usable size although it is created only 1 by 1.
    window.MinClientSize = {120, 60};
}
} // namespace

MOscillatorEditorAdvanced::MOscillatorEditorAdvanced(MOscillator&, MOscillatorEditor& editor)
    : MWindow(PendingWindowRoot(editor), "SignalGenerator_Advanced")
{
    MakePendingWindow(*this, "Advanced");
}

MOscillatorEditorAdvanced::~MOscillatorEditorAdvanced() = default;

MOscillatorEditorHarmonicsGenerator::MOscillatorEditorHarmonicsGenerator(MOscillator&,
                                                                         MOscillatorEditor& editor)
    : MWindow(PendingWindowRoot(editor), "SignalGenerator_HarmonicsGenerator")
{
    MakePendingWindow(*this, "Generator");
}

MOscillatorEditorHarmonicsGenerator::~MOscillatorEditorHarmonicsGenerator() = default;

MOscillatorEnvelopeEditor::MOscillatorEnvelopeEditor(MControl& parent, MOscillator&)
    : MWindow(PendingWindowRoot(parent), "SignalGenerator_CustomShape")
{
    MakePendingWindow(*this, "Custom shape");
}

MOscillatorEnvelopeEditor::~MOscillatorEnvelopeEditor() = default;
