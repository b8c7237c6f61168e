// Painting of the graph editor: axes, labels and grid, the graphs, the mouse decorations and the
// zoom rectangle.

#include "editors/MAxisRenderer.h"
#include "editors/MGraphEditor.h"
#include "editors/detail/GraphPixels.h"
#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/core/MStyle.h"
#include "kernel/MException.h"
#include "kernel/MLockerT.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr MSet<char> kCentred(1 | 8 | 16);

// Filled once per PaintAxes call and shared by the three axes and the diagonals. The colours are
// blended over what is already there, so their alpha carries the strength of the lines.
struct AxisColours
{
    MColor Units;
    MColor Grid;
    MColor MinorGrid;
};

// Clamping comes before the cast because a computed alpha above 255 would wrap in eight bits: 300
// must become 255, not 44. The colour is taken by value, so the caller's own stays as it was.
MColor WithAlpha(MColor colour, int alpha)
{
    colour.Alpha = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    return colour;
}

// Rectangles include both edges, so equal left and right coordinates give a line one pixel wide.
void VerticalLine(MDrawer& drawer, int x, const MRectT<int>& plot, MColor colour)
{
    drawer.FillRectangle({x, plot.top, x, plot.bottom}, colour, MColorOp::AlphaBlend);
}

void HorizontalLine(MDrawer& drawer, int y, const MRectT<int>& plot, MColor colour)
{
    drawer.FillRectangle({plot.left, y, plot.right, y}, colour, MColorOp::AlphaBlend);
}

// A Y label wider than its column would lose its start at the client's left edge (or its end at
// the right one): the column grows towards the plot instead, as far as bounds allow, so the text
// shows whole.
MRectT<int> KeptInside(MRectT<int> rect, int width, const MRectT<int>& bounds, bool rightAligned)
{
    // The rectangle only ever grows, and never past the opposite bound. With bounds 0..400, a
    // column 0..35 and a text 50 wide, the right edge becomes max(35, min(49, 400)) = 49, so
    // right-aligned text starts at pixel 0 instead of 14 pixels outside.
    if (rightAligned)
        rect.right = std::max(rect.right, std::min(bounds.left + width - 1, bounds.right));
    else
        rect.left = std::min(rect.left, std::max(bounds.right - width + 1, bounds.left));
    return rect;
}

// Paints the laid-out labels in the units colour, with alignment when given; a column's labels
// (bounds given) are kept inside bounds.
void PaintLabels(MDrawer& drawer, MAxisRenderer::Result& result, MColor units, MAlignment::Set* alignment,
                 std::optional<MStdFont::Enum> font, const MRectT<int>* bounds = nullptr)
{
    for (int i = 0; i < result.Labels.GetCount(); ++i) {
        MAxisRenderer::Item& label = *result.Labels[i];
        // A label without content has nothing to paint, but it stays in the result, and
        // PaintRendererGrid still gives it a line and a snap position.
        if (label.GetData() == nullptr)
            continue;
        MContentData& data = label.MakeWritable();
        data.TextColor = -1;
        data.CustomColor = units;
        // The font has to be set before GetSize measures the label, otherwise the width given to
        // KeptInside would belong to another font than the one painted.
        if (font)
            data.Font = *font;
        MRectT<int> rect = label.Rect;
        // The X axis passes neither alignment nor bounds, so its labels keep the rectangles the
        // renderer laid out.
        if (bounds != nullptr && alignment != nullptr) {
            int width = 0;
            int height = 0;
            data.GetSize(label, drawer, width, height);
            rect = KeptInside(rect, width, *bounds, (*alignment & MAlignment::Right) != 0);
        }
        data.Paint(label, drawer, rect, alignment, 255);
    }
}

