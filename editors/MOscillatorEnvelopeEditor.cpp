#include "editors/MOscillatorEnvelopeEditor.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"

MOscillatorEnvelopeEditor::MOscillatorEnvelopeEditor(MControl& parent, MOscillator& oscillator)
    : MEnvelopeEditor(parent, "SignalGenerator_EnvelopeEditor", "Edit the signal shape",
                      oscillator.Normal.Envelope),
      Oscillator(&oscillator)
{
    SetHelpMessage("<name>Signal generator custom shape editor</name> controls the custom shape. You can "
                   "edit virtually any shape that you can imagine and then blend it with the standard "
                   "shapes, the step sequencer etc.");
    // Custom shapes keep a preset file of their own, apart from other envelopes; no preset has
    // been read under the old kind yet.
    PresetManager.KindName = "MOscillatorCustomShape";
    if (oscillator.HighFrequency)
        return;
    GraphEditor->AxisRendererX = &BarAxis;
    GraphEditor->XUnitNameCallback = MGraphEditor::NumberUnitNameCallback;
    GraphEditor->RangeMinX = 1.0;
    GraphEditor->RangeMaxX = 5.0;
}

MOscillatorEnvelopeEditor::~MOscillatorEnvelopeEditor()
{
    // The bar axis dies before the graph editor, which the control tree deletes later.
    if (GraphEditor != nullptr && GraphEditor->AxisRendererX == &BarAxis)
        GraphEditor->AxisRendererX = nullptr;
}
