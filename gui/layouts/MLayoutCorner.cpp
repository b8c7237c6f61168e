/*
 * Lays out and measures a control's client rectangle in three ways: a frame of corner and edge
 * controls, fixed free margins, and a stack of which one control shows. Placing cuts the taken
 * part off the rectangle and returns the rest for the next layout; measuring books the same part
 * in the MLayoutMeasure record by raising the used size and lowering the inner size still needed.
 * The frame derives its thicknesses in one helper for both paths, so they agree on them.
 * Rectangles include their right and bottom pixels, so a width of L starting at x ends at x + L -
 * 1.
 */
#include "gui/layouts/MLayoutCorner.h"

#include "gui/core/MDefinitionValues.h"
#include "gui/core/MStyle.h"
#include "kernel/MException.h"
#include "kernel/MKeywordResolver.h"
#include "xml/MXmlItem.h"

#include <algorithm>

namespace F = MControlFlags;

// The order must match the Target enum, because LoadControlDefinition casts the index of the name
// found here straight to a Target.
const char* const MLayoutCorner::TargetNames[8] = {"corner0", "corner1", "corner2", "corner3",
                                                   "left",    "top",     "right",   "bottom"};

// Only this layout is appended to the control's Layouts. The four edge layouts are default
// constructed, belong to no control and run only when this class calls them.
MLayoutCorner::MLayoutCorner(MControl& control)
    : MLayout(control)
{}

MLayoutCorner::~MLayoutCorner()
{
    // The base destructor unregisters the corner controls without this class's override.
    for (MControl*& corner : Corners)
        corner = nullptr;
}

void MLayoutCorner::LoadControlDefinition(MControl& control, MXmlItem& item)
{
    static const MKeywordResolver<8, 2, int> TargetResolver(TargetNames);
    const int target = TargetResolver.Get(item.GetExistingAttribute("target").GetString());
    if (target < 0)
        throw MException("", "Invalid target for corner layout.", 0);
    PlaceControl(control, static_cast<Target>(target));
    // PlaceControl resets LayoutSpan of an edge control to 0, so "space" has to be stored after
    // it. Negative values are accepted down to the limit.
    if (target >= LeftEdge && item.HasAttribute("space"))
        control.LayoutSpan =
            MDefinitionInt(item.GetAttribute(), -MDefinitionLimits::Space, MDefinitionLimits::Space);
}

void MLayoutCorner::PlaceControl(MControl& control, Target target)
{
    if (target <= Corner3) {
        // The previous occupant leaves Controls as well as the slot; otherwise it would stay
        // registered here without ever being placed.
        if (Corners[target] != nullptr)
            UnregisterControl(*Corners[target]);
        RegisterControl(control);
        control.LayoutPlacement = MAlignment::Center;
        Corners[target] = &control;
        return;
    }
    MLayoutClient* edges[4] = {&LeftLayout, &TopLayout, &RightLayout, &BottomLayout};
    // An edge control is registered with the edge layout, not with this one, so it never appears
    // in this layout's Controls or Corners.
    edges[target - LeftEdge]->RegisterControl(control);
    control.LayoutSpan = 0;
}

// Clears each slot that holds the control, so that no pointer to a destroyed control stays behind
// for measuring or placing.
void MLayoutCorner::UnregisterControl(MControl& control)
{
    MLayout::UnregisterControl(control);
    for (MControl*& corner : Corners)
        if (corner == &control)
            corner = nullptr;
}

int MLayoutCorner::GetCornerSpacing() const
{
    return GetLayoutSpacing();
}

// A side is as thick as the larger of its edge strip's used size and the minimal sizes of the
// visible corners on it. With a left strip of 40 and a top left corner 60 wide, left becomes 60,
// and the bottom left corner gets 60 too. Opposite edges run side by side, so the inner size takes
// the larger of their needs, not the sum.
void MLayoutCorner::GetBorderSizes(MControl& owner, int& left, int& top, int& right, int& bottom, int& innerWidth,
                                   int& innerHeight)
{
    MLayoutMeasure l, t, r, b;
    LeftLayout.GetMinSize(owner, l);
    TopLayout.GetMinSize(owner, t);
    RightLayout.GetMinSize(owner, r);
    BottomLayout.GetMinSize(owner, b);
    left = l.UsedWidth;
    right = r.UsedWidth;
    top = t.UsedHeight;
    bottom = b.UsedHeight;
    innerHeight = std::max(l.InnerHeight, r.InnerHeight);
    innerWidth = std::max(t.InnerWidth, b.InnerWidth);
    for (int i = 0; i < 4; ++i) {
        MControl* c = Corners[i];
        if (c == nullptr || !c->HasFlag(F::Visible))
            continue;
        int& horizontal = (i == 0 || i == 2) ? left : right;
        int& vertical = i < 2 ? top : bottom;
        horizontal = std::max(horizontal, c->MinimalSize.x);
        vertical = std::max(vertical, c->MinimalSize.y);
    }
}

