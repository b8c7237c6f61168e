// libFuzzer target for the picture and font readers: every input is read as PNG, JPEG, TGA
// (palettised and RGBA), MIMG, as a plain and a compressed coverage mask, and as a font face
// whose glyphs are rendered at a few sizes. Bad input must raise an MException, never crash or
// read outside the input; what loads is saved as PNG again.
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void SaveSmall(const MBitmap& bitmap)
{
    if (bitmap.IsEmpty() || int64_t{bitmap.GetWidth()} * bitmap.GetHeight() > 65536)
        return;
    MMemoryStream out;
    Try([&] { bitmap.SavePNG(out); });
}

/// A face from the bytes, a few glyphs at a scaled size, a pixel size and a bitmap strike's
/// usual sizes.
void RenderFont(const uint8_t* data, size_t size)
{
    static const bool initialised = (MFont::Init(), true);
    (void)initialised;
    MFontProcessor processor;
    try {
        processor.Load(const_cast<uint8_t*>(data), static_cast<int>(size));
    } catch (const MException&) {
        return;
    }
    for (const double height : {11.0, -8.0, -13.0, -16.0}) {
        try {
            processor.SetSize(height, height < 0 ? 0 : height);
        } catch (const MException&) {
            continue;
        }
        for (const char16_t code : std::u16string(u"A=g\u00e9\u0416\u20ac"))
            processor.GetCharacter(code);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures of up to 2^22 pixels: the readers' logic is what is explored, and filling
    // gigabytes would only make each run slow. The cap itself is tested by the unit tests.
    MBitmap::SetMaxLoadedPixels(int64_t{1} << 22);
    FuzzInput input(data, size);
    MBitmap bitmap;
    Try([&] { bitmap.LoadPNG(input.FromStart()); });
    SaveSmall(bitmap);
    Try([&] { bitmap.LoadJPG(input.FromStart()); });
    Try([&] { bitmap.LoadTGA(input.FromStart(), 0); });
    SaveSmall(bitmap);
    Try([&] { bitmap.LoadTGA(input.FromStart(), 1); });
    Try([&] { bitmap.LoadMIMG(data, static_cast<int>(size)); });
    SaveSmall(bitmap);
    MAlphaMask mask;
    Try([&] { mask.Load(data, static_cast<int>(size), 0); });
    Try([&] { mask.Load(data, static_cast<int>(size), 1); });
    RenderFont(data, size);
    return 0;
}
