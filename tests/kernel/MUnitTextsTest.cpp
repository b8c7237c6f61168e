/*
 * Checks the conversions from plain numbers to display text, and one parser going the other way,
 * against exact expected strings and values. The tests that format a double list their inputs as
 * TextCase rows and pass them to ExpectTexts, which calls the conversion on each value. Rows sit
 * where the output changes form: the cut-off near zero, a power of ten, a rounding tie or a change
 * of sign.
 */
#include "kernel/MUnitTexts.h"

#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct TextCase
{
    double value;
    std::u16string expected;
};

template <class F>
void ExpectTexts(F function, const TextCase* cases, int count)
{
    for (int i = 0; i < count; ++i) {
        // The rows share one expectation line, so the trace is what tells which input failed.
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(ToU16(function(cases[i].value)), cases[i].expected);
    }
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(MUnitTexts, VolumeIsShownInDecibels)
{
    // A gain g reads as 20 * log10(g), so 2 gives 6.02 dB. The cut-off lies just below 1e-10,
    // which still prints -200.0 dB. Two decimals become one from a magnitude of 10 dB.
    const TextCase cases[] = {
        {0, u"silence"},       {-1, u"silence"},   {9e-11, u"silence"},
        {1, u"0.00 dB"},       {0.1, u"-20.0 dB"}, {3.1622776601683795, u"10.0 dB"},
        {2, u"6.02 dB"},       {0.5, u"-6.02 dB"}, {1e-10, u"-200.0 dB"},
        {100000, u"100.0 dB"},
    };
    ExpectTexts(MVOLUMETOSTRING, cases, std::size(cases));
}

TEST(MUnitTexts, FrequencyDecimalsShrinkAsItGrows)
{
    // Decimals go from four below 1 Hz to none at 1000 Hz, then kHz starts at 10000 with one. Ties
    // round to even: 1000.5 gives 1000 but 1001.5 gives 1002.
    const TextCase cases[] = {
        {0, u"0 Hz"},           {9.9e-6, u"0 Hz"},     {1e-5, u"0.0000 Hz"}, {0.5, u"0.5000 Hz"},
        {1, u"1.000 Hz"},       {9.5, u"9.500 Hz"},    {10, u"10.00 Hz"},    {440, u"440.0 Hz"},
        {999.94, u"999.9 Hz"},  {1000, u"1000 Hz"},    {1000.5, u"1000 Hz"}, {1001.5, u"1002 Hz"},
        {9999.4, u"9999 Hz"},   {10000, u"10.0 kHz"},  {12345, u"12.3 kHz"}, {-440, u"-440.0 Hz"},
        {-12345, u"-12.3 kHz"}, {-0.5, u"-0.5000 Hz"},
    };
    ExpectTexts(MFREQUENCYTOSTRING, cases, std::size(cases));
}

TEST(MUnitTexts, StringToFrequencyReadsKilohertzAnywhere)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    // A comma works as the decimal point and the unit's case is ignored; text without a number
    // gives 0.
    const Case cases[] = {
        {"2.5 kHz", 2500}, {"440 Hz", 440}, {"440", 440}, {"2,5 KHZ", 2500},   {"12.3kHz", 12300},
        {"abc", 0},        {"", 0},         {"kHz", 0},   {"-1.5 khz", -1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(MSTRINGTOFREQUENCY(c.text), c.expected);
    }
}

TEST(MUnitTexts, FrequencyAsNoteNamesTheNearestNoteAndItsCents)
{
    // 452.8 Hz lies about 49.6 cents above 440, so it stays A4 and rounds to +50. Inputs of 0.5
    // Hz, zero and below share one fixed text.
    const TextCase cases[] = {
        {440, u"A4 (0 cents)"},     {445, u"A4 (+20 cents)"},   {435, u"A4 (-20 cents)"},
        {261.63, u"C4 (0 cents)"},  {27.5, u"A0 (0 cents)"},    {880, u"A5 (0 cents)"},
        {4186.01, u"C8 (0 cents)"}, {466.16, u"A#4 (0 cents)"}, {452.8, u"A4 (+50 cents)"},
        {1, u"C-4 (-38 cents)"},    {0.5, u"B-2 (0 cents)"},    {0, u"B-2 (0 cents)"},
        {-440, u"B-2 (0 cents)"},   {16.3516, u"C0 (0 cents)"},
    };
    ExpectTexts(MFREQUENCYTOSTRINGASNOTEWITHCENTS, cases, std::size(cases));
    // Unusable input still gives a text.
    EXPECT_FALSE(MFREQUENCYTOSTRINGASNOTEWITHCENTS(kInfinity).IsEmpty());
    EXPECT_EQ(ToUTF8(MFREQUENCYTOSTRINGASNOTEWITHCENTS(std::nan(""))), "B-2 (0 cents)");
}

TEST(MUnitTexts, PanNamesTheSide)
{
    // 1e-9 is past the centre zone, so it names a side although its percentage rounds to 0.
    const TextCase cases[] = {
        {0, u"center"},     {5e-11, u"center"}, {-5e-11, u"center"}, {0.5, u"50% right"},
        {-1, u"100% left"}, {1, u"100% right"}, {1e-9, u"0% right"}, {-0.333, u"33% left"},
    };
    ExpectTexts(MPANTOSTRING, cases, std::size(cases));
}

TEST(MUnitTexts, PhaseIsShownInDegreesAndPercent)
{
    // The value counts whole turns: 0.001 is 0.36 degrees, shown as 0, yet still 0.1%.
    const TextCase cases[] = {
        {0, u"0\u00b0 (0%)"},       {5e-11, u"0\u00b0 (0%)"},       {0.25, u"90\u00b0 (25.0%)"},
        {1, u"360\u00b0 (100.0%)"}, {-0.5, u"-180\u00b0 (-50.0%)"}, {0.001, u"0\u00b0 (0.1%)"},
    };
    ExpectTexts(MPHASETOSTRING, cases, std::size(cases));
}

TEST(MUnitTexts, NoteNamesCountSemitonesFromC)
{
    const char* const expected[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(MNoteNames[i], expected[i]);
}