// Grid lines at the labels and ticks of one axis (or between the labels), their positions kept
// for snapping. line draws one line at a pixel coordinate; first .. last are the pixels the plot
// shows, each of which gets one line at most: a label's line before a tick's, and none
// blended over another, however many positions a long axis crowds into one pixel.
template <class Line>
void PaintRendererGrid(const MAxisRenderer::Result& result, bool skipEnds, int subdivisions,
                       const AxisColours& colours, int first, int last, MStaticList<double>& snap, Line line)
{
    // One flag per visible pixel: 40..239 gives 200. The max keeps the size from going negative
    // for an empty range, where the test in once then turns down any position before the array is
    // indexed.
    std::vector<char> drawn(static_cast<size_t>(std::max(last - first + 1, 0)), 0);
    const auto once = [&](int at, MColor colour) {
        // The range tests must stay in front of the array access, since positions outside the plot
        // do arrive here. The first caller for a pixel wins, which is why labels are handled
        // before ticks and subdivisions.
        if (at < first || at > last || drawn[static_cast<size_t>(at - first)] != 0)
            return;
        drawn[static_cast<size_t>(at - first)] = 1;
        line(at, colour);
    };
    const int count = result.Labels.GetCount();
    for (int i = 0; i < count; ++i) {
        // Skipped end labels get neither a line nor a snap position. They still serve below as the
        // ends of the first and last interval to subdivide.
        if (skipEnds && (i == 0 || i == count - 1))
            continue;
        const MAxisRenderer::Item& label = *result.Labels[i];
        once(GraphPixels::Truncate(label.Pixel), colours.Grid);
        // The position is recorded even when once drew nothing, so several snap positions can
        // share one pixel or lie outside the visible part.
        snap.Add(label.Position);
    }
    // Ticks from the renderer replace the even subdivisions altogether. Their positions follow
    // those of the labels in the list, so the list as a whole is not in ascending order.
    if (!result.Ticks.empty()) {
        for (const auto& tick : result.Ticks) {
            once(GraphPixels::Truncate(tick.first), colours.MinorGrid);
            snap.Add(tick.second);
        }
        return;
    }
    if (subdivisions < 2 || count < 2)
        return;
    for (int k = 1; k < count; ++k) {
        const int p0 = GraphPixels::Truncate(result.Labels[k - 1]->Pixel);
        const int p1 = GraphPixels::Truncate(result.Labels[k]->Pixel);
        const double a0 = result.Labels[k - 1]->Position;
        const double a1 = result.Labels[k]->Position;
        for (int j = 1; j < subdivisions; ++j) {
            // The product is taken in 64 bits so that far-apart pixels at deep zoom don't overflow
            // it. From 100 to 150 with 4 subdivisions the lines fall at 112, 125 and 137. A
            // negative difference works as well, as on an axis whose pixels decrease while its
            // values increase.
            once(p0 + static_cast<int>((static_cast<int64_t>(p1 - p0) * j) / subdivisions),
                 colours.MinorGrid);
            // Computed from the label positions rather than from the rounded pixel, so snapping
            // keeps full precision: between 0 and 1 with 4 subdivisions it adds exactly 0.25, 0.5
            // and 0.75.
            snap.Add(a0 + j * (a1 - a0) / subdivisions);
        }
    }
}

// The built-in grid: N lines across extent, every subdivisions-th major.
template <class Line>
void PaintBuiltInGrid(int extent, int step, int otherStep, int subdivisions, const AxisColours& colours,
                      Line line)
{
    // A step of zero or less means no grid, and returning here also protects the divisions below.
    if (step <= 0)
        return;
    // With extent 600, step 60 and 5 subdivisions this is 50, so lines are 12 pixels apart and
    // every fifth, at 60, 120 and so on, is major. Zero subdivisions give n = 0 and no lines.
    const int majors = (extent / step) * subdivisions;
    // When this axis has a step at least twice the other's, its grid is made denser by the whole
    // ratio, to bring the cells of both axes closer in size. Steps 60 and 25 give ratio 2, which
    // halves the distance between lines.
    const int ratio = otherStep > 0 && step / otherStep >= 2 ? step / otherStep : 1;
    const int n = ratio * majors;
    int counter = 1;
    // Runs from 1 to n - 1, so neither edge of the plot gets a line, and n = 0 never reaches the
    // division. The counter starts at 1 so that the line with i == subdivisions is the first major
    // one; with one subdivision they are all major.
    for (int i = 1; i < n; ++i) {
        const int at = static_cast<int>((static_cast<int64_t>(extent) * i) / n);
        if (counter == subdivisions) {
            line(at, colours.Grid);
            counter = 1;
        } else {
            line(at, colours.MinorGrid);
            ++counter;
        }
    }
}

} // namespace

