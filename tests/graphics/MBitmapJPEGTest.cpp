/*
 * Holds MBitmap's JPEG loading to the pixels that the djpeg command writes for the same file, and
 * to the exact exceptions for bad bytes and failing streams. DjpegRGBA turns djpeg's output into
 * the RGBA layout that MatchesRGBA compares, and returns the picture's size through its reference
 * parameters.
 */
#include "graphics/MBitmap.h"

#include "tests/graphics/ImageFiles.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

namespace {

// djpeg's decode as RGBA bytes: PPM for colour, PGM for grey, each made opaque.
std::string DjpegRGBA(const std::string& path, int& width, int& height)
{
    const std::string pnm = RunCommand("djpeg -pnm '" + path + "'");
    std::istringstream header(pnm);
    std::string magic;
    int maxValue = 0;
    header >> magic >> width >> height >> maxValue;
    // Extraction stops right after the maximum value, and one whitespace byte separates it from
    // the pixels. For "P6\n13 7\n255\n" tellg gives 11, so the pixels start at 12.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    const int channels = magic == "P6" ? 3 : 1;
    std::string rgba;
    for (size_t i = start; i + channels <= pnm.size(); i += channels) {
        for (int k = 0; k < 3; ++k)
            rgba += pnm[i + (channels == 3 ? k : 0)];
        rgba += '\xff';
    }
    return rgba;
}

} // namespace

TEST(MBitmapJPEG, DecodesWhatDjpegDecodes)
{
    for (const char* file : {"colour.jpg", "progressive.jpg", "grey.jpg", "truncated.jpg"}) {
        SCOPED_TRACE(file);
        const std::string path = ImageFolder() + file;
        int width = 0, height = 0;
        const std::string reference = DjpegRGBA(path, width, height);
        MBitmap bitmap;
        bitmap.LoadJPG(MStringT<60>(path.c_str())); // a cut file decodes to its end without error
        EXPECT_FALSE(bitmap.IsPalletized());
        EXPECT_TRUE(MatchesRGBA(bitmap, width, height, reference, 0));
    }
}

TEST(MBitmapJPEG, BadInputRaisesTheLibraryMessage)
{
    const std::string colour = ReadFileBytes(ImageFolder() + "colour.jpg");
    struct Case
    {
        std::string bytes;
        const char16_t* message;
    };
    const Case cases[] = {
        {"", u"Error loading JPEG file - Empty input file"},
        {"GIF89a", u"Error loading JPEG file - Not a JPEG file: starts with 0x47 0x49"},
        {ReadFileBytes(ImageFolder() + "cmyk.jpg"),
         u"Error loading JPEG file - Unsupported color conversion request"},
        {colour.substr(0, 2), u"Error loading JPEG file - JPEG datastream contains no image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        ChunkedStream stream(c.bytes);
        MBitmap bitmap;
        EXPECT_TRUE(ThrowsMException([&] { bitmap.LoadJPG(stream); }, c.message, 0));
    }
}

TEST(MBitmapJPEG, StreamErrorsPassThroughUnchanged)
{
    // The stream's own text and code 256 must arrive, without the "Error loading JPEG file" prefix
    // and code 0 of decoding errors.
    FailingStream stream(ReadFileBytes(ImageFolder() + "colour.jpg"), 100, 64);
    MBitmap bitmap;
    EXPECT_TRUE(ThrowsMException([&] { bitmap.LoadJPG(stream); }, u"disk gone", 256));
}
