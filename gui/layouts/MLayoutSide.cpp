/*
 * Lines up a container's visible children along one edge or over its whole rectangle, and measures
 * the space they need. Placing runs in two passes: CalculateLayoutTotalSize adds up fixed lengths
 * and ratios, then AccomplishLayout walks the strip and hands each child its rectangle. Measuring
 * uses the same totals but feeds them to DistributeRatio or GetRatioWidth, which turn ratios back
 * into a length. Rectangles include their right and bottom pixels, so a length n starting at p
 * ends at p + n - 1. The totals count one spacing after every visible child, the last one too, and
 * the code using them takes that extra spacing off again.
 */
#include "gui/layouts/MLayoutSide.h"

#include "gui/core/MDefinitionValues.h"
#include "gui/core/MStyle.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

#include <algorithm>
#include <vector>

namespace F = MControlFlags;
namespace F2 = MControlFlags2;

namespace
{
// Negative ratios count as 0, so ratio sums never reach 0 while a sharing child is left.
int RatioAlong(const MControl& c, bool row)
{
    return std::max(0, row ? c.LayoutRatio.x : c.LayoutRatio.y);
}

bool IsShown(const MControl& c)
{
    return c.HasFlag(F::Visible);
}

// The product is formed in 64 bits because ratio times length can exceed an int. The result rounds
// down, so callers subtract each share from the length and each ratio from the sum before the next
// call: 100 pixels over ratios 1, 1, 1 become 33, then 67 / 2 = 33, then 34, with no pixel lost.
int Share(int length, int ratio, int ratioSum)
{
    if (ratioSum <= 0 || length <= 0)
        return 0;
    return static_cast<int>(static_cast<int64_t>(ratio) * length / ratioSum);
}
} // namespace

// GetAttribute names no attribute and so relies on the HasAttribute call just before it; keep the
// two together. The lower bound is negative, so a child can also pull its successor closer.
// Without "space" the LayoutSpan stays as it was.
void MLayoutSideBase::LoadControlDefinition(MControl& control, MXmlItem& item)
{
    if (item.HasAttribute("space"))
        control.LayoutSpan =
            MDefinitionInt(item.GetAttribute(), -MDefinitionLimits::Space, MDefinitionLimits::Space);
}

MLayoutSideBase::Totals MLayoutSideBase::CalculateLayoutTotalSize(bool row, int across, SizeComputer& computer)
{
    Totals t;
    const int s = GetLayoutSpacing();
    for (MControl* c : Controls) {
        if (!IsShown(*c))
            continue;
        // A plastic child's length follows from its thickness: the outer thickness less both
        // borders becomes a client thickness, the child answers with a client length, and the
        // style turns that back into an outer length. With a thickness of 60 and a border of 5,
        // the style starts from 50.
        if (c->HasFlag(F::Plastic)) {
            MStyle& style = c->GetWindowStyle();
            const int border = row ? c->EffectiveLayoutBorder.y : c->EffectiveLayoutBorder.x;
            const int clientAcross = style.GetClientSizeFromSize(*c, row ? 1 : 0, across - 2 * border);
            const int clientAlong = c->GetPlasticClientSize(row ? 1 : 0, clientAcross);
            const int length = style.GetSizeFromClientSize(*c, row ? 0 : 1, clientAlong);
            (row ? c->Size.x : c->Size.y) = length;
            // The ratio decides which sum gets the length. Placing ignores plasticRatio, since
            // such a child is given a share of the free length instead of this one.
            const int q = RatioAlong(*c, row);
            (q != 0 ? t.plasticRatio : t.plasticFixed) += length;
            t.ratio += q;
        } else {
            int q = RatioAlong(*c, row);
            // A collapsed child in a column counts with its own height and not with its ratio.
            // AccomplishLayout and DistributeRatio make the same exception; if one of them
            // differed, the ratio sum would no longer match the children that share.
            if (!row && c->IsCollapsed())
                q = 0;
            if (q == 0)
                t.fixed += row ? computer.GetW(*c) : computer.GetH(*c);
            else
                t.ratio += q;
        }
        // The spacing is added for the last child as well. Children of 40 and 60 with a spacing of
        // 5 give 110, although they cover only 105.
        t.fixed += s + c->LayoutSpan;
        ++t.count;
    }
    return t;
}

