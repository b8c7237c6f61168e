/*
 * Arranges controls in rows and columns, where a control may span several of either and columns or
 * rows with a ratio share the free space. Add fills the row-major Cells at a cursor; measuring and
 * placing then walk those cells and ignore hidden controls. Both paths derive column widths from
 * single-column controls first and correct them for spanning ones, then set the heights of rows
 * made up of Plastic controls, which depend on the final widths. The Rows records are shared
 * state: placing starts with the heights and plastic marks left by the last ComputeRows, so
 * measuring should come before it.
 */
#include "gui/layouts/MLayoutGrid.h"

#include "gui/core/MDefinitionValues.h"
#include "gui/core/MStyle.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace F = MControlFlags;

namespace
{
// A negative ratio counts as 0, meaning no share of the free space, which keeps the ratio sums
// from going negative.
int RatioX(const MControl& c)
{
    return std::max(0, c.LayoutRatio.x);
}

int RatioY(const MControl& c)
{
    return std::max(0, c.LayoutRatio.y);
}

// The outer width of a plastic control whose height is given, and the height for a width.
int PlasticWidth(MControl& c, int height)
{
    MStyle& style = c.GetWindowStyle();
    // Index 0 is the width and 1 the height. The given outer height is reduced to the client
    // height, turned into a client width, and the borders are added back.
    return style.GetSizeFromClientSize(c, 0, c.GetPlasticClientSize(1, style.GetClientSizeFromSize(c, 1, height)));
}

int PlasticHeight(MControl& c, int width)
{
    MStyle& style = c.GetWindowStyle();
    return style.GetSizeFromClientSize(c, 1, c.GetPlasticClientSize(0, style.GetClientSizeFromSize(c, 0, width)));
}

// Rounds toward zero and works in 64 bits, so a pixel size times a ratio does not overflow int. A
// zero denominator yields 0, which covers sums that have run out.
int64_t Scale(int64_t value, int64_t numerator, int64_t denominator)
{
    return denominator == 0 ? 0 : value * numerator / denominator;
}
} // namespace

// At least one column keeps the index arithmetic valid, and the first row gives the cursor a real
// cell to start on.
MLayoutGrid::MLayoutGrid(MControl& control, int columns, int)
    : MLayout(control)
    , Columns(std::max(1, columns))
{
    AddRow();
}

void MLayoutGrid::AddRow()
{
    Rows.push_back(Row());
    // Cells are stored row by row, so growing at the end keeps existing cells where they are and
    // adds a row of empty ones.
    Cells.resize(Rows.size() * Columns, nullptr);
    CurrentRow = static_cast<int>(Rows.size()) - 1;
    CurrentColumn = 0;
}

// The cursor may rest on the row just past the last one, and that row is created only when it is
// needed. With two columns, two calls of Add leave the cursor at row 1, column 0 with one row
// existing; the third call creates row 1. A full grid therefore has no empty row at its end.
void MLayoutGrid::MoveCursor()
{
    if (CurrentRow == static_cast<int>(Rows.size()))
        AddRow();
    if (++CurrentColumn >= Columns) {
        CurrentColumn = 0;
        ++CurrentRow;
    }
}

void MLayoutGrid::OmitOneField()
{
    MoveCursor();
}

void MLayoutGrid::Add(MControl& control)
{
    if (CurrentRow == static_cast<int>(Rows.size()))
        AddRow();
    const size_t index = static_cast<size_t>(CurrentRow) * Columns + CurrentColumn;
    // A control already in the cell is unregistered first, so that it does not stay in Controls
    // without a cell.
    if (Cells[index] != nullptr && Cells[index] != &control)
        UnregisterControl(*Cells[index]);
    // Registering empties the control's old cell (this cell too), so the cell is taken last.
    RegisterControl(control);
    Cells[index] = &control;
    SetHSpan(control, 1, 0);
    SetVSpan(control, 1);
    MoveCursor();
}