// Bright colours give black and pure black gives white. Dark colours in between are scaled until
// their largest channel is 255, which keeps the hue: (64, 32, 0) becomes (255, 127, 0). Black has
// to be handled before the division by m. Alpha is passed through unchanged.
MColor MGraphEditor::GetContrastColor(MColor color)
{
    const int m = std::max({color.Red, color.Green, color.Blue});
    if (m >= 128)
        return MColor(0, 0, 0, color.Alpha);
    if (m == 0)
        return MColor(255, 255, 255, color.Alpha);
    return MColor(static_cast<uint8_t>(color.Red * 255 / m), static_cast<uint8_t>(color.Green * 255 / m),
                  static_cast<uint8_t>(color.Blue * 255 / m), color.Alpha);
}

void MGraphEditor::Paint(MDrawer& drawer)
{
    // With no plot area nothing happens at all: OnPaint isn't raised and the cursor text of the
    // previous paint isn't reset.
    if (PlotArea.IsEmpty())
        return;
    MOnNotifyParams notify;
    notify.control = this;
    // Raised before anything is drawn and before options and graphs are read, so what a handler
    // changes there shows in this same paint.
    OnPaint.ExecuteImmediately(notify);

    // Axis labels are units and numbers: the style's capitals would turn "ms" into "MS".
    const bool shadow = HasFlag(MControlFlags::TextShadow);
    const bool upper = HasFlag(MControlFlags::UpperCase);
    SetFlag(MControlFlags::TextShadow | MControlFlags::UpperCase, false);
    // Both handlers swallow the exception and fall through, so the flags are restored and the
    // graphs are still painted over whatever the axes managed to draw. An MException is dropped
    // without a report; anything else is reported.
    try {
        PaintAxes(drawer);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MGraphEditor::Paint axes");
    }
    SetFlag(MControlFlags::TextShadow, shadow);
    SetFlag(MControlFlags::UpperCase, upper);

    // Must be cleared before the graphs paint, because a PaintCursorText call made during their
    // painting stores its text here for later. Text stored earlier, for example from an OnPaint
    // handler, is discarded.
    CursorText = MStringT<60>();
    CursorPos = GetLocalCursorPos();

    bool secondPass = false;
    // Going from the last index down puts graph 0 on top within its pass. The count is tested
    // again on each round because painting may change the list: if graph 3 leaves only two graphs,
    // the next index 2 is out of range and the pass ends.
    for (int i = Graphs.GetCount() - 1; i >= 0 && i < Graphs.GetCount(); --i) {
        MGraph& graph = *Graphs[i];
        // These graphs wait until the first pass is complete, so they lie above the others
        // whatever their index. Whether they are shown is only checked in the second pass.
        if (graph.HasFlags(MGraph::SecondPassFlag)) {
            secondPass = true;
            continue;
        }
        if (graph.HasFlags(MGraph::ShownFlag) && graph.OverlayPainter == nullptr)
            graph.Paint(*this, drawer);
    }
    if (secondPass)
        for (int i = Graphs.GetCount() - 1; i >= 0 && i < Graphs.GetCount(); --i) {
            MGraph& graph = *Graphs[i];
            if (graph.HasFlags(MGraph::ShownFlag | MGraph::SecondPassFlag) && graph.OverlayPainter == nullptr)
                graph.Paint(*this, drawer);
        }

    const MRectT<int>& plot = PlotArea;
    const int cx = CursorPos.x;
    const int cy = CursorPos.y;
    const bool mouseInPlot = plot.left <= cx && cx <= plot.right && plot.top <= cy && cy <= plot.bottom;
    if (HasOption(CrosshairX | CrosshairY) && mouseInPlot) {
        const MColor shape = drawer.GetColor(MStdColor::Shape);
        // Scales the strength by the shape colour's own alpha, so a translucent theme gets a
        // fainter crosshair. Adding 1 lets full alpha count as 256/256: alpha 255 gives 80, alpha
        // 127 gives 40.
        const MColor colour = WithAlpha(shape, (80 * (shape.Alpha + 1)) >> 8);
        if (HasOption(CrosshairY))
            drawer.FillRectangle({plot.left, cy, plot.right, cy}, colour, MColorOp::AlphaBlend);
        if (HasOption(CrosshairX))
            drawer.FillRectangle({cx, plot.top, cx, plot.bottom}, colour, MColorOp::AlphaBlend);
    }
    // The cursor's texts are values with their units too.
    SetFlag(MControlFlags::UpperCase, false);
    // Text set through PaintCursorText takes precedence over the plain position. Either is drawn
    // after both graph passes and the crosshair, so these don't cover it.
    if (!CursorText.IsEmpty()) {
        PaintCursorTextImmediately(drawer, CursorText, CursorTextColor, CursorTextPos);
    } else if (HasOption(PositionText) && mouseInPlot) {
        const MStringT<60> text = GetUnitTextPos({static_cast<double>(cx), static_cast<double>(cy)});
        PaintCursorTextImmediately(drawer, text, MColor(0, 0, 0, 0), {kAtMouse, kAtMouse});
    }
    SetFlag(MControlFlags::UpperCase, upper);

    if (HasOption(ZoomRectDrag)) {
        // Pixels per axis unit at the current zoom. With the plot at 100..300 and MinX..MaxX at
        // 0.25..0.75 this is 200 / 0.5 = 400, so the position 0.5 lands at 100 + 0.25 * 400 = 200.
        const double spanX = GraphPixels::Ratio(plot.right - plot.left, MaxX.Get() - MinX.Get());
        const double spanY = GraphPixels::Ratio(plot.bottom - plot.top, MaxY.Get() - MinY.Get());
        const auto px = [&](double a) { return GraphPixels::Round(plot.left + (a - MinX.Get()) * spanX); };
        const auto py = [&](double b) { return GraphPixels::Round(plot.bottom - (b - MinY.Get()) * spanY); };
        // Values grow upwards while pixels grow downwards, so converting can swap top and bottom,
        // as can the direction of the drag. Ordered puts the edges right before they are filled.
        const MRectT<int> rect =
            MRectT<int>{px(ZoomRect.left), py(ZoomRect.top), px(ZoomRect.right), py(ZoomRect.bottom)}
                .Ordered();
        const MColor blue = drawer.GetColor(MStdColor::Blue);
        drawer.FillRectangle(rect, WithAlpha(blue, (50 * (blue.Alpha + 1)) >> 8), MColorOp::AlphaBlend);
        drawer.Rectangle(rect, MColor(4, 0, 0, 255), MColorOp::AlphaBlend);
    }
}

