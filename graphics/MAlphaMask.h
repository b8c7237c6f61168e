#pragma once

#include "graphics/MBaseBitmap.h"
#include "graphics/MBitmap.h"
#include "kernel/MColor.h"
#include "kernel/MSet.h"
#include "kernel/MString.h"

#include <algorithm>
#include <cstdint>
#include <memory>

class MFont;
class MRenderingDrawer;
class MStream;

/// The two ways a coverage value s (0 to 255) lands on a mask byte d, each with an opacity.
namespace MAlphaOp {
/// d = ((s + 1) x opacity) >> 8: with opacity 255 a plain copy of s.
struct Set
{
    unsigned char opacity = 255;
    uint8_t operator()(int s, int /*d*/) const { return static_cast<uint8_t>(((s + 1) * opacity) >> 8); }
};
/// d = min(255, d + (((opacity + 1) x s) >> 8)): with opacity 255 a saturating sum.
struct Add
{
    unsigned char opacity = 255;
    uint8_t operator()(int s, int d) const
    {
        return static_cast<uint8_t>(std::min(255, d + (((opacity + 1) * s) >> 8)));
    }
};
} // namespace MAlphaOp

/// An 8-bit coverage picture (0 uncovered, 255 covered; rows from the top, stride width): font
/// glyphs, rendered text, single-colour icons and the OpenGL drawer's shape masks. Owns its
/// coverage, its texture and a cached coloured bitmap. Not copyable. One thread at a time.
class MAlphaMask : public MBaseBitmap
{
public:
    /// An empty mask.
    MAlphaMask() = default;
    ~MAlphaMask() override { Clear(); }

    /// Size 0 x 0, clip empty.
    void Init() { InitBase(); }
    /// Frees the coverage, the cached bitmap and the texture; the mask becomes empty.
    void Clear();
    /// Clear, then an uninitialised coverage block of the size, clip = whole (empty for a side <= 0).
    void Create(const MVector2DT<int>& size);
    /// Every coverage byte = value; drops the cached coloured bitmap.
    void Fill(unsigned char value);

    /// The mask coloured: red, green, blue of the colour, alpha = ((colour alpha + 1) x coverage)
    /// >> 8. Owned by the mask and kept while the colour stays the same (later edits of the mask
    /// show only after Fill, Clear or Create).
    MBitmap* GetBitmap(MColor colour);

    /// This (empty) mask becomes source resampled to size (quality 0 nearest, 1 and 2 bilinear;
    /// enlarging is never nearest); sets the changed flag.
    void CreateSized(const MAlphaMask& source, const MVector2DT<int>& size, int quality);
    /// Resamples in place; nothing (and no changed flag) for the current size.
    void ChangeSize(const MVector2DT<int>& size, int quality);
    /// out = this mask turned a quarter counter-clockwise.
    void GetRotatedL(MAlphaMask& out) const;
    /// out = this mask turned a quarter clockwise.
    void GetRotatedR(MAlphaMask& out) const;

    /// Reads a "MASK" stream. A short read raises "Could not read the required data from
    /// stream." (code 256), a wrong magic, a negative size or one above 2^28 pixels
    /// "Alphamask stream content is invalid." (code 0); the mask then stays as it was.
    void Load(MStream& stream);
    /// Reads a "MASK" block from memory (borrowed, not copied); compressed set tries zlib first
    /// and falls back to the plain form when that fails.
    void Load(const void* data, int size, char compressed);
    /// Writes the "MASK" stream: magic, width, height, two zero words, the coverage.
    void Save(MStream& stream) const;

    /// Combines a block of source from sourceOffset into dest (clipped as ClipBlockTransfer)
    /// with op; invert non-zero uses 255 minus the source byte.
    template <class Op>
    void AlphaMask(MRectT<int> dest, MAlphaMask& source, MVector2DT<int> sourceOffset, Op op, int invert);
    /// Stretches the source area (x1, y1)-(x2, y2) over dest within the clip (quality 0
    /// nearest, else bilinear; nearest for a source under 2 pixels on a side).
    template <class Op, class Source>
    void StretchBlt(MRectT<int> dest, const Source& source, float x1, float y1, float x2, float y2, Op op,
                    int quality);
    /// Combines an anti-aliased disc of the radius (at least 1) around centre.
    template <class Op>
    void FillCircle(const MVector2DT<int>& centre, int radius, Op op);
    /// Writes a rounded rectangle of the radius (limited to half the smaller side) at the op's
    /// opacity: full inside, each arc pixel its own coverage. Instantiated for MAlphaOp::Set.
    template <class Op>
    void FillRoundRectangle(const MRectT<int>& rect, int radius, Op op);
    /// Combines an anti-aliased line from a to b, clipped to the clip rectangle.
    template <class Op>
    void LineF(MVector2DT<double> a, MVector2DT<double> b, Op op);

    /// Lays the text out in rect with the layout flags and adds every glyph's coverage with op;
    /// nothing when the font is not loaded. Instantiated for MAlphaOp::Add.
    template <class Op>
    void AlignedTextOut(MRectT<int> rect, const MStringT<60>& text, MFont& font, MSet<char> flags, Op op);
    /// Combines every glyph mask a layout hands out, read to its end.
    template <class Op>
    void TextOut(MRenderingDrawer layout, Op& op);

    /// The coverage bytes; null when empty.
    uint8_t* GetData() { return mData.get(); }
    const uint8_t* GetData() const { return mData.get(); }
    /// Row y of the coverage (0 <= y < height).
    uint8_t* GetRow(int y) { return mData.get() + int64_t{y} * mWidth; }
    const uint8_t* GetRow(int y) const { return mData.get() + int64_t{y} * mWidth; }

private:
    /// Takes over a new coverage block of the size (texture and cache dropped, clip whole).
    void Adopt(std::unique_ptr<uint8_t[]> data, MVector2DT<int> size);

    std::unique_ptr<uint8_t[]> mData;
    std::unique_ptr<MBitmap> mCachedBitmap;
    MColor mCachedColour{255, 255, 255, 255};
};
