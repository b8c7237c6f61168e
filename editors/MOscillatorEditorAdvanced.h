#pragma once

#include "gui/core/MControlList.h"
#include "gui/core/MWindow.h"
#include "presets/MPresetManager.h"

class MEnvelopeEditorControl;
class MOscillator;
class MOscillatorEditor;

/// The floating window "Advanced settings" of one oscillator: normalisation, inversion,
/// crossfading and the 1-to-0 smoothing, the custom sample and its depth, the shape operations,
/// seven added harmonics, the post-processing and the two transformation envelopes. Its controls
/// edit the oscillator's settings in place (the window keeps no copy); presets of the kind
/// "MOscillator_AdvancedSettings" are the oscillator's advanced-settings XML. Borrows the
/// oscillator, which outlives it; the controls belong to the control tree. GUI thread only.
class MOscillatorEditorAdvanced : public MWindow
{
public:
    /// Builds the window under the GUI root, owned by the editor control's window. A setting
    /// outside its control's range is brought into it, and the oscillator is then rendered again
    /// and the window's OnChange queued.
    MOscillatorEditorAdvanced(MOscillator& oscillator, MOscillatorEditor& editor);
    /// The same window owned by parent's window (none when parent is the root), for a caller
    /// without an editor control.
    MOscillatorEditorAdvanced(MOscillator& oscillator, MControl& parent);
    ~MOscillatorEditorAdvanced() override;

    /// The oscillator renders from its edited settings at once.
    void OnActualiseImmediate(MOnNotifyParams& params);
    /// "Load sample": an audio file chosen in the file dialog becomes the custom sample.
    void OnLoadCustomSample(MOnNotifyParams& params);
    /// "Clear sample": the custom sample is turned off.
    void OnClearCustomSample(MOnNotifyParams& params);
    /// A harmonic's level or phase button changed: the oscillator's item event of that harmonic.
    void OnShapeHarmonicChangeHandler(MOnNotifyParams& params);

    /// Names the preset (false, nothing stored, when cancelled), then stores the advanced settings.
    bool SavePreset(MXmlItem& item, int index, MControl* control, char quiet,
                    const MStringT<60>& name) override;
    /// Reads the advanced settings, renders and refreshes every control; true.
    bool LoadPreset(MXmlItem& item, MControl* control) override;

    MOscillator* Oscillator;
    MEnvelopeEditorControl* ShapeTransformEditor = nullptr;
    MEnvelopeEditorControl* AmplitudeTransformEditor = nullptr;
    /// "Depth" and "Clear", enabled only with a custom sample; borrowed from the control tree.
    MControlList CustomSampleControls;
    MPresetManager Presets;

private:
    MOscillatorEditorAdvanced(MOscillator& oscillator, MControl& root, MControl* owner);
    void BuildSettings(MControl& left);
    void BuildCustomSample(MControl& left);
    void BuildShape(MControl& left);
    void BuildHarmonics(MControl& right);
    void BuildPostProcessing(MControl& right);
    void BuildTransformations();
    /// Renders, follows the custom sample, re-reads every control and queues OnChange.
    void Refresh();
    void EnableCustomSampleControls();
    void QueueOnChange();

    /// A value's construction moved its setting into range.
    bool mClamped = false;
};
