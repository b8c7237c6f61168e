/*
 * Checks a four-byte colour against fixed tables, sweeps and Python's colorsys module. The tables
 * cover its hex text, its 32-bit value, conversion to and from 8-bit hue, saturation and value,
 * tinting, and the choice of readable colours by contrast ratio. Helpers turn the in-place and
 * out-parameter methods into plain values, so a case can compare one result with one expectation.
 * The colorsys test sends its samples to a Python process in one batch and reads the answers back
 * in the same order.
 */
#include "kernel/MColor.h"

#include "tests/kernel/TestCommand.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using String = MStringT<60>;
namespace Algorithm = MColorizationBrightnessAlgorithm;

std::string ColorText(MColor color)
{
    return "(" + std::to_string(color.Red) + ", " + std::to_string(color.Green) + ", " +
           std::to_string(color.Blue) + ", " + std::to_string(color.Alpha) + ")";
}

struct HSV
{
    int hue;
    int saturation;
    int value;
};

HSV GetHSV(MColor color)
{
    // Distinct non-zero starting values, so that a component GetHSV fails to write shows up, above
    // all for greys, whose hue and saturation must come out as 0.
    unsigned char hue = 1;
    unsigned char saturation = 2;
    unsigned char value = 3;
    color.GetHSV(hue, saturation, value);
    return {hue, saturation, value};
}

// Works on its own copy and returns it with the alpha it came with. The components must lie in 0
// to 255, as the casts would wrap larger ones.
MColor WithHSV(MColor color, int hue, int saturation, int value)
{
    color.SetHSV(static_cast<unsigned char>(hue), static_cast<unsigned char>(saturation),
                 static_cast<unsigned char>(value));
    return color;
}

/// Distance of two hues on a circle of 256 steps.
double HueDistance(double a, double b)
{
    // The short way round counts: hues 255 and 1 are 254 apart one way and 2 the other, so the
    // distance is 2.
    const double d = std::fmod(std::fabs(a - b), 256.0);
    return std::min(d, 256.0 - d);
}

} // namespace

// --- Text form --------------------------------------------------------------------------------------

TEST(MColor, GetStringWritesEightUpperCaseDigits)
{
    EXPECT_EQ(ToUTF8(MColor(255, 128, 0, 255).GetString()), "FF8000FF");
    EXPECT_EQ(ToUTF8(MColor(0, 0, 0, 0).GetString()), "00000000");
    // Components below 16 keep their leading zero, here 10 as 0A; reading back needs that, since
    // ParseString takes an alpha only from a text of eight characters.
    EXPECT_EQ(ToUTF8(MColor(10, 171, 205, 239).GetString()), "0AABCDEF");
}

