/*
 * Draws a draggable vertical value line with its name label, and read-only position lines, inside
 * a graph editor. A value reaches the screen through PutValueInto01 and XToPixel, and a plain drag
 * comes back through PosToX and GetValueFrom01, so the inherited mapping must be up to date before
 * painting or dragging. PaintName stores the label's place in LabelRect, which later mouse events
 * test through Hits. DragPointer, LastMouse and GrabOffset carry a drag from press to release.
 */
#include "editors/MLineGraph.h"

#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MPolygon.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "gui/core/MSystemEventParams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Points = MPolygonT<MVector2DT<int>>;

// Gives white text on a dark label and black on a light one. The weights add up to 65535, so the
// limit lies just above grey 128: 128 * 65535 = 8388480 gives white text, while grey 129 gives
// black.
MColor LabelTextColour(MColor label)
{
    const bool dark = 19595 * label.Red + 38469 * label.Green + 7471 * label.Blue < 8388608;
    const uint8_t grey = dark ? 255 : 0;
    return MColor(grey, grey, grey, label.Alpha);
}

double LineWidth(MGraphEditor& editor, char scaled)
{
    return scaled != 0 ? editor.GetMainStyle().ConvertStandardX(3) : 1;
}

} // namespace

void MLineGraphBase::PaintName(MGraphEditor& editor, MDrawer& drawer, MRectT<int> line, char box)
{
    // Right is less than left here, so no position can pass the label test in Hits.
    if (Name.IsEmpty() || !HasFlags(ShowNameFlag)) {
        LabelRect = {0, 0, -1, -1};
        return;
    }
    MFont& font = drawer.GetFont(static_cast<MStdFont::Enum>(-1));
    const MVector2DT<int> size = font.GetTextSize(Name);
    const int w = size.x;
    const int h = size.y;
    const MColor label = GetColorValue(editor, drawer);
    const double p = LabelPosition;
    int x1 = line.left;
    int x2 = line.right;
    int y1 = line.top;
    int y2 = line.bottom;

    // The vertical line passes left equal to right, so line.left alone places the box. With w = 20
    // and x = 100 it spans 89 to 110 centred, 78 to 100 for 255, otherwise 100 to 122.
    if (box != 0) {
        const int x = line.left;
        if (LabelSide == 0) {
            x1 = x - (w + 2) / 2;
            x2 = x1 + w + 1;
        } else if (LabelSide == 255) {
            x1 = x - (w + 2);
            x2 = x;
        } else {
            x1 = x;
            x2 = x + w + 2;
        }
        if (p == 0) {
            y2 = y1 + h + 7;
        } else if (p == 1) {
            y1 = y2 - h - 7;
        } else {
            // Centres the box on the fraction: rows 0 to 199, p = 0.5 and h = 12 give r = 100, y1
            // = 90 and y2 = 109.
            const int r = static_cast<int>(std::nearbyint(p * (y2 - y1 + 1)));
            y1 = y1 + r - (h + 8) / 2;
            y2 = y1 + h + 7;
        }
        drawer.FillRectangle({x1 - 2, y1 - 1, x2 + 2, y2 + 1}, label, MColorOp::AlphaBlend);
    } else {
        if (LabelSide == 0) {
            y1 = y1 - (h + 2) / 2;
            y2 = y1 + h + 1;
        } else if (LabelSide == 255) {
            y2 = y2 + h + 2;
        } else if (LabelSide == 1) {
            y1 = y1 - (h + 2);
        }
        const int width = w + 8;
        // Half the tab's height is how far its slanted or pointed end sticks out past the body.
        // The tip stays outside the final x1 to x2, so neither the text area nor LabelRect
        // includes it.
        const int t = (y2 - y1 + 1) / 2;
        const int m = (y1 + y2) / 2;
        Points outline;
        if (p == 0) {
            const int e = x1 + width - 1;
            if (LabelSide == 255)
                outline = {{x1, y1}, {x1, y2}, {e, y2}, {e + t, y1}};
            else if (LabelSide == 1)
                outline = {{x1, y1}, {x1, y2}, {e + t, y2}, {e, y1}};
            else
                outline = {{x1, y1}, {x1, y2}, {e, y2}, {e + t, m}, {e, y1}};
            x2 = e;
        } else if (p == 1) {
            const int s = x2 - width + 1;
            if (LabelSide == 255)
                outline = {{x2, y1}, {x2, y2}, {s, y2}, {s - t, y1}};
            else if (LabelSide == 1)
                outline = {{x2, y1}, {x2, y2}, {s - t, y2}, {s, y1}};
            else
                outline = {{x2, y1}, {x2, y2}, {s, y2}, {s - t, m}, {s, y1}};
            x1 = s;
        } else {
            const int d = static_cast<int>(std::nearbyint(p * (x2 - x1 + 1)));
            const int s = x1 - width / 2 + d;
            const int e = s + width;
            if (LabelSide == 0)
                outline = {{s, y2}, {e, y2}, {e + t, m}, {e, y1}, {s, y1}, {s - t, m}};
            else if (LabelSide == 255)
                outline = {{s, y2}, {e, y2}, {e + t, y1}, {s - t, y1}};
            else if (LabelSide == 1)
                outline = {{s, y1}, {e, y1}, {e + t, y2}, {s - t, y2}};
            x1 = s;
            x2 = e;
        }
        // Between the ends, a LabelSide other than 0, 1 or 255 builds no outline, and only the
        // text is drawn.
        if (outline.GetCount() > 0)
            drawer.FillPolygon(outline, label, MColorOp::AlphaBlend, {0, 0});
    }
    LabelRect = {x1, y1, x2, y2};
    drawer.AlignedTextOut(font, LabelRect, Name, MSet<char>(1 | 8 | 16), LabelTextColour(label),
                          MColorOp::AlphaBlend);
}

