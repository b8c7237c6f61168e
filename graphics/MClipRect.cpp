/*
 * Swaps a drawer's clip for a scope: construction saves the current clip and calls Set, and
 * destruction restores it only if some Set replaced it.
 */
#include "graphics/MClipRect.h"

#include "graphics/MDrawer.h"

MClipRect::MClipRect(MDrawer& drawer, const MRectT<int>& rect, char intersect)
    : mDrawer(drawer), mSaved(drawer.GetClipRect())
{
    Set(rect, intersect);
}

MClipRect::~MClipRect()
{
    if (mRestore)
        mDrawer.SetClipRect(mSaved);
}

void MClipRect::Set(const MRectT<int>& rect, char intersect)
{
    const MRectT<int> clip = intersect != 0 ? rect.Intersect(mSaved) : rect;
    mEmpty = clip.IsEmpty();
    if (mEmpty)
        return;
    mDrawer.SetClipRect(clip);
    mRestore = true;
}
