/*
 * Converts colours between hexadecimal text, RGB bytes and 8-bit hue, saturation and value, and
 * tints, blends and compares them. Colorize, CopyS and CopyV go through GetHSV, change the parts,
 * return through SetHSV and are mixed in by alpha. Contrast work rests on a shared table of linear
 * light, built on first use; ReadableOn and FadedReadableOn search step by step for a colour that
 * reaches a ratio. Integer divisions truncate, so a trip through HSV can shift a component
 * slightly.
 */
#include "kernel/MColor.h"

#include "kernel/MKeywordResolver.h"
#include "kernel/MStringFormatter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

const char* const MColorizationBrightnessAlgorithm::Names[3] = {"Full brightness", "Linear brightness",
                                                                "Brightness only saturated"};

int MColorizationBrightnessAlgorithm::ParseString(const MStringT<60>& text)
{
    return MResolveKeyword<3, Names>(text);
}

namespace {

int GetLargest(MColor color)
{
    return std::max({color.Red, color.Green, color.Blue});
}

// The leading hexadecimal digits of n characters; the shifts drop all but the last eight.
template <class CharT>
uint32_t ReadHexDigits(const CharT* text, int n)
{
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        const int digit = MGetHexaDigitValue(MCharCode(text[i]));
        if (digit < 0)
            break;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

uint8_t ClampToByte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// The brightness the tint's value vt gives a colour of value vc and saturation sc.
int GetColorizedBrightness(int vc, int sc, int vt, MColorizationBrightnessAlgorithm::Enum algorithm)
{
    switch (algorithm) {
    case MColorizationBrightnessAlgorithm::FullBrightness:
        // The two halves meet in the middle: a vc of 100 stays 100 at vt 127 and at vt 128, while
        // vt 0 gives 0 and vt 255 gives 255.
        if (vt < 128)
            return ((2 * vt + 1) * (vc + 1)) / 256;
        return 255 - ((511 - 2 * vt) * (256 - vc)) / 256;
    case MColorizationBrightnessAlgorithm::LinearBrightness:
        return ClampToByte(vc + vt - 128);
    case MColorizationBrightnessAlgorithm::BrightnessOnlySaturated:
        // Greys have sc 0 and keep their brightness. At sc 255 the shift is almost doubled: vt 192
        // adds 64 * 65025 / 32768 = 127.
        return ClampToByte(vc + (vt - 128) * sc * sc / 32768);
    }
    return vc;
}

uint8_t Mix(uint8_t base, uint8_t over, int alpha)
{
    return static_cast<uint8_t>((base * (255 - alpha) + over * alpha) / 256);
}

// Red, green and blue of over replace base's at alpha 255, stay at 0, else mix; base's alpha stays.
void MixIn(MColor& base, MColor over, int alpha)
{
    // Mix divides by 256 although its weights add up to 255, so even 255 mixed with 255 gives 254.
    // The two end cases are therefore handled apart, to keep or copy the bytes exactly.
    if (alpha == 0)
        return;
    if (alpha == 255) {
        base = MColor(over.Red, over.Green, over.Blue, base.Alpha);
        return;
    }
    base = MColor(Mix(base.Red, over.Red, alpha), Mix(base.Green, over.Green, alpha),
                  Mix(base.Blue, over.Blue, alpha), base.Alpha);
}

enum class HSVPart
{
    Saturation,
    Value
};

// Gives other this colour's hue and the rest but the named part, then mixes it in by its alpha.
void CopyHSVPart(MColor& self, MColor other, HSVPart part)
{
    unsigned char hue = 0, saturation = 0, value = 0;
    self.GetHSV(hue, saturation, value);
    unsigned char otherHue = 0, otherSaturation = 0, otherValue = 0;
    other.GetHSV(otherHue, otherSaturation, otherValue);
    if (part == HSVPart::Saturation)
        other.SetHSV(hue, otherSaturation, value);
    else
        other.SetHSV(hue, saturation, otherValue);
    // SetHSV left other's alpha alone, so it still serves as the mixing weight.
    MixIn(self, other, other.Alpha);
}

} // namespace

MStringT<60> MColor::GetString() const
{
    return MStringFormatter("{0x;02}{1x;02}{2x;02}{3x;02}").arg(Red).arg(Green).arg(Blue).arg(Alpha);
}

void MColor::ParseString(const MStringT<60>& text)
{
    // Fewer than six digits fill from the low end: "80" gives blue 128, with red and green 0.
    const uint32_t value =
        text.VisitText([&](const auto* chars) { return ReadHexDigits(chars, text.GetLength()); });
    if (text.GetLength() == 8) {
        *this = MColor(static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                       static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value));
        return;
    }
    *this = MColor(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                   static_cast<uint8_t>(value));
}

