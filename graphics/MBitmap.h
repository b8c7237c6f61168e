#pragma once

#include "graphics/MBaseBitmap.h"
#include "kernel/MColor.h"

#include <cstdint>
#include <memory>

/// The 256 colours of a palettised bitmap (1,024 bytes).
struct MPalette
{
    MColor entries[256];

    MColor& operator[](int i) { return entries[i]; }
    const MColor& operator[](int i) const { return entries[i]; }
};

static_assert(sizeof(MPalette) == 1024, "a palette is 256 four-byte colours");

/// A picture of 32-bit pixels (red, green, blue, alpha; rows from the top, stride width x 4) or
/// a 256-colour palette followed by one 8-bit index per pixel (stride width). Owns its pixel
/// block and its texture. Every member that replaces or edits the pixels sets the changed flag.
/// No lock: one thread at a time (the GUI thread for back buffers, a pool task for a picture
/// it builds).
class MBitmap : public MBaseBitmap
{
public:
    /// An empty bitmap.
    MBitmap() = default;
    /// An opaque white RGBA picture of the size (empty when a side is not positive).
    explicit MBitmap(MVector2DT<int> size) { Create(size); }
    /// A deep copy (own palette and indices).
    MBitmap(const MBitmap& other) { Duplicate(other); }
    /// Clears, then copies other.
    MBitmap& operator=(const MBitmap& other);
    ~MBitmap() override { Clear(); }

    /// Pixel block null, RGBA, size 0 x 0, clip empty, no texture.
    void Init();
    /// Deletes the texture and the pixels; the bitmap becomes empty.
    void Clear();
    /// An RGBA picture of the size with every byte 0xFF. The same size on an RGBA bitmap keeps
    /// pixels and clip and only sets the changed flag; a side <= 0 leaves the bitmap empty.
    /// A failed allocation throws std::bad_alloc and leaves the bitmap empty.
    void Create(const MVector2DT<int>& size);
    /// The back buffer of a window renderer: the same as Create.
    void CreateSystem(const MVector2DT<int>& size) { Create(size); }
    /// A palettised picture; palette and indices uninitialised (kept when the size and form
    /// are already these).
    void CreatePalletized(const MVector2DT<int>& size);
    /// A palettised picture with a copy of the palette; indices uninitialised.
    void CreatePalletized(const MVector2DT<int>& size, const MPalette& palette);
    /// Deep copy into this bitmap, which must be empty: size, form, scale and the nearest and
    /// standard-units flags; not the tags. Clip = whole picture.
    virtual void Duplicate(const MBitmap& other);
    /// Turns a palettised picture into RGBA; nothing for RGBA.
    void MakeNonpalletized();
    /// Exchanges bytes 0 and 2 of every pixel (or palette entry): blue-green-red-alpha becomes
    /// red-green-blue-alpha. Leaves the changed flag alone.
    void SwapToGetRGBA();

    /// Raw copy of RGBA pixels of source from sourceOffset into dest, clipped as
    /// ClipBlockTransfer; no blending. Both bitmaps RGBA.
    void BitBltFast(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourceOffset);
    /// Writes the colour's four bytes into every pixel of r within the clip. RGBA only.
    void FillRectangleFast(MRectT<int> r, MColor colour);

    /// Bilinear sample with 8-bit weights (RGBA only); positions are limited to the picture.
    [[nodiscard]] MColor GetItemf(float x, float y) const;
    /// Catmull-Rom sample over the 4 x 4 neighbourhood, edges repeated (RGBA only).
    [[nodiscard]] MColor GetItemfCubic(float x, float y) const;

    /// True for palette and indices, false for RGBA pixels (and when empty).
    bool IsPalletized() const { return mPalletized; }
    /// The RGBA pixels, rows from the top; null when empty or palettised.
    MColor* GetPixels() { return mPalletized ? nullptr : reinterpret_cast<MColor*>(mBlock.get()); }
    const MColor* GetPixels() const { return const_cast<MBitmap*>(this)->GetPixels(); }
    /// Row y of the RGBA pixels (0 <= y < height).
    MColor* GetRow(int y) { return GetPixels() + int64_t{y} * mWidth; }
    const MColor* GetRow(int y) const { return GetPixels() + int64_t{y} * mWidth; }
    /// The palette; null unless palettised.
    MPalette* GetPalette() { return mPalletized ? reinterpret_cast<MPalette*>(mBlock.get()) : nullptr; }
    const MPalette* GetPalette() const { return const_cast<MBitmap*>(this)->GetPalette(); }
    /// The indices after the palette, rows from the top; null unless palettised.
    uint8_t* GetIndices() { return mPalletized ? mBlock.get() + sizeof(MPalette) : nullptr; }
    const uint8_t* GetIndices() const { return const_cast<MBitmap*>(this)->GetIndices(); }
    /// The colour at (x, y) of either form; the point must lie inside the picture.
    [[nodiscard]] MColor GetItem(int x, int y) const;

private:
    /// Replaces the pixels by a new block of the size and form (texture deleted, clip whole,
    /// changed flag set); a side <= 0 leaves the bitmap empty.
    uint8_t* Allocate(MVector2DT<int> size, bool palettised);

    bool mPalletized = false;
    std::unique_ptr<uint8_t[]> mBlock;
};