TEST(MColor, ParseStringReadsLeadingHexDigits)
{
    struct Case
    {
        String text;
        MColor expected;
    };
    // The digits build up a 32-bit number from the right. A text of exactly eight characters is
    // split into red, green, blue and alpha; the other lengths here take the low 24 bits as red,
    // green and blue with alpha 255. So FF00 reads as 00FF00, and FF8000zz, eight characters with
    // six digits, reads as 00FF8000 and ends with alpha 0. ABCDEF with an accented letter counts
    // as seven characters, although it takes eight bytes in UTF-8.
    const Case cases[] = {
        {"FF8000", MColor(255, 128, 0, 255)},
        {"ff800080", MColor(255, 128, 0, 128)},
        {"0aAbCdEf", MColor(10, 171, 205, 239)},
        // No prefix is recognised: reading stops at once.
        {"#FF8000", MColor(0, 0, 0, 255)},
        {"#FF80000", MColor(0, 0, 0, 0)},
        {"FF00", MColor(0, 255, 0, 255)},
        {"", MColor(0, 0, 0, 255)},
        // The length of the whole text decides the layout, not the digits read.
        {"FF8000FFx", MColor(128, 0, 255, 255)},
        {"FF80 0FF", MColor(0, 0, 255, 128)},
        {"FF8000zz", MColor(0, 255, 128, 0)},
        // Digits beyond eight push the first ones out.
        {"123456789A", MColor(0x56, 0x78, 0x9A, 255)},
        {"0123456789ABCDEF0123", MColor(0xEF, 0x01, 0x23, 255)},
        // Characters beyond ASCII are not digits, even full-width ones.
        {String::CreateUTF16(u"FF\uFF10\uFF10"), MColor(0, 0, 255, 255)},
        {String::CreateUTF16(u"ABCDEF\u00e9"), MColor(0xAB, 0xCD, 0xEF, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUTF8(c.text));
        MColor color(1, 2, 3, 4);
        color.ParseString(c.text);
        EXPECT_EQ(color, c.expected) << ColorText(color);
    }
}

TEST(MColor, ParseStringReadsBackGetString)
{
    for (const MColor color : {MColor(255, 128, 0, 255), MColor(1, 2, 3, 4), MColor(0, 0, 0, 0)}) {
        MColor read;
        read.ParseString(color.GetString());
        EXPECT_EQ(read, color) << ColorText(color);
    }
}

TEST(MColor, ValueIsTheLittleEndianWordOfTheBytes)
{
    const MColor color(0x11, 0x22, 0x33, 0x44);
    // Red is the lowest byte and alpha the highest, which on a little-endian machine matches the
    // red, green, blue, alpha order in memory that memcmp checks.
    EXPECT_EQ(color.GetValue(), 0x44332211u);
    EXPECT_EQ(MColor::FromValue(0x44332211u), color);
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(std::memcmp(&color, bytes, 4), 0);
}

// --- HSV --------------------------------------------------------------------------------------------

TEST(MColor, GetHSVUsesTheEightBitCircle)
{
    struct Case
    {
        MColor color;
        HSV expected;
    };
    // Fractions are dropped. For (200, 100, 50) the spread is 150: saturation is 255 * 150 / 200 =
    // 191.25, so 191, and hue is 50 / 150 of a sixth of the circle, 42.5 * 50 / 150 = 14.17, so
    // 14. A hue just below red wraps to the top of the byte, as (255, 0, 10) gives 255. Greys have
    // no hue and report 0.
    const Case cases[] = {
        {MColor(255, 0, 0), {0, 255, 255}},     {MColor(0, 255, 0), {85, 255, 255}},
        {MColor(0, 0, 255), {170, 255, 255}},   {MColor(255, 0, 10), {255, 255, 255}},
        {MColor(255, 10, 0), {1, 255, 255}},    {MColor(10, 0, 255), {171, 255, 255}},
        {MColor(90, 90, 90), {0, 0, 90}},       {MColor(0, 0, 0), {0, 0, 0}},
        {MColor(200, 100, 50), {14, 191, 200}}, {MColor(255, 255, 254), {42, 1, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ColorText(c.color));
        const HSV hsv = GetHSV(c.color);
        EXPECT_EQ(hsv.hue, c.expected.hue);
        EXPECT_EQ(hsv.saturation, c.expected.saturation);
        EXPECT_EQ(hsv.value, c.expected.value);
    }
}

TEST(MColor, SetHSVFillsTheSixSectorsAndKeepsAlpha)
{
    struct Case
    {
        HSV hsv;
        MColor expected;
    };
    // Here the circle has 256 steps, so the hue times 6 gives the sector and the position in it.
    // Hue 85 gives 510 = 1 * 256 + 254: red has almost finished falling, to 255 - 254 = 1. Hue 255
    // gives 1530 = 5 * 256 + 250, so blue is still 5 and not 0. With saturation 0 the hue is
    // ignored.
    const Case cases[] = {
        {{0, 0, 77}, MColor(77, 77, 77, 9)},         {{200, 0, 0}, MColor(0, 0, 0, 9)},
        {{0, 255, 255}, MColor(255, 0, 0, 9)},       {{85, 255, 255}, MColor(1, 255, 0, 9)},
        {{170, 255, 255}, MColor(0, 3, 255, 9)},     {{255, 255, 255}, MColor(255, 0, 5, 9)},
        {{128, 100, 200}, MColor(121, 200, 200, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hsv.hue) + " " + std::to_string(c.hsv.saturation) + " " +
                     std::to_string(c.hsv.value));
        const MColor color = WithHSV(MColor(1, 2, 3, 9), c.hsv.hue, c.hsv.saturation, c.hsv.value);
        EXPECT_EQ(color, c.expected) << ColorText(color);
    }
}

// The integer rules approximate the real conversions: GetHSV's hue lies within two steps of
// colorsys' hue times 255 and its saturation within one; SetHSV, whose hue circle has 256
// steps, lies within two of colorsys' components.
TEST(MColor, HSVConversionsStayCloseToColorsys)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not available";
    std::vector<MColor> colors;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 5)
                colors.emplace_back(r, g, b);
    std::vector<HSV> triples;
    for (int h = 0; h < 256; h += 3)
        for (int s = 1; s < 256; s += 23)
            for (int v = 0; v < 256; v += 11)
                triples.push_back({h, s, v});
    std::ostringstream input;
    for (const MColor color : colors)
        input << "rgb " << int(color.Red) << ' ' << int(color.Green) << ' ' << int(color.Blue) << '\n';
    for (const HSV& hsv : triples)
        input << "hsv " << hsv.hue << ' ' << hsv.saturation << ' ' << hsv.value << '\n';
    // The script prints one line for each line read and keeps the order. Hue is scaled by 255 on
    // the way to HSV but divided by 256 on the way back, because GetHSV and SetHSV use those two
    // different scales.
    const std::string script = R"(
import sys, colorsys
for line in sys.stdin:
    kind, a, b, c = line.split()
    a, b, c = int(a), int(b), int(c)
    if kind == 'rgb':
        h, s, v = colorsys.rgb_to_hsv(a / 255, b / 255, c / 255)
        print(h * 255, s * 255, v * 255)
    else:
        r, g, b = colorsys.hsv_to_rgb(a / 256, b / 255, c / 255)
        print(r * 255, g * 255, b * 255)
)";
    std::istringstream output(RunPython(script, input.str(), "colorsys_check"));
    int failures = 0;
    for (const MColor color : colors) {
        double hue, saturation, value;
        // Ends the test when the output runs short; the comparison below would otherwise use
        // numbers that were never read.
        ASSERT_TRUE(output >> hue >> saturation >> value) << "python gave too few lines";
        const HSV hsv = GetHSV(color);
        // Hue is compared round the circle, so 255 against 0 counts as 1 and not as 255; value
        // must match exactly after rounding.
        if (HueDistance(hsv.hue, hue) > 2 || std::fabs(hsv.saturation - saturation) > 1 ||
            hsv.value != std::lround(value)) {
            // Counts each mismatch but reports only the first nine, over both loops together, so a
            // broken formula does not flood the log.
            if (++failures < 10)
                ADD_FAILURE() << ColorText(color) << " gives " << hsv.hue << " " << hsv.saturation << " "
                              << hsv.value << ", colorsys " << hue << " " << saturation << " " << value;
        }
    }
    for (const HSV& hsv : triples) {
        double red, green, blue;
        ASSERT_TRUE(output >> red >> green >> blue) << "python gave too few lines";
        const MColor color = WithHSV(MColor(), hsv.hue, hsv.saturation, hsv.value);
        if (std::fabs(color.Red - red) > 2 || std::fabs(color.Green - green) > 2 ||
            std::fabs(color.Blue - blue) > 2) {
            if (++failures < 10)
                ADD_FAILURE() << hsv.hue << " " << hsv.saturation << " " << hsv.value << " gives "
                              << ColorText(color) << ", colorsys " << red << " " << green << " " << blue;
        }
    }
    EXPECT_EQ(failures, 0);
}

