#pragma once

#include "gui/core/MWindow.h"

class MControl;
class MOscillator;
class MOscillatorEditor;

// Declarations of the oscillator editor's windows that are built elsewhere; the definitions
// beside them take their place.

class MOscillatorEditorAdvanced : public MWindow
{
public:
    MOscillatorEditorAdvanced(MOscillator& oscillator, MOscillatorEditor& editor);
    ~MOscillatorEditorAdvanced() override;
};

class MOscillatorEditorHarmonicsGenerator : public MWindow
{
public:
    MOscillatorEditorHarmonicsGenerator(MOscillator& oscillator, MOscillatorEditor& editor);
    ~MOscillatorEditorHarmonicsGenerator() override;
};

class MOscillatorEnvelopeEditor : public MWindow
{
public:
    MOscillatorEnvelopeEditor(MControl& parent, MOscillator& oscillator);
    ~MOscillatorEnvelopeEditor() override;
};
