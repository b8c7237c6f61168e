#pragma once

#include "editors/MBarGraph.h"
#include "graphics/MPolygon.h"

#include <algorithm>
#include <cstdint>

class MOscillator;
class MOscillatorEditor;

/// The data side of the step graph: up to 32 borrowed step values and a borrowed count, and the
/// oscillator whose steps they are (null for plain values). While a shape is chosen, every step
/// the user edits also gets that shape. The owner sets the pointers and keeps them alive.
class MStepSequencerGraphBase : public MGraphWithRanges<MGraphWithRangesBase>
{
public:
    /// The most steps the values hold.
    static constexpr int kCapacity = 32;

    /// The count limited to 0 .. 32; 0 without values or count.
    int GetItemCount() const
    {
        if (Values == nullptr || Count == nullptr)
            return 0;
        return std::clamp(*Count, 0, kCapacity);
    }
    double GetItem(int index) const { return Values[index]; }
    /// With an oscillator and a chosen shape, the step takes the shape first (OnStepTypeChange
    /// runs at once); then the value is stored rounded to single precision.
    void SetItem(int index, double value);
    bool IsItemHighlighted(int) const { return false; }
    MStringT<60> GetItemLabel1(int) const { return {}; }
    MStringT<60> GetItemLabel2(int) const { return {}; }

    /// 32 step values; borrowed.
    double* Values = nullptr;
    int32_t* Count = nullptr;
    MOscillator* Oscillator = nullptr;
    /// Kept for the owner; the graph does not use it.
    MOscillatorEditor* OscillatorEditor = nullptr;
    /// The step shape given to every edited step; -1 for none.
    int32_t ChosenShape = -1;
    double Minimum = 0.0;
    double Maximum = 1.0;
    double DefaultValue = 0.0;
    /// 2 or more snaps drawn values to that many levels.
    int32_t StepCount = 1;
    MStdColor::Enum BarColor = MStdColor::Shape;
    MStdColor::Enum HighlightColor = MStdColor::Blue;
    uint8_t FillAlpha = 220;
};

extern template class MBarGraph<MStepSequencerGraphBase>;

/// The graph of the step sequencer window: bars of the values without an oscillator; with one,
/// the step sequencer's rendered output as a filled curve, each pixel column showing the peak
/// of the samples it covers. Editing is the bar graph's. GUI thread only.
class MStepSequencerGraph final : public MBarGraph<MStepSequencerGraphBase>
{
public:
    MStepSequencerGraph() = default;
    ~MStepSequencerGraph() override;

    void Paint(MGraphEditor& editor, MDrawer& drawer) override;

    /// One cycle of the steps, rendered at every paint.
    float RenderedSteps[8192] = {};
    /// The painted curve, kept between paints.
    MPolygonT<MVector2DT<double>> Points;
};
