#pragma once

#include "graphics/MColorOp.h"
#include "graphics/MLineParams.h"
#include "graphics/MRectangleDrawParams.h"
#include "graphics/MStyleEnums.h"
#include "kernel/MColor.h"
#include "kernel/MOrientation.h"
#include "kernel/MRectT.h"
#include "kernel/MSet.h"
#include "kernel/MString.h"
#include "kernel/MVector2DT.h"

#include <cstdint>
#include <type_traits>

class MAlphaMask;
class MBitmap;
class MFont;
class MGraphColors;
template <class T>
class MPolygonT;

/// What an image is painted with in MDrawer::AlignedBlt: a bitmap with an opacity, a mask
/// with a colour.
template <class Image>
struct MAlignedBltPaint;
template <>
struct MAlignedBltPaint<MBitmap>
{
    using Type = unsigned char;
};
template <>
struct MAlignedBltPaint<MAlphaMask>
{
    using Type = MColor;
};

/// The drawing interface every paint goes through. A back end (the software drawer, the
/// OpenGL drawer) overrides the drawing operations; the base itself is a sub-area drawer: it
/// moves every destination coordinate by its origin and forwards the call to its parent, and
/// it forwards the style queries unchanged. Only the back end holds a clip rectangle; a
/// sub-area does not clip to its own size. Borrows its parent, which must outlive it. A drawer
/// without a parent draws nothing and cannot answer style queries (they throw MException).
/// One thread at a time.
class MDrawer
{
public:
    /// A back end's base: no parent, origin 0, size 0.
    MDrawer() = default;
    /// A sub-area of parent at origin; a size of 0 means the parent's size less the origin.
    MDrawer(MDrawer* parent, MVector2DT<int> origin, MVector2DT<int> size = {});
    MDrawer(const MDrawer&) = delete;
    MDrawer& operator=(const MDrawer&) = delete;
    virtual ~MDrawer() = default;

    /// The drawer this one forwards to; null for a back end.
    MDrawer* GetParent() const { return mParent; }
    /// Added to every destination coordinate forwarded to the parent.
    MVector2DT<int> GetOrigin() const { return {mOriginX, mOriginY}; }
    void SetOrigin(MVector2DT<int> origin);
    /// The stored size; 0 stands for the parent's size less the origin.
    void SetSize(MVector2DT<int> size);
    /// Alpha of the shadow under text; 0 means none.
    uint8_t GetTextShadowAlpha() const { return mTextShadowAlpha; }
    void SetTextShadowAlpha(uint8_t alpha) { mTextShadowAlpha = alpha; }

    // --- Size -----------------------------------------------------------------------------

    /// Width of the drawable area: the stored width, else the parent's less origin x.
    virtual int GetWidth();
    /// Height of the drawable area: the stored height, else the parent's less origin y.
    virtual int GetHeight();

    // --- Style queries (forwarded to the parent) -------------------------------------------

    /// The standard icon as a coverage mask.
    virtual MAlphaMask& GetIcon(MStdIcon::Enum icon);
    /// The standard message bitmap.
    virtual MBitmap& GetBitmap(MStdBitmap::Enum bitmap);
    /// The standard font; -1 stands for the control's own font.
    virtual MFont& GetFont(MStdFont::Enum font);
    /// The standard colour.
    virtual MColor GetColor(MStdColor::Enum colour);
    /// The colour adapted by the style to the control and its state.
    virtual MColor AdjustColor(MColor colour);
    /// The standard colour of a text drawn at opacity, which the style may turn, or fade less,
    /// to read on the backdrop; a back end without a parent gives GetColor at that opacity.
    virtual MColor GetTextColor(MStdColor::Enum colour, uint8_t opacity = 255);
    /// The opaque colour the texts painted next lie on, set by whoever painted it (a selected
    /// row); alpha 0 when the control's own is meant.
    virtual MColor GetBackdrop() const;
    /// Changes that colour for later text colours.
    virtual void SetBackdrop(MColor backdrop);
    /// A style metric.
    virtual int GetMetrics(MStyleMetrics::Enum metric);
    /// A length in standard units in pixels, horizontally.
    virtual int ConvertStandardX(int length);
    /// A length in standard units in pixels, vertically.
    virtual int ConvertStandardY(int length);
    /// The state the style queries use.
    virtual MControlState::Set GetControlState() const;
    /// Changes that state for later queries.
    virtual void SetControlState(MControlState::Set state);

    // --- Clip -----------------------------------------------------------------------------

    /// The current clip rectangle: the parent's less the origin; empty without a parent.
    virtual MRectT<int> GetClipRect() const;
    /// Sets the clip rectangle every drawing operation clips to (given to the parent moved).
    virtual void SetClipRect(const MRectT<int>& rect);

