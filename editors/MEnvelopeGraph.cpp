/*
 * Turns the mouse, touch and key events of a graph editor into edits of one envelope and tells
 * listeners about them. Event finds the record of the input contact; a press runs the hit tests in
 * a fixed order and stores what it grabbed as Index and Kind, moves act on that record, and the
 * release makes it idle. Points are changed under the envelope's write lock, and
 * ExecuteOnChangeEvents then advances the version and fires the events. The hit tests rely on the
 * pixel mapping and on Computer, which a plain left press initialises again.
 */
#include "editors/MEnvelopeGraph.h"

#include "editors/MGraphEditor.h"
#include "gui/core/MStdEnums.h"
#include "gui/core/MStyle.h"
#include "gui/core/MSystemEventParams.h"
#include "kernel/MEventProcessor.h"
#include "kernel/MLockerT.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

using EnvelopeReader = MLockerT<0>;
using EnvelopeWriter = MLockerT<1>;

constexpr int kReadMode = 0;
constexpr int kWriteMode = 1;

// A point is fixed when it is locked or has both low flag bits set. One of the two bits alone
// leaves it movable: Flags & 3 of 1 or 2 passes, 3 does not.
bool IsMovable(const MEnvelopeItem& point)
{
    return !point.Has(MEnvelopeItem::Locked) && (point.Flags & 3) != 3;
}

bool HasHandle(const MEnvelopeItem& point)
{
    return (MEnvelopeItemType::Infos[point.Type].flags &
            (MEnvelopeItemType::kUsesCx | MEnvelopeItemType::kUsesC)) != 0;
}

/// The right-hand factor of a point's smoothing window: Bells and locked sides mirror the left.
double RightSmoothFactor(const MEnvelope& envelope, const MEnvelopeItem& point)
{
    return envelope.Mode == MEnvelopeMode::Bells || point.Has(MEnvelopeItem::LockSides) ? point.SmoothX1
                                                                                        : point.SmoothX2;
}

/// Computers on other threads read the version under the envelope's lock to see whether to
/// rebuild: it changes under the write lock like the points.
void AdvanceVersion(MEnvelope& envelope)
{
    const EnvelopeWriter locker(envelope.Lock, true, kWriteMode);
    envelope.BumpVersion();
}

} // namespace

void MEnvelopeGraphBase::GetFullRange(double& minX, double& maxX, double& minY, double& maxY) const
{
    if (Envelope == nullptr) {
        minX = minY = 0;
        maxX = maxY = 1;
        return;
    }
    minX = Envelope->MinX;
    maxX = Envelope->MaxX;
    minY = Envelope->MinY;
    maxY = Envelope->MaxY;
}

void MEnvelopeGraph::Contact::Reset()
{
    Index = -1;
    Kind = 1;
    Changed = false;
    Fine = false;
}

// FirstEnvelope runs in the initialiser list, so member order matters: Envelope and Options are
// initialised before Computer. Were Options declared after it, its default value would wipe the
// OwnsEnvelope bit that CreateEnvelope had just set, and the destructor would leave the envelope
// undeleted.
MEnvelopeGraph::MEnvelopeGraph() : Computer(FirstEnvelope())
{
    StandardColor = MStdColor::Shape;
    mUnitsX.Initialize(0, 10, 1);
    mUnitsY.Initialize(0, 10, 1);
    Computer.Initialize(*Envelope, 1, 0);
}

MEnvelope& MEnvelopeGraph::FirstEnvelope()
{
    // Runs before the computer is built, which needs an envelope to look at.
    CreateEnvelope();
    return *Envelope;
}

MEnvelopeGraph::~MEnvelopeGraph()
{
    // Leave while this part still exists, so that LeftEditor takes back the loans.
    if (Editor != nullptr)
        Editor->RemoveGraph(*this);
    if ((Options & OwnsEnvelope) != 0)
        delete Envelope;
}

void MEnvelopeGraph::CreateEnvelope()
{
    MEnvelope* old = (Options & OwnsEnvelope) != 0 ? Envelope : nullptr;
    Envelope = nullptr;
    delete old;
    Envelope = new MEnvelope();
    Options |= OwnsEnvelope;
}

