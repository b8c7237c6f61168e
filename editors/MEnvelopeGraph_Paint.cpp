/*
 * Draws the envelope graph and the text shown at the cursor. The live envelope is copied and its
 * curve compiled under one lock, and the drawing then works from that copy and from one curve
 * sample per pixel column. Layers go from back to front: fill, curve, selection rectangle,
 * smoothing rods and points, curvature handles, text. The clip rectangle changes between layers,
 * and the enabled flag and the envelope's mode decide how far down this sequence a paint gets.
 */
#include "editors/MEnvelopeGraph.h"

#include "editors/MGraphEditor.h"
#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "graphics/MGraphColors.h"
#include "graphics/MPolygon.h"
#include "gui/core/MStyle.h"
#include "kernel/MLocale.h"
#include "kernel/MLockerT.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr MColor kSelectedPointColor{0, 255, 0, 255};
constexpr MColor kLockedPointColor{255, 0, 0, 255};
constexpr MColor kSelectionOutlineColor{3, 0, 0, 255};

MColor ColourWithAlpha(MColor color, int alpha)
{
    color.Alpha = static_cast<uint8_t>(alpha);
    return color;
}

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut
// towards zero and shift marks left of the origin by a pixel.
int Round(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

/// The sizes of the marks in pixels of the editor's window.
struct MarkSizes
{
    explicit MarkSizes(MGraphEditor& editor)
    {
        // An editor without a window of its own is measured with its own style.
        MControl& window = editor.Window != nullptr ? *editor.Window : editor;
        const MStyle& style = editor.GetMainStyle().GetStyleForWindow(window);
        PointRadius = style.ConvertStandardX(3);
        HandleRadius = style.ConvertStandardX(4);
        RodThickness = style.ConvertStandardX(3);
        RodMinimum = style.ConvertStandardX(8);
        RodEnd = style.ConvertStandardY(10);
    }
    int PointRadius, HandleRadius, RodThickness, RodMinimum, RodEnd;
};

} // namespace

