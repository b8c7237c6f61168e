#pragma once

#include "gui/controls/MPanel.h"
#include "kernel/MGrid.h"
#include "kernel/MTagSet.h"
#include "kernel/MTypeStorage.h"

#include <vector>

/// A container that arranges its children in a grid of columns and rows separated by bars the
/// user drags to move space between two neighbours. Sizes are pixels after a layout and act as
/// weights before it, so they survive resizes as proportions; they are kept in the window
/// state. GUI thread only.
class MSplitter : public MPanel
{
public:
    /// One cell: the minimal size of its control (with its layout border), and the control.
    struct Cell
    {
        MVector2DT<int> MinimalSize;
        uint8_t Flag = 1;
        /// A child of the splitter; null for an empty cell.
        MControl* Control = nullptr;
    };
    /// One column or row.
    struct RowCol
    {
        /// Width or height in pixels, or a weight before the first layout.
        MTypeStorage<double, double> Size;
        /// The size when the last drag ended.
        MTypeStorage<double, double> CommittedSize;
        int32_t MinimumSize = 1;
        /// A fixed entry takes exactly its minimum size.
        char Resizable = 1;
    };

    /// Control type "panel" with background, "nobackground" without.
    MSplitter(MControl& parent, const MStringT<60>& name, char background);
    /// Stops listening to the cells' controls before they go with the children.
    ~MSplitter() override;

    /// count.x columns and count.y rows (negative counts as none). Cells that remain keep their
    /// control, new ones are empty; new columns and rows have size 0. An initialised window is
    /// laid out again.
    void SetCount(const MVector2DT<int>& count);
    /// Puts control (or null) into column cell.x, row cell.y; an unset column or row takes the
    /// control's layout ratio as its weight. A cell outside the grid is ignored. No layout.
    void SetCell(const MVector2DT<int>& cell, MControl* control);
    /// The control of a cell; null when empty or outside.
    MControl* GetCell(const MVector2DT<int>& cell) const;
    int GetColumnCount() const { return static_cast<int>(Columns.size()); }
    int GetRowCount() const { return static_cast<int>(Rows.size()); }

    /// Cells, columns and rows take their minimal sizes from the controls.
    void ComputeMinimalSizes();
    /// Shares space among the entries of one axis (see the source for the rules).
    static void DistributeSpace(int space, std::vector<RowCol>& list);
    /// The column bar and row bar under (x, y) (control coordinates), -1 for none; with
    /// remember the offsets into the bars are kept for a drag.
    void GetSplitterIndices(int x, int y, int& column, int& row, char remember);
    /// Width of a column bar, height of a row bar (the style's bar plus the margins).
    int GetColumnBarWidth();
    int GetRowBarHeight();
    /// Where column bar i (row bar i) starts, in control coordinates.
    int GetColumnBarStart(int i) const;
    int GetRowBarStart(int i) const;

    void LoadDefinition(MXmlItem& item) override;
    void GetMinimalClientAreaSize(int& width, int& height) override;
    uint8_t DetectResizability() override;
    void InitializeControl() override;
    void Paint(MDrawer& drawer) override;
    bool HasHelpInfo() override { return true; }
    int Event(const MSystemEventParams& params) override;
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    bool SaveState(MXmlItem& state) override;
    void LoadState(MXmlItem& state) override;

    MGrid<Cell> Grid;
    MTagSet<8> TagSet;
    std::vector<RowCol> Rows;
    std::vector<RowCol> Columns;
    int32_t DraggedColumn = -1;
    int32_t DraggedRow = -1;
    int32_t DragOffsetX = 0;
    int32_t DragOffsetY = 0;
    int32_t BarMargin = 2;

private:
    /// A cell's control went: its cells become empty.
    void OnCellControlDestroyed(MOnNotifyParams& params);
    void Relayout();
    static void Drag(std::vector<RowCol>& list, int index, int target);
};
