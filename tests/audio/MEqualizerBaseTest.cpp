#include "audio/MEqualizerBase.h"
#include "audio/envelopes/MADSR.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct PlainBandFilter
{};
struct DynamicBandFilter
{};

} // namespace

// The frequency range is 20 Hz to 20 kHz, the tremolo rates 0.01 Hz to 100 Hz around 6 Hz,
// all as log10.
TEST(MEqualizerBaseT, RangesAreLogarithmsOfTheirFrequencies)
{
    EXPECT_DOUBLE_EQ(std::pow(10.0, MEqualizerBaseT<PlainBandFilter>::MINEQFREQUENCYLOG), 20.0);
    EXPECT_DOUBLE_EQ(std::pow(10.0, MEqualizerBaseT<DynamicBandFilter>::MAXEQFREQUENCYLOG), 20000.0);
    EXPECT_DOUBLE_EQ(std::pow(10.0, MADSR::MinTremoloRate), 0.01);
    EXPECT_DOUBLE_EQ(std::pow(10.0, MADSR::MaxTremoloRate), 100.0);
    EXPECT_DOUBLE_EQ(std::pow(10.0, MADSR::DefTremoloRate), 6.0);
}

// The band colours, against Python's colorsys for the same hue, saturation and value (the
// framework's 8-bit conversion rounds down, so a channel may lie up to 2 below), opaque, and the
// same for both filters.
TEST(MEqualizerBaseT, BandColoursArePairsOfBrightAndDimHues)
{
    const auto& colors = MEqualizerBaseT<PlainBandFilter>::BandColors();
    const auto& dynamic = MEqualizerBaseT<DynamicBandFilter>::BandColors();
    EXPECT_NE(&colors, &dynamic);
    const std::string script =
        "import colorsys\n"
        "for h, v in "
        "[(192,120),(160,60),(128,120),(96,60),(64,120),(32,60),(255,120),(224,60),(192,120),(160,60)]:\n"
        "    print(*[round(c * 255) for c in colorsys.hsv_to_rgb(h / 256, 1.0, v / 255)])\n";
    std::unique_ptr<FILE, int (*)(FILE*)> python(popen(("python3 -c '" + script + "'").c_str(), "r"), pclose);
    ASSERT_NE(python, nullptr);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        int red = -1, green = -1, blue = -1;
        ASSERT_EQ(std::fscanf(python.get(), "%d %d %d", &red, &green, &blue), 3);
        const MColor c = colors[i];
        EXPECT_NEAR(c.Red, red, 2);
        EXPECT_NEAR(c.Green, green, 2);
        EXPECT_NEAR(c.Blue, blue, 2);
        EXPECT_EQ(c.Alpha, 255);
        EXPECT_EQ(c.GetValue(), dynamic[i].GetValue());
    }
    EXPECT_EQ(colors[8].GetValue(), colors[0].GetValue()); // the fifth pair repeats the first
    EXPECT_EQ(colors[9].GetValue(), colors[1].GetValue());
}
