#pragma once

#include "graphics/MBaseBitmap.h"
#include "graphics/MDrawer.h"

#include <algorithm>

/// An image's size in pixels: standard units become pixels through the drawer, divided by its
/// scale; none is 0 x 0.
inline MVector2DT<int> ImageSizeInPixels(const MBaseBitmap* image, MDrawer& drawer)
{
    if (image == nullptr)
        return {0, 0};
    if ((image->GetFlags() & MBitmapFlags::StandardUnits) == 0)
        return image->GetSize();
    const int scale = std::max<int>(1, image->GetScale());
    return {drawer.ConvertStandardX(image->GetWidth()) / scale,
            drawer.ConvertStandardY(image->GetHeight()) / scale};
}
