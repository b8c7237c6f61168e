#pragma once

#include "graphics/MColorOp.h"
#include "kernel/MColor.h"
#include "kernel/MRectT.h"
#include "kernel/MString.h"

#include <cstdint>

namespace MGradientType {
/// The eight arrangements of a two-colour gradient fill.
enum Enum : int32_t
{
    Vertical,
    VerticalInverted,
    VerticalDouble,
    VerticalDoubleInverted,
    Horizontal,
    HorizontalInverted,
    HorizontalDouble,
    HorizontalDoubleInverted,
};
/// "Vertical", "Vertical inverted", ... "Horizontal double inverted".
extern const char* const Names[8];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MGradientType

namespace MCornerType {
/// The corner styles of a framed rectangle (the style's "cornertype").
enum Enum : int32_t
{
    Normal,
    Round,
    RoundExterior,
    RoundLeftLine,
    RoundRightLine,
    RoundLeftRightLine,
    RoundTopLine,
    RoundBottomLine,
    RoundTopBottomLine,
    Triangle,
    TriangleExterior,
};
/// "Normal", "Round", "Round exterior", ... "Triangle exterior".
extern const char* const Names[11];
int ParseString(const MStringT<60>& text);
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MCornerType

/// What MDrawer::PaintRectangle paints: a rectangle with a border and a fill, each skipped at
/// alpha 0; a second fill colour that differs makes the fill a gradient.
struct MRectangleDrawParams
{
    MRectT<int> Rect{0, 0, -1, -1};
    MColorOp::Enum BorderOp = MColorOp::AlphaBlend;
    MColorOp::Enum FillOp = MColorOp::AlphaBlend;
    /// Pixels.
    int32_t BorderWidth = 1;
    /// The radius of "Round", the cut of "Triangle".
    int32_t CornerSize = 0;
    MColor BorderColor;
    MColor FillColor;
    MColor FillColor2;
    MGradientType::Enum GradientType = MGradientType::Vertical;
    MCornerType::Enum CornerType = MCornerType::Normal;
};
