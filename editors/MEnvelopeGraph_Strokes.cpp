/*
 * Changes the envelope's points in answer to drawing, erasing and double clicks. Positions arrive
 * in pixels and are converted to envelope values, snapped to the grid where that is on. Edits are
 * made under the envelope's lock and followed by a repair where points were added or removed,
 * while change notifications and redraws wait until the lock is released. A stroke relies on the
 * position its contact saved at the previous event.
 */
#include "editors/MEnvelopeGraph.h"

#include "editors/MGraphEditor.h"
#include "gui/core/MSystemEventParams.h"
#include "kernel/MLockerT.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Drawing and erasing strokes, single points put and deleted, and the double click. A stroke
// works column by column: each event replaces (or erases) the points in the pixel columns swept
// since the previous event, and a drawn point that lies on the line between its neighbours is
// merged away, so a steady stroke leaves only its corners.

namespace {

// Deleting and stroking never remove such a point, though a stroke may still change the height of
// one that is fixed in x only.
bool IsPinned(const MEnvelopeItem& point)
{
    return point.Has(MEnvelopeItem::FixedX) || point.Has(MEnvelopeItem::FixedY) ||
           point.Has(MEnvelopeItem::Locked);
}

// Compares addresses only and never reads through the pointer, so it also works for a point that a
// repair has removed; the result is then -1.
int FindPoint(MEnvelope& envelope, const MEnvelopeItem* point)
{
    for (int i = 0; i < envelope.GetCount(); ++i)
        if (&envelope.GetPoint(i) == point)
            return i;
    return -1;
}

/// The columns a stroke sweeps from previous to x; a stroke that has not moved spans
/// centredBefore columns to the left of x and width to its right.
void SweptColumns(int x, int previous, int width, int centredBefore, int& low, int& high)
{
    if (previous < x) {
        low = previous + 1;
        high = x + width;
    } else if (previous == x) {
        low = x - centredBefore;
        high = x + width;
    } else {
        low = x - width;
        high = previous - 1;
    }
}

/// True when b lies less than half a pixel above or below the line from a to c at b's x; three
/// points in one column count as on the line.
bool OnLine(MVector2DT<double> a, MVector2DT<double> b, MVector2DT<double> c)
{
    if (a.x == c.x)
        return a.x == b.x;
    // For a (0, 0) and c (10, 20), the line is at 10 when x is 5: a b at 10.3 counts as on it, one
    // at 10.6 does not. The test above has already ruled out division by zero.
    const double atB = a.y + (c.y - a.y) * (b.x - a.x) / (c.x - a.x);
    return std::fabs(b.y - atB) < 0.5;
}

} // namespace

bool MEnvelopeGraph::HasContact(int contact) const
{
    return contact >= 0 && contact < kContactCount;
}

// Inserts one point and makes the contact hold it. The sign of merge names the side to tidy:
// negative looks at the two points to the left, positive at the two to the right, 0 at neither. It
// takes the lock itself, so callers must have left their own locked block.
void MEnvelopeGraph::PutPoint(MGraphEditor& editor, int contact, int x, int y, int merge, char onCurve)
{
    if (Envelope == nullptr || !HasContact(contact) || Envelope->GetCount() >= MaxPointCount)
        return;
    Contact& k = Contacts[contact];
    MEnvelope& e = *Envelope;
    {
        const MLockerT<1> locker(e.Lock, true, 1);
        const double valueX = PosToX(editor, x, e.SnapToGridX);
        int index = 0;
        // Stops at the first point further right, so a new point at an equal x goes after the
        // existing one: with points at 0, 0.5 and 1, a new 0.5 gets index 2.
        while (index < e.GetCount() && !(valueX < e.GetPoint(index).x))
            ++index;
        double valueY;
        // On the curve, the height comes from the compiled curve, not from the mouse, so the new
        // point starts on the line. This needs Computer to be initialised beforehand, as
        // DoubleClick does. Snapping in y takes precedence.
        if (onCurve != 0 && !e.SnapToGridY && LineAtPos(editor, 0, x, y) >= 0)
            valueY = Computer.Get(valueX);
        else
            valueY = PosToY(editor, y, e.SnapToGridY);
        auto* point = new MEnvelopeItem(valueX, valueY, 0);
        if (e.Mode == MEnvelopeMode::Bells)
            point->SmoothX1 = 0.5;
        if (index > 0)
            point->CopySettings(e.GetPoint(index - 1));
        else if (e.GetCount() > 0)
            point->CopySettings(e.GetPoint(0));
        e.Points.Insert(index, point);
        e.RepairFull();
        k.Kind = 1;
        // The repair may move or drop points, so the insertion index can no longer be relied on
        // and the point is looked up again.
        k.Index = FindPoint(e, point);
        if (k.Index < 0)
            return;
        MergeAround(k.Index, {static_cast<double>(x), static_cast<double>(y)}, merge);
        // Merging away a left neighbour shifts this point down by one, for example from 5 to 4.
        k.Index = FindPoint(e, point);
    }
    editor.Invalidate();
    SetChanged(k, 0);
}

