#pragma once

#include "gui/controls/MControlContent.h"

/// A colour swatch under an optional content: its own colour when that has alpha (or always,
/// with ShowsOwnColor), else a standard colour of the style, with an opacity, inset and rounded
/// corners.
class MColorBox : public MControlContent
{
public:
    MColorBox(MControl& parent, const MStringT<60>& id);
    /// 1 by 1 without a content; the content's needs with one.
    void GetMinimalClientAreaSize(int& width, int& height) override;
    void Paint(MDrawer& drawer) override;
    /// The link cursor when LinkCursor is set.
    int GetCursor(MVector2DT<int> position, MCursor** cursor) override;
    /// True when the content has an image, a mark-up document or a text that is not empty.
    bool HasVisibleContent();

    int32_t StdColor = MStdColor::Shape;
    uint8_t Opacity = 255;
    MColor Color{255, 255, 255, 0};
    int32_t CornerRadius = 0;
    int32_t Inset = 0;
    uint8_t LinkCursor = 0;
    /// Set by swatches that show a chosen colour: the own colour is painted whatever its alpha,
    /// so a transparent one leaves the background, never the standard colour.
    uint8_t ShowsOwnColor = 0;
};
