/*
 * Implements a plain base style that measures controls and paints them as rectangles, circles and
 * triangles in the single Shape colour, telling states apart mostly by alpha. Fixed lengths pass
 * through ConvertStandardX and ConvertStandardY, so measuring and painting stay in step only while
 * both use the same helpers. Loading, saving, resources, cloning and fonts throw an MException, so
 * a style that offers them has to override those methods.
 */
#include "gui/core/MStyle.h"

#include "graphics/MDrawer.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MControl.h"
#include "gui/core/MCursor.h"
#include "io/MModule.h"
#include "kernel/MException.h"

#include <algorithm>
#include <cmath>

void MStyle::Load(MStream&)
{
    throw MException("", "Service \"Load style\" is not implemented.", 1);
}

void MStyle::Save(MStream&)
{
    throw MException("", "Service \"Save style\" is not implemented.", 1);
}

void MStyle::SetResourceLibrary(MResourceLibrary&)
{
    throw MException("", "Service \"Style resources\" is not implemented.", 1);
}

MStringT<60> MStyle::GetResourcePath()
{
    return MModule::GetDataPath_Global("MStyles");
}

MStyle* MStyle::Duplicate()
{
    throw MException("", "Service \"Clone style\" is not implemented.", 1);
}

void MStyle::Initialize(MWindowsModule& module)
{
    // Only the address is kept, so the module has to outlive its use by the style.
    Module = &module;
}

MStyle& MStyle::GetStyleForWindow(MControl&)
{
    return *this;
}

namespace {
int Convert(double factor, int length)
{
    // A factor within one percent of 1 counts as unscaled: 200 at 1.005 stays 200 instead of
    // becoming 201.
    if (std::fabs(factor - 1.0) < 0.01)
        return length;
    // At factor 1.5 a length of 9 gives 13.5 and becomes 14, while 3 gives 4.5 and becomes 4.
    return static_cast<int>(std::nearbyint(length * factor)); // default rounding mode: half to even
}
} // namespace

int MStyle::ConvertStandardX(int length) const
{
    return Convert(GetResizeFactor(), length);
}

int MStyle::ConvertStandardY(int length) const
{
    return Convert(GetResizeFactor(), length);
}

void MStyle::SetupControlClientArea(MControl& control, MRectT<int>& controlRect, MRectT<int>& clientRect)
{
    const MVector2DT<int> size = control.GetEffectiveSize();
    // Corners are inclusive: a 100 by 20 control gives (0, 0, 99, 19). The client area is the same
    // rectangle, as this style reserves no border.
    controlRect = {0, 0, size.x - 1, size.y - 1};
    clientRect = controlRect;
}

MVector2DT<int> MStyle::GetCollapsedControlSize(MControl& control)
{
    return control.CollapsedSize;
}

MVector2DT<int> MStyle::ClientAreaSizeToSize(MControl& control, MVector2DT<int> clientSize, char)
{
    // The second argument picks the axis, 0 for width and 1 for height.
    MVector2DT<int> size{GetSizeFromClientSize(control, 0, clientSize.x),
                         GetSizeFromClientSize(control, 1, clientSize.y)};
    if (auto* bar = dynamic_cast<MScrollBar*>(&control)) {
        const int thickness = GetScrollBarSize(*bar);
        // Both sides are raised because the bar's direction is not looked at: at factor 1 a
        // request of 100 by 5 becomes 100 by 12.
        size = {std::max(size.x, thickness), std::max(size.y, thickness)};
    }
    return size;
}

int MStyle::GetClientSizeFromSize(MControl&, char, int size)
{
    // Must stay the inverse of GetSizeFromClientSize; a style with borders has to change both
    // together.
    return size;
}

int MStyle::GetSizeFromClientSize(MControl&, char, int size)
{
    return size;
}

