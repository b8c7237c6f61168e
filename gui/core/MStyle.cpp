#include "gui/core/MStyle.h"

#include "graphics/MDrawer.h"
#include "gui/controls/MCheckBox.h"
#include "gui/core/MControl.h"
#include "gui/core/MCursor.h"
#include "kernel/MException.h"

#include <cmath>

MStyle& MStyle::GetStyleForWindow(MControl&)
{
    return *this;
}

namespace {
int Convert(double factor, int length)
{
    if (std::fabs(factor - 1.0) < 0.01)
        return length;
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
    controlRect = {0, 0, size.x - 1, size.y - 1};
    clientRect = controlRect;
}

MVector2DT<int> MStyle::GetCollapsedControlSize(MControl& control)
{
    return control.CollapsedSize;
}

MVector2DT<int> MStyle::ClientAreaSizeToSize(MControl& control, MVector2DT<int> clientSize, char)
{
    return {GetSizeFromClientSize(control, 0, clientSize.x), GetSizeFromClientSize(control, 1, clientSize.y)};
}

int MStyle::GetClientSizeFromSize(MControl&, char, int size)
{
    return size;
}

int MStyle::GetSizeFromClientSize(MControl&, char, int size)
{
    return size;
}

MCursor& MStyle::GetCursor(int value, MControl&, MControlState::Set)
{
    static MCursor standard[] = {MCursor(0),  MCursor(1),  MCursor(2),  MCursor(3), MCursor(4),  MCursor(5),
                                 MCursor(6),  MCursor(7),  MCursor(8),  MCursor(9), MCursor(10), MCursor(11),
                                 MCursor(12), MCursor(13), MCursor(14), MCursor(15)};
    return standard[value >= 0 && value < 16 ? value : 0];
}

MAlphaMask& MStyle::GetIcon(MStdIcon::Enum, MControl*, MControlState::Set)
{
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
        fill.Alpha = static_cast<uint8_t>(shape.Alpha / 4);
        drawer.FillRectangle(rect, fill, MColorOp::AlphaBlend);
    }
    drawer.Rectangle(rect, shape, MColorOp::AlphaBlend);
}

void MStyle::PaintSplitter(MControl&, MDrawer& drawer, MRectT<int> rect, int, char pressed)
{
    MColor shape = drawer.GetColor(MStdColor::Shape);
    if (pressed == 0)
        shape.Alpha = static_cast<uint8_t>(shape.Alpha / 2);
    drawer.FillRectangle(rect, shape, MColorOp::AlphaBlend);
}

MColor MStyle::GetSelectorColor(MControl& selector)
{
    return GetColor(MStdColor::Shape, &selector, selector.GetControlState());
}

MVector2DT<int> MStyle::GetCheckBoxMarkSize(MCheckBox&)
{
    return {ConvertStandardX(9) + ConvertStandardX(3), ConvertStandardY(9)};
}

void MStyle::PaintCheckBoxMark(MCheckBox& box, MDrawer& drawer, MRectT<int> column, int state)
{
    MColor colour = drawer.GetColor(MStdColor::Shape);
    if ((box.GetControlState() & MControlState::Enabled) == 0)
        colour.Alpha = static_cast<uint8_t>(colour.Alpha / 2);
    const int size = ConvertStandardX(9);
    const int top = column.top + (column.bottom - column.top + 1 - size) / 2;
    const MRectT<int> frame{column.left, top, column.left + size - 1, top + size - 1};
    drawer.Rectangle(frame, colour, MColorOp::AlphaBlend);
    if (state == 0)
        return;
    MRectT<int> inside{frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 2};
    if (state != 1) {
        const int middle = (frame.top + frame.bottom) / 2;
        inside.top = middle - 1;
        inside.bottom = middle + 1;
    }
    drawer.FillRectangle(inside, colour, MColorOp::AlphaBlend);
}
