/*
 * Checks MBitmap's TGA loading in two ways: whole files against stored reference pixels, and small
 * files assembled in memory by TgaHeader, which reach single header fields, packet types and error
 * paths. LoadTGABytes runs such bytes through a stream and returns the bitmap, letting exceptions
 * pass to the caller. The expected codes separate data found corrupt (0) from header errors and
 * reads past the end (256).
 */
#include "graphics/MBitmap.h"

#include "tests/graphics/ImageFiles.h"
#include "tests/graphics/PixelGrid.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

namespace {

// The bytes of a literal, zero bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N])
{
    // N counts the literal's closing zero, hence N - 1. Building the string from a bare pointer
    // would stop at the first zero byte and turn "\x00\x03\x02" into nothing.
    return std::string(literal, N - 1);
}

// Sixteen-bit fields are split low byte first: a map length of 257 becomes 01 01, a width of 3
// becomes 03 00. The first map index and the picture's origin stay 0.
std::string TgaHeader(int idLength, int mapType, int imageType, int mapLength, int entryBits, int width,
                      int height, int depth, int descriptor)
{
    const unsigned char h[18] = {static_cast<unsigned char>(idLength),
                                 static_cast<unsigned char>(mapType),
                                 static_cast<unsigned char>(imageType),
                                 0,
                                 0,
                                 static_cast<unsigned char>(mapLength),
                                 static_cast<unsigned char>(mapLength >> 8),
                                 static_cast<unsigned char>(entryBits),
                                 0,
                                 0,
                                 0,
                                 0,
                                 static_cast<unsigned char>(width),
                                 static_cast<unsigned char>(width >> 8),
                                 static_cast<unsigned char>(height),
                                 static_cast<unsigned char>(height >> 8),
                                 static_cast<unsigned char>(depth),
                                 static_cast<unsigned char>(descriptor)};
    // The length must be given, as the header is full of zero bytes.
    return std::string(reinterpret_cast<const char*>(h), 18);
}

MBitmap LoadTGABytes(const std::string& bytes, char toRGBA = 0)
{
    ChunkedStream stream(bytes, 7);
    MBitmap bitmap;
    bitmap.LoadTGA(stream, toRGBA);
    return bitmap;
}

} // namespace

TEST(MBitmapTGA, DecodesWhatPILDecodes)
{
    for (const char* stem :
         {"rgba32", "rgb24", "grey8", "mapped", "rgba32_rle", "rgb24_rle", "grey8_rle", "mapped_rle"}) {
        for (char toRGBA : {0, 1}) {
            SCOPED_TRACE(std::string(stem) + (toRGBA ? " to RGBA" : ""));
            const std::string reference = ReadFileBytes(ImageFolder() + stem + ".rgba");
            ASSERT_GE(reference.size(), 8u);
            // The reference file opens with width and height as 32-bit numbers, followed by RGBA
            // pixels. The size assertion above has to come first, since these reads need eight
            // bytes.
            const int width = *reinterpret_cast<const int32_t*>(reference.data());
            const int height = *reinterpret_cast<const int32_t*>(reference.data() + 4);
            MBitmap bitmap;
            bitmap.LoadTGA(MStringT<60>((ImageFolder() + stem + ".tga").c_str()), toRGBA);
            // Colour-mapped files keep their palette unless toRGBA is set; both modes must then
            // match the same reference.
            EXPECT_EQ(bitmap.IsPalletized(), std::string(stem).starts_with("mapped") && !toRGBA);
            EXPECT_TRUE(MatchesRGBA(bitmap, width, height, reference.substr(8), 0));
        }
    }
}