// Places the visible children one after another from p, which is the next free pixel, or with
// Reverse the last free one. The fixed length and ratio sum must come from
// CalculateLayoutTotalSize for the same axis, as freeLength and q are counted down from them child
// by child.
void MLayoutSideBase::AccomplishLayout(bool row, const MRectT<int>& strip, int fixed, int ratioSum)
{
    int visible = 0;
    MControl* only = nullptr;
    bool keepAspect = false;
    for (MControl* c : Controls) {
        if (!IsShown(*c))
            continue;
        ++visible;
        only = c;
        keepAspect = keepAspect || c->HasFlag(F::LayoutSaveRatioX) || c->HasFlag(F::LayoutSaveRatioY);
    }
    if (visible == 0)
        return;
    // A single visible child gets the whole strip; its size, ratio, maximum and LayoutSpan play no
    // part.
    if (visible == 1) {
        only->LayoutItself(strip);
        return;
    }
    const int s = GetLayoutSpacing();
    const int length = row ? strip.GetWidth() : strip.GetHeight();
    // Taking s off fixed removes the spacing counted after the last child: a strip of 200 with a
    // fixed length of 110 and a spacing of 5 leaves 95 to share. When a child keeps its aspect
    // ratio, the fixed lengths are not deducted here; that child's branch subtracts the minimal
    // widths of the children behind it.
    int freeLength = std::max(0, length - (keepAspect ? s : fixed - s));
    int q = std::max(0, ratioSum);
    const int count = Controls.GetCount();
    int p = Reverse ? (row ? strip.right : strip.bottom) : (row ? strip.left : strip.top);
    for (int step = 0; step < count; ++step) {
        const int index = Reverse ? count - 1 - step : step;
        MControl& c = *Controls[index];
        if (!IsShown(c))
            continue;
        int n;
        bool shares = false;
        int ratio = RatioAlong(c, row);
        // Finds the largest width that keeps the proportions of MinimalSize within both the free
        // width and the strip height. Both candidates are scaled by MinimalSize.y so that one
        // division at the end is enough; the check for sizes above 0 protects that division. For a
        // minimal size of 40 x 20, a free width of 100 and a usable height of 60, the candidates
        // are 2000 and 2400, so n is 100.
        if (row && (c.HasFlag(F::LayoutSaveRatioX) || c.HasFlag(F::LayoutSaveRatioY)) && c.MinimalSize.x > 0 &&
            c.MinimalSize.y > 0) {
            int64_t g = freeLength;
            for (int j = index + 1; j < count; ++j)
                g -= Controls[j]->MinimalSize.x;
            const int64_t byFree = g * c.MinimalSize.y;
            const int64_t byHeight =
                static_cast<int64_t>(strip.GetHeight() - 2 * c.EffectiveLayoutBorder.y) * c.MinimalSize.x;
            n = static_cast<int>(std::min(byFree, byHeight) / c.MinimalSize.y);
            // Marks the width as taken from freeLength, so that the children placed later share
            // only what remains.
            shares = true;
        } else if (row && index == 0 && c.HasFlag(F::TakesRest)) {
            // With Reverse the first registered child is placed last, and p is then the last pixel
            // still free. The child takes everything from there to the left edge: with the strip
            // starting at 0 and p at 79 it gets 80 pixels.
            n = p - strip.left + 1;
            shares = c.LayoutRatio.x != 0;
        } else {
            if (!row && c.IsCollapsed())
                ratio = 0;
            if (ratio != 0) {
                shares = true;
                n = Share(freeLength, ratio, q);
                const bool resizable = c.HasFlag2(row ? F2::ResizableX : F2::ResizableY);
                // A child resizable along this axis may grow to its maximal size, any other only
                // to its minimal size. INT_MAX means no limit and must not go through the style's
                // conversion. What a limited child leaves over stays in freeLength for the
                // children after it: of 100 pixels over three equal ratios, a first child limited
                // to 20 leaves 80, so the others get 40 each.
                const int cap = resizable ? (row ? c.MaximalSize.x : c.MaximalSize.y)
                                          : (row ? c.MinimalSize.x : c.MinimalSize.y);
                if (cap != INT_MAX) {
                    MStyle& style = c.GetWindowStyle();
                    n = std::min(n, row ? style.ConvertStandardX(cap) : style.ConvertStandardY(cap));
                }
            } else if (row) {
                n = (c.IsCollapsed() ? std::max(c.Size.x, c.CollapsedSize.x) : c.Size.x) + 2 * c.EffectiveLayoutBorder.x;
            } else {
                n = (c.IsCollapsed() ? c.CollapsedSize.y : c.Size.y) + 2 * c.EffectiveLayoutBorder.y;
            }
        }
        // An n of 0 gives a rectangle whose end lies one pixel before its start, which is how an
        // empty length looks with inclusive edges.
        n = std::max(0, n);
        MRectT<int> rect = strip;
        const int from = Reverse ? p - n + 1 : p;
        const int to = Reverse ? p : p + n - 1;
        if (row) {
            rect.left = from;
            rect.right = to;
        } else {
            rect.top = from;
            rect.bottom = to;
        }
        // Length and ratio are reduced together, which keeps the remaining shares in proportion
        // and lets the last sharing child absorb the rounding.
        if (shares) {
            freeLength = std::max(0, freeLength - n);
            q = std::max(0, q - ratio);
        }
        c.LayoutItself(rect);
        // LayoutSpan comes on top of the normal spacing, just as in the totals. With Reverse the
        // gap lies to the left of the child or above it.
        const int advance = n + s + c.LayoutSpan;
        p += Reverse ? -advance : advance;
    }
}