// The low 16 bits of LayoutSpan hold the column span and the high 16 bits the row span: 3 columns
// by 2 rows is 0x00020003. The limit 0x7FFF keeps each half positive when the getters read it as a
// signed 16-bit value. With moveCursor set, the cursor skips the span - 1 further cells covered;
// Add has already stepped past the first.
void MLayoutGrid::SetHSpan(MControl& control, int span, char moveCursor)
{
    span = std::clamp(span, 1, 0x7FFF);
    control.LayoutSpan = static_cast<int32_t>((static_cast<uint32_t>(control.LayoutSpan) & 0xFFFF0000u) |
                                              static_cast<uint32_t>(span));
    if (moveCursor)
        for (int i = 1; i < span; ++i)
            MoveCursor();
}

void MLayoutGrid::SetVSpan(MControl& control, int span)
{
    span = std::clamp(span, 1, 0x7FFF);
    control.LayoutSpan = static_cast<int32_t>((static_cast<uint32_t>(control.LayoutSpan) & 0xFFFFu) |
                                              (static_cast<uint32_t>(span) << 16));
}

// A stored 0 or a negative half reads as a span of 1, so callers can rely on at least one column.
int MLayoutGrid::GetHSpan(const MControl& control)
{
    return std::max(1, static_cast<int>(static_cast<int16_t>(control.LayoutSpan & 0xFFFF)));
}

int MLayoutGrid::GetVSpan(const MControl& control)
{
    return std::max(1, static_cast<int>(static_cast<int16_t>((static_cast<uint32_t>(control.LayoutSpan) >> 16) & 0xFFFF)));
}

void MLayoutGrid::UnregisterControl(MControl& control)
{
    MLayout::UnregisterControl(control);
    const auto cell = std::find(Cells.begin(), Cells.end(), &control);
    // The cell stays as a gap; the controls behind it keep their places and the cursor does not
    // move back.
    if (cell != Cells.end())
        *cell = nullptr;
}

void MLayoutGrid::LoadDefinition(MXmlItem& item)
{
    MLayout::LoadDefinition(item);
    if (item.HasAttribute("columns")) {
        Columns = MDefinitionInt(item.GetAttribute(), 1, MDefinitionLimits::Columns);
        // Another column count shifts the row-major index of the cells, so all of them are
        // emptied. The columns therefore have to be read before controls are added.
        Cells.assign(Rows.size() * Columns, nullptr);
        CurrentColumn = std::min(CurrentColumn, Columns - 1);
    }
    if (item.HasAttribute("verticalfill"))
        VerticalFill = (item.GetAttribute().GetInt32() & 1) != 0;
}

// Expects the control to have been added already: Add resets the spans to 1 and moves the cursor
// one cell on, and this moves it over the remaining cells of the span.
void MLayoutGrid::LoadControlDefinition(MControl& control, MXmlItem& item)
{
    if (item.HasAttribute("hspan")) {
        const int span = MDefinitionInt(item.GetAttribute(), 1, MDefinitionLimits::Span);
        SetHSpan(control, span, 0);
        for (int i = 1; i < span; ++i)
            MoveCursor();
    }
    if (item.HasAttribute("vspan"))
        SetVSpan(control, MDefinitionInt(item.GetAttribute(), 1, MDefinitionLimits::Span));
}

MControl* MLayoutGrid::GetCell(int row, int column) const
{
    if (row < 0 || column < 0 || row >= static_cast<int>(Rows.size()) || column >= Columns)
        return nullptr;
    return Cells[static_cast<size_t>(row) * Columns + column];
}

MControl* MLayoutGrid::GetVisibleCell(int row, int column) const
{
    MControl* c = GetCell(row, column);
    return c != nullptr && c->HasFlag(F::Visible) ? c : nullptr;
}

