#pragma once

#include "kernel/MColor.h"

#include <cmath>

/// The colour source of a filled graph: the colour of the curve and of the base line along the
/// graph, at a position from 0 (the first point) toward 1. The graph subsystem derives its
/// varying sources from it; the drawers only read colours.
class MGraphColors
{
public:
    virtual ~MGraphColors() = default;

    /// True when the colour does not vary along the graph.
    [[nodiscard]] virtual bool IsConstant() const = 0;
    /// The colour of the curve at the position.
    [[nodiscard]] virtual MColor GetColor(float position) const = 0;
    /// The colour at the base line at the position.
    [[nodiscard]] virtual MColor GetColorBase(float position) const = 0;
    /// Scales the opacity of the source's colours by the factor, each call again.
    virtual void SetAlpha(float factor) = 0;
};

/// One fixed pair of colours: the curve's and the base line's, wherever asked.
class MGraphColorsConstant : public MGraphColors
{
public:
    MGraphColorsConstant() = default;
    MGraphColorsConstant(MColor color, MColor colorBase) : mColor(color), mColorBase(colorBase) {}

    [[nodiscard]] bool IsConstant() const override { return mColor == mColorBase; }
    [[nodiscard]] MColor GetColor(float) const override { return mColor; }
    [[nodiscard]] MColor GetColorBase(float) const override { return mColorBase; }
    /// Each alpha becomes alpha x factor in single precision, truncated and kept within 0 to
    /// 255; a product that is not a number gives 255.
    void SetAlpha(float factor) override
    {
        mColor.Alpha = ScaledAlpha(mColor.Alpha, factor);
        mColorBase.Alpha = ScaledAlpha(mColorBase.Alpha, factor);
    }

private:
    static uint8_t ScaledAlpha(uint8_t alpha, float factor)
    {
        const float product = static_cast<float>(alpha) * factor;
        if (std::isnan(product) || product >= 255.0f)
            return 255;
        if (product <= 0.0f)
            return 0;
        return static_cast<uint8_t>(product);
    }

    MColor mColor;
    MColor mColorBase;
};
