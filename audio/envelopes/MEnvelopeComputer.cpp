/*
 * Turns an envelope's points into a list of curve pieces and evaluates that list at one position,
 * over a rising run or at positions in any order. Initialize copies the points, then
 * BuildSegments, ResolvePending and Smooth must run in that order, because each reads the pieces
 * left by the one before. Outside Bells mode a piece covers the positions from the previous
 * piece's EndX up to its own, and the last piece takes everything further right. In Bells mode the
 * pieces are instead summed over a sloped baseline.
 */
#include "audio/envelopes/MEnvelopeComputer.h"

#include "kernel/MException.h"
#include "kernel/MLockerT.h"
#include "kernels/MArray_Double.h"
#include "kernels/MArray_Float.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFarEnd = 1.7e308;
// The end x of a piece whose curve is not known yet.
constexpr double kPlaceholder = -1.7e308;

using Point = MEnvelopePieces::Point;

[[noreturn]] void ThrowInvalidType()
{
    throw MException("", "Invalid control point type.", 0);
}

} // namespace

MEnvelopeComputer::MEnvelopeComputer(MEnvelope& envelope) : mCachedPosition(envelope.MinX)
{
    Initialize(envelope, false, false);
}

bool MEnvelopeComputer::Initialize(MEnvelope& envelope, char storedPoints, char force)
{
    MLockerT<0> locker(envelope.Lock, true, 0);
    // In Bells mode mCachedPosition is the baseline's intercept and must survive the early return
    // below; a reset here would shift the whole curve.
    if (mMode != MEnvelopeMode::Bells) {
        mCachedPosition = envelope.MinX;
        mCachedIndex = 0;
    }
    // Version 0 never counts as seen, so such an envelope is rebuilt on each call.
    if (!force && envelope.Version != 0 && envelope.Version == mSeenVersion && &envelope == mSeenEnvelope)
        return false;
    mSeenVersion = envelope.Version;
    mSeenEnvelope = &envelope;
    mMode = envelope.Mode;
    mPieces.Clear(0, 0);
    const int n = envelope.GetCount();
    // Without two points there is no segment, so one constant covers the whole axis: the point's
    // y, or the middle of the y range for an empty list (0.5 for 0 to 1). The mode becomes Normal
    // even for a Bells envelope, as no baseline is built.
    if (n < 2) {
        const double value = n == 0 ? (envelope.MinY + envelope.MaxY) / 2 : envelope.GetPoint(0).y;
        Points.Clear(0, 0);
        AddPiece<ItemConstant>(kFarEnd, value);
        mMode = MEnvelopeMode::Normal;
        mCachedPosition = envelope.MinX;
        mCachedIndex = 0;
        return true;
    }
    CopyPoints(envelope, storedPoints);
    if (mMode == MEnvelopeMode::Bells) {
        BuildBells(envelope);
        return true;
    }
    mCachedPosition = envelope.MinX;
    mCachedIndex = 0;
    BuildSegments();
    ResolvePending();
    Smooth();
    return true;
}

void MEnvelopeComputer::CopyPoints(MEnvelope& envelope, char storedPoints)
{
    const int n = envelope.GetCount();
    Points.Clear(0, 0);
    for (int i = 0; i < n; ++i)
        Points.Add(envelope.GetPoint(i));
    if (storedPoints || !envelope.UseParameterPoints)
        return;
    const int shared = std::min(n, MEnvelope::kParameterPoints);
    bool unordered = n > shared && Points[shared].x < Points[shared - 1].x;
    double largest = -kFarEnd;
    // Only position, curvature c and the smoothing widths are overlaid; Type, cx and the other
    // fields keep what the list holds.
    for (int i = 0; i < shared; ++i) {
        const MEnvelopeItem& from = envelope.ParameterPoints[i];
        MEnvelopeItem& point = Points[i];
        point.x = from.x;
        point.y = from.y;
        point.c = from.c;
        point.SmoothX1 = from.SmoothX1;
        point.SmoothX2 = from.SmoothX2;
        unordered = unordered || point.x < largest;
        largest = std::max(largest, point.x);
    }
    if (unordered)
        Sort();
}

