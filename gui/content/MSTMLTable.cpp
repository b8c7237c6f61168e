/*
 * Lays out and paints the cells and rows of a table in styled text. A cell wraps its container's
 * layout in an inset, and a row divides its width among its cells: fixed and autosize cells take
 * theirs first, percentage cells share the rest. Prepare, ComputeMinimalHeight and Paint of a row
 * call GetConstantWidthCellSum and then SharePercentages, because the first settles the fixed
 * widths and open percentages that the second builds on. The result is kept in the cells'
 * ComputedWidth, which measuring and painting both overwrite. Sums run in long long and are
 * clamped back to int.
 */
#include "gui/content/MSTMLTable.h"

#include "graphics/MDrawer.h"
#include "gui/content/detail/STMLAttributes.h"

#include <algorithm>
#include <climits>

namespace {

// Clamping matters because widths up to INT_MAX are passed in for unlimited measuring: INT_MAX
// plus an inset of 4 stays INT_MAX instead of wrapping to a negative width.
int ToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Autosize outranks the width rule, so a cell with both autosize and a percentage counts as fixed.
// GetConstantWidthCellSum tests in the same order; if the two disagreed, a cell would be counted
// twice or not at all.
bool SharesByPercent(const MSTMLTableCell& cell)
{
    return cell.AutoSize == 0 && cell.Width.SizeType == MSTMLSize::Percent;
}

// The row width a cell needs to get width from its percentage: ceil(width * 100 / percent).
long long NeededRowWidth(int width, int percent)
{
    // Rounds up so that the percentage taken back is not short: 50 pixels at 30 percent give 5029
    // / 30 = 167, while 166 would yield just 49. The percentage must be above 0, which both
    // callers test.
    return (static_cast<long long>(width) * 100 + percent - 1) / percent;
}

} // namespace

// Uses the horizontal conversion for both parts, and callers apply the sum to top and bottom as
// well.
int MSTMLTableCell::GetInset(MDrawer& drawer) const
{
    return drawer.ConvertStandardX(InnerMargin) + drawer.ConvertStandardX(Border);
}

// The container works on the size inside the inset and leaves the content height in Height; adding
// the inset makes it the outer height, which Paint later takes apart again.
int MSTMLTableCell::Prepare(MSTMLState& state, MVector2DT<int> size)
{
    const int inset = GetInset(*state.Drawer);
    MSTMLContainer::Prepare(state, {size.x - 2 * inset, size.y - 2 * inset});
    Height = ToInt(static_cast<long long>(Height) + 2 * inset);
    return Height;
}

// Converts outer to inner width and back: with width 100 and inset 3 the container measures at 94,
// and if it uses 60 the caller is told 66.
int MSTMLTableCell::ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth)
{
    const int inset = GetInset(*state.Drawer);
    const int height = MSTMLContainer::ComputeMinimalHeight(
        state, ToInt(static_cast<long long>(width) - 2 * inset), usedWidth);
    usedWidth = ToInt(static_cast<long long>(usedWidth) + 2 * inset);
    return ToInt(static_cast<long long>(height) + 2 * inset);
}

int MSTMLTableCell::ComputeTotallyMinimalWidth(MSTMLState& state)
{
    MDrawer& drawer = *state.Drawer;
    int width = MSTMLContainer::ComputeTotallyMinimalWidth(state);
    // A percentage has no pixel size before the row's width is known, so it sets no minimum here.
    // Other width rules describe the content: one resolving to 50 with inset 2 makes a cell of 54.
    if (Width.SizeType != MSTMLSize::Percent)
        width = std::max(width, Width.Resolve(drawer, 0, false));
    return ToInt(static_cast<long long>(width) + 2 * GetInset(drawer));
}

int MSTMLTableCell::ComputeTotallyMinimalHeight(MSTMLState& state)
{
    return ToInt(static_cast<long long>(MSTMLContainer::ComputeTotallyMinimalHeight(state)) +
                 2 * GetInset(*state.Drawer));
}

