#pragma once

#include "kernel/MTagSet.h"

#include <cstdint>

class MBitmap;

/// A mouse cursor: one of the standard cursors (MStdCursor), with the picture a style gives it
/// and what the window system builds from that picture. The window system shows it.
class MCursor
{
public:
    explicit MCursor(int32_t standard = 0) : Standard(standard) {}
    /// Clear, then the attachment set.
    virtual ~MCursor();
    MCursor(const MCursor&) = delete;
    MCursor& operator=(const MCursor&) = delete;

    /// Releases every attachment (deleting the owned ones) and the picture.
    void Clear();
    /// Takes the picture (owned, may be null) and its hot spot.
    void SetPicture(MBitmap* picture, int16_t hotX, int16_t hotY);

    /// The standard cursor it stands for.
    int32_t Standard;
    /// Owned; null when the cursor has no picture.
    MBitmap* Picture = nullptr;
    int16_t HotSpotX = 0;
    int16_t HotSpotY = 0;
    /// The native cursor the window system builds (under a tag of its own) and values a style
    /// attaches.
    MTagSet<8> Attachments;
};
