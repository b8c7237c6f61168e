#pragma once

// The polygon members of MBitmap, one instance per colour operation: the edge builders of the
// triangle and polygon fills and the scan-line filler they share. Include where one of them is
// instantiated.

#include "graphics/MBitmap.h"
#include "graphics/MColorOp.h"
#include "kernel/MList.h"
#include "kernel/MVector2DT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace PolygonFill {

using Edge = MBitmap::PolygonEdge;

/// Appends the side from a to b unless it is horizontal; the closing side comes first when the
/// caller walks the ring from its last corner.
inline void AddSide(MStaticList<Edge, 0>& edges, MVector2DT<int> a, MVector2DT<int> b)
{
    if (a.y == b.y)
        return;
    const bool down = a.y < b.y;
    const MVector2DT<int> top = down ? a : b;
    const MVector2DT<int> bottom = down ? b : a;
    edges.Add(Edge{int64_t{top.x} * 65536, top.x, top.y, bottom.x, bottom.y, down ? 1 : -1});
}

/// The sides of the ring of count corners, corner(k) giving corner k or nothing for a point
/// left out: the side from the last corner to the first, then from each corner to the next.
template <class CornerAt>
void BuildEdges(int count, CornerAt&& corner, MStaticList<Edge, 0>& edges)
{
    // Room for every side at once: one block instead of a growth per power of two.
    if (count > 0 && edges.GetCapacity() < count)
        edges.AllocateSpecific(MStaticList<Edge, 0>::GetFittedCapacity(count), 1);
    std::optional<MVector2DT<int>> previous;
    for (int k = count - 1; k >= 0 && !previous; --k)
        previous = corner(k);
    if (!previous)
        return;
    for (int k = 0; k < count; ++k) {
        const std::optional<MVector2DT<int>> current = corner(k);
        if (!current)
            continue;
        AddSide(edges, *previous, *current);
        previous = current;
    }
}

/// An integer point moved by the offset; the sums wrap in 32 bits as the caller's own
/// arithmetic would, and the 64-bit edges take any result.
inline MVector2DT<int> Corner(MVector2DT<int> point, MVector2DT<int> offset)
{
    return {static_cast<int32_t>(static_cast<uint32_t>(point.x) + static_cast<uint32_t>(offset.x)),
            static_cast<int32_t>(static_cast<uint32_t>(point.y) + static_cast<uint32_t>(offset.y))};
}

