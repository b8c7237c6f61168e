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

} // namespace

void MDrawerToMBitmap::LineTo(const MVector2DT<int>& point, const MLineParams& params)
{
    if (mTarget == nullptr)
        return;
    RunDrawGuarded("MDrawerToMBitmap::LineTo", [&] {
        if (mLineCount <= 0) {
            mTarget->LinePoint = point;
            CountPoint(mLineCount);
            return;
        }
        MBitmap* target = GetDrawableTarget();
        if (target != nullptr && MColorOp::IsDrawing(params.Op) && point != mTarget->LinePoint) {
            MColorOp::Dispatch(params.Op, params.Color,
                               [&](auto o) { target->Line(target->LinePoint, point, o); });
            mTarget->LinePoint = point;
        }
        CountPoint(mLineCount);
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
    RunDrawGuarded("MDrawerToMBitmap::LineToF", [&] {
        if (mLineCount <= 0) {
            mTarget->LinePointF = point;
            CountPoint(mLineCount);
            return;
        }
        const MVector2DT<double> pen = mTarget->LinePointF;
        MBitmap* target = GetDrawableTarget();
        if (target != nullptr && MColorOp::IsDrawing(params.Op) &&
            (std::fabs(pen.x - point.x) >= 1e-10 || std::fabs(pen.y - point.y) >= 1e-10)) {
            MColorOp::Dispatch(params.Op, params.Color, [&](auto o) { target->LineF(pen, point, o); });
            mTarget->LinePointF = point;
        }
        CountPoint(mLineCount);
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
