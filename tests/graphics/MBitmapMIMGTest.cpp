/*
 * Builds MIMG containers in memory and checks how MBitmap unpacks them, how Load falls back
 * between formats, how MBitmapOnDemand delays and caches loading, and how MBitmapRepository
 * restores knob strips. MimgHeader, Deflate and ReadFileBytes supply the pieces of a container,
 * which LoadMIMGBytes passes to the loader. The extension test first writes renamed copies into
 * the image folder, so that folder must be writable.
 */
#include "graphics/MBitmap.h"
#include "graphics/MBitmapOnDemand.h"
#include "graphics/MBitmapRepository.h"

#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "tests/graphics/ImageFiles.h"
#include "tests/graphics/PixelGrid.h"
#include "tests/io/TestCompression.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Low byte first: 262145 (0x40001) becomes 01 00 04 00. The cast to unsigned keeps the shift free
// of sign bits, so -5 becomes fb ff ff ff.
std::string Int32(int32_t v)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return bytes;
}

std::string Deflate(const std::string& plain)
{
    return CompressWith<MZLibStream>(plain, 100);
}

// The header takes 36 bytes: the 4-byte mark, six 32-bit numbers and eight zero bytes. The two
// sizes matter for type 2, where they mark off the JPEG from the alpha block behind it; the other
// types here leave them 0.
std::string MimgHeader(int width, int height, int frameHeight, int type, int jpegSize = 0, int alphaSize = 0)
{
    return "MIMG" + Int32(width) + Int32(height) + Int32(frameHeight) + Int32(type) + Int32(jpegSize) +
           Int32(alphaSize) + std::string(8, '\0');
}

