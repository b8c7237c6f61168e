/*
 * Compares MBitmap's PNG reading and writing with outside tools: stored ImageMagick pixels for
 * loading, pngcheck and a fresh ImageMagick decode for saving. It also pins down which files stay
 * palettised, what their palettes hold, and which exception damaged input raises. The saving test
 * writes into the image folder and runs /usr/bin/convert and pngcheck, so both must be installed.
 */
#include "graphics/MBitmap.h"

#include "io/MMemoryStream.h"
#include "tests/graphics/ImageFiles.h"
#include "tests/graphics/PixelGrid.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <zlib.h>

namespace {

std::string ImageMagickRGBA(const std::string& path)
{
    // The rgba: output has no header, just four bytes a pixel, so it can be compared with a bitmap
    // directly.
    return RunCommand("/usr/bin/convert '" + path + "' -depth 8 rgba:-");
}

MBitmap LoadPNGBytes(const std::string& bytes)
{
    ChunkedStream stream(bytes, 1000);
    MBitmap bitmap;
    bitmap.LoadPNG(stream);
    return bitmap;
}

} // namespace

TEST(MBitmapPNG, DecodesWhatImageMagickDecodes)
{
    struct Case
    {
        const char* file;
        bool palettised;
        int tolerance; // 16-bit samples may be scaled to 8 bits with other rounding
    };
    // Grey files without transparency load as palettised, even from 16 bits. Transparency in a
    // grey file, by tRNS or an alpha channel, forces full pixels, while a palette file with tRNS
    // stays palettised because its palette entries can carry the alpha.
    const Case cases[] = {
        {"grey1_im.png", true, 0},
        {"grey2_im.png", true, 0},
        {"grey4_im.png", true, 0},
        {"grey8_im.png", true, 0},
        {"grey16_im.png", true, 1},
        {"grey8.png", true, 0},
        {"grey8_trns.png", false, 0},
        {"greyalpha8.png", false, 0},
        {"grey16_alpha.png", false, 1},
        {"palette1.png", true, 0},
        {"palette4.png", true, 0},
        {"palette8.png", true, 0},
        {"palette8_trns.png", true, 0},
        {"rgb8.png", false, 0},
        {"rgb8_trns.png", false, 0},
        {"rgb16.png", false, 1},
        {"rgba8.png", false, 0},
        {"rgba16.png", false, 1},
        {"rgba8_interlaced.png", false, 0},
        {"palette4_interlaced.png", true, 0},
        {"grey4_interlaced.png", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = ImageFolder() + c.file;
        MBitmap bitmap;
        bitmap.LoadPNG(MStringT<60>(path.c_str()));
        EXPECT_EQ(bitmap.IsPalletized(), c.palettised);
        EXPECT_TRUE(MatchesRGBA(bitmap, 13, 7, ReadFileBytes(path + ".im.rgba"), c.tolerance));
    }
}

TEST(MBitmapPNG, GreyAndPaletteFilesKeepTheirIndices)
{
    MBitmap grey;
    grey.LoadPNG(MStringT<60>((ImageFolder() + "grey8.png").c_str()));
    ASSERT_TRUE(grey.IsPalletized());
    // A grey file gets a ramp as its palette, so the index is the grey level itself: entry 77 is
    // 77, 77, 77, opaque.
    for (int i : {0, 77, 255})
        EXPECT_EQ((*grey.GetPalette())[i], MColor(i, i, i, 255));
    // Indices lie row after row without padding: column 3 of row 2 in a picture 13 wide is index 2
    // * 13 + 3 = 29.
    EXPECT_EQ(grey.GetItem(3, 2), MColor(grey.GetIndices()[2 * 13 + 3], grey.GetIndices()[2 * 13 + 3],
                                         grey.GetIndices()[2 * 13 + 3], 255));

    MBitmap palette;
    palette.LoadPNG(MStringT<60>((ImageFolder() + "palette8_trns.png").c_str()));
    ASSERT_TRUE(palette.IsPalletized());
    // The file's transparency reaches the first three entries only; entry 3 has none given and
    // must come out opaque.
    EXPECT_EQ((*palette.GetPalette())[0].Alpha, 0);
    EXPECT_EQ((*palette.GetPalette())[1].Alpha, 100);
    EXPECT_EQ((*palette.GetPalette())[2].Alpha, 200);
    EXPECT_EQ((*palette.GetPalette())[3].Alpha, 255);
    EXPECT_EQ((*palette.GetPalette())[255], MColor(255, 255, 255, 255)); // entries past the file's
}

TEST(MBitmapPNG, SavedFilesPassPngcheckAndReadBack)
{
    MBitmap rgba;
    rgba.LoadPNG(MStringT<60>((ImageFolder() + "rgba8.png").c_str()));
    MBitmap palettised;
    palettised.LoadPNG(MStringT<60>((ImageFolder() + "palette8.png").c_str()));
    struct Case
    {
        const char* name;
        MBitmap* bitmap;
        bool transparentEntry;
    };
    // The last two cases share one bitmap, and the last one changes its palette. It must stay
    // last, or the plain palette case would find a tRNS chunk it does not expect.
    const Case cases[] = {{"saved_rgba.png", &rgba, false},
                          {"saved_palette.png", &palettised, false},
                          {"saved_palette_trns.png", &palettised, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single entry just below opaque, 254 instead of 255, must be enough to make the writer
        // add tRNS.
        if (c.transparentEntry)
            (*c.bitmap->GetPalette())[5].Alpha = 254;
        const std::string path = ImageFolder() + c.name;
        c.bitmap->SavePNG(MStringT<60>(path.c_str()));
        // The shell appends pngcheck's exit code to the output, so one string carries both the
        // verdict and the chunk list searched for tRNS below.
        const std::string check = RunCommand("pngcheck -v '" + path + "' 2>&1; echo status $?");
        EXPECT_NE(check.find("status 0"), std::string::npos) << check;
        EXPECT_EQ(check.find("tRNS") != std::string::npos, c.transparentEntry) << check;
        // ImageMagick judges the saved file first, so a mistake shared by SavePNG and LoadPNG
        // cannot cancel itself out.
        EXPECT_TRUE(MatchesRGBA(*c.bitmap, 13, 7, ImageMagickRGBA(path), 0));
        MBitmap again;
        again.LoadPNG(MStringT<60>(path.c_str()));
        EXPECT_EQ(again.IsPalletized(), c.bitmap->IsPalletized());
        EXPECT_TRUE(MatchesRGBA(again, 13, 7, ImageMagickRGBA(path), 0));
    }
}

TEST(MBitmapPNG, BadInputRaisesThePNGError)
{
    const std::string good = ReadFileBytes(ImageFolder() + "rgba8.png");
    std::string corrupt = good;
    corrupt[good.size() / 2] ^= 0x55; // a flipped byte in the image data fails its CRC
    // 32768 x 16384 pixels (2^29), above the cap, in a header with a valid CRC.
    std::string big = good;
    // Width and height are big-endian at offsets 16 and 20, behind the 8-byte signature and the
    // chunk's length and type.
    big.replace(16, 8, std::string("\x00\x00\x80\x00\x00\x00\x40\x00", 8));
    // A PNG CRC covers the chunk type and data but not the length: 4 + 13 = 17 bytes from offset
    // 12, with the CRC stored at 29. Without a matching CRC the file would be refused for that,
    // and the size limit would go untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(big.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        big[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    // The cuts fall at different depths: after the signature, 7 bytes into the chunk header that
    // follows the 33 bytes of signature and IHDR, and before the 12-byte IEND chunk. All must give
    // the same message.
    const std::string cases[] = {"",
                                 good.substr(0, 8),
                                 good.substr(0, 40),
                                 good.substr(0, good.size() - 30),
                                 corrupt,
                                 "not a png at all",
                                 big};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_TRUE(ThrowsMException([&] { LoadPNGBytes(bytes); }, u"Error loading a PNG file.", 0));
    }
    MBitmap empty;
    MMemoryStream out;
    EXPECT_TRUE(ThrowsMException([&] { empty.SavePNG(out); }, u"Empty image cannot be saved to PNG.", 0));
}

TEST(MBitmapPNG, StreamErrorsPassThroughUnchanged)
{
    const std::string good = ReadFileBytes(ImageFolder() + "rgba8.png");
    FailingStream stream(good, 60, 16);
    MBitmap bitmap;
    // The stream's message and code 256 must survive the decoder and not turn into "Error loading
    // a PNG file." with code 0.
    EXPECT_TRUE(ThrowsMException([&] { bitmap.LoadPNG(stream); }, u"disk gone", 256));
}
