/*
 * Compares the MColorOp operators with a second, plainly written implementation and with a table
 * of worked results. Reference computes a rule from the target, the colour and one combined
 * weight, while Painted and Blitted run the real operator through Dispatch on a copy of the pixel.
 * The span test then ties the row functions to the single-pixel ones, so a rule checked per pixel
 * also covers rows. The remaining tests pin down zero weights, the HSV component copies, the range
 * Dispatch accepts and the parsing of names. The random generators have fixed seeds, so a failure
 * can be repeated with the same build.
 */
#include "graphics/MColorOp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace MColorOp;

// Comparing two of these strings compares all four channels, and a failure then prints them as
// numbers.
std::string Text(MColor c)
{
    return "(" + std::to_string(c.Red) + ", " + std::to_string(c.Green) + ", " + std::to_string(c.Blue) +
           ", " + std::to_string(c.Alpha) + ")";
}

// The rules written out plainly from their description, one channel at a time with real
// division and floor/trunc, as a second implementation to compare the templates with.
int Floor(double x)
{
    return static_cast<int>(std::floor(x));
}
// Differs from Floor below zero, which the contrast rules depend on: for d = 0 and e = 128,
// DecContrast has -63.75, which becomes -63 and gives 64, where Floor would give 63.
int Trunc(double x)
{
    return static_cast<int>(std::trunc(x));
}
// The weights add up to 255 but the division is by 256, so equal inputs can lose one: 255 and 255
// at a = 254 give 65025 / 256, which is 254.
int MixRef(int d, int f, int a)
{
    // Both ends need their own return. Through the formula, d = 200 at a = 0 would become 200 x
    // 255 / 256 = 199, and an untouched pixel would darken.
    if (a == 0)
        return d;
    if (a == 255)
        return f;
    return Floor((d * (255.0 - a) + f * double(a)) / 256.0);
}

struct HSVParts
{
    unsigned char h, s, v;
};
HSVParts Parts(MColor c)
{
    HSVParts p{};
    c.GetHSV(p.h, p.s, p.v);
    return p;
}

