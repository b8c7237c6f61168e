/*
 * Turns pointer movement into envelope edits. DragContact works out the pixel offsets and modifier
 * keys, then picks a helper by the contact's Kind and runs it under the envelope's write lock,
 * announcing the change after release. The helpers rely on that lock and on the index check made
 * before them. A normal drag usually sets values from the pointer's position; a fine drag adds
 * small offsets and has the cursor put back, which a helper requests through contact.Fine.
 */
#include "editors/MEnvelopeGraph.h"

#include "editors/MGraphEditor.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MSystemEventParams.h"
#include "kernel/MLockerT.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

/// A quotient whose divisor is too small to mean anything leaves the value as it was: a flat
/// segment dragged at its own height or an empty smoothing window must not store a NaN.
bool TryRatio(double numerator, double denominator, double& result)
{
    // The negated comparison also refuses a NaN divisor, since every comparison with NaN is false.
    if (!(std::fabs(denominator) >= 1e-10))
        return false;
    // A result that is not finite has already been stored when false is returned, so callers may
    // use it only after true.
    result = numerator / denominator;
    return std::isfinite(result);
}

bool IsMovablePoint(const MEnvelopeItem& point)
{
    // One of the two low flag bits alone still allows a move; both together, or Locked, refuse it.
    return !point.Has(MEnvelopeItem::Locked) && (point.Flags & 3) != 3;
}

int IndexOf(MEnvelope& envelope, const MEnvelopeItem* point)
{
    // Compares addresses, not values, so two points at the same position are still told apart.
    for (int i = 0; i < envelope.GetCount(); ++i)
        if (&envelope.GetPoint(i) == point)
            return i;
    return -1;
}

} // namespace

int MEnvelopeGraph::DragContact(MGraphEditor& editor, Contact& contact, const MSystemEventParams& params,
                                MVector2DT<int> p)
{
    contact.Fine = false;
    // Screen y grows downwards, so dy is reversed: from 100 to 90 gives 10, and moving up is
    // positive.
    const int dx = p.x - contact.LastPosition.x, dy = contact.LastPosition.y - p.y;
    const bool ctrl = (params.Buttons & MButtonBits::Command) != 0;
    const bool fine = ctrl || (params.Buttons & MButtonBits::Shift) != 0;
    // Kind 0 drags the free corner of the selection rectangle. It changes no point, so it needs
    // neither the lock nor a change notice.
    if (contact.Kind == 0) {
        SelectionX2 = PosToX(editor, p.x, 0);
        SelectionY2 = PosToY(editor, p.y, 0);
    } else {
        {
            const MLockerT<1> locker(Envelope->Lock, true, 1);
            // The index is checked under the lock on every move because the envelope may have
            // changed since the last one. It also catches the -1 that DragPoints stores when its
            // point is gone. Kinds 3 and 4 work on a segment and need a following point: with five
            // points, index 4 is refused for them.
            const int n = Envelope->GetCount();
            const int i = contact.Index;
            const bool needsNext = contact.Kind == 3 || contact.Kind == 4;
            if (i < 0 || i >= n || (needsNext && i + 1 >= n))
                return 1;
            switch (contact.Kind) {
            case 1:
            case 2:
                DragPoints(editor, contact, params, dx, dy, fine);
                break;
            case 3:
                DragCurvature(editor, contact, p, dy, fine);
                break;
            case 4:
                // The segment drag receives ctrl and not fine, so Shift alone does not slow it
                // down.
                DragSegment(editor, contact, p, dy, ctrl);
                break;
            default:
                DragSmoothing(editor, contact, p);
                break;
            }
        }
        SetChanged(contact, 0);
    }
    if (!contact.Fine) {
        contact.LastPosition = p;
        return 1;
    }
    if (p.x == contact.LastPosition.x && p.y == contact.LastPosition.y)
        return 1;
    // The returned position becomes the base for the next offset, so a fine drag measures each
    // move from where the cursor was put.
    contact.LastPosition = editor.SetCursorPos(contact.LastPosition, p, params.ContactNumber > 0);
    return 1;
}

