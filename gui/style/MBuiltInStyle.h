#pragma once

#include <cstdint>

/// The built-in style library and the pictures compiled into the program, written at build time
/// by tools/style/make_builtin_style.cpp.
struct MBuiltInStyle
{
    /// One zlib stream of a picture.
    struct Picture
    {
        int32_t Size;
        const unsigned char* Data;
    };
    /// A cursor picture (a zlib stream of a 64 x 64 32-bit TGA at double density) and its hot spot.
    struct Cursor
    {
        int32_t HotX;
        int32_t HotY;
        int32_t Size;
        const unsigned char* Data;
    };

    /// The embedded resource block: root "solution" with the items "mstyle" (the style library)
    /// and "notices" (the licences of the fonts and icons it carries).
    static const unsigned char* const Block;
    static const int32_t BlockSize;
    /// The standard icons as "MASK" streams, in MStdIcon order: 26 x 26 and 13 x 13 pixels.
    static const Picture Icons26[138];
    static const Picture Icons13[138];
    /// The 16 standard cursors in MStdCursor order.
    static const Cursor CursorBuffers[16];

    /// Makes the block the process's embedded resources (MModuleResourceBuffer) unless the
    /// program embeds a block of its own.
    static void Embed();
};