void MGraphEditor::PaintAxes(MDrawer& drawer)
{
    const MColor shape = GetColor(MStdColor::Shape);
    const MColor contrast = GetContrastColor(shape);
    MStyle& style = GetMainStyle();
    AxisColours colours;
    // An alpha of 0 in UnitsColor or GridColor means no colour of its own was set. The style's
    // metric then gives the strength, scaled by the alpha of the shape colour.
    colours.Units =
        UnitsColor.Alpha != 0
            ? UnitsColor
            : WithAlpha(shape, (style.GetMetrics(MStyleMetrics::GraphUnitsAlpha) * (shape.Alpha + 1)) >> 8);
    colours.Grid =
        GridColor.Alpha != 0
            ? GridColor
            : WithAlpha(contrast, (style.GetMetrics(MStyleMetrics::GraphGridAlpha) * (shape.Alpha + 1)) >> 8);
    // A colour set by the user gets half its alpha for minor lines, rounded up: 255 becomes 128
    // and 1 stays 1, so a visible grid colour never loses its minor lines entirely.
    colours.MinorGrid =
        GridColor.Alpha != 0
            ? WithAlpha(GridColor, (GridColor.Alpha + 1) >> 1)
            : WithAlpha(contrast,
                        (style.GetMetrics(MStyleMetrics::GraphGridSmallAlpha) * (shape.Alpha + 1)) >> 8);
    MFont& font = drawer.GetFont(MStdFont::Small);
    const int dx = style.ConvertStandardX(LabelStepX);
    const int dy = style.ConvertStandardX(LabelStepY);
    const MRectT<int> client = ClientRect;
    const MRectT<int> plot = PlotArea;
    // PlotArea includes its right and bottom pixels, hence the + 1: a plot from 40 to 239 is 200
    // wide.
    const int w = plot.right - plot.left + 1;
    const int h = plot.bottom - plot.top + 1;
    const MLineParams units{colours.Units, 1, MColorOp::AlphaBlend};

    if (HasOption(AxisLines)) {
        drawer.Line({plot.left, plot.bottom}, {plot.right, plot.bottom}, units);
        drawer.Line({plot.left, plot.top}, {plot.left, plot.bottom}, units);
    }
    // The snap positions describe the grid of this paint alone. Only PaintRendererGrid fills them,
    // so an axis with the built-in grid leaves its list empty. The sorted counts are reset
    // together with the lists, as they would otherwise refer to removed entries.
    SnapListX.Clear();
    SnapListY.Clear();
    SnapListXSorted = 0;
    SnapListYSorted = 0;
    {
        // Held while all three axes are painted, including the renderers and the unit name
        // callbacks. A callback must therefore not wait for another thread that needs
        // Synchronizer.
        const MLockerT<1> locker(Synchronizer);
        const auto vertical = [&](int x, MColor colour) { VerticalLine(drawer, x, plot, colour); };
        const auto horizontal = [&](int y, MColor colour) { HorizontalLine(drawer, y, plot, colour); };

        // X axis.
        if (MAxisRenderer* renderer = GraphAxisRendererX != nullptr ? GraphAxisRendererX : AxisRendererX) {
            MAxisRenderer::Result result;
            MAxisRenderer::Params params;
            // The renderer is run even with labels switched off, because the grid and the snap
            // positions are taken from its result.
            params.Text = HasOption(LabelsX) ? 1 : 0;
            if (renderer->Process(drawer, {plot.left, plot.bottom + 1, plot.right, client.bottom},
                                  MOrientation::Horizontal, result, params, MinX.Get(), MaxX.Get(),
                                  MStdFont::Small)) {
                // The clip joins the plot with the label row beneath it, so the grid lines and the
                // labels can be painted under one clip.
                const MClipRect clip(drawer, {plot.left, plot.top, plot.right, client.bottom}, 1);
                if (!clip.IsEmpty()) {
                    if (HasOption(LabelsX))
                        PaintLabels(drawer, result, colours.Units, nullptr, std::nullopt);
                    if (HasOption(GridX))
                        PaintRendererGrid(result, HasOption(AxisLines), GridSubdivisionsX, colours, plot.left,
                                          plot.right, SnapListX, vertical);
                }
            }
        } else {
            if (HasOption(LabelsX) && dx > 0) {
                // MinX and MaxX are fractions of the whole range: for a range of 0..200 and MinX
                // 0.25 the leftmost label reads 50.
                const double left = RangeMinX + (RangeMaxX - RangeMinX) * MinX.Get();
                const double right = RangeMinX + (RangeMaxX - RangeMinX) * MaxX.Get();
                const MRectT<int> row{plot.left, plot.bottom + 1, plot.right, client.bottom};
                drawer.AlignedTextOut(font, row, XUnitNameCallback(this, left), MSet<char>(8 | 16),
                                      colours.Units, MColorOp::AlphaBlend);
                drawer.AlignedTextOut(font, row, XUnitNameCallback(this, right), MSet<char>(2 | 8 | 16),
                                      colours.Units, MColorOp::AlphaBlend);
                // Rounding down keeps labels at least dx apart: 500 pixels with dx 80 give 6
                // intervals of about 83 pixels. The two ends were drawn above, so the loop adds
                // the 5 in between; n below 2 adds none.
                const int n = w / dx;
                for (int i = 1; i < n; ++i) {
                    const int x = plot.left + (w * i) / n;
                    drawer.AlignedTextOut(font,
                                          {x - LabelStepX, plot.bottom + 1, x + LabelStepX, client.bottom},
                                          XUnitNameCallback(this, left + i * (right - left) / n), kCentred,
                                          colours.Units, MColorOp::AlphaBlend);
                }
            }
            if (HasOption(GridX))
                PaintBuiltInGrid(w, dx, dy, GridSubdivisionsX, colours,
                                 [&](int at, MColor colour) { vertical(plot.left + at, colour); });
        }

        // Left Y axis.
        const bool followY = HasOption(LabelsYFollowZoom);
        if (MAxisRenderer* renderer = GraphAxisRendererY != nullptr ? GraphAxisRendererY : AxisRendererY) {
            MAxisRenderer::Result result;
            MAxisRenderer::Params params;
            params.Text = HasOption(LabelsY) ? 1 : 0;
            // Without LabelsYFollowZoom the renderer gets the full range 0..1, so the labels stay
            // as they are while zooming, and so do the grid lines taken from the same result.
            if (renderer->Process(drawer, {client.left, plot.top, plot.left - 4, plot.bottom},
                                  static_cast<MOrientation::Enum>(2), result, params,
                                  followY ? MinY.Get() : 0, followY ? MaxY.Get() : 1, MStdFont::Small)) {
                // Reaches across the plot, not just the label column, so a label that KeptInside
                // widened isn't cut off at the column's edge.
                const MRectT<int> bounds{client.left, plot.top, plot.right, plot.bottom};
                const MClipRect clip(drawer, bounds, 1);
                if (!clip.IsEmpty()) {
                    MAlignment::Set alignment = MAlignment::Right | MAlignment::Center;
                    if (HasOption(LabelsY))
                        PaintLabels(drawer, result, colours.Units, &alignment, std::nullopt, &bounds);
                    if (HasOption(GridY))
                        PaintRendererGrid(result, HasOption(AxisLines), GridSubdivisionsY, colours, plot.top,
                                          plot.bottom, SnapListY, horizontal);
                }
            }
        } else {
            if (HasOption(LabelsY) && dy > 0) {
                const double bottom = followY ? RangeMinY + (RangeMaxY - RangeMinY) * MinY.Get() : RangeMinY;
                const double top = followY ? RangeMinY + (RangeMaxY - RangeMinY) * MaxY.Get() : RangeMaxY;
                const MRectT<int> column{client.left, plot.top, plot.left - 4, plot.bottom};
                const MRectT<int> bounds{client.left, plot.top, plot.right, plot.bottom};
                const auto label = [&](MRectT<int> rect, const MStringT<60>& text, MSet<char> alignment) {
                    // Measured with the same font that draws the text below; this is the built-in
                    // counterpart of what PaintLabels does for a renderer's labels.
                    rect = KeptInside(rect, font.GetTextWidth(text), bounds, true);
                    drawer.AlignedTextOut(font, rect, text, alignment, colours.Units, MColorOp::AlphaBlend);
                };
                label(column, YUnitNameCallback(this, bottom), MSet<char>(2 | 4 | 16));
                label(column, YUnitNameCallback(this, top), MSet<char>(2 | 16));
                const int n = h / dy;
                for (int i = 1; i < n; ++i) {
                    // Counted upwards from the bottom so that pixel and value rise together. With
                    // h 200, dy 45 and values 0..80 there are 4 intervals, and i = 1 puts the
                    // value 20 at 50 pixels above the bottom.
                    const int y = plot.bottom - (h * i) / n;
                    label({client.left, y - 10, plot.left - 4, y + 10},
                          YUnitNameCallback(this, bottom + i * (top - bottom) / n), MSet<char>(2 | 8 | 16));
                }
            }
            // The steps are passed the other way round than for X, and offsets are measured from
            // the bottom, so the lines start from the same edge as the labels.
            if (HasOption(GridY))
                PaintBuiltInGrid(h, dy, dx, GridSubdivisionsY, colours,
                                 [&](int at, MColor colour) { horizontal(plot.bottom - at, colour); });
        }

        // Right Y axis: labels only.
        const bool followY2 = HasOption(LabelsY2FollowZoom);
        if (MAxisRenderer* renderer = GraphAxisRendererY2 != nullptr ? GraphAxisRendererY2 : AxisRendererY2) {
            MAxisRenderer::Result result;
            MAxisRenderer::Params params;
            if (renderer->Process(drawer, {plot.right + 4, plot.top, client.right, plot.bottom},
                                  static_cast<MOrientation::Enum>(2), result, params,
                                  followY2 ? MinY.Get() : 0, followY2 ? MaxY.Get() : 1,
                                  static_cast<MStdFont::Enum>(-1))) {
                // The bounds begin 4 pixels left of the label column, so a wide label can grow by
                // that gap but not into the plot itself.
                const MRectT<int> bounds{plot.right, plot.top, client.right, plot.bottom};
                const MClipRect clip(drawer, bounds, 1);
                MAlignment::Set alignment = MAlignment::Left | MAlignment::Center;
                if (!clip.IsEmpty())
                    PaintLabels(drawer, result, colours.Units, &alignment, MStdFont::Small, &bounds);
            }
        } else if (HasOption(LabelsY2) && dy > 0) {
            // The right axis has a value range of its own but shares the vertical zoom MinY..MaxY
            // with the left one. With a range of 0..1000 and MinY 0.25, its lowest label is 250
            // when it follows the zoom and 0 when it doesn't.
            const double bottom = followY2 ? RangeMinY2 + (RangeMaxY2 - RangeMinY2) * MinY.Get() : RangeMinY2;
            const double top = followY2 ? RangeMinY2 + (RangeMaxY2 - RangeMinY2) * MaxY.Get() : RangeMaxY2;
            const MRectT<int> column{plot.right + 4, plot.top, client.right, plot.bottom};
            const MRectT<int> bounds{plot.right, plot.top, client.right, plot.bottom};
            const auto label = [&](MRectT<int> rect, const MStringT<60>& text, MSet<char> alignment) {
                rect = KeptInside(rect, font.GetTextWidth(text), bounds, false);
                drawer.AlignedTextOut(font, rect, text, alignment, colours.Units, MColorOp::AlphaBlend);
            };
            label(column, Y2UnitNameCallback(this, bottom), MSet<char>(4 | 16));
            label(column, Y2UnitNameCallback(this, top), MSet<char>(16));
            const int n = h / dy;
            for (int i = 1; i < n; ++i) {
                const int y = plot.bottom - (h * i) / n;
                label({plot.right + 4, y - 10, client.right, y + 10},
                      Y2UnitNameCallback(this, bottom + i * (top - bottom) / n), MSet<char>(8 | 16));
            }
        }
    }

    if (HasOption(Diagonal | AntiDiagonal)) {
        // When zoomed in, the ends of the diagonals can lie far outside the plot; the clip keeps
        // the lines off the label areas.
        const MClipRect clip(drawer, plot, 1);
        const double scaleX = GraphPixels::Ratio(plot.right - plot.left, MaxX.Get() - MinX.Get());
        const double scaleY = GraphPixels::Ratio(plot.bottom - plot.top, MaxY.Get() - MinY.Get());
        const auto point = [&](double a, double b) {
            return MVector2DT<int>{GraphPixels::Truncate(plot.left + (a - MinX.Get()) * scaleX),
                                   GraphPixels::Truncate(plot.bottom - (b - MinY.Get()) * scaleY)};
        };
        const MLineParams grid{colours.Grid, 1, MColorOp::AlphaBlend};
        if (!clip.IsEmpty() && HasOption(Diagonal))
            drawer.Line(point(RangeMinX, RangeMinY), point(RangeMaxX, RangeMaxY), grid);
        if (!clip.IsEmpty() && HasOption(AntiDiagonal))
            drawer.Line(point(RangeMinX, RangeMaxY), point(RangeMaxX, RangeMinY), grid);
    }
}

