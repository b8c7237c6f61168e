#pragma once

// File names made from control identifiers and captions. Private to gui/core.

#include "kernel/MString.h"

namespace MControlFileNames {

/// The text with "/", "\" and control characters made "_", so it names one entry of a folder.
inline MStringT<60> ReplaceUnsafeCharacters(const MStringT<60>& text)
{
    MStringT<60> name;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        name.AppendCharacters(c < 32 || c == 127 || c == u'/' || c == u'\\' ? u'_' : c, 1);
    }
    return name;
}

} // namespace MControlFileNames