// The weight a is the colour's alpha already scaled by coverage or opacity, 0 to 255. Rules read
// d3 and s3 and write r, so no channel sees another's result. The target's alpha is kept except
// where Overlay adds to it or an early return replaces it with a.
MColor Reference(Enum op, MColor p, MColor s, int a)
{
    const int d3[3] = {p.Red, p.Green, p.Blue};
    const int s3[3] = {s.Red, s.Green, s.Blue};
    int r[3] = {d3[0], d3[1], d3[2]};
    int alpha = p.Alpha;
    // Used directly by rules that have the weight inside their own formula, such as Add; going
    // through mixed would apply it twice.
    const auto perChannel = [&](auto f) {
        for (int i = 0; i < 3; ++i)
            r[i] = f(d3[i], s3[i]);
    };
    // Works out the rule at full strength first and then mixes that result with the target by a.
    const auto mixed = [&](auto f) { perChannel([&](int d, int e) { return MixRef(d, f(d, e), a); }); };
    // Takes a finished colour instead of a channel function, because an HSV change needs all three
    // channels at once.
    const auto hueRule = [&](MColor t) {
        const int t3[3] = {t.Red, t.Green, t.Blue};
        for (int i = 0; i < 3; ++i)
            r[i] = MixRef(d3[i], t3[i], a);
    };
    const int largestD = std::max({d3[0], d3[1], d3[2]});
    const int largestS = std::max({s3[0], s3[1], s3[2]});
    switch (op) {
    case AlphaBlend:
        mixed([](int, int e) { return e; });
        break;
    case Combine:
        // The two halves meet in the middle: with e = 100, d = 127 gives 2 x 50 = 100 and d = 128
        // gives 255 - 155 = 100. The lower half doubles after rounding, so its results are even.
        mixed([](int d, int e) {
            return d >= 128 ? 255 - Floor((255 - e) * (512.0 - 2 * d) / 256) : 2 * Floor((d + 1) * e / 256.0);
        });
        break;
    case Modulate:
        // Adding 1 to d makes a white target return e exactly, 256 x 90 / 256 = 90, and a white
        // colour keep d: 78 x 255 / 256 rounds down to 77.
        mixed([](int d, int e) { return Floor((d + 1) * e / 256.0); });
        break;
    case Screen:
        // A black target returns e exactly, since 256 x (255 - e) / 256 has no fraction.
        mixed([](int d, int e) { return 255 - Floor((256.0 - d) * (255 - e) / 256); });
        break;
    case ModulateScreen:
    case ScreenModulate:
        // The target value itself weights the modulated result m against the screened result n.
        // The ends are picked outright because the division by 256 would lose a step there. With e
        // = 90, ScreenModulate gives 90 for d = 0 (n) and 90 for d = 255 (m).
        mixed([op](int d, int e) {
            const int m = Floor((d + 1) * e / 256.0);
            const int n = 255 - Floor((256.0 - d) * (255 - e) / 256);
            if (op == ModulateScreen)
                return d == 0 ? m : d == 255 ? n : Floor((m * (255.0 - d) + n * double(d)) / 256);
            return d == 0 ? n : d == 255 ? m : Floor((m * double(d) + n * (255.0 - d)) / 256);
        });
        break;
    case Color:
    case ColorWithSaturation:
    case ColorMulSaturation:
    case CopyS:
    case CopyV: {
        const HSVParts pd = Parts(p);
        const HSVParts ps = Parts(s);
        // Starts as the source only to have a colour to overwrite: each branch sets hue,
        // saturation and value, and hueRule ignores the alpha.
        MColor t = s;
        if (op == Color)
            t.SetHSV(ps.h, pd.s, pd.v);
        else if (op == ColorWithSaturation)
            t.SetHSV(ps.h, ps.s, static_cast<unsigned char>(largestD));
        else if (op == ColorMulSaturation)
            t.SetHSV(ps.h, static_cast<unsigned char>(Floor((ps.s + 1) * pd.s / 256.0)),
                     static_cast<unsigned char>(largestD));
        else if (op == CopyS)
            t.SetHSV(pd.h, ps.s, pd.v);
        else
            t.SetHSV(pd.h, pd.s, ps.v);
        hueRule(t);
        break;
    }
    case Copy:
        // Returns without mixing, so Copy writes even at weight 0. Alpha 200 at coverage 128
        // arrives as (201 x 128) >> 8 = 100 and becomes the new alpha.
        return MColor(s.Red, s.Green, s.Blue, static_cast<uint8_t>(a));
    case Overlay:
    case Average:
        // A target of alpha 0 takes the source channels unmixed, even when a is 0, so its hidden
        // colour does not leak into the result.
        if (p.Alpha == 0)
            return MColor(s.Red, s.Green, s.Blue, static_cast<uint8_t>(a));
        if (op == Overlay) {
            mixed([](int, int e) { return e; });
            alpha = std::min(255, p.Alpha + a);
        } else {
            // Unlike Overlay, Average leaves the alpha of a visible target alone.
            mixed([](int d, int e) { return Floor((d + e) / 2.0); });
        }
        break;
    case Invert:
        mixed([](int d, int) { return 255 - d; });
        break;
    case Add:
        // For e = 10 and a = 255 the step is 11 x 255 / 256 = 10, so 250 saturates at 255 instead
        // of wrapping.
        perChannel([a](int d, int e) { return std::min(255, d + Floor((e + 1) * a / 256.0)); });
        break;
    case Subtract:
        perChannel([a](int d, int e) { return std::max(0, d - Floor((e + 1) * a / 256.0)); });
        break;
    case Min:
        mixed([](int d, int e) { return std::min(d, e); });
        break;
    case Max:
        mixed([](int d, int e) { return std::max(d, e); });
        break;
    case Lighten:
    case Darken: {
        // Moves the largest channel from v to t and scales the others by t / v, which keeps their
        // proportions. Lightening (10, 100, 200) by a colour whose largest channel is 50 at a =
        // 255 gives t = 250 and (12, 125, 250).
        const int v = largestD;
        const int t = op == Lighten ? std::min(255, v + Floor(a * (largestS + 1) / 256.0))
                                    : std::max(0, v - Floor(a * (256.0 - largestS) / 256));
        // Black has no proportions to keep and would divide by zero, so it becomes a grey of value
        // t.
        perChannel([v, t](int d, int) { return v == 0 ? t : Floor(double(d) * t / v); });
        break;
    }
    case Difference:
        // One-sided, not an absolute difference: a target brighter than the colour gives 0.
        mixed([](int d, int e) { return std::max(0, e - d); });
        break;
    case IncContrast:
        // The slope around 127 runs from 17 at e = 0 to 1 at e = 255. At e = 0, d = 135 gives 8 x
        // 17 = 136, clamped to 128, hence 255.
        mixed([](int d, int e) {
            return 127 + std::clamp(Trunc((4335.0 - 16 * e) * (d - 127) / 255), -127, 128);
        });
        break;
    case DecContrast:
        mixed([](int d, int e) { return 127 + Trunc((d - 127.0) * e / 255); });
        break;
    case LightenByContrast:
        perChannel([a](int d, int e) {
            // At g = 255 the divisor 255 - g would be zero, so that case is white outright. For g
            // = 155, d = 50 becomes 50 x 255 / 100 = 127.
            const int g = Floor((e + 1) * a / 256.0);
            return g == 255 ? 255 : std::min(255, Floor(d * 255.0 / (255 - g)));
        });
        break;
    case DarkenByContrast:
        perChannel([a](int d, int e) {
            // Here a bright colour has little effect: e = 255 at a = 255 gives g = 0 and keeps d.
            // Targets below g come out negative and are clamped to 0.
            const int g = Floor(a * (256.0 - e) / 256);
            return g == 255 ? 0 : std::clamp(Trunc((d - g) * 255.0 / (255 - g)), 0, 255);
        });
        break;
    default:
        // An operation added to the enum without a rule here fails the sampled test by name of its
        // value instead of being compared with an unchanged pixel unnoticed.
        ADD_FAILURE() << "no reference for " << op;
    }
    return MColor(static_cast<uint8_t>(r[0]), static_cast<uint8_t>(r[1]), static_cast<uint8_t>(r[2]),
                  static_cast<uint8_t>(alpha));
}

