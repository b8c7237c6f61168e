#pragma once

#include "kernel/MLock.h"
#include "kernel/MString.h"

// Serialises the creation and closing of faces on the one FreeType library.
MLock& MFontLibraryLock();
// A name FreeType gives (family or style): UTF-8, and when it is not, one byte per character.
MStringT<60> MFontTextFromFreeType(const char* text);
// True for a style name that only restates the style flags ("Regular", "Bold Italic", "Book"...).
bool MFontStyleNameIsPlain(const MStringT<60>& style);