MRectT<int> MLayoutCorner::ExecuteLayout(MControl& owner, MRectT<int> r)
{
    const int s = GetCornerSpacing();
    int L, T, R, B, innerWidth, innerHeight;
    GetBorderSizes(owner, L, T, R, B, innerWidth, innerHeight);
    bool placed[4] = {};
    // With r from 0 to 199 and R = 30, a right cell runs from 170 to 199, which is 30 pixels.
    const MRectT<int> cells[4] = {{r.left, r.top, r.left + L - 1, r.top + T - 1},
                                  {r.right - R + 1, r.top, r.right, r.top + T - 1},
                                  {r.left, r.bottom - B + 1, r.left + L - 1, r.bottom},
                                  {r.right - R + 1, r.bottom - B + 1, r.right, r.bottom}};
    for (int i = 0; i < 4; ++i) {
        if (Corners[i] != nullptr && Corners[i]->HasFlag(F::Visible)) {
            Corners[i]->LayoutItself(cells[i]);
            placed[i] = true;
        }
    }
    // An edge strip keeps a spacing only at an end where a visible corner was placed; elsewhere it
    // reaches right up to the frame thickness. What the edge layouts return is dropped, since
    // nothing else goes into their strips.
    LeftLayout.ExecuteLayout(owner, {r.left, r.top + T + (placed[0] ? s : 0), r.left + L - 1, r.bottom - B - (placed[2] ? s : 0)});
    TopLayout.ExecuteLayout(owner, {r.left + L + (placed[0] ? s : 0), r.top, r.right - R - (placed[1] ? s : 0), r.top + T - 1});
    RightLayout.ExecuteLayout(owner,
                              {r.right - R + 1, r.top + T + (placed[1] ? s : 0), r.right, r.bottom - B - (placed[3] ? s : 0)});
    BottomLayout.ExecuteLayout(owner,
                               {r.left + L + (placed[2] ? s : 0), r.bottom - B + 1, r.right - R - (placed[3] ? s : 0), r.bottom});
    // A side without thickness takes no spacing, so an empty frame returns r unchanged.
    return {r.left + L + (L > 0 ? s : 0), r.top + T + (T > 0 ? s : 0), r.right - R - (R > 0 ? s : 0),
            r.bottom - B - (B > 0 ? s : 0)};
}

void MLayoutCorner::GetSizeOrMinSize(MControl& owner, MLayoutMeasure& m, SizeComputer&)
{
    const int a = GetCornerSpacing();
    int k[4];
    for (int i = 0; i < 4; ++i)
        k[i] = Corners[i] != nullptr && Corners[i]->HasFlag(F::Visible) ? 1 : 0;
    int L, T, R, B, innerWidth, innerHeight;
    GetBorderSizes(owner, L, T, R, B, innerWidth, innerHeight);
    const int w = L + R + a * std::max(k[0] + k[2], k[1] + k[3]);
    const int h = T + B + a * std::max(k[0] + k[1], k[2] + k[3]);
    m.UsedWidth += w;
    m.UsedHeight += h;
    // The frame covers w of the width asked for so far, and the edges may need more than what
    // remains. With 300 asked for, w = 120 and edges needing 200, the result is max(180, 200) =
    // 200.
    m.InnerWidth = std::max(std::max(0, m.InnerWidth - w), innerWidth);
    m.InnerHeight = std::max(std::max(0, m.InnerHeight - h), innerHeight);
    m.GapLeft = m.GapTop = m.GapRight = m.GapBottom = 0;
}

uint8_t MLayoutCorner::DetectResizability()
{
    // Corner controls do not count; each edge reports as a client layout does.
    return LeftLayout.DetectResizability() | TopLayout.DetectResizability() | RightLayout.DetectResizability() |
           BottomLayout.DetectResizability();
}

// --- Occupy border -----------------------------------------------------------------------------

MLayoutOccupyBorder::MLayoutOccupyBorder(MControl& control, int left, int top, int right, int bottom)
    : MLayout(control)
    , BorderLeft(left)
    , BorderTop(top)
    , BorderRight(right)
    , BorderBottom(bottom)
{}