// The pixel comes by value, so the operator's edit in place touches a copy. The colour's alpha and
// the coverage stay separate, as Paint combines them itself.
MColor Painted(Enum op, MColor pixel, MColor colour, unsigned coverage)
{
    Dispatch(op, colour, [&](auto o) { o.Paint(pixel, coverage); });
    return pixel;
}

MColor Blitted(Enum op, MColor pixel, MColor source, uint8_t opacity)
{
    // For a blit the operator's own alpha is the opacity and the source pixel brings the channels,
    // so the white given here must not show in the result.
    Dispatch(op, MColor(255, 255, 255, opacity), [&](auto o) { o.Blit(pixel, source); });
    return pixel;
}

// Every operation against the plain rules: every channel value of the target meets a spread of
// colours, alphas and coverages (both ends and the halves included), in both forms.
TEST(MColorOp, EveryRuleMatchesItsPlainFormulaOnSampledInputs)
{
    std::mt19937 random(16);
    const auto byte = [&] { return static_cast<uint8_t>(random() & 255); };
    const int specials[] = {0, 1, 2, 126, 127, 128, 129, 254, 255};
    for (int op = 1; op <= Count; ++op) {
        SCOPED_TRACE(Names[op]);
        // Counted per operation, so one broken rule stops after five reports and the others are
        // still tested.
        int failures = 0;
        for (int d = 0; d < 256 && failures < 5; ++d) {
            for (int sample = 0; sample < 120 && failures < 5; ++sample) {
                // Red climbs while blue falls, which moves the largest channel from blue to red.
                // Each seventh sample has a clear target, to reach the early return of Overlay and
                // Average.
                const MColor pixel(static_cast<uint8_t>(d), byte(), static_cast<uint8_t>(255 - d),
                                   sample % 7 == 0 ? 0 : byte());
                const MColor colour(byte(), sample < 9 ? static_cast<uint8_t>(specials[sample]) : byte(),
                                    byte(), sample % 3 == 0 ? 255 : byte());
                // Steps of 4 through a list of 9 reach each special coverage within the 120
                // samples.
                const unsigned coverage = sample % 4 == 0 ? specials[sample % 9] : byte();
                // The + 1 lets an opaque colour pass the coverage on unchanged: (256 x 128) >> 8 =
                // 128.
                const int a = ((colour.Alpha + 1) * coverage) >> 8;
                const MColor expected = Reference(static_cast<Enum>(op), pixel, colour, a);
                const MColor actual = Painted(static_cast<Enum>(op), pixel, colour, coverage);
                const uint8_t opacity = byte();
                const int blitA = ((colour.Alpha + 1) * opacity) >> 8;
                const MColor blitExpected = Reference(static_cast<Enum>(op), pixel, colour, blitA);
                const MColor blitActual = Blitted(static_cast<Enum>(op), pixel, colour, opacity);
                if (actual != expected || blitActual != blitExpected) {
                    ++failures;
                    ADD_FAILURE() << "pixel " << Text(pixel) << " colour " << Text(colour) << " coverage "
                                  << coverage << " opacity " << int(opacity) << ": painted " << Text(actual)
                                  << " expected " << Text(expected) << "; blitted " << Text(blitActual)
                                  << " expected " << Text(blitExpected);
                }
            }
        }
    }
}

