#pragma once

#include "kernel/MRectT.h"

class MDrawer;

/// Narrows a drawer's clip rectangle for the life of a scope and puts the old one back. When
/// the requested clip is empty the drawer's clip is left alone and IsEmpty tells the caller to
/// skip its drawing. Borrows the drawer, which must outlive it.
class MClipRect
{
public:
    /// Clips to rect, or with intersect set to rect within the drawer's current clip.
    MClipRect(MDrawer& drawer, const MRectT<int>& rect, char intersect);
    /// Puts the clip saved at construction back when one was set.
    ~MClipRect();
    MClipRect(const MClipRect&) = delete;
    MClipRect& operator=(const MClipRect&) = delete;

    /// As the constructor, intersecting with the clip saved at construction (not the current
    /// one). An empty result only sets the empty flag; a pending restore stays pending.
    void Set(const MRectT<int>& rect, char intersect);
    /// True when the last requested clip was empty: nothing may be drawn.
    bool IsEmpty() const { return mEmpty; }

private:
    MDrawer& mDrawer;
    MRectT<int> mSaved;
    bool mEmpty = false;
    bool mRestore = false;
};
