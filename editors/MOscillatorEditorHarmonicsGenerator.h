#pragma once

#include "editors/MAudioImageGraph.h"
#include "editors/MAxisRenderer.h"
#include "editors/MLineGraph.h"
#include "gui/core/MWindow.h"
#include "presets/MPresetManager.h"

class MAudioBuffer;
class MEditMultiLine;
class MGraphEditor;
class MKnob;
class MOscillator;
class MOscillatorEditor;
class MSwitcher;

/// The floating window "Harmonics generator" of one oscillator: the generator's and the
/// post-processor's settings, a new random seed, the sample analyser (a loaded audio file with a
/// draggable analysis position, the analysed period and the analysis log). Every change
/// regenerates the harmonics at once and tells the editor control. Presets of the kind
/// "MOscillator_HarmonicGenerator" are the generator's XML. Borrows the oscillator and its two
/// analysis buffers, and the editor control, which outlive it; the controls belong to the control
/// tree. GUI thread only.
class MOscillatorEditorHarmonicsGenerator : public MWindow
{
public:
    /// Builds the window under the GUI root, owned by the editor control's window; the stored
    /// sample path is loaded when the oscillator holds no sample yet.
    MOscillatorEditorHarmonicsGenerator(MOscillator& oscillator, MOscillatorEditor& editor);
    /// The same window owned by parent's window (none when parent is the root) and telling no
    /// editor control.
    MOscillatorEditorHarmonicsGenerator(MOscillator& oscillator, MControl& parent);
    ~MOscillatorEditorHarmonicsGenerator() override;

    /// A generator, post-processor or sample-ratio knob changed.
    void OnChangeSettings(MOnNotifyParams& params);
    /// "Random seed": the next draw of the process-wide generator (never 4294967295) as the seed.
    void OnGenerate(MOnNotifyParams& params);
    /// Averaging, detection mode or the position line changed: analyse the sample again.
    void OnChangeSampleSettings(MOnNotifyParams& params);
    /// "Load file": an audio file chosen in the file dialog becomes the analysed sample.
    void OnLoadSample(MOnNotifyParams& params);
    /// Shows the analysis controls and graphs when there is a sample, refreshes the pictures
    /// and lays the window out again.
    void ActualiseSample();
    /// Regenerates the harmonics (rendering them when reinitialise is set), queues the
    /// oscillator's OnChange unless one is pending, and tells the editor control at once.
    void Generate(char reinitialise);

    /// Names the preset (false, nothing stored, when cancelled), then stores the generator.
    bool SavePreset(MXmlItem& item, int index, MControl* control, char quiet,
                    const MStringT<60>& name) override;
    /// Reads the generator, reloads its sample file, regenerates and refreshes; true.
    bool LoadPreset(MXmlItem& item, MControl* control) override;
    /// New generator values and seed; the sample is dropped.
    void RandomizeUsingPresets() override;

    /// Loads the stored sample path into the sample buffer when it names a regular file that
    /// loads; anything else (a missing file, a FIFO, a device, a broken file) leaves the buffer
    /// as it was. An empty path clears the buffer.
    void ReloadSample();

    MOscillator* Oscillator;
    MOscillatorEditor* Editor;
    MAudioImageGraph SampleImage;
    MAudioImageGraph PeriodImage;
    /// Children, owned by the control tree.
    MGraphEditor* SampleView = nullptr;
    MGraphEditor* PeriodView = nullptr;
    MEditMultiLine* LogView = nullptr;
    MKnob* SampleRatioKnob = nullptr;
    MKnob* AveragingKnob = nullptr;
    MSwitcher* DetectionModeSwitcher = nullptr;
    /// The oscillator's analysis sample and extracted period.
    MAudioBuffer* SampleBuffer;
    MAudioBuffer* PeriodBuffer;
    MLineGraphVertical PositionMarker;
    MAxisRendererPercents PercentAxis;
    MPresetManager Presets;

private:
    MOscillatorEditorHarmonicsGenerator(MOscillator& oscillator, MControl& root, MControl* owner,
                                        MControl* notified, MOscillatorEditor* editor);
    void BuildGenerator();
    void BuildPostProcessor(MLayout& strip);
    void BuildSampleAnalyzer();
    static void ResetImage(MAudioImageGraph& image, MAudioBuffer& buffer);

    /// The editor control as a control: repainted and told after every regeneration.
    MControl* mNotified;
};