void MSTMLTableCell::Paint(MSTMLState& state, MRectT<int> rect, char invert)
{
    MDrawer& drawer = *state.Drawer;
    const int inset = GetInset(drawer);
    const char content = InvertRect(state, rect, invert, drawer.ConvertStandardX(Border), BorderOpacity);
    // Height is the outer height left by Prepare, so Prepare has to run before Paint.
    const int contentHeight = Height - 2 * inset;
    int y = rect.top + inset;
    // Edges are inclusive, hence the added 1 and 2. With top 0, bottom 99, inset 2 and content 20
    // high, Bottom starts at 78 and ends at 97, and Center starts at 40 with 40 rows free on both
    // sides. The max keeps content that is too tall starting at the top inset, so it overflows
    // downwards.
    if (VAlign == MVerticalObjectLayout::Bottom)
        y = std::max(rect.bottom - inset - contentHeight + 1, rect.top + inset);
    else if (VAlign == MVerticalObjectLayout::Center)
        y = std::max((rect.top + rect.bottom - contentHeight + 2) / 2, rect.top + inset);
    PaintItems(state, {rect.left + inset, y, rect.right - inset, rect.bottom - inset}, content);
}

void MSTMLTableCell::ProcessAttributes(MAttributeList& attributes)
{
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        if (STMLAttributes::Is(name, "width")) {
            Width.ParseString(value);
        } else if (STMLAttributes::Is(name, "padding")) {
            InnerMargin = static_cast<int16_t>(STMLAttributes::ToInt(value));
        } else if (STMLAttributes::Is(name, "borderalpha")) {
            // Read as hexadecimal, unlike the other numbers: "80" means 128.
            BorderOpacity = static_cast<uint8_t>(STMLAttributes::ToInt(value, 16));
        } else if (STMLAttributes::Is(name, "border")) {
            Border = static_cast<int16_t>(STMLAttributes::ToInt(value));
        } else if (STMLAttributes::Is(name, "valign")) {
            // A text that ParseString answers with a negative number centres the content, although
            // a cell without the attribute is aligned to the top.
            const int layout = MVerticalObjectLayout::ParseString(value);
            VAlign =
                layout < 0 ? MVerticalObjectLayout::Center : static_cast<MVerticalObjectLayout::Enum>(layout);
        } else if (STMLAttributes::Is(name, "autosize")) {
            AutoSize = STMLAttributes::ToInt(value) != 0;
        }
    });
    MSTMLItem::ProcessAttributes(attributes);
}

MSTMLTableRow::MSTMLTableRow(const MSTMLTableRow& other)
    : MSTMLItem(other), RowHeight(other.RowHeight), InnerMargin(other.InnerMargin),
      BorderOpacity(other.BorderOpacity), Border(other.Border), CellSpacing(other.CellSpacing)
{
    // The cells are held by unique_ptr, so they are cloned one by one in order; Duplicate relies
    // on this.
    Cells.reserve(other.Cells.size());
    for (const auto& cell : other.Cells)
        Cells.push_back(std::make_unique<MSTMLTableCell>(*cell));
}

int MSTMLTableRow::GetInset(MDrawer& drawer) const
{
    return drawer.ConvertStandardX(InnerMargin) + drawer.ConvertStandardX(Border);
}

long long MSTMLTableRow::GetOverhead(MDrawer& drawer) const
{
    // The test for no cells keeps the gap count from becoming -1. Three cells with spacing 4 and
    // inset 5 give 2 * 4 + 10 = 18. CellSpacing is used unconverted here and in Paint, and the two
    // must agree.
    const long long gaps = Cells.empty() ? 0 : static_cast<long long>(Cells.size()) - 1;
    return gaps * CellSpacing + 2LL * GetInset(drawer);
}