    // --- Blits ----------------------------------------------------------------------------

    /// Fills dest with the source rectangle repeated as a pattern.
    virtual void PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect,
                                unsigned char opacity, MColorOp::Enum op);
    /// Copies source's pixels from sourcePos onward into dest (dest's size).
    virtual void BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity,
                        MColorOp::Enum op);
    /// Paints colour through the mask's coverage from maskPos onward.
    virtual void AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                           MColorOp::Enum op);
    /// Scales the source rectangle into dest.
    virtual void StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                            MColorOp::Enum op);
    /// StretchBlt to a fractional destination.
    virtual void StretchBltF(MRectT<double> dest, MBitmap& source, MRectT<int> sourceRect,
                             unsigned char opacity, MColorOp::Enum op);
    /// The image blit: BitBlt with the same arguments.
    virtual void BitBltImage(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos,
                             unsigned char opacity, MColorOp::Enum op);
    /// The image mask blit: AlphaMask with the same arguments.
    virtual void BitBltImage(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                             MColorOp::Enum op);
    /// Stretches horizontally, tiles vertically.
    virtual void StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                             MColorOp::Enum op);
    /// Stretches vertically, tiles horizontally.
    virtual void StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                             MColorOp::Enum op);
    /// The source rotated by angle (radians) about its centre into dest.
    virtual void RotatedBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, float angle,
                            unsigned char opacity, MColorOp::Enum op);
    /// StretchBlt limited to the pixels whose angle about the centre lies between the angles.
    virtual void StretchBltArc(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, double angle1,
                               double angle2, unsigned char opacity, MColorOp::Enum op);

    // --- Text -----------------------------------------------------------------------------

    /// Draws the text through AlignedTextOutCore: nothing for a transparent colour or an
    /// unloaded font; above 10 pixels of line height, first a shadow of the text shadow alpha in
    /// the inverted colour one pixel right and down. Never throws.
    void AlignedTextOut(MFont& font, MRectT<int> rect, const MStringT<60>& text, MSet<char> flags,
                        MColor colour, MColorOp::Enum op);
    /// Lays the text out in rect with the layout flags and paints each glyph in colour.
    virtual void AlignedTextOutCore(MFont& font, MRectT<int> rect, const MStringT<60>& text, MSet<char> flags,
                                    MColor colour, MColorOp::Enum op);

    // --- Lines ----------------------------------------------------------------------------

    /// Polyline step: the first call after LineFinish only places the pen.
    virtual void LineTo(const MVector2DT<int>& point, const MLineParams& params);
    /// One line from a to b.
    virtual void Line(const MVector2DT<int>& a, const MVector2DT<int>& b, const MLineParams& params);
    /// Anti-aliased LineTo.
    virtual void LineToF(const MVector2DT<double>& point, const MLineParams& params);
    /// Anti-aliased line.
    virtual void LineF(const MVector2DT<double>& a, const MVector2DT<double>& b, const MLineParams& params);
    /// Ends the current polyline.
    virtual void LineFinish();

    // --- Shapes ---------------------------------------------------------------------------

    /// One-pixel outline.
    virtual void Rectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op);
    /// Filled rectangle.
    virtual void FillRectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op);
    /// Two-colour gradient, first at the left (Horizontal) or top (Vertical).
    virtual void FillRectangleGradient(MRectT<int> rect, MColor first, MColor second,
                                       MOrientation::Enum orientation, MColorOp::Enum op);
    /// Outline with rounded corners.
    virtual void RoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op);
    /// Filled rounded rectangle.
    virtual void FillRoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op);
    /// Anti-aliased circle.
    virtual void Circle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op);
    /// Anti-aliased disc.
    virtual void FillCircle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op);
    /// Filled triangle.
    virtual void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor colour,
                              MColorOp::Enum op);
    /// Lines between consecutive points, each point plus offset.
    virtual void PolyLine(MPolygonT<MVector2DT<int>>& points, const MLineParams& params,
                          const MVector2DT<int>& offset);
    /// Anti-aliased polyline, skipping repeated points.
    virtual void PolyLineF(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                           const MVector2DT<int>& offset);
    /// Filled polygon.
    virtual void FillPolygon(MPolygonT<MVector2DT<int>>& points, MColor colour, MColorOp::Enum op,
                             const MVector2DT<int>& offset);
    /// Filled polygon with fractional points.
    virtual void FillPolygonF(MPolygonT<MVector2DT<double>>& points, MColor colour, MColorOp::Enum op,
                              const MVector2DT<int>& offset);
    /// A curve whose x grows from point to point.
    virtual void PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                                         const MVector2DT<int>& offset);
    /// The area between the curve (two points at least) and the line y = baseY.
    virtual void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& points, int baseY, MGraphColors& colours,
                                      MColorOp::Enum op, const MVector2DT<int>& offset);
    /// The band between two curves, filled as one polygon.
    virtual void PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                              MPolygonT<MVector2DT<double>>& lower, MColor colour,
                                              MColorOp::Enum op, const MVector2DT<int>& offset);
    /// Sets one pixel to the colour.
    virtual void SetPixel(const MVector2DT<int>& point, MColor colour);

    // --- Composites (built on the operations above, so every back end has them) ------------

    /// Fills dest from the source rectangle by mode: 0 stretch, 1 tile across, 2 tile down,
    /// 3 tile both; the bit of 4 paints nothing; throws MException (0) for other modes.
    void FillBlt(const MRectT<int>& dest, MBitmap& bitmap, const MRectT<int>& sourceRect, MSet<char> mode,
                 unsigned char opacity, MColorOp::Enum op);
    /// The nine-patch blit: corners kept (scaled down when dest is small), edges and centre by
    /// their modes. Returns the corner scale used.
    double StretchBltWithCorners(const MRectT<int>& dest, MBitmap& bitmap, const MRectT<int>& sourceRect,
                                 MVector2DT<int> corner, MSet<char> centreMode, MSet<char> topBottomMode,
                                 MSet<char> leftRightMode, unsigned char opacity, MColorOp::Enum op,
                                 double scale);
    /// The gradient as one FillRectangle per column or row inside the clip.
    void FillRectangleGradientDefault(MRectT<int> rect, MColor first, MColor second,
                                      MOrientation::Enum orientation, MColorOp::Enum op);
    /// One of the eight gradient arrangements through FillRectangleGradient.
    void FillRectangleGradientFull(MRectT<int> rect, MColor first, MColor second, MGradientType::Enum type,
                                   MColorOp::Enum op);
    /// Two halves, first to second and back.
    void FillRectangleGradientDouble(MRectT<int> rect, MColor first, MColor second,
                                     MOrientation::Enum orientation, MColorOp::Enum op);
    /// A framed, filled rectangle with its corner style; restores the clip it narrows.
    void PaintRectangle(const MRectangleDrawParams& params);
    /// The left and right border bands, inset at top and bottom.
    void PaintRectangleBordersLR(const MRectangleDrawParams& params, int inset, char left, char right);
    /// The top and bottom border bands, inset at left and right.
    void PaintRectangleBordersUD(const MRectangleDrawParams& params, int inset, char top, char bottom);
    /// Places the image in target by the flags (1 left, 2 right, 4 fill width, 8 top, 0x10
    /// bottom, 0x20 fill height), shrunk to fit with its aspect kept. size.x < 0 takes the
    /// source rectangle's size. Returns the rectangle painted, {0, 0, -1, -1} for none.
    /// Instantiated for (MBitmap, unsigned char opacity) and (MAlphaMask, MColor).
    template <class Image, class Paint = typename MAlignedBltPaint<Image>::Type>
    MRectT<int> AlignedBlt(const MRectT<int>& target, Image& image, const MRectT<int>& sourceRect,
                           MSet<unsigned char> flags, std::type_identity_t<Paint> paint, MColorOp::Enum op,
                           MVector2DT<int> size);

private:
    /// PaintRectangle's "Triangle" corners cut by more than the border.
    void PaintTriangleCorners(const MRectangleDrawParams& params);
    MRectT<int> Moved(MRectT<int> rect) const;
    MVector2DT<int> Moved(MVector2DT<int> point) const;
    MVector2DT<double> Moved(MVector2DT<double> point) const;
    /// The parent that must answer a style query; throws MException when there is none.
    MDrawer& StyleParent() const;

    MDrawer* mParent = nullptr;
    int32_t mOriginX = 0;
    int32_t mOriginY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint8_t mTextShadowAlpha = 0;
};

extern template MRectT<int> MDrawer::AlignedBlt<MBitmap, unsigned char>(const MRectT<int>&, MBitmap&,
                                                                        const MRectT<int>&,
                                                                        MSet<unsigned char>, unsigned char,
                                                                        MColorOp::Enum, MVector2DT<int>);
extern template MRectT<int> MDrawer::AlignedBlt<MAlphaMask, MColor>(const MRectT<int>&, MAlphaMask&,
                                                                    const MRectT<int>&, MSet<unsigned char>,
                                                                    MColor, MColorOp::Enum, MVector2DT<int>);
