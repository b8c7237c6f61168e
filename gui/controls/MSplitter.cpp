/*
 * Divides its client area into a grid of cells, each holding at most one control, with draggable
 * bars between the columns and rows. Each column and row keeps a Size that is both its pixel
 * extent and its weight at the next layout, so proportions survive a resize and a drag only has to
 * write new sizes. InitializeControl computes the minima, shares out the space and places the
 * controls. Hit testing and painting derive the bar positions from the same sizes, so all three
 * must round alike. SetCount must come before SetCell, which ignores cells outside the grid.
 */
#include "gui/controls/MSplitter.h"

#include "gui/core/MDefinitionValues.h"
#include "gui/core/MStyle.h"
#include "kernel/MOrientation.h"
#include "kernel/MStringFormatter.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace F = MControlFlags;
namespace T = MSystemEventType;

namespace {

/// Weights at or below this count as unset.
constexpr double kUnsetSize = 1e-10;

// Drops the fraction, so 99.9 becomes 99. Layout, bar positions and dragging all convert sizes
// this way; rounding differently in one of them would move the bars off the gaps between the
// cells.
int Whole(double size)
{
    return static_cast<int>(size);
}

// Builds the attribute name of one row or column, such as "row0" from "row" and 0. Saving and
// loading must pass the same word.
MStringAndHashT<24> StateName(const char* word, int index)
{
    return MStringAndHashT<24>(MStringFormatter("{0}{1}").arg(MStringT<60>(word)).arg(index).GetText());
}

} // namespace

MSplitter::MSplitter(MControl& parent, const MStringT<60>& name, char background)
    : MPanel(parent, name, background)
{
    ControlType = background != 0 ? MControlType::Panel : MControlType::NoBackground;
}

MSplitter::~MSplitter()
{
    // Controls that left their cells may still be listened to.
    for (MControl* child : Children)
        child->OnDestroy.Delete(this);
    for (int y = 0; y < Grid.GetRowCount(); ++y)
        for (int x = 0; x < Grid.GetColumnCount(); ++x)
            if (MControl* control = Grid.Get(x, y).Control)
                control->OnDestroy.Delete(this);
}

void MSplitter::OnCellControlDestroyed(MOnNotifyParams& params)
{
    // Empties every cell that holds the control, as nothing stops one control from being set in
    // several. A control that left its cell earlier still reports here and matches none.
    for (int y = 0; y < Grid.GetRowCount(); ++y)
        for (int x = 0; x < Grid.GetColumnCount(); ++x)
            if (Grid.Get(x, y).Control == params.GetControl())
                Grid.Get(x, y).Control = nullptr;
}

// --- Cells --------------------------------------------------------------------------------------

void MSplitter::SetCount(const MVector2DT<int>& count)
{
    // Negative counts become zero, so the resizes below never see a huge unsigned size.
    const MVector2DT<int> kept{std::max(count.x, 0), std::max(count.y, 0)};
    // Controls of cells that go stay children; they are no longer placed.
    for (int y = 0; y < Grid.GetRowCount(); ++y)
        for (int x = 0; x < Grid.GetColumnCount(); ++x)
            if ((x >= kept.x || y >= kept.y) && Grid.Get(x, y).Control != nullptr)
                Grid.Get(x, y).Control->SetFlag(F::ClientControl, false);
    // The cells that go had to be released above, because their controls cannot be reached through
    // the grid any more. Rows and columns that stay keep their sizes.
    Grid.SetSize(kept);
    Rows.resize(static_cast<size_t>(kept.y));
    Columns.resize(static_cast<size_t>(kept.x));
    Relayout();
}