void MEnvelopeGraph::Paint(MGraphEditor& editor, MDrawer& drawer)
{
    if (Envelope == nullptr || Envelope->GetCount() == 0)
        return;
    // Taken before the clip is narrowed to PaintArea, because the point marks later need a clip
    // that reaches beyond that area.
    const MRectT<int> saved = drawer.GetClipRect();
    MClipRect clip(drawer, editor.PaintArea, 1);
    if (clip.IsEmpty())
        return;
    const MColor color = GetColorValue(editor, drawer);
    const int alpha = color.Alpha;
    const MarkSizes sizes(editor);
    const MRectT<int> plot = editor.PlotArea;
    const MRectT<int> current = drawer.GetClipRect();
    // Both ends are inclusive: lo 10 and hi 19 make ten columns. Only columns that are in the plot
    // and also visible are sampled, so a small repaint costs little.
    const int lo = std::max(plot.left, current.left), hi = std::min(plot.right, current.right);
    const int top = std::max(plot.top, current.top), bottom = std::min(plot.bottom, current.bottom);
    if (hi < lo)
        return;

    // The lock is held for the copy and the compile only, never while drawing.
    MEnvelope copy;
    MEnvelopeMode::Enum liveMode;
    bool showPoints;
    {
        const MLockerT<0> locker(Envelope->Lock, true, 0);
        copy = *Envelope;
        liveMode = Envelope->Mode;
        showPoints = Envelope->ShowEnvPoints;
        // Compiled under the same lock as the copy, so the curve and the copied points describe
        // the same state even if another thread edits the envelope right afterwards.
        Computer.Initialize(*Envelope, 1, 0);
    }
    const int n = copy.GetCount();
    const int columns = hi - lo + 1;
    std::vector<double> samples(static_cast<size_t>(columns));
    const double x0 = PosToX(editor, lo, 0);
    Computer.GetIncreasing<double>(samples.data(), x0, (PosToX(editor, hi, 0) - x0) / columns, columns);
    // Takes an absolute pixel column, not an index into the vector. It has no range check, so
    // callers must stay within lo to hi.
    auto sample = [&](int column) { return samples[static_cast<size_t>(column - lo)]; };

    if ((Options & FillArea) != 0) {
        MClipRect fillClip(drawer, {lo, top, hi, bottom}, 1);
        if (!fillClip.IsEmpty()) {
            mFillPolygon.Clear(1);
            // Values are clamped for the fill only, so a curve that overshoots the range can't
            // push the filled area past it. The line drawn later uses the unclamped samples.
            for (int k = 0; k < columns; ++k)
                mFillPolygon.Add(
                    MVector2DT<double>(lo + k, YToPixel(std::clamp(samples[k], copy.MinY, copy.MaxY))));
            // Scales the alpha by 100/256: an opaque 255 becomes 100, and 0 stays 0.
            const MColor fill = ColourWithAlpha(color, ((alpha + 1) * 100) >> 8);
            MGraphColorsConstant colours(fill, fill);
            if (columns >= 2)
                drawer.PaintHorizontalGraph(mFillPolygon, Round(YToPixel(copy.BaseValue)), colours,
                                            MColorOp::AlphaBlend, {0, 0});
        }
    }

    const bool enabled = HasFlags(EnabledFlag);
    MLineParams line;
    line.Color = color;
    line.Width = drawer.ConvertStandardX(2);
    line.Op = MColorOp::AlphaBlend;
    for (int s = 0; s + 1 < n; ++s) {
        const MEnvelopeItem& p = copy.GetPoint(s);
        const MEnvelopeItem& q = copy.GetPoint(s + 1);
        const int a = Round(XToPixel(q.x));
        // The segment ends left of the window. Later segments may still be visible, so the loop
        // goes on.
        if (a < 0)
            continue;
        const int b = Round(XToPixel(p.x));
        if (b >= plot.right)
            continue;
        // Clamping keeps sample() inside its vector. With lo 10 and hi 109, a segment from pixel 4
        // to 50 is drawn from column 10 to 50.
        const int start = std::clamp(b, lo, hi), end = std::clamp(a, lo, hi);
        // When the left point itself is in view, the line starts at its exact value rather than at
        // the sample, so it meets the mark even at a steep corner. A segment cut off on the left
        // starts from the sample instead.
        if (enabled && start == b)
            drawer.LineToF({static_cast<double>(b), YToPixel(p.y)}, line);
        else
            drawer.LineToF({static_cast<double>(start), YToPixel(sample(start))}, line);
        for (int column = start + 1; column <= end; ++column)
            drawer.LineToF({static_cast<double>(column), YToPixel(sample(column))}, line);
        if (enabled)
            drawer.LineToF({XToPixel(q.x), YToPixel(q.y)}, line);
        // Ends the run here, so that each segment is a line of its own.
        drawer.LineFinish();
    }

    // The highlight rectangle: points inside it show as selected while it is dragged.
    double hx1 = 1, hy1 = 1, hx2 = 0, hy2 = 0;
    for (const Contact& contact : Contacts) {
        // Kind 0 with an index of 0 or more is a rectangle being dragged. The first such contact
        // is used and the rest are ignored.
        if (contact.Kind != 0 || contact.Index < 0)
            continue;
        hx1 = std::min(SelectionX1, SelectionX2);
        // The drag can go in any direction, so the corners are sorted first. The larger y value
        // gives the top row of the box.
        hx2 = std::max(SelectionX1, SelectionX2);
        hy1 = std::min(SelectionY1, SelectionY2);
        hy2 = std::max(SelectionY1, SelectionY2);
        const MRectT<int> box{Round(XToPixel(hx1)), Round(YToPixel(hy2)), Round(XToPixel(hx2)),
                              Round(YToPixel(hy1))};
        MColor fill = drawer.GetColor(MStdColor::Green);
        fill.Alpha = static_cast<uint8_t>((fill.Alpha * 50 + 50) >> 8);
        drawer.FillRectangle(box, fill, MColorOp::AlphaBlend);
        drawer.Rectangle(box, kSelectionOutlineColor, MColorOp::AlphaBlend);
        // Widened only after the box has been drawn, so that a point lying on the edge counts as
        // inside despite rounding. The low edges get the same margin in the test for each point.
        hx2 += 1e-10;
        hy2 += 1e-10;
        break;
    }

    // Reaches past the plot on the left and at the bottom, and up to the window's top and right
    // edges, so marks of points on the border aren't cut in half.
    const MRectT<int> pointArea{plot.left - 2, 0, editor.Size.x - 1, plot.bottom + 2};
    clip.Set(saved.Intersect(pointArea), 0);
    const bool rods = liveMode != MEnvelopeMode::Drawing && enabled && n > 1;
    const MColor rodColor = ColourWithAlpha(color, ((alpha + 1) * 200) >> 8);
    for (int i = 0; i < n; ++i) {
        const MEnvelopeItem& point = copy.GetPoint(i);
        const int px = Round(XToPixel(point.x)), py = Round(YToPixel(point.y));
        if (rods) {
            double left, right;
            copy.GetSmoothWidthExtremes(i, left, right);
            // In Bells mode, or with locked sides, one width serves both sides, so the right rod
            // is drawn from SmoothX1 as well.
            const double f2 = copy.Mode == MEnvelopeMode::Bells || point.Has(MEnvelopeItem::LockSides)
                                  ? point.SmoothX1
                                  : point.SmoothX2;
            // The rod covers the SmoothX1 share of the way to the left limit: a point at 0.5 with
            // limit 0.25 and share 0.5 reaches 0.375. The minimum length keeps a rod with zero
            // smoothing visible; with a minimum of 8 and the point at pixel 100, it still spans 92
            // to 108.
            const int rodLeft =
                std::min(px - sizes.RodMinimum, Round(XToPixel(point.x + (left - point.x) * point.SmoothX1)));
            const int rodRight =
                std::max(px + sizes.RodMinimum, Round(XToPixel(point.x + (right - point.x) * f2)));
            const int h = sizes.RodThickness / 2, e = sizes.RodEnd / 2;
            drawer.FillRectangle({rodLeft, py - h, rodRight, py + h}, rodColor, MColorOp::AlphaBlend);
            drawer.FillRectangle({rodLeft - h, py - e, rodLeft + h, py + e}, rodColor, MColorOp::AlphaBlend);
            drawer.FillRectangle({rodRight - h, py - e, rodRight + h, py + e}, rodColor,
                                 MColorOp::AlphaBlend);
        }
        // A disabled graph stops at its first point: fill and curve are drawn by now, while marks,
        // handles and text are left out.
        if (!enabled)
            return;
        // Hidden points still get their rods, so this skips only the mark.
        if (!showPoints)
            continue;
        const bool highlighted =
            point.x + 1e-10 >= hx1 && point.x <= hx2 && point.y + 1e-10 >= hy1 && point.y <= hy2;
        MColor pointColor = color;
        // Selection wins over locking: a point that is both shows in the selected colour.
        if (point.Has(MEnvelopeItem::Selected) || highlighted)
            pointColor = kSelectedPointColor;
        else if (point.Has(MEnvelopeItem::Locked) || (point.Flags & 3) == 3)
            pointColor = kLockedPointColor;
        drawer.FillCircle({px, py}, sizes.PointRadius, pointColor, MColorOp::AlphaBlend);
    }
    if (liveMode == MEnvelopeMode::Drawing)
        return;

    if (liveMode == MEnvelopeMode::Normal) {
        clip.Set(saved.Intersect(editor.PaintArea), 0);
        MColor handleFill = color;
        handleFill.SetMostDifferentBrightness();
        for (int s = 0; s + 1 < n; ++s) {
            // Segment types with neither of these two flag bits get no curvature handle.
            if ((MEnvelopeItemType::Infos[copy.GetPoint(s).Type].flags & 3) == 0)
                continue;
            double hx, hy;
            GetCurvaturePos(copy, Computer, s, hx, hy);
            const MVector2DT<int> centre{static_cast<int>(XToPixel(hx)), static_cast<int>(YToPixel(hy))};
            drawer.FillCircle(centre, sizes.HandleRadius, handleFill, MColorOp::AlphaBlend);
            drawer.Circle(centre, sizes.HandleRadius, color, MColorOp::AlphaBlend);
        }
    }

    const MStringT<60> text = GetCursorText(editor, copy);
    if (!text.IsEmpty())
        editor.PaintCursorText(drawer, text, MColor(0, 0, 0, 0));
}