void MEnvelopeGraph::SetEnvelope(MEnvelope& envelope, char own)
{
    // The current envelope handed back only changes hands; deleting it would leave it edited.
    if (&envelope != Envelope && (Options & OwnsEnvelope) != 0)
        delete Envelope;
    Envelope = &envelope;
    Options = own != 0 ? (Options | OwnsEnvelope) : (Options & ~OwnsEnvelope);
}

// The version goes first, so a listener that evaluates the envelope at once already finds it
// advanced. OnItemChange and OnChangeImmediately run before this returns; OnChange is handed to
// the global event processor.
void MEnvelopeGraph::ExecuteOnChangeEvents(int item)
{
    if (Envelope == nullptr)
        return;
    AdvanceVersion(*Envelope);
    MOnItemParams<int> itemParams;
    itemParams.control = this;
    itemParams.item = item;
    Envelope->OnItemChange.ExecuteImmediately(itemParams);
    MOnNotifyParams params;
    params.control = this;
    Envelope->OnChange.Execute(MEventProcessor::Global(), params);
    Envelope->OnChangeImmediately.ExecuteImmediately(MOnNotifyParams());
}

void MEnvelopeGraph::SetChanged(Contact& contact, char)
{
    if (Envelope == nullptr)
        return;
    // Advancing the version lets computers follow the drag, while Changed makes NotifyRelease fire
    // the events once at the end.
    if ((Options & LiveChanges) == 0) {
        AdvanceVersion(*Envelope);
        contact.Changed = true;
        return;
    }
    // With several points selected, each gets its own round of events: three selected points
    // advance the version three times. A segment drag is excepted, as it concerns its two ends
    // whatever the selection: Index 2 reports points 2 and 3.
    if (contact.Kind != 4 && Envelope->GetSelectedCount() > 1) {
        for (int i = 0; i < Envelope->GetCount(); ++i)
            if (Envelope->GetPoint(i).Has(MEnvelopeItem::Selected))
                ExecuteOnChangeEvents(i);
        return;
    }
    ExecuteOnChangeEvents(contact.Index);
    if (contact.Kind == 4)
        ExecuteOnChangeEvents(contact.Index + 1);
}

MEnvelopeGraph::Contact* MEnvelopeGraph::FindContact(const MSystemEventParams& params)
{
    // The number comes from the window system; it is never trusted as an index.
    if (params.ContactNumber < 0 || params.ContactNumber >= kContactCount)
        return nullptr;
    return &Contacts[params.ContactNumber];
}

// The list receives pointers to the envelope's own points, not copies. Writes through it edit the
// envelope and belong under its write lock, which is not entered here.
void MEnvelopeGraph::GetSelectedItems(MPointerList<MEnvelopeItem, 0>& list)
{
    list.Clear();
    if (Envelope == nullptr)
        return;
    const bool all = Envelope->GetSelectedCount() == 0;
    for (int i = 0; i < Envelope->GetCount(); ++i)
        if (all || Envelope->GetPoint(i).Has(MEnvelopeItem::Selected))
            list.Add(&Envelope->GetPoint(i));
}

void MEnvelopeGraph::Actualise(MGraphEditor& editor)
{
    editor.Invalidate();
    MGraphWithRanges<MEnvelopeGraphBase>::Actualise(editor);
}

void MEnvelopeGraph::Zoomed(MGraphEditor& editor)
{
    Actualise(editor);
    UpdateUnits(editor);
}

// A unit count outside 3 .. 100 empties the editor's slot, and a missing envelope counts as 0 and
// does the same. 12 units give an axis initialised from 1 to 12. The slots change under the
// editor's synchroniser, not the envelope's lock, so mLock has to be lent first when the editor
// has none.
void MEnvelopeGraph::UpdateUnits(MGraphEditor& editor)
{
    if (editor.Synchronizer == nullptr)
        editor.Synchronizer = &mLock;
    const EnvelopeWriter locker(editor.Synchronizer, true, kWriteMode);
    auto install = [](MAxisRendererIntegers& axis, int units, MAxisRenderer*& slot) {
        if (units < 3 || units > 100) {
            slot = nullptr;
            return;
        }
        axis.Initialize(1, units, 1);
        slot = &axis;
    };
    install(mUnitsX, Envelope != nullptr ? Envelope->OverrideUnitsX : 0, editor.GraphAxisRendererX);
    install(mUnitsY, Envelope != nullptr ? Envelope->OverrideUnitsY : 0, editor.GraphAxisRendererY);
}

