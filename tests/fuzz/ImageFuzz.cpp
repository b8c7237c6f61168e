// libFuzzer target for the picture readers: every input is read as PNG, JPEG, TGA (palettised
// and RGBA), MIMG and as a plain and a compressed coverage mask. Bad input must raise an
// MException, never crash or read outside the input; what loads is saved as PNG again.
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "io/MMemoryStream.h"
#include "kernel/MException.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class F>
void Try(F f)
{
    try {
        f();
    } catch (const MException&) {
    }
}

void SaveSmall(const MBitmap& bitmap)
{
    if (bitmap.IsEmpty() || int64_t{bitmap.GetWidth()} * bitmap.GetHeight() > 65536)
        return;
    MMemoryStream out;
    Try([&] { bitmap.SavePNG(out); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures of up to 2^22 pixels: the readers' logic is what is explored, and filling
    // gigabytes would only make each run slow. The cap itself is tested by the unit tests.
    MBitmap::SetMaxLoadedPixels(int64_t{1} << 22);
    MMemoryStream input;
    input.Attach(const_cast<uint8_t*>(data), static_cast<long long>(size));
    const auto fromStart = [&]() -> MStream& {
        input.Seek(0, MStream::SeekOrigin::Start);
        return input;
    };
    MBitmap bitmap;
    Try([&] { bitmap.LoadPNG(fromStart()); });
    SaveSmall(bitmap);
    Try([&] { bitmap.LoadJPG(fromStart()); });
    Try([&] { bitmap.LoadTGA(fromStart(), 0); });
    SaveSmall(bitmap);
    Try([&] { bitmap.LoadTGA(fromStart(), 1); });
    Try([&] { bitmap.LoadMIMG(data, static_cast<int>(size)); });
    SaveSmall(bitmap);
    MAlphaMask mask;
    Try([&] { mask.Load(data, static_cast<int>(size), 0); });
    Try([&] { mask.Load(data, static_cast<int>(size), 1); });
    return 0;
}
