#pragma once

// The resampling blits of MBitmap, one instance per colour operation: stretched (nearest,
// bilinear, bicubic), stretched along one axis and tiled along the other, rotated, and cut to
// an arc. Include where one of them is instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace StretchMap {

/// A float rounded to the nearest integer, ties to even; v must be 0 or more. Adding 2^23
/// leaves no fraction bits, so the sum is rounded by the FPU's default rule without a call.
inline int RoundEven(float v)
{
    if (v < 8388608.0f)
        return static_cast<int>((v + 8388608.0f) - 8388608.0f);
    return static_cast<int>(std::nearbyint(v));
}

/// A column count from a float product: nothing for NaN (0 x infinity), and held far below
/// the int64 range so the sums that use it cannot overflow.
inline int64_t Count(float v)
{
    if (!(v > 0))
        return 0;
    return static_cast<int64_t>(std::min(v, 4294967296.0f));
}

/// One axis of a stretched blit: the destination columns (or rows) first to last that are
/// drawn, the source position of the first and the step per column.
struct Axis
{
    int first;
    int last;
    float start;
    float step;

    /// The source position of column (row) i, never beyond the source's last pixel.
    float At(int i, float limit) const
    {
        return std::min(static_cast<float>(i - first) * step + start, limit);
    }
};

/// Maps destination d1..d2 (clipped to c1..c2) onto source positions s1..s2 of a source side
/// pixels long, corner pixel to corner position. Columns that would sample before position 0
/// are skipped, and the last column samples at most side - 1. False when nothing is left,
/// and for positions that are not finite or steps that overflow.
inline bool Map(int d1, int d2, int c1, int c2, float s1, float s2, int side, Axis& axis)
{
    if (d1 > d2 || c1 > c2 || side <= 0 || !std::isfinite(s1) || !std::isfinite(s2) || s1 > s2)
        return false;
    const int64_t span = int64_t{d2} - d1;
    const float step = span == 0 ? 0.0f : (s2 - s1) / static_cast<float>(span);
    if (!std::isfinite(step))
        return false;
    const float inverse = step == 0 ? 0.0f : 1.0f / step;
    int64_t first = std::max(d1, c1);
    float start = c1 > d1 ? s1 + static_cast<float>(int64_t{c1} - d1) * step : s1;
    int64_t last = std::min(d2, c2);
    const float end = d2 > c2 ? s2 - static_cast<float>(int64_t{d2} - c2) * step : s2;
    if (!std::isfinite(start) || !std::isfinite(end))
        return false;
    if (start < 0) {
        first += Count(-(start * inverse));
        start = 0;
    }
    const float lastPosition = static_cast<float>(side - 1);
    if (end >= static_cast<float>(side)) {
        if (start > lastPosition)
            return false;
        last = std::min(last, first + Count((lastPosition - start) * inverse));
    }
    if (first > last)
        return false;
    axis = {static_cast<int>(first), static_cast<int>(last), start, step};
    return true;
}

/// Two colours mixed by an 8-bit weight, (to x w + from x (255 - w)) >> 8 per channel: red
/// with blue and green with alpha in two 16-bit lanes, which no product can overflow.
inline MColor Lerp(MColor from, MColor to, int weight)
{
    const uint32_t f = from.GetValue();
    const uint32_t t = to.GetValue();
    const auto w = static_cast<uint32_t>(weight);
    const uint32_t rb = (((t & 0x00FF00FFu) * w + (f & 0x00FF00FFu) * (255 - w)) >> 8) & 0x00FF00FFu;
    const uint32_t ga =
        (((t >> 8 & 0x00FF00FFu) * w + (f >> 8 & 0x00FF00FFu) * (255 - w)) >> 8) & 0x00FF00FFu;
    return MColor::FromValue(rb | ga << 8);
}

/// The bilinear sample of MBitmap::GetItemf, taken row by row: the rows and the vertical
/// weight once per source row, then any position 0 to width - 1 along it. The source must be
/// at least 2 x 2 pixels and v lie in 0 to height - 1.
class BilinearRow
{
public:
    BilinearRow(const MBitmap& source, float v) : mLastBase(source.GetWidth() - 2)
    {
        const int row = std::min(static_cast<int>(v), source.GetHeight() - 2);
        mWeight = std::min(RoundEven((v - static_cast<float>(row)) * 255.0f), 255);
        mTop = source.GetRow(row);
        mBottom = source.GetRow(row + 1);
    }

    MColor Sample(float u) const
    {
        const int column = std::min(static_cast<int>(u), mLastBase);
        const int weight = std::min(RoundEven((u - static_cast<float>(column)) * 255.0f), 255);
        const MColor top = Across(mTop, column, weight);
        if (mWeight == 0)
            return top;
        const MColor bottom = Across(mBottom, column, weight);
        return mWeight == 255 ? bottom : Lerp(top, bottom, mWeight);
    }

private:
    static MColor Across(const MColor* row, int column, int weight)
    {
        if (weight == 0)
            return row[column];
        return weight == 255 ? row[column + 1] : Lerp(row[column], row[column + 1], weight);
    }

