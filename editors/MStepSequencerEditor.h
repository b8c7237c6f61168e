#pragma once

#include "editors/MAxisRenderer.h"
#include "editors/MStepSequencerGraph.h"
#include "gui/core/MWindow.h"
#include "gui/values/MValueNumber.h"
#include "presets/MPresetManager.h"

#include <array>
#include <cstdint>
#include <memory>

class MBitmap;
class MCaptionButton;
class MGraphEditor;
class MKnob;
class MOscillator;
class MOscillatorEditor;

/// An integer value that shows a fixed text instead of the number for one special value (the
/// Quantization knob's "Off").
class MValueIntWithSpecialValue0 : public MValueNumber<int, int, 1, 0>
{
public:
    MValueIntWithSpecialValue0(const MTypeStorage<int, int>& storage, int specialValue,
                               const MStringT<60>& specialText, int minimum, int maximum);
    ~MValueIntWithSpecialValue0() override;

    /// Edits variable from now on; its value is brought into the range at once.
    void Bind(int& variable);

    /// The special text at the special value, else the number.
    MStringT<60> GetText_() const override;
    /// Entry index stands for minimum + index: the special text there, else the ratio's content.
    MContent GetAvailableValueContent(int index) const override;

    int32_t SpecialValue;
    MStringT<60> SpecialText;
};

/// The window that edits a step sequence in place: up to 32 values drawn in a step graph, the
/// step count (2 .. 32) and, bound to an oscillator, the step shapes, the quantization used while
/// drawing and "Base on 0%". It offers random values and shapes, presets of the kind
/// "MStepSequence" with copy and paste, and Cancel, which puts back the values, count and shapes
/// found at construction. The caller's count, values and oscillator must outlive the window;
/// the child controls belong to the control tree. GUI thread only.
class MStepSequencerEditor : public MWindow
{
public:
    static constexpr int kStepCount = 32;
    static constexpr int kShapeCount = 37;

    /// Builds the window over count and the 32 values; count is brought into 2 .. 32 first.
    /// oscillator and oscillatorEditor may be null (plain values, no shapes).
    MStepSequencerEditor(MControl& parent, const MStringT<60>& id, const MStringT<60>& caption, int& count,
                         double* values, MOscillator* oscillator, MOscillatorEditor* oscillatorEditor);
    ~MStepSequencerEditor() override;

    /// The values the graph draws and resets to: minimum .. maximum, bars from defaultValue.
    void SetValueRange(double minimum, double maximum, double defaultValue);
    /// The axes for the count and the quantization, the editor's value range; repaints.
    void ActualiseAxisRenderer();
    /// Renders the oscillator's edits, tells its step events about every step, fires OnChange
    /// and repaints.
    void FullUpdate();

    /// The name and information, then "Count", "Quantization" (unless 1), the 32 "Item"s and,
    /// with an oscillator, "Types" of the steps whose shape is not 0. False when the user
    /// cancelled the name.
    bool SavePreset(MXmlItem& item, int index, MControl* control, char quiet,
                    const MStringT<60>& name) override;
    /// Reads a preset written by SavePreset. Whatever it holds, the count ends in 2 .. 32, the
    /// quantization in 1 .. 100, shapes in 0 .. 36 and values finite (others become 0). True.
    bool LoadPreset(MXmlItem& item, MControl* control) override;

    void OnCountChange(MOnNotifyParams& params);
    void OnQuantizationChange(MOnNotifyParams& params);
    void OnStepBaseLowest(MOnItemParams<MCaptionButton*>& params);
    void OnTypeClick(MOnClickParams& params);
    /// n values from the process-wide generator, on the quantization's levels when it is on.
    void OnRandomValues(MOnClickParams& params);
    /// A random shape for each step; nothing without an oscillator.
    void OnRandomTypes(MOnClickParams& params);
    /// Writes back the values, count and shapes found at construction.
    void OnCancel(MOnClickParams& params);

    MPresetManager Presets;
    double SavedValues[kStepCount] = {};
    int32_t SavedShapes[kStepCount] = {};
    int32_t SavedCount = 0;
    /// Children, owned by the control tree.
    MGraphEditor* GraphEditor = nullptr;
    MKnob* CountKnob = nullptr;
    MValueNumber<int, int, 1, 0> CountValue;
    MAxisRendererIntegersLastOneEmpty StepAxis;
    MAxisRendererPercents PercentAxis;
    MAxisRendererList LevelAxis;
    /// 32 x 32 pictures of the step shapes; made only with an oscillator.
    std::array<std::unique_ptr<MBitmap>, kShapeCount> ShapeIcons;
    MValueIntWithSpecialValue0 QuantizationValue;
    MKnob* QuantizationKnob = nullptr;
    MStepSequencerGraph Graph;

private:
    /// The picture of step shape index, drawn in the window's style.
    std::unique_ptr<MBitmap> DrawShapeIcon(int index);
    void BuildShapePanel();
    void BuildKnobs(MOscillator* oscillator);
    void BuildRandomButtons();
    /// The graph changed a step: the window tells its owner at once.
    void OnGraphChange(MOnItemParams<int>& params);

    int* mCount;
    double* mValues;
    /// What a reset writes and the bars grow from; kept across the refreshes.
    double mDefaultValue = 0;
};

/// The step sequencer window of an oscillator: its steps, count, shapes, quantization and "Base
/// on 0%", shown without a modal loop by the oscillator editor, which listens to its OnChange.
class MOscillatorStepSequencerEditor final : public MStepSequencerEditor
{
public:
    /// Over the oscillator's edited step values and count; editor may be null.
    MOscillatorStepSequencerEditor(MControl& parent, MOscillator& oscillator, MOscillatorEditor* editor);
    /// Over the oscillator the editor edits, owned by the editor's window module.
    explicit MOscillatorStepSequencerEditor(MOscillatorEditor& editor);
    ~MOscillatorStepSequencerEditor() override;
};
