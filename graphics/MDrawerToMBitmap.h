#pragma once

#include "graphics/MDrawer.h"
#include "graphics/MPolygon.h"

#include <cstdint>

/// The software back end of MDrawer: carries out drawing operations by writing pixels into a
/// target MBitmap. Each call looks at its colour operation once and runs the instance of the
/// primitive's MBitmap template for that operation; None and values outside 1 to 26 draw
/// nothing. Every primitive runs under one guard: an MException is dropped, any other
/// exception is reported through MFATALEXCEPTION, and the call returns normally.
/// Borrows its target (the owner attaches it before painting and keeps it alive). A null,
/// empty or palette target draws nothing. Operations it does not override keep the base's
/// behaviour, which for a drawer without a parent is to draw nothing. One thread at a time,
/// with its target.
class MDrawerToMBitmap : public MDrawer
{
public:
    MDrawerToMBitmap() = default;
    explicit MDrawerToMBitmap(MBitmap* target) : mTarget(target) {}
    ~MDrawerToMBitmap() override = default;

    /// The bitmap drawn into; borrowed, may be null.
    MBitmap* GetTarget() const { return mTarget; }
    void SetTarget(MBitmap* target) { mTarget = target; }
    /// The option byte: 1 in a window's drawer, else the renderer's drawer option.
    uint8_t GetOption() const { return mOption; }
    void SetOption(uint8_t option) { mOption = option; }

    /// The target's width in pixels; 0 without a target.
    int GetWidth() override;
    /// The target's height in pixels; 0 without a target.
    int GetHeight() override;
    /// The target's clip rectangle, shared by every drawer of that bitmap; empty without a target.
    MRectT<int> GetClipRect() const override;
    /// Limits the target's clip to the rectangle and the picture; may leave it empty.
    void SetClipRect(const MRectT<int>& rect) override;

    /// Tiles sourceRect of source over rect from rect's own corner; opacity scales each source
    /// pixel's alpha. A source without pixels draws nothing.
    void PatBltFromRect(MRectT<int> rect, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                        MColorOp::Enum op) override;
    /// Draws the block of source whose top-left pixel is sourcePos into rect. Copy copies all
    /// four bytes whatever the opacity and marks the target changed.
    void BitBlt(MRectT<int> rect, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity,
                MColorOp::Enum op) override;
    /// Stretches sourceRect (corner pixel onto corner pixel) over rect, bilinearly; opacity
    /// scales each sample's alpha. A source without pixels draws nothing.
    void StretchBlt(MRectT<int> rect, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                    MColorOp::Enum op) override;
    /// StretchBlt with each corner rounded to the nearest integer, ties to even; a corner that is
    /// not finite draws nothing.
    void StretchBltF(MRectT<double> rect, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                     MColorOp::Enum op) override;
    /// Stretches sourceRect's columns across rect and repeats its rows down from rect's top.
    void StretchBltH(MRectT<int> rect, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                     MColorOp::Enum op) override;
    /// Stretches sourceRect's rows down rect and repeats its columns across from rect's left.
    void StretchBltV(MRectT<int> rect, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                     MColorOp::Enum op) override;
    /// sourceRect stretched over rect and turned by angle (radians, anticlockwise on screen)
    /// about its centre; pixels outside the turned picture stay.
    void RotatedBlt(MRectT<int> rect, MBitmap& source, MRectT<int> sourceRect, float angle,
                    unsigned char opacity, MColorOp::Enum op) override;
    /// The nearest-pixel stretch limited to the pixels whose angle about rect's centre
    /// (clockwise from straight down, 0 to 2 pi) lies between the two angles.
    void StretchBltArc(MRectT<int> rect, MBitmap& source, MRectT<int> sourceRect, double angle1,
                       double angle2, unsigned char opacity, MColorOp::Enum op) override;
    /// Paints colour through the block of mask whose top-left byte is maskPos.
    void AlphaMask(MRectT<int> rect, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                   MColorOp::Enum op) override;
    /// Lays the text out with the layout engine and paints every glyph mask with the operation;
    /// nothing for an unloaded font or an operation outside 1 to 26.
    void AlignedTextOutCore(MFont& font, MRectT<int> rect, const MStringT<60>& text, MSet<char> flags,
                            MColor colour, MColorOp::Enum op) override;