void MEnvelopeGraph::DragPoints(MGraphEditor& editor, Contact& contact, const MSystemEventParams& params,
                                int dx, int dy, bool fine)
{
    MEnvelope& e = *Envelope;
    // The pointer is kept because the index can be out of date once Repair has run.
    MEnvelopeItem* moved = &e.GetPoint(contact.Index);
    // When the grabbed point cannot move, the rest of its group stays put as well.
    if (!IsMovablePoint(*moved))
        return;
    const bool group = contact.Kind == 2;
    auto inSet = [&](const MEnvelopeItem& point) {
        return &point == moved || (group && point.Has(MEnvelopeItem::Selected));
    };
    // Every member gets the same offset, which keeps the spacing of the group; locked points and
    // those fixed in this axis are left out.
    auto shift = [&](double d, int fixedFlag, double MEnvelopeItem::*axis) {
        for (int k = 0; k < e.GetCount(); ++k) {
            MEnvelopeItem& point = e.GetPoint(k);
            if (inSet(point) && !point.Has(MEnvelopeItem::Locked) && !point.Has(fixedFlag))
                point.*axis += d;
        }
    };
    if (fine) {
        contact.Fine = true;
        const MRectT<double> view = GetZoomRect(editor);
        if (!moved->Has(MEnvelopeItem::FixedX)) {
            // One pixel is a ten-thousandth of the visible width, so zooming in makes the step
            // finer: ten pixels in a view of 0 to 1 move the point by 0.001.
            double d = dx * 1e-4 * (view.right - view.left);
            // The offset is cut so that the grabbed point stops at the limit: at 0.95 with a
            // maximum of 1, an offset of 0.1 becomes 0.05.
            d = moved->x + d > e.MaxX ? e.MaxX - moved->x : moved->x + d < e.MinX ? e.MinX - moved->x : d;
            shift(d, MEnvelopeItem::FixedX, &MEnvelopeItem::x);
        }
        if (!moved->Has(MEnvelopeItem::FixedY)) {
            double d = dy * 1e-4 * (view.bottom - view.top);
            d = moved->y + d > e.MaxY ? e.MaxY - moved->y : moved->y + d < e.MinY ? e.MinY - moved->y : d;
            shift(d, MEnvelopeItem::FixedY, &MEnvelopeItem::y);
        }
    } else {
        // Holding Option snaps to the grid even when the envelope's own snap setting is off.
        const bool alt = (params.Buttons & MButtonBits::Option) != 0;
        const MVector2DT<int> p{params.Position.x - editor.AbsolutePosition.x,
                                params.Position.y - editor.AbsolutePosition.y};
        if (!moved->Has(MEnvelopeItem::FixedX)) {
            const double v = PosToX(editor, p.x, alt || e.SnapToGridX);
            // A group needs an offset, so the target is limited first and the grabbed point's x
            // subtracted; a single point takes the pointer's value directly.
            if (group)
                shift(std::clamp(v, e.MinX, e.MaxX) - moved->x, MEnvelopeItem::FixedX, &MEnvelopeItem::x);
            else
                moved->x = v;
        }
        if (!moved->Has(MEnvelopeItem::FixedY)) {
            const double v = PosToY(editor, p.y, alt || e.SnapToGridY);
            if (group)
                shift(std::clamp(v, e.MinY, e.MaxY) - moved->y, MEnvelopeItem::FixedY, &MEnvelopeItem::y);
            else
                moved->y = v;
        }
    }
    e.Repair();
    // Repair comes first, so the stored index matches the final order and the next move finds the
    // same point.
    contact.Index = IndexOf(e, moved);
}

