#pragma once

#include "graphics/MBitmap.h"
#include "graphics/MBitmap_Blits.h"
#include "graphics/MFont.h"
#include "graphics/MRenderingDrawer.h"

// Text is painted straight from the glyph masks the font caches, placed by the same layout that
// measures it, so drawing and measuring agree to the pixel.
template <class Op>
void MBitmap::AlignedTextOut(MRectT<int> rect, const MStringT<60>& text, MFont& font, MSet<char> flags, Op op)
{
    if (!font.IsLoaded())
        return;
    MRenderingStringSource source(text, &font);
    MRenderingDrawer layout(rect, source, flags);
    MForEachGlyphMask(layout, [&](MRectT<int> target, MAlphaMask& mask) {
        AlphaMask(target, mask, {0, 0}, op);
    });
}
