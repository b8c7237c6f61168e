/*
 * Loads lazily and then reads from its own bitmap. A copy takes the source's finished picture,
 * colourised already, and this object's own colourisation goes on top.
 */
#include "graphics/MBitmapOnDemand.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

MBitmap* MBitmapOnDemand::GetBitmap()
{
    if (mLoaded)
        return &mBitmap;
    mLoaded = 1;
    mBitmap.Clear();
    // A source wins over data, and data over the path; the handler tests in the same order, so the
    // message names the input that was tried.
    try {
        if (mSource) {
            MBitmap* original = mSource->GetBitmap();
            mBitmap.Clear();
            mBitmap.Duplicate(*original);
        } else if (mData) {
            mBitmap.LoadMIMG(mData, mDataSize);
        } else {
            mBitmap.LoadMIMG(mPath);
        }
        if (mFixZeroAlpha)
            mBitmap.FixZeroAlpha();
    } catch (const MException&) {
        if (mSource)
            throw MException("", "Error loading image from a copy.", 0);
        if (mData)
            throw MException("", "Error loading image from a data storage.", 0);
        throw MException("", MStringFormatter("Error loading image {0}.").arg(mPath), 0);
    }
    // Outside the try block, so an exception from here would pass through unchanged.
    mBitmap.Colorize(mColorization);
    return &mBitmap;
}