void MColor::GetHSV(unsigned char& hue, unsigned char& saturation, unsigned char& value) const
{
    const int largest = GetLargest(*this);
    const int smallest = std::min({Red, Green, Blue});
    value = static_cast<unsigned char>(largest);
    // Greys, black included, must leave here: range is 0 for them and divides below, as does
    // largest.
    if (largest == smallest) {
        hue = 0;
        saturation = 0;
        return;
    }
    const int range = largest - smallest;
    saturation = static_cast<unsigned char>(range * 255 / largest);
    // The divisions truncate toward zero; the cast wraps a negative red-sector hue to the top.
    int circle;
    // On a tie the earlier branch wins: yellow (255, 255, 0) counts as red and gets 255 * 255 /
    // 1530 = 42.
    if (Red == largest)
        circle = (Green - Blue) * 255 / (6 * range);
    else if (Green == largest)
        circle = 85 + (Blue - Red) * 255 / (6 * range);
    else
        circle = 170 + (Red - Green) * 255 / (6 * range);
    // For (255, 0, 64) circle is -16320 / 1530 = -10, which becomes hue 246.
    hue = static_cast<unsigned char>(circle);
}

void MColor::SetHSV(unsigned char hue, unsigned char saturation, unsigned char value)
{
    if (saturation == 0) {
        Red = Green = Blue = value;
        return;
    }
    const int s = saturation;
    // The extra 1 offsets the division by 256, so that value 255 can still give a component of
    // 255.
    const int v1 = value + 1;
    // hue * 6 splits into a sector (the quotient by 256) and a position f within it. p is the low
    // component, q falls and t rises with f. Hue 42 at full saturation and value gives 252: sector
    // 0, f 252, p 0, t 252, hence (255, 252, 0).
    const int f = (hue * 6) % 256;
    const auto p = static_cast<uint8_t>(((255 - s) * v1) / 256);
    const auto q = static_cast<uint8_t>(((255 - ((s + 1) * f) / 256) * v1) / 256);
    const auto t = static_cast<uint8_t>(((255 - ((s + 1) * (255 - f)) / 256) * v1) / 256);
    const uint8_t v = value;
    switch ((hue * 6) / 256) {
    case 0:
        *this = MColor(v, t, p, Alpha);
        return;
    case 1:
        *this = MColor(q, v, p, Alpha);
        return;
    case 2:
        *this = MColor(p, v, t, Alpha);
        return;
    case 3:
        *this = MColor(p, q, v, Alpha);
        return;
    case 4:
        *this = MColor(t, p, v, Alpha);
        return;
    // Only sector 5 gets here, since the largest hue gives 1530 / 256 = 5.
    default:
        *this = MColor(v, p, q, Alpha);
        return;
    }
}

void MColor::Colorize(MColor tint, char takeSaturation, char changeBrightness,
                      MColorizationBrightnessAlgorithm::Enum algorithm)
{
    const int alpha = tint.Alpha;
    if (alpha == 0)
        return;
    unsigned char ownHue = 0;
    unsigned char ownSaturation = 0;
    unsigned char ownValue = 0;
    GetHSV(ownHue, ownSaturation, ownValue);
    unsigned char tintHue = 0;
    unsigned char tintSaturation = 0;
    unsigned char tintValue = 0;
    tint.GetHSV(tintHue, tintSaturation, tintValue);

    int brightness = ownValue;
    if (changeBrightness != 0)
        brightness = GetColorizedBrightness(ownValue, ownSaturation, tintValue, algorithm);
    // Scaling keeps greys grey: own saturation 0 gives 0 for any tint, 127 with a tint of 200
    // gives 128 * 200 / 256 = 100, and 255 gives the tint's own.
    const int saturation =
        takeSaturation != 0 ? tintSaturation : ((ownSaturation + 1) * tintSaturation) / 256;
    MColor copy = tint;
    copy.SetHSV(tintHue, static_cast<unsigned char>(saturation), static_cast<unsigned char>(brightness));
    MixIn(*this, copy, alpha);
}

void MColor::CopyS(MColor other)
{
    CopyHSVPart(*this, other, HSVPart::Saturation);
}

void MColor::CopyV(MColor other)
{
    CopyHSVPart(*this, other, HSVPart::Value);
}

