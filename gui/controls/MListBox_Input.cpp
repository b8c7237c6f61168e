/*
 * Turns mouse, wheel, key and window events into selection changes, check toggles, scrolling and
 * row drags. Presses, hover moves and navigation keys all end in OnItemClick, which applies the
 * Shift and Command rules, so mouse and keyboard select alike. A press also prepares a drag: later
 * moves shift the rows at once, step by step, through DragTo, and the release or a window
 * activation closes the drag with one queued event. Pressed, GrabOffset, DragStart and DragTarget
 * carry this between events; a DragStart below 0 means that no reorder is under way.
 */
#include "gui/controls/MListBox.h"

#include "gui/controls/MScrollBar.h"
#include "kernel/MEventProcessor.h"

#include <algorithm>
#include <vector>

namespace T = MSystemEventType;

namespace {

constexpr uint8_t kRangeModifier = MButtonBits::Shift;
constexpr uint8_t kToggleModifier = MButtonBits::Command;
constexpr int kEnterKey = 13;
constexpr int kDeleteKey = 127;
constexpr int kSelectAllKey = 65;

bool IsInside(const MRectT<int>& r, MVector2DT<int> p)
{
    // All four edges count as inside: with right = 9, x = 9 still hits.
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

// --- Clicks ---------------------------------------------------------------------------------------------

void MListBox::OnItemClick(const MSystemEventParams& params, int index)
{
    // A left release selects nothing, because the press has already done so.
    if (params.Type == T::LMouseButtonUp || !IsValidRow(index))
        return;
    MListBoxItem* item = GetItem(index);
    bool handled = false;
    // The row is asked before the list, and the list only when the row declines. Key presses and
    // hover moves match none of these types and go straight on to the selection.
    if (params.Type == T::LMouseButtonDown)
        handled = item->ProcessLClick(*this) || ProcessLClick(index);
    else if (params.Type == T::RMouseButtonDown)
        handled = item->ProcessRClick(*this) || ProcessRClick(index);
    else if (params.Type == T::LMouseButtonDblClick)
        handled = item->ProcessLDblClick(*this) || ProcessLDblClick(index);
    if (handled) {
        // A handled click leaves the selection alone and also ends the press, so moving the mouse
        // on does not drag the row.
        Pressed = 0;
        GrabOffset = {-1, -1};
        Invalidate();
        return;
    }
    if (!HasListFlag(MultiSelect)) {
        SetSelected(MTypeStorage<int, int>::Value(index), 1);
        return;
    }
    const int count = GetCount();
    // Counted after the hooks, which may have removed rows even when they declined: index 7 with 5
    // rows left becomes 4.
    const int c = std::min(index, count - 1);
    const int current = Current.Get();
    // Shift is tested before Command, so both together extend the range. This branch writes
    // Current itself and does not set Anchor, which stays the fixed end: Anchor 5 and a click on 2
    // select 2 to 5.
    if ((params.Buttons & kRangeModifier) != 0) {
        ClearSelection();
        Invalidate();
        for (int i = std::min(c, Anchor); i <= std::max(c, Anchor); ++i)
            if (MListBoxItem* row = GetItem(i))
                row->SetSelected(1);
        InvalidateItem(current);
        InvalidateItem(c);
        *Current.Used() = c;
    } else if ((params.Buttons & kToggleModifier) != 0) {
        MListBoxItem* row = GetItem(c);
        row->SetSelected(row->IsSelected() ? 0 : 1);
        MakeCurrent(c);
    } else if (c == current) {
        // Clicking the current row selects it alone if it was unselected, and clears everything if
        // all rows were selected. Otherwise a partial selection stays, so that it can be dragged.
        MListBoxItem* row = GetItem(c);
        if (!row->IsSelected()) {
            ClearSelection();
            row->SetSelected(1);
        } else if (IsSelectedAll()) {
            ClearSelection();
        }
        Invalidate();
        MakeCurrent(c);
    } else {
        MListBoxItem* row = GetItem(c);
        // A row that is already selected keeps the others selected, so a press on it can start
        // dragging them together; an unselected row replaces the selection.
        if (!row->IsSelected()) {
            ClearSelection();
            Invalidate();
        }
        row->SetSelected(1);
        MakeCurrent(c);
    }
    EnsureVisible(c);
    QueueSelect();
}

int MListBox::PressAt(const MSystemEventParams& params, MVector2DT<int> at, bool checkBoxes)
{
    DragStart = -1;
    DragTarget = -1;
    // A negative offset means that no row is grabbed; DragTo then refuses to move a row in a
    // single-selection list.
    GrabOffset = {-1, -1};
    if (!IsInside(ClientRect, at))
        return 1;
    Pressed = 1;
    const int row = GetItemAtPos(at);
    if (row < 0)
        return 1;
    MListBoxItem* item = GetItem(row);
    // A hit on the check box toggles it and stops there: the row is neither selected nor grabbed.
    if (checkBoxes && HasItemChecks() && item->HasCheckBox() && IsInside(GetCheckBoxRect(row), at)) {
        ToggleCheck(row, 1);
        return 1;
    }
    // Recorded before OnItemClick, which clears it again when a hook handles the click. A press at
    // (12, 47) on a row starting at (0, 40) gives (12, 7).
    if (Provider->IsMovable(row)) {
        const MRectT<int> r = GetItemRect(row);
        GrabOffset = {at.x - r.left, at.y - r.top};
    }
    if (HasListFlag(SkipDisabled) && !item->IsEnabled())
        return 1;
    OnItemClick(params, row);
    return 1;
}

void MListBox::EndReorderDrag()
{
    // The event must be filled before DragStart is reset, and the reset keeps the same drag from
    // being reported twice.
    MOnItemParams<MVector2DT<int>> moved;
    moved.control = this;
    moved.item = {DragStart, DragTarget};
    OnItemsMoved.Execute(MEventProcessor::Global(), moved);
    DragStart = -1;
    QueueSelect();
    Invalidate();
}

int MListBox::MoveSelection(int delta)
{
    const int count = GetCount();
    std::vector<int> selected;
    for (int i = 0; i < count; ++i)
        if (GetItem(i)->IsSelected())
            selected.push_back(i);
    const int k = static_cast<int>(selected.size());
    std::vector<int> targets(selected.size());
    // Moving down, targets are set from the last selected row up, each one below the limit left by
    // the next, so rows pile up at the end without sharing a place. With 5 rows, 1 and 3 selected
    // and delta 2, row 3 goes to 4 and row 1 to 3. Moving up mirrors this from the top.
    if (delta > 0) {
        int limit = count - 1;
        for (int j = k - 1; j >= 0; --j) {
            targets[static_cast<size_t>(j)] =
                std::clamp(std::min(selected[static_cast<size_t>(j)] + delta, limit), 0, count - 1);
            limit = targets[static_cast<size_t>(j)] - 1;
        }
    } else {
        int floor = 0;
        for (int j = 0; j < k; ++j) {
            targets[static_cast<size_t>(j)] =
                std::clamp(std::max(selected[static_cast<size_t>(j)] + delta, floor), 0, count - 1);
            floor = targets[static_cast<size_t>(j)] + 1;
        }
    }
    // Where each old row ends: the selected rows at their targets in their order, the others
    // filling the free places in theirs (the result of moving them one by one).
    std::vector<int> order(static_cast<size_t>(count), -1);
    std::vector<char> isSelected(static_cast<size_t>(count), 0);
    for (int j = 0; j < k; ++j) {
        order[static_cast<size_t>(targets[static_cast<size_t>(j)])] = selected[static_cast<size_t>(j)];
        isSelected[static_cast<size_t>(selected[static_cast<size_t>(j)])] = 1;
    }
    int next = 0;
    for (int i = 0; i < count; ++i) {
        if (isSelected[static_cast<size_t>(i)] != 0)
            continue;
        // The targets are distinct, so there are exactly as many free places as unselected rows
        // and next stays in range. The example above ends as 0, 2, 4, 1, 3.
        while (order[static_cast<size_t>(next)] >= 0)
            ++next;
        order[static_cast<size_t>(next)] = i;
    }
    Provider->Reorder(order, selected, targets, delta);
    const int current = Current.Get();
    // order maps new places to old rows, so the index holding the old current row is its new
    // place: old row 3 is found at 4.
    for (int i = 0; i < count; ++i)
        if (order[static_cast<size_t>(i)] == current)
            return i;
    return current;
}

void MListBox::DragTo(int row)
{
    const int current = Current.Get();
    if (row < 0 || row == current)
        return;
    // Set on the first step only, so it keeps the row where the drag began: dragging 2 over 3 to 4
    // reports {2, 3}, then {2, 4}.
    if (DragStart < 0)
        DragStart = current;
    int moved;
    if (!HasListFlag(MultiSelect)) {
        if (GrabOffset.x < 0)
            return;
        moved = Provider->Move(current, row);
        // The provider refused the move, so Current and Anchor must stay where they are.
        if (moved < 0)
            return;
    } else {
        moved = MoveSelection(row - current);
    }
    *Current.Used() = moved;
    Anchor = moved;
    DragTarget = moved;
    EnsureVisible(moved);
    Invalidate();
    MOnItemParams<MVector2DT<int>> moving;
    moving.control = this;
    moving.item = {DragStart, DragTarget};
    // Runs the handlers during the drag step, unlike the queued OnItemsMoved at its end.
    OnItemMoving.ExecuteImmediately(moving);
}

// --- Events ---------------------------------------------------------------------------------------------

int MListBox::Event(const MSystemEventParams& params)
{
    // From here on there is at least one row, which the clamp to count - 1 in KeyDown relies on.
    if (GetCount() == 0)
        return MControl::Event(params);
    const MVector2DT<int> at{params.Position.x - AbsolutePosition.x, params.Position.y - AbsolutePosition.y};
    switch (params.Type) {
    case T::LMouseButtonDown:
    case T::LMouseButtonDblClick:
        // Remembered until the release: the second press of a double click toggles no check box
        // and starts no reorder.
        DoubleClickPress = params.Type == T::LMouseButtonDblClick ? 1 : 0;
        return PressAt(params, at, DoubleClickPress == 0);
    case T::RMouseButtonDown:
    case T::RMouseButtonUp: {
        GrabOffset = {-1, -1};
        const int row = GetItemAtPos(at);
        if (row >= 0)
            OnItemClick(params, row);
        return 1;
    }
    case T::LMouseButtonUp: {
        GrabOffset = {-1, -1};
        Pressed = 0;
        DoubleClickPress = 0;
        // Comes before the inside test, so a release outside the control still ends the reorder.
        if (DragStart >= 0)
            EndReorderDrag();
        if (!IsInside(ClientRect, at))
            return MControl::Event(params);
        const int row = GetItemAtPos(at);
        if (row >= 0 && row == Current.Get())
            OnItemClick(params, row);
        return 1;
    }
    case T::MouseMove: {
        // Here hovering selects without a button held; the check boxes are left out, or passing
        // over them would toggle them.
        if (HasListFlag(SelectOnMove))
            return PressAt(params, at, false);
        if (Pressed == 0)
            return MControl::Event(params);
        const int row = GetItemAtPos(at);
        // Dragging out wins over reordering when a row allows both.
        if (HasListFlag(ItemDraggable) && row >= 0 && Provider->IsDraggable(row)) {
            StartDragDrop(DragType);
            return 1;
        }
        if (HasListFlag(ItemMovable) && DoubleClickPress == 0 && row >= 0 && row != Current.Get())
            DragTo(row);
        if (IsDraggingRow())
            Invalidate();
        return 1;
    }
    case T::MouseWheel:
        if ((params.Buttons & (MButtonBits::Command | MButtonBits::Option | MButtonBits::Shift)) != 0)
            return MControl::Event(params);
        // The wheel is consumed without scrolling while the selection follows the mouse.
        if (HasListFlag(SelectOnMove))
            return 1;
        return ScrollBar->Event(params);
    case T::WindowActivation:
        // Ends the press and any open reorder as a release would, without waiting for one.
        Pressed = 0;
        if (DragStart >= 0)
            EndReorderDrag();
        return MControl::Event(params);
    case T::KeyDown:
        return KeyDown(params);
    case T::KeyUp:
        return KeyUp(params);
    default:
        return MControl::Event(params);
    }
}

int MListBox::KeyDown(const MSystemEventParams& params)
{
    const int count = GetCount();
    const int current = Current.Get();
    const int columns = GetColumnCount();
    const bool multi = HasListFlag(MultiSelect);
    // Computed in 64 bits and clamped, so going past an end lands on the end row: Up from row 3
    // with 4 columns gives -1, then 0. The key's modifiers go along, so Shift extends and Command
    // toggles here too.
    auto go = [&](long long row) {
        OnItemClick(params, static_cast<int>(std::clamp<long long>(row, 0, count - 1)));
        return 1;
    };
    switch (params.KeyCode) {
    case MKeyCode::Home:
        return go(0);
    case MKeyCode::End:
        return go(count - 1);
    case MKeyCode::PageUp:
    case MKeyCode::PageDown: {
        // Guards the division while no row height is set; the step is then 0. A page of 200 with
        // rows of 30 gives 6 rows, or 18 items in 3 columns.
        const long long rows = ItemHeight >= 1 ? ScrollBar->PageSize / ItemHeight : 0;
        const long long step = rows * columns;
        return go(params.KeyCode == MKeyCode::PageUp ? current - step : current + step);
    }
    case MKeyCode::Up:
        return go(static_cast<long long>(current) - columns);
    case MKeyCode::Down:
        return go(static_cast<long long>(current) + columns);
    case MKeyCode::Left:
    case MKeyCode::Right:
        if (columns < 2)
            return 1;
        return go(params.KeyCode == MKeyCode::Left ? current - 1 : current + 1);
    case kEnterKey: {
        // In a multiple-selection list Enter toggles the current row and does not raise OnEnter.
        if (multi) {
            if (MListBoxItem* item = GetItem(current))
                SetSelected(current, item->IsSelected() ? 0 : 1, 1);
            return 1;
        }
        MListBoxItem* item = GetItem(current);
        if (HasItemChecks() && item != nullptr && item->HasCheckBox()) {
            ToggleCheck(current, 1);
            return 1;
        }
        MOnNotifyParams enter;
        enter.control = this;
        OnEnter.Execute(MEventProcessor::Global(), enter);
        // Without handlers the key goes on to the base control instead of being swallowed.
        return OnEnter.GetHandlerCount() > 0 ? 1 : MControl::Event(params);
    }
    case MKeyCode::Escape:
        if (!multi)
            return MControl::Event(params);
        ClearSelection();
        Invalidate();
        // In a dialog, Escape still cancels it.
        return Window != nullptr && Window->HasFlag(MControlFlags::Modal) ? MControl::Event(params) : 1;
    case kSelectAllKey:
        if (!multi || (params.Buttons & MButtonBits::Command) == 0)
            return MControl::Event(params);
        SelectAll(1, 1);
        return 1;
    case kDeleteKey:
        return OnDeleteKey() ? 1 : MControl::Event(params);
    default:
        return MControl::Event(params);
    }
}

int MListBox::KeyUp(const MSystemEventParams& params)
{
    const bool multi = HasListFlag(MultiSelect);
    switch (params.KeyCode) {
    case MKeyCode::Home:
    case MKeyCode::End:
    case MKeyCode::PageUp:
    case MKeyCode::PageDown:
    case MKeyCode::Up:
    case MKeyCode::Down:
    case MKeyCode::Left:
    case MKeyCode::Right:
    case kDeleteKey:
        return 1;
    case kEnterKey: {
        if (multi)
            return 1;
        MListBoxItem* item = GetItem(Current.Get());
        // Repeats the tests of KeyDown, so that the release of Enter goes where its press went.
        if ((HasItemChecks() && item != nullptr && item->HasCheckBox()) || OnEnter.GetHandlerCount() > 0)
            return 1;
        return MControl::Event(params);
    }
    case MKeyCode::Escape:
        return multi ? 1 : MControl::Event(params);
    default:
        return MControl::Event(params);
    }
}

void MListBox::AfterDragDrop(MControl&, const MStringT<60>&, MVector2DT<int>, char dropped)
{
    Pressed = 0;
    // A drag that was not dropped is forgotten without queuing OnItemsMoved.
    if (dropped == 0) {
        DragStart = -1;
        return;
    }
    if (DragStart >= 0)
        EndReorderDrag();
}
