#pragma once

// The circle members of MBitmap, one instance per colour operation; include where a circle
// template is instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "graphics/detail/RoundShapes.h"
#include "graphics/detail/ShapeSpans.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

template <class Op>
void MBitmap::Circle(const MVector2DT<int>& centre, int radius, Op op)
{
    if (GetPixels() == nullptr)
        return;
    using ShapeSpans::Pixel;
    const MRectT<int> clip = GetClipRect();
    const int64_t cx = centre.x, cy = centre.y;
    const int64_t r = std::max(radius, 0); // a negative radius draws as 0
    if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top)
        return;
    // The extreme points; at radius 0 all four are the centre, painted four times.
    Pixel(*this, clip, cx, cy + r, 255, op);
    Pixel(*this, clip, cx, cy - r, 255, op);
    Pixel(*this, clip, cx + r, cy, 255, op);
    Pixel(*this, clip, cx - r, cy, 255, op);
    if (r == 0)
        return;
    // Steps with a pixel in the clip: each step's pixels lie at dx = +-r or dy = +-r.
    const std::array<RoundShapes::QuarterArc::Range, 4> ranges{{
        {clip.left - cx, clip.right - cx},
        {cx - clip.right, cx - clip.left},
        {clip.top - cy, clip.bottom - cy},
        {cy - clip.bottom, cy - clip.top},
    }};
    RoundShapes::QuarterArc::Walk(r, ranges, [&](int64_t dx, int64_t dy, unsigned coverage) {
        Pixel(*this, clip, cx + dx, cy + dy, coverage, op);
        Pixel(*this, clip, cx + dx, cy - dy, coverage, op);
        Pixel(*this, clip, cx - dx, cy + dy, coverage, op);
        Pixel(*this, clip, cx - dx, cy - dy, coverage, op);
    });
}

template <class Op>
void MBitmap::FillCircle(const MVector2DT<int>& centre, int radius, Op op)
{
    if (GetPixels() == nullptr || radius <= 0)
        return;
    using ShapeSpans::Pixel;
    const MRectT<int> clip = GetClipRect();
    const int64_t cx = centre.x, cy = centre.y;
    const int64_t r = radius;
    if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top)
        return;
    const int64_t first = std::max(clip.top - cy, -r);
    const int64_t last = std::min(clip.bottom - cy, r);
    const auto rr = static_cast<double>(r * r);
    const float radiusF = static_cast<float>(r);
    for (int64_t dy = first; dy <= last; ++dy) {
        const double offset = static_cast<double>(static_cast<float>(std::llabs(dy))) - 0.5;
        const float root = RoundShapes::RootOrZero(static_cast<float>(rr - offset * offset));
        const int64_t h = std::min<int64_t>(static_cast<int64_t>(root + 0.5f), r);
        const int64_t left = std::max(-h, clip.left - cx);
        const int64_t right = std::min(h, clip.right - cx);
        if (left > right)
            continue;
        const int64_t y = cy + dy;
        // The first row above the centre and the last row weigh every pixel; the others only
        // their two ends, the pixels between at full coverage.
        if ((dy == first && first < 0) || dy == last) {
            for (int64_t dx = left; dx <= right; ++dx)
                Pixel(*this, clip, cx + dx, y, RoundShapes::RimCoverage(radiusF, dx, dy), op);
            continue;
        }
        Pixel(*this, clip, cx + left, y, RoundShapes::RimCoverage(radiusF, left, dy), op);
        ShapeSpans::Row(*this, clip, y, cx + left + 1, cx + right - 1, op);
        if (right > left)
            Pixel(*this, clip, cx + right, y, RoundShapes::RimCoverage(radiusF, right, dy), op);
    }
}
