#pragma once

#include "graphics/MPolygon.h"
#include "gui/core/MControl.h"
#include "kernel/MVector2DT.h"
#include "kernels/MOscillatorInterpolator.h"

#include <cstdint>

class MOscillator;

/// One cycle of an oscillator's edited waveform with a marker at its highlight position and the
/// custom-sample depth as text. Dragging sideways, the wheel and a double click edit the bound
/// value (the oscillator's phase); OnChange follows each edit. GUI thread only.
class MOscillatorViewer : public MControl
{
public:
    /// Shows oscillator, which must outlive the viewer; binds its phase and repaints on its
    /// OnInvalidateViewer.
    MOscillatorViewer(MControl& parent, const MStringT<60>& name, MOscillator& oscillator);
    ~MOscillatorViewer() override;

    void GetMinimalClientAreaSize(int& width, int& height) override;
    uint8_t DetectResizability() override { return 3; }
    void Paint(MDrawer& drawer) override;
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;

    static constexpr int kSamples = 8192;

    MOscillatorInterpolator Interpolator;
    MOscillator* Oscillator;
    MVector2DT<int> LastPointerPosition;
    bool Dragging = false;
    MPolygonT<MVector2DT<double>> Points;
    /// The value the mouse edits, -1 .. 1; null turns mouse editing off.
    double* BoundValue = nullptr;
    int32_t TransformationType = 0;
    double TransformationAmount = 0;
    /// A guard before sample 0 and two after sample 8191, so reads wrap without tests.
    float Samples[1 + kSamples + 2] = {};

private:
    void SetBoundValue(double value);
};