// Lays down n + 1 pieces for n points: a constant before the first point, one piece per segment
// and a constant after the last. Piece i thus ends at point i and piece i + 1 starts there.
// ResolvePending and Smooth depend on that numbering, so each branch must add exactly one piece.
void MEnvelopeComputer::BuildSegments()
{
    const int n = GetCount();
    mPending.Clear(0, 0);
    // Grown only: a computer that serves envelopes of several sizes keeps its largest room.
    if (mPending.GetCapacity() < 2 * n)
        mPending.AllocateSpecific(2 * n, 0);
    AddPiece<ItemConstant>(Points[0].x, Points[0].y);
    for (int i = 1; i < n; ++i) {
        const MEnvelopeItem& left = Points[i - 1];
        const MEnvelopeItem& right = Points[i];
        const Point l{left.x, left.y}, r{right.x, right.y};
        const int type = left.Type;
        if (type < 0 || type >= MEnvelopeItemType::kCount)
            ThrowInvalidType();
        const uint32_t infos = MEnvelopeItemType::Infos[type].flags;
        const double c = left.c, cx = left.cx;
        // Almost no width would make the curve constructors divide by nearly zero; a constant
        // keeps the segment's place in the numbering.
        if (std::fabs(r.x - l.x) <= 1e-8) {
            AddPiece<ItemConstant>(r.x, l.y);
        } else if (type == MEnvelopeItemType::Stairs) {
            const double k = left.GetRepeatCount();
            if (k <= 1)
                AddPiece<ItemConstant>(r.x, l.y);
            else
                AddPiece<ItemStairs>(l, r, k);
        } else if (type >= MEnvelopeItemType::Pulses) {
            const double k = left.GetRepeatCount();
            if (type == MEnvelopeItemType::Pulses)
                AddPiece<ItemPulses>(l, r, c, k);
            else if (type == MEnvelopeItemType::Saw)
                AddPiece<ItemSaw>(l, r, c, k);
            else if (type == MEnvelopeItemType::Triangles)
                AddPiece<ItemTriangles>(l, r, c, k);
            else
                AddPiece<ItemSines>(l, r, c, k);
        } else if ((infos & (MEnvelopeItemType::kUsesCx | MEnvelopeItemType::kUsesC)) == 0) {
            // At either end of the list the segment's own end point stands in for the missing
            // neighbour. Smooth2 then finds no width on that side and uses a zero slope.
            const MEnvelopeItem& before = Points[std::max(i - 2, 0)];
            const MEnvelopeItem& after = Points[std::min(i + 1, n - 1)];
            mPending.Add({mPieces.GetCount(), type, {{before.x, before.y}, l, r, {after.x, after.y}}});
            // Holds the slot, since a Smooth1 curve needs the slope of the piece to its right,
            // which is not built yet.
            AddPiece<ItemConstant>(kPlaceholder, 0.0);
        } else if (std::fabs(l.y - r.y) < 1e-10) {
            AddPiece<ItemConstant>(r.x, l.y);
        } else if (((infos & MEnvelopeItemType::kUsesCx) && std::fabs(cx) >= 1e-10) ||
                   ((infos & MEnvelopeItemType::kUsesC) && std::fabs(c) >= 1e-10)) {
            switch (type) {
            case MEnvelopeItemType::Mode1:
                AddPiece<ItemQuadratic>(l, r, c);
                break;
            case MEnvelopeItemType::Mode2:
                AddPiece<ItemFourthOrder>(l, r, c);
                break;
            case MEnvelopeItemType::Mode3:
                AddPiece<ItemExponencial>(l, r, c);
                break;
            case MEnvelopeItemType::Free1:
                AddPiece<ItemBezier>(l, r, cx, c);
                break;
            case MEnvelopeItemType::Double1:
                AddPiece<ItemDoubleFourthOrder>(l, r, c);
                break;
            default:
                AddPiece<ItemDoubleExponential>(l, r, c);
                break;
            }
        } else {
            AddPiece<ItemLinear>(l, r);
        }
    }
    AddPiece<ItemConstant>(kFarEnd, Points[n - 1].y);
}

