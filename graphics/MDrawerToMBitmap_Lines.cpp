#include "graphics/MBitmap_Lines.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/detail/DrawGuard.h"

#include <cmath>
#include <limits>

namespace {

// The point count stops at the largest int instead of wrapping into "no polyline".
void CountPoint(int32_t& count)
{
    if (count < std::numeric_limits<int32_t>::max())
        ++count;
}

// The polyline step of LineTo and LineToF: the first point only places the pen; later ones
// draw from the pen when the operation draws and the point moved, then move the pen.
template <class Point, class Moved, class Draw>
void AddPolylinePoint(int32_t& count, Point& pen, const Point& point, bool draws, Moved moved, Draw draw)
{
    if (count > 0 && draws && moved(pen, point)) {
        draw(pen);
        pen = point;
    } else if (count <= 0) {
        pen = point;
    }
    CountPoint(count);
}

} // namespace

void MDrawerToMBitmap::LineTo(const MVector2DT<int>& point, const MLineParams& params)
{
    if (mTarget == nullptr)
        return;
    MBitmap* target = GetDrawableTarget();
    RunDrawGuarded("MDrawerToMBitmap::LineTo", [&] {
        AddPolylinePoint(
            mLineCount, mTarget->LinePoint, point, target != nullptr && MColorOp::IsDrawing(params.Op),
            [](MVector2DT<int> pen, MVector2DT<int> p) { return p != pen; },
            [&](MVector2DT<int> pen) {
                MColorOp::Dispatch(params.Op, params.Color, [&](auto o) { target->Line(pen, point, o); });
            });
    });
}

void MDrawerToMBitmap::Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MLineParams& params)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    RunDrawGuarded("MDrawerToMBitmap::Line", [&] {
        MColorOp::Dispatch(params.Op, params.Color, [&](auto o) { target->Line(from, to, o); });
    });
}

void MDrawerToMBitmap::LineToF(const MVector2DT<double>& point, const MLineParams& params)
{
    if (mTarget == nullptr)
        return;
    MBitmap* target = GetDrawableTarget();
    RunDrawGuarded("MDrawerToMBitmap::LineToF", [&] {
        AddPolylinePoint(
            mLineCount, mTarget->LinePointF, point, target != nullptr && MColorOp::IsDrawing(params.Op),
            [](MVector2DT<double> pen, MVector2DT<double> p) {
                return std::fabs(pen.x - p.x) >= 1e-10 || std::fabs(pen.y - p.y) >= 1e-10;
            },
            [&](MVector2DT<double> pen) {
                MColorOp::Dispatch(params.Op, params.Color, [&](auto o) { target->LineF(pen, point, o); });
            });
    });
}

void MDrawerToMBitmap::LineF(const MVector2DT<double>& from, const MVector2DT<double>& to,
                             const MLineParams& params)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr)
        return;
    // The two-point lines share their place name.
    RunDrawGuarded("MDrawerToMBitmap::Line", [&] {
        MColorOp::Dispatch(params.Op, params.Color, [&](auto o) { target->LineF(from, to, o); });
    });
}
