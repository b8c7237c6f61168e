#pragma once

#include "kernel/MRectT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// The arithmetic of the round shapes, apart from any pixel format. Every step is single
// precision in the order written (the library is built without contraction), because the
// coverages are compared byte for byte. Sizes and offsets come in 64 bits: squares of radii
// past 46340 and sums of squares past 2^31 stay exact until they become floats.
namespace RoundShapes {

/// A rectangle in 64 bits with its corners in order, and its corner radius: at most half the
/// shorter side, never below 0.
struct RoundRect
{
    int64_t x1, y1, x2, y2, radius;
};

inline RoundRect LimitRadius(MRectT<int> rect, int radius)
{
    rect = rect.Ordered();
    const int64_t x1 = rect.left, y1 = rect.top, x2 = rect.right, y2 = rect.bottom;
    return {x1, y1, x2, y2, std::max<int64_t>(0, std::min({(x2 - x1) / 2, (y2 - y1) / 2, int64_t{radius}}))};
}

/// The coverage of a pixel dx, dy from the centre of a filled round shape of the radius: 255
/// within the radius, 0 from radius + 1 out, linear between, rounded half to even.
inline unsigned RimCoverage(float radius, int64_t dx, int64_t dy)
{
    const auto squares = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
    const float d = std::sqrt(static_cast<float>(squares));
    const float v = std::min((radius - d) + 1.0f, 1.0f);
    if (v < 0.0f)
        return 0;
    return static_cast<unsigned>(std::nearbyint(v * 255.0f));
}

/// A square root that is 0 for a negative or undefined argument, so no NaN reaches an integer.
inline float RootOrZero(float v)
{
    return v > 0.0f ? std::sqrt(v) : 0.0f;
}

// The quarter-arc walk of the outlines (circle and rounded-rectangle corners): step r places
// the arc at offset m = sqrt(e^2 - r^2) along the other axis and splits 255 between the outer
// pixel (offset trunc(m + 1)) and the inner one beside it.
namespace QuarterArc {

struct Step
{
    int64_t outer;     // offset of the outer pixel
    unsigned coverage; // outer coverage; the inner pixel gets 255 - coverage
};

inline Step At(int64_t e, int64_t r)
{
    // r never passes e, where the walk has ended: the product is never negative.
    const float m = RootOrZero(static_cast<float>((e + r) * (e - r)));
    const float s = m + 1.0f;
    const float whole = std::trunc(s);
    const float t = std::fabs(whole - m);
    const float weight = t * 255.0f;
    // s rounded up onto a whole number gives t just above 1: the truncation makes that 0.
    const auto coverage = static_cast<int>(255.0f - weight);
    return {static_cast<int64_t>(whole), static_cast<unsigned>(coverage) & 255u};
}

struct Range
{
    int64_t first;
    int64_t last;
};

/// Walks the arc of radius e (at least 1), calling group(a, b, coverage) for each group of
/// pixels at offsets (a, b), which the caller mirrors into its four quarters. Only the steps in
/// the ranges are walked (a step outside every range paints nothing visible): a huge arc
/// crossing a small clip costs the clip's size, not the radius.
template <class Group>
void Walk(int64_t e, std::array<Range, 4> ranges, Group&& group)
{
    std::sort(ranges.begin(), ranges.end(), [](Range a, Range b) { return a.first < b.first; });
    int64_t walked = 0; // every step up to here was a full one
    for (Range range : ranges) {
        const int64_t first = std::max({range.first, walked + 1, int64_t{1}});
        if (first > range.last)
            continue;
        // The walk ends at the first step with r + 1 >= outer, and later steps stay past that
        // point: if the step before this range already qualifies, the end fell in the gap.
        if (first > walked + 1) {
            const Step before = At(e, first - 1);
            if (first >= before.outer)
                return;
        }
        for (int64_t r = first; r <= range.last; ++r) {
            const Step step = At(e, r);
            const int64_t o = step.outer;
            const unsigned k = step.coverage;
            // A coverage of 255 leaves nothing for the inner pixel (only past radius 2^24).
            const bool inner = k != 255;
            if (r + 1 < o) {
                group(r, o, k);
                group(o, r, k);
                if (inner) {
                    group(r, o - 1, 255 - k);
                    group(o - 1, r, 255 - k);
                }
                continue;
            }
            // The last step, where the two halves meet at the diagonal.
            if (r < o) {
                group(r, o, k);
                group(o, r, k);
                if (inner)
                    group(r, o - 1, 255 - k);
            } else {
                group(r, r, k);
            }
            return;
        }
        walked = range.last;
    }
}

} // namespace QuarterArc

} // namespace RoundShapes