// Records are in rising piece order, so the piece on the left is already a finished curve when its
// slope is asked for, while the piece on the right may still be pending.
void MEnvelopeComputer::ResolvePending()
{
    auto secant = [](const Point& a, const Point& b) { return (b.y - a.y) / (b.x - a.x); };
    for (const MEnvelopeComputerItemToInitialize& record : mPending) {
        const Point& a = record.Points[0];
        const Point& b = record.Points[1];
        const Point& c = record.Points[2];
        const Point& d = record.Points[3];
        const int index = record.PieceIndex;
        double slopeB = 0, slopeC = 0;
        // For a = (0, 0), b = (1, 1), c = (2, 3) the secants are 1 and 2, and b stands above a, so
        // slopeB is 1.5.
        if (record.Type == MEnvelopeItemType::Smooth2) {
            // A point gets the mean of its two secants only where it stands above a neighbour;
            // elsewhere the curve is flat there.
            if (std::fabs(a.x - b.x) >= 1e-6 && std::fabs(b.x - c.x) >= 1e-6 &&
                std::min(a.y, c.y) < b.y - 1e-10)
                slopeB = (secant(a, b) + secant(b, c)) / 2;
            if (std::fabs(b.x - c.x) >= 1e-6 && std::fabs(c.x - d.x) >= 1e-6 &&
                std::min(b.y, d.y) < c.y - 1e-10)
                slopeC = (secant(b, c) + secant(c, d)) / 2;
        } else if (record.Type == MEnvelopeItemType::Smooth1) {
            slopeB = Piece(index - 1)->GetDerivativeLeft(b.x);
            const Item* after = Piece(index + 1);
            // A pending right neighbour has no slope to offer, so this end goes flat. If that
            // neighbour is Smooth1 too, it then picks up the same zero slope from this curve.
            if (after->EndX != kPlaceholder)
                slopeC = after->GetDerivativeRight(c.x);
        } else {
            ThrowInvalidType();
        }
        ReplacePiece<ItemCubic>(index, b, slopeB, c, slopeC);
    }
    mPending.Clear(0, 0);
}

// Goes from the last point to the first because each insertion shifts the pieces after it. The
// points still to come keep piece i on their left and piece i + 1 on their right.
void MEnvelopeComputer::Smooth()
{
    const int n = GetCount();
    for (int i = n - 1; i >= 0; --i) {
        const MEnvelopeItem& point = Points[i];
        if ((i > 0 && std::fabs(Points[i - 1].x - point.x) <= 1e-8) ||
            (i + 1 < n && std::fabs(Points[i + 1].x - point.x) <= 1e-8) ||
            (std::fabs(point.SmoothX1) < 1e-5 && std::fabs(point.SmoothX2) < 1e-5))
            continue;
        double xl, xr;
        GetSmoothWidthPosition(i, xl, xr);
        // A window that is not a forward interval (widths outside 0 … 1 from a file) would build
        // a curve over no width or out of order.
        if (!(xr - xl >= 1e-10) || !(xl <= point.x) || !(xr >= point.x))
            continue;
        const Item* left = Piece(i);
        const Item* right = Piece(i + 1);
        const double yl = left->Get(xl), yr = right->Get(xr);
        if (std::fabs(yl - yr) < 1e-10 && std::fabs(yl - point.y) < 1e-10)
            continue;
        const double dl = left->GetDerivativeLeft(xl), dr = right->GetDerivativeRight(xr);
        bool bezier = false;
        double p = 0;
        if (point.SmoothingType == MEnvelopeSmoothingType::Mode1 && std::fabs(dl - dr) >= 1e-10) {
            // p is the distance from xl at which the end tangents cross. With (0, 0) at slope 1
            // and (2, 0) at slope -1, p = (0 + 2 * -1) / (-1 - 1) = 1, which puts the control
            // point at (1, 1). Parallel tangents, or a crossing outside the window, leave the
            // cubic to do the join.
            p = ((yl - yr) + (xr - xl) * dr) / (dr - dl);
            bezier = p >= 1e-10 && p <= xr - xl - 1e-10;
        }
        const Point from{xl, yl}, to{xr, yr};
        if (bezier)
            InsertPiece<ItemBezier>(i + 1, from, Point{xl + p, yl + dl * p}, to);
        else
            InsertPiece<ItemCubic>(i + 1, from, dl, to, dr);
        // The left piece now ends where the new one starts. It is fetched again because the
        // insertion may have moved the storage.
        Piece(i)->EndX = xl;
    }
}

// The baseline runs through the first and last points, and each point between them adds one bell.
// With two points there are no pieces at all, only the line.
void MEnvelopeComputer::BuildBells(const MEnvelope& envelope)
{
    const int n = GetCount();
    const MEnvelopeItem& first = Points[0];
    const MEnvelopeItem& last = Points[n - 1];
    mBellsSlope = (last.y - first.y) / std::max(last.x - first.x, 1e-10);
    mCachedPosition = first.y - mBellsSlope * first.x;
    const double range = std::max(envelope.MaxX - envelope.MinX, 1e-10);
    for (int i = 1; i + 1 < n; ++i) {
        const MEnvelopeItem& point = Points[i];
        // A larger factor makes a narrower bell: SmoothX1 of 0 gives 256 / range, 0.5 gives 16 /
        // range and 1 gives 1 / range. The height counts from the first point's y, not from the
        // baseline at that x.
        AddPiece<ItemBell>(point.x, std::pow(256.0, 1 - point.SmoothX1) / range, point.y - first.y);
    }
}