// Rows and columns start from different style metrics, but LayoutSpace adjusts both. A strongly
// negative LayoutSpace ends at 0 rather than making cells overlap.
void MLayoutGrid::GetSpacings(int& rowSpacing, int& columnSpacing) const
{
    MStyle* style = GetFirstControlStyle();
    if (style == nullptr) {
        rowSpacing = columnSpacing = 0;
        return;
    }
    rowSpacing = std::max(0, style->GetMetrics(MStyleMetrics::DefLayoutSpace) + LayoutSpace);
    columnSpacing = std::max(0, style->GetMetrics(MStyleMetrics::DefGridLayoutSpace) + LayoutSpace);
}

// The caller limits the span to the rows that exist. Heights of 20 and 30 with a spacing of 5 give
// 55 for a span of 2.
int MLayoutGrid::GetRowSpanHeight(int row, int span, int rowSpacing) const
{
    int height = (span - 1) * rowSpacing;
    for (int i = row; i < row + span; ++i)
        height += Rows[i].Height;
    return height;
}

// Row heights and plastic marks: from the computer when measuring, from current sizes when
// laying out.
void MLayoutGrid::ComputeRows(SizeComputer* computer)
{
    for (int row = 0; row < static_cast<int>(Rows.size()); ++row) {
        Row& record = Rows[row];
        // A row counts as plastic until a visible control without the Plastic flag and without a
        // row span is found, so an empty row keeps the mark with height 0.
        record.PlasticRow = 1;
        record.Height = 0;
        for (int k = 0; k < Columns; ++k) {
            MControl* c = GetVisibleCell(row, k);
            // A control spanning rows does not raise the height of its first row; it takes
            // whatever the covered rows add up to.
            if (c == nullptr || GetVSpan(*c) > 1)
                continue;
            if (!c->HasFlag(F::Plastic))
                record.PlasticRow = 0;
            const int height = computer != nullptr
                                   ? computer->GetH(*c)
                                   : (c->IsCollapsed() ? c->CollapsedSize.y : c->Size.y) + 2 * c->EffectiveLayoutBorder.y;
            record.Height = std::max(record.Height, height);
        }
    }
}

// Replaces the provisional height of plastic rows by the tallest one their controls need at the
// final column widths, so it must run after the widths are settled.
void MLayoutGrid::ComputePlasticRows(const std::vector<int>& widths)
{
    for (int row = 0; row < static_cast<int>(Rows.size()); ++row) {
        if (Rows[row].PlasticRow == 0)
            continue;
        int height = 0;
        for (int k = 0; k < Columns; ++k) {
            MControl* c = GetVisibleCell(row, k);
            if (c != nullptr && GetVSpan(*c) <= 1 && c->HasFlag(F::Plastic))
                height = std::max(height, PlasticHeight(*c, widths[k]));
        }
        Rows[row].Height = height;
    }
}