MBitmap LoadMIMGBytes(const std::string& bytes)
{
    MBitmap bitmap;
    bitmap.LoadMIMG(bytes.data(), static_cast<int>(bytes.size()));
    return bitmap;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it back.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(MBitmapMIMG, ReadsTheThreeTypes)
{
    // Type 0: blue, green, red, alpha under zlib.
    const MBitmap plain = LoadMIMGBytes(MimgHeader(2, 1, 0, 0) + Deflate("\x03\x02\x01\x04\x30\x20\x10\x40"));
    // ColourText prints red first, so the stored bytes 03 02 01 04 read back as 1,2,3,4.
    EXPECT_EQ(ColourText(plain.GetItem(0, 0)), "1,2,3,4");
    EXPECT_EQ(ColourText(plain.GetItem(1, 0)), "16,32,48,64");

    // Type 1: a JPEG, decoded as djpeg does.
    const std::string jpeg = ReadFileBytes(ImageFolder() + "tiny_1x4.jpg");
    MBitmap direct;
    ChunkedStream jpegStream(jpeg);
    direct.LoadJPG(jpegStream);
    const MBitmap typeOne = LoadMIMGBytes(MimgHeader(1, 4, 0, 1) + jpeg);
    EXPECT_EQ(typeOne.GetItem(0, 3), direct.GetItem(0, 3));

    // Type 2, frame height 2: stored alphas 10, 20, 138, 148 give 10, 20, 20, 40.
    const std::string alpha = Deflate("\x0a\x14\x8a\x94");
    // Rows of the second frame hold differences offset by 128, added to the first frame: 138 - 128
    // + 10 = 20 and 148 - 128 + 20 = 40. The sizes passed must match the two blocks exactly as
    // they are appended.
    const MBitmap typeTwo = LoadMIMGBytes(
        MimgHeader(1, 4, 2, 2, static_cast<int>(jpeg.size()), static_cast<int>(alpha.size())) + jpeg + alpha);
    std::string alphas;
    for (int y = 0; y < 4; ++y)
        alphas += std::to_string(typeTwo.GetItem(0, y).Alpha) + " ";
    EXPECT_EQ(alphas, "10 20 20 40 ");
    // Colour comes from the JPEG block alone; applying the alpha must not alter it.
    EXPECT_EQ(typeTwo.GetItem(0, 3).Red, direct.GetItem(0, 3).Red);
}

TEST(MBitmapMIMG, MalformedContainersRaiseTheirErrors)
{
    struct Case
    {
        std::string bytes;
        const char16_t* message;
        int code;
    };
    // Apart from the first, each case has a full header, so the field or data under test decides
    // the error. 262145 x 1 has few pixels and fails on its side length. A 2 x 2 picture needs 16
    // bytes, but "short" inflates to five, which surfaces as the stream's error with code 256 and
    // not as a corrupt file.
    const Case cases[] = {
        {"MIMG" + Int32(1), u"Could not read the required data from stream.", 256},
        {MimgHeader(262145, 1, 0, 0), u"MIMG file is corrupt.", 0},
        {MimgHeader(-1, 1, 0, 0), u"MIMG file is corrupt.", 0},
        {MimgHeader(262144, 262144, 0, 0), u"MIMG file is corrupt.", 0}, // 2^36 pixels: above the cap
        {"MIMX" + MimgHeader(1, 1, 0, 0).substr(4), u"MIMG file is corrupt.", 0},
        {MimgHeader(1, 1, 0, 3), u"Unknown MIMG file type. Please update the software.", 0},
        {MimgHeader(2, 2, 0, 0) + Deflate("short"), u"Could not read the required data from stream.", 256},
        {MimgHeader(1, 1, 0, 2, -5, 0), u"MIMG file is corrupt.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_TRUE(ThrowsMException([&] { LoadMIMGBytes(c.bytes); }, c.message, c.code));
    }
}

TEST(MBitmapMIMG, LoadPicksTheReaderByExtension)
{
    const std::string folder = ImageFolder();
    WriteFile(folder + "copy.PNG", ReadFileBytes(folder + "rgb8.png"));
    WriteFile(folder + "tga-named.png", ReadFileBytes(folder + "rgb24.tga"));
    WriteFile(folder + "picture.dat", ReadFileBytes(folder + "rgb24.tga"));
    WriteFile(folder + "png-named.dat", ReadFileBytes(folder + "rgb8.png"));
    MBitmap bitmap;
    bitmap.Load(MStringT<60>((folder + "copy.PNG").c_str())); // extensions ignore case
    EXPECT_TRUE(MatchesRGBA(bitmap, 13, 7, ReadFileBytes(folder + "rgb8.png.im.rgba"), 0));
    for (const char* name : {"tga-named.png", "picture.dat"}) {
        bitmap.Load(MStringT<60>((folder + name).c_str())); // PNG failed, or TGA only: TGA
        // The .rgba reference starts with width and height as two 32-bit numbers; substr(8) leaves
        // the pixels.
        EXPECT_TRUE(MatchesRGBA(bitmap, 13, 7, ReadFileBytes(folder + "rgb24.rgba").substr(8), 0));
    }
    const std::string pngNamed = folder + "png-named.dat"; // a PNG is not tried for other extensions
    EXPECT_TRUE(ThrowsMException([&] { bitmap.Load(MStringT<60>(pngNamed.c_str())); },
                                 ToU16(MStringT<60>(("Could not load image \"" + pngNamed + "\".").c_str())),
                                 0));
}

TEST(MBitmapMIMG, OnDemandPicturesLoadOnceAndColourise)
{
    // The explicit length 8 keeps the zero bytes of the second pixel, which a plain literal would
    // lose at the first of them.
    const std::string bytes =
        MimgHeader(2, 1, 0, 0) + Deflate(std::string("\x03\x02\x01\xff\x00\x00\x00\x00", 8));
    MBitmapOnDemand original(bytes.data(), static_cast<int>(bytes.size()));
    // Set before the first GetBitmap, since that call loads the picture and later calls return the
    // same one.
    original.SetFixZeroAlpha(true);
    MBitmap* picture = original.GetBitmap();
    EXPECT_EQ(ColourText(picture->GetItem(1, 0)), "1,2,3,0"); // coloured from its neighbour
    EXPECT_EQ(original.GetBitmap(), picture);

    MBitmapOnDemand copy(original);
    MColorizationSettings inverted;
    inverted.enabled = 1;
    inverted.contrast = 0;
    copy.SetColorization(inverted);
    // Contrast 0 flattens the colours 1, 2 and 3 to the same 127, while alpha stays 255.
    EXPECT_EQ(ColourText(copy.GetBitmap()->GetItem(0, 0)), "127,127,127,255");

    MBitmapOnDemand missing(MStringT<60>("/nonexistent/picture.mimg"));
    // The first request has to be the one that throws: the failure is remembered, and the next
    // request returns an empty bitmap.
    EXPECT_TRUE(
        ThrowsMException([&] { missing.GetBitmap(); }, u"Error loading image /nonexistent/picture.mimg.", 0));
    EXPECT_TRUE(missing.GetBitmap()->IsEmpty()); // not tried again, no error
    const std::string broken = "MIMG";
    MBitmapOnDemand data(broken.data(), 4);
    EXPECT_TRUE(ThrowsMException([&] { data.GetBitmap(); }, u"Error loading image from a data storage.", 0));
}

TEST(MBitmapMIMG, KnobStripsUndoTheirDifferences)
{
    MBitmap strip({1, 3});
    strip.GetRow(0)[0] = MColor(10, 10, 10, 10);
    strip.GetRow(1)[0] = MColor(128, 128, 128, 128);
    strip.GetRow(2)[0] = MColor(128, 128, 128, 128);
    // With frame height 1 each row is a frame. A stored 128 means no difference, so 10 + 128 - 128
    // gives 10 in both later rows.
    MBitmapRepository::DecompressKnobImage1(strip, 1);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(ColourText(strip.GetItem(0, y)), "10,10,10,10");

    // Method 2: frame height 2 over 5 rows; the last frame is cut by the picture.
    MBitmap second({1, 5});
    ChunkedStream alpha(std::string("\x0a\x14\x8a\x94\x81", 5), 2);
    // Row 4 is the only row of the third frame. Its 0x81 gives 129 - 128 + 10 = 11, which shows
    // that differences count from the first frame: from the second, the result would be 21.
    MBitmapRepository::DecompressKnobImage2(second, 2, alpha);
    std::string alphas;
    for (int y = 0; y < 5; ++y)
        alphas += std::to_string(second.GetItem(0, y).Alpha) + " ";
    EXPECT_EQ(alphas, "10 20 20 40 11 ");
    // One alpha byte for five rows: the stream runs dry and its own error comes through.
    ChunkedStream shortAlpha(std::string("\x01", 1));
    EXPECT_TRUE(ThrowsMException([&] { MBitmapRepository::DecompressKnobImage2(second, 2, shortAlpha); },
                                 u"Could not read the required data from stream.", 256));
}