void MEnvelopeGraph::DragCurvature(MGraphEditor& editor, Contact& contact, MVector2DT<int> p, int dy,
                                   bool fine)
{
    MEnvelope& e = *Envelope;
    MEnvelopeItem& first = e.GetPoint(contact.Index);
    const MEnvelopeItem& next = e.GetPoint(contact.Index + 1);
    const uint32_t flags = MEnvelopeItemType::Infos[first.Type].flags;
    const double h = contact.LastPosition.x - p.x;
    const double vertical = first.y >= next.y ? dy : -dy;
    const bool usesCx = (flags & MEnvelopeItemType::kUsesCx) != 0,
               usesC = (flags & MEnvelopeItemType::kUsesC) != 0;
    // Types with their handle in the middle move by offset even without a modifier. Fine then
    // stays false, so the cursor is not put back. Twenty pixels change the value by 0.1, or by
    // 0.01 in a fine drag.
    if (fine || (flags & MEnvelopeItemType::kHandleInMiddle) != 0) {
        contact.Fine = fine;
        const double factor = fine ? 0.0005 : 0.005;
        if (usesCx)
            first.cx += h * factor;
        if (usesC)
            first.c += vertical * factor;
    } else {
        const double vx = PosToX(editor, p.x, 0), vy = PosToY(editor, p.y, 0);
        double ratio;
        // The pointer's place along the segment maps 0 to -1, one half to 0 and 1 to 1. Between x
        // 0.2 and 0.6, a pointer at 0.5 gives a ratio of 0.75 and a cx of 0.5.
        if (usesCx && TryRatio(vx - first.x, next.x - first.x, ratio))
            first.cx = 2 * ratio - 1;
        if (usesC && TryRatio(vy - first.y, next.y - first.y, ratio))
            first.c = 2 * ratio - 1;
    }
    // A pointer beyond the segment's end gives values outside the range, so they are limited
    // before being copied to other points.
    first.cx = std::clamp(first.cx, -1.0, 1.0);
    first.c = std::clamp(first.c, -1.0, 1.0);
    if (!first.Has(MEnvelopeItem::Selected) || e.GetSelectedCount() < 2)
        return;
    for (int k = 0; k < e.GetCount(); ++k) {
        MEnvelopeItem& point = e.GetPoint(k);
        if (&point != &first && point.Has(MEnvelopeItem::Selected) && !point.Has(MEnvelopeItem::Locked)) {
            // The other selected points take the same values, not the same offset, so their
            // earlier differences are lost.
            point.cx = first.cx;
            point.c = first.c;
        }
    }
}

void MEnvelopeGraph::DragSegment(MGraphEditor& editor, Contact& contact, MVector2DT<int> p, int dy, bool ctrl)
{
    MEnvelope& e = *Envelope;
    double w;
    if (ctrl) {
        contact.Fine = true;
        // When the graph follows the zoom, the editor's bounds act as fractions of the full range:
        // 0.25 to 0.75 of a height of 2 gives 1, halving the step per pixel.
        const double height = HasFlags(FollowZoomYFlag)
                                  ? (editor.MaxY.Get() - editor.MinY.Get()) * (e.MaxY - e.MinY)
                                  : e.MaxY - e.MinY;
        w = dy * 1e-4 * height;
    } else {
        // The curve is computed afresh from the current points, and w is the gap between the
        // pointer and the curve at that x: a pointer at 0.7 over a curve at 0.5 lifts the segment
        // by 0.2.
        Computer.Initialize(e, 1, 0);
        const double x = PosToX(editor, p.x, e.SnapToGridX);
        w = PosToY(editor, p.y, e.SnapToGridY) - Computer.Get(x);
    }
    for (int k : {contact.Index, contact.Index + 1}) {
        MEnvelopeItem& point = e.GetPoint(k);
        if (!point.Has(MEnvelopeItem::Locked) && !point.Has(MEnvelopeItem::FixedY))
            point.y += w;
    }
    e.Repair();
}

void MEnvelopeGraph::DragSmoothing(MGraphEditor& editor, Contact& contact, MVector2DT<int> p)
{
    MEnvelope& e = *Envelope;
    MEnvelopeItem& point = e.GetPoint(contact.Index);
    double left, right;
    e.GetSmoothWidthExtremes(contact.Index, left, right);
    const double end = contact.Kind == 5 ? left : right;
    double f;
    // Both differences are negative on the left side, so the fraction comes out positive: point
    // 0.5, limit 0.3 and pointer 0.4 give 0.5. With no room on that side the stored width stays.
    if (!TryRatio(PosToX(editor, p.x, 0) - point.x, end - point.x, f))
        return;
    f = std::clamp(f, 0.0, 1.0);
    // With LockSides both sides get the same fraction, which can still mean different widths when
    // the room on each side differs.
    if (contact.Kind == 5 || point.Has(MEnvelopeItem::LockSides))
        point.SmoothX1 = f;
    if (contact.Kind == 6 || point.Has(MEnvelopeItem::LockSides))
        point.SmoothX2 = f;
    if (!point.Has(MEnvelopeItem::Selected) || e.GetSelectedCount() < 2)
        return;
    for (int k = 0; k < e.GetCount(); ++k) {
        MEnvelopeItem& other = e.GetPoint(k);
        if (&other != &point && other.Has(MEnvelopeItem::Selected) && !other.Has(MEnvelopeItem::Locked)) {
            other.SmoothX1 = point.SmoothX1;
            other.SmoothX2 = point.SmoothX2;
        }
    }
}
