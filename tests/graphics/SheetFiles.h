#pragma once

#include "graphics/MBitmap.h"
#include "tests/kernel/TestCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The background of a sheet of bands: hues from left to right at the given saturation, dark to
// light down each band of the given height, and a transparent strip at the right end.
inline MColor SheetBackground(int x, int y, int width, int band, int strip, unsigned char saturation)
{
    if (x >= width - strip)
        return MColor(0, 0, 0, 0);
    MColor c;
    c.SetHSV(static_cast<unsigned char>(x * 255 / width), saturation,
             static_cast<unsigned char>(60 + (y % band) * 190 / band));
    c.Alpha = 255;
    return c;
}

// Writes a sheet a person looks at to $VANTREEL_SHEET_DIR (else the test folder) under the
// name, checks the file with pngcheck and reads it back pixel for pixel.
inline void SaveAndCheckSheet(const MBitmap& sheet, const std::string& name)
{
    const char* keep = std::getenv("VANTREEL_SHEET_DIR");
    const std::string path = (keep != nullptr ? std::string(keep) + "/" : testing::TempDir()) + name;
    sheet.SavePNG(MStringT<60>(path.c_str()));
    const std::string check = RunCommand("pngcheck '" + path + "' 2>&1; echo status $?");
    EXPECT_NE(check.find("OK"), std::string::npos) << check;
    EXPECT_NE(check.find("status 0"), std::string::npos) << check;
    MBitmap back;
    back.LoadPNG(MStringT<60>(path.c_str()));
    ASSERT_EQ(back.GetSize(), sheet.GetSize());
    for (int y = 0; y < sheet.GetHeight(); ++y)
        for (int x = 0; x < sheet.GetWidth(); ++x)
            ASSERT_EQ(back.GetRow(y)[x], sheet.GetRow(y)[x]) << x << "," << y;
}