/// A coordinate plus the offset, truncated toward zero: nothing when it is not finite, and a
/// far one held at the int range first (converting it unchecked is undefined).
inline std::optional<int32_t> Truncated(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    value = std::clamp(value, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(value);
}

/// A fractional point moved by the offset in double precision, then truncated; nothing when
/// either coordinate is not finite, so the ring runs on from the previous point.
inline std::optional<MVector2DT<int>> Corner(MVector2DT<double> point, MVector2DT<int> offset)
{
    const std::optional<int32_t> x = Truncated(static_cast<double>(offset.x) + point.x);
    const std::optional<int32_t> y = Truncated(static_cast<double>(offset.y) + point.y);
    if (!x || !y)
        return std::nullopt;
    return MVector2DT<int>{*x, *y};
}

/// How far a fractional corner may lie from the origin: far beyond any picture, yet with
/// room for the sides' arithmetic. A ring reaching further is cut to this square.
inline constexpr double kReach = 1073741824.0; // 2^30

/// Cuts the closed ring to the half-plane where side x (or y) times sign stays within kReach
/// (Sutherland-Hodgman). Inside the square the winding numbers stay as they were: the parts
/// cut off are replaced by runs along the square's border. The crossing is computed in long
/// double, whose exponent range no difference of two doubles can overflow.
inline void CutRing(std::vector<MVector2DT<double>>& ring, std::vector<MVector2DT<double>>& out, bool alongX,
                    double sign)
{
    out.clear();
    const auto along = [alongX, sign](const MVector2DT<double>& p) { return (alongX ? p.x : p.y) * sign; };
    // Measured from the inside point: from the far one, the fraction near 1 would lose the
    // few digits that place the crossing.
    const auto crossing = [&](const MVector2DT<double>& in, const MVector2DT<double>& out) {
        const long double t = (static_cast<long double>(kReach) - along(in)) /
                              (static_cast<long double>(along(out)) - along(in));
        const long double other = alongX ? in.y + t * (static_cast<long double>(out.y) - in.y)
                                         : in.x + t * (static_cast<long double>(out.x) - in.x);
        const double edge = kReach * sign;
        return alongX ? MVector2DT<double>{edge, static_cast<double>(other)}
                      : MVector2DT<double>{static_cast<double>(other), edge};
    };
    for (size_t i = 0; i < ring.size(); ++i) {
        const MVector2DT<double>& p = ring[i == 0 ? ring.size() - 1 : i - 1];
        const MVector2DT<double>& q = ring[i];
        const bool pIn = along(p) <= kReach;
        const bool qIn = along(q) <= kReach;
        if (pIn != qIn)
            out.push_back(pIn ? crossing(p, q) : crossing(q, p));
        if (qIn)
            out.push_back(q);
    }
    ring.swap(out);
}

/// True when a finite fractional point moved by the offset lies beyond kReach.
template <class Points>
bool ReachesFar(const Points& points, MVector2DT<int> offset)
{
    for (int k = 0; k < points.GetCount(); ++k) {
        const double x = std::fabs(static_cast<double>(offset.x) + points[k].x);
        const double y = std::fabs(static_cast<double>(offset.y) + points[k].y);
        if (std::isfinite(x) && std::isfinite(y) && (x > kReach || y > kReach))
            return true;
    }
    return false;
}

/// The fractional ring moved by the offset, with the points that are not finite left out
/// (the outline runs on from the previous point), cut to the square of kReach: holding a far
/// corner at the edge instead would turn its sides and change pixels inside the picture.
template <class Points>
std::vector<MVector2DT<double>> CutMovedRing(const Points& points, MVector2DT<int> offset)
{
    std::vector<MVector2DT<double>> ring;
    ring.reserve(static_cast<size_t>(points.GetCount()));
    for (int k = 0; k < points.GetCount(); ++k) {
        const MVector2DT<double> p{static_cast<double>(offset.x) + points[k].x,
                                   static_cast<double>(offset.y) + points[k].y};
        if (std::isfinite(p.x) && std::isfinite(p.y))
            ring.push_back(p);
    }
    std::vector<MVector2DT<double>> room;
    for (const bool alongX : {true, false})
        for (const double sign : {1.0, -1.0})
            CutRing(ring, room, alongX, sign);
    return ring;
}

/// An edge while it crosses the rows being filled. Its crossing is stepped exactly: the
/// 16.16 x of row r is x1 x 65536 + sign x floor(|x2 - x1| x 65536 x (r - y1) / (y2 - y1)),
/// which is the quotient truncated toward zero that recomputing from the ends gives, carried
/// as quotient and remainder so no row needs a multiplication or a division.
struct Active
{
    int64_t x;         // crossing on the current row, 16.16
    int64_t base;      // x1 x 65536
    int64_t quotient;  // floor(|dx| x 65536 x k / dy), k rows below the top
    int64_t remainder; // and its remainder, 0 <= remainder < dy
    int64_t step;      // |dx| x 65536 / dy
    int64_t stepRemainder;
    int64_t dy;
    int32_t y1;
    int32_t y2;
    int32_t sign;      // of x2 - x1
    int32_t direction; // of the outline along the edge

    /// Starts the edge on row y (y1 <= y <= y2).
    static Active Start(const Edge& edge, int32_t y)
    {
        Active a{};
        a.base = int64_t{edge.x1} * 65536;
        a.dy = int64_t{edge.y2} - edge.y1;
        const int64_t dx = int64_t{edge.x2} - edge.x1;
        const uint64_t run = static_cast<uint64_t>(dx < 0 ? -dx : dx) * 65536; // below 2^49
        a.step = static_cast<int64_t>(run / static_cast<uint64_t>(a.dy));
        a.stepRemainder = static_cast<int64_t>(run % static_cast<uint64_t>(a.dy));
        // k <= dy, so step x k <= run and stepRemainder x k < dy^2 <= 2^64: no overflow.
        const uint64_t k = static_cast<uint64_t>(int64_t{y} - edge.y1);
        if (k != 0) {
            const uint64_t carried = static_cast<uint64_t>(a.stepRemainder) * k;
            a.quotient = a.step * static_cast<int64_t>(k) +
                         static_cast<int64_t>(carried / static_cast<uint64_t>(a.dy));
            a.remainder = static_cast<int64_t>(carried % static_cast<uint64_t>(a.dy));
        }
        a.y1 = edge.y1;
        a.y2 = edge.y2;
        a.sign = dx < 0 ? -1 : 1;
        a.direction = edge.direction;
        a.x = a.base + a.sign * a.quotient;
        return a;
    }
    /// Moves the crossing one row down.
    void Step()
    {
        quotient += step;
        remainder += stepRemainder;
        if (remainder >= dy) {
            remainder -= dy;
            ++quotient;
        }
        x = base + sign * quotient;
    }
    /// Moves the crossing one row up.
    void StepBack()
    {
        quotient -= step;
        remainder -= stepRemainder;
        if (remainder < 0) {
            remainder += dy;
            --quotient;
        }
        x = base + sign * quotient;
    }
    /// Half a crossing on its first and last rows, a whole one between.
    int Weight(int32_t y) const { return y == y1 || y == y2 ? direction : 2 * direction; }
};

/// Stable insertion by x: the list is nearly sorted from one row to the next, and edges with
/// equal crossings keep their order (newly started ones behind the older ones).
inline void SortByX(Active* items, int count)
{
    for (int i = 1; i < count; ++i) {
        if (items[i - 1].x <= items[i].x)
            continue;
        const Active moving = items[i];
        int j = i;
        for (; j > 0 && items[j - 1].x > moving.x; --j)
            items[j] = items[j - 1];
        items[j] = moving;
    }
}

/// True when b lies on the line through a: two such edges cross every row they share at the
/// same x, their crossings being the same truncated fraction from corners on that line.
inline bool OnOneLine(const Edge& a, const Edge& b)
{
    const __int128 ax = int64_t{a.x2} - a.x1, ay = int64_t{a.y2} - a.y1;
    const auto across = [&](int32_t x, int32_t y) {
        return ax * (int64_t{y} - a.y1) - ay * (int64_t{x} - a.x1);
    };
    return across(b.x1, b.y1) == 0 && across(b.x2, b.y2) == 0;
}

/// Rows the tie order looks back at most: nearly parallel edges billions of rows long can stay
/// tied for as many rows, and stepping back through them took seconds a comparison.
inline constexpr int64_t kTieLookBackRows = int64_t{1} << 16;

/// Whether edge a (index ia of the sorted list) stands before edge b on row y of the
/// row-by-row walk. Each row's list is the last one's sorted stably by x with the edges that
/// start there behind, so edges tied on row y keep the order of the last row where they
/// differed; tied back to the later top, the older edge comes first, and edges starting
/// together keep the sorted list's order. The walk is taken from kTieLookBackRows above y at
/// the most (edges alive there ordered by x, then top, then index): one start row for every
/// pair keeps the order a walk's, so the sort gets a consistent order.
inline bool WalkOrderBefore(const Active& atY, const Edge& a, int ia, const Active& btY, const Edge& b,
                            int ib, int32_t y)
{
    if (atY.x != btY.x)
        return atY.x < btY.x;
    const int32_t shared =
        static_cast<int32_t>(std::max<int64_t>(std::max(a.y1, b.y1), int64_t{y} - kTieLookBackRows));
    if (!OnOneLine(a, b)) {
        Active p = atY;
        Active q = btY;
        for (int32_t r = y; r > shared; --r) {
            p.StepBack();
            q.StepBack();
            if (p.x != q.x)
                return p.x < q.x;
        }
    }
    if (a.y1 != b.y1)
        return a.y1 < b.y1;
    return ia < ib;
}

/// Orders the handed-over edges by top row, crossing, bottom x, top x.
struct EdgeOrder
{
    int Compare(const Edge& a, const Edge& b) const
    {
        const auto order = [](auto p, auto q) { return (q < p) - (p < q); };
        if (a.y1 != b.y1)
            return order(a.y1, b.y1);
        if (a.x != b.x)
            return order(a.x, b.x);
        if (a.x2 != b.x2)
            return order(a.x2, b.x2);
        return order(a.x1, b.x1);
    }
};

/// The stable sort of the handed-over edges: the list's merge sort, or for the few edges of
/// a UI shape an insertion with the same order (equal edges keep theirs).
inline void SortEdges(MStaticList<Edge, 0>& edges)
{
    const int count = edges.GetCount();
    if (count > 32) {
        edges.MergeSort(EdgeOrder{});
        return;
    }
    Edge* items = edges.GetItems();
    for (int i = 1; i < count; ++i) {
        if (EdgeOrder{}.Compare(items[i - 1], items[i]) <= 0)
            continue;
        const Edge moving = items[i];
        int j = i;
        for (; j > 0 && EdgeOrder{}.Compare(items[j - 1], moving) > 0; --j)
            items[j] = items[j - 1];
        items[j] = moving;
    }
}

} // namespace PolygonFill

