/*
 * Stores edited steps and paints the sequence, using the plain bar graph when there is no
 * oscillator. With one, Paint renders a full cycle into RenderedSteps, reduces it to one peak per
 * pixel column in Points, and draws those as a filled curve with a line on top. Both buffers are
 * rewritten by painting, so they hold no state that editing relies on.
 */
#include "editors/MStepSequencerGraph.h"

#include "audio/oscillators/MOscillator.h"
#include "editors/MGraphEditor.h"
#include "editors/detail/GraphPixels.h"
#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "graphics/MGraphColors.h"
#include "graphics/MLineParams.h"
#include "kernels/MArray_Float.h"

#include <algorithm>
#include <cmath>

void MStepSequencerGraphBase::SetItem(int index, double value)
{
    if (Oscillator != nullptr && ChosenShape >= 0) {
        // The test above rules out negative shapes and the min limits the upper end, so the stored
        // shape is a valid table index.
        Oscillator->Normal.Types[index] = std::min<int32_t>(ChosenShape, MOscillator::kStepShapeCount - 1);
        MOnItemParams<int> params;
        params.control = this;
        params.item = index;
        Oscillator->OnStepTypeChange.ExecuteImmediately(params);
    }
    Values[index] = static_cast<float>(value);
}

MStepSequencerGraph::~MStepSequencerGraph()
{
    Points.Clear();
}

void MStepSequencerGraph::Paint(MGraphEditor& editor, MDrawer& drawer)
{
    if (Oscillator == nullptr) {
        MBarGraph::Paint(editor, drawer);
        return;
    }
    constexpr int kLength = MOscillator::kCycle;
    // Cleared first so that no samples of the previous paint remain.
    std::fill(std::begin(RenderedSteps), std::end(RenderedSteps), 0.0f);
    Oscillator->RenderStepSequencer(Oscillator->EditedNormalParameters, RenderedSteps, 1.0);

    const MRectT<int>& plot = editor.PlotArea;
    const MClipRect clipper(drawer, plot, 1);
    if (clipper.IsEmpty())
        return;
    const MRectT<int> area = drawer.GetClipRect();
    const MColor colour = GetColorValue(editor, drawer);

    const double height = static_cast<double>(plot.bottom) - plot.top;
    const double y0 = editor.MinY.Get();
    const double window = editor.MaxY.Get() - y0;
    const auto toPixel = [&](double fraction) {
        return GraphPixels::Clamp(plot.bottom - height * GraphPixels::Ratio(fraction - y0, window));
    };
    const long long width = static_cast<long long>(plot.right) - plot.left + 1;
    Points.Clear(1);
    int previous = -1;
    for (int x = area.left; x <= area.right; ++x) {
        // Maps a column to a sample: in a plot 300 pixels wide, columns 1 and 2 give samples 27
        // and 54.
        const int index =
            static_cast<int>(std::min<long long>(((x - plot.left) * kLength) / width, kLength - 1));
        // A column shows the peak of the samples since the previous one, so a narrow spike stays.
        float peak = RenderedSteps[index];
        if (std::isnan(peak))
            peak = 0;
        if (previous >= 0 && index > previous)
            peak = MArray_Maximum_FloatPtr(RenderedSteps + previous, index - previous);
        previous = index;
        const float limited = std::clamp(peak, -1.0f, 1.0f);
        // Turns -1 .. 1 into 0 .. 1, so a silent sample lands at 0.5, the base line of the fill.
        Points.Add(MVector2DT<double>(x, toPixel((1.0 + limited) / 2)));
    }
    if (Points.GetCount() < 2)
        return;

    const int base = GraphPixels::Round(toPixel(0.5));
    MColor fill = colour;
    // Scales the alpha to roughly 100/256: an opaque 255 becomes 100, so the fill stays fainter
    // than the line.
    fill.Alpha = static_cast<uint8_t>((((colour.Alpha + 1) * 100) >> 8) & 0x7F);
    MGraphColorsConstant colours(fill, fill);
    drawer.PaintHorizontalGraph(Points, base, colours, MColorOp::AlphaBlend, {0, 0});
    MLineParams line;
    line.Color = colour;
    line.Width = drawer.ConvertStandardX(2);
    line.Op = MColorOp::AlphaBlend;
    drawer.PaintHorizontalPolyLine(Points, line, {0, 0});
}
