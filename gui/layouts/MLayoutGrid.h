#pragma once

#include "gui/layouts/MLayout.h"

#include <vector>

/// A table with a fixed number of columns and as many rows as needed, filled row by row from
/// a cursor. Columns without a ratio keep their widest cell; columns with a ratio share the
/// rest. Takes a band at the top of its rectangle and hands the rest below on. A control's
/// LayoutSpan holds its column span (low 16 bits) and row span (high 16 bits). Columns and
/// spans are at least 1, ratios below 0 count as 0.
class MLayoutGrid : public MLayout
{
public:
    /// One row's height and whether every visible single-row cell of it is plastic; both
    /// carry from one pass to the next.
    struct Row
    {
        int Height = 0;
        uint8_t PlasticRow = 0;
    };

    /// A grid of columns columns (at least 1) with one empty row.
    MLayoutGrid(MControl& control, int columns, int unused = 0);

    /// Appends a row of empty cells and moves the cursor to its first column.
    void AddRow();
    /// Leaves the cell at the cursor empty and moves on.
    void OmitOneField();
    /// Puts the control into the cell at the cursor (unregistering the one there) and moves on.
    void Add(MControl& control) override;
    /// Sets the column span (at least 1); with moveCursor, moves on by span - 1 cells.
    void SetHSpan(MControl& control, int span, char moveCursor) override;
    /// Sets the row span (at least 1).
    static void SetVSpan(MControl& control, int span);
    /// The column span of a control (at least 1).
    static int GetHSpan(const MControl& control);
    /// The row span of a control (at least 1).
    static int GetVSpan(const MControl& control);
    /// Unregisters and empties the first cell holding the control.
    void UnregisterControl(MControl& control) override;
    /// The base attributes, then "columns" (emptying the cells) and "verticalfill".
    void LoadDefinition(MXmlItem& item) override;
    /// "hspan" (moving the cursor past the covered cells) and "vspan".
    void LoadControlDefinition(MControl& control, MXmlItem& item) override;
    MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> r) override;
    void GetSizeOrMinSize(MControl& owner, MLayoutMeasure& m, SizeComputer& computer) override;
    uint8_t DetectResizability() override;

    /// The control in a cell; null when empty or out of range.
    MControl* GetCell(int row, int column) const;

    int32_t Columns;
    int32_t CurrentRow = 0;
    int32_t CurrentColumn = 0;
    std::vector<Row> Rows;
    /// Rows × Columns cells, row after row; null is empty; not owned.
    std::vector<MControl*> Cells;
    /// Rows with a vertical ratio share the free height.
    bool VerticalFill = false;

private:
    void MoveCursor();
    void GetSpacings(int& rowSpacing, int& columnSpacing) const;
    MControl* GetVisibleCell(int row, int column) const;
    int GetRowSpanHeight(int row, int span, int rowSpacing) const;
    void ComputeRows(SizeComputer* computer);
    void ComputePlasticRows(const std::vector<int>& widths);
};
