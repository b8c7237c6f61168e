/*
 * Keeps a picture in one owned byte block, read either as four-byte pixels or as a palette with
 * one index byte per pixel. New blocks come from Allocate, except that MakeNonpalletized builds
 * its own and Take adopts another bitmap's. Size, form and block have to change together, because
 * the row, item and sampling code computes addresses from all three. The samplers and fast fills
 * expect RGBA, so a palettised picture goes through MakeNonpalletized first.
 */
#include "graphics/MBitmap.h"

#include "graphics/detail/AlphaBlendSpans.h"
#include "graphics/detail/Cubic.h"
#include "graphics/detail/ImageLimits.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Atomic, so one thread may change the cap while another reads it for a load.
std::atomic<int64_t> sMaxLoadedPixels{MImageLimits::kMaxPixels};

// Bytes for a picture, widened before multiplying so that large sides do not overflow int. A 3 x 2
// picture takes 1024 + 6 = 1030 bytes palettised and 24 as RGBA.
int64_t BlockSize(MVector2DT<int> size, bool palettised)
{
    const int64_t pixels = int64_t{size.x} * size.y;
    return palettised ? int64_t{sizeof(MPalette)} + pixels : pixels * 4;
}

// Weights add up to 255 but the shift divides by 256, so results lean low: 100 to 200 at weight 64
// gives 31900 >> 8 = 124, and 255 to 255 gives 254. GetItemf therefore handles weights 0 and 255
// itself.
uint8_t Lerp8(uint8_t from, uint8_t to, int weight)
{
    return static_cast<uint8_t>((to * weight + from * (255 - weight)) >> 8);
}

MColor Lerp(MColor from, MColor to, int weight)
{
    return {Lerp8(from.Red, to.Red, weight), Lerp8(from.Green, to.Green, weight),
            Lerp8(from.Blue, to.Blue, weight), Lerp8(from.Alpha, to.Alpha, weight)};
}

uint8_t Channel(MColor c, int i)
{
    const uint8_t bytes[4] = {c.Red, c.Green, c.Blue, c.Alpha};
    return bytes[i];
}

} // namespace

MBitmap& MBitmap::operator=(const MBitmap& other)
{
    if (this == &other)
        return *this;
    Clear();
    Duplicate(other);
    return *this;
}

MBitmap& MBitmap::operator=(MBitmap&& other) noexcept
{
    if (this == &other)
        return *this;
    Clear();
    Take(other);
    return *this;
}

// Hands over the block pointer without copying pixels. The closing Clear is needed because the
// moved-from bitmap would otherwise keep its size and form with no block behind them.
void MBitmap::Take(MBitmap& other) noexcept
{
    assert(!mBlock && "Take expects an empty bitmap");
    CopyAppearance(other);
    mTexture.reset();
    if (!other.IsEmpty() && other.mBlock) {
        mBlock = std::move(other.mBlock);
        mPalletized = other.mPalletized;
        SetSizeAndClip(other.GetSize());
        SetChanged();
    }
    other.Clear();
}

void MBitmap::Init()
{
    // Clear has freed both by now; resetting here keeps a direct call from leaking.
    mBlock.reset();
    mPalletized = false;
    mTexture.reset();
    InitBase();
}

void MBitmap::Clear()
{
    mTexture.reset();
    mBlock.reset();
    Init();
}

// Clearing first means a throwing allocation leaves a consistent empty bitmap, as size and form
// are set only afterwards. The bytes are uninitialised, so the caller must fill them.
uint8_t* MBitmap::Allocate(MVector2DT<int> size, bool palettised)
{
    Clear();
    if (size.x <= 0 || size.y <= 0)
        return nullptr;
    mBlock = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(BlockSize(size, palettised)));
    mPalletized = palettised;
    SetSizeAndClip(size);
    SetChanged();
    return mBlock.get();
}