    const MColor* mTop;
    const MColor* mBottom;
    int mLastBase;
    int mWeight;
};

/// The angle of an offset from an arc's centre: radians clockwise from straight down, in
/// (0, 2 pi]; the centre itself counts as straight right.
inline double ArcAngle(double dx, double dy)
{
    constexpr double kThreeHalvesPi = 4.71238898038469;
    constexpr double kTwoPi = 6.283185307179586;
    if (std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10)
        return kThreeHalvesPi;
    const double angle = std::atan2(dy, dx) + kThreeHalvesPi;
    return angle > kTwoPi ? angle - kTwoPi : angle;
}

} // namespace StretchMap

template <class Op, class Source>
void MBitmap::StretchBlt(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                         Op op, int quality)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const MRectT<int>& clip = GetClipRect();
    StretchMap::Axis across{};
    StretchMap::Axis down{};
    if (!StretchMap::Map(dest.left, dest.right, clip.left, clip.right, sx1, sx2, width, across) ||
        !StretchMap::Map(dest.top, dest.bottom, clip.top, clip.bottom, sy1, sy2, height, down))
        return;
    if (width < 2 || height < 2)
        quality = 0;
    const auto maxU = static_cast<float>(width - 1);
    const auto maxV = static_cast<float>(height - 1);
    switch (quality) {
    case 0:
        for (int y = down.first; y <= down.last; ++y) {
            const MColor* from = source.GetRow(StretchMap::RoundEven(down.At(y, maxV)));
            MColor* row = GetRow(y);
            for (int x = across.first; x <= across.last; ++x)
                op.Blit(row[x], from[StretchMap::RoundEven(across.At(x, maxU))]);
        }
        break;
    case 1:
        for (int y = down.first; y <= down.last; ++y) {
            const StretchMap::BilinearRow from(source, down.At(y, maxV));
            MColor* row = GetRow(y);
            for (int x = across.first; x <= across.last; ++x)
                op.Blit(row[x], from.Sample(across.At(x, maxU)));
        }
        break;
    case 2:
        for (int y = down.first; y <= down.last; ++y) {
            const float v = down.At(y, maxV);
            MColor* row = GetRow(y);
            for (int x = across.first; x <= across.last; ++x)
                op.Blit(row[x], source.GetItemfCubic(across.At(x, maxU), v));
        }
        break;
    default:
        break;
    }
}

template <class Op, class Source>
void MBitmap::StretchBltH(MRectT<int> dest, const Source& source, float sx1, int sy1, float sx2, int sy2,
                          Op op)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr || sy1 > sy2 || dest.top > dest.bottom)
        return;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const MRectT<int>& clip = GetClipRect();
    StretchMap::Axis across{};
    if (!StretchMap::Map(dest.left, dest.right, clip.left, clip.right, sx1, sx2, width, across))
        return;
    const int top = std::max(dest.top, clip.top);
    const int bottom = std::min(dest.bottom, clip.bottom);
    // The tile cut to the source's rows; its phase counts from the rectangle's own top row.
    const int first = std::max(sy1, 0);
    const int64_t tile = int64_t{std::min(sy2, height - 1)} - first + 1;
    if (top > bottom || tile < 1)
        return;
    const auto maxU = static_cast<float>(width - 1);
    const bool nearest = width < 2 || height < 2;
    for (int y = top; y <= bottom; ++y) {
        const int sourceRow = first + static_cast<int>((int64_t{y} - dest.top) % tile);
        MColor* row = GetRow(y);
        if (nearest) {
            const MColor* from = source.GetRow(sourceRow);
            for (int x = across.first; x <= across.last; ++x)
                op.Blit(row[x], from[StretchMap::RoundEven(across.At(x, maxU))]);
        } else {
            const StretchMap::BilinearRow from(source, static_cast<float>(sourceRow));
            for (int x = across.first; x <= across.last; ++x)
                op.Blit(row[x], from.Sample(across.At(x, maxU)));
        }
    }
}