void MSplitter::SetCell(const MVector2DT<int>& cell, MControl* control)
{
    if (!Grid.Contains(cell.x, cell.y))
        return;
    Cell& slot = Grid.Get(cell.x, cell.y);
    // The control being replaced is no longer placed by the splitter, but its destroy listener
    // stays until the destructor removes it. Setting the same control again leaves its flag alone.
    if (slot.Control != nullptr && slot.Control != control)
        slot.Control->SetFlag(F::ClientControl, false);
    slot.Control = control;
    if (control == nullptr)
        return;
    // The splitter places its cells in its own coordinates, as layouts do; a control deleted
    // while the splitter lives leaves its cell empty.
    control->SetFlag(F::ClientControl, true);
    control->OnDestroy.AddAvoidDuplicates(this, &MSplitter::OnCellControlDestroyed);
    // A column or row without a weight takes it from the control's layout ratio. A ratio of zero
    // leaves it unset, so a control set later in the same column or row can still supply it; a
    // weight already there is not replaced.
    RowCol& column = Columns[static_cast<size_t>(cell.x)];
    if (column.Size.Get() <= kUnsetSize)
        column.Size.Apply(MTypeStorage<double, double>::Value(control->LayoutRatio.x));
    RowCol& row = Rows[static_cast<size_t>(cell.y)];
    if (row.Size.Get() <= kUnsetSize)
        row.Size.Apply(MTypeStorage<double, double>::Value(control->LayoutRatio.y));
}

MControl* MSplitter::GetCell(const MVector2DT<int>& cell) const
{
    return Grid.Contains(cell.x, cell.y) ? Grid.Get(cell.x, cell.y).Control : nullptr;
}

void MSplitter::Relayout()
{
    // Before the window is initialised there is nothing to lay out again, so counts and cells can
    // be set freely while the controls are being built.
    if (Window == nullptr || !Window->HasFlag(F::WindowInitialized))
        return;
    // A splitter that is its own window goes through the window's initialisation; inside another
    // window only a visible one is redone.
    if (Window == this) {
        FirstInitialize();
    } else if (IsVisible()) {
        Invalidate();
        InitializeAllControls();
    }
}

// --- Sizes --------------------------------------------------------------------------------------

void MSplitter::ComputeMinimalSizes()
{
    const int columns = GetColumnCount();
    const int rows = GetRowCount();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            Cell& cell = Grid.Get(x, y);
            // An empty cell still asks for one pixel, so a row or column of empty cells keeps a
            // positive minimum.
            if (cell.Control == nullptr) {
                cell.MinimalSize = {1, 1};
                continue;
            }
            const MVector2DT<int> border = cell.Control->EffectiveLayoutBorder;
            // The layout border lies on both sides of the control, so it counts twice. A control
            // 20 high with a border of 2 needs 24.
            cell.MinimalSize = {cell.Control->MinimalSize.x + 2 * border.x,
                                cell.Control->MinimalSize.y + 2 * border.y};
        }
    }
    for (int y = 0; y < rows; ++y) {
        int tallest = 0;
        for (int x = 0; x < columns; ++x)
            tallest = std::max(tallest, Grid.Get(x, y).MinimalSize.y);
        // One pixel is added to the tallest cell: cells of 24 and 18 give a row minimum of 25.
        // Without columns there is nothing to measure and the row gets 1.
        Rows[static_cast<size_t>(y)].MinimumSize = columns == 0 ? 1 : tallest + 1;
    }
    for (int x = 0; x < columns; ++x) {
        int widest = 0;
        for (int y = 0; y < rows; ++y)
            widest = std::max(widest, Grid.Get(x, y).MinimalSize.x);
        Columns[static_cast<size_t>(x)].MinimumSize = rows == 0 ? 1 : widest + 1;
    }
}

