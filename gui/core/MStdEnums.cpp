/*
 * Holds the name tables behind each enum's ParseString. The position of a name is the value
 * returned, so every table must keep the order of its enum, and the count given to MResolveKeyword
 * must match the array.
 */
#include "gui/core/MStdEnums.h"

#include "kernel/MKeywordResolver.h"

const char* const MStdCursor::Names[16] = {"arrow",   "wait",   "cross",     "ibeam", "link", "no",
                                           "pen",     "eraser", "selection", "move",  "size", "arrowud",
                                           "arrowlr", "hollow", nullptr,     nullptr};

int MStdCursor::ParseString(const MStringT<60>& text)
{
    // The text "ibeam" matches entry 3, which is MStdCursor::IBeam.
    return MResolveKeyword<16, Names>(text);
}

const char* const MHorizontalObjectLayout::Names[3] = {"Left", "Center", "Right"};

int MHorizontalObjectLayout::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<3, Names>(text);
}

const char* const MVerticalObjectLayout::Names[3] = {"Top", "Center", "Bottom"};

int MVerticalObjectLayout::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<3, Names>(text);
}

const char* const MCheckBoxState::Names[3] = {"off", "on", "grayed"};

int MCheckBoxState::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<3, Names>(text);
}
