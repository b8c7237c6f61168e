// The axis label sets, the substeps that give their levels, and the layout of one axis for a
// visible span, measured with DejaVu Sans.

#include "editors/MAxisRenderer.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "tests/gui/controls/ContentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string LabelsOf(const MAxisRendererList& list)
{
    std::string out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const MAxisRendererList::ListItem& label = list.GetLabel(i);
        out += label.GetText().GetSTDString() + "/" + std::to_string(label.Level) + " ";
    }
    return out;
}

// "text@pixel[left..right]" per label, then "|" and the tick positions.
std::string Dump(const MAxisRenderer::Result& result, bool horizontal = true)
{
    std::string out;
    for (int i = 0; i < result.Labels.GetCount(); ++i) {
        const MAxisRenderer::Item& label = *result.Labels[i];
        const int a = horizontal ? label.Rect.left : label.Rect.top;
        const int b = horizontal ? label.Rect.right : label.Rect.bottom;
        out += label.GetText().GetSTDString() + "@" + std::to_string(static_cast<int>(label.Pixel)) + "[" +
               std::to_string(a) + ".." + std::to_string(b) + "] ";
    }
    out += "|";
    for (const auto& tick : result.Ticks)
        out += " " + std::to_string(static_cast<int>(tick.first));
    return out;
}

class AxisLayoutTest : public ::testing::Test
{
protected:
    AxisLayoutTest() { target.Create({400, 40}); }

    bool Run(MAxisRendererList& list, MRectT<int> rect, double from, double to,
             MOrientation::Enum orientation, char text = 1)
    {
        result = MAxisRenderer::Result();
        MAxisRenderer::Params params;
        params.Text = text;
        return list.Process(drawer, rect, orientation, result, params, from, to, MStdFont::Small);
    }

    ContentStyle style;
    MBitmap target;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{nullptr, 0, &style, &target};
    MAxisRenderer::Result result;
};

} // namespace

TEST(GetNiceSubsteps, GivesThreeNestedDivisions)
{
    struct Case
    {
        int step, a, b, c;
    };
    constexpr Case kCases[] = {{5, 1, 1, 1},       {10, 2, 1, 1},         {12, 2, 1, 1},    {20, 5, 1, 1},
                               {25, 5, 1, 1},      {50, 10, 2, 1},        {60, 20, 5, 1},   {100, 20, 5, 1},
                               {180, 60, 10, 2},   {11, 11, 11, 11},      {14, 7, 7, 7},    {15, 3, 1, 1},
                               {24, 4, 1, 1},      {30, 6, 1, 1},         {40, 8, 1, 1},    {70, 14, 7, 7},
                               {72, 12, 2, 1},     {200, 40, 8, 1},       {250, 50, 10, 2}, {500, 100, 20, 4},
                               {1000, 200, 40, 8}, {10000, 2000, 400, 80}};
    for (const Case& c : kCases) {
        int a = 0, b = 0, s = 0;
        GetNiceSubsteps(c.step, a, b, s);
        EXPECT_EQ(a, c.a) << c.step;
        EXPECT_EQ(b, c.b) << c.step;
        EXPECT_EQ(s, c.c) << c.step;
    }
}

TEST(MAxisRendererPercents, LabelsAndLevels)
{
    MAxisRendererPercents percents;
    percents.Initialize(0, 100, 20);
    ASSERT_EQ(percents.GetCount(), 101);
    for (int v = 0; v <= 100; ++v) {
        const auto& label = percents.GetLabel(v);
        EXPECT_EQ(label.GetText().GetSTDString(), std::to_string(v) + "%");
        EXPECT_DOUBLE_EQ(label.Position, v / 100.0);
        EXPECT_EQ(label.Level, v % 20 == 0 ? 0 : v % 5 == 0 ? 1 : 2) << v;
    }
    percents.Initialize(-100, 100, 50);
    ASSERT_EQ(percents.GetCount(), 201);
    for (int v = -100; v <= 100; ++v)
        EXPECT_EQ(percents.GetLabel(v + 100).Level, v % 50 == 0   ? 0
                                                    : v % 10 == 0 ? 1
                                                    : v % 2 == 0  ? 2
                                                                  : 3)
            << v;
    percents.Initialize(5, 4, 1);
    EXPECT_EQ(percents.GetCount(), 0);
}