void MEnvelopeGraph::LeftEditor(MGraphEditor& editor)
{
    TakeBackLoans(editor);
}

void MEnvelopeGraph::TakeBackLoans(MGraphEditor& editor)
{
    // The editor may outlive the graph: nothing of ours may stay in its hands.
    if (editor.GraphAxisRendererX == &mUnitsX)
        editor.GraphAxisRendererX = nullptr;
    if (editor.GraphAxisRendererY == &mUnitsY)
        editor.GraphAxisRendererY = nullptr;
    if (editor.Synchronizer == &mLock)
        editor.Synchronizer = nullptr;
}

// The editor's zoom limits act as fractions of the full range. With MinX 0, MaxX 4 and a zoom of
// 0.25 .. 0.5 the x side is 1 .. 2; an axis whose zoom the graph does not follow gives its full
// range.
MRectT<double> MEnvelopeGraph::GetZoomRect(MGraphEditor& editor) const
{
    double minX, maxX, minY, maxY;
    GetFullRange(minX, maxX, minY, maxY);
    const double dx = maxX - minX, dy = maxY - minY;
    const bool followX = HasFlags(FollowZoomXFlag), followY = HasFlags(FollowZoomYFlag);
    const double x0 = followX ? editor.MinX.Get() : 0, x1 = followX ? editor.MaxX.Get() : 1;
    const double y0 = followY ? editor.MinY.Get() : 0, y1 = followY ? editor.MaxY.Get() : 1;
    return {minX + x0 * dx, minY + y0 * dy, minX + x1 * dx, minY + y1 * dy};
}

void MEnvelopeGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY)
{
    GetFullRange(minX, maxX, minY, maxY);
}

int MEnvelopeGraph::Tolerance(MGraphEditor& editor, int standardPixels, char wide) const
{
    MControl& window = editor.Window != nullptr ? *editor.Window : editor;
    const int t = editor.GetMainStyle().GetStyleForWindow(window).ConvertStandardX(standardPixels);
    return wide != 0 ? 2 * t : t;
}

// The reach is a square, not a circle: at a tolerance of 6 a point at column 100 answers to
// columns 94 .. 106. Where points overlap, the first in list order wins.
int MEnvelopeGraph::PointAtPos(MGraphEditor& editor, char wide, int x, int y)
{
    if (Envelope == nullptr)
        return -1;
    const int t = Tolerance(editor, 6, wide);
    const EnvelopeReader locker(Envelope->Lock, true, kReadMode);
    for (int i = 0; i < Envelope->GetCount(); ++i) {
        const MEnvelopeItem& point = Envelope->GetPoint(i);
        const int px = static_cast<int>(XToPixel(point.x)), py = static_cast<int>(YToPixel(point.y));
        if (std::abs(px - x) <= t && std::abs(py - y) <= t)
            return i;
    }
    return -1;
}

int MEnvelopeGraph::PointCurvatureAtPos(MGraphEditor& editor, char wide, int x, int y)
{
    if (Envelope == nullptr)
        return -1;
    const int t = Tolerance(editor, 4, wide);
    const EnvelopeReader locker(Envelope->Lock, true, kReadMode);
    // The last point starts no segment, and GetCurvaturePos reads point s + 1, so the loop stops
    // one short. That call enters the read lock again while this method holds it, which the lock
    // has to allow.
    for (int s = 0; s + 1 < Envelope->GetCount(); ++s) {
        if (!HasHandle(Envelope->GetPoint(s)))
            continue;
        double hx, hy;
        GetCurvaturePos(s, hx, hy);
        const int px = static_cast<int>(XToPixel(hx)), py = static_cast<int>(YToPixel(hy));
        if (std::abs(px - x) <= t && std::abs(py - y) <= t)
            return s;
    }
    return -1;
}

