/*
 * Draws one cycle of the oscillator's edited waveform and lets the mouse change the value bound to
 * it. Each paint renders the cycle afresh into the sample buffer, fills the guard samples around
 * it, resamples it to one value per pixel column and draws fill, curve, marker and depth text in
 * that order. Mouse edits meet in SetBoundValue, which limits the value and reports the change;
 * the oscillator in turn asks for a repaint through its OnInvalidateViewer event.
 */
#include "editors/MOscillatorViewer.h"

#include "audio/oscillators/MOscillator.h"
#include "audio/oscillators/MOscillatorTransformation.h"
#include "graphics/MDrawer.h"
#include "graphics/MGraphColors.h"
#include "graphics/MLineParams.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "kernel/MLocale.h"
#include "kernel/MTemp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Works on a copy, so the caller's colour keeps its own alpha. The result is cut to eight bits, so
// alpha has to stay within 0 to 255; 256 would turn into fully transparent.
MColor ViewerAlpha(MColor colour, int alpha)
{
    colour.Alpha = static_cast<uint8_t>(alpha);
    return colour;
}
} // namespace

MOscillatorViewer::MOscillatorViewer(MControl& parent, const MStringT<60>& name, MOscillator& oscillator)
    : MControl(parent, name), Oscillator(&oscillator), BoundValue(&oscillator.EditedNormalParameters.Phase)
{
    // Skips the leading guard, so the interpolator's index 0 is the first real sample and index -1
    // is still inside the buffer.
    Interpolator.samples = Samples + 1;
    ControlType = MControlType::NoBackground;
    SetFlag(MControlFlags::TabStop | MControlFlags::UpperCase, false);
    MinClientSize.y = 170;
    oscillator.OnInvalidateViewer.AddAvoidDuplicates(this, &MControl::OnPerformInvalidate);
}

MOscillatorViewer::~MOscillatorViewer()
{
    // Takes back the subscription made in the constructor, which is why the oscillator must still
    // exist at this point.
    Oscillator->OnInvalidateViewer.Delete(this);
}

void MOscillatorViewer::GetMinimalClientAreaSize(int& width, int& height)
{
    width = 1;
    height = GetWindowStyle().ConvertStandardY(92);
}