// Runs under the lock held by PutPoint. The mouse position stands in for the new point, and the
// neighbour goes only if it lies on the line between the mouse and the point beyond it. Two points
// are needed on that side: with five points, index 2 may look right, at 3 and 4, but index 3 may
// not.
void MEnvelopeGraph::MergeAround(int index, MVector2DT<double> mouse, int merge)
{
    MEnvelope& e = *Envelope;
    auto pixel = [this, &e](int i) {
        const MEnvelopeItem& point = e.GetPoint(i);
        return MVector2DT<double>{XToPixel(point.x), YToPixel(point.y)};
    };
    if (merge < 0 && index >= 2) {
        if (OnLine(pixel(index - 2), pixel(index - 1), mouse))
            e.Points.Delete(index - 1);
        return;
    }
    if (merge > 0 && index < e.GetCount() - 2) {
        if (OnLine(mouse, pixel(index + 1), pixel(index + 2)))
            e.Points.Delete(index + 1);
    }
}

// Returns 1 only if a point was removed. DoubleClick relies on the 0 to go on and try the other
// targets.
int MEnvelopeGraph::DeletePoint(MGraphEditor& editor, int contact, int x, int y)
{
    if (Envelope == nullptr || !HasContact(contact) || Envelope->GetCount() <= MinPointCount)
        return 0;
    {
        const MLockerT<1> locker(Envelope->Lock, true, 1);
        const int index = PointAtPos(editor, contact > 0, x, y);
        if (index < 0 || IsPinned(Envelope->GetPoint(index)))
            return 0;
        Envelope->Points.Delete(index);
        Envelope->RepairFull();
    }
    SetChanged(Contacts[contact], 0);
    editor.Invalidate();
    return 1;
}

// The height is ignored: a point in a swept column is erased wherever it lies vertically, unless
// it is pinned.
void MEnvelopeGraph::DeletePoints(MGraphEditor& editor, int contact, int x, int, int previousX)
{
    if (Envelope == nullptr || !HasContact(contact))
        return;
    const int width = Tolerance(editor, 3, 0);
    bool removed = false;
    {
        const MLockerT<1> locker(Envelope->Lock, true, 1);
        int low, high;
        SweptColumns(x, previousX, width, 0, low, high);
        // Runs backwards, so a deletion doesn't shift the points still to be visited.
        for (int i = Envelope->GetCount() - 1; i >= 0; --i) {
            const MEnvelopeItem& point = Envelope->GetPoint(i);
            const int column = static_cast<int>(XToPixel(point.x));
            if (column < low || column > high || IsPinned(point))
                continue;
            Envelope->Points.Delete(i);
            removed = true;
        }
        Envelope->RepairFull();
    }
    if (removed)
        SetChanged(Contacts[contact], 0);
    editor.Invalidate();
}

