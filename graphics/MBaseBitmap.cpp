/*
 * Clipping arithmetic for block transfers and drawing, on rectangles whose right and bottom edges
 * are inclusive, so the last column of a picture is width - 1. It works on sizes and coordinates
 * alone and touches no pixels.
 */
#include "graphics/MBaseBitmap.h"

#include <algorithm>

void MBaseBitmap::SetClipRect(const MRectT<int>& r)
{
    mClip = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, mWidth - 1),
             std::min(r.bottom, mHeight - 1)};
}

bool MBaseBitmap::ClipRectangle(MRectT<int>& r) const
{
    r = r.Intersect(mClip);
    return r.IsEmpty();
}

bool MBaseBitmap::ClipBlockTransfer(MRectT<int>& dest, const MBaseBitmap& source,
                                    MVector2DT<int>& sourceOffset) const
{
    if (dest.IsEmpty())
        return true;
    if (dest.left < mClip.left) {
        sourceOffset.x += mClip.left - dest.left;
        dest.left = mClip.left;
    }
    if (dest.top < mClip.top) {
        sourceOffset.y += mClip.top - dest.top;
        dest.top = mClip.top;
    }
    // A negative offset asks for pixels before the source's first column, so the destination
    // starts later instead: offset -3 with left 0 gives offset 0 and left 3. This follows the clip
    // step, which may already have raised the offset.
    if (sourceOffset.x < 0) {
        dest.left -= sourceOffset.x;
        sourceOffset.x = 0;
    }
    if (sourceOffset.y < 0) {
        dest.top -= sourceOffset.y;
        sourceOffset.y = 0;
    }
    dest.right = std::min(dest.right, mClip.right);
    dest.bottom = std::min(dest.bottom, mClip.bottom);
    // 64-bit: the offsets and sides come from callers and may be near the int range.
    if (int64_t{dest.right} - dest.left + sourceOffset.x >= source.mWidth)
        dest.right = static_cast<int>(int64_t{dest.left} + source.mWidth - sourceOffset.x - 1);
    if (int64_t{dest.bottom} - dest.top + sourceOffset.y >= source.mHeight)
        dest.bottom = static_cast<int>(int64_t{dest.top} + source.mHeight - sourceOffset.y - 1);
    return dest.IsEmpty();
}