int MSTMLTableRow::GetConstantWidthCellSum(MSTMLState& state)
{
    MDrawer& drawer = *state.Drawer;
    long long fixedSum = 0;
    int percentTotal = 0;
    int withoutWidth = 0;
    for (const auto& cell : Cells) {
        const int inset = cell->GetInset(drawer);
        if (cell->AutoSize != 0) {
            int used = 0;
            // Measuring at unlimited width keeps the content from wrapping, so the width used is
            // that of its longest line.
            cell->ComputeMinimalHeight(state, INT_MAX, used);
            cell->ComputedWidth = ToInt(static_cast<long long>(used) + 2 * inset);
            fixedSum += cell->ComputedWidth;
        } else if (cell->Width.SizeType != MSTMLSize::Percent) {
            cell->ComputedWidth =
                ToInt(static_cast<long long>(cell->Width.Resolve(drawer, 0, false)) + 2 * inset);
            fixedSum += cell->ComputedWidth;
        } else {
            percentTotal += cell->Width.Value;
            if (cell->Width.Value == 0)
                ++withoutWidth;
        }
    }
    // Dividing by the cells still open passes the rounding on: with 50 percent left for three
    // cells they get 16, 17 and 17. The shares are stored in the cells' widths, so a later call
    // finds the percentages already given and changes nothing.
    if (withoutWidth > 0) {
        int rest = 100 - percentTotal;
        for (const auto& cell : Cells) {
            if (!SharesByPercent(*cell) || cell->Width.Value != 0 || withoutWidth == 0)
                continue;
            cell->Width.Value = rest / withoutWidth;
            rest -= cell->Width.Value;
            --withoutWidth;
        }
    }
    return ToInt(fixedSum);
}

void MSTMLTableRow::SharePercentages(MSTMLState& state, long long width, int fixedSum)
{
    // Percentages refer to what is left, not to the whole row: width 400, fixed cells 100 and
    // overhead 20 leave 280 to share.
    const long long rest = width - fixedSum - GetOverhead(*state.Drawer);
    for (const auto& cell : Cells) {
        if (SharesByPercent(*cell))
            cell->ComputedWidth = MSTMLShare(cell->Width.Value, rest);
    }
}

int MSTMLTableRow::Prepare(MSTMLState& state, MVector2DT<int> size)
{
    MDrawer& drawer = *state.Drawer;
    SharePercentages(state, size.x, GetConstantWidthCellSum(state));
    const int inset = GetInset(drawer);
    int tallest = 0;
    for (const auto& cell : Cells)
        tallest = std::max(tallest, cell->Prepare(state, {cell->ComputedWidth, size.y - 2 * inset}));
    int height = ToInt(static_cast<long long>(tallest) + 2 * inset);
    // The row's own height can raise the result but not push it below the tallest cell. Pixels and
    // metrics are capped by the space offered: cells of 30 with a height of 50 in a space of 40
    // give 40. Zero pixels means no rule.
    if (RowHeight.SizeType == MSTMLSize::Metric)
        height = std::max(height, std::min(drawer.GetMetrics(RowHeight.MetricIndex), size.y));
    else if (RowHeight.SizeType == MSTMLSize::Pixels && RowHeight.Value != 0)
        height = std::max(height, std::min(drawer.ConvertStandardY(RowHeight.Value), size.y));
    else if (RowHeight.SizeType == MSTMLSize::Percent)
        height = std::max(height, MSTMLShare(RowHeight.Value, size.y));
    Height = height;
    return Height;
}

int MSTMLTableRow::ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth)
{
    MDrawer& drawer = *state.Drawer;
    if (RowHeight.IsFixed()) {
        usedWidth = ComputeTotallyMinimalWidth(state);
        return RowHeight.Resolve(drawer, 0, true);
    }
    long long used = GetOverhead(drawer);
    const int fixedSum = GetConstantWidthCellSum(state);
    SharePercentages(state, width, fixedSum);
    // The percentage cells divide one common rest, so the neediest cell decides and the needs are
    // not added up: 30 pixels at 20 percent need 150, 100 pixels at 50 percent need 200, and the
    // rest must be 200.
    long long largestNeed = 0;
    int tallest = 0;
    for (const auto& cell : Cells) {
        int cellWidth = 0;
        tallest = std::max(tallest, cell->ComputeMinimalHeight(state, cell->ComputedWidth, cellWidth));
        if (!SharesByPercent(*cell))
            used += cell->ComputedWidth;
        else if (cell->Width.Value > 0) // a share of 0 needs nothing
            largestNeed = std::max(largestNeed, NeededRowWidth(cellWidth, cell->Width.Value));
    }
    usedWidth = ToInt(used + largestNeed);
    return ToInt(static_cast<long long>(tallest) + 2 * GetInset(drawer));
}