// Scales each sharing child's length up to the strip that would give it that length, and keeps the
// largest. Lengths 50 and 60 with ratios 1 and 3 need 4 * 50 / 1 = 200 and 4 * 60 / 3 = 80, so 200
// wins and the shares become 50 and 150. The fixed total is added and its surplus spacing removed.
// Plastic children are left out, though their ratios are part of ratioSum.
int MLayoutSideBase::DistributeRatio(bool row, int fixedTotal, int ratioSum, SizeComputer& computer)
{
    const int d = Controls.GetCount() > 0 ? GetLayoutSpacing() : 0;
    int64_t e = 0;
    if (ratioSum >= 1) {
        for (MControl* c : Controls) {
            const int ratio = RatioAlong(*c, row);
            if (!IsShown(*c) || c->HasFlag(F::Plastic) || ratio <= 0 || (!row && c->IsCollapsed()))
                continue;
            const int length = row ? computer.GetW(*c) : computer.GetH(*c);
            e = std::max(e, static_cast<int64_t>(ratioSum) * length / ratio);
        }
    }
    return static_cast<int>(std::max<int64_t>(0, e + fixedTotal - d));
}

// Starting at -1 lets callers tell "nothing visible" from visible children that are all 0 thick.
int MLayoutSideBase::GetThickness(bool widths, SizeComputer& computer) const
{
    int t = -1;
    for (MControl* c : Controls)
        if (IsShown(*c))
            t = std::max(t, widths ? computer.GetW(*c) : computer.GetH(*c));
    return t;
}

// Does the same scaling as DistributeRatio for widths, but adds no fixed length and removes no
// spacing; its callers do both.
int MLayoutSideBase::GetRatioWidth(int ratioSum, SizeComputer& computer) const
{
    if (ratioSum < 1)
        return 0;
    int64_t m = 0;
    for (MControl* c : Controls) {
        const int ratio = RatioAlong(*c, true);
        if (!IsShown(*c) || c->HasFlag(F::Plastic) || ratio <= 0)
            continue;
        m = std::max(m, static_cast<int64_t>(ratioSum) * computer.GetW(*c) / ratio);
    }
    return static_cast<int>(m);
}