MRectT<int> MLayoutGrid::ExecuteLayout(MControl&, MRectT<int> r)
{
    int rs, cs;
    GetSpacings(rs, cs);
    const int rows = static_cast<int>(Rows.size());
    std::vector<int> fixed(Columns, 0), ratio(Columns, 0), used(Columns, 0);

    // First pass: single-column controls set a fixed width or a ratio for their column. Plastic
    // rows are left out, as they adapt to the widths found by the others. Each column under a span
    // is marked as used, since used columns get spacing.
    for (int k = 0; k < Columns; ++k) {
        for (int row = 0; row < rows; ++row) {
            MControl* c = GetVisibleCell(row, k);
            if (c == nullptr || Rows[row].PlasticRow != 0)
                continue;
            const int s = std::min(GetHSpan(*c), Columns - k);
            if (s <= 1) {
                if (c->HasFlag(F::Plastic))
                    fixed[k] = std::max(fixed[k], PlasticWidth(*c, Rows[row].Height));
                else if (RatioX(*c) != 0)
                    ratio[k] = std::max(ratio[k], RatioX(*c));
                else
                    fixed[k] = std::max(fixed[k], c->GetEffectiveSize().x + 2 * c->EffectiveLayoutBorder.x);
            }
            for (int j = k; j < k + s; ++j)
                ++used[j];
        }
    }
    // Second pass: spanning controls widen the columns they cover only where the first pass left
    // too little room.
    for (int k = 0; k < Columns; ++k) {
        for (int row = 0; row < rows; ++row) {
            MControl* c = GetVisibleCell(row, k);
            if (c == nullptr)
                continue;
            const int s = std::min(GetHSpan(*c), Columns - k);
            if (s < 2)
                continue;
            const int need = c->HasFlag(F::Plastic) ? PlasticWidth(*c, Rows[row].Height) : c->MinimalSize.x;
            int sumFixed = 0, maxRatio = 0, sumRatio = 0, fixedOfPlain = 0;
            for (int j = k; j < k + s; ++j) {
                sumFixed += fixed[j];
                maxRatio = std::max(maxRatio, ratio[j]);
                sumRatio += ratio[j];
                if (ratio[j] == 0)
                    fixedOfPlain += fixed[j];
            }
            if (RatioX(*c) > 0) {
                // A ratio greater than those already in the covered columns goes to the first
                // column of the span.
                if (RatioX(*c) > maxRatio)
                    ratio[k] = RatioX(*c);
            } else if (need > sumFixed) {
                if (maxRatio > 0) {
                    // Columns with a ratio take up what the plain ones leave, as minimum widths.
                    // For a need of 100 over a plain column of 40 and ratios 1 and 2, d is 60 and
                    // the minimums become 20 and 40.
                    const int d = need - fixedOfPlain;
                    for (int j = k; j < k + s; ++j)
                        if (ratio[j] > 0)
                            fixed[j] = std::max(fixed[j], static_cast<int>(Scale(d, ratio[j], sumRatio)));
                } else {
                    // Without ratios the excess is split evenly and the first column takes the
                    // remainder: 20 over three columns gives 8, 6 and 6.
                    const int excess = need - sumFixed;
                    const int u = excess / s;
                    for (int j = k + 1; j < k + s; ++j)
                        fixed[j] += u;
                    fixed[k] += excess - (s - 1) * u;
                }
            }
        }
    }

    std::vector<int> rowRatio(rows, 0);
    // The column passes above used the earlier row records; from here on heights come from the
    // current control sizes.
    ComputeRows(nullptr);
    for (int row = 0; row < rows; ++row)
        for (int k = 0; k < Columns; ++k)
            if (MControl* c = GetVisibleCell(row, k); c != nullptr && GetVSpan(*c) <= 1)
                rowRatio[row] = std::max(rowRatio[row], RatioY(*c));

    // Rows without a ratio keep their height and the others divide the rest. Each share is cut
    // from what is still left, so rounding loses no pixel: 100 high, spacing 5, a fixed row of 20
    // and ratios 1 and 2 leave 70, split into 23 and 47.
    if (VerticalFill) {
        int64_t freeHeight = r.GetHeight();
        int counted = 0;
        int64_t ratioSum = 0;
        for (int row = 0; row < rows; ++row) {
            if (rowRatio[row] != 0) {
                ++counted;
                ratioSum += rowRatio[row];
            } else if (Rows[row].Height > 0) {
                ++counted;
                freeHeight -= Rows[row].Height;
            }
        }
        freeHeight -= static_cast<int64_t>(std::max(counted, 1) - 1) * rs;
        for (int row = 0; row < rows; ++row) {
            if (rowRatio[row] == 0)
                continue;
            const int64_t share = Scale(std::max<int64_t>(freeHeight, 0), rowRatio[row], ratioSum);
            Rows[row].Height = static_cast<int>(share);
            freeHeight -= share;
            ratioSum -= rowRatio[row];
        }
    }

    int usedColumns = 0;
    int64_t freeWidth = r.GetWidth();
    int64_t ratioSum = 0;
    for (int k = 0; k < Columns; ++k) {
        usedColumns += used[k] > 0 ? 1 : 0;
        ratioSum += ratio[k];
        if (ratio[k] == 0)
            freeWidth -= fixed[k];
    }
    freeWidth -= static_cast<int64_t>(std::max(usedColumns, 1) - 1) * cs;
    std::vector<int> width(Columns, 0);
    for (int k = 0; k < Columns; ++k) {
        if (ratio[k] > 0) {
            // The fixed width is the lower bound of a ratio column, and later columns share what
            // it leaves. With 90 free, two ratios of 1 and a minimum of 60 in the first, the
            // widths are 60 and 30.
            width[k] = std::max(fixed[k], static_cast<int>(Scale(std::max<int64_t>(freeWidth, 0), ratio[k], ratioSum)));
            freeWidth -= width[k];
            ratioSum -= ratio[k];
        } else {
            width[k] = fixed[k];
        }
    }
    ComputePlasticRows(width);

    // next[k] is the x where the column after k begins, spacing included. Unused columns add no
    // spacing.
    std::vector<int> next(Columns, 0);
    int x = r.left;
    for (int k = 0; k < Columns; ++k) {
        x += width[k] + (used[k] > 0 ? cs : 0);
        next[k] = x;
    }
    int y = r.top;
    for (int row = 0; row < rows; ++row) {
        // A row without height is skipped together with its spacing, and controls that start in it
        // are not placed.
        if (Rows[row].Height <= 0)
            continue;
        for (int k = 0; k < Columns; ++k) {
            MControl* c = GetVisibleCell(row, k);
            if (c == nullptr)
                continue;
            const int s = std::min(GetHSpan(*c), Columns - k);
            const int v = std::min(GetVSpan(*c), rows - row);
            const int left = k == 0 ? r.left : next[k - 1];
            // The right edge steps back over the spacing and one pixel, as it is inclusive. From x
            // = 0 with widths 50 and 70 and a spacing of 4, next is 54 and 128, and a control over
            // both columns runs from 0 to 123.
            c->LayoutItself({left, y, next[k + s - 1] - cs - 1, y - 1 + GetRowSpanHeight(row, v, rs)});
        }
        y += Rows[row].Height + rs;
    }
    // y already includes the spacing after the last row, so the next layout starts clear of the
    // grid.
    return {r.left, y, r.right, r.bottom};
}