void MOscillatorViewer::Paint(MDrawer& drawer)
{
    const MRectT<int> r = ClientRect;
    if (r.right < r.left || r.bottom < r.top)
        return;
    const MColor shape = drawer.GetColor(MStdColor::Shape);
    const int a = shape.Alpha;
    const int mid = (r.top + r.bottom) / 2;
    drawer.Line({r.left + 5, mid}, {r.right - 5, mid},
                MLineParams{ViewerAlpha(shape, ((a + 1) * 5 >> 4) & 0x7F), 1, MColorOp::AlphaBlend});

    // Rendering starts behind the leading guard. The guards can be filled only afterwards, as they
    // copy the fresh ends: the last sample goes in front, the first two go behind.
    Oscillator->RenderEdited(Samples + 1);
    Samples[0] = Samples[kSamples];
    Samples[kSamples + 1] = Samples[1];
    Samples[kSamples + 2] = Samples[2];

    // The rectangle includes its right and bottom edges, and five pixels stay free on each side.
    // With left 0 and right 299, n is 290 and the curve covers columns 5 to 294.
    const int n = r.right - r.left - 9;
    int lineAlpha = (a + 1) * 200 >> 8;
    // Guarantees at least one column and an amplitude of at least one pixel, so the division by n
    // below cannot meet zero.
    if ((r.right - 1) - (r.left + 1) >= 8 && (r.bottom - 1) - (r.top + 1) >= 9) {
        Points.Clear();
        // One sample per pixel column; the pool serves wide viewers.
        float stackValues[1024];
        // Declared outside the branch so that the buffer handle is still alive while values is
        // read further down.
        MTemp pooled;
        float* values = stackValues;
        if (n > 1024) {
            pooled = MTemp::GetBuffer(n * static_cast<int>(sizeof(float)));
            values = pooled.GetDataAs<float>();
        }
        MOscillatorTransformation::ProcessSamples(Interpolator, TransformationType, values, 0.0, 1.0 / n,
                                                  TransformationAmount, 0.0, n, 0);
        // For top 0 and bottom 169 the amplitude is 80 and y0 is 84, so a sample of 1 lands on row
        // 4 and -1 on row 164.
        const int amplitude = ((r.bottom - 1) - (r.top + 1) - 7) / 2;
        const int y0 = (r.bottom - 1) - amplitude - 4;
        for (int k = 0; k < n; ++k)
            Points.Add(MVector2DT<double>(r.left + 5 + k, y0 - static_cast<double>(values[k]) * amplitude));
        const MColor fill = ViewerAlpha(shape, ((a + 1) * 100 >> 8) & 0x7F);
        MGraphColorsConstant colours(fill, fill);
        drawer.PaintHorizontalGraph(Points, mid, colours, MColorOp::AlphaBlend, {0, 0});
        drawer.PaintHorizontalPolyLine(
            Points,
            MLineParams{ViewerAlpha(shape, lineAlpha), drawer.ConvertStandardX(3), MColorOp::AlphaBlend},
            {0, 0});
    }

    const double h = Oscillator->HighlightPosition;
    if (MOscillator::ShowHighlightPosition && h >= 0) {
        // Positions above 1 wrap to their fraction, so 1.25 is drawn at a quarter of the cycle,
        // while exactly 1 stays at the right end. A negative position hides the marker.
        const double f = h <= 1 ? h : h - std::floor(h);
        const int x = r.left + 5 + static_cast<int>(std::rint(n * f));
        drawer.FillRectangle({x, r.top + 1, x, r.bottom - 1},
                             ViewerAlpha(shape, ((lineAlpha + 1) * 100 >> 8) & 0x7F), MColorOp::AlphaBlend);
    }

    const double depth = Oscillator->EditedNormalParameters.Depth;
    if (depth > 1e-8) {
        MStringT<60> text("Custom sample depth: ");
        text << Locale.PercentsToString(depth);
        drawer.AlignedTextOut(drawer.GetFont(MStdFont::Normal),
                              {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, text, MSet<char>(4),
                              drawer.GetColor(MStdColor::Red), MColorOp::AlphaBlend);
    }
}

// Requires a non-null BoundValue, which the callers check. The change is reported even if the
// limited value equals the old one.
void MOscillatorViewer::SetBoundValue(double value)
{
    *BoundValue = std::clamp(value, -1.0, 1.0);
    ExecuteOnChangeImmediately();
}

int MOscillatorViewer::Event(const MSystemEventParams& params)
{
    namespace T = MSystemEventType;
    const MVector2DT<int> position{params.Position.x - AbsolutePosition.x,
                                   params.Position.y - AbsolutePosition.y};
    switch (params.Type) {
    case T::LMouseButtonDown:
        Dragging = false;
        if (BoundValue != nullptr) {
            Dragging = true;
            LastPointerPosition = position;
            return 1;
        }
        break;
    case T::LMouseButtonUp:
        if (BoundValue != nullptr) {
            Dragging = false;
            return 1;
        }
        break;
    case T::LMouseButtonDblClick:
        if (BoundValue != nullptr) {
            SetBoundValue(0);
            return 1;
        }
        break;
    case T::MouseMove:
        if (Dragging && BoundValue != nullptr) {
            const int width = ClientRect.right - ClientRect.left + 1;
            // A drag across the full width changes the value by 1, half its range: 30 pixels in a
            // viewer 300 wide add 0.1.
            if (width > 0)
                SetBoundValue(*BoundValue + static_cast<double>(position.x - LastPointerPosition.x) / width);
            if (!(position == LastPointerPosition))
                LastPointerPosition = SetCursorPos(LastPointerPosition, position, params.ContactNumber > 0);
            return 1;
        }
        break;
    case T::MouseWheel:
        if ((params.Buttons & 0x70) == 0 && BoundValue != nullptr) {
            const int delta = params.WheelDelta;
            // Whole notches count 120 each, so 240 gives two steps, or 0.02. Smaller deltas from
            // fine wheels still give one step in their direction instead of rounding to nothing.
            int steps = 0;
            if (std::abs(delta) >= 120)
                steps = delta / 120;
            else
                steps = (delta > 0) - (delta < 0);
            SetBoundValue(*BoundValue + steps * 0.01);
            return 1;
        }
        break;
    default:
        break;
    }
    return MControl::Event(params);
}

int MOscillatorViewer::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    // Tested first, because a drag also has a bound value and would otherwise show the arrow.
    if (Dragging)
        return MStdCursor::Hollow;
    if (BoundValue != nullptr)
        return MStdCursor::ArrowLR;
    return MControl::GetCursor(position, cursor);
}