// --- Side layouts ---------------------------------------------------------------------------------

MLayoutSide::MLayoutSide(MControl& control, MSide::Enum side)
    : MLayoutSideBase(control)
    , Side(side)
{}

MLayoutSide::MLayoutSide(MSide::Enum side)
    : Side(side)
{}

// Side is a public integer, so it is checked before each use that depends on its value. After this
// check the default case of the switch in ExecuteLayout can only mean Bottom.
void MLayoutSide::CheckSide() const
{
    if (Side < MSide::Left || Side > MSide::Bottom)
        throw MException("", "Invalid side-layout direction.", 0);
}

// When a plastic child stands alone, the strip's thickness depends on the strip's length, the
// reverse of the usual case. The thickness is worked out from the length and stored in
// MinimalSize, so this has to run before GetThickness measures the child. In all other cases
// nothing changes.
void MLayoutSide::SetSinglePlasticThickness(int length)
{
    if (Controls.GetCount() != 1 || !IsShown(*Controls[0]) || !Controls[0]->HasFlag(F::Plastic))
        return;
    MControl& c = *Controls[0];
    MStyle& style = c.GetWindowStyle();
    if (Side == MSide::Left || Side == MSide::Right) {
        const int width = c.GetPlasticClientSize(1, style.GetClientSizeFromSize(c, 1, length));
        c.MinimalSize.x = style.GetSizeFromClientSize(c, 0, width);
    } else {
        const int height = c.GetPlasticClientSize(0, style.GetClientSizeFromSize(c, 0, length));
        c.MinimalSize.y = style.GetSizeFromClientSize(c, 1, height);
    }
}

MRectT<int> MLayoutSide::ExecuteLayout(MControl&, MRectT<int> r)
{
    CheckSide();
    if (Controls.GetCount() == 0)
        return r;
    const bool column = Side == MSide::Left || Side == MSide::Right;
    SetSinglePlasticThickness(column ? r.GetHeight() : r.GetWidth());
    CurrentSizeComputer computer;
    const int t = GetThickness(column, computer);
    if (t < 0)
        return r;
    // Runs before the test for a thickness of 0 because it also stores the lengths of plastic
    // children in their Size. With a thickness of 0 no child is placed and the rectangle passes on
    // whole.
    const Totals totals = CalculateLayoutTotalSize(!column, t, computer);
    if (t < 1)
        return r;
    const int s = GetLayoutSpacing();
    const int fixed = totals.fixed + totals.plasticFixed;
    // Each case cuts t pixels off its edge and leaves the spacing between strip and rest. For Left
    // with a rectangle from 0 to 199, a thickness of 50 and a spacing of 4, the strip covers 0 to
    // 49 and the rest starts at 54.
    switch (Side) {
    case MSide::Left:
        AccomplishLayout(false, {r.left, r.top, r.left + t - 1, r.bottom}, fixed, totals.ratio);
        return {r.left + t + s, r.top, r.right, r.bottom};
    case MSide::Right:
        AccomplishLayout(false, {r.right - t + 1, r.top, r.right, r.bottom}, fixed, totals.ratio);
        return {r.left, r.top, r.right - t - s, r.bottom};
    case MSide::Top:
        AccomplishLayout(true, {r.left, r.top, r.right, r.top + t - 1}, fixed, totals.ratio);
        return {r.left, r.top + t + s, r.right, r.bottom};
    default:
        AccomplishLayout(true, {r.left, r.bottom - t + 1, r.right, r.bottom}, fixed, totals.ratio);
        return {r.left, r.top, r.right, r.bottom - t - s};
    }
}