// The row forms (vector code for AlphaBlend) give the pixel rule's results for every weight,
// every source alpha and rows whose length is not a multiple of the vector width.
TEST(MColorOp, SpansEqualThePixelRule)
{
    std::mt19937 random(61);
    // 263 is 4 x 65 + 3 and 8 x 32 + 7, so both widths leave a tail, and the index used as alpha
    // below runs through 0 to 255 before it wraps.
    std::vector<MColor> start(263);
    std::vector<MColor> sources(263);
    for (size_t i = 0; i < start.size(); ++i) {
        start[i] = MColor::FromValue(static_cast<uint32_t>(random()));
        sources[i] = MColor::FromValue(static_cast<uint32_t>(random()));
        sources[i].Alpha = static_cast<uint8_t>(i); // every alpha, and a few again
    }
    // Runs of clear and of opaque sources as long as a vector step, as pictures have.
    std::vector<MColor> runs = sources;
    // Pixels 0 to 7 become clear, 8 to 15 opaque and 16 to 23 keep their alpha; then the pattern
    // repeats.
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i].Alpha = (i / 8) % 3 == 0 ? 0 : (i / 8) % 3 == 1 ? 255 : runs[i].Alpha;
    for (int op = 1; op <= Count; ++op) {
        SCOPED_TRACE(Names[op]);
        // AlphaBlend is tried at 256 weights, the others at 0, 51, 102, 153, 204 and 255.
        for (unsigned weight = 0; weight < 256; weight += op == AlphaBlend ? 1 : 51) {
            // The alpha equals the weight because BlitSpan and Blit read their opacity from the
            // operator's colour, while the static BlendSpan and Blend take it as an argument.
            const MColor colour(static_cast<uint8_t>(weight * 7), 99, static_cast<uint8_t>(255 - weight),
                                static_cast<uint8_t>(weight));
            Dispatch(op, colour, [&](auto o) {
                std::vector<MColor> span = start;
                std::vector<MColor> single = start;
                decltype(o)::BlendSpan(span.data(), static_cast<int>(span.size()), colour, weight);
                for (MColor& p : single)
                    decltype(o)::Blend(p, colour, weight);
                EXPECT_TRUE(span == single) << "fill at " << weight;
                if constexpr (decltype(o)::Value == AlphaBlend) {
                    // Only weights that really mix are given to FillNarrow; BlitNarrow further
                    // down is tried at both ends as well.
                    if (weight > 0 && weight < 255) {
                        // The four-pixel form, which processors without AVX2 run whole.
                        span = start;
                        // Returns how many pixels it handled, whole groups of four, and leaves the
                        // last three to its caller. The span is therefore cut to that count before
                        // comparing.
                        const int done = AlphaBlendSpans::FillNarrow(
                            span.data(), static_cast<int>(span.size()), colour, weight);
                        EXPECT_EQ(done, 260);
                        span.resize(done);
                        EXPECT_TRUE(span == std::vector<MColor>(single.begin(), single.begin() + done));
                    }
                }
                span = start;
                single = start;
                for (const std::vector<MColor>* from : {&sources, &runs}) {
                    // Each source row starts from the same target again; otherwise the second
                    // would be blended over the first one's result.
                    span = start;
                    single = start;
                    o.BlitSpan(span.data(), from->data(), static_cast<int>(span.size()));
                    for (size_t i = 0; i < single.size(); ++i)
                        o.Blit(single[i], (*from)[i]);
                    EXPECT_TRUE(span == single) << "blit at opacity " << weight;
                    if constexpr (decltype(o)::Value == AlphaBlend) {
                        // The four-pixel form, which processors without AVX2 run whole.
                        span = start;
                        const int done = AlphaBlendSpans::BlitNarrow(span.data(), from->data(),
                                                                     static_cast<int>(span.size()), weight);
                        EXPECT_EQ(done, 260);
                        span.resize(done);
                        EXPECT_TRUE(span == std::vector<MColor>(single.begin(), single.begin() + done));
                    }
                }
            });
        }
    }
}