void MColor::SetMostDifferentBrightness()
{
    const int largest = GetLargest(*this);
    // Black has no proportions to scale and would divide by zero below.
    if (largest == 0) {
        Red = Green = Blue = 255;
        return;
    }
    // Scaling by the largest component keeps the proportions: (100, 50, 0) becomes (255, 127, 0).
    // A target of 0 turns all three to black.
    const int target = largest < 128 ? 255 : 0;
    *this =
        MColor(static_cast<uint8_t>(Red * target / largest), static_cast<uint8_t>(Green * target / largest),
               static_cast<uint8_t>(Blue * target / largest), Alpha);
}

namespace {

/// The linear light of each 8-bit sRGB component, rising.
const std::array<double, 256>& LinearLight()
{
    // A local static is initialised once, even when several threads make the first call together.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            const double x = static_cast<double>(i) / 255.0;
            t[i] = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

} // namespace

double MColor::GetRelativeLuminance() const
{
    const std::array<double, 256>& linear = LinearLight();
    // The weights add up to 1, so a grey g gets linear[g], apart from rounding.
    return 0.2126 * linear[Red] + 0.7152 * linear[Green] + 0.0722 * linear[Blue];
}

double MColor::GetContrastRatio(MColor a, MColor b)
{
    const double x = a.GetRelativeLuminance();
    const double y = b.GetRelativeLuminance();
    // Taking the larger first makes the order of the arguments irrelevant. White with black gives
    // 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

MColor MColor::ReadableOn(MColor fill, double ratio, bool lighter) const
{
    if (GetContrastRatio(*this, fill) >= ratio)
        return *this;
    unsigned char hue = 0, saturation = 0, value = 0;
    GetHSV(hue, saturation, value);
    // Step k of 510: up to 255 the value rises from black to the full colour, beyond it the
    // saturation falls to white; the luminance never falls along the way.
    const auto tone = [&](int k) {
        // Starting from this colour carries its alpha through, as SetHSV does not touch it.
        MColor c = *this;
        if (k <= 255)
            c.SetHSV(hue, saturation, static_cast<unsigned char>(k));
        else
            c.SetHSV(hue, static_cast<unsigned char>(saturation * (510 - k) / 255), 255);
        return c;
    };
    const auto search = [&](int step) {
        // Begins one step away from the colour's own value, as the colour itself has already
        // failed. The first hit is the nearest tone in that direction.
        for (int k = value + step; k >= 0 && k <= 510; k += step)
            if (const MColor c = tone(k); GetContrastRatio(c, fill) >= ratio)
                return std::pair{true, c};
        return std::pair{false, MColor()};
    };
    for (const int step : {lighter ? 1 : -1, lighter ? -1 : 1})
        if (const auto [found, c] = search(step); found)
            return c;
    // Both ends of the path, black and white, have missed the ratio by now, so this picks the
    // better of the two.
    const MColor black(0, 0, 0, Alpha), white(255, 255, 255, Alpha);
    return GetContrastRatio(black, fill) >= GetContrastRatio(white, fill) ? black : white;
}

MColor MColor::Over(MColor fill) const
{
    const auto mix = [a = Alpha](uint8_t under, uint8_t top) {
        // Adding 127 rounds to the nearest value, and dividing by 255 makes the ends exact: alpha
        // 0 gives under, 255 gives top.
        return static_cast<uint8_t>((under * (255 - a) + top * a + 127) / 255);
    };
    return MColor(mix(fill.Red, Red), mix(fill.Green, Green), mix(fill.Blue, Blue));
}

MColor MColor::FadedReadableOn(MColor fill, double ratio, uint8_t full) const
{
    MColor c = *this;
    // Upwards from its own alpha: the first that reaches the ratio is the least.
    for (; c.Alpha < full; ++c.Alpha)
        if (GetContrastRatio(c.Over(fill), fill) >= ratio)
            return c;
    // Here c has reached full, or began at or above it. That alpha is not tested, since it is the
    // answer either way.
    return c;
}

uint8_t MColor::GetLuminanceGrey() const
{
    const std::array<double, 256>& linear = LinearLight();
    const double luminance = GetRelativeLuminance();
    // The weights' rounding must not put a grey below itself.
    const auto above = std::upper_bound(linear.begin(), linear.end(), luminance + 1e-9);
    // The entry before the first one above is the last not above. Entry 0 is 0 and luminance is
    // never negative, so the index cannot drop below 0; for white the search runs to the end and
    // gives 255.
    return static_cast<uint8_t>(above - linear.begin() - 1);
}
