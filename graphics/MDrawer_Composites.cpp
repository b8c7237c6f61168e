/*
 * Builds larger drawing operations out of the drawer's own primitives: a gradient becomes strips,
 * a framed picture becomes corner, edge and centre blits, and a decorated rectangle becomes a fill
 * plus border pieces. Pixels are reached through calls such as FillRectangle, StretchBlt and
 * BitBlt, so a derived drawer decides how they are painted. Rectangles include their right and
 * bottom edges; that is why neighbouring pieces differ by one and why extents are sizes less one.
 * Pieces are cut so that they do not overlap where a blending operation would show it.
 */
#include "graphics/MDrawer.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MClipRect.h"
#include "kernel/MException.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The colour at weight t (0 to 255) between the two colours; the ends are exact, the mixes
// are shifted by 8 bits, so they come out a little darker than an exact blend.
MColor GradientColor(MColor first, MColor second, int t)
{
    if (t == 0)
        return first;
    if (t == 255)
        return second;
    // The weights add up to 255 but the shift divides by 256: two channels of 255 mix to 65025 >>
    // 8 = 254. That is why the two ends return early above. The sum never exceeds 65025, so the
    // result fits a byte.
    const auto mix = [t](int a, int b) { return static_cast<uint8_t>((b * t + a * (255 - t)) >> 8); };
    return MColor(mix(first.Red, second.Red), mix(first.Green, second.Green), mix(first.Blue, second.Blue),
                  mix(first.Alpha, second.Alpha));
}

} // namespace

// Paints the gradient as one-pixel strips, columns for Horizontal and rows otherwise. The corners
// must already be in order, because a rectangle whose end lies before its start gives no strips.
void MDrawer::FillRectangleGradientDefault(MRectT<int> rect, MColor first, MColor second,
                                           MOrientation::Enum orientation, MColorOp::Enum op)
{
    if (rect.IsEmpty())
        return;
    const MRectT<int> clip = GetClipRect();
    const bool columns = orientation == MOrientation::Horizontal;
    const int start = columns ? rect.left : rect.top;
    const int end = columns ? rect.right : rect.bottom;
    // Only strips inside the clip are visited, so a huge rectangle costs no more than its visible
    // part.
    const int from = std::max(start, columns ? clip.left : clip.top);
    const int to = std::min(end, columns ? clip.right : clip.bottom);
    // Weights from the rectangle's own edge, so clipping hides strips without moving colours;
    // 64-bit, as a span of 2^31 pixels times 255 does not fit an int.
    const int64_t span = std::max<int64_t>(1, int64_t{end} - start);
    // The counter is 64-bit so that it can step past the largest int; an int counter could not end
    // the loop when the last strip lies there.
    for (int64_t i = from; i <= to; ++i) {
        // Rows 10 to 14 have a span of 4 and get the weights 0, 63, 127, 191 and 255. A rectangle
        // of one row would have a span of 0; raised to 1 it avoids the division by zero and gives
        // the first colour.
        const int t = static_cast<int>(((i - start) * 255) / span);
        const int at = static_cast<int>(i);
        const MRectT<int> strip =
            columns ? MRectT<int>{at, rect.top, at, rect.bottom} : MRectT<int>{rect.left, at, rect.right, at};
        FillRectangle(strip, GradientColor(first, second, t), op);
    }
}