template <class Op>
void MBitmap::FillPolygonProcessing(MStaticList<PolygonEdge, 0>& edges,
                                    MStaticList<PolygonEdge, 0>& /*second*/, Op op)
{
    using PolygonFill::Active;
    if (edges.GetCount() == 0)
        return;
    PolygonFill::SortEdges(edges);
    const MRectT<int> clip = GetClipRect();
    if (GetPixels() == nullptr || clip.left > clip.right || clip.top > clip.bottom)
        return;
    const int count = edges.GetCount();
    const PolygonEdge* sorted = edges.GetItems();
    if (sorted[0].y1 > clip.bottom)
        return;

    // Rows above the clip are not walked: the edges alive on its first row start there, their
    // crossings computed from the ends as every later row's are, in the order the walk gives.
    int32_t y = std::max(sorted[0].y1, clip.top);
    // No more edges can be alive at once than were handed over: room for all, taken once.
    Active room[16];
    std::unique_ptr<Active[]> heap;
    Active* items = room;
    if (count > 16) {
        heap = std::make_unique_for_overwrite<Active[]>(static_cast<size_t>(count));
        items = heap.get();
    }
    int n = 0;
    int next = 0;
    for (; next < count && sorted[next].y1 <= y; ++next)
        if (sorted[next].y2 >= y)
            items[n++] = Active::Start(sorted[next], y);
    PolygonFill::SortByX(items, n);
    const auto tied = [&] {
        for (int i = 1; i < n; ++i)
            if (items[i - 1].x == items[i].x)
                return true;
        return false;
    };
    if (y > sorted[0].y1 && tied()) {
        // Started below the top, the list must stand as the walk through the rows above
        // would have left it: ties on this row follow the rows above.
        std::vector<int> alive;
        std::vector<Active> started;
        for (int k = 0; k < next; ++k) {
            if (sorted[k].y2 >= y) {
                alive.push_back(k);
                started.push_back(Active::Start(sorted[k], y));
            }
        }
        std::vector<int> slot(alive.size());
        for (size_t i = 0; i < slot.size(); ++i)
            slot[i] = static_cast<int>(i);
        std::sort(slot.begin(), slot.end(), [&](int i, int j) {
            const int ki = alive[static_cast<size_t>(i)];
            const int kj = alive[static_cast<size_t>(j)];
            return PolygonFill::WalkOrderBefore(started[static_cast<size_t>(i)], sorted[ki], ki,
                                                started[static_cast<size_t>(j)], sorted[kj], kj, y);
        });
        for (int i = 0; i < n; ++i)
            items[i] = started[static_cast<size_t>(slot[static_cast<size_t>(i)])];
    }

    for (;;) {
        // The spans of row y, left to right, by the running sum of the weights.
        MColor* row = GetRow(y);
        int64_t lower = clip.left;
        for (int s = 0; s < n;) {
            const int64_t xs = std::max((items[s].x + 65535) >> 16, lower);
            if (xs > clip.right)
                break;
            int sum = items[s].Weight(y);
            int e = s;
            while (sum != 0 && e + 1 < n)
                sum += items[++e].Weight(y);
            if (sum != 0)
                break; // only an outline that is not closed leaves a remainder
            const int64_t xe = items[e].x >> 16;
            if (xe < clip.left) {
                lower = xs;
            } else {
                const int64_t end = std::max(std::min<int64_t>(xe, clip.right), xs);
                Op::BlendSpan(row + xs, static_cast<int>(end - xs + 1), op.color, op.color.Alpha);
                lower = end + 1;
            }
            s = e + 1;
        }
        if (y >= clip.bottom)
            break;

        // Edges that end on this row leave; the others move to the next row.
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            if (items[i].y2 <= y)
                continue;
            items[i].Step();
            // Copying an edge onto itself right after the step would stall on the store.
            if (kept != i)
                items[kept] = items[i];
            ++kept;
        }
        n = kept;
        ++y;
        for (; next < count && sorted[next].y1 == y; ++next)
            items[n++] = Active::Start(sorted[next], y);
        if (n == 0)
            break;
        PolygonFill::SortByX(items, n);
    }
}