template <class Op, class Source>
void MBitmap::StretchBltV(MRectT<int> dest, const Source& source, int sx1, float sy1, int sx2, float sy2,
                          Op op)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr || sx1 > sx2 || dest.left > dest.right)
        return;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const MRectT<int>& clip = GetClipRect();
    StretchMap::Axis down{};
    if (!StretchMap::Map(dest.top, dest.bottom, clip.top, clip.bottom, sy1, sy2, height, down))
        return;
    const int left = std::max(dest.left, clip.left);
    const int right = std::min(dest.right, clip.right);
    // The tile cut to the source's columns; its phase counts from the rectangle's own left.
    const int first = std::max(sx1, 0);
    const int64_t tile = int64_t{std::min(sx2, width - 1)} - first + 1;
    if (left > right || tile < 1)
        return;
    const auto maxV = static_cast<float>(height - 1);
    const bool nearest = width < 2 || height < 2;
    const int phase = static_cast<int>((int64_t{left} - dest.left) % tile);
    const int lastColumn = first + static_cast<int>(tile) - 1;
    for (int y = down.first; y <= down.last; ++y) {
        const float v = down.At(y, maxV);
        MColor* row = GetRow(y);
        int column = first + phase;
        if (nearest) {
            const MColor* from = source.GetRow(StretchMap::RoundEven(v));
            for (int x = left; x <= right; ++x) {
                op.Blit(row[x], from[column]);
                column = column == lastColumn ? first : column + 1;
            }
        } else {
            const StretchMap::BilinearRow from(source, v);
            for (int x = left; x <= right; ++x) {
                op.Blit(row[x], from.Sample(static_cast<float>(column)));
                column = column == lastColumn ? first : column + 1;
            }
        }
    }
}

template <class Op, class Source>
void MBitmap::RotatedBlt(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                         float angle, Op op)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr)
        return;
    // A rectangle one pixel wide or high has no scale to map by; reversed or non-finite
    // source rectangles contain no position.
    if (dest.left == dest.right || dest.top == dest.bottom || !(sx1 <= sx2) || !(sy1 <= sy2) ||
        !std::isfinite(sx1) || !std::isfinite(sx2) || !std::isfinite(sy1) || !std::isfinite(sy2) ||
        !std::isfinite(angle))
        return;
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);
    const MRectT<int>& clip = GetClipRect();
    const int left = std::max(dest.left, clip.left);
    const int top = std::max(dest.top, clip.top);
    const int right = std::min(dest.right, clip.right);
    const int bottom = std::min(dest.bottom, clip.bottom);
    if (top > bottom || left > right)
        return;
    const float cx = (sx2 + sx1) * 0.5f;
    const float cy = (sy2 + sy1) * 0.5f;
    const float ex = sx2 - sx1;
    const float ey = sy2 - sy1;
    const float rx = 1.0f / static_cast<float>(int64_t{dest.right} - dest.left);
    const float ry = 1.0f / static_cast<float>(int64_t{dest.bottom} - dest.top);
    for (int y = top; y <= bottom; ++y) {
        const float b = static_cast<float>(int64_t{y} - dest.top) * ey * ry + (sy1 - cy);
        MColor* row = GetRow(y);
        for (int x = left; x <= right; ++x) {
            const float a = static_cast<float>(int64_t{x} - dest.left) * ex * rx + (sx1 - cx);
            const float u = a * cosine + cx - sine * b;
            if (!(u >= sx1 && u <= sx2))
                continue;
            const float v = b * cosine + (a * sine + cy);
            if (!(v >= sy1 && v <= sy2))
                continue;
            op.Blit(row[x], source.GetItemf(u, v));
        }
    }
}

template <class Op, class Source>
void MBitmap::StretchBltArc(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2,
                            float sy2, double angle1, double angle2, Op op)
{
    if (GetPixels() == nullptr || source.GetPixels() == nullptr || std::isnan(angle1) || std::isnan(angle2))
        return;
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const MRectT<int>& clip = GetClipRect();
    StretchMap::Axis across{};
    StretchMap::Axis down{};
    if (!StretchMap::Map(dest.left, dest.right, clip.left, clip.right, sx1, sx2, width, across) ||
        !StretchMap::Map(dest.top, dest.bottom, clip.top, clip.bottom, sy1, sy2, height, down))
        return;
    // The centre of the requested rectangle, so the arc stays put whatever the clip leaves.
    const double mx = static_cast<double>(int64_t{dest.left} + dest.right) * 0.5;
    const double my = static_cast<double>(int64_t{dest.top} + dest.bottom) * 0.5;
    const double lo = std::min(angle1, angle2);
    const double hi = std::max(angle1, angle2);
    const auto maxU = static_cast<float>(width - 1);
    const auto maxV = static_cast<float>(height - 1);
    for (int y = down.first; y <= down.last; ++y) {
        const MColor* from = source.GetRow(static_cast<int>(down.At(y, maxV)));
        MColor* row = GetRow(y);
        const double dy = static_cast<double>(y) - my;
        for (int x = across.first; x <= across.last; ++x) {
            const double angle = StretchMap::ArcAngle(static_cast<double>(x) - mx, dy);
            if (angle < lo || angle > hi)
                continue;
            op.Blit(row[x], from[static_cast<int>(across.At(x, maxU))]);
        }
    }
}
