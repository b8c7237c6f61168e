#pragma once

#include "kernel/MVector2DT.h"

#include <algorithm>
#include <vector>

/// A row-major table of cells: an array of rows, each an array of cells, with the column and
/// row counts. Reshaping keeps the cells whose row and column remain; new cells are made by
/// T's default construction.
template <class T>
class MGrid
{
public:
    int GetColumnCount() const { return mColumns; }
    int GetRowCount() const { return static_cast<int>(mRows.size()); }
    /// The cell at column x and row y; both must lie inside.
    T& Get(int x, int y) { return mRows[static_cast<size_t>(y)][static_cast<size_t>(x)]; }
    const T& Get(int x, int y) const { return mRows[static_cast<size_t>(y)][static_cast<size_t>(x)]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < mColumns && y < GetRowCount(); }
    /// Reshapes to size.x columns and size.y rows (negative counts as 0).
    void SetSize(const MVector2DT<int>& size)
    {
        mColumns = std::max(size.x, 0);
        mRows.resize(static_cast<size_t>(std::max(size.y, 0)));
        for (auto& row : mRows)
            row.resize(static_cast<size_t>(mColumns));
    }

private:
    std::vector<std::vector<T>> mRows;
    int mColumns = 0;
};