TEST(MBitmapTGA, HeaderFieldsAndEncodings)
{
    // Pixels are stored blue, green, red, so the bytes 03 02 01 are 'a' with red 1.
    const std::map<char, MColor> legend = {{'a', {1, 2, 3, 255}}, {'b', {4, 5, 6, 255}}};
    // Rows A then B in the file: bottom-up shows B on top, top-down A.
    const std::string rows = std::string("\x03\x02\x01\x03\x02\x01") + "\x06\x05\x04\x06\x05\x04";
    EXPECT_EQ(BitmapToGrid(LoadTGABytes(TgaHeader(0, 0, 2, 0, 0, 2, 2, 24, 0) + rows), legend), "bb\naa\n");
    // Bit 0x20 of the descriptor marks the first stored row as the top one.
    EXPECT_EQ(BitmapToGrid(LoadTGABytes(TgaHeader(0, 0, 2, 0, 0, 2, 2, 24, 0x20) + rows), legend),
              "aa\nbb\n");
    // An identification field of 200 bytes is skipped whole.
    EXPECT_EQ(
        BitmapToGrid(LoadTGABytes(TgaHeader(200, 0, 2, 0, 0, 2, 2, 24, 0x20) + std::string(200, 'x') + rows),
                     legend),
        "aa\nbb\n");
    // 16-bit pixels: five bits a channel, alpha 128 or 0.
    const MBitmap sixteen =
        LoadTGABytes(TgaHeader(0, 0, 2, 0, 0, 2, 1, 16, 0x20) + Bytes("\xff\xff\x00\x7c"));
    // Pixel 0xffff has 31 in each channel, and 31 * 8 = 248; its top bit gives alpha 128. Pixel
    // 0x7c00 sets only the five red bits, so green, blue and alpha are 0.
    EXPECT_EQ(ColourText(sixteen.GetItem(0, 0)), "248,248,248,128");
    EXPECT_EQ(ColourText(sixteen.GetItem(1, 0)), "248,0,0,0");
    // A last run longer than the pixels left fills the picture and stops.
    const MBitmap runs =
        LoadTGABytes(TgaHeader(0, 0, 10, 0, 0, 3, 1, 24, 0x20) + Bytes("\x00\x03\x02\x01\xff\x06\x05\x04"));
    // Packet 0x00 holds one literal pixel, the 'a'. Packet 0xff asks for a run of 127 + 1 = 128
    // pixels, but only two are left.
    EXPECT_EQ(BitmapToGrid(runs, legend), "abb\n");
    // Zero sides give an empty picture; an unknown depth leaves the white picture.
    EXPECT_TRUE(LoadTGABytes(TgaHeader(0, 0, 2, 0, 0, 0, 5, 24, 0)).IsEmpty());
    EXPECT_EQ(LoadTGABytes(TgaHeader(0, 0, 2, 0, 0, 1, 1, 12, 0)).GetItem(0, 0), MColor(255, 255, 255, 255));
}

TEST(MBitmapTGA, MalformedFilesRaiseTheirErrors)
{
    struct Case
    {
        std::string bytes;
        const char16_t* message;
        int code;
    };
    // Short pixel data fails differently by depth. Five bytes for a 2 x 2 picture are a corrupt
    // file at 32 bits, where 16 are needed, but a stream error at 24 bits, where 12 are needed. In
    // the run-length cases "abc" is the one 3-byte palette entry; packet 0x03 promises four
    // indices and gets two, while 0x01 gets its two and leaves two of the four pixels to a next
    // packet that is incomplete or absent.
    const Case cases[] = {
        {"short", u"Invalid file contents. No TGA header present.", 256},
        {TgaHeader(0, 1, 1, 257, 24, 1, 1, 8, 0), u"Invalid file contents. Invalid TGA header.", 256},
        {TgaHeader(0, 1, 1, 2, 16, 1, 1, 8, 0), u"Invalid file contents. Invalid TGA header.", 256},
        {TgaHeader(0, 0, 2, 0, 0, 65535, 65535, 32, 0), u"Invalid file contents. Invalid TGA header.", 256},
        {TgaHeader(0, 0, 2, 0, 0, 2, 2, 32, 0) + "12345", u"TGA image file is corrupt.", 0},
        {TgaHeader(0, 1, 1, 1, 24, 2, 2, 8, 0) + "abc" + "x", u"TGA image file is corrupt.", 0},
        // A raw packet of indices is read whole: one cut short is a corrupt file; a run's value
        // and packet headers are single reads.
        {TgaHeader(0, 1, 9, 1, 24, 4, 1, 8, 0) + "abc" + "\x03" + "xy", u"TGA image file is corrupt.", 0},
        {TgaHeader(0, 1, 9, 1, 24, 4, 1, 8, 0) + "abc" + "\x01" + "xy" + "\x81",
         u"Could not read the required data from stream.", 256},
        {TgaHeader(0, 1, 9, 1, 24, 4, 1, 8, 0) + "abc" + "\x01" + "xy",
         u"Could not read the required data from stream.", 256},
        {TgaHeader(0, 0, 2, 0, 0, 2, 2, 24, 0) + "12345", u"Could not read the required data from stream.",
         256},
        {TgaHeader(0, 0, 10, 0, 0, 9, 1, 24, 0) + "\x85", u"Could not read the required data from stream.",
         256},
        {TgaHeader(9, 0, 2, 0, 0, 1, 1, 24, 0) + "id", u"Could not read the required data from stream.", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_TRUE(ThrowsMException([&] { LoadTGABytes(c.bytes); }, c.message, c.code));
    }
}
