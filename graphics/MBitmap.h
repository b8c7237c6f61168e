#pragma once

#include "graphics/MBaseBitmap.h"
#include "graphics/MColorizationSettings.h"
#include "kernel/MColor.h"
#include "kernel/MList.h"
#include "kernel/MSet.h"
#include "kernel/MString.h"
#include "xml/MResourceLibrary.h"

#include <cstdint>
#include <memory>

class MAlphaMask;
class MFont;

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
class MStream;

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
    /// Takes other's pixels with what a copy keeps (form, size, scale, the nearest and
    /// standard-units flags; clip the whole picture); other is left empty. No texture follows.
    MBitmap(MBitmap&& other) noexcept { Take(other); }
    /// Clears, then takes other's pixels as the move constructor does; a self-move does nothing.
    MBitmap& operator=(MBitmap&& other) noexcept;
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
    /// A palettised picture; palette and indices zero (both kept when the size and form are
    /// already these).
    void CreatePalletized(const MVector2DT<int>& size);
    /// A palettised picture with a copy of the palette; indices zero unless kept as above.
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

    // Whole-picture adjustments, on the 256 palette entries of a palettised picture. None throws;
    // an empty picture is left alone.

    /// A quarter turn clockwise.
    void RotateRight();
    /// Red, green and blue become 255 minus themselves.
    void Invert();
    /// Every alpha becomes the value.
    void SetAlpha(unsigned char alpha);
    /// Every pixel (palette entry) becomes the colour.
    void Fill(MColor colour);
    /// v' = ((v - 127) x round(contrast x 255)) / 255 + round(brightness x 255) + 127, clamped.
    void AdjustContrastBrightness(double contrast, double brightness);
    /// Shifts hue and value and scales saturation by (ds + 256) / 256, each in units of 255.
    void AdjustHSV(double hue, double saturation, double value);
    /// Recolours by the settings, then adjusts contrast, brightness, hue and saturation.
    void Colorize(const MColorizationSettings& settings);
    /// saturation' = offset + trunc(saturation x factor), clamped; hue and value kept.
    void ChangeSaturation(int offset, float factor);
    /// Inverts the brightness, keeping hue and saturation; black becomes white.
    void InvertBrightness();
    /// Gives the pixels of alpha 0 the colour of their neighbours (RGBA only), so filtering at
    /// the edges of transparent areas pulls in no unrelated colour. Leaves the changed flag.
    void FixZeroAlpha();
    /// This bitmap becomes source at half size (2 x 2 blocks, alpha-weighted).
    void CreateHalfSized(const MBitmap& source);
    /// This (empty) bitmap becomes source resampled to the size (quality 0 nearest, 1
    /// bilinear, 2 bicubic; enlarging is never nearest). A palettised source is made RGBA first.
    void CreateSized(const MBitmap& source, const MVector2DT<int>& size, int quality);
    /// Resamples in place; nothing for the current size.
    void ChangeSize(const MVector2DT<int>& size, int quality);
    /// This bitmap becomes the part rect of itself (limited to the picture; RGBA only).
    void Crop(MRectT<int> rect);

    // Picture files. Every failure is an MException with an empty title; a stream's own errors
    // propagate unchanged. A failed load leaves what the reader had made up to the failure.

    /// Replaces the bitmap with the PNG read from the stream: grey (without transparency) and
    /// palette files give a palettised picture, all others RGBA. Raises "Error loading a PNG
    /// file." (code 0) for bad or truncated data and pictures above 2^28 pixels.
    void LoadPNG(MStream& stream);
    /// Opens the file for reading and reads it as PNG.
    void LoadPNG(const MStringT<60>& path);
    /// Writes 8-bit RGBA, or palette with PLTE (and tRNS when an entry is not opaque), level 9.
    /// Raises "Empty image cannot be saved to PNG." (code 0) for an empty bitmap.
    void SavePNG(MStream& stream) const;
    /// Creates the file and writes the PNG.
    void SavePNG(const MStringT<60>& path) const;
    /// Replaces the bitmap with the RGBA decode of the JPEG read from the stream (grey and
    /// colour files; CMYK is refused). Raises "Error loading JPEG file - {0}" (code 0) with
    /// the library's message.
    void LoadJPG(MStream& stream);
    /// Opens the file for reading and reads it as JPEG.
    void LoadJPG(const MStringT<60>& path);

    /// Loads a picture file by its extension ("png", "mimg", "jpg", "jpeg", case and diacritics
    /// ignored), falling back to TGA for other extensions and failed readers. Raises "Could not
    /// load image \"{0}\"." (code 0) when the TGA reader fails too.
    void Load(const MStringT<60>& path);
    /// Reads a TGA (true-colour 8, 16, 24, 32 bits or colour-mapped, plain or run-length coded).
    /// Colour-mapped files stay palettised unless toRGBA is set. Raises "Invalid file contents.
    /// No TGA header present." or "... Invalid TGA header." (code 256; also above 2^28 pixels),
    /// "TGA image file is corrupt." (code 0) for short pixel blocks, the stream read error else.
    void LoadTGA(MStream& stream, char toRGBA);
    /// Opens the file and reads it as TGA.
    void LoadTGA(const MStringT<60>& path, char toRGBA);
    /// Reads the resource's stream as TGA.
    void LoadTGA(MResourceLibrary::Item& item, char toRGBA);
    /// Reads an MIMG container (zlib pixels, JPEG, or JPEG with a zlib alpha plane, delta-coded
    /// per frame). Raises "MIMG file is corrupt." (code 0; also above 2^28 pixels) and "Unknown
    /// MIMG file type. Please update the software." (code 0).
    void LoadMIMG(MStream& stream);
    /// Opens the file and reads it as MIMG.
    void LoadMIMG(const MStringT<60>& path);
    /// Reads an MIMG container from memory (borrowed, not copied).
    void LoadMIMG(const void* data, int size);

    /// The most pixels a picture read from a file may have (default 2^28); larger ones are
    /// refused with the reader's error. Process-wide; a lower cap keeps a fuzzer's inputs cheap.
    static void SetMaxLoadedPixels(int64_t pixels);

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

    /// The drawing primitives, one instance per colour operation (MColorOp): each clips to the
    /// clip rectangle and applies the operator's rule, never setting the changed flag. Defined in
    /// graphics/MBitmap_Lines.h, MBitmap_Rectangles.h, MBitmap_Blits.h and the shape headers; RGBA only (a
    /// palette bitmap is left alone). Anti-aliased one-pixel line between integer points, both ends at full
    /// coverage.
    template <class Op>
    void Line(MVector2DT<int> from, MVector2DT<int> to, Op op);
    /// Anti-aliased line between fractional points, sampled every pixel of length.
    template <class Op>
    void LineF(MVector2DT<double> from, MVector2DT<double> to, Op op);
    /// One-pixel vertical line at column x from y1 to y2 (either order, both ends included) at
    /// full coverage, so the weight is the colour's alpha; rectangle outlines use it.
    template <class Op>
    void VLine(int x, int y1, int y2, Op op);
    /// One-pixel horizontal line on row y from x1 to x2 (either order, both ends included) at
    /// full coverage.
    template <class Op>
    void HLine(int x1, int y, int x2, Op op);
    /// One-pixel outline at full coverage; rect needs top <= bottom.
    template <class Op>
    void Rectangle(const MRectT<int>& rect, Op op);
    /// Fills rect (corners in order; inverted draws nothing) at full coverage.
    template <class Op>
    void FillRectangle(MRectT<int> rect, Op op);
    /// The round shapes (graphics/MBitmap_RoundRects.h, MBitmap_Circles.h): a radius below 0
    /// draws as 0, and a pixel is handed to the rule once unless the comment says otherwise.
    /// One-pixel outline with anti-aliased quarter-circle corners; the radius is limited to half
    /// the shorter side. Radius 0 is the plain border, its corner pixels painted twice.
    template <class Op>
    void RoundRectangle(MRectT<int> rect, int radius, Op op);
    /// Filled rectangle with anti-aliased corners; radius 0 is the plain rectangle.
    template <class Op>
    void FillRoundRectangle(MRectT<int> rect, int radius, Op op);
    /// One-pixel anti-aliased circle outline; radius 0 paints the centre four times.
    template <class Op>
    void Circle(const MVector2DT<int>& centre, int radius, Op op);
    /// Filled disc with a soft rim; radius 0 draws nothing.
    template <class Op>
    void FillCircle(const MVector2DT<int>& centre, int radius, Op op);
    /// Draws the block of source at sourcePos into rect, each pixel weighted by its alpha and
    /// the opacity (op's alpha).
    template <class Op, class Source>
    void BitBlt(MRectT<int> rect, Source& source, MVector2DT<int> sourcePos, Op op);
    /// Tiles sourceRect of source over rect, its top-left pixel falling on (originX, originY).
    template <class Op, class Source>
    void PatBltFromRect(MRectT<int> rect, Source& source, MRectT<int> sourceRect, Op op, int originX,
                        int originY);
    /// Paints op's colour through the block of mask at maskPos, every byte of the block.
    template <class Op>
    void AlphaMask(MRectT<int> rect, MAlphaMask& mask, MVector2DT<int> maskPos, Op op);

    /// The resampling blits (graphics/MBitmap_Stretch.h). Source positions are floats in which
    /// an integer addresses a pixel; dest's corner pixels sample the source rectangle's corner
    /// positions. Reads stay inside the source, writes inside the clip; rectangles that are
    /// reversed or not finite draw nothing. RGBA source and target only.
    /// Stretches (sx1, sy1)-(sx2, sy2) over dest: quality 0 nearest, 1 bilinear, 2 bicubic
    /// (nearest for a source under 2 x 2), any other draws nothing.
    template <class Op, class Source>
    void StretchBlt(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2, Op op,
                    int quality);
    /// Stretches columns sx1 to sx2 across dest (bilinear along the row) and repeats the
    /// whole rows sy1 to sy2 down it, row dest.top showing row sy1 (cut to the source).
    template <class Op, class Source>
    void StretchBltH(MRectT<int> dest, const Source& source, float sx1, int sy1, float sx2, int sy2, Op op);
    /// StretchBltH with the axes exchanged: rows stretched, columns sx1 to sx2 repeated.
    template <class Op, class Source>
    void StretchBltV(MRectT<int> dest, const Source& source, int sx1, float sy1, int sx2, float sy2, Op op);
    /// Maps dest corner to corner onto the source rectangle turned by angle (radians,
    /// anticlockwise on screen) about its centre; only pixels whose position falls inside the
    /// source rectangle are drawn, bilinearly. dest one pixel wide or high draws nothing.
    template <class Op, class Source>
    void RotatedBlt(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                    float angle, Op op);
    /// The nearest-pixel stretch (positions truncated) limited to the pixels whose angle about
    /// dest's centre, clockwise from straight down in (0, 2 pi], lies between the angles.
    template <class Op, class Source>
    void StretchBltArc(MRectT<int> dest, const Source& source, float sx1, float sy1, float sx2, float sy2,
                       double angle1, double angle2, Op op);
    /// Lays the text out in rect with the layout flags and paints every glyph mask with op;
    /// nothing when the font is not loaded. Defined in graphics/MBitmap_Text.h.
    template <class Op>
    void AlignedTextOut(MRectT<int> rect, const MStringT<60>& text, MFont& font, MSet<char> flags, Op op);

    /// One non-horizontal side of a polygon outline as the polygon filler takes it: x is the
    /// side's crossing of the current row in 16.16 fixed point (x1 x 65536 as built), in 64 bits
    /// so that corners anywhere in the int range keep their place; (x1, y1) is the end with
    /// the smaller y; direction is +1 when the outline runs down along it, -1 when up.
    struct PolygonEdge
    {
        int64_t x;
        int32_t x1;
        int32_t y1;
        int32_t x2;
        int32_t y2;
        int32_t direction;
    };
    /// Fills the region enclosed by the closed outlines whose sides are in edges by the
    /// non-zero winding rule, each pixel once at full coverage, from the clip's first row on.
    /// Sorts edges by (y1, x, x2, x1); second is not read. Defined in MBitmap_Polygons.h.
    template <class Op>
    void FillPolygonProcessing(MStaticList<PolygonEdge, 0>& edges, MStaticList<PolygonEdge, 0>& second,
                               Op op);
    /// Fills the closed polygon of the points plus offset (fractional ones truncated toward
    /// zero after the offset is added; points that are not finite are left out, and a ring
    /// reaching beyond 2^30 is cut to that square first, its sides keeping their slopes).
    template <class Op, class Point, class Points>
    void FillPolygon(const Points& points, const Point& offset, Op op);
    /// Fills the triangle (or any fixed ring) of the corners as they are.
    template <class Op, class Corners>
    void FillPolygon(const Corners& corners, Op op);

    /// The software drawer's pens, integer and fractional: (0, 0) until a polyline moves them.
    MVector2DT<int> LinePoint{};
    MVector2DT<double> LinePointF{};

private:
    /// The move: this bitmap must be empty.
    void Take(MBitmap& other) noexcept;
    /// Replaces the pixels by a new block of the size and form (texture deleted, clip whole,
    /// changed flag set); a side <= 0 leaves the bitmap empty.
    uint8_t* Allocate(MVector2DT<int> size, bool palettised);

    bool mPalletized = false;
    std::unique_ptr<uint8_t[]> mBlock;
};
