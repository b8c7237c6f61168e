/*
 * Renders the visible part of an audio buffer into a bitmap, as a waveform or a spectrogram, and
 * draws it into the plot with an optional duration text. Paint first calls ActualiseBitmap, which
 * returns early while Regenerate is 0 and the bitmap still has the plot's size, so most of the
 * work is skipped on a plain repaint. The waveform colours are made opaque, and Paint applies the
 * graph's alpha when it blits. The time range is read from the editor's view limits, on X or on Y
 * depending on Vertical.
 */
#include "editors/MAudioImageGraph.h"

#include "editors/MGraphEditor.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

MColor HueShifted(MColor colour, int shift)
{
    unsigned char hue = 0;
    unsigned char saturation = 0;
    unsigned char value = 0;
    colour.GetHSV(hue, saturation, value);
    // The sum wraps at 256, so the hue stays within its byte: 240 + 40 gives 24.
    colour.SetHSV(static_cast<unsigned char>(hue + shift), saturation, value);
    return colour;
}

MColor Saturated(MColor colour, unsigned char hue)
{
    unsigned char h = 0;
    unsigned char s = 0;
    unsigned char v = 0;
    colour.GetHSV(h, s, v);
    // Without the floor of 64 a black colour would stay black whatever its hue.
    colour.SetHSV(hue, 255, std::max<unsigned char>(v, 64));
    return colour;
}

// The sample index of a view fraction, kept inside the buffer.
int SampleAt(double fraction, int length)
{
    // A fraction of 1 over 1000 samples gives 999, the last index. length must be at least 1, or
    // the bounds of the clamp would cross.
    const double sample = std::clamp(fraction * length, 0.0, static_cast<double>(length - 1));
    return static_cast<int>(sample);
}

} // namespace

MAudioImageGraph::MAudioImageGraph()
{
    AlphaFactor = 0.75f;
}

MAudioImageGraph::~MAudioImageGraph()
{
    Generator.Tasks.Clear();
}

void MAudioImageGraph::ActualiseBitmap(MGraphEditor& editor, MDrawer& drawer)
{
    const MRectT<int>& plot = editor.PlotArea;
    // The plot's edges are inclusive: left 10 and right 109 make 100 pixels.
    const MVector2DT<int> size{plot.right - plot.left + 1, plot.bottom - plot.top + 1};
    // No samples would render from sample 0 to -1: nothing to show.
    if (Audio == nullptr || size.x < 0 || size.y < 0 || Audio->GetLength() < 1 ||
        Audio->GetChannelCount() < 1) {
        TargetBitmap->Clear();
        return;
    }
    // Only the size is compared, so a change of Audio, Channel, Spectrum or another setting shows
    // once Regenerate is set.
    if (Regenerate == 0 && TargetBitmap->GetWidth() == size.x && TargetBitmap->GetHeight() == size.y)
        return;
    Regenerate = 0;
    TargetBitmap->Create(size);
    if (size.x == 0 || size.y == 0)
        return;
    TargetBitmap->Fill(MColor(255, 255, 255, 0));

    MColor colour1 = GetColorValue(editor, drawer);
    // Paint blends the whole picture with the colour's alpha; keeping it here too would apply it
    // twice.
    colour1.Alpha = 255;
    MColor colour2 = colour1;
    if (OwnColor.Alpha != 0) {
        colour2 = HueShifted(colour1, 40);
    } else {
        colour1 = Saturated(colour1, 0);
        colour2 = Saturated(colour2, 96);
    }

    const int length = Audio->GetLength();
    const double timeLow = Vertical ? editor.MinY.Get() : editor.MinX.Get();
    const double timeHigh = Vertical ? editor.MaxY.Get() : editor.MaxX.Get();
    double low = Vertical ? editor.MinX.Get() : editor.MinY.Get();
    double high = Vertical ? editor.MaxX.Get() : editor.MaxY.Get();
    const int start = SampleAt(timeLow, length);
    const int end = SampleAt(timeHigh, length);

    // Declared outside the branch because source may point to it until the rendering calls below.
    MAudioBuffer channelView;
    MAudioBuffer* source = Audio;
    if (Channel >= 0) {
        if (Channel >= Audio->GetChannelCount()) {
            TargetBitmap->Clear();
            return;
        }
        float* samples = Audio->GetChannel(Channel);
        channelView.Attach(&samples, 1, length, 0);
        channelView.SampleRate = Audio->SampleRate;
        source = &channelView;
    }
    if (Spectrum != 0) {
        Generator.Vertical = Vertical;
        Generator.FirstSample = start;
        Generator.LastSample = end;
        Generator.FrequencyLow = static_cast<float>(low);
        Generator.FrequencyHigh = static_cast<float>(high);
        Generator.DecibelFloor = DecibelLow;
        Generator.DecibelCeiling = DecibelHigh;
        Generator.GenerateBitmap(*source, *TargetBitmap, Normalise);
        return;
    }
    // The view's 0 .. 1 becomes the amplitude range -1 .. 1: a view of 0.25 .. 0.75 shows -0.5 ..
    // 0.5.
    if (Transformation == MAudioBuffer::BitmapTransformation::None) {
        low = low * 2 - 1;
        high = high * 2 - 1;
    }
    source->CreateBitmap(*TargetBitmap, Vertical, start, end, static_cast<float>(low),
                         static_cast<float>(high), colour1, colour2, Transformation, Normalise);
}

MStringT<60> MAudioImageGraph::GetDurationText() const
{
    // The negated comparison also refuses a rate that is NaN.
    if (Audio == nullptr || Audio->GetLength() < 1 || !(Audio->GetSampleRate() > 0))
        return MStringT<60>();
    // Rounded before it is split, so 1.9996 s carries over to "2.000".
    const double ms = std::nearbyint(Audio->GetLength() * 1000.0 / Audio->GetSampleRate());
    if (!std::isfinite(ms))
        return MStringT<60>();
    const auto whole = static_cast<long long>(ms);
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%03lld", whole / 1000, whole % 1000);
    return MStringT<60>(text);
}

void MAudioImageGraph::Paint(MGraphEditor& editor, MDrawer& drawer)
{
    if (Audio == nullptr)
        return;
    ActualiseBitmap(editor, drawer);
    const MColor colour = GetColorValue(editor, drawer);
    const MRectT<int>& plot = editor.PlotArea;
    if (TargetBitmap->GetWidth() > 0 && TargetBitmap->GetHeight() > 0)
        drawer.StretchBlt(plot, *TargetBitmap,
                          {0, 0, TargetBitmap->GetWidth() - 1, TargetBitmap->GetHeight() - 1}, colour.Alpha,
                          MColorOp::AlphaBlend);
    if (ShowLength == 0)
        return;
    const MStringT<60> text = GetDurationText();
    if (text.IsEmpty())
        return;
    MColor textColour = colour;
    // The text stays fully opaque even where the picture is drawn translucent.
    textColour.Alpha = 255;
    drawer.AlignedTextOut(drawer.GetFont(Font), plot, text, MSet<char>(2), textColour, MColorOp::AlphaBlend);
}