MCursor& MStyle::GetCursor(int value, MControl&, MControlState::Set)
{
    // Built once, on the first call, and shared by all styles, so a change made through the
    // returned reference shows everywhere.
    static MCursor standard[] = {MCursor(0),  MCursor(1),  MCursor(2),  MCursor(3), MCursor(4),  MCursor(5),
                                 MCursor(6),  MCursor(7),  MCursor(8),  MCursor(9), MCursor(10), MCursor(11),
                                 MCursor(12), MCursor(13), MCursor(14), MCursor(15)};
    // Values outside 0 to 15, including MStdCursor::None (-1), fall back to entry 0, the arrow.
    return standard[value >= 0 && value < 16 ? value : 0];
}

MAlphaMask& MStyle::GetIcon(MStdIcon::Enum, MControl*, MControlState::Set)
{
    // Every request gets the same member, so the reference is valid only as long as the style
    // lives.
    return mNoIcon;
}

MBitmap& MStyle::GetBitmap(MStdBitmap::Enum, MControl*, MControlState::Set)
{
    return mNoBitmap;
}

MFont& MStyle::GetFont(MStdFont::Enum, MControl*, MControlState::Set)
{
    throw MException("", "This style has no fonts.", 0);
}

MColor MStyle::GetColor(MStdColor::Enum, MControl*, MControlState::Set)
{
    return MColor(0, 0, 0);
}

MColor MStyle::GetValueButtonColor(MControl& control)
{
    return GetColor(MStdColor::Shape, &control, control.GetControlState());
}

void MStyle::PaintTabSetButton(MControl&, MDrawer& drawer, MRectT<int> rect, char selected)
{
    MColor shape = drawer.GetColor(MStdColor::Shape);
    if (selected != 0) {
        MColor fill = shape;
        // A quarter of the alpha, so 255 becomes 63. The frame is drawn afterwards at full
        // strength and stays clear over the fill.
        fill.Alpha = static_cast<uint8_t>(shape.Alpha / 4);
        drawer.FillRectangle(rect, fill, MColorOp::AlphaBlend);
    }
    drawer.Rectangle(rect, shape, MColorOp::AlphaBlend);
}

void MStyle::PaintMenuBarItem(MControl&, MDrawer& drawer, MRectT<int> rect, char selected, char enabled)
{
    if (selected == 0)
        return;
    MColor fill = drawer.GetColor(MStdColor::Shape);
    // From full alpha, an enabled item is filled at 63 and a disabled one at 31.
    fill.Alpha = static_cast<uint8_t>(fill.Alpha / (enabled != 0 ? 4 : 8));
    drawer.FillRectangle(rect, fill, MColorOp::AlphaBlend);
}

void MStyle::PaintSplitter(MControl&, MDrawer& drawer, MRectT<int> rect, int, char pressed)
{
    MColor shape = drawer.GetColor(MStdColor::Shape);
    if (pressed == 0)
        shape.Alpha = static_cast<uint8_t>(shape.Alpha / 2);
    drawer.FillRectangle(rect, shape, MColorOp::AlphaBlend);
}

void MStyle::PaintControlItem(MControl&, MDrawer& drawer, MRectT<int> rect, uint8_t item, char)
{
    if ((item & 8) == 0) // not selected
        return;
    MColor fill = drawer.GetColor(MStdColor::Shape);
    fill.Alpha = static_cast<uint8_t>(fill.Alpha / 3);
    drawer.FillRectangle(rect, fill, MColorOp::AlphaBlend);
}

void MStyle::PaintControlCheck(MControl&, MDrawer& drawer, MRectT<int> rect, uint8_t item)
{
    // The low two bits hold the check state: 0 leaves the bare frame, 2 fills it at half alpha and
    // other values fill it fully.
    const int check = item & 3;
    const MColor shape = drawer.GetColor(MStdColor::Shape);
    drawer.Rectangle(rect, shape, MColorOp::AlphaBlend);
    if (check == 0)
        return;
    MColor fill = shape;
    if (check == 2)
        fill.Alpha = static_cast<uint8_t>(shape.Alpha / 2);
    drawer.FillRectangle({rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2}, fill,
                         MColorOp::AlphaBlend);
}