// Coverage is kept apart from the colour's alpha so that a case can test how they combine: Overlay
// of 9 with alpha 100 on black at coverage 255 has a = 100 and gives 900 / 256 = 3.
struct RuleCase
{
    Enum op;
    MColor pixel;
    MColor colour;
    unsigned coverage;
    MColor expected;
};

// The worked examples; grey pixels and colours keep the channels alike so one number shows.
const RuleCase kRuleCases[] = {
    {AlphaBlend, {0, 0, 0, 7}, {255, 0, 0, 255}, 128, {127, 0, 0, 7}},
    {AlphaBlend, {0, 0, 0, 7}, {255, 0, 0, 255}, 255, {255, 0, 0, 7}},
    {AlphaBlend, {255, 255, 255, 255}, {255, 255, 255, 255}, 254, {254, 254, 254, 255}}, // no rounding term
    {Copy, {1, 2, 3, 4}, {10, 20, 30, 200}, 255, {10, 20, 30, 200}},
    {Copy, {1, 2, 3, 4}, {10, 20, 30, 200}, 128, {10, 20, 30, 100}},
    {Copy, {1, 2, 3, 4}, {10, 20, 30, 200}, 0, {10, 20, 30, 0}},
    {Overlay, {0, 0, 0, 200}, {9, 9, 9, 100}, 255, {3, 3, 3, 255}}, // a = 100
    {Overlay, {0, 0, 0, 50}, {9, 9, 9, 100}, 255, {3, 3, 3, 150}},
    {Overlay, {1, 2, 3, 0}, {9, 8, 7, 255}, 0, {9, 8, 7, 0}},
    {Average, {1, 2, 3, 0}, {9, 8, 7, 0}, 255, {9, 8, 7, 0}},
    {Average, {1, 2, 3, 9}, {9, 8, 7, 0}, 255, {1, 2, 3, 9}},
    {Modulate, {77, 77, 77, 255}, {255, 255, 255, 255}, 255, {77, 77, 77, 255}},
    {Modulate, {77, 77, 77, 255}, {0, 0, 0, 255}, 255, {0, 0, 0, 255}},
    {Screen, {77, 77, 77, 255}, {0, 0, 0, 255}, 255, {77, 77, 77, 255}},
    {Screen, {77, 77, 77, 255}, {255, 255, 255, 255}, 255, {255, 255, 255, 255}},
    {ModulateScreen, {0, 255, 0, 255}, {90, 90, 90, 255}, 255, {0, 255, 0, 255}},
    {ScreenModulate, {0, 255, 0, 255}, {90, 90, 90, 255}, 255, {90, 90, 90, 255}},
    {Difference, {200, 100, 0, 255}, {100, 200, 0, 255}, 255, {0, 100, 0, 255}},
    {IncContrast, {135, 119, 127, 255}, {0, 0, 0, 255}, 255, {255, 0, 127, 255}},
    {IncContrast, {135, 119, 126, 255}, {255, 255, 128, 255}, 255, {135, 119, 119, 255}},
    {DecContrast, {0, 200, 255, 255}, {0, 0, 0, 255}, 255, {127, 127, 127, 255}},
    {DecContrast, {0, 0, 0, 255}, {128, 128, 128, 255}, 255, {64, 64, 64, 255}},
    {LightenByContrast, {10, 100, 200, 255}, {255, 255, 255, 255}, 255, {255, 255, 255, 255}},
    {DarkenByContrast, {10, 100, 200, 255}, {0, 0, 0, 255}, 255, {0, 0, 0, 255}},
    {LightenByContrast, {10, 100, 200, 255}, {255, 255, 255, 0}, 255, {10, 100, 200, 255}},
    {DarkenByContrast, {10, 100, 200, 255}, {0, 0, 0, 255}, 0, {10, 100, 200, 255}},
    {Lighten, {0, 0, 0, 255}, {100, 50, 0, 255}, 255, {100, 100, 100, 255}}, // grey of value k
    {Darken, {10, 100, 200, 255}, {255, 255, 255, 255}, 255, {10, 100, 200, 255}},
    {Color, {100, 50, 50, 255}, {128, 128, 128, 255}, 255, {100, 50, 50, 255}}, // grey colour has hue 0
    {Color, {50, 100, 50, 255}, {128, 128, 128, 255}, 255, {100, 50, 50, 255}}, // a green pixel turns red
    {Invert, {0, 100, 255, 9}, {1, 2, 3, 255}, 255, {255, 155, 0, 9}},
    {Add, {250, 0, 10, 9}, {10, 10, 10, 255}, 255, {255, 10, 20, 9}},
    {Subtract, {5, 0, 10, 9}, {10, 10, 10, 255}, 255, {0, 0, 0, 9}},
};