// Draws nothing itself. Paint shows the stored text once all graphs are done, so a later graph
// can't paint over it. Only one text is kept: the last call in a paint wins.
void MGraphEditor::PaintCursorText(MDrawer&, const MStringT<60>& text, MColor color)
{
    CursorText = text;
    CursorTextColor = color;
    CursorTextPos = {kAtMouse, kAtMouse};
}

void MGraphEditor::PaintCursorTextImmediately(MDrawer& drawer, const MStringT<60>& text, MColor color,
                                              const MVector2DT<int>& position)
{
    MFont& font = GetFontObject();
    const MVector2DT<int> size = font.GetTextSize(text);
    const int tw = size.x;
    const int th = size.y;
    // Two pixels of padding on each side, matching the inset PaintText uses for the text.
    const int bw = tw + 4;
    const int bh = th + 4;
    const MRectT<int>& plot = PlotArea;
    int left = 0;
    int top = 0;
    // Only x decides whether the text follows the mouse; y is then ignored.
    if (position.x == kAtMouse) {
        const int d = GetMainStyle().ConvertStandardX(20);
        const MVector2DT<int> mouse = GetLocalCursorPos();
        // Placed below and right of the mouse, and flipped to the other side when it would leave
        // the plot. With d 20, text height 12, plot bottom 200 and the mouse at 170, top = 190
        // would end beyond 200, so it becomes 170 - 12 - 20 - 5 = 133. In a plot too small for
        // either, the top and left edges win.
        top = std::max(mouse.y, plot.top) + d;
        if (top + bh > plot.bottom)
            top = std::max(plot.top, std::min(mouse.y, plot.bottom) - th - d - 5);
        left = std::max(mouse.x, plot.left) + d;
        if (left + bw > plot.right)
            left = std::max(plot.left, std::min(mouse.x, plot.right) - tw - d - 5);
    } else {
        top = std::max(position.y, plot.top);
        if (top + bh > plot.bottom)
            top = std::max(plot.top, std::min(position.y, plot.bottom) - th - 5);
        left = std::max(position.x, plot.left);
        if (left + bw > plot.right)
            left = std::max(plot.left, std::min(position.x, plot.right) - tw - 5);
    }
    // An alpha of 0 asks for an automatic colour. It has to be resolved here, before the
    // background is derived from it.
    if (color.Alpha == 0) {
        const MColor shape = drawer.GetColor(MStdColor::Shape);
        color = WithAlpha(GetContrastColor(shape), shape.Alpha);
    }
    const MColor contrast = GetContrastColor(color);
    // Integer luminance of the contrast colour. The weights add up to 65535, so the result always
    // fits a byte: black text has white as its contrast and gets grey 254.
    const auto grey =
        static_cast<uint8_t>((19595 * contrast.Red + 38469 * contrast.Green + 7471 * contrast.Blue) >> 16);
    PaintText(drawer, text, color, MColor(grey, grey, grey, color.Alpha), font,
              {left, top, left + bw - 1, top + bh - 1});
}

void MGraphEditor::PaintText(MDrawer& drawer, const MStringT<60>& text, MColor color, MColor background,
                             MFont& font, MRectT<int> rectangle)
{
    // Repeated here for callers that come directly with an alpha of 0; PaintCursorTextImmediately
    // has already made its choice.
    if (color.Alpha == 0) {
        const MColor shape = drawer.GetColor(MStdColor::Shape);
        color = WithAlpha(GetContrastColor(shape), shape.Alpha);
    }
    drawer.Rectangle(rectangle, background, MColorOp::AlphaBlend);
    // The fill starts one pixel inside the frame so the two translucent colours don't blend over
    // each other at the edge. It has about 40 percent of the frame's alpha, 100 for 255, which
    // lets the graph show through behind the text.
    drawer.FillRectangle({rectangle.left + 1, rectangle.top + 1, rectangle.right - 1, rectangle.bottom - 1},
                         WithAlpha(background, (100 * (background.Alpha + 1)) >> 8), MColorOp::AlphaBlend);
    drawer.AlignedTextOut(font,
                          {rectangle.left + 2, rectangle.top + 2, rectangle.right - 2, rectangle.bottom - 2},
                          text, MSet<char>(0), color, MColorOp::AlphaBlend);
}
