#pragma once

#include "graphics/MBitmap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Pictures in tests are grids of text, one character per pixel, so a failure prints both the
// expected and the actual picture.

// The bitmap as rows of the legend's characters; a colour missing from the legend prints '?'.
inline std::string BitmapToGrid(const MBitmap& bitmap, const std::map<char, MColor>& legend)
{
    std::string text;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            char mark = '?';
            for (const auto& [key, colour] : legend)
                if (colour == bitmap.GetItem(x, y))
                    mark = key;
            text += mark;
        }
        text += '\n';
    }
    return text;
}

inline std::string JoinRows(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += row + '\n';
    return text;
}

// Paints the grid's pixels with the legend's colours into an RGBA bitmap of the grid's size.
inline MBitmap GridToBitmap(const std::vector<std::string>& rows, const std::map<char, MColor>& legend)
{
    MBitmap bitmap({static_cast<int>(rows[0].size()), static_cast<int>(rows.size())});
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            bitmap.GetRow(y)[x] = legend.at(rows[y][x]);
    return bitmap;
}

inline std::string ColourText(MColor c)
{
    return std::to_string(c.Red) + "," + std::to_string(c.Green) + "," + std::to_string(c.Blue) + "," +
           std::to_string(c.Alpha);
}

// A coverage mask as rows of two-digit hexadecimal bytes separated by spaces.
template <class Mask>
std::string MaskToGrid(const Mask& mask)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int y = 0; y < mask.GetHeight(); ++y) {
        for (int x = 0; x < mask.GetWidth(); ++x) {
            const int v = mask.GetRow(y)[x];
            if (x > 0)
                text += ' ';
            text += kDigits[v >> 4];
            text += kDigits[v & 15];
        }
        text += '\n';
    }
    return text;
}

// Fills a mask from rows of two-digit hexadecimal bytes separated by spaces.
template <class Mask>
void GridToMask(const std::vector<std::string>& rows, Mask& mask)
{
    mask.Create({static_cast<int>((rows[0].size() + 1) / 3), static_cast<int>(rows.size())});
    for (int y = 0; y < mask.GetHeight(); ++y)
        for (int x = 0; x < mask.GetWidth(); ++x)
            mask.GetRow(y)[x] = static_cast<uint8_t>(std::stoi(rows[y].substr(3 * x, 2), nullptr, 16));
}
