#pragma once

#include "graphics/MBitmap.h"

#include <initializer_list>
#include <sstream>
#include <string>

// Pictures in tests: one channel of a small bitmap as rows of numbers ("." for 0), so a
// failing comparison prints the expected and the actual grid one above the other.
namespace ChannelGrid {

enum Channel
{
    Red,
    Green,
    Blue,
    Alpha
};

inline std::string Cell(int value)
{
    std::string text = value == 0 ? "." : std::to_string(value);
    return std::string(4 - text.size(), ' ') + text;
}

/// The channel of every pixel of the bitmap, one text row per pixel row.
inline std::string Of(const MBitmap& bitmap, Channel channel = Red)
{
    std::string out = "\n";
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            const MColor c = bitmap.GetRow(y)[x];
            const uint8_t bytes[4] = {c.Red, c.Green, c.Blue, c.Alpha};
            out += Cell(bytes[channel]);
        }
        out += '\n';
    }
    return out;
}

/// A grid from rows of whitespace-separated tokens, each printed by cell(token).
template <class CellOf>
std::string TokenRows(std::initializer_list<const char*> rows, CellOf cell)
{
    std::string out = "\n";
    for (const char* row : rows) {
        std::istringstream in(row);
        std::string token;
        while (in >> token)
            out += cell(token);
        out += '\n';
    }
    return out;
}

/// The expected grid from rows of whitespace-separated numbers or ".".
inline std::string Rows(std::initializer_list<const char*> rows)
{
    return TokenRows(rows,
                     [](const std::string& token) { return Cell(token == "." ? 0 : std::stoi(token)); });
}

/// A bitmap of the size with every pixel the colour.
inline MBitmap Filled(int width, int height, MColor colour)
{
    MBitmap bitmap(MVector2DT<int>{width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.GetRow(y)[x] = colour;
    return bitmap;
}

/// A source whose red channel numbers its pixels row by row from 1, alpha as given.
inline MBitmap Numbered(int width, int height, uint8_t alpha = 255)
{
    MBitmap bitmap(MVector2DT<int>{width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.GetRow(y)[x] = MColor(static_cast<uint8_t>(1 + y * width + x), 0, 0, alpha);
    return bitmap;
}

} // namespace ChannelGrid