double MEnvelopeComputer::GetBells(double x) const
{
    double value = mCachedPosition + mBellsSlope * x;
    for (int i = 0; i < mPieces.GetCount(); ++i)
        value += Piece(i)->Get(x);
    return value;
}

// Starts at the piece found last time, so nearby positions need few steps. A position equal to an
// EndX belongs to the next piece.
double MEnvelopeComputer::Get(double x)
{
    if (mMode == MEnvelopeMode::Bells)
        return GetBells(x);
    const int last = mPieces.GetCount() - 1;
    int j = std::min<int>(mCachedIndex, last);
    // Positions before the cached one walk back first.
    while (j >= 1 && x < Piece(j - 1)->EndX)
        --j;
    while (j < last && x >= Piece(j)->EndX)
        ++j;
    mCachedIndex = j;
    mCachedPosition = x;
    return Piece(j)->Get(x);
}

template <class T>
void MEnvelopeComputer::GetIncreasing(T* out, double x, double step, int count)
{
    if (count <= 0)
        return;
    if (mMode == MEnvelopeMode::Bells) {
        const double first = mBellsSlope * x + mCachedPosition;
        if (std::fabs(mBellsSlope * step) < 1e-10) {
            std::fill(out, out + count, static_cast<T>(first));
        } else if constexpr (std::is_same_v<T, float>) {
            MArray_CopyIncreasing_FloatPtr(out, count, first, mBellsSlope * step);
        } else {
            MArray_CopyIncreasing_DoublePtr(out, count, first, mBellsSlope * step);
        }
        // The baseline is already in out, so this relies on the bell kernels adding to it instead
        // of overwriting it.
        for (int i = 0; i < mPieces.GetCount(); ++i)
            Piece(i)->GetIncreasing(out, x, step, count);
        return;
    }
    const int last = mPieces.GetCount() - 1;
    int j = 0;
    while (j < last && !(Piece(j)->EndX > x))
        ++j;
    int left = count;
    while (left > 0) {
        // The share is compared with what is left in double and only then made an int.
        const int share = j == last ? left : GetEnvelopeRunCount(x, step, Piece(j)->EndX, left);
        if (share > 0) {
            Piece(j)->GetIncreasing(out, x, step, share);
            x += share * step;
            out += share;
            left -= share;
        }
        if (j < last)
            ++j;
    }
    mCachedPosition = x;
}

// Consecutive positions in the same piece go to its kernel as one run. With a piece end at 0.5,
// the positions 0.1, 0.3, 0.7, 0.2 make three runs: the first two together, then 0.7, then 0.2.
template <class T>
void MEnvelopeComputer::GetByIndices(T* out, const T* positions, int count)
{
    if (count <= 0)
        return;
    if (mMode == MEnvelopeMode::Bells) {
        for (int k = 0; k < count; ++k)
            out[k] = static_cast<T>(static_cast<double>(positions[k]) * mBellsSlope + mCachedPosition);
        for (int i = 0; i < mPieces.GetCount(); ++i)
            Piece(i)->GetByIndices(out, positions, count);
        return;
    }
    const int last = mPieces.GetCount() - 1;
    int j = 0;
    for (int k = 0; k < count;) {
        const double p = positions[k];
        j = std::min(j, last);
        while (j >= 1 && p < Piece(j - 1)->EndX)
            --j;
        while (j < last && p >= Piece(j)->EndX)
            ++j;
        const double low = j == 0 ? -kFarEnd : Piece(j - 1)->EndX;
        const double high = Piece(j)->EndX;
        // The run starts with the position just placed, so k moves on in each pass.
        int end = k + 1;
        while (end < count && static_cast<double>(positions[end]) >= low &&
               (j == last || static_cast<double>(positions[end]) < high))
            ++end;
        Piece(j)->GetByIndices(out + k, positions + k, end - k);
        k = end;
    }
}

template void MEnvelopeComputer::GetIncreasing<float>(float*, double, double, int);
template void MEnvelopeComputer::GetIncreasing<double>(double*, double, double, int);
template void MEnvelopeComputer::GetByIndices<float>(float*, const float*, int);
template void MEnvelopeComputer::GetByIndices<double>(double*, const double*, int);