void MSplitter::DistributeSpace(int space, std::vector<RowCol>& list)
{
    // Space is the extent left after the bars. When they take it all, the old sizes stay as they
    // are, so a splitter squeezed flat gets its proportions back when it grows again.
    if (space <= 0 || list.empty())
        return;
    double fixed = 0;
    double weights = 0;
    for (RowCol& entry : list) {
        // A stored size below the minimum is raised to it before it serves as a weight. Entries
        // that are not resizable get exactly their minimum, and that is taken out of the space
        // before the rest is shared.
        double size = std::max(entry.Size.Get(), static_cast<double>(entry.MinimumSize));
        if (entry.Resizable == 0) {
            size = entry.MinimumSize;
            fixed += std::max(entry.MinimumSize, 1);
        } else {
            weights += std::max(size, 1.0);
        }
        *entry.Size.Used() = size;
    }
    const double free = std::max(space - fixed, 0.0);
    // Each resizable entry adds at least 1, so a smaller sum means that there is none.
    if (weights >= 1) {
        // Sizes that already fill the free space are left untouched, so a repeated layout does not
        // drift. Otherwise they are scaled: sizes 100 and 50 in 300 free pixels double to 200 and
        // 100.
        if (weights != free)
            for (RowCol& entry : list)
                if (entry.Resizable != 0)
                    *entry.Size.Used() = std::max(std::min(entry.Size.Get() * (free / weights), free), 1.0);
    } else {
        // Nothing resizable: whole pixels from the front, the last ones taking the remainder.
        int remaining = space;
        const int count = static_cast<int>(list.size());
        for (int i = 0; i < count; ++i) {
            // Dividing what is left by the entries still to come loses no pixel: 10 pixels for
            // three entries give 3, 3 and 4.
            const int share = remaining / (count - i);
            *list[static_cast<size_t>(i)].Size.Used() = share;
            remaining -= share;
        }
    }
    // Shortfalls and excesses are counted exactly, not in whole pixels: space that holds every
    // minimum exactly must not be left unrepaired by the fractions the scaling leaves.
    double deficit = 0;
    // Scaling down can push entries below their minimum. With sizes 60 and 140, minima 60 and 20
    // and 100 pixels, the scaled sizes are 30 and 70: a deficit of 30 against a surplus of 50.
    double surplus = 0;
    for (const RowCol& entry : list) {
        const double size = entry.Size.Get();
        if (size < entry.MinimumSize)
            deficit += entry.MinimumSize - size;
        else
            surplus += size - entry.MinimumSize;
    }
    // Minima are repaired only when the others can pay for them all.
    if (deficit <= 0 || surplus < deficit - 1e-9)
        return;
    for (RowCol& entry : list) {
        const double size = entry.Size.Get();
        if (size < entry.MinimumSize) {
            *entry.Size.Used() = entry.MinimumSize;
        } else if (entry.Resizable != 0 && size > entry.MinimumSize && deficit > 0) {
            // Resizable entries pay from the front, each down to its minimum at most, until the
            // deficit is covered. In the example above the second gives 30, which leaves 60 and
            // 40.
            const double given = std::min(size - entry.MinimumSize, deficit);
            *entry.Size.Used() = size - given;
            deficit -= given;
        }
    }
}

int MSplitter::GetColumnBarWidth()
{
    // The margin widens the area that can be grabbed on both sides of the painted bar and takes up
    // layout space.
    return GetWindowStyle().GetMetrics(MStyleMetrics::VSplitterSize) + 2 * BarMargin;
}

int MSplitter::GetRowBarHeight()
{
    return GetWindowStyle().GetMetrics(MStyleMetrics::HSplitterSize) + 2 * BarMargin;
}

int MSplitter::GetColumnBarStart(int i) const
{
    // Bar i comes after columns 0 to i and the i bars before it. With the client area starting at
    // 0, columns of 100 and 80 and bars of 6, bar 0 starts at 100 and bar 1 at 186.
    int start = ClientRect.left;
    for (int j = 0; j <= i && j < static_cast<int>(Columns.size()); ++j)
        start += Whole(Columns[static_cast<size_t>(j)].Size.Get());
    return start + i * const_cast<MSplitter*>(this)->GetColumnBarWidth();
}

int MSplitter::GetRowBarStart(int i) const
{
    int start = ClientRect.top;
    for (int j = 0; j <= i && j < static_cast<int>(Rows.size()); ++j)
        start += Whole(Rows[static_cast<size_t>(j)].Size.Get());
    return start + i * const_cast<MSplitter*>(this)->GetRowBarHeight();
}

