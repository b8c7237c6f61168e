/*
 * Draws aligned text in two passes, an offset shadow first and the text itself over it, and keeps
 * exceptions from reaching the caller.
 */
#include "graphics/MDrawer.h"

#include "graphics/MFont.h"
#include "kernel/MException.h"

#include <algorithm>

void MDrawer::AlignedTextOut(MFont& font, MRectT<int> rect, const MStringT<60>& text, MSet<char> flags,
                             MColor colour, MColorOp::Enum op)
{
    try {
        if (colour.Alpha == 0 || !font.IsLoaded())
            return;
        // Only text tall enough to read against its shadow gets one.
        const int weight = (colour.Alpha + 1) * GetTextShadowAlpha();
        // A weight below 256 would give a shadow alpha of 0, so that pass is skipped. Alpha 127
        // with a shadow alpha of 100 gives 128 * 100 = 12800, and 12800 / 256 = 50.
        if (font.GetLineHeight() > 10 && weight >= 256) {
            const MColor shadow(
                static_cast<uint8_t>(255 - colour.Red), static_cast<uint8_t>(255 - colour.Green),
                static_cast<uint8_t>(255 - colour.Blue), static_cast<uint8_t>(std::min(255, weight / 256)));
            AlignedTextOutCore(font, {rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1}, text,
                               flags, shadow, op);
        }
        AlignedTextOutCore(font, rect, text, flags, colour, op);
    } catch (const MException&) {
    } catch (...) {
        MReportUnexpectedException("MDrawer::AlignedTextOut");
    }
}