void MEnvelopeGraph::ReplacePoints(MGraphEditor& editor, int contact, int x, int y, int previousX)
{
    if (Envelope == nullptr || !HasContact(contact))
        return;
    MEnvelope& e = *Envelope;
    const int width = Tolerance(editor, 3, 0);
    bool kept = false;
    bool put = false;
    {
        const MLockerT<1> locker(e.Lock, true, 1);
        int low, high;
        SweptColumns(x, previousX, width, width, low, high);
        if (e.SnapToGridX) {
            // With snapping, the sweep is stretched to the grid lines at both ends, plus one pixel
            // for the truncation to whole columns, so that points sitting on those lines are
            // caught.
            low = static_cast<int>(XToPixel(PosToX(editor, low, 1))) - 1;
            high = static_cast<int>(XToPixel(PosToX(editor, high, 1))) + 1;
        }
        const int first = static_cast<int>(std::lround(XToPixel(e.MinX)));
        const int last = static_cast<int>(std::lround(XToPixel(e.MaxX)));
        // Keeps the sweep within the envelope's range, so a stroke that runs past an end still
        // acts on the end column. The min and max allow for a range that runs from right to left
        // in pixels.
        low = std::clamp(low, std::min(first, last), std::max(first, last));
        high = std::clamp(high, std::min(first, last), std::max(first, last));
        for (int i = e.GetCount() - 1; i >= 0; --i) {
            MEnvelopeItem& point = e.GetPoint(i);
            const int column = static_cast<int>(XToPixel(point.x));
            if (column < low || column > high)
                continue;
            // On a grid, existing points are kept and only take the new height. One kept point is
            // enough to stop a new one from being put.
            if (e.SnapToGridX || IsPinned(point)) {
                kept = true;
                // A locked point is neither moved nor changed, by a stroke either.
                if (!point.Has(MEnvelopeItem::FixedY) && !point.Has(MEnvelopeItem::Locked))
                    point.y = PosToY(editor, y, e.SnapToGridY);
                continue;
            }
            e.Points.Delete(i);
        }
        e.RepairFull();
        e.DeleteDuplicities();
        put = !kept && e.GetCount() < MaxPointCount;
    }
    if (put) {
        // The difference carries the direction: moving right from 10 to 14 passes -4, so the
        // points to the left are checked for merging. A stroke that stands still passes 0 and
        // merges nothing.
        PutPoint(editor, contact, x, y, previousX - x, 0);
        // The stroke goes on with the contact idle: a held button that moves strokes, not drags.
        Contacts[contact].Index = -1;
    }
    SetChanged(Contacts[contact], 0);
    editor.Invalidate();
}

// Returns 1 if the event was used as a stroke and 0 if the caller may treat it as something else.
// Middle always draws, left draws with Ctrl or in drawing mode, and right erases with Ctrl. With
// several buttons held, middle goes before left and left before right.
int MEnvelopeGraph::StrokeContact(MGraphEditor& editor, int contact, const MSystemEventParams& params,
                                  MVector2DT<int> p)
{
    Contact& k = Contacts[contact];
    const uint8_t held = params.Buttons;
    const bool ctrl = (held & MButtonBits::Command) != 0;
    if ((held & MButtonBits::Middle) != 0) {
        ReplacePoints(editor, contact, p.x, p.y, k.LastPosition.x);
    } else if ((held & MButtonBits::Left) != 0) {
        if (!ctrl && Envelope->Mode != MEnvelopeMode::Drawing)
            return 0;
        ReplacePoints(editor, contact, p.x, p.y, k.LastPosition.x);
    } else if ((held & MButtonBits::Right) != 0) {
        if (!ctrl)
            return 0;
        DeletePoints(editor, contact, p.x, p.y, k.LastPosition.x);
    } else {
        return 0;
    }
    // The next event sweeps from here. Without this it would start again from the old position and
    // wipe out the points just drawn.
    k.LastPosition = p;
    return 1;
}

// Tries the targets in order: delete the point, zero the curvature, zero the smoothing, and
// otherwise clear the selection and insert a point on the curve. Returns 0 only for a click
// outside the client area.
int MEnvelopeGraph::DoubleClick(MGraphEditor& editor, int contact, MVector2DT<int> p, char wide)
{
    const MRectT<int>& client = editor.ClientRect;
    if (p.x < client.left || p.x > client.right || p.y < client.top || p.y > client.bottom)
        return 0;
    if (DeletePoint(editor, contact, p.x, p.y) != 0) {
        ExecuteOnChangeEvents(-1);
        return 1;
    }
    // Must come before the hit tests and before PutPoint, which reads the new point's height from
    // this compiled curve.
    Computer.Initialize(*Envelope, 1, 0);
    int reset = -1;
    {
        const MLockerT<1> locker(Envelope->Lock, true, 1);
        int index = PointCurvatureAtPos(editor, wide, p.x, p.y);
        if (index >= 0 && !Envelope->GetPoint(index).Has(MEnvelopeItem::Locked)) {
            MEnvelopeItem& point = Envelope->GetPoint(index);
            point.cx = point.c = 0;
            reset = index;
        } else {
            char leftSide = 0;
            index = PointWidthAtPos(editor, wide, p.x, p.y, leftSide);
            if (index >= 0 && !Envelope->GetPoint(index).Has(MEnvelopeItem::Locked)) {
                MEnvelopeItem& point = Envelope->GetPoint(index);
                point.SmoothX1 = point.SmoothX2 = 0;
                reset = index;
            } else {
                Envelope->ClearSelection();
            }
        }
    }
    // The index is carried out of the locked block so that the change events run without the lock.
    if (reset >= 0) {
        editor.Invalidate();
        ExecuteOnChangeEvents(reset);
        return 1;
    }
    PutPoint(editor, contact, p.x, p.y, 0, 1);
    return 1;
}