int MEnvelopeGraph::LineAtPos(MGraphEditor& editor, char wide, int x, int y)
{
    if (Envelope == nullptr || Envelope->GetCount() < 2)
        return -1;
    const int t = Tolerance(editor, 2, wide);
    const EnvelopeReader locker(Envelope->Lock, true, kReadMode);
    const double value = PosToX(editor, x, 0);
    const double level = Computer.Get(value);
    // The distance is measured straight up or down in the cursor's column, so a steep segment has
    // to be met closely. The negated test also turns away a NaN level.
    if (!(std::fabs(YToPixel(level) - y) <= t))
        return -1;
    const int s = Envelope->GetSegmentIndex(value);
    return s >= 0 && s < Envelope->GetCount() - 1 ? s : -1;
}

// A rod runs from the point towards its two extremes, shortened by the smoothing factors: x 0.5,
// left 0.3 and SmoothX1 0.5 put its left end at 0.4.
int MEnvelopeGraph::PointWidthAtPos(MGraphEditor& editor, char wide, int x, int y, char& leftSide)
{
    if (Envelope == nullptr)
        return -1;
    const int tx = Tolerance(editor, 8, wide), ty = Tolerance(editor, 6, wide);
    const EnvelopeReader locker(Envelope->Lock, true, kReadMode);
    if (Envelope->GetCount() < 2)
        return -1;
    for (int i = 0; i < Envelope->GetCount(); ++i) {
        const MEnvelopeItem& point = Envelope->GetPoint(i);
        const int px = static_cast<int>(XToPixel(point.x)), py = static_cast<int>(YToPixel(point.y));
        if (std::abs(py - y) > ty)
            continue;
        double left, right;
        Envelope->GetSmoothWidthExtremes(i, left, right);
        const double a = XToPixel(point.x + (left - point.x) * point.SmoothX1);
        const double b = XToPixel(point.x + (right - point.x) * RightSmoothFactor(*Envelope, point));
        // The tolerance around the point counts even when the rod has no length, so a smoothing of
        // 0 can still be grabbed and widened. A position exactly on the point's column counts as
        // the right side; leftSide is written only on a hit.
        if (std::abs(px - x) <= tx || (a <= x && x <= b)) {
            leftSide = px > x;
            return i;
        }
    }
    return -1;
}

int MEnvelopeGraph::Wheel(MGraphEditor& editor, const MSystemEventParams& params, MVector2DT<int> p,
                          char wide)
{
    constexpr uint8_t modifiers = MButtonBits::Command | MButtonBits::Option | MButtonBits::Shift;
    if ((params.Buttons & modifiers) != 0 || Envelope->Mode == MEnvelopeMode::Drawing)
        return 0;
    char leftSide = 0;
    const int index = PointWidthAtPos(editor, wide, p.x, p.y, leftSide);
    if (index < 0)
        return 0;
    const int delta = params.WheelDelta;
    // Whole notches of 120 count 0.05 each and the remainder is dropped: 240 gives 0.10, and so
    // does 300. Smaller deltas give one full step by their sign, so 30 gives 0.05 and -30 gives
    // -0.05.
    const double step = std::abs(delta) < 120 ? 0.05 * ((delta > 0) - (delta < 0)) : 0.05 * (delta / 120);
    // The point under the mouse decides: if it is selected, the whole selection changes, otherwise
    // that point alone. The block ends the write lock before the events, so that listeners do not
    // run under it.
    bool group;
    {
        const EnvelopeWriter locker(Envelope->Lock, true, kWriteMode);
        group = Envelope->GetPoint(index).Has(MEnvelopeItem::Selected);
        for (int i = 0; i < Envelope->GetCount(); ++i) {
            MEnvelopeItem& point = Envelope->GetPoint(i);
            if (group ? !point.Has(MEnvelopeItem::Selected) : i != index)
                continue;
            point.SmoothX1 = std::clamp(point.SmoothX1 + step, 0.0, 1.0);
            point.SmoothX2 = point.Has(MEnvelopeItem::LockSides)
                                 ? point.SmoothX1
                                 : std::clamp(point.SmoothX2 + step, 0.0, 1.0);
        }
    }
    ExecuteOnChangeEvents(Envelope->GetSelectedCount() >= 2 ? -1 : index);
    editor.Invalidate();
    return 1;
}

