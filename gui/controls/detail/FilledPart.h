#pragma once

#include "graphics/MClipRect.h"
#include "graphics/MDrawer.h"
#include "gui/core/MControl.h"
#include "gui/core/MStyle.h"

namespace MGuiDetail {

/// Runs paint (a control's text) once clipped to the part of the control its value fills, the
/// control inverted as a text over that part is, and once clipped to the rest; once as it stands
/// when the style fills no part in view or the fill turns texts as the rest does. The drawer's
/// clip and the control's inversion come back.
template <class Paint>
void PaintOverFilledPart(MControl& control, MDrawer& drawer, Paint paint)
{
    char fillInverted = 0;
    const MRectT<int> fill = control.GetWindowStyle().GetValueFill(control, fillInverted);
    const MRectT<int> clip = drawer.GetClipRect();
    if (fill.Intersect(clip).IsEmpty() || (fillInverted != 0) == control.HasFlag(MControlFlags::Inverted)) {
        paint();
        return;
    }
    struct Inversion
    {
        MControl& Control;
        const bool Saved = Control.HasFlag(MControlFlags::Inverted);
        ~Inversion() { Control.SetFlag(MControlFlags::Inverted, Saved); }
    } inversion{control};
    MClipRect part(drawer, fill, 1);
    control.SetFlag(MControlFlags::Inverted, fillInverted != 0);
    paint();
    control.SetFlag(MControlFlags::Inverted, inversion.Saved);
    for (const MRectT<int>& rest : {MRectT<int>{clip.left, clip.top, fill.left - 1, clip.bottom},
                                    MRectT<int>{fill.right + 1, clip.top, clip.right, clip.bottom},
                                    MRectT<int>{fill.left, clip.top, fill.right, fill.top - 1},
                                    MRectT<int>{fill.left, fill.bottom + 1, fill.right, clip.bottom}}) {
        part.Set(rest, 1);
        if (!part.IsEmpty())
            paint();
    }
}

} // namespace MGuiDetail