void MSplitter::GetMinimalClientAreaSize(int& width, int& height)
{
    // The minima are computed afresh, because the controls' own minimal sizes may have changed
    // since the last layout.
    ComputeMinimalSizes();
    int w = 0;
    int h = 0;
    for (const RowCol& column : Columns)
        w += column.MinimumSize;
    for (const RowCol& row : Rows)
        h += row.MinimumSize;
    if (!Columns.empty())
        w += (GetColumnCount() - 1) * GetColumnBarWidth();
    if (!Rows.empty())
        h += (GetRowCount() - 1) * GetRowBarHeight();
    // The incoming width and height are lower limits: they are raised when the cells and bars need
    // more and never reduced.
    width = std::max(width, w);
    height = std::max(height, h);
}

uint8_t MSplitter::DetectResizability()
{
    if (Rows.empty() || Columns.empty())
        return 0;
    uint8_t bits = 0;
    for (int y = 0; y < GetRowCount(); ++y)
        for (int x = 0; x < GetColumnCount(); ++x)
            if (MControl* control = Grid.Get(x, y).Control;
                control != nullptr && control->HasFlag(F::Visible)) {
                // Bit 1 stands for horizontal and bit 2 for vertical growth. One visible control
                // with a positive ratio is enough to set a bit for the whole splitter.
                if (control->LayoutRatio.x > 0)
                    bits |= 1;
                if (control->LayoutRatio.y > 0)
                    bits |= 2;
            }
    return bits;
}

void MSplitter::InitializeControl()
{
    MPanel::InitializeControl();
    // DistributeSpace reads the minima, so they must be current before the space is shared out.
    ComputeMinimalSizes();
    const int columns = GetColumnCount();
    const int rows = GetRowCount();
    const int columnBar = GetColumnBarWidth();
    const int rowBar = GetRowBarHeight();
    const MRectT<int> c = ClientRect;
    DistributeSpace(c.GetWidth() - (columns - 1) * columnBar, Columns);
    DistributeSpace(c.GetHeight() - (rows - 1) * rowBar, Rows);
    int x = c.left;
    for (int i = 0; i < columns; ++i) {
        // Rectangles include their right and bottom edges, hence the - 1 here and the + 1 when
        // stepping on. A column of 100 from 0 covers 0 to 99, and with a bar of 6 the next starts
        // at 106, leaving 100 to 105 to the bar that GetColumnBarStart(0) places at 100.
        const int right = x - 1 + Whole(Columns[static_cast<size_t>(i)].Size.Get());
        int y = c.top;
        for (int j = 0; j < rows; ++j) {
            const int bottom = y - 1 + Whole(Rows[static_cast<size_t>(j)].Size.Get());
            if (MControl* control = Grid.Get(i, j).Control)
                control->LayoutItself({x, y, right, bottom});
            y = bottom + rowBar + 1;
        }
        x = right + columnBar + 1;
    }
}

// --- Bars ---------------------------------------------------------------------------------------

void MSplitter::GetSplitterIndices(int x, int y, int& column, int& row, char remember)
{
    // Both results start at -1, meaning no bar. The two axes are searched independently, so a
    // point where bars cross yields a column and a row, and both can then be dragged together.
    column = -1;
    row = -1;
    const MRectT<int> c = ClientRect;
    if (x < c.left || x > c.right || y < c.top || y > c.bottom)
        return;
    // The first bar of count - 1 that holds at; its start is kept for a drag with remember.
    const auto find = [remember](int at, int count, int bar, auto start, int& index, int32_t& offset) {
        // The last column or row has no bar after it, so there is one bar fewer than there are
        // entries.
        for (int i = 0; i < count - 1; ++i) {
            const int from = start(i);
            if (at >= from && at < from + bar) {
                index = i;
                if (remember != 0)
                    offset = at - from;
                return;
            }
        }
    };
    find(
        x, GetColumnCount(), GetColumnBarWidth(), [this](int i) { return GetColumnBarStart(i); }, column,
        DragOffsetX);
    find(
        y, GetRowCount(), GetRowBarHeight(), [this](int i) { return GetRowBarStart(i); }, row, DragOffsetY);
}

