/*
 * Draws polylines, filled polygons and the two kinds of graph area, plus single pixels, into the
 * target bitmap. The polylines walk their points themselves and move the bitmap's stored pen as
 * they go; the fills pass the whole list to one bitmap template. The graph calls draw nothing of
 * their own: they append points to the caller's list until it outlines the area, run FillPolygonF
 * on it and let CountRestorer cut the list back. They therefore need a list that may grow during
 * the call.
 */
#include "graphics/MBitmap_Lines.h"
#include "graphics/MBitmap_Polygons.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MGraphColors.h"
#include "graphics/detail/DrawGuard.h"
#include "kernel/MArray.h"

#include <cmath>

namespace {

// Takes the points a graph call appended off again however the call ends, so a throwing
// colour source or fill never leaves the caller's curve longer than it was.
class CountRestorer
{
public:
    // Has to be built before the first Add, since the count taken here is the length the list goes
    // back to. It keeps a reference, so the list must outlive it.
    CountRestorer(MPolygonT<MVector2DT<double>>& points) : mPoints(points), mCount(points.GetCount()) {}
    ~CountRestorer()
    {
        if (mPoints.GetCount() > mCount)
            mPoints.DeleteAllFrom(mCount);
    }
    CountRestorer(const CountRestorer&) = delete;
    CountRestorer& operator=(const CountRestorer&) = delete;

private:
    MPolygonT<MVector2DT<double>>& mPoints;
    int mCount;
};

// The polygon fills of either point type: the template instance of the operation, guarded.
template <class Point>
void FillPoints(MBitmap* target, const char* place, const MPolygonT<Point>& points, MColor colour,
                MColorOp::Enum op, const MVector2DT<int>& offset)
{
    if (target == nullptr)
        return;
    RunDrawGuarded(place, [&] {
        MColorOp::Dispatch(op, colour, [&](auto o) { target->FillPolygon(points, offset, o); });
    });
}

} // namespace

void MDrawerToMBitmap::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor colour,
                                    MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    // The corners may run in either direction: the fill uses the non-zero winding rule, which does
    // not depend on the sense of rotation.
    MArray<MVector2DT<int>, 3, 0> corners;
    corners[0] = a;
    corners[1] = b;
    corners[2] = c;
    RunDrawGuarded("MDrawerToMBitmap::FillTriangle",
                   [&] { MColorOp::Dispatch(op, colour, [&](auto o) { target->FillPolygon(corners, o); }); });
}

void MDrawerToMBitmap::PolyLine(MPolygonT<MVector2DT<int>>& points, const MLineParams& params,
                                const MVector2DT<int>& offset)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr || points.GetCount() < 2)
        return;
    RunDrawGuarded("MDrawerToMBitmap::PolyLine", [&] {
        MColorOp::Dispatch(params.Op, params.Color, [&](auto o) {
            MVector2DT<int> previous = PolygonFill::Corner(points[0], offset);
            target->LinePoint = previous;
            for (int k = 1; k < points.GetCount(); ++k) {
                const MVector2DT<int> current = PolygonFill::Corner(points[k], offset);
                // A repeated point leaves both pen and previous where they are. The points (0,0),
                // (0,0), (5,0) give a single segment from (0,0) to (5,0).
                if (current == previous)
                    continue;
                target->Line(previous, current, o);
                target->LinePoint = current;
                previous = current;
            }
        });
    });
}

void MDrawerToMBitmap::PolyLineF(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                                 const MVector2DT<int>& offset)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr || points.GetCount() < 2)
        return;
    const auto moved = [&](int k) {
        // The offset becomes a double before it is added, so the points keep their fractions and a
        // large offset cannot overflow an int.
        return MVector2DT<double>{static_cast<double>(offset.x) + points[k].x,
                                  static_cast<double>(offset.y) + points[k].y};
    };
    RunDrawGuarded("MDrawerToMBitmap::PolyLineF", [&] {
        MColorOp::Dispatch(params.Op, params.Color, [&](auto o) {
            MVector2DT<double> previous = moved(0);
            target->LinePointF = previous;
            for (int k = 1; k < points.GetCount(); ++k) {
                const MVector2DT<double> current = moved(k);
                // Compared with the last point drawn to; a comparison with NaN is false.
                if (!(std::fabs(previous.x - current.x) >= 1e-10 ||
                      std::fabs(previous.y - current.y) >= 1e-10))
                    continue;
                target->LineF(previous, current, o);
                target->LinePointF = current;
                // Moves only after a segment was drawn, so tiny steps add up instead of getting
                // lost: with x at 0, 0.6e-10 and 1.2e-10 the second point is skipped and the third
                // is joined to the first.
                previous = current;
            }
        });
    });
}

