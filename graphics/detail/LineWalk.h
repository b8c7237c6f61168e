#pragma once

#include "kernel/MGeometry2D.h"
#include "kernel/MRectT.h"
#include "kernel/MVector2DT.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

// The walks of the anti-aliased lines, apart from any pixel format: each hands plot(x, y,
// coverage) the pixels of a line in drawing order, so the bitmap templates and the tests
// share one walk. Neither allocates.
namespace LineWalk {

/// The one-pixel integer line from p to end, both inside the clip already: a Bresenham walk
/// whose error term splits 255 between the pixel on the walk and its neighbour (offset v in
/// 1/256 pixel), then the end pixel at 255. Neighbours may lie one pixel outside the clip.
template <class Plot>
void WalkLine(MVector2DT<int> p, MVector2DT<int> end, Plot&& plot)
{
    // 64-bit terms: (length + e) x 256 overflows 32 bits from 2^23 pixels on.
    const int64_t dx = int64_t{end.x} - p.x;
    const int64_t dy = int64_t{end.y} - p.y;
    const int64_t ax = std::llabs(dx);
    const int64_t ay = std::llabs(dy);
    int sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    int sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    int x = p.x;
    int y = p.y;
    if (ax > ay) {
        if (sy == 0)
            sy = 1; // only picks the neighbour's side
        int64_t e = -ax;
        while (x != end.x) {
            const int v = static_cast<int>(((ax + e) * 256) / (2 * ax));
            plot(x, y, static_cast<unsigned>(255 - std::abs(v)));
            if (v != 0)
                plot(x, v > 0 ? y + sy : y - sy, static_cast<unsigned>(std::abs(v)));
            e += 2 * ay;
            if (e >= 0) {
                e -= 2 * ax;
                y += sy;
            }
            x += sx;
        }
    } else {
        if (sx == 0)
            sx = 1;
        int64_t e = -ay;
        while (y != end.y) {
            const int v = static_cast<int>(((ay + e) * 256) / (2 * ay));
            plot(x, y, static_cast<unsigned>(255 - std::abs(v)));
            if (v != 0)
                plot(v > 0 ? x + sx : x - sx, y, static_cast<unsigned>(std::abs(v)));
            e += 2 * ax;
            if (e >= 0) {
                e -= 2 * ay;
                x += sx;
            }
            y += sy;
        }
    }
    plot(end.x, end.y, 255u);
}

/// Clips the integer segment to clip and walks it; plot sees only pixels inside clip.
template <class Plot>
void DrawLine(const MRectT<int>& clip, MVector2DT<int> from, MVector2DT<int> to, Plot&& plot)
{
    if (!MGeometry2D::ClipLine(clip, from, to))
        return;
    // The clipper's divisions leave both ends inside; a walk from outside could run for 2^32 steps.
    if (!clip.Contains(from) || !clip.Contains(to))
        return;
    WalkLine(from, to, [&](int x, int y, unsigned coverage) {
        if (clip.Contains({x, y}))
            plot(x, y, coverage);
    });
}

/// One sample of a fractional line at p (inside clip, so not negative): four pixels with
/// bilinear weights, horizontal factors summing to 257 and vertical ones to 255. A pixel whose
/// coverage (weight >> 8) is 0 or that lies outside clip is skipped.
template <class Plot>
void PlotSample(const MRectT<int>& clip, MVector2DT<double> p, Plot& plot)
{
    const int ix = static_cast<int>(p.x);
    const int iy = static_cast<int>(p.y);
    const int c = static_cast<int>((p.x - ix) * 255) & 255;
    const int e = static_cast<int>((p.y - iy) * 255) & 255;
    const auto put = [&](int x, int y, int weight) {
        const int coverage = weight >> 8;
        if (coverage != 0 && clip.Contains({x, y}))
            plot(x, y, static_cast<unsigned>(coverage));
    };
    put(ix + 1, iy + 1, (c + 1) * e);
    put(ix + 1, iy, (c + 1) * (255 - e));
    put(ix, iy + 1, (256 - c) * e);
    put(ix, iy, (256 - c) * (255 - e));
}

inline bool IsFinite(MVector2DT<double> p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

/// The fractional line: clipped to clip taken as doubles, then sampled every unit of length
/// from the end with the smaller x (the smaller y for lines within ~0.057 degrees of the
/// vertical), each sample spread by PlotSample. Draws nothing for points or steps that are not
/// finite (huge points clip to infinities or NaN, on which no walk test ever ends).
template <class Plot>
void DrawLineF(const MRectT<int>& clip, MVector2DT<double> a, MVector2DT<double> b, Plot&& plot)
{
    const MRectT<double> area{double(clip.left), double(clip.top), double(clip.right), double(clip.bottom)};
    if (!IsFinite(a) || !IsFinite(b) || !MGeometry2D::ClipLine(area, a, b) || !IsFinite(a) || !IsFinite(b))
        return;
    // Clipping at the top or bottom can leave the ends a hair out of x order; walking from the
    // right end with the epsilon in the end test would then step left for ever.
    if (a.x > b.x)
        std::swap(a, b);
    // The constant 1.2e-38f widened, as the walk's end test has always used it.
    constexpr double kEpsilon = static_cast<double>(1.2e-38f);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        PlotSample(clip, a, plot);
        return;
    }
    const double r = 1 / length;
    MVector2DT<double> step{r * dx, dy * r};
    if (!IsFinite(step))
        return;
    if (std::fabs(step.x) >= 0.001) {
        for (MVector2DT<double> p = a; p.x <= b.x + kEpsilon; p += step)
            PlotSample(clip, p, plot);
        return;
    }
    // Nearly vertical: from the end with the smaller y, so the direction never matters.
    MVector2DT<double> start = a;
    MVector2DT<double> stop = b;
    if (a.y > b.y) {
        start = b;
        stop = a;
    }
    step = {r * (stop.x - start.x), (stop.y - start.y) * r};
    for (MVector2DT<double> p = start; p.y <= stop.y + kEpsilon; p += step)
        PlotSample(clip, p, plot);
}

} // namespace LineWalk
