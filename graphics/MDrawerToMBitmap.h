#pragma once

#include "graphics/MDrawer.h"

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
    /// Paints colour through the block of mask whose top-left byte is maskPos.
    void AlphaMask(MRectT<int> rect, MAlphaMask& mask, MVector2DT<int> maskPos, MColor colour,
                   MColorOp::Enum op) override;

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

private:
    /// The target when it can be drawn into: not null, not empty, RGBA.
    MBitmap* GetDrawableTarget() const;

    MBitmap* mTarget = nullptr;
    uint8_t mOption = 0;
    int32_t mLineCount = 0;
};
