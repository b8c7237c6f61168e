#include "gui/core/MCursor.h"

#include "graphics/MBitmap.h"

MCursor::~MCursor()
{
    Clear();
}

void MCursor::Clear()
{
    // Remove frees one slot of the tag each time, which may be another slot of the same tag.
    for (int i = 0; i < 8; ++i)
        while (Attachments.GetSlot(i).tag != MTagSlot::kFree)
            Attachments.Remove(Attachments.GetSlot(i).tag);
    if (MBitmap* picture = Picture) {
        Picture = nullptr;
        delete picture;
    }
}

void MCursor::SetPicture(MBitmap* picture, int16_t hotX, int16_t hotY)
{
    Clear();
    Picture = picture;
    HotSpotX = hotX;
    HotSpotY = hotY;
}