// Selecting changes flags but not the curve, so this repaints without firing change events or
// advancing the version.
int MEnvelopeGraph::SelectAllByKey(MGraphEditor& editor, const MSystemEventParams& params)
{
    if ((params.Buttons & MButtonBits::Command) == 0)
        return 0;
    {
        const EnvelopeWriter locker(Envelope->Lock, true, kWriteMode);
        Envelope->SelectAll();
    }
    editor.Invalidate();
    return 1;
}

int MEnvelopeGraph::GetCursor(MGraphEditor& editor, MVector2DT<int> position, MCursor**)
{
    // During a drag by contact 0 the grabbed kind decides, not what lies under the pointer now.
    // kByKind is indexed by Contact::Kind and must keep its order.
    const Contact& contact = Contacts[0];
    if (contact.Index >= 0) {
        if (contact.Fine)
            return MStdCursor::Hollow;
        constexpr int kByKind[] = {MStdCursor::Arrow,  MStdCursor::Move,    MStdCursor::Move,
                                   MStdCursor::Link,   MStdCursor::ArrowUD, MStdCursor::ArrowLR,
                                   MStdCursor::ArrowLR};
        return contact.Kind >= 0 && contact.Kind <= 6 ? kByKind[contact.Kind] : MStdCursor::Arrow;
    }
    const int buttons = editor.GetButtons();
    if ((buttons & MButtonBits::Option) != 0)
        return -1;
    if (Envelope == nullptr || Envelope->Mode == MEnvelopeMode::Drawing)
        return MStdCursor::Pen;
    // The tests follow the order of a plain left press in Event, with the same conditions, so the
    // cursor shows what such a press would grab; change both together. A target that may not be
    // moved does not end the search but falls through to the next test.
    const EnvelopeReader locker(Envelope->Lock, true, kReadMode);
    const int x = position.x, y = position.y;
    int index = PointAtPos(editor, 0, x, y);
    if (index >= 0 && IsMovable(Envelope->GetPoint(index)))
        return MStdCursor::Move;
    index = PointCurvatureAtPos(editor, 0, x, y);
    if (index >= 0 && !Envelope->GetPoint(index).Has(MEnvelopeItem::Locked))
        return MStdCursor::Link;
    char leftSide = 0;
    index = PointWidthAtPos(editor, 0, x, y, leftSide);
    if (index >= 0 && !Envelope->GetPoint(index).Has(MEnvelopeItem::Locked))
        return MStdCursor::ArrowLR;
    index = LineAtPos(editor, 0, x, y);
    if (index >= 0 && !Envelope->GetPoint(index).Has(MEnvelopeItem::Locked) &&
        !Envelope->GetPoint(index + 1).Has(MEnvelopeItem::Locked))
        return MStdCursor::ArrowUD;
    return (buttons & MButtonBits::Command) != 0 ? MStdCursor::Pen : MStdCursor::Arrow;
}

int MEnvelopeGraph::NotifyRelease(const Contact& contact)
{
    if (!contact.Changed)
        return 0;
    ExecuteOnChangeEvents(contact.Index);
    return 1;
}

// A drag may go in any direction: from 0.8 back to 0.2 is swapped to 0.2 .. 0.8 before the
// comparison. The slack of 1e-10 keeps points lying on an edge inside despite rounding.
void MEnvelopeGraph::SelectInRectangle(bool add)
{
    const EnvelopeWriter locker(Envelope->Lock, true, kWriteMode);
    if (!add)
        Envelope->ClearSelection();
    if (SelectionX1 > SelectionX2)
        std::swap(SelectionX1, SelectionX2);
    if (SelectionY1 > SelectionY2)
        std::swap(SelectionY1, SelectionY2);
    for (int i = 0; i < Envelope->GetCount(); ++i) {
        MEnvelopeItem& point = Envelope->GetPoint(i);
        if (point.x >= SelectionX1 - 1e-10 && point.x <= SelectionX2 + 1e-10 &&
            point.y >= SelectionY1 - 1e-10 && point.y <= SelectionY2 + 1e-10)
            point.Flags |= MEnvelopeItem::Selected;
    }
}