// --- MLineGraphVertical ---------------------------------------------------------------------------

MStringT<60> MLineGraphVertical::GetValueText(MGraphEditor& editor, double value)
{
    return editor.XUnitNameCallback(&editor, value);
}

void MLineGraphVertical::Paint(MGraphEditor& editor, MDrawer& drawer)
{
    if (Value == nullptr)
        return;
    const MClipRect clip(drawer, editor.PlotArea, 1);
    if (clip.IsEmpty())
        return;
    const MColor colour = GetColorValue(editor, drawer);
    const double x = GetLinePixel();
    if (!GraphPixels::IsDrawable(x))
        return;
    const MRectT<int>& plot = editor.PlotArea;
    const MLineParams params{colour, static_cast<int32_t>(LineWidth(editor, ScaledWidth)),
                             MColorOp::AlphaBlend};
    drawer.LineF({x, static_cast<double>(plot.top)}, {x, static_cast<double>(plot.bottom)}, params);
    if (DragPointer != -1 && ShowValueWhileDragging != 0)
        editor.PaintCursorText(drawer, GetValueText(editor, *Value), MColor(0, 0, 0, 0));
    const int rounded = GraphPixels::Round(x);
    PaintName(editor, drawer, {rounded, plot.top, rounded, plot.bottom}, 1);
}

// Callers check Value for null first, because GetLinePixel reads through it. The label is as good
// a handle as the line.
bool MLineGraphVertical::Hits(MGraphEditor& editor, MVector2DT<int> position)
{
    if (LabelRect.left <= position.x && position.x <= LabelRect.right && LabelRect.top <= position.y &&
        position.y <= LabelRect.bottom)
        return true;
    const double x = GetLinePixel();
    // The 64-bit difference cannot overflow when the line is clamped far outside the plot.
    return GraphPixels::IsDrawable(x) && std::abs(static_cast<int64_t>(GraphPixels::Truncate(x)) -
                                                  position.x) < editor.GetMainStyle().ConvertStandardX(8);
}