TEST(MColorOp, WorkedExamplesHold)
{
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(std::string(Names[c.op]) + " on " + Text(c.pixel));
        EXPECT_EQ(Text(Painted(c.op, c.pixel, c.colour, c.coverage)), Text(c.expected));
    }
}

// Zero weight changes nothing but where a rule writes anyway: Copy, and Overlay and Average on
// a transparent pixel.
TEST(MColorOp, ZeroWeightLeavesPixelsButForTheWritingRules)
{
    const MColor opaque(10, 20, 30, 40);
    const MColor clear(10, 20, 30, 0);
    const MColor colour(200, 100, 50, 255);
    for (int op = 1; op <= Count; ++op) {
        SCOPED_TRACE(Names[op]);
        const bool writes = op == Copy;
        const bool writesClear = writes || op == Overlay || op == Average;
        // Comparing the equality with !writes checks both directions: the writing rules must
        // change the pixel and the others must not.
        EXPECT_EQ(Painted(static_cast<Enum>(op), opaque, colour, 0) == opaque, !writes);
        EXPECT_EQ(Painted(static_cast<Enum>(op), clear, colour, 0) == clear, !writesClear);
        // Reaches weight 0 from the other side, through the colour's alpha: (1 x 255) >> 8 = 0.
        EXPECT_EQ(Painted(static_cast<Enum>(op), opaque, MColor(200, 100, 50, 0), 255) == opaque, !writes);
    }
}

TEST(MColorOp, CopySAndCopyVTakeOneComponentOfTheColour)
{
    MColor grey(100, 100, 100, 77);
    grey.CopyS(MColor(255, 0, 0, 255)); // hue 0 (red) of the grey, full saturation, its value
    EXPECT_EQ(Text(grey), Text(MColor(100, 0, 0, 77)));
    MColor red(200, 0, 0, 9);
    red.CopyV(MColor(0, 50, 0, 255)); // red keeps hue and saturation, takes value 50
    EXPECT_EQ(Text(red), Text(MColor(50, 0, 0, 9)));
    MColor unchanged(200, 0, 0, 9);
    // Alpha 0 in the given colour is weight 0, so the value 50 is not taken over.
    unchanged.CopyV(MColor(0, 50, 0, 0));
    EXPECT_EQ(Text(unchanged), Text(MColor(200, 0, 0, 9)));
}

TEST(MColorOp, DispatchCallsTheOperatorOfEachValueAndNothingElse)
{
    std::vector<int> seen;
    // Has both accepted ends, 1 and 26, with their outer neighbours 0 and 27. The list of seen
    // values proves that the function is not called for a rejected number.
    for (int op : {-1, 0, 1, 12, 26, 27, 1 << 30}) {
        const bool drew = Dispatch(op, MColor(), [&](auto o) { seen.push_back(decltype(o)::Value); });
        EXPECT_EQ(drew, op >= 1 && op <= 26) << op;
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 12, 26}));
}

TEST(MColorOp, ParseStringIgnoresCaseAndFallsBackToAlphaBlend)
{
    EXPECT_EQ(ParseString(MStringT<60>("copy")), Copy);
    EXPECT_EQ(ParseString(MStringT<60>("NONE")), None);
    EXPECT_EQ(ParseString(MStringT<60>("darkenbycontrast")), DarkenByContrast);
    // An unknown or empty name gives AlphaBlend, not None; None has to be spelled out.
    EXPECT_EQ(ParseString(MStringT<60>("Blend")), AlphaBlend);
    EXPECT_EQ(ParseString(MStringT<60>("")), AlphaBlend);
    // Each name must parse back to its own index, so Names and the enum have to keep the same
    // order.
    for (int op = 0; op <= Count; ++op)
        EXPECT_EQ(ParseString(MStringT<60>(Names[op])), op);
}

} // namespace