void MStyle::PaintTreeControlParentCross(MControl&, MDrawer& drawer, MRectT<int> rect, int, int, char)
{
    drawer.Rectangle(rect, drawer.GetColor(MStdColor::Shape), MColorOp::AlphaBlend);
}

void MStyle::PaintTreeControlLine(MControl&, MDrawer& drawer, MVector2DT<int> a, MVector2DT<int> b)
{
    // FillRectangle gets ordered corners whichever way the line runs: (5, 9) to (5, 2) fills
    // column 5 from row 2 to 9. The points must share a row or a column, or a whole block is
    // filled.
    drawer.FillRectangle({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)},
                         drawer.GetColor(MStdColor::Shape), MColorOp::AlphaBlend);
}

MColor MStyle::GetSelectorColor(MControl& selector)
{
    return GetColor(MStdColor::Shape, &selector, selector.GetControlState());
}

MVector2DT<int> MStyle::GetCheckBoxMarkSize(MCheckBox&)
{
    // The mark itself is 9 wide and the other 3 are the gap after it, each rounded on its own: 12
    // by 9 at factor 1, 14 + 4 = 18 by 14 at 1.5.
    return {ConvertStandardX(9) + ConvertStandardX(3), ConvertStandardY(9)};
}

void MStyle::PaintCheckBoxMark(MCheckBox& box, MDrawer& drawer, MRectT<int> column, int state)
{
    // A state outside 0 to 2 uses the image of state 1. Once an image exists the drawn mark is
    // left out, even if the image has no data.
    if (MContent* image = box.GetImage(state < 0 || state > 2 ? 1 : state)) {
        if (MContentData* data = image->GetData())
            data->Paint(*image, drawer, column, nullptr, 255);
        return;
    }
    MColor colour = drawer.GetColor(MStdColor::Shape);
    if ((box.GetControlState() & MControlState::Enabled) == 0)
        colour.Alpha = static_cast<uint8_t>(colour.Alpha / 2);
    const int size = ConvertStandardX(9);
    // Centres the mark vertically: in a column with rows 0 to 19 and size 9, top is (20 - 9) / 2 =
    // 5 and the frame covers rows 5 to 13.
    const int top = column.top + (column.bottom - column.top + 1 - size) / 2;
    const MRectT<int> frame{column.left, top, column.left + size - 1, top + size - 1};
    // Membership of a group is enough to make the mark round, even without the RadioButton flag.
    if (box.Group != nullptr || (box.CheckFlags & MCheckBox::RadioButton) != 0) {
        const MVector2DT<int> centre{frame.left + (size - 1) / 2, frame.top + (size - 1) / 2};
        const int radius = (size - 1) / 2;
        drawer.Circle(centre, radius, colour, MColorOp::AlphaBlend);
        if (state != 0)
            drawer.FillCircle(centre, state == 1 ? radius - 2 : radius / 3, colour, MColorOp::AlphaBlend);
        return;
    }
    drawer.Rectangle(frame, colour, MColorOp::AlphaBlend);
    if (state == 0)
        return;
    MRectT<int> inside{frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 2};
    if (state != 1) {
        // The third state shows as a bar three rows high: a frame with rows 0 to 8 has its middle
        // at 4, so rows 3 to 5 are filled.
        const int middle = (frame.top + frame.bottom) / 2;
        inside.top = middle - 1;
        inside.bottom = middle + 1;
    }
    drawer.FillRectangle(inside, colour, MColorOp::AlphaBlend);
}

bool MStyle::PaintBackground(MControl& control, MDrawer& drawer)
{
    // The type test spares other controls the cast, and the cast then confirms that the object
    // really is a scroll bar. The result is true either way.
    if (control.ControlType == MControlType::HScrollBar || control.ControlType == MControlType::VScrollBar)
        if (auto* bar = dynamic_cast<MScrollBar*>(&control))
            PaintScrollBar(*bar, drawer);
    return true;
}

// --- Scroll bars ------------------------------------------------------------------------------------