// A margin whose attribute is absent keeps the value from the constructor.
void MLayoutOccupyBorder::LoadDefinition(MXmlItem& item)
{
    MLayout::LoadDefinition(item);
    if (item.HasAttribute("x1"))
        BorderLeft = MDefinitionInt(item.GetAttribute(), 0, MDefinitionLimits::Border);
    if (item.HasAttribute("y1"))
        BorderTop = MDefinitionInt(item.GetAttribute(), 0, MDefinitionLimits::Border);
    if (item.HasAttribute("x2"))
        BorderRight = MDefinitionInt(item.GetAttribute(), 0, MDefinitionLimits::Border);
    if (item.HasAttribute("y2"))
        BorderBottom = MDefinitionInt(item.GetAttribute(), 0, MDefinitionLimits::Border);
}

MRectT<int> MLayoutOccupyBorder::ExecuteLayout(MControl& owner, MRectT<int> r)
{
    MStyle& style = owner.GetWindowStyle();
    const int l = style.ConvertStandardX(BorderLeft);
    const int t = style.ConvertStandardY(BorderTop);
    const int q = style.ConvertStandardX(BorderRight);
    const int b = style.ConvertStandardY(BorderBottom);
    // Margins larger than the rectangle cannot turn it inside out: with x from 0 to 9 and margins
    // of 8 and 8, left is 8 and right is max(1, 8) = 8, so one column remains.
    return {r.left + l, r.top + t, std::max(r.right - q, r.left + l), std::max(r.bottom - b, r.top + t)};
}

// The top and bottom margins are booked first, then the left and right ones. With converted
// margins of 5 on each side, no spacing and an inner size of 100 by 50, the used size grows by 10
// both ways and 90 by 40 remains.
void MLayoutOccupyBorder::GetSizeOrMinSize(MControl& owner, MLayoutMeasure& m, SizeComputer&)
{
    MStyle& style = owner.GetWindowStyle();
    const int a = GetLayoutSpacing();
    const int hw = style.ConvertStandardX(BorderLeft + BorderRight);
    const int vh = style.ConvertStandardY(BorderTop + BorderBottom);
    m.UsedHeight += vh + a;
    m.InnerHeight = std::max(0, m.InnerHeight - vh - a);
    m.InnerWidth = std::max(m.InnerWidth, hw);
    m.UsedWidth += hw + a;
    m.InnerWidth = std::max(0, m.InnerWidth - hw - a);
    m.InnerHeight = std::max(m.InnerHeight, vh);
    m.GapLeft = m.GapTop = m.GapRight = m.GapBottom = 0;
}

// --- Overlay -------------------------------------------------------------------------------------

MLayoutSwitch::MLayoutSwitch(MControl& control)
    : MLayout(control)
{}

MRectT<int> MLayoutSwitch::ExecuteLayout(MControl&, MRectT<int> r)
{
    for (MControl* c : Controls) {
        if (c->HasFlag(F::Visible)) {
            c->LayoutItself(r);
            // This rectangle has width and height 0, so the layouts that follow get no room beside
            // the visible control. When no control is visible, r passes through whole.
            return {0, 0, -1, -1};
        }
    }
    return r;
}

// Height comes first, because the width of a Plastic control is derived from the common height hh:
// outer height to client height, then client width, then back to outer width. The controls share
// one place, so the inner size is raised to the largest need instead of adding them up. With
// MeasureAll set, showing another control leaves the result the same.
void MLayoutSwitch::GetSizeOrMinSize(MControl&, MLayoutMeasure& m, SizeComputer& computer)
{
    int hh = 0;
    for (MControl* c : Controls)
        if (MeasureAll || c->HasFlag(F::Visible))
            hh = std::max(hh, computer.GetH(*c));
    int ww = 0;
    for (MControl* c : Controls) {
        if (!MeasureAll && !c->HasFlag(F::Visible))
            continue;
        if (c->HasFlag(F::Plastic)) {
            MStyle& style = c->GetWindowStyle();
            ww = std::max(ww, style.GetSizeFromClientSize(*c, 0, c->GetPlasticClientSize(1, style.GetClientSizeFromSize(*c, 1, hh))));
        } else {
            ww = std::max(ww, computer.GetW(*c));
        }
    }
    m.InnerWidth = std::max(m.InnerWidth, ww);
    m.InnerHeight = std::max(m.InnerHeight, hh);
    m.GapLeft = m.GapTop = m.GapRight = m.GapBottom = 0;
}

// Hidden controls count here whatever MeasureAll says.
uint8_t MLayoutSwitch::DetectResizability()
{
    uint8_t bits = 0;
    for (MControl* c : Controls)
        bits |= c->DetectResizability();
    return bits;
}
