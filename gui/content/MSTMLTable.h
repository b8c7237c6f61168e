#pragma once

#include "gui/content/MSTMLItem.h"
#include "gui/core/MStdEnums.h"

/// One cell of a table row: a container with an inset, a border and a width rule (pixels, a
/// metric, a percentage share of the rest, or its one-line width with autosize).
class MSTMLTableCell final : public MSTMLContainer
{
public:
    [[nodiscard]] std::unique_ptr<MSTMLItem> Duplicate() const override
    {
        return std::make_unique<MSTMLTableCell>(*this);
    }
    int Prepare(MSTMLState& state, MVector2DT<int> size) override;
    int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
    int ComputeTotallyMinimalWidth(MSTMLState& state) override;
    int ComputeTotallyMinimalHeight(MSTMLState& state) override;
    void Paint(MSTMLState& state, MRectT<int> rect, char invert) override;

    /// "width", "padding", "borderalpha", "border", "valign", "autosize", then the item attributes.
    void ProcessAttributes(MAttributeList& attributes);
    /// Inner margin and border in pixels: the inset on every side.
    int GetInset(MDrawer& drawer) const;

    int32_t ComputedWidth = 0;
    MSTMLSize Width{MSTMLSize::Percent, 0};
    int16_t InnerMargin = 2;
    uint8_t BorderOpacity = 255;
    int16_t Border = 0;
    MVerticalObjectLayout::Enum VAlign = MVerticalObjectLayout::Top;
    uint8_t AutoSize = 0;
};

/// A line of cells sharing the row's width: fixed and autosize cells first, percentage cells
/// share the rest, cells without a width split what percentage is left. Owns its cells.
class MSTMLTableRow final : public MSTMLItem
{
public:
    MSTMLTableRow() = default;
    MSTMLTableRow(const MSTMLTableRow& other);

    [[nodiscard]] std::unique_ptr<MSTMLItem> Duplicate() const override
    {
        return std::make_unique<MSTMLTableRow>(*this);
    }
    int Prepare(MSTMLState& state, MVector2DT<int> size) override;
    int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
    int ComputeTotallyMinimalWidth(MSTMLState& state) override;
    int ComputeTotallyMinimalHeight(MSTMLState& state) override;
    void Paint(MSTMLState& state, MRectT<int> rect, char invert) override;
    bool IsPlastic() const override;

    /// "height", "padding", "borderalpha", "border" and "cellspaces".
    void ProcessAttributes(MAttributeList& attributes);
    /// The width of the cells that do not share by percentage; sets their computed widths and
    /// gives cells without a width their share of the percentage left.
    int GetConstantWidthCellSum(MSTMLState& state);
    /// Inner margin and border in pixels.
    int GetInset(MDrawer& drawer) const;

    std::vector<std::unique_ptr<MSTMLTableCell>> Cells;
    MSTMLSize RowHeight;
    int16_t InnerMargin = 0;
    uint8_t BorderOpacity = 255;
    int16_t Border = 0;
    int16_t CellSpacing = 0;

private:
    /// Sets every percentage cell's computed width to its share of width after the fixed sum.
    void SharePercentages(MSTMLState& state, long long width, int fixedSum);
    /// The spacing between the cells plus the inset on both sides.
    long long GetOverhead(MDrawer& drawer) const;
};