template <class Op, class Point, class Points>
void MBitmap::FillPolygon(const Points& points, const Point& offset, Op op)
{
    MStaticList<PolygonEdge, 0> edges;
    MStaticList<PolygonEdge, 0> second;
    if constexpr (std::is_floating_point_v<std::remove_cvref_t<decltype(points[0].x)>>) {
        if (PolygonFill::ReachesFar(points, offset)) {
            const std::vector<MVector2DT<double>> ring = PolygonFill::CutMovedRing(points, offset);
            PolygonFill::BuildEdges(
                static_cast<int>(ring.size()),
                [&](int k) -> std::optional<MVector2DT<int>> { return PolygonFill::Corner(ring[k], {}); },
                edges);
            FillPolygonProcessing(edges, second, op);
            return;
        }
    }
    PolygonFill::BuildEdges(
        points.GetCount(),
        [&](int k) -> std::optional<MVector2DT<int>> { return PolygonFill::Corner(points[k], offset); },
        edges);
    FillPolygonProcessing(edges, second, op);
}

template <class Op, class Corners>
void MBitmap::FillPolygon(const Corners& corners, Op op)
{
    MStaticList<PolygonEdge, 0> edges;
    MStaticList<PolygonEdge, 0> second;
    PolygonFill::BuildEdges(
        corners.GetCount(), [&](int k) -> std::optional<MVector2DT<int>> { return corners[k]; }, edges);
    FillPolygonProcessing(edges, second, op);
}
