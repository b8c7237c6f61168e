/*
 * Paints aligned text through the target bitmap's text template for the chosen operation. A font
 * that is not loaded ends the call before any layout starts.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MBitmap_Text.h"
#include "graphics/detail/DrawGuard.h"

void MDrawerToMBitmap::AlignedTextOutCore(MFont& font, MRectT<int> rect, const MStringT<60>& text,
                                          MSet<char> flags, MColor colour, MColorOp::Enum op)
{
    MBitmap* target = GetDrawableTarget();
    if (target == nullptr || !font.IsLoaded())
        return;
    RunDrawGuarded("MDrawerToMBitmap::AlignedTextOut", [&] {
        MColorOp::Dispatch(op, colour, [&](auto o) { target->AlignedTextOut(rect, text, font, flags, o); });
    });
}