void MEnvelopeGraph::GetCurvaturePos(int segment, double& x, double& y)
{
    const EnvelopeReader locker(Envelope->Lock, true, kReadMode);
    GetCurvaturePos(*Envelope, Computer, segment, x, y);
}

// Takes no lock itself. The caller holds it where other threads may edit, and makes sure that
// segment + 1 exists and that computer was initialised from the same envelope.
void MEnvelopeGraph::GetCurvaturePos(MEnvelope& envelope, MEnvelopeComputer& computer, int segment, double& x,
                                     double& y)
{
    const MEnvelopeItem& p = envelope.GetPoint(segment);
    const MEnvelopeItem& q = envelope.GetPoint(segment + 1);
    // A handle in the middle sits on the curve itself, at half the width. When both points have
    // nearly the same x, the curve has no single level there, so the mean of their levels is used.
    if ((MEnvelopeItemType::Infos[p.Type].flags & MEnvelopeItemType::kHandleInMiddle) != 0) {
        if (std::fabs(p.x - q.x) >= 1e-5) {
            x = (p.x + q.x) / 2;
            y = computer.Get(x);
            return;
        }
        x = p.x;
        y = (p.y + q.y) / 2;
        return;
    }
    // Values of -1 .. 1 slide the handle from p to q: with p.x 0 and q.x 1, a cx of 0 gives 0.5,
    // 0.5 gives 0.75 and 1 gives 1.
    x = (p.x * (1 - p.cx) + q.x * (1 + p.cx)) / 2;
    y = (p.y * (1 - p.c) + q.y * (1 + p.c)) / 2;
}