TEST(MAxisRendererPercents, OneValueRangeGivesOneLabelAtTheStart)
{
    // An envelope range that rounds to one percent: no division by zero.
    MAxisRendererPercents percents;
    percents.Initialize(7, 7, 20);
    ASSERT_EQ(percents.GetCount(), 1);
    EXPECT_EQ(percents.GetLabel(0).Position, 0.0);
    EXPECT_EQ(percents.GetLabel(0).GetText().GetSTDString(), "7%");
    MAxisRendererIntegers integers;
    integers.Initialize(3, 3, 1);
    ASSERT_EQ(integers.GetCount(), 1);
    EXPECT_EQ(integers.GetLabel(0).Position, 0.0);
}

TEST(MAxisRendererIntegersLastOneEmpty, EndsWithAnEmptyLabel)
{
    MAxisRendererIntegersLastOneEmpty integers;
    integers.Initialize(0, 16, 4);
    EXPECT_EQ(LabelsOf(integers),
              "0/0 1/1 2/1 3/1 4/0 5/1 6/1 7/1 8/0 9/1 10/1 11/1 12/0 13/1 14/1 15/1 /0 ");
    EXPECT_DOUBLE_EQ(integers.GetLabel(3).Position, 3.0 / 16);
    EXPECT_EQ(integers.GetLabel(16).Position, 1.0);
    integers.Initialize(4, 4, 4);
    EXPECT_EQ(LabelsOf(integers), "/0 ");
}

TEST(MAxisRendererMusical, FourBarsOfFourBeats)
{
    MAxisRendererMusical musical;
    EXPECT_EQ(LabelsOf(musical), "1/0 1.2/1 1.3/1 1.4/1 2/0 2.2/1 2.3/1 2.4/1 3/0 3.2/1 3.3/1 3.4/1 "
                                 "4/0 4.2/1 4.3/1 4.4/1 /0 ");
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(musical.GetLabel(i).Position, i * 0.0625);
}

TEST(MAxisRendererTimeMS, TextsFollowTheSpan)
{
    MAxisRendererTimeMS time;
    // Five seconds: steps of a second, 200, 100 and 20 ms below them.
    time.Initialize(0, 5, 0.1, 1.7e308);
    ASSERT_EQ(time.GetCount(), 251);
    EXPECT_EQ(time.GetLabel(5).GetText().GetSTDString(), "100ms");
    EXPECT_EQ(time.GetLabel(50).GetText().GetSTDString(), "1 s");
    EXPECT_EQ(time.GetLabel(75).GetText().GetSTDString(), "1,5 s");
    EXPECT_EQ(time.GetLabel(50).Level, 0);
    EXPECT_EQ(time.GetLabel(10).Level, 1);
    EXPECT_EQ(time.GetLabel(5).Level, 2);
    EXPECT_EQ(time.GetLabel(1).Level, 3);
    EXPECT_DOUBLE_EQ(time.GetLabel(75).Position, 0.3);
    time.Initialize(0, 20, 0.1, 1.7e308);
    EXPECT_EQ(time.GetLabel(1).GetText().GetSTDString(), "0,1 s");
    EXPECT_EQ(time.GetLabel(1).Level, 3);
}

namespace {

/// The texts of the level-0 labels, one space between.
std::string MajorTexts(const MAxisRendererList& list)
{
    std::string out;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetLabel(i).Level == 0)
            out += (out.empty() ? "" : " ") + list.GetLabel(i).GetText().GetSTDString();
    return out;
}

} // namespace

