#include "graphics/MBaseBitmap.h"

#include <algorithm>
#include <cstdint>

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
    // 64-bit throughout: the offsets and sides come from callers and may span the whole int
    // range, so even the first moves overflow 32 bits. A block that is left fits int again.
    int64_t left = dest.left, top = dest.top, right = dest.right, bottom = dest.bottom;
    int64_t x = sourceOffset.x, y = sourceOffset.y;
    if (left < mClip.left) {
        x += mClip.left - left;
        left = mClip.left;
    }
    if (top < mClip.top) {
        y += mClip.top - top;
        top = mClip.top;
    }
    if (x < 0) {
        left -= x;
        x = 0;
    }
    if (y < 0) {
        top -= y;
        y = 0;
    }
    right = std::min<int64_t>(right, mClip.right);
    bottom = std::min<int64_t>(bottom, mClip.bottom);
    if (right - left + x >= source.mWidth)
        right = left + source.mWidth - x - 1;
    if (bottom - top + y >= source.mHeight)
        bottom = top + source.mHeight - y - 1;
    const auto narrow = [](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    dest = {narrow(left), narrow(top), narrow(right), narrow(bottom)};
    sourceOffset = {narrow(x), narrow(y)};
    return right < left || bottom < top;
}