int MEnvelopeGraph::Event(MGraphEditor& editor, const MSystemEventParams& params)
{
    Contact* contact = FindContact(params);
    if (contact == nullptr || Envelope == nullptr)
        return 0;
    const MVector2DT<int> p{params.Position.x - editor.AbsolutePosition.x,
                            params.Position.y - editor.AbsolutePosition.y};
    const char wide = params.ContactNumber > 0;
    switch (params.Type) {
    case MSystemEventType::LMouseButtonDown: {
        contact->Reset();
        contact->LastPosition = p;
        const MRectT<int>& client = editor.ClientRect;
        if (p.x < client.left || p.x > client.right || p.y < client.top || p.y > client.bottom)
            return 0;
        // Nothing is grabbed here: with Index at the -1 from Reset, later moves go to
        // StrokeContact and not to DragContact.
        if ((params.Buttons & MButtonBits::Command) != 0 || Envelope->Mode == MEnvelopeMode::Drawing) {
            ReplacePoints(editor, params.ContactNumber, p.x, p.y, p.x);
            return 1;
        }
        // LineAtPos and handles in the middle evaluate the curve through Computer, so it has to be
        // brought up to the present envelope before the tests run.
        Computer.Initialize(*Envelope, 1, 0);
        // A press may clear the selection, and readers copy the points with their flags.
        const EnvelopeWriter locker(Envelope->Lock, true, kWriteMode);
        // The point test comes before the rod test, whose reach covers the point as well; in the
        // other order a press on a point would start a smoothing drag. The tests enter the lock in
        // read mode while this thread already has it in write mode.
        int index = PointAtPos(editor, wide, p.x, p.y);
        if (index >= 0 && IsMovable(Envelope->GetPoint(index))) {
            contact->Index = index;
            // A press on one of several selected points keeps the selection for a group drag; a
            // press on another point drops the selection.
            const bool group =
                Envelope->GetPoint(index).Has(MEnvelopeItem::Selected) && Envelope->GetSelectedCount() > 1;
            contact->Kind = group ? 2 : 1;
            if (!group)
                Envelope->ClearSelection();
            return 1;
        }
        index = PointCurvatureAtPos(editor, wide, p.x, p.y);
        if (index >= 0 && !Envelope->GetPoint(index).Has(MEnvelopeItem::Locked)) {
            contact->Index = index;
            contact->Kind = 3;
            return 1;
        }
        char leftSide = 0;
        index = PointWidthAtPos(editor, wide, p.x, p.y, leftSide);
        if (index >= 0 && !Envelope->GetPoint(index).Has(MEnvelopeItem::Locked)) {
            contact->Index = index;
            contact->Kind = leftSide != 0 ? 5 : 6;
            return 1;
        }
        index = LineAtPos(editor, wide, p.x, p.y);
        if (index >= 0 && !Envelope->GetPoint(index).Has(MEnvelopeItem::Locked) &&
            !Envelope->GetPoint(index + 1).Has(MEnvelopeItem::Locked)) {
            contact->Index = index;
            contact->Kind = 4;
            return 1;
        }
        // Index 0 names no point here; it marks the contact as busy, so that moves and the release
        // treat it as a drag.
        contact->Index = 0;
        contact->Kind = 0;
        SelectionX1 = SelectionX2 = PosToX(editor, p.x, 0);
        SelectionY1 = SelectionY2 = PosToY(editor, p.y, 0);
        if ((params.Buttons & MButtonBits::Shift) == 0)
            Envelope->ClearSelection();
        editor.Invalidate();
        return 1;
    }
    case MSystemEventType::LMouseButtonUp:
        if (contact->Index >= 0) {
            // Index is cleared first, so changes deferred until now are published by NotifyRelease
            // as -1, the whole envelope.
            contact->Index = -1;
            if (contact->Kind == 0)
                SelectInRectangle((params.Buttons & MButtonBits::Shift) != 0);
            editor.Invalidate();
            NotifyRelease(*contact);
            return 1;
        }
        return NotifyRelease(*contact);
    case MSystemEventType::RMouseButtonDown:
        contact->Reset();
        contact->LastPosition = {0, 0};
        if ((params.Buttons & MButtonBits::Command) == 0)
            return 0;
        contact->LastPosition = p;
        DeletePoints(editor, params.ContactNumber, p.x, p.y, p.x);
        return 1;
    case MSystemEventType::MMouseButtonDown:
        contact->LastPosition = p;
        ReplacePoints(editor, params.ContactNumber, p.x, p.y, p.x);
        return 1;
    case MSystemEventType::MMouseButtonUp:
        return NotifyRelease(*contact);
    case MSystemEventType::RMouseButtonUp:
        // The release of a Ctrl+right sweep is the sweep's: the editor's own right-click menu
        // must not open over what was just erased.
        if ((params.Buttons & MButtonBits::Command) != 0) {
            NotifyRelease(*contact);
            return 1;
        }
        if ((params.Buttons & MButtonBits::Shift) != 0)
            return NotifyRelease(*contact);
        return OpenMenuAt(editor, p, wide);
    case MSystemEventType::LMouseButtonDblClick:
        return DoubleClick(editor, params.ContactNumber, p, wide);
    case MSystemEventType::MouseMove:
        editor.Invalidate();
        if (contact->Index < 0)
            return StrokeContact(editor, params.ContactNumber, params, p);
        return DragContact(editor, *contact, params, p);
    case MSystemEventType::MouseWheel:
        return Wheel(editor, params, p, wide);
    case MSystemEventType::KeyUp:
        if (params.KeyCode == 'A')
            return SelectAllByKey(editor, params);
        if (params.KeyCode != 127 || Envelope->GetSelectedCount() == 0)
            return 0;
        {
            // The lock closes before the events, which report the whole envelope because a
            // deletion shifts the indices of later points.
            const EnvelopeWriter locker(Envelope->Lock, true, kWriteMode);
            Envelope->DeleteSelection();
        }
        ExecuteOnChangeEvents();
        editor.Invalidate();
        return 1;
    case MSystemEventType::FocusOut:
        // The release may not arrive here once the focus is gone, so all 16 contacts go idle, not
        // only the one that the event names.
        for (Contact& each : Contacts) {
            each.Reset();
            each.LastPosition = {0, 0};
        }
        editor.Invalidate();
        return 0;
    default:
        return 0;
    }
}
