#pragma once

#include "kernel/MString.h"

#include <cstdint>

namespace MColorizationBrightnessAlgorithm {
/// How MColor::Colorize combines the colour's brightness with the tint's.
enum Enum : int32_t
{
    FullBrightness = 0,          ///< overlay: dark tints darken, bright tints brighten
    LinearBrightness = 1,        ///< the sum minus 128
    BrightnessOnlySaturated = 2, ///< shifted by the tint in proportion to the squared saturation
};
/// "Full brightness", "Linear brightness", "Brightness only saturated".
extern const char* const Names[3];
/// The value named by text (ASCII case ignored), -1 when none.
int ParseString(const MStringT<60>& text);
/// ParseString, found through the enum's type (MXmlItem::GetAttributeEnum).
inline int ParseEnumName(Enum, const MStringT<60>& text)
{
    return ParseString(text);
}
} // namespace MColorizationBrightnessAlgorithm

/// The 32-bit colour: bytes red, green, blue, alpha in that memory order (alpha 255 is opaque).
/// A plain value copied by value; all conversions use 8-bit integer arithmetic, as they run per
/// pixel. Hue, saturation and value are 8-bit too: hue 0 red, 85 green, 170 blue.
class MColor
{
public:
    /// Transparent black: every bit 0.
    constexpr MColor() = default;
    /// The given components; opaque unless told otherwise.
    constexpr MColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : Red(red), Green(green), Blue(blue), Alpha(alpha)
    {}
    /// The colour of a 32-bit value read from memory as little-endian: red in the low byte.
    [[nodiscard]] static constexpr MColor FromValue(uint32_t value)
    {
        return MColor(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24));
    }
    /// The 32-bit value of the four bytes read as little-endian: red | green << 8 | blue << 16 | alpha << 24.
    [[nodiscard]] constexpr uint32_t GetValue() const
    {
        return Red | uint32_t{Green} << 8 | uint32_t{Blue} << 16 | uint32_t{Alpha} << 24;
    }

    /// Eight upper-case hexadecimal digits, red, green, blue, alpha ("FF8000FF").
    [[nodiscard]] MStringT<60> GetString() const;
    /// Reads the leading hexadecimal digits (later digits push out the first of more than eight);
    /// a text of exactly 8 characters gives RRGGBBAA, any other RRGGBB with alpha 255.
    /// No "#" prefix: "#FF8000" reads no digit and gives opaque black. Never fails.
    void ParseString(const MStringT<60>& text);

    /// Hue (256 steps round the circle), saturation and value (the largest component).
    void GetHSV(unsigned char& hue, unsigned char& saturation, unsigned char& value) const;
    /// Sets red, green and blue from hue, saturation and value; alpha stays.
    void SetHSV(unsigned char hue, unsigned char saturation, unsigned char value);

    /// Recolours with the tint's hue; takeSaturation takes the tint's saturation (else this
    /// colour's saturation scaled by it), changeBrightness lets the tint move the brightness by
    /// algorithm. The result is mixed in by the tint's alpha; this colour's alpha stays.
    void Colorize(MColor tint, char takeSaturation, char changeBrightness,
                  MColorizationBrightnessAlgorithm::Enum algorithm);
    /// Takes other's saturation, keeping this colour's hue and value, mixed in by other's alpha
    /// (replaced at 255, unchanged at 0); this colour's alpha stays.
    void CopyS(MColor other);
    /// Takes other's value, keeping this colour's hue and saturation, mixed in as CopyS.
    void CopyV(MColor other);
    /// Black becomes white, a colour whose largest component is below 128 its fully bright
    /// version of the same hue, any other colour black; alpha stays.
    void SetMostDifferentBrightness();
    /// The lightest grey whose relative luminance (as the contrast ratio of text counts it) is not
    /// above this colour's: 0 for black, 255 for white, g for the grey g; alpha is ignored.
    uint8_t GetLuminanceGrey() const;
    /// The relative luminance, 0 for black to 1 for white, as the contrast ratio of text counts
    /// it; alpha is ignored.
    [[nodiscard]] double GetRelativeLuminance() const;
    /// The contrast ratio of the two colours as text and its ground (1 to 21); alpha is ignored.
    [[nodiscard]] static double GetContrastRatio(MColor a, MColor b);
    /// This colour when it makes at least ratio with fill; else the tone of its hue nearest to it
    /// that does, on the path from black through its full brightness to white, looked for first
    /// on the lighter side when lighter is set, else on the darker; black or white, whichever
    /// makes more, when no tone does. Alpha stays; the fill's is ignored.
    [[nodiscard]] MColor ReadableOn(MColor fill, double ratio, bool lighter) const;
    /// This colour at opacity: its alpha scaled by opacity, 255 keeping it.
    [[nodiscard]] MColor Faded(uint8_t opacity) const
    {
        MColor c = *this;
        c.Alpha = static_cast<uint8_t>(((Alpha + 1) * opacity) >> 8);
        return c;
    }
    /// This colour laid over fill at its alpha (the fill's alpha is ignored), opaque.
    [[nodiscard]] MColor Over(MColor fill) const;
    /// This colour when, laid over fill at its alpha, it makes at least ratio with fill; else with
    /// the least alpha up to full that does, or full when none does: a faded text fades less where
    /// its fade would not read, never more. An alpha of full or more stays.
    [[nodiscard]] MColor FadedReadableOn(MColor fill, double ratio, uint8_t full) const;

    /// Equal when all four bytes are.
    bool operator==(const MColor& other) const = default;

    uint8_t Red = 0;   ///< first byte in memory
    uint8_t Green = 0; ///< second byte
    uint8_t Blue = 0;  ///< third byte
    uint8_t Alpha = 0; ///< fourth byte; 255 is opaque
};

static_assert(sizeof(MColor) == 4, "a colour is one 32-bit pixel");