void MLayoutGrid::GetSizeOrMinSize(MControl&, MLayoutMeasure& m, SizeComputer& computer)
{
    int rs, cs;
    GetSpacings(rs, cs);
    const int rows = static_cast<int>(Rows.size());
    ComputeRows(&computer);

    std::vector<int> width(Columns, 0), ratio(Columns, 0), used(Columns, 0);
    int counted = 0;
    int smallest = INT_MAX, largest = 0;
    for (int k = 0; k < Columns; ++k) {
        for (int row = 0; row < rows; ++row) {
            MControl* c = GetVisibleCell(row, k);
            if (c == nullptr || Rows[row].PlasticRow != 0)
                continue;
            const int s = std::min(GetHSpan(*c), Columns - k);
            ++counted;
            used[k] = 1;
            smallest = std::min(smallest, s);
            largest = std::max(largest, s);
            if (s > 1)
                continue;
            if (c->HasFlag(F::Plastic)) {
                width[k] = std::max(width[k], PlasticWidth(*c, Rows[row].Height));
            } else {
                width[k] = std::max(width[k], computer.GetW(*c));
                ratio[k] = std::max(ratio[k], RatioX(*c));
            }
        }
    }
    // Without a visible control in a row that is not plastic, the record is left untouched.
    if (counted == 0)
        return;

    // Narrow spans go first, so that wider ones see the widths already reached and add only what
    // is still missing.
    for (int span = std::max(2, smallest); span <= largest; ++span) {
        for (int k = 0; k < Columns; ++k) {
            for (int row = 0; row < rows; ++row) {
                MControl* c = GetVisibleCell(row, k);
                if (c == nullptr || Rows[row].PlasticRow != 0 || std::min(GetHSpan(*c), Columns - k) != span)
                    continue;
                const int need = computer.GetW(*c);
                int sumToRatio = 0;
                int ratioColumn = -1;
                for (int j = k; j < k + span; ++j) {
                    sumToRatio += width[j];
                    if (ratio[j] != 0) {
                        ratioColumn = j;
                        break;
                    }
                }
                if (ratioColumn < 0) {
                    int total = 0;
                    for (int j = k; j < k + span; ++j)
                        total += width[j];
                    if (need <= total)
                        continue;
                    // When the covered columns are all empty there are no widths to share by, so
                    // the first takes the whole need and the control's ratio.
                    if (total == 0) {
                        width[k] = need;
                        ratio[k] = std::max(ratio[k], RatioX(*c));
                        continue;
                    }
                    // The excess is spread in proportion to the present widths, with the last
                    // column taking the rest so that the sum is exact. A need of 100 over widths
                    // 20 and 30 has an excess of 50 and gives 40 and 60.
                    int excess = need - total;
                    int remaining = total;
                    for (int j = k; j < k + span; ++j) {
                        const int own = width[j];
                        const int add = j == k + span - 1 ? excess : static_cast<int>(Scale(excess, own, remaining));
                        width[j] += add;
                        excess -= add;
                        remaining -= own;
                    }
                } else if (need > sumToRatio) {
                    int plain = 0;
                    int sumRatio = 0;
                    for (int j = k; j < k + span; ++j) {
                        if (ratio[j] == 0)
                            plain += width[j];
                        sumRatio += ratio[j];
                    }
                    const int d = need - plain;
                    for (int j = k; j < k + span; ++j)
                        if (ratio[j] > 0)
                            width[j] = std::max(width[j], static_cast<int>(Scale(d, ratio[j], sumRatio)));
                }
            }
        }
    }

    // Ratio columns are widened until their widths stand in the ratios placing will use and none
    // falls below its need. Widths 30 and 40 with ratios 1 and 2 ask for totals of 90 and 60; z is
    // 90 and the widths become 30 and 60.
    int64_t q = 0;
    for (int k = 0; k < Columns; ++k)
        q += ratio[k];
    int64_t z = 0;
    for (int k = 0; k < Columns; ++k)
        if (ratio[k] > 0)
            z = std::max(z, Scale(width[k], q, ratio[k]));
    for (int k = 0; k < Columns; ++k)
        if (ratio[k] > 0)
            width[k] = static_cast<int>(Scale(z, ratio[k], q));
    ComputePlasticRows(width);

    int usedColumns = 0;
    int gridWidth = 0;
    for (int k = 0; k < Columns; ++k) {
        usedColumns += used[k];
        gridWidth += width[k];
    }
    gridWidth += (usedColumns - 1) * cs;
    int gridHeight = 0;
    for (const Row& row : Rows)
        if (row.Height > 0)
            gridHeight += row.Height + rs;
    // The sum keeps one spacing after the last row, as placing does: heights 20 and 30 with a
    // spacing of 5 give 60.
    gridHeight = std::max(0, gridHeight - rs) + rs;

    m.UsedHeight += gridHeight;
    m.InnerHeight -= gridHeight;
    m.GapLeft = m.GapRight = 0;
    // GapTop is the part of that last spacing that goes beyond the inner height asked for. With a
    // grid height of 60 and a spacing of 5, an inner height of 57 gives 3, 0 gives 5 and 80 gives
    // 0. It has to be taken before InnerHeight is clamped to 0.
    m.GapTop = std::max(0, std::min(rs, -m.InnerHeight));
    m.InnerHeight = std::max(0, m.InnerHeight);
    m.InnerWidth = std::max(m.InnerWidth, gridWidth);
}

// A control counts only in a direction where it has a ratio, since only then does its cell take
// free space. For the height VerticalFill is needed too, because rows are stretched only with it.
uint8_t MLayoutGrid::DetectResizability()
{
    uint8_t bits = 0;
    for (MControl* c : Cells) {
        if (c == nullptr || !c->HasFlag(F::Visible))
            continue;
        if (c->LayoutRatio.x > 0)
            bits |= c->DetectResizability() & 1;
        if (VerticalFill && c->LayoutRatio.y > 0)
            bits |= c->DetectResizability() & 2;
    }
    return bits;
}