void MSplitter::Drag(std::vector<RowCol>& list, int index, int target)
{
    if (index < 0 || index + 1 >= static_cast<int>(list.size()))
        return;
    RowCol& first = list[static_cast<size_t>(index)];
    RowCol& second = list[static_cast<size_t>(index + 1)];
    // The pair keeps its sum; when both minima cannot be met the first one's wins.
    const int total = Whole(first.Size.Get() + second.Size.Get());
    // Total 200 with minima 30 and 50: a target of 180 is cut to 150 and one of 10 is raised to
    // 30. With a total of only 60 the first gets 30 and the second the remaining 30.
    const int wanted = std::max(std::min(target, total - second.MinimumSize), first.MinimumSize);
    *first.Size.Used() = wanted;
    *second.Size.Used() = total - wanted;
}

int MSplitter::Event(const MSystemEventParams& params)
{
    const MVector2DT<int> point{params.Position.x - AbsolutePosition.x,
                                params.Position.y - AbsolutePosition.y};
    switch (params.Type) {
    case T::LMouseButtonDown: {
        int column = -1;
        int row = -1;
        // Passing 1 stores how far into the bar the press was, which the mouse moves need. A press
        // beside the bars is consumed as well but starts no drag.
        GetSplitterIndices(point.x, point.y, column, row, 1);
        if (column >= 0 || row >= 0) {
            DraggedColumn = column;
            DraggedRow = row;
            Invalidate();
        }
        return 1;
    }
    case T::LMouseButtonUp:
        DraggedColumn = -1;
        DraggedRow = -1;
        for (RowCol& column : Columns)
            column.CommittedSize.Apply(MTypeStorage<double, double>::Value(column.Size.Get()));
        Invalidate();
        return 1;
    case T::MouseMove: {
        if ((params.Buttons & MButtonBits::Left) == 0)
            return 1;
        const bool dragging = DraggedColumn >= 0 || DraggedRow >= 0;
        // The index is checked against the current count, since the grid may have been resized
        // during the drag.
        if (DraggedColumn >= 0 && DraggedColumn + 1 < GetColumnCount()) {
            // Turns the pointer into the wanted width of the dragged column by taking off the grab
            // distance and everything before that column. With columns of 100 and 80, bars of 6
            // and bar 1 grabbed 2 pixels in, a pointer at 200 gives 200 - 2 - 106 = 92. Without
            // the grab distance the bar would jump at the first move.
            int target = point.x - ClientRect.left - DragOffsetX;
            for (int i = 0; i < DraggedColumn; ++i)
                target -= Whole(Columns[static_cast<size_t>(i)].Size.Get() + GetColumnBarWidth());
            Drag(Columns, DraggedColumn, target);
        }
        if (DraggedRow >= 0 && DraggedRow + 1 < GetRowCount()) {
            int target = point.y - ClientRect.top - DragOffsetY;
            for (int i = 0; i < DraggedRow; ++i)
                target -= Whole(Rows[static_cast<size_t>(i)].Size.Get() + GetRowBarHeight());
            Drag(Rows, DraggedRow, target);
        }
        // Column and row are both adjusted before this, so dragging a crossing costs one layout
        // per move.
        if (dragging)
            Relayout();
        return 1;
    }
    default:
        return MPanel::Event(params);
    }
}

int MSplitter::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    // During a drag the dragged bar decides, so the cursor keeps its shape even when the pointer
    // runs ahead of the bar. Otherwise the bars are searched without touching the stored grab
    // distance.
    int column = DraggedColumn;
    int row = DraggedRow;
    if (column < 0 && row < 0)
        GetSplitterIndices(position.x, position.y, column, row, 0);
    if (column >= 0 && row >= 0)
        return MStdCursor::Size;
    if (column >= 0)
        return MStdCursor::ArrowLR;
    if (row >= 0)
        return MStdCursor::ArrowUD;
    return MPanel::GetCursor(position, cursor);
}