// Leaves the ComputedWidth of percentage cells untouched, so it does not replace SharePercentages
// before cells are prepared or painted.
int MSTMLTableRow::ComputeTotallyMinimalWidth(MSTMLState& state)
{
    const long long fixedSum = GetConstantWidthCellSum(state);
    long long largestNeed = 0;
    for (const auto& cell : Cells) {
        if (SharesByPercent(*cell) && cell->Width.Value > 0)
            largestNeed = std::max(
                largestNeed, NeededRowWidth(cell->ComputeTotallyMinimalWidth(state), cell->Width.Value));
    }
    return ToInt(fixedSum + largestNeed + GetOverhead(*state.Drawer));
}

int MSTMLTableRow::ComputeTotallyMinimalHeight(MSTMLState& state)
{
    // A fixed height is answered without asking the cells; Prepare still makes the row taller if a
    // cell needs it.
    if (RowHeight.IsFixed())
        return RowHeight.Resolve(*state.Drawer, 0, true);
    int tallest = 0;
    for (const auto& cell : Cells)
        tallest = std::max(tallest, cell->ComputeTotallyMinimalHeight(state));
    return ToInt(static_cast<long long>(tallest) + 2 * GetInset(*state.Drawer));
}

void MSTMLTableRow::Paint(MSTMLState& state, MRectT<int> rect, char invert)
{
    MDrawer& drawer = *state.Drawer;
    const char content = InvertRect(state, rect, invert, drawer.ConvertStandardX(Border), BorderOpacity);
    // Widths are worked out again from the rectangle, since a measuring call at another width may
    // have changed ComputedWidth after Prepare.
    SharePercentages(state, rect.GetWidth(), GetConstantWidthCellSum(state));
    const int inset = GetInset(drawer);
    long long x = rect.left + inset;
    for (const auto& cell : Cells) {
        // Stops long before x could leave the int range in the cast below; the right edge is
        // clamped by ToInt.
        if (x > INT_MAX / 2)
            break;
        // The right edge is inclusive: a cell at 10 with width 20 covers 10 to 29, and with
        // spacing 4 the next starts at 34.
        const long long right = x + cell->ComputedWidth - 1;
        cell->Paint(state, {static_cast<int>(x), rect.top + inset, ToInt(right), rect.bottom - inset},
                    content);
        x += static_cast<long long>(cell->ComputedWidth) + CellSpacing;
    }
}

bool MSTMLTableRow::IsPlastic() const
{
    // One plastic cell is enough; a row without cells is not plastic.
    return std::any_of(Cells.begin(), Cells.end(), [](const auto& cell) { return cell->IsPlastic(); });
}

void MSTMLTableRow::ProcessAttributes(MAttributeList& attributes)
{
    STMLAttributes::ForEach(attributes, [&](const MStringAndHashT<24>& name, const MStringT<60>& value) {
        if (STMLAttributes::Is(name, "height"))
            RowHeight.ParseString(value);
        else if (STMLAttributes::Is(name, "padding"))
            InnerMargin = static_cast<int16_t>(STMLAttributes::ToInt(value));
        else if (STMLAttributes::Is(name, "borderalpha"))
            BorderOpacity = static_cast<uint8_t>(STMLAttributes::ToInt(value, 16));
        else if (STMLAttributes::Is(name, "border"))
            Border = static_cast<int16_t>(STMLAttributes::ToInt(value));
        else if (STMLAttributes::Is(name, "cellspaces"))
            CellSpacing = static_cast<int16_t>(STMLAttributes::ToInt(value));
    });
}
