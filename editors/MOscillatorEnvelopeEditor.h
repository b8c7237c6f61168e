#pragma once

#include "editors/MAxisRenderer.h"
#include "editors/MEnvelopeEditor.h"

class MOscillator;

/// The window "Edit the signal shape": the envelope editor window over an oscillator's custom
/// shape, with presets of its own kind "MOscillatorCustomShape" and, for an oscillator used at low
/// frequency, a horizontal axis in bars and beats (1.00 at the cycle's start, 5.00 at its end).
/// Borrows the oscillator, which outlives the window. GUI thread only.
class MOscillatorEnvelopeEditor final : public MEnvelopeEditor
{
public:
    /// A window under the GUI root owned by parent's window (the oscillator editor), not yet shown.
    MOscillatorEnvelopeEditor(MControl& parent, MOscillator& oscillator);
    ~MOscillatorEnvelopeEditor() override;

    MOscillator* Oscillator;
    MAxisRendererMusical BarAxis;
};