    /// Adds a point to the current polyline: the first after LineFinish only places the pen.
    void LineTo(const MVector2DT<int>& point, const MLineParams& params) override;
    /// One anti-aliased segment; pen and point count untouched.
    void Line(const MVector2DT<int>& from, const MVector2DT<int>& to, const MLineParams& params) override;
    /// The fractional LineTo, sharing the point count; a point within 1e-10 of the pen draws nothing.
    void LineToF(const MVector2DT<double>& point, const MLineParams& params) override;
    /// One fractional segment, sampled every pixel of length; pen and point count untouched.
    void LineF(const MVector2DT<double>& from, const MVector2DT<double>& to,
               const MLineParams& params) override;
    /// Ends the polyline: the next LineTo or LineToF only places its pen.
    void LineFinish() override { mLineCount = 0; }
    /// Points since the last LineFinish; stops at the largest int.
    int GetLineCount() const { return mLineCount; }

    /// The one-pixel outline of rect (corners in any order) at full coverage.
    void Rectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op) override;
    /// Fills rect (corners in any order). Copy, and AlphaBlend at alpha 255, write all four
    /// bytes and mark the target changed.
    void FillRectangle(MRectT<int> rect, MColor colour, MColorOp::Enum op) override;
    /// A two-colour linear gradient, first at the left (Horizontal) or top: the rectangle
    /// normalised, then FillRectangleGradientDefault.
    void FillRectangleGradient(MRectT<int> rect, MColor first, MColor second, MOrientation::Enum orientation,
                               MColorOp::Enum op) override;

    /// The one-pixel outline of rect (corners in any order) with anti-aliased quarter-circle
    /// corners, the radius limited to half the shorter side; radius 0 or less: the plain border.
    void RoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op) override;
    /// Fills rect (corners in any order) with anti-aliased corners, each pixel once; radius 0 or
    /// less fills the plain rectangle.
    void FillRoundRectangle(MRectT<int> rect, int radius, MColor colour, MColorOp::Enum op) override;
    /// The anti-aliased one-pixel circle; radius 0 or less paints the centre, four times.
    void Circle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op) override;
    /// The filled disc with a soft rim; radius 0 or less draws nothing.
    void FillCircle(MVector2DT<int> centre, int radius, MColor colour, MColorOp::Enum op) override;
    /// Fills the triangle of the three corners, its sides and corners included, each covered
    /// pixel once at full coverage; no anti-aliasing.
    void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor colour,
                      MColorOp::Enum op) override;
    /// Anti-aliased segments between consecutive points plus offset (a repeated point is
    /// skipped); never closed. The integer pen ends on the last point. The width is not read.
    void PolyLine(MPolygonT<MVector2DT<int>>& points, const MLineParams& params,
                  const MVector2DT<int>& offset) override;
    /// The fractional PolyLine: a point within 1e-10 of the last point drawn to is skipped;
    /// the fractional pen ends on the last point drawn to.
    void PolyLineF(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                   const MVector2DT<int>& offset) override;
    /// Fills the closed polygon of the points plus offset by the non-zero winding rule, its
    /// outline included, each pixel once at full coverage.
    void FillPolygon(MPolygonT<MVector2DT<int>>& points, MColor colour, MColorOp::Enum op,
                     const MVector2DT<int>& offset) override;
    /// FillPolygon for fractional points: each point plus offset is truncated toward zero;
    /// points that are not finite are left out, and a polygon reaching beyond 2^30 is cut
    /// along its own sides first.
    void FillPolygonF(MPolygonT<MVector2DT<double>>& points, MColor colour, MColorOp::Enum op,
                      const MVector2DT<int>& offset) override;
    /// A curve whose x grows from point to point: drawn by this drawer's PolyLineF.
    void PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& points, const MLineParams& params,
                                 const MVector2DT<int>& offset) override;
    /// Fills between the curve (two points at least) and the row baseY with the colour
    /// source's base colour at 0, through this drawer's FillPolygonF. The curve is extended
    /// by its two feet for the call and gets its count back on every path.
    void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& points, int baseY, MGraphColors& colours,
                              MColorOp::Enum op, const MVector2DT<int>& offset) override;
    /// Fills the band between upper (two points at least) and lower (reversed) through
    /// FillPolygonF; upper gets its count back on every path, lower is only read.
    void PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                      MPolygonT<MVector2DT<double>>& lower, MColor colour, MColorOp::Enum op,
                                      const MVector2DT<int>& offset) override;
    /// Stores the colour's four bytes at the point when it lies inside the clip; no operation.
    void SetPixel(const MVector2DT<int>& point, MColor colour) override;

private:
    /// The target when it can be drawn into: not null, not empty, RGBA.
    MBitmap* GetDrawableTarget() const;

    MBitmap* mTarget = nullptr;
    uint8_t mOption = 0;
    int32_t mLineCount = 0;
};
