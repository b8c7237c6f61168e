#pragma once
// Fonts in tests: DejaVu from fonts-dejavu-core, never a font that happens to be installed.
#include "graphics/MFont.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"

#include <gtest/gtest.h>

#include <string>

inline const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
inline const std::string kDejaVuSans = kDejaVuFolder + "/DejaVuSans.ttf";
inline const std::string kDejaVuSansBold = kDejaVuFolder + "/DejaVuSans-Bold.ttf";
inline const std::string kDejaVuMono = kDejaVuFolder + "/DejaVuSansMono.ttf";
inline const std::string kDejaVuSerif = kDejaVuFolder + "/DejaVuSerif.ttf";

/// The font system for the life of a test (one Init and its Close).
struct FontSystemScope
{
    FontSystemScope() { MFont::Init(); }
    ~FontSystemScope() { MFont::Close(); }
    FontSystemScope(const FontSystemScope&) = delete;
    FontSystemScope& operator=(const FontSystemScope&) = delete;
};

/// Loads a font file into a private processor of the font.
inline void LoadFontFile(MFont& font, const std::string& path, double height, bool bold = false,
                         bool italic = false)
{
    MFileStream file(MStringT<60>(path.c_str()), MSet<unsigned char>(MFileMode::Read));
    font.LoadFile(file, bold, italic, height, 0);
}