void MBitmap::Create(const MVector2DT<int>& size)
{
    if (size == GetSize() && mBlock && !mPalletized) {
        SetChanged();
        return;
    }
    if (uint8_t* block = Allocate(size, false))
        std::memset(block, 0xFF, static_cast<size_t>(BlockSize(size, false)));
}

void MBitmap::CreatePalletized(const MVector2DT<int>& size)
{
    if (size == GetSize() && mBlock && mPalletized) {
        SetChanged();
        return;
    }
    // Every loader writes the indices, but a picture read before that shows colour 0, never
    // whatever the allocator left.
    if (uint8_t* block = Allocate(size, true))
        std::memset(block, 0, static_cast<size_t>(BlockSize(size, true)));
}

void MBitmap::CreatePalletized(const MVector2DT<int>& size, const MPalette& palette)
{
    CreatePalletized(size);
    // Copied second, since a newly created block has a zeroed palette. The pointer is null when a
    // side was not positive.
    if (MPalette* own = GetPalette())
        *own = palette;
}

void MBitmap::Duplicate(const MBitmap& other)
{
    assert(!mBlock && "Duplicate expects an empty bitmap");
    CopyAppearance(other);
    mTexture.reset();
    if (other.IsEmpty() || !other.mBlock)
        return;
    // Flags and scale copied above survive the Clear inside Allocate, which resets only size,
    // clip, form and storage. Equal size and form give equal layouts, so one copy covers palette
    // and indices too.
    uint8_t* block = Allocate(other.GetSize(), other.mPalletized);
    std::memcpy(block, other.mBlock.get(),
                static_cast<size_t>(BlockSize(other.GetSize(), other.mPalletized)));
}

void MBitmap::MakeNonpalletized()
{
    if (!mPalletized)
        return;
    const int64_t count = int64_t{mWidth} * mHeight;
    auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(count * 4));
    const MPalette& palette = *GetPalette();
    const uint8_t* indices = GetIndices();
    auto* pixels = reinterpret_cast<MColor*>(block.get());
    for (int64_t i = 0; i < count; ++i)
        pixels[i] = palette[indices[i]];
    // The palette and indices point into the old block, so it may be released only after the loop
    // has expanded every pixel.
    mTexture.reset();
    mBlock = std::move(block);
    mPalletized = false;
    ClearClipRect();
    SetChanged();
}

void MBitmap::SwapToGetRGBA()
{
    if (!mBlock)
        return;
    // For a palettised picture only the 256 entries are swapped; the indices still select the same
    // entries.
    MColor* colours = mPalletized ? GetPalette()->entries : GetPixels();
    const int64_t count = mPalletized ? 256 : int64_t{mWidth} * mHeight;
    for (int64_t i = 0; i < count; ++i)
        std::swap(colours[i].Red, colours[i].Blue);
}

void MBitmap::BitBltFast(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourceOffset)
{
    assert(!mPalletized && !source.mPalletized && "BitBltFast copies RGBA pixels");
    if (ClipBlockTransfer(dest, source, sourceOffset))
        return;
    // Clipping has moved sourceOffset along with dest, so row dest.top reads row sourceOffset.y
    // and each run lies inside both pictures.
    const size_t rowBytes = static_cast<size_t>(dest.GetWidth()) * 4;
    for (int y = dest.top; y <= dest.bottom; ++y)
        std::memmove(GetRow(y) + dest.left, source.GetRow(sourceOffset.y + y - dest.top) + sourceOffset.x,
                     rowBytes);
    SetChanged();
}

void MBitmap::FillRectangleFast(MRectT<int> r, MColor colour)
{
    assert(!mPalletized && "FillRectangleFast fills RGBA pixels");
    if (ClipRectangle(r))
        return;
    // Rows that span the whole width lie end to end and are filled as one run.
    const auto width = static_cast<size_t>(r.GetWidth());
    if (width == static_cast<size_t>(mWidth)) {
        AlphaBlendSpans::FillSolid(GetRow(r.top), width * static_cast<size_t>(r.GetHeight()), colour);
    } else {
        for (int y = r.top; y <= r.bottom; ++y)
            AlphaBlendSpans::FillSolid(GetRow(y) + r.left, width, colour);
    }
    SetChanged();
}