MStringT<60> MEnvelopeGraph::GetPointText(MGraphEditor& editor, MEnvelopeItem& point)
{
    if (PointTextCallback != nullptr)
        return PointTextCallback(this, &point);
    return editor.GetUnitTextPos({XToPixel(point.x), YToPixel(point.y)});
}

// Returns the text for the first contact, or for the point under the mouse when that contact is
// idle. The indices don't come from the copy, which may hold fewer points, so each is checked
// against its count before use; a failed check gives an empty text.
MStringT<60> MEnvelopeGraph::GetCursorText(MGraphEditor& editor, MEnvelope& copy)
{
    const Contact& contact = Contacts[0];
    const int n = copy.GetCount();
    if (contact.Index < 0) {
        const MVector2DT<int> mouse = editor.GetLocalCursorPos();
        const int index = PointAtPos(editor, 0, mouse.x, mouse.y);
        return index >= 0 && index < n ? GetPointText(editor, copy.GetPoint(index)) : MStringT<60>();
    }
    const int i = contact.Index;
    // The kind says what is being dragged: 0 the selection rectangle, 1 and 2 a point, 3 a
    // curvature, 4 a line with both its ends, 5 and 6 the two smoothing widths.
    switch (contact.Kind) {
    case 0:
        return MStringFormatter("{0}, {1}\n{2}, {3}")
            .arg(editor.XUnitNameCallback(&editor, SelectionX1))
            .arg(editor.GetYUnitText(SelectionY1))
            .arg(editor.XUnitNameCallback(&editor, SelectionX2))
            .arg(editor.GetYUnitText(SelectionY2))
            .GetText();
    case 1:
    case 2:
        return i < n ? GetPointText(editor, copy.GetPoint(i)) : MStringT<60>();
    case 3:
        return i < n ? copy.GetPoint(i).GetCurvatureString() : MStringT<60>();
    case 4:
        if (i + 1 >= n)
            return {};
        return MStringFormatter("A = {0}\nB = {1}")
            .arg(GetPointText(editor, copy.GetPoint(i)))
            .arg(GetPointText(editor, copy.GetPoint(i + 1)))
            .GetText();
    case 5:
        return i < n ? Locale.PercentsToString(copy.GetPoint(i).SmoothX1) : MStringT<60>();
    case 6:
        return i < n ? Locale.PercentsToString(copy.GetPoint(i).SmoothX2) : MStringT<60>();
    default:
        return {};
    }
}
