#pragma once

#include "graphics/MBitmap.h"
#include "graphics/MColorizationSettings.h"
#include "kernel/MString.h"

/// A picture decoded the first time it is asked for: a copy of another on-demand picture, an
/// MIMG block in memory, or an MIMG file, then made free of stray colours under transparent
/// pixels and colourised as set. Borrows its source picture and its data, which must outlive
/// it; owns its bitmap. Tried once: a failed load is not repeated. Used by the painting thread.
class MBitmapOnDemand
{
public:
    /// The MIMG file at path.
    explicit MBitmapOnDemand(const MStringT<60>& path) : mPath(path) {}
    /// The MIMG block of size bytes at data (borrowed).
    MBitmapOnDemand(const void* data, int size) : mData(data), mDataSize(size) {}
    /// A copy of source's picture (borrowed).
    explicit MBitmapOnDemand(MBitmapOnDemand& source) : mSource(&source) {}
    MBitmapOnDemand(const MBitmapOnDemand&) = delete;
    MBitmapOnDemand& operator=(const MBitmapOnDemand&) = delete;

    /// Colourisation applied after loading.
    void SetColorization(const MColorizationSettings& settings) { mColorization = settings; }
    /// Whether FixZeroAlpha runs after loading.
    void SetFixZeroAlpha(bool on) { mFixZeroAlpha = on ? 1 : 0; }

    /// The picture, loaded on the first call (owned by this object). The first call raises
    /// "Error loading image from a copy." / "... from a data storage." / "Error loading image
    /// {0}." (code 0) when loading fails; later calls return the bitmap as that attempt left it.
    MBitmap* GetBitmap();

private:
    char mLoaded = 0;
    MBitmapOnDemand* mSource = nullptr;
    MStringT<60> mPath;
    const void* mData = nullptr;
    int mDataSize = 0;
    MColorizationSettings mColorization;
    char mFixZeroAlpha = 0;
    MBitmap mBitmap;
};