MColor MBitmap::GetItem(int x, int y) const
{
    assert(x >= 0 && y >= 0 && x < mWidth && y < mHeight && "pixel outside the picture");
    const int64_t i = int64_t{y} * mWidth + x;
    return mPalletized ? (*GetPalette())[GetIndices()[i]] : GetPixels()[i];
}

MColor MBitmap::GetItemf(float x, float y) const
{
    assert(!mPalletized && "GetItemf samples RGBA pixels");
    if (IsEmpty())
        return {};
    // The left (top) pixel of the pair; one pixel short of the edge so that both exist.
    const auto base = [](float v, int side) {
        // Limits the position before the cast, as converting a float beyond the int range is
        // undefined. With side 4, position 3 gives base 2 and weight 255, which selects pixel 3
        // without reading past the row.
        int i = v > 0 ? static_cast<int>(std::min(v, static_cast<float>(side))) : 0;
        if (side >= 2 && i >= side - 1)
            i = side - 2;
        return std::min(i, side - 1);
    };
    const auto weight = [](float v, int i) {
        return static_cast<int>(
            std::clamp(std::nearbyint((v - static_cast<float>(i)) * 255.0f), 0.0f, 255.0f));
    };
    const int ix = base(x, mWidth);
    const int iy = base(y, mHeight);
    // A picture one pixel wide has no right neighbour; weight 0 keeps the row step from reading
    // one. The height is treated likewise.
    const int wx = mWidth >= 2 ? weight(x, ix) : 0;
    const int wy = mHeight >= 2 ? weight(y, iy) : 0;
    const auto row = [&](int rowY) {
        const MColor p = GetRow(rowY)[ix];
        if (wx == 0)
            return p;
        const MColor q = GetRow(rowY)[ix + 1];
        return wx == 255 ? q : Lerp(p, q, wx);
    };
    const MColor top = row(iy);
    if (wy == 0)
        return top;
    const MColor bottom = row(iy + 1);
    return wy == 255 ? bottom : Lerp(top, bottom, wy);
}

// Filters each channel, alpha included, on its own: four horizontal passes, one per neighbouring
// row, then one vertical pass over their results. Those stay floats in between, so only the final
// value is cut to a byte. The tap indices are used unchecked and must lie inside the picture.
MColor MBitmap::GetItemfCubic(float x, float y) const
{
    assert(!mPalletized && "GetItemfCubic samples RGBA pixels");
    if (IsEmpty())
        return {};
    const Cubic::Tap across = Cubic::TapAt(x, mWidth);
    const Cubic::Tap down = Cubic::TapAt(y, mHeight);
    const int* columns = across.index;
    const MColor* rows[4];
    for (int i = 0; i < 4; ++i)
        rows[i] = GetRow(down.index[i]);
    uint8_t result[4];
    for (int c = 0; c < 4; ++c) {
        float filtered[4];
        for (int r = 0; r < 4; ++r) {
            const MColor* row = rows[r];
            filtered[r] =
                Cubic::CatmullRom(Channel(row[columns[0]], c), Channel(row[columns[1]], c),
                                  Channel(row[columns[2]], c), Channel(row[columns[3]], c), across.t);
        }
        result[c] = static_cast<uint8_t>(
            Cubic::CatmullRom(filtered[0], filtered[1], filtered[2], filtered[3], down.t));
    }
    return {result[0], result[1], result[2], result[3]};
}

void MBitmap::SetMaxLoadedPixels(int64_t pixels)
{
    sMaxLoadedPixels = pixels;
}

int64_t MImageLimits::GetMaxPixels()
{
    return sMaxLoadedPixels;
}
