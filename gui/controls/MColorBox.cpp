/*
 * Paints a colour swatch and, when there is something to show, the inherited content on top of it.
 * HasVisibleContent decides both whether the content is painted and whether it counts for the
 * minimal size.
 */
#include "gui/controls/MColorBox.h"

#include "graphics/MDrawer.h"

#include <algorithm>

namespace F = MControlFlags;

MColorBox::MColorBox(MControl& parent, const MStringT<60>& id)
    : MControlContent(parent, id, MContent(MStringT<60>(), MSet<char>(24)))
{
    SetFlag(F::TabStop, false);
    SetFlag(F::Inert, true);
    ControlType = MControlType::NoBackground;
}

bool MColorBox::HasVisibleContent()
{
    // The lock covers just this check and is released on return, before the callers go on to the
    // base class.
    const MLockerT<1> locker(ContentLock);
    const MContentData* data = Content.GetData();
    if (data == nullptr)
        return false;
    if (data->ContentFlags.Has(MContentData::HasImage) || data->ContentFlags.Has(MContentData::HasSTML))
        return true;
    return !Content.GetText().IsEmpty();
}

void MColorBox::GetMinimalClientAreaSize(int& width, int& height)
{
    width = height = 1;
    if (HasVisibleContent())
        MControlContent::GetMinimalClientAreaSize(width, height);
}

void MColorBox::Paint(MDrawer& drawer)
{
    SetFlag(F::Inverted | F::SavedInverted, false);
    const MRectT<int> swatch{ControlRect.left + Inset, ControlRect.top + Inset, ControlRect.right - Inset,
                             ControlRect.bottom - Inset};
    const int shape = drawer.GetColor(MStdColor::Shape).Alpha;
    MColor colour = Color;
    // Zero alpha means that no own colour is set, unless ShowsOwnColor says otherwise. The index
    // is clamped to 0..4, so an out-of-range StdColor still picks a standard colour.
    if (Color.Alpha == 0 && ShowsOwnColor == 0)
        colour = drawer.GetColor(static_cast<MStdColor::Enum>(std::clamp(StdColor, 0, 4)));
    // Scales the alpha by Opacity and then by the style's shape alpha. Adding 1 before each shift
    // by 8 keeps full values full: 255, 255 and 255 give 255, while an Opacity of 128 gives 128.
    colour.Alpha = static_cast<uint8_t>(((((colour.Alpha + 1) * Opacity) >> 8) + 1) * shape >> 8);
    if (CornerRadius == 0)
        drawer.FillRectangle(swatch, colour, MColorOp::AlphaBlend);
    else
        drawer.FillRoundRectangle(swatch, CornerRadius, colour, MColorOp::AlphaBlend);
    if (HasVisibleContent())
        MControlContent::Paint(drawer);
}

int MColorBox::GetCursor(MVector2DT<int> position, MCursor** cursor)
{
    if (LinkCursor != 0)
        return MStdCursor::Link;
    return MControlContent::GetCursor(position, cursor);
}
