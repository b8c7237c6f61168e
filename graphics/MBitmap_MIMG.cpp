#include "graphics/MBitmap.h"

#include "graphics/detail/ImageLimits.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "io/MSizeStream.h"
#include "io/MZLibStream.h"
#include "kernel/MException.h"
#include "kernel/MStream.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <cstring>

// MIMG header, 36 bytes of 32-bit little-endian numbers: "MIMG", width, height, frame height,
// type, JPEG size, alpha size, 8 unused bytes. Type 0 is zlib of blue-green-red-alpha pixels,
// type 1 a JPEG, type 2 a JPEG and a zlib alpha plane whose frames after the first are stored
// as differences to the first frame plus 128.

namespace {

constexpr int kMIMGHeaderSize = 36;
constexpr int kMaxSide = 262144;
constexpr int kBlockSize = 4096;

[[noreturn]] void ThrowCorruptMIMG()
{
    throw MException("", "MIMG file is corrupt.", 0);
}

bool HasExtension(const MStringT<60>& extension, const MStringT<60>& name)
{
    return extension.GetLength() == name.GetLength() &&
           MStringT<60>::CompareStrings(extension, 0, name, 0, name.GetLength()) == 0;
}

// Reads what is left of a window so the next window starts after it.
void Drain(MStream& stream)
{
    unsigned char scratch[kBlockSize];
    while (stream.Read(scratch, kBlockSize) > 0) {
    }
}

} // namespace

void MBitmap::LoadMIMG(MStream& stream)
{
    unsigned char header[kMIMGHeaderSize];
    if (stream.ReadFully(header, kMIMGHeaderSize) != kMIMGHeaderSize)
        MStream::ThrowOperatorError();
    const int32_t width = MImageLimits::ReadInt32LE(header + 4);
    const int32_t height = MImageLimits::ReadInt32LE(header + 8);
    const int32_t frameHeight = MImageLimits::ReadInt32LE(header + 12);
    const int32_t type = MImageLimits::ReadInt32LE(header + 16);
    const int32_t jpegSize = MImageLimits::ReadInt32LE(header + 20);
    const int32_t alphaSize = MImageLimits::ReadInt32LE(header + 24);
    if (std::memcmp(header, "MIMG", 4) != 0 || width < 0 || height < 0 || width > kMaxSide ||
        height > kMaxSide || !MImageLimits::IsAcceptedSize(width, height))
        ThrowCorruptMIMG();

    if (type == 0) {
        Create({width, height});
        if (IsEmpty())
            return;
        MZLibStream pixels;
        pixels.Reset(&stream, 0, 100);
        const int64_t bytes = int64_t{width} * height * 4;
        if (pixels.ReadFully(GetPixels(), bytes) != bytes)
            MStream::ThrowOperatorError();
        SwapToGetRGBA();
        return;
    }
    if (type == 1) {
        LoadJPG(stream);
        return;
    }
    if (type != 2)
        throw MException("", "Unknown MIMG file type. Please update the software.", 0);
    if (jpegSize < 0 || alphaSize < 0)
        ThrowCorruptMIMG();
    MSizeStream jpeg;
    jpeg.Open(&stream, jpegSize, 0, 0);
    LoadJPG(jpeg);
    Drain(jpeg);
    MSizeStream alphaWindow;
    alphaWindow.Open(&stream, alphaSize, 0, 0);
    MZLibStream alpha;
    alpha.Reset(&alphaWindow, 0, 100);
    MakeNonpalletized();
    // The JPEG's own size decides how many alphas there are: the header may say otherwise.
    const int64_t count = int64_t{mWidth} * mHeight;
    MColor* pixels = GetPixels();
    unsigned char block[kBlockSize];
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min<int64_t>(kBlockSize, count - done);
        if (alpha.ReadFully(block, n) != n)
            MStream::ThrowOperatorError();
        for (int64_t i = 0; i < n; ++i)
            pixels[done + i].Alpha = block[i];
        done += n;
    }
    const int64_t frame = int64_t{std::max(frameHeight, 0)} * mWidth;
    if (frame > 0 && frame < count)
        for (int64_t i = frame; i < count; ++i)
            pixels[i].Alpha = static_cast<uint8_t>(pixels[i].Alpha + pixels[(i - frame) % frame].Alpha - 128);
}

void MBitmap::LoadMIMG(const MStringT<60>& path)
{
    MFileStream file(path, MFileMode::Read);
    LoadMIMG(file);
}

void MBitmap::LoadMIMG(const void* data, int size)
{
    MMemoryStream memory;
    memory.Attach(const_cast<void*>(data), size); // only read
    LoadMIMG(memory);
}

void MBitmap::Load(const MStringT<60>& path)
{
    SetChanged();
    const MStringT<60> extension = MPathFormat<0>::ExtractExtension(path);
    try {
        if (HasExtension(extension, "png")) {
            LoadPNG(path);
            return;
        }
        if (HasExtension(extension, "mimg")) {
            LoadMIMG(path);
            return;
        }
        if (HasExtension(extension, "jpg") || HasExtension(extension, "jpeg")) {
            LoadJPG(path);
            return;
        }
    } catch (const MException&) {
        // Named wrongly, perhaps: TGA below.
    }
    try {
        LoadTGA(path, 0);
    } catch (const MException&) {
        throw MException("", MStringFormatter("Could not load image \"{0}\".").arg(path), 0);
    }
}