TEST(MAxisRendererTimeMS, LabelsFallOnRoundStepsWhateverTheLength)
{
    // A real sound is rarely whole milliseconds long (at 44.1 kHz only multiples of 441
    // samples are); its axis steps as a whole one's does, five steps at most, and the last label
    // is the last finer step before the end.
    struct Case
    {
        double length; ///< the sound's length the axis spans, in seconds
        const char* majors;
        int count; ///< the labels: one on every finest step up to the end
        const char* last;
    };
    constexpr Case kCases[] = {
        {0.35555, "0 s 100ms 200ms 300ms", 178, "354ms"},             // every 2 ms
        {1, "0 s 200ms 400ms 600ms 800ms 1 s", 201, "1 s"},           // every 5 ms
        {2.4000227, "0 s 500ms 1 s 1,5 s 2 s", 241, "2,4 s"},         // every 10 ms
        {60.0000227, "0 s 20 s 40 s 60 s", 121, "60 s"},              // every 0,5 s
        {2000.0233, "0 s 500 s 1000 s 1500 s 2000 s", 201, "2000 s"}, // every 10 s
        {3600, "0 s 1000 s 2000 s 3000 s", 181, "3600 s"},            // every 20 s
        // Thirty days, beyond the 2^31 ms of an int: every 10000 s.
        {2592000.5, "0 s 500000 s 1000000 s 1500000 s 2000000 s 2500000 s", 260, "2590000 s"},
        // Lengths no sound has step the same way.
        {1e12, "0 s 200000000000 s 400000000000 s 600000000000 s 800000000000 s 1000000000000 s", 201,
         "1000000000000 s"},
    };
    for (const Case& c : kCases) {
        MAxisRendererTimeMS axis;
        axis.Initialize(0, c.length, 0.1, 1.7e308);
        EXPECT_EQ(MajorTexts(axis), c.majors) << c.length;
        ASSERT_EQ(axis.GetCount(), c.count) << c.length;
        EXPECT_EQ(axis.GetLabel(axis.GetCount() - 1).GetText().GetSTDString(), c.last) << c.length;
        EXPECT_EQ(axis.GetLabel(0).Position, 0.0);
        for (int i = 1; i < axis.GetCount(); ++i)
            ASSERT_GT(axis.GetLabel(i).Position, axis.GetLabel(i - 1).Position) << c.length << " " << i;
        EXPECT_LE(axis.GetLabel(axis.GetCount() - 1).Position, 1.0) << c.length;
    }
    // Past the doubles' whole numbers the steps still divide: the same 201 labels.
    MAxisRendererTimeMS huge;
    huge.Initialize(0, 1e300, 0.1, 1.7e308);
    ASSERT_EQ(huge.GetCount(), 201);
    EXPECT_EQ(huge.GetLabel(200).GetText().GetSTDString(), "1e+300 s");
    EXPECT_DOUBLE_EQ(huge.GetLabel(200).Position, 1.0);
}

TEST_F(AxisLayoutTest, WholeAxisShowsMajorLabelsAndTicksTheNext)
{
    MAxisRendererPercents percents;
    percents.Initialize(0, 100, 20);
    EXPECT_TRUE(Run(percents, {0, 0, 300, 12}, 0, 1, MOrientation::Horizontal));
    // Level 0 every 60 pixels, level 1 (every 5 %) as ticks, level 2 ignored.
    const std::string dump = Dump(result);
    EXPECT_EQ(dump.substr(0, dump.find('|')).find("5%"), std::string::npos) << dump;
    EXPECT_NE(dump.find("20%@60["), std::string::npos) << dump;
    EXPECT_NE(dump.find("100%@300["), std::string::npos) << dump;
    EXPECT_EQ(result.Labels.GetCount(), 6) << dump;
    EXPECT_EQ(result.Ticks.size(), 15u) << dump;
    EXPECT_EQ(result.Ticks[0].first, 15.0);
    // The first label starts at its anchor, the last ends at it.
    EXPECT_EQ(result.Labels[0]->Rect.left, 0);
    EXPECT_EQ(result.Labels[5]->Rect.right, 300);
}