// --- Recolouring ------------------------------------------------------------------------------------

TEST(MColor, ColorizeFollowsTheTintAndItsAlgorithm)
{
    struct Case
    {
        MColor color;
        MColor tint;
        char takeSaturation;
        char changeBrightness;
        int algorithm;
        MColor expected;
    };
    const MColor orange(200, 100, 50, 77);
    const MColor grey(120, 120, 120, 255);
    // With the first flag off the colour keeps its own saturation. Orange has 191 of 255, so under
    // the blue tint its lowest component is 200 * (255 - 191) / 255 = 50, while with the flag on
    // it falls to 0. A half-transparent tint is mixed in: red over grey 120 gives (120, 0, 0) at
    // alpha 128, and 120 * 127 / 255 leaves 59 in green and blue.
    const Case cases[] = {
        // An opaque tint replaces red, green and blue; the colour's alpha stays.
        {orange, MColor(0, 0, 255, 255), 1, 0, Algorithm::FullBrightness, MColor(0, 2, 200, 77)},
        {orange, MColor(0, 0, 255, 255), 0, 0, Algorithm::FullBrightness, MColor(50, 51, 200, 77)},
        {orange, MColor(40, 200, 40, 255), 1, 1, Algorithm::FullBrightness, MColor(47, 231, 46, 77)},
        {orange, MColor(40, 200, 40, 255), 1, 1, Algorithm::LinearBrightness, MColor(52, 255, 51, 77)},
        {orange, MColor(40, 200, 40, 255), 1, 1, Algorithm::BrightnessOnlySaturated, MColor(52, 255, 51, 77)},
        {orange, MColor(40, 60, 40, 255), 1, 1, Algorithm::FullBrightness, MColor(63, 95, 63, 77)},
        // Unknown algorithms keep the brightness.
        {orange, MColor(40, 60, 40, 255), 1, 1, 7, MColor(133, 200, 133, 77)},
        // A grey keeps its brightness under "Brightness only saturated".
        {grey, MColor(255, 0, 0, 128), 1, 1, Algorithm::BrightnessOnlySaturated, MColor(119, 59, 59, 255)},
        {grey, MColor(255, 0, 0, 128), 0, 1, Algorithm::LinearBrightness, MColor(183, 183, 183, 255)},
        {MColor(30, 200, 90, 255), MColor(200, 30, 90, 100), 0, 0, Algorithm::FullBrightness,
         MColor(96, 142, 95, 255)},
        {MColor(10, 20, 30, 0), MColor(50, 50, 50, 255), 1, 1, Algorithm::FullBrightness,
         MColor(12, 12, 12, 0)},
        // A tint of alpha 0 changes nothing.
        {MColor(255, 0, 0, 255), MColor(0, 255, 0, 0), 1, 1, Algorithm::FullBrightness,
         MColor(255, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ColorText(c.color) + " by " + ColorText(c.tint) + " algorithm " +
                     std::to_string(c.algorithm));
        MColor color = c.color;
        color.Colorize(c.tint, c.takeSaturation, c.changeBrightness,
                       static_cast<Algorithm::Enum>(c.algorithm));
        EXPECT_EQ(color, c.expected) << ColorText(color);
    }
}

TEST(MColor, FullBrightnessDarkensWithDarkTintsAndBrightensWithBrightOnes)
{
    // Pure reds have a value equal to their red component, so the input can be compared directly
    // with the resulting brightness. A tint of value 128 is the neutral point, within one step.
    for (int value = 0; value < 256; value += 5) {
        const MColor color(static_cast<uint8_t>(value), 0, 0);
        auto brightnessAfter = [&](int tintValue) {
            MColor result = color;
            result.Colorize(MColor(static_cast<uint8_t>(tintValue), 0, 0), 1, 1, Algorithm::FullBrightness);
            return GetHSV(result).value;
        };
        SCOPED_TRACE(value);
        EXPECT_LE(brightnessAfter(0), value);
        EXPECT_GE(brightnessAfter(255), value);
        EXPECT_NEAR(brightnessAfter(128), value, 1);
    }
}

TEST(MColor, SetMostDifferentBrightnessFlipsToTheFarEnd)
{
    struct Case
    {
        MColor color;
        MColor expected;
    };
    // The largest component decides: up to 127 it is raised to 255, from 128 the colour turns
    // black. Raising keeps the proportions, so (100, 50, 0) still has green at half of red, 127.
    const Case cases[] = {
        {MColor(0, 0, 0, 7), MColor(255, 255, 255, 7)}, {MColor(100, 50, 0, 7), MColor(255, 127, 0, 7)},
        {MColor(200, 10, 10, 7), MColor(0, 0, 0, 7)},   {MColor(127, 127, 127, 7), MColor(255, 255, 255, 7)},
        {MColor(128, 127, 1, 7), MColor(0, 0, 0, 7)},   {MColor(1, 0, 0, 7), MColor(255, 0, 0, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ColorText(c.color));
        MColor color = c.color;
        color.SetMostDifferentBrightness();
        EXPECT_EQ(color, c.expected) << ColorText(color);
    }
}

// The grey of the same relative luminance: a grey is itself, and full red, green and blue weigh
// 0.2126, 0.7152 and 0.0722 of white, which the greys 127, 219 and 75 match from below.
TEST(MColor, GetLuminanceGreyIsTheGreyOfTheSameLuminance)
{
    // The alpha plays no part, as white with alpha 0 shows. For (0, 0, 128) the luminance is about
    // 0.2159 * 0.0722 = 0.0156, which lies between the greys 33 and 34, so 33 is expected.
    const std::pair<MColor, int> cases[] = {
        {MColor(0, 0, 0), 0},         {MColor(255, 255, 255, 0), 255}, {MColor(1, 1, 1), 1},
        {MColor(128, 128, 128), 128}, {MColor(254, 254, 254), 254},    {MColor(255, 0, 0), 127},
        {MColor(0, 255, 0), 219},     {MColor(0, 0, 255), 75},         {MColor(0, 0, 128), 33},
        {MColor(255, 165, 0), 184},
    };
    for (const auto& [color, grey] : cases)
        EXPECT_EQ(color.GetLuminanceGrey(), grey) << ColorText(color);
}

// The contrast ratio of text: the published pairs #777777 and #767676 on white (4.48:1, 4.54:1),
// black on white 21:1, either way round; a colour with itself 1:1.
TEST(MColor, GetContrastRatioIsTheRatioOfText)
{
    const MColor white(255, 255, 255);
    // Black on white is (1 + 0.05) / (0 + 0.05) = 21. The last pair differs only in alpha and
    // still gives 1, so alpha does not count.
    const std::tuple<MColor, MColor, double> cases[] = {
        {MColor(0x77, 0x77, 0x77), white, 4.48},
        {white, MColor(0x76, 0x76, 0x76), 4.54},
        {MColor(0, 0, 0), white, 21.0},
        {MColor(0x01, 0x69, 0x89), MColor(0x01, 0x69, 0x89, 0), 1.0},
    };
    for (const auto& [a, b, ratio] : cases)
        EXPECT_NEAR(MColor::GetContrastRatio(a, b), ratio, 0.005) << ColorText(a) << " " << ColorText(b);
}

// A colour that reads stays; one that does not takes the nearest tone of its hue that does, on the
// side asked first when there is one (lighter: less saturated once at full value), else on the
// other; where no tone of any hue reaches the ratio, black or white, whichever makes more.
TEST(MColor, ReadableOnKeepsTheHueWhereItCan)
{
    struct Case
    {
        const char* Name;
        MColor Text, Fill;
        double Ratio;
        // The side asked for first; Side below is the one expected in the end, which differs where
        // no tone on the asked side reaches the ratio.
        bool Lighter;
        int Side; // 0 unchanged, 1 lighter, -1 darker
    };
    // On the teal fill, of luminance about 0.119, even black reaches only 0.169 / 0.05 = 3.4, so a
    // darker tone cannot make 4.5 and the result is lighter although darker was asked.
    const Case cases[] = {
        {"blue on white reads", MColor(0, 0, 255), MColor(255, 255, 255), 4.5, true, 0},
        {"red on the teal selection, lighter", MColor(0xFF, 0x51, 0x55), MColor(0x01, 0x69, 0x89), 4.5, true,
         1},
        {"red on the teal selection: no darker tone reads", MColor(0xFF, 0x51, 0x55),
         MColor(0x01, 0x69, 0x89), 4.5, false, 1},
        {"blue on a light green, darker", MColor(0x00, 0x93, 0xFF), MColor(0xA0, 0xD0, 0xA0), 4.5, false, -1},
        {"blue on a green tile: no darker tone reads", MColor(0x00, 0x93, 0xFF), MColor(0x16, 0x84, 0x1B),
         4.5, false, 1},
        {"blue on a green tile, lighter", MColor(0x00, 0x93, 0xFF), MColor(0x16, 0x84, 0x1B), 4.5, true, 1},
        {"dark green on navy, lighter", MColor(0x00, 0x50, 0x00, 128), MColor(0x00, 0x00, 0x80), 3.0, true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const MColor readable = c.Text.ReadableOn(c.Fill, c.Ratio, c.Lighter);
        EXPECT_GE(MColor::GetContrastRatio(readable, c.Fill), c.Ratio) << ColorText(readable);
        EXPECT_EQ(readable.Alpha, c.Text.Alpha);
        const double before = c.Text.GetRelativeLuminance(), after = readable.GetRelativeLuminance();
        if (c.Side == 0) {
            EXPECT_EQ(readable, c.Text);
            // The checks below do not fit an unchanged colour: blue on white already has about
            // 8.6, far more than 4.5 + 0.25.
            continue;
        }
        EXPECT_EQ(after > before, c.Side > 0) << ColorText(readable);
        // The hue stays, within the rounding of 8-bit steps.
        unsigned char h1 = 0, s1 = 0, v1 = 0, h2 = 0, s2 = 0, v2 = 0;
        c.Text.GetHSV(h1, s1, v1);
        readable.GetHSV(h2, s2, v2);
        EXPECT_LE(std::abs(h1 - h2), 3) << ColorText(readable);
        // The nearest tone: it makes the ratio and little more.
        EXPECT_LT(MColor::GetContrastRatio(readable, c.Fill), c.Ratio + 0.25) << ColorText(readable);
    }
    // 7:1 on mid grey: white makes 4.48, black 4.68.
    EXPECT_EQ(MColor(0xFF, 0, 0, 9).ReadableOn(MColor(0x77, 0x77, 0x77), 7, true), MColor(0, 0, 0, 9));
}

// A faded colour that reads laid over its fill keeps its fade; one that does not takes the least
// alpha that does, up to the full alpha and never beyond it, nor below its own.
TEST(MColor, FadedReadableOnFadesLessOnlyWhereTheFadeWouldNotRead)
{
    // Over mixes by alpha, 255 * 128 / 255 = 128 on black, and ignores the alpha of the fill.
    EXPECT_EQ(MColor(255, 255, 255, 128).Over(MColor(0, 0, 0, 0)), MColor(128, 128, 128));
    EXPECT_EQ(MColor(0, 0, 255, 0).Over(MColor(10, 20, 30, 7)), MColor(10, 20, 30));

    struct Case
    {
        const char* Name;
        MColor Text, Fill;
        uint8_t Full;
        int Expected; // -1: the least alpha that reaches the ratio, strictly between
    };
    // On grey 0x6B even opaque white reaches only about 5.3, below the 6 asked for, so the alpha
    // goes up to Full. Black on 0x80 also tops out near 5.3, hence 160, its Full. An alpha already
    // above Full is not lowered.
    const Case cases[] = {
        {"a static on navy reads faded", MColor(255, 255, 255, 180), MColor(0, 0, 0x80), 255, 180},
        {"a disabled label on a dark grey fades less", MColor(255, 255, 255, 72), MColor(0x30, 0x30, 0x30),
         255, -1},
        {"on the grey where texts turn, even the full colour falls short", MColor(255, 255, 255, 180),
         MColor(0x6B, 0x6B, 0x6B), 255, 255},
        {"no further than the full alpha", MColor(0, 0, 0, 40), MColor(0x80, 0x80, 0x80), 160, 160},
        {"an alpha above the full one stays", MColor(0, 0, 0, 250), MColor(0x80, 0x80, 0x80), 200, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const MColor faded = c.Text.FadedReadableOn(c.Fill, 6, c.Full);
        EXPECT_EQ(MColor(faded.Red, faded.Green, faded.Blue), MColor(c.Text.Red, c.Text.Green, c.Text.Blue));
        if (c.Expected >= 0) {
            EXPECT_EQ(faded.Alpha, c.Expected);
            continue;
        }
        EXPECT_GT(faded.Alpha, c.Text.Alpha);
        EXPECT_LT(faded.Alpha, c.Full);
        EXPECT_GE(MColor::GetContrastRatio(faded.Over(c.Fill), c.Fill), 6);
        // One alpha step less must miss the ratio, which shows that the result is the least one.
        // The decrement does not wrap as long as the check above holds, since the alpha is then
        // greater than the one in Text.
        MColor less = faded;
        --less.Alpha;
        EXPECT_LT(MColor::GetContrastRatio(less.Over(c.Fill), c.Fill), 6);
    }
}

TEST(MColorizationBrightnessAlgorithm, ParseStringFindsEachNameIgnoringCase)
{
    // The index in Names and the enumerator value are the same number, and ParseString returns it;
    // a beginning such as Linear is not enough and gives -1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Algorithm::ParseString(Algorithm::Names[i]), i) << Algorithm::Names[i];
    EXPECT_EQ(Algorithm::ParseString("LINEAR BRIGHTNESS"), Algorithm::LinearBrightness);
    EXPECT_EQ(Algorithm::ParseString("Linear"), -1);
    EXPECT_EQ(Algorithm::ParseString(""), -1);
}
