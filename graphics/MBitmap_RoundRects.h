#pragma once

// The rounded-rectangle members of MBitmap, one instance per colour operation; include where a
// rounded-rectangle template is instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "graphics/detail/RoundShapes.h"
#include "graphics/detail/ShapeSpans.h"

#include <algorithm>
#include <cstdint>

template <class Op>
void MBitmap::RoundRectangle(MRectT<int> rect, int radius, Op op)
{
    if (GetPixels() == nullptr)
        return;
    using namespace ShapeSpans;
    const MRectT<int> clip = GetClipRect();
    // Radius 0 is the plain border; a negative radius draws as 0.
    const auto [x1, y1, x2, y2, e] = RoundShapes::LimitRadius(rect, radius);

    Row(*this, clip, y1, x1 + e, x2 - e - 1, op);
    Row(*this, clip, y2, x1 + e, x2 - e - 1, op);
    Column(*this, clip, x1, y1 + e, y2 - e - 1, op);
    Column(*this, clip, x2, y1 + e, y2 - e - 1, op);
    Pixel(*this, clip, x2 - e, y2, 255, op);
    Pixel(*this, clip, x2 - e, y1, 255, op);
    Pixel(*this, clip, x2, y2 - e, 255, op);
    Pixel(*this, clip, x1, y2 - e, 255, op);
    if (e == 0)
        return;

    // Corner centres; offsets count away from the middle.
    const int64_t left = x1 + e, right = x2 - e, top = y1 + e, bottom = y2 - e;
    // Steps with a pixel in the clip: the near-horizontal halves sit at dx = r, the
    // near-vertical ones at dy = r.
    const std::array<RoundShapes::QuarterArc::Range, 4> ranges{{
        {int64_t{clip.left} - right, int64_t{clip.right} - right},
        {left - clip.right, left - clip.left},
        {int64_t{clip.top} - bottom, int64_t{clip.bottom} - bottom},
        {top - clip.bottom, top - clip.top},
    }};
    RoundShapes::QuarterArc::Walk(e, ranges, [&](int64_t dx, int64_t dy, unsigned coverage) {
        // From a radius of 4096 on, single precision puts the first step's outer pixels one
        // past the rectangle's edge (at coverage 0): they are not part of the outline.
        if (dx > e || dy > e)
            return;
        Pixel(*this, clip, right + dx, bottom + dy, coverage, op);
        Pixel(*this, clip, right + dx, top - dy, coverage, op);
        Pixel(*this, clip, left - dx, bottom + dy, coverage, op);
        Pixel(*this, clip, left - dx, top - dy, coverage, op);
    });
}

template <class Op>
void MBitmap::FillRoundRectangle(MRectT<int> rect, int radius, Op op)
{
    if (GetPixels() == nullptr)
        return;
    using namespace ShapeSpans;
    const MRectT<int> clip = GetClipRect();
    const auto [x1, y1, x2, y2, r] = RoundShapes::LimitRadius(rect, radius);
    const auto band = [&](int64_t top, int64_t bottom, int64_t from, int64_t to) {
        const int64_t last = std::min<int64_t>(bottom, clip.bottom);
        for (int64_t y = std::max<int64_t>(top, clip.top); y <= last; ++y)
            Row(*this, clip, y, from, to, op);
    };
    // Radius 0 is the plain rectangle, each pixel once.
    if (r == 0) {
        band(y1, y2, x1, x2);
        return;
    }
    const int64_t xl = x1 + r, xr = x2 - r, yt = y1 + r, yb = y2 - r;
    band(y1, yt - 1, xl, xr - 1);
    band(yb, y2, xl, xr - 1);
    band(yt, yb - 1, x1, x2);

    const float radiusF = static_cast<float>(r);
    const float square = static_cast<float>(r * r);
    // Half-width of the corner row k rows from its centre row. The bounds change nothing below
    // a radius of 262144; above it they keep the runs inside the rectangle and apart.
    const auto halfWidth = [&](int64_t k) {
        const float offset = static_cast<float>(k) + -0.5f;
        const float root = RoundShapes::RootOrZero(square - offset * offset);
        const auto n = static_cast<int64_t>(root + 0.99f);
        return std::clamp<int64_t>(n, k == 0 ? r : 1, r);
    };
    // The top or bottom row: every corner pixel has its own coverage.
    const auto edgeRow = [&](int64_t y) {
        if (y < clip.top || y > clip.bottom)
            return;
        const int64_t n = halfWidth(r);
        const int64_t leftEnd = std::min<int64_t>(xl - 1, clip.right);
        for (int64_t x = std::max<int64_t>(xl - n, clip.left); x <= leftEnd; ++x)
            Pixel(*this, clip, x, y, RoundShapes::RimCoverage(radiusF, xl - x, r), op);
        const int64_t rightEnd = std::min<int64_t>(xr + n, clip.right);
        for (int64_t x = std::max<int64_t>(xr, clip.left); x <= rightEnd; ++x)
            Pixel(*this, clip, x, y, RoundShapes::RimCoverage(radiusF, x - xr, r), op);
    };
    // A side row: only its two rim pixels are soft.
    const auto sideRow = [&](int64_t y, int64_t k) {
        const int64_t w = halfWidth(k);
        const unsigned c = RoundShapes::RimCoverage(radiusF, w, k);
        Pixel(*this, clip, xl - w, y, c, op);
        Row(*this, clip, y, xl - w + 1, xl - 1, op);
        Row(*this, clip, y, xr, xr + w - 1, op);
        Pixel(*this, clip, xr + w, y, c, op);
    };

    edgeRow(y1);
    const int64_t upperLast = std::min<int64_t>(yt - 1, clip.bottom);
    for (int64_t y = std::max<int64_t>(y1 + 1, clip.top); y <= upperLast; ++y)
        sideRow(y, yt - y);
    const int64_t lowerLast = std::min<int64_t>(y2 - 1, clip.bottom);
    for (int64_t y = std::max<int64_t>(yb, clip.top); y <= lowerLast; ++y)
        sideRow(y, y - yb);
    edgeRow(y2);
}