TEST_F(AxisLayoutTest, ZoomingToThreeTenthsShowsLevelOne)
{
    MAxisRendererPercents percents;
    percents.Initialize(0, 100, 20);
    EXPECT_TRUE(Run(percents, {0, 0, 300, 12}, 0.3, 0.6, MOrientation::Horizontal));
    // 30 % .. 60 % on 300 pixels: every 5 % is 50 pixels and shows, level 2 (1 %) becomes ticks
    // inside the span only; the ends stay far outside it.
    std::string texts;
    for (int i = 0; i < result.Labels.GetCount(); ++i)
        texts += result.Labels[i]->GetText().GetSTDString() + " ";
    EXPECT_EQ(texts, "0% 30% 35% 40% 45% 50% 55% 60% 100% ") << Dump(result);
    EXPECT_EQ(result.Labels[0]->Pixel, -300.0);
    EXPECT_EQ(result.Ticks.size(), 24u) << Dump(result);
}

TEST_F(AxisLayoutTest, CrowdedLabelsBecomeTicksButTheEndsStay)
{
    MAxisRendererIntegers integers;
    integers.Initialize(0, 100, 10);
    // 40 pixels: the ends overlap each other and keep their texts; the nine inner major labels
    // become ticks, as do the forty even values of the next level.
    EXPECT_TRUE(Run(integers, {0, 0, 40, 12}, 0, 1, MOrientation::Horizontal));
    const std::string dump = Dump(result);
    EXPECT_EQ(result.Labels.GetCount(), 2) << dump;
    EXPECT_EQ(result.Labels[0]->GetText().GetSTDString(), "0");
    EXPECT_EQ(result.Labels[1]->GetText().GetSTDString(), "100");
    EXPECT_EQ(result.Ticks.size(), 49u) << dump;
    // Without texts only the gap of 4 keeps them apart: every 4 pixels fits.
    EXPECT_TRUE(Run(integers, {0, 0, 40, 12}, 0, 1, MOrientation::Horizontal, 0));
    EXPECT_EQ(result.Labels.GetCount(), 11) << Dump(result);
    EXPECT_EQ(result.Ticks.size(), 40u);
}

TEST_F(AxisLayoutTest, VerticalAxisPutsTheStartAtTheBottom)
{
    MAxisRendererPercents percents;
    percents.Initialize(0, 100, 50);
    EXPECT_TRUE(Run(percents, {0, 10, 30, 210}, 0, 1, (MOrientation::Enum)2));
    ASSERT_EQ(result.Labels.GetCount(), 3);
    // Sorted by pixel before the mirror: 0 % first, at the bottom, standing above its anchor.
    const MAxisRenderer::Item& zero = *result.Labels[0];
    EXPECT_EQ(zero.GetText().GetSTDString(), "0%");
    EXPECT_EQ(zero.Pixel, 210.0);
    EXPECT_EQ(zero.Rect.bottom, 210);
    EXPECT_LT(zero.Rect.top, 210);
    EXPECT_EQ(zero.Rect.left, 0);
    EXPECT_EQ(zero.Rect.right, 30);
    EXPECT_EQ(result.Labels[2]->Rect.top, 10);
}

TEST_F(AxisLayoutTest, NothingToLayOutAndNarrowSpans)
{
    MAxisRendererPercents empty;
    EXPECT_FALSE(Run(empty, {0, 0, 300, 12}, 0, 1, MOrientation::Horizontal));
    EXPECT_EQ(result.Labels.GetCount(), 0);
    MAxisRendererPercents percents;
    percents.Initialize(0, 100, 20);
    // A span of 1 % between two labels: fewer than four visible and narrower than 0.2.
    EXPECT_FALSE(Run(percents, {0, 0, 300, 12}, 0.411, 0.419, MOrientation::Horizontal));
    // A span of 0 maps everything onto the start instead of infinity.
    Run(percents, {0, 0, 300, 12}, 0.5, 0.5, MOrientation::Horizontal);
    for (int i = 0; i < result.Labels.GetCount(); ++i)
        EXPECT_EQ(result.Labels[i]->Pixel, 0.0);
}