void MSplitter::Paint(MDrawer& drawer)
{
    MStyle& style = GetWindowStyle();
    const MRectT<int> c = ClientRect;
    const int columnWide = style.GetMetrics(MStyleMetrics::VSplitterSize);
    const int rowHigh = style.GetMetrics(MStyleMetrics::HSplitterSize);
    for (int i = 0; i < GetColumnCount() - 1; ++i) {
        // Only the style's bar size is painted; the margin on either side stays free but still
        // reacts to the mouse. With a size of 4 and a margin of 1, a bar starting at 100 is
        // painted from 101 to 104.
        const int x = GetColumnBarStart(i) + BarMargin;
        style.PaintSplitter(*this, drawer, {x, c.top, x + columnWide - 1, c.bottom}, MOrientation::Vertical,
                            i == DraggedColumn ? 1 : 0);
    }
    for (int i = 0; i < GetRowCount() - 1; ++i) {
        const int y = GetRowBarStart(i) + BarMargin;
        style.PaintSplitter(*this, drawer, {c.left, y, c.right, y + rowHigh - 1}, MOrientation::Horizontal,
                            i == DraggedRow ? 1 : 0);
    }
}

// --- Definition and state -----------------------------------------------------------------------

void MSplitter::LoadDefinition(MXmlItem& item)
{
    MPanel::LoadDefinition(item);
    if (item.HasAttribute("background"))
        ControlType = item.GetAttribute().GetInt8() != 0 ? MControlType::Control : MControlType::NoBackground;
    // Counts are kept to what a grid of controls can mean; a hostile number neither wraps
    // negative nor asks for millions of cells.
    const auto count = [&item](const char* name) {
        const MStringAndHashT<24> key{MStringT<60>(name)};
        return item.HasAttribute(key)
                   ? MDefinitionInt(item.GetAttribute(), 0, MDefinitionLimits::SplitterCells)
                   : 1;
    };
    const int columns = count("columns");
    const int rows = count("rows");
    SetCount({columns, rows});
    // Leaves before the division and remainder by columns below.
    if (columns <= 0 || rows <= 0)
        return;
    int next = 0;
    for (MControl* child : Children) {
        if (next >= columns * rows)
            break;
        // Children fill the grid row by row in their own order: with three columns, child 4 goes
        // to column 1 of row 1. Children beyond the last cell are not placed.
        SetCell({next % columns, next / columns}, child);
        ++next;
    }
}

bool MSplitter::SaveState(MXmlItem& state)
{
    MPanel::SaveState(state);
    MVariant value;
    for (int i = 0; i < GetRowCount(); ++i) {
        value.SetDouble(Rows[static_cast<size_t>(i)].Size.Get());
        state.SetAttribute(StateName("row", i), value);
    }
    for (int i = 0; i < GetColumnCount(); ++i) {
        value.SetDouble(Columns[static_cast<size_t>(i)].Size.Get());
        // The words "row" and "columns" differ in number; LoadState uses the same pair, and
        // changing one side alone would lose the saved sizes.
        state.SetAttribute(StateName("columns", i), value);
    }
    return true;
}

void MSplitter::LoadState(MXmlItem& state)
{
    MPanel::LoadState(state);
    const auto load = [&state](std::vector<RowCol>& list, const char* word) {
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            if (!state.HasAttribute(StateName(word, i)))
                continue;
            // Reads the attribute that the HasAttribute call above just found. The range test
            // below also turns away NaN, as every comparison with it is false.
            const double size = state.GetAttribute().GetDouble();
            // A broken file must not give a weight that breaks the sharing.
            if (size >= 0 && size <= 1e9)
                list[static_cast<size_t>(i)].Size.Apply(MTypeStorage<double, double>::Value(size));
        }
    };
    // Only as many entries as the grid has now are read, so the counts must be set before the
    // state is loaded. The sizes act as weights at the next layout, so a state saved at another
    // window size keeps its proportions.
    load(Rows, "row");
    load(Columns, "columns");
}