int MStyle::GetScrollBarSize(MScrollBar&)
{
    return ConvertStandardX(12);
}

int MStyle::GetScrollBarArrowLength(MScrollBar& bar)
{
    // As long as the bar is thick, which makes the arrow buttons square.
    return GetScrollBarSize(bar);
}

int MStyle::GetScrollBarMinLocatorLength(MScrollBar& bar)
{
    return bar.IsHorizontal() ? ConvertStandardX(16) : ConvertStandardY(16);
}

void MStyle::ProcessScrollBarMouseEvent(MScrollBar& bar, const MSystemEventParams& params)
{
    // Passes the same arrow length that PaintScrollBar draws with, so clicks land on the arrows as
    // shown; a style that overrides the getter changes both at once.
    bar.DefaultProcessScrollBarMouseEvent(GetScrollBarArrowLength(bar), params);
}

int MStyle::GetScrollBarCursor(MScrollBar& bar, const MVector2DT<int>& point, MCursor** cursor)
{
    return bar.DefaultGetScrollBarCursor(GetScrollBarArrowLength(bar), point, cursor);
}

void MStyle::PaintScrollBar(MScrollBar& bar, MDrawer& drawer)
{
    MColor colour = drawer.GetColor(MStdColor::Shape);
    if (!bar.IsEnabled())
        colour.Alpha = static_cast<uint8_t>(colour.Alpha / 2);
    // Divides the alpha after any halving for a disabled bar: faded(4) gives 63 for an enabled bar
    // and 31 for a disabled one, starting from 255.
    const auto faded = [colour](int divisor) {
        MColor c = colour;
        c.Alpha = static_cast<uint8_t>(c.Alpha / divisor);
        return c;
    };
    const MVector2DT<int> size = bar.GetEffectiveSize();
    const bool horizontal = bar.IsHorizontal();
    const int length = horizontal ? size.x : size.y;
    const int across = horizontal ? size.y : size.x;
    // Rectangles given along and across the bar.
    const auto oriented = [horizontal](int a1, int c1, int a2, int c2) {
        // Swaps the axes for a vertical bar, so the painting below is written once in along and
        // across coordinates.
        return horizontal ? MRectT<int>{a1, c1, a2, c2} : MRectT<int>{c1, a1, c2, a2};
    };
    const auto point = [horizontal](int a, int c) {
        return horizontal ? MVector2DT<int>{a, c} : MVector2DT<int>{c, a};
    };
    drawer.FillRectangle({0, 0, size.x - 1, size.y - 1}, faded(4), MColorOp::AlphaBlend);
    const int arrow = GetScrollBarArrowLength(bar);
    // Has to run before LocatorStart and LocatorEnd are read for the last rectangle, and with the
    // arrow length painted here.
    bar.CalculateLocatorPosition(arrow, GetScrollBarMinLocatorLength(bar));
    // A style whose arrow length is 0 gets no end buttons.
    if (arrow > 0) {
        const int inset = std::max(1, arrow / 4);
        const int middle = (across - 1) / 2;
        for (int end = 0; end < 2; ++end) {
            const int first = end == 0 ? 0 : length - arrow;
            drawer.Rectangle(oriented(first, 0, first + arrow - 1, across - 1), faded(2),
                             MColorOp::AlphaBlend);
            // Each triangle points outwards. With length 100 and arrow 12 the inset is 3: the
            // first has its tip at 3 and base at 8, the second starts at 88 with its tip at 96 and
            // base at 91.
            const int tip = end == 0 ? first + inset : first + arrow - 1 - inset;
            const int base = end == 0 ? first + arrow - 1 - inset : first + inset;
            drawer.FillTriangle(point(tip, middle), point(base, inset), point(base, across - 1 - inset),
                                colour, MColorOp::AlphaBlend);
        }
    }
    // Drawn last and unfaded, so the locator stands out from the track beneath it.
    drawer.FillRectangle(oriented(bar.LocatorStart, 0, bar.LocatorEnd, across - 1), colour,
                         MColorOp::AlphaBlend);
}