int MLineGraphVertical::Event(MGraphEditor& editor, const MSystemEventParams& params)
{
    if (Value == nullptr)
        return 0;
    const MVector2DT<int> mouse{params.Position.x - editor.AbsolutePosition.x,
                                params.Position.y - editor.AbsolutePosition.y};
    // The mouse is the only pointer: identifier 0.
    constexpr int kMousePointer = 0;
    switch (params.Type) {
    case MSystemEventType::LMouseButtonDown:
        if (!Hits(editor, mouse))
            return 0;
        LastMouse = mouse;
        // Keeps the line from jumping to the pointer: a line at 100 grabbed at 104 stores -4, so
        // moving to 110 puts it at 106.
        GrabOffset = GraphPixels::Round(GetLinePixel()) - mouse.x;
        DragPointer = kMousePointer;
        return 1;
    case MSystemEventType::MouseMove: {
        if (DragPointer != kMousePointer)
            return 0;
        if ((params.Buttons & MButtonBits::Command) != 0) {
            // Fine: 0.0002 of the range's width per pixel, kept inside the range, whatever it is.
            const double width = LastMaxX - LastMinX;
            // With a range of 0 to 200, five pixels add 5 * 0.0002 * 200 = 0.2, at any zoom. The
            // min and max are needed because std::clamp requires its low bound not to exceed the
            // high one, and a range may run backwards.
            const double u = std::clamp(PutValueInto01(*Value) + (mouse.x - LastMouse.x) * 0.0002 * width,
                                        std::min(LastMinX, LastMaxX), std::max(LastMinX, LastMaxX));
            *Value = GetValueFrom01(u);
            // Puts the pointer back and keeps the returned position as the base of the next
            // difference. A move event without displacement skips this, so putting the pointer
            // back cannot repeat itself endlessly.
            if (mouse.x != LastMouse.x || mouse.y != LastMouse.y)
                LastMouse = editor.SetCursorPos(LastMouse, mouse, 0);
        } else {
            const double u = std::clamp(PosToX(editor, mouse.x + GrabOffset, 0), std::min(LastMinX, LastMaxX),
                                        std::max(LastMinX, LastMaxX));
            *Value = GetValueFrom01(u);
            // Kept current in plain dragging too, so pressing Ctrl midway starts the fine steps
            // from here.
            LastMouse = mouse;
        }
        editor.Invalidate();
        MOnNotifyParams notify;
        notify.control = this;
        // Handlers find the new value already stored; they also run when clamping left it
        // unchanged.
        OnChange.ExecuteImmediately(notify);
        return 1;
    }
    case MSystemEventType::LMouseButtonUp:
        if (DragPointer != kMousePointer)
            return 0;
        DragPointer = -1;
        return 1;
    default:
        return 0;
    }
}

int MLineGraphVertical::GetCursor(MGraphEditor& editor, MVector2DT<int> position, MCursor**)
{
    // A drag under way decides the cursor before any hit test, even when the pointer has left the
    // line.
    if (DragPointer != -1)
        return (editor.GetButtons() & MButtonBits::Command) != 0 ? MStdCursor::Hollow : MStdCursor::ArrowLR;
    if (Value == nullptr)
        return -1;
    return Hits(editor, position) ? MStdCursor::ArrowLR : -1;
}

// --- MLineGraphIndicatorVertical ------------------------------------------------------------------

template <int N>
void MLineGraphIndicatorVertical<N>::Paint(MGraphEditor& editor, MDrawer& drawer)
{
    MOnNotifyParams notify;
    notify.control = this;
    // Fired before anything is read, so values, count, colour and widths set by a handler count in
    // this same paint.
    OnBeforePaint.ExecuteImmediately(notify);
    const MColor colour = GetColorValue(editor, drawer);
    const int width = static_cast<int>(LineWidth(editor, ScaledWidth));
    const MRectT<int>& plot = editor.PlotArea;
    const double low = editor.MinX.Get();
    const double high = editor.MaxX.Get();
    const auto line = [&](double x, uint8_t alpha, int lineWidth) {
        MColor c = colour;
        c.Alpha = alpha;
        const MLineParams params{c, lineWidth, MColorOp::AlphaBlend};
        if (PixelLines != 0)
            drawer.Line({GraphPixels::Round(x), plot.top}, {GraphPixels::Round(x), plot.bottom}, params);
        else
            drawer.LineF({x, static_cast<double>(plot.top)}, {x, static_cast<double>(plot.bottom)}, params);
    };
    for (int i = 0; i < std::min(Count, N); ++i) {
        const double v = ValuePointers[i] != nullptr ? *ValuePointers[i] : Values[i];
        // Written as a negation so that NaN is skipped too.
        if (!(v >= low && v <= high))
            continue;
        // A window of 0.25 to 0.75 and a plot from 0 to 400 put v = 0.5 at 0.25 * 400 / 0.5 = 200.
        double x = GraphPixels::Clamp(GraphPixels::Ratio((v - low) * (plot.right - plot.left), high - low) +
                                      plot.left);
        if (PixelLines != 0)
            x = GraphPixels::Round(x);
        line(x, colour.Alpha, width);
        // Starts at 2 because column 1 is the line itself. A GlowBefore of 4 and an alpha of 240
        // draw three columns to the left with alphas 120, 80 and 60.
        for (int j = 2; j <= GlowBefore[i]; ++j)
            line(x - (j - 1), static_cast<uint8_t>(colour.Alpha / j), 1);
        for (int j = 2; j <= GlowAfter[i]; ++j)
            line(x + (j - 1), static_cast<uint8_t>(colour.Alpha / j), 1);
    }
}

// The template's Paint is defined in this source file, so another N used elsewhere needs its own
// instantiation here or it will not link.
template class MLineGraphIndicatorVertical<1>;