// Fills dest with a part of the picture, stretched or repeated on each axis by the mode bits: 1
// repeats it across, 2 repeats it down, both together tile it and neither stretches it both ways.
// Bit 4 switches the part off.
void MDrawer::FillBlt(const MRectT<int>& dest, MBitmap& bitmap, const MRectT<int>& sourceRect,
                      MSet<char> mode, unsigned char opacity, MColorOp::Enum op)
{
    // Bit 4 wins over the others, so 5 or 7 also draw nothing. This return comes before the
    // switch, so an empty picture never raises the exception for bad flags.
    const auto bits = static_cast<unsigned char>(mode.GetBits());
    if ((bits & 4) != 0 || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        return;
    switch (bits) {
    case 0:
        StretchBlt(dest, bitmap, sourceRect, opacity, op);
        return;
    case 1:
        StretchBltV(dest, bitmap, sourceRect, opacity, op);
        return;
    case 2:
        StretchBltH(dest, bitmap, sourceRect, opacity, op);
        return;
    case 3:
        PatBltFromRect(dest, bitmap, sourceRect, opacity, op);
        return;
    default:
        // Reached with a bit of 8 or above set and bit 4 clear, as in 8 or 9. Nothing here catches
        // it, so it passes to the caller.
        throw MException("", "Invalid bitmap layout flags specified for processing.", 0);
    }
}

// Draws a picture as a frame of nine parts: corners that keep their proportions, edges and a
// centre that fill the rest by their own modes. Returns the factor applied to the corners, which
// is below the requested scale when dest is too small for them, and 1.0 when no corners are drawn
// separately.
double MDrawer::StretchBltWithCorners(const MRectT<int>& dest, MBitmap& bitmap, const MRectT<int>& sourceRect,
                                      MVector2DT<int> corner, MSet<char> centreMode, MSet<char> topBottomMode,
                                      MSet<char> leftRightMode, unsigned char opacity, MColorOp::Enum op,
                                      double scale)
{
    if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        return 1.0;
    const MRectT<int>& d = dest;
    const MRectT<int>& s = sourceRect;
    const bool unscaled = std::fabs(scale - 1.0) < 1e-10;
    // With equal sizes and corners at their natural size the nine parts would reproduce the
    // picture, so one copy does it and the modes are not consulted.
    if (d.GetWidth() == s.GetWidth() && d.GetHeight() == s.GetHeight() &&
        ((corner.x == 0 && corner.y == 0) || unscaled)) {
        BitBlt(d, bitmap, {s.left, s.top}, opacity, op);
        return 1.0;
    }
    // The corner is limited by the whole picture, not by the source rectangle.
    const int cx = std::min(corner.x, (bitmap.GetWidth() - 1) / 2);
    // A picture 9 pixels high allows a corner of at most (9 - 1) / 2 = 4, which leaves at least
    // one row between the upper and lower corners.
    const int cy = std::min(corner.y, (bitmap.GetHeight() - 1) / 2);
    if (cx < 1 && cy < 1) {
        FillBlt(d, bitmap, s, centreMode, opacity, op);
        return 1.0;
    }

    double used = scale;
    int sx = cx;
    int sy = cy;
    // Corners are copied pixel for pixel only when they are unscaled and two of them fit into dest
    // on both axes. Doubling in 64 bits keeps a large corner from overflowing.
    const bool copyCorners = d.GetWidth() >= 2 * int64_t{cx} && d.GetHeight() >= 2 * int64_t{cy} && unscaled;
    if (!copyCorners) {
        // The extents (size less one) over twice the corner, as the corners must meet inside.
        if (cx > 0)
            used = std::min(used, static_cast<double>(d.right - d.left) / (2.0 * cx));
        if (cy > 0)
            used = std::min(used, static_cast<double>(d.bottom - d.top) / (2.0 * cy));
        // One factor serves both axes, so a corner keeps its shape. With a corner of 10, a dest 16
        // pixels wide and scale 1, it is min(1, 15 / 20) = 0.75 and sx is 7: the corners take 14
        // columns and 2 remain for the middle.
        sx = static_cast<int>(used * cx);
        sy = static_cast<int>(used * cy);
    }
    // A copy needs just the first source pixel, a stretch the whole source corner. The callers
    // compute the former from sx and sy, which equal cx and cy whenever copying is chosen.
    const auto paintCorner = [&](MRectT<int> to, MVector2DT<int> from, MRectT<int> fromRect) {
        if (copyCorners)
            BitBlt(to, bitmap, from, opacity, op);
        else
            StretchBlt(to, bitmap, fromRect, opacity, op);
    };

    if (sy > 0) {
        // Dest pieces are measured with sx and sy, source pieces with cx and cy; mixing them up
        // would shift the seams. For dest columns 0 to 99 and sx 10, the corners take 0 to 9 and
        // 90 to 99 and this band 10 to 89.
        FillBlt({d.left + sx, d.top, d.right - sx, d.top + sy - 1}, bitmap,
                {s.left + cx, s.top, s.right - cx, s.top + cy - 1}, topBottomMode, opacity, op);
        FillBlt({d.left + sx, d.bottom - sy + 1, d.right - sx, d.bottom}, bitmap,
                {s.left + cx, s.bottom - cy + 1, s.right - cx, s.bottom}, topBottomMode, opacity, op);
        if (sx > 0) {
            paintCorner({d.left, d.top, d.left + sx - 1, d.top + sy - 1}, {s.left, s.top},
                        {s.left, s.top, s.left + cx - 1, s.top + cy - 1});
            paintCorner({d.left, d.bottom - sy + 1, d.left + sx - 1, d.bottom}, {s.left, s.bottom - sy + 1},
                        {s.left, s.bottom - cy + 1, s.left + cx - 1, s.bottom});
            paintCorner({d.right - sx + 1, d.top, d.right, d.top + sy - 1}, {s.right - sx + 1, s.top},
                        {s.right - cx + 1, s.top, s.right, s.top + cy - 1});
            paintCorner({d.right - sx + 1, d.bottom - sy + 1, d.right, d.bottom},
                        {s.right - sx + 1, s.bottom - sy + 1},
                        {s.right - cx + 1, s.bottom - cy + 1, s.right, s.bottom});
        }
    }
    if (sx > 0) {
        // The side bands start below the upper corners and stop above the lower ones. When sy is 0
        // they run the full height.
        FillBlt({d.left, d.top + sy, d.left + sx - 1, d.bottom - sy}, bitmap,
                {s.left, s.top + cy, s.left + cx - 1, s.bottom - cy}, leftRightMode, opacity, op);
        FillBlt({d.right - sx + 1, d.top + sy, d.right, d.bottom - sy}, bitmap,
                {s.right - cx + 1, s.top + cy, s.right, s.bottom - cy}, leftRightMode, opacity, op);
    }
    FillBlt({d.left + sx, d.top + sy, d.right - sx, d.bottom - sy}, bitmap,
            {s.left + cx, s.top + cy, s.right - cx, s.bottom - cy}, centreMode, opacity, op);
    return used;
}

// An inverted type swaps the two colours and then shares the path of its plain counterpart. A type
// that is not listed draws nothing.
void MDrawer::FillRectangleGradientFull(MRectT<int> rect, MColor first, MColor second,
                                        MGradientType::Enum type, MColorOp::Enum op)
{
    using namespace MGradientType;
    switch (type) {
    case Vertical:
    case VerticalInverted:
        if (type == VerticalInverted)
            std::swap(first, second);
        FillRectangleGradient(rect, first, second, MOrientation::Vertical, op);
        return;
    case VerticalDouble:
    case VerticalDoubleInverted:
        if (type == VerticalDoubleInverted)
            std::swap(first, second);
        FillRectangleGradientDouble(rect, first, second, MOrientation::Vertical, op);
        return;
    case Horizontal:
    case HorizontalInverted:
        if (type == HorizontalInverted)
            std::swap(first, second);
        FillRectangleGradient(rect, first, second, MOrientation::Horizontal, op);
        return;
    case HorizontalDouble:
    case HorizontalDoubleInverted:
        if (type == HorizontalDoubleInverted)
            std::swap(first, second);
        FillRectangleGradientDouble(rect, first, second, MOrientation::Horizontal, op);
        return;
    }
}

// Runs from the first colour at the edges to the second in the middle, as two gradients with their
// colours exchanged.
void MDrawer::FillRectangleGradientDouble(MRectT<int> rect, MColor first, MColor second,
                                          MOrientation::Enum orientation, MColorOp::Enum op)
{
    // The middle in 64 bits, as the sum of two far coordinates does not fit an int.
    if (orientation == MOrientation::Vertical) {
        // The middle row belongs to the upper half. Rows 0 to 9 split into 0 to 4 and 5 to 9, so
        // rows 4 and 5 both show the second colour in full.
        const int middle = static_cast<int>((int64_t{rect.top} + rect.bottom) / 2);
        FillRectangleGradient({rect.left, rect.top, rect.right, middle}, first, second, orientation, op);
        FillRectangleGradient({rect.left, middle + 1, rect.right, rect.bottom}, second, first, orientation,
                              op);
        return;
    }
    const int middle = static_cast<int>((int64_t{rect.left} + rect.right) / 2);
    FillRectangleGradient({rect.left, rect.top, middle, rect.bottom}, first, second, orientation, op);
    FillRectangleGradient({middle + 1, rect.top, rect.right, rect.bottom}, second, first, orientation, op);
}

// Paints the vertical border bands, BorderWidth columns each and growing inwards from the edge.
// The inset shortens them at both ends, which lets the caller keep them out of corners that
// something else paints.
void MDrawer::PaintRectangleBordersLR(const MRectangleDrawParams& params, int inset, char left, char right)
{
    const MRectT<int>& r = params.Rect;
    const int w = params.BorderWidth;
    if (left != 0)
        FillRectangle({r.left, r.top + inset, r.left + w - 1, r.bottom - inset}, params.BorderColor,
                      params.BorderOp);
    if (right != 0)
        FillRectangle({r.right - w + 1, r.top + inset, r.right, r.bottom - inset}, params.BorderColor,
                      params.BorderOp);
}

// The horizontal counterpart of PaintRectangleBordersLR: here the inset shortens the bands at
// their left and right ends.
void MDrawer::PaintRectangleBordersUD(const MRectangleDrawParams& params, int inset, char top, char bottom)
{
    const MRectT<int>& r = params.Rect;
    const int w = params.BorderWidth;
    if (top != 0)
        FillRectangle({r.left + inset, r.top, r.right - inset, r.top + w - 1}, params.BorderColor,
                      params.BorderOp);
    if (bottom != 0)
        FillRectangle({r.left + inset, r.bottom - w + 1, r.right - inset, r.bottom}, params.BorderColor,
                      params.BorderOp);
}

// Paints the fill first and the border after it, choosing the pieces by corner type. An alpha of 0
// in BorderColor or FillColor switches that part off whatever its operation; FillColor2 has no say
// in this and only turns the fill into a gradient.
void MDrawer::PaintRectangle(const MRectangleDrawParams& params)
{
    using namespace MCornerType;
    const bool border = params.BorderColor.Alpha != 0;
    const bool fill = params.FillColor.Alpha != 0;
    if (!border && !fill)
        return;
    const MRectT<int>& r = params.Rect;
    const int w = params.BorderWidth;
    const int cut = params.CornerSize;
    const MCornerType::Enum type = params.CornerType;

    // The plain fill: inset by the border when there is one, a gradient when the colours differ.
    const auto paintFill = [&] {
        if (!fill)
            return;
        // The fill stops where the border begins, so a translucent border blends with the
        // background and not with the fill.
        const int inset = border ? w : 0;
        const MRectT<int> inner{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
        if (params.FillColor == params.FillColor2)
            FillRectangle(inner, params.FillColor, params.FillOp);
        else
            FillRectangleGradientFull(inner, params.FillColor, params.FillColor2, params.GradientType,
                                      params.FillOp);
    };

    // Round and Triangle are measured by their corner size, the line styles by their border.
    const int measure = (type == Round || type == Triangle) ? cut : w - 1;
    // There is nothing to round or cut, so the square form is drawn. Line and exterior styles
    // arrive here with a border width of 1 or less, Round and Triangle with a corner size of 0 or
    // less.
    if (type == Normal || measure <= 0) {
        paintFill();
        if (!border)
            return;
        // The four bands leave out the corner squares, so a style that paints a single side does
        // not reach into the neighbouring ones.
        const MRectT<int> leftBand{r.left, r.top + w, r.left + w - 1, r.bottom - w};
        const MRectT<int> rightBand{r.right - w + 1, r.top + w, r.right, r.bottom - w};
        const MRectT<int> topBand{r.left + w, r.top, r.right - w, r.top + w - 1};
        const MRectT<int> bottomBand{r.left + w, r.bottom - w + 1, r.right - w, r.bottom};
        const auto band = [&](const MRectT<int>& b) {
            FillRectangle(b, params.BorderColor, params.BorderOp);
        };
        switch (type) {
        case RoundLeftLine:
            band(leftBand);
            return;
        case RoundRightLine:
            band(rightBand);
            return;
        case RoundLeftRightLine:
            band(leftBand);
            band(rightBand);
            return;
        case RoundTopLine:
            band(topBand);
            return;
        case RoundBottomLine:
            band(bottomBand);
            return;
        case RoundTopBottomLine:
            band(topBand);
            band(bottomBand);
            return;
        default:
            if (w > 1) {
                // The side bands take the full height and the top and bottom bands are inset by w,
                // so each corner square is painted once. A width of 1 or less gives the one-pixel
                // outline instead.
                PaintRectangleBordersLR(params, 0, 1, 1);
                PaintRectangleBordersUD(params, w, 1, 1);
            } else {
                Rectangle(r, params.BorderColor, params.BorderOp);
            }
            return;
        }
    }

    if (type == Round) {
        // The fill covers the whole rectangle, not an inset one, and uses FillColor alone. The
        // outline drawn over it is one pixel wide whatever BorderWidth says.
        if (fill)
            FillRoundRectangle(r, cut, params.FillColor, params.FillOp);
        if (border)
            RoundRectangle(r, cut, params.BorderColor, params.BorderOp);
        return;
    }

    if (type == Triangle && w < cut) {
        PaintTriangleCorners(params);
        return;
    }

    paintFill();
    if (!border)
        return;
    switch (type) {
    case RoundExterior: {
        // The corner squares and the centres below are listed in the same order and must stay
        // paired. With left and top at 0 and w at 5 the square covers 0 to 4 and its centre is
        // (5,5), so a radius of 5 just reaches the outer edge and the square shows a quarter disc.
        const MRectT<int> corners[4] = {{r.left, r.top, r.left + w - 1, r.top + w - 1},
                                        {r.left, r.bottom - w + 1, r.left + w - 1, r.bottom},
                                        {r.right - w + 1, r.bottom - w + 1, r.right, r.bottom},
                                        {r.right - w + 1, r.top, r.right, r.top + w - 1}};
        const MVector2DT<int> centres[4] = {{r.left + w, r.top + w},
                                            {r.left + w, r.bottom - w},
                                            {r.right - w, r.bottom - w},
                                            {r.right - w, r.top + w}};
        {
            // The enclosing block ends the clip's life before the bands are drawn, since these lie
            // outside the corner squares. The clip is moved from square to square, because without
            // it each full disc would spill into the rectangle.
            MClipRect clip(*this, corners[0], 1);
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    clip.Set(corners[i], 1);
                if (!clip.IsEmpty())
                    FillCircle(centres[i], w, params.BorderColor, params.BorderOp);
            }
        }
        // Both pairs are inset by w and so leave out the corner squares that the quarter discs
        // have already painted.
        PaintRectangleBordersLR(params, w, 1, 1);
        PaintRectangleBordersUD(params, w, 1, 1);
        return;
    }
    case RoundLeftLine:
    case RoundRightLine:
    case RoundLeftRightLine:
        // Each flag is phrased as "not the other side's style": RoundLeftLine gives left 1 and
        // right 0, and RoundLeftRightLine gives 1 for both. The inset keeps the corner squares
        // free of border.
        PaintRectangleBordersLR(params, w, type != RoundRightLine, type != RoundLeftLine);
        return;
    case RoundTopLine:
    case RoundBottomLine:
    case RoundTopBottomLine:
        PaintRectangleBordersUD(params, w, type != RoundBottomLine, type != RoundTopLine);
        return;
    case TriangleExterior:
        // Bands whose ends slant by one pixel per row.
        for (int k = 0; k < w; ++k) {
            // For a border of 3 and a left edge at 0 the left end lies at column 2, then 1, then
            // 0. In a narrow rectangle the two ends can pass each other, hence the min and max
            // below.
            const int a = r.left + w - 1 - k;
            const int b = r.right - w + k;
            FillRectangle({std::min(a, b), r.top + k, std::max(a, b), r.top + k}, params.BorderColor,
                          params.BorderOp);
            FillRectangle({std::min(a, b), r.bottom - k, std::max(a, b), r.bottom - k}, params.BorderColor,
                          params.BorderOp);
        }
        // The side bands begin w rows in, right after the slanted rows at the top and bottom.
        PaintRectangleBordersLR(params, w, 1, 1);
        return;
    default:
        // A "Triangle" whose border reaches the cut shows only the inset fill.
        return;
    }
}

// Places an image inside target: shrinks it in proportion if it is too large, aligns or stretches
// it by the flags, then copies or stretches the pixels. Returns the rectangle used, or {0, 0, -1,
// -1} when there is nothing to place. The paint value is an opacity for a bitmap and a colour for
// an alpha mask.
template <class Image, class Paint>
MRectT<int> MDrawer::AlignedBlt(const MRectT<int>& target, Image& image, const MRectT<int>& sourceRect,
                                MSet<unsigned char> flags, Paint paint, MColorOp::Enum op,
                                MVector2DT<int> size)
{
    // Extents (sizes less one) throughout, in 64 bits so that products of large sides fit.
    int64_t imageW = size.x >= 0 ? int64_t{size.x} - 1 : int64_t{sourceRect.right} - sourceRect.left;
    // The sign of size.x decides for both axes: when it is negative the source rectangle's own
    // size is taken and size.y is not read.
    int64_t imageH = size.x >= 0 ? int64_t{size.y} - 1 : int64_t{sourceRect.bottom} - sourceRect.top;
    const int64_t targetW = int64_t{target.right} - target.left;
    const int64_t targetH = int64_t{target.bottom} - target.top;
    // Also keeps the divisions below away from zero. Since these are extents, a side of a single
    // pixel counts as 0 and ends the call too.
    if (imageW <= 0 || imageH <= 0 || targetW <= 0 || targetH <= 0)
        return {0, 0, -1, -1};
    if (imageW > targetW || imageH > targetH) {
        // Compares the two shrink ratios without dividing. An image extent of 200 by 100 in a
        // target of 100 by 80 gives 80 * 200 = 16000 against 100 * 100 = 10000, so the width is
        // the tighter side and the result is 100 by 50.
        if (targetH * imageW < targetW * imageH) {
            // Needs the old imageH, so the width has to be computed before the height is replaced.
            imageW = targetH * imageW / imageH;
            imageH = targetH;
        } else {
            imageH = imageH * targetW / imageW;
            imageW = targetW;
        }
    }
    // Bit 4 stretches across the target and wins over 1 (left) and 2 (right); with none of them
    // the image is centred. An odd remainder is rounded up: a target extent of 10 and an image
    // extent of 5 give an indent of 3.
    const unsigned char bits = flags.GetBits();
    int64_t x = target.left;
    if ((bits & 4) != 0)
        imageW = targetW;
    else if ((bits & 1) != 0)
        x = target.left;
    else if ((bits & 2) != 0)
        x = target.right - imageW;
    else
        x = target.left + (targetW - imageW + 1) / 2;
    int64_t y = target.top;
    // The same choice for the vertical axis, with 0x20 to stretch, 8 for top and 0x10 for bottom.
    // Stretching one axis leaves the other at its fitted size, so the proportions may change.
    if ((bits & 0x20) != 0)
        imageH = targetH;
    else if ((bits & 8) != 0)
        y = target.top;
    else if ((bits & 0x10) != 0)
        y = target.bottom - imageH;
    else
        y = target.top + (targetH - imageH + 1) / 2;

    const MRectT<int> d{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + imageW),
                        static_cast<int>(y + imageH)};
    // The final size is compared with the source, not the requested one, so an image that was
    // neither shrunk nor stretched is copied without resampling.
    if (imageW == int64_t{sourceRect.right} - sourceRect.left &&
        imageH == int64_t{sourceRect.bottom} - sourceRect.top) {
        BitBltImage(d, image, {sourceRect.left, sourceRect.top}, paint, op);
        return d;
    }
    // A mask is stretched by way of a bitmap made for the colour, drawn at opacity 255. If
    // GetBitmap returns null nothing is drawn, yet the rectangle is still returned.
    if constexpr (std::is_same_v<Image, MAlphaMask>) {
        if (MBitmap* coloured = image.GetBitmap(paint))
            StretchBlt(d, *coloured, sourceRect, 255, op);
    } else {
        StretchBlt(d, image, sourceRect, paint, op);
    }
    return d;
}

// The template's body is in a source file, so other files can link only against the pairs
// instantiated here; a further image type needs its own line.
template MRectT<int> MDrawer::AlignedBlt<MBitmap, unsigned char>(const MRectT<int>&, MBitmap&,
                                                                 const MRectT<int>&, MSet<unsigned char>,
                                                                 unsigned char, MColorOp::Enum,
                                                                 MVector2DT<int>);
template MRectT<int> MDrawer::AlignedBlt<MAlphaMask, MColor>(const MRectT<int>&, MAlphaMask&,
                                                             const MRectT<int>&, MSet<unsigned char>, MColor,
                                                             MColorOp::Enum, MVector2DT<int>);

void MDrawer::PaintTriangleCorners(const MRectangleDrawParams&)
{
    // FIXME: the octagon and its corner pieces are polygons; they come with the polygon list.
}