// The owner's minimal client size stands in for the strip length here, as no rectangle exists yet
// while measuring.
void MLayoutSide::GetMinSize(MControl& owner, MLayoutMeasure& m)
{
    if (Controls.GetCount() == 1 && IsShown(*Controls[0]) && Controls[0]->HasFlag(F::Plastic)) {
        MStyle& style = owner.GetWindowStyle();
        const bool column = Side == MSide::Left || Side == MSide::Right;
        SetSinglePlasticThickness(column ? style.ConvertStandardY(owner.MinClientSize.y)
                                         : style.ConvertStandardX(owner.MinClientSize.x));
    }
    MinimalSizeComputer computer;
    GetSizeOrMinSize(owner, m, computer);
}

void MLayoutSide::GetSizeOrMinSize(MControl&, MLayoutMeasure& m, SizeComputer& computer)
{
    CheckSide();
    if (Controls.GetCount() == 0)
        return;
    const bool column = Side == MSide::Left || Side == MSide::Right;
    const int t = GetThickness(column, computer);
    if (t < 1)
        return;
    const int s = GetLayoutSpacing();
    const Totals totals = CalculateLayoutTotalSize(!column, t, computer);
    if (column) {
        const int needed = DistributeRatio(false, totals.fixed + totals.plasticFixed, totals.ratio, computer);
        m.UsedWidth += t + s;
        // The gap is read from the negative remainder, so it must be computed before InnerWidth is
        // raised to 0. With a spacing of 4 and a thickness of 50, an inner width of 50 leaves -4
        // and a gap of 4, 52 leaves -2 and a gap of 2, and 100 leaves no gap.
        m.InnerWidth -= t + s;
        (Side == MSide::Left ? m.GapLeft : m.GapRight) = std::max(0, std::min(s, -m.InnerWidth));
        m.GapTop = m.GapBottom = 0;
        m.InnerWidth = std::max(0, m.InnerWidth);
        m.InnerHeight = std::max(m.InnerHeight, needed);
    } else {
        const int needed = totals.fixed + totals.plasticFixed + GetRatioWidth(totals.ratio, computer) - s;
        m.UsedHeight += t + s;
        m.InnerHeight -= t + s;
        (Side == MSide::Top ? m.GapTop : m.GapBottom) = std::max(0, std::min(s, -m.InnerHeight));
        m.GapLeft = m.GapRight = 0;
        m.InnerHeight = std::max(0, m.InnerHeight);
        m.InnerWidth = std::max({0, m.InnerWidth, needed});
    }
}

// Bit 1 stands for the width and bit 2 for the height. A strip can report only the direction it
// runs in, and one visible child that has a ratio there and is itself resizable settles it.
uint8_t MLayoutSide::DetectResizability()
{
    const bool column = Side == MSide::Left || Side == MSide::Right;
    for (MControl* c : Controls) {
        if (!IsShown(*c))
            continue;
        if (!column && c->LayoutRatio.x > 0 && (c->DetectResizability() & 1))
            return 1;
        if (column && c->LayoutRatio.y > 0 && (c->DetectResizability() & 2))
            return 2;
    }
    return 0;
}

// --- Wrapping top row ---------------------------------------------------------------------------------

MRectT<int> MLayoutTopWrapping::ExecuteLayout(MControl& owner, MRectT<int> r)
{
    // Lines are cut by the smallest widths: the widths an earlier, wider layout gave the sharing
    // children would wrap the same width differently.
    MinimalSizeComputer computer;
    const int s = GetLayoutSpacing();
    const int width = r.GetWidth();
    std::vector<std::vector<MControl*>> lines(1);
    int used = 0;
    for (MControl* c : Controls) {
        if (!IsShown(*c))
            continue;
        const int w = computer.GetW(*c) + c->LayoutSpan;
        // The test for an empty line gives a child wider than the whole width a line of its own
        // instead of starting empty lines forever. The spacing after the candidate is not counted:
        // at a width of 100 with a spacing of 4, children of 40, 40 and 40 reach 84 and then 128,
        // so the third one wraps.
        if (!lines.back().empty() && used + w > width) {
            lines.emplace_back();
            used = 0;
        }
        lines.back().push_back(c);
        used += w + s;
    }
    if (lines.size() == 1)
        return MLayoutSide::ExecuteLayout(owner, r);

    int top = r.top;
    for (const std::vector<MControl*>& line : lines) {
        int height = 0;
        int taken = 0;
        int ratioSum = 0;
        for (MControl* c : line) {
            height = std::max(height, computer.GetH(*c));
            taken += computer.GetW(*c) + c->LayoutSpan;
            ratioSum += RatioAlong(*c, true);
        }
        // Unlike the totals of the base class, this counts spacings only between the children of
        // the line. A line is never empty here, because more than one line exists only after a
        // child has wrapped.
        taken += s * static_cast<int>(line.size() - 1);
        // What the line leaves goes to its sharing children, as in one row.
        int extra = std::max(0, width - taken);
        int x = r.left;
        for (MControl* c : line) {
            const int ratio = RatioAlong(*c, true);
            const int share = Share(extra, ratio, ratioSum);
            extra -= share;
            ratioSum -= ratio;
            const int n = computer.GetW(*c) + share;
            c->LayoutItself({x, top, x + n - 1, top + height - 1});
            x += n + s + c->LayoutSpan;
        }
        top += height + s;
    }
    return {r.left, top, r.right, r.bottom};
}