void MDrawerToMBitmap::FillPolygon(MPolygonT<MVector2DT<int>>& points, MColor colour, MColorOp::Enum op,
                                   const MVector2DT<int>& offset)
{
    FillPoints(GetDrawableTarget(), "MDrawerToMBitmap::FillPolygon", points, colour, op, offset);
}

void MDrawerToMBitmap::FillPolygonF(MPolygonT<MVector2DT<double>>& points, MColor colour, MColorOp::Enum op,
                                    const MVector2DT<int>& offset)
{
    FillPoints(GetDrawableTarget(), "MDrawerToMBitmap::FillPolygonF", points, colour, op, offset);
}

void MDrawerToMBitmap::PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& points,
                                               const MLineParams& params, const MVector2DT<int>& offset)
{
    PolyLineF(points, params, offset);
}

void MDrawerToMBitmap::PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& points, int baseY,
                                            MGraphColors& colours, MColorOp::Enum op,
                                            const MVector2DT<int>& offset)
{
    if (points.GetCount() < 2)
        return;
    // FillPolygonF has a guard of its own; this outer one also covers growing the list and asking
    // the colour source.
    RunDrawGuarded("MDrawerToMBitmap::PaintHorizontalGraph", [&] {
        CountRestorer restorer(points);
        const int n = points.GetCount();
        // Both feet are worked out before the list grows, while n - 1 is still the last curve
        // point. baseY is in the same coordinates as the points, so the offset moves the base row
        // along with the curve.
        const MVector2DT<double> lastFoot{points[n - 1].x, static_cast<double>(baseY)};
        const MVector2DT<double> firstFoot{points[0].x, static_cast<double>(baseY)};
        // The last foot goes in first so that the outline does not cross itself: the curve (0,5),
        // (10,8) with baseY 20 becomes (0,5), (10,8), (10,20), (0,20), and the fill closes it back
        // to the start.
        points.Add(lastFoot);
        points.Add(firstFoot);
        const MColor colour = colours.GetColorBase(0.0f);
        FillPolygonF(points, colour, op, offset);
    });
}

void MDrawerToMBitmap::PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                                    MPolygonT<MVector2DT<double>>& lower, MColor colour,
                                                    MColorOp::Enum op, const MVector2DT<int>& offset)
{
    if (upper.GetCount() < 2)
        return;
    RunDrawGuarded("MDrawerToMBitmap::PaintHorizontalIntervalGraph", [&] {
        CountRestorer restorer(upper);
        // Counted before appending: the same list given twice runs back over its own points.
        for (int k = lower.GetCount() - 1; k >= 0; --k) {
            // Copied out before Add, because lower may be the same list as upper and a reference
            // into it could dangle when the storage grows.
            const MVector2DT<double> point = lower[k];
            upper.Add(point);
        }
        // With upper (0,2), (10,3) and lower (0,8), (10,9) the outline is (0,2), (10,3), (10,9),
        // (0,8). An empty lower adds nothing, and upper is closed straight from its last point to
        // its first.
        FillPolygonF(upper, colour, op, offset);
    });
}

void MDrawerToMBitmap::SetPixel(const MVector2DT<int>& point, MColor colour)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    const MRectT<int> clip = target->GetClipRect();
    // Both edges of the clip belong to it, and a clip whose right is below its left rejects every
    // point. The write below has no bounds check of its own and relies on the clip lying within
    // the picture.
    if (point.x < clip.left || point.x > clip.right || point.y < clip.top || point.y > clip.bottom)
        return;
    target->GetRow(point.y)[point.x] = colour;
}