// --- Client layouts ----------------------------------------------------------------------------------

MLayoutClient::MLayoutClient(MControl& control, bool vertical)
    : MLayoutSideBase(control)
    , Vertical(vertical ? 1 : 0)
{}

MLayoutClient::MLayoutClient(bool vertical)
    : Vertical(vertical ? 1 : 0)
{}

// Always returns a rectangle of width and height 0, even without visible children, so a layout
// running afterwards finds no room.
MRectT<int> MLayoutClient::ExecuteLayout(MControl&, MRectT<int> r)
{
    if (Controls.GetCount() > 0) {
        CurrentSizeComputer computer;
        const bool row = Vertical == 0;
        const Totals totals = CalculateLayoutTotalSize(row, row ? r.GetHeight() : r.GetWidth(), computer);
        if (totals.count > 0)
            AccomplishLayout(row, r, totals.fixed + totals.plasticFixed, totals.ratio);
    }
    return {0, 0, -1, -1};
}

// Without controls the measure stays untouched, gaps included. With controls the gaps are cleared
// even if none is visible, since nothing follows a client layout. Unlike placing, measuring counts
// the lengths of plastic children with a ratio.
void MLayoutClient::GetSizeOrMinSize(MControl&, MLayoutMeasure& m, SizeComputer& computer)
{
    if (Controls.GetCount() == 0)
        return;
    const int s = GetLayoutSpacing();
    if (Vertical == 0) {
        const int g = GetThickness(false, computer);
        if (g >= 0) {
            const Totals t = CalculateLayoutTotalSize(true, g, computer);
            const int total = t.plasticRatio + t.fixed + t.plasticFixed;
            m.UsedHeight += g + s;
            m.InnerHeight = std::max(0, m.InnerHeight - g - s);
            m.InnerWidth = std::max({0, m.InnerWidth, total + GetRatioWidth(t.ratio, computer) - s});
        }
    } else {
        const int g = GetThickness(true, computer);
        if (g >= 0) {
            const Totals t = CalculateLayoutTotalSize(false, g, computer);
            m.UsedWidth += g + s;
            m.InnerWidth = std::max(0, m.InnerWidth - g - s);
            m.InnerHeight =
                std::max(m.InnerHeight, DistributeRatio(false, t.plasticRatio + t.fixed + t.plasticFixed, t.ratio, computer));
        }
    }
    m.GapLeft = m.GapTop = m.GapRight = m.GapBottom = 0;
}

// Both directions can be reported at once, each by a different child, whichever way the layout
// runs.
uint8_t MLayoutClient::DetectResizability()
{
    uint8_t bits = 0;
    for (MControl* c : Controls) {
        if (!IsShown(*c))
            continue;
        if (c->LayoutRatio.x > 0)
            bits |= c->DetectResizability() & 1;
        if (c->LayoutRatio.y > 0)
            bits |= c->DetectResizability() & 2;
    }
    return bits;
}
