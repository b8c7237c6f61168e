/*
 * Compares the texts that the global Locale makes from durations, sizes and ratios with exact
 * strings, and checks that language and country names resolve to fixed indexes. The formatting
 * tests run over tables of input and expected text, and SCOPED_TRACE puts the input of a failing
 * row into the message. The rows sit on both sides of the points where the unit or the number of
 * decimals changes, so moving such a point breaks a row. One test switches the locale of the whole
 * process and has to put it back for the tests after it.
 */
#include "kernel/MLocale.h"

#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

namespace {

struct IntegerCase
{
    long long value;
    const char* expected;
};

struct LocaleDoubleCase
{
    double value;
    const char* expected;
};

} // namespace

TEST(MLocale, SecondsToStringLongPicksTheTwoLargestUnits)
{
    // Lower units are cut off, not rounded: 90061 is 1 day, 1 hour, 1 minute and 1 second, and
    // only the first two appear. For a negative count both numbers carry the sign.
    const IntegerCase cases[] = {
        {0, "0 min, 0 sec"},        {59, "0 min, 59 sec"},
        {61, "1 min, 1 sec"},       {3599, "59 min, 59 sec"},
        {3600, "1 hours, 0 min"},   {86399, "23 hours, 59 min"},
        {86400, "1 days, 0 hours"}, {90061, "1 days, 1 hours"},
        {-61, "-1 min, -1 sec"},    {LLONG_MAX, "106751991167300 days, 15 hours"},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToUTF8(Locale.SecondsToStringLong(c.value)), c.expected);
    }
}

TEST(MLocale, SizeToStringTruncatesToTheLargestFittingUnit)
{
    // A unit is used from two of it upwards, so 2047 stays in bytes and 2048 becomes 2 kB. 2097151
    // is one byte short of 2048 kB and truncates to 2047 kB. Negative sizes stay in bytes.
    const IntegerCase cases[] = {
        {0, "0 B"},
        {-5000, "-5000 B"},
        {2047, "2047 B"},
        {2048, "2 kB"},
        {2097151, "2047 kB"},
        {2097152, "2 MB"},
        {2147483647, "2047 MB"},
        {2147483648, "2 GB"},
        {LLONG_MAX, "8589934591 GB"},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToUTF8(Locale.SizeToString(c.value)), c.expected);
    }
}

TEST(MLocale, TimeToStringMSShowsFewerDecimalsForLongerTimes)
{
    // Inputs are seconds. The magnitude in milliseconds picks the decimals: 0.05 gets three, 0.5
    // two, 5 one, and from 10 on none. 12.5 gives 12 but 13.5 gives 14, so rounding halves upwards
    // would break the first of them.
    const LocaleDoubleCase cases[] = {
        {0, "0 ms"},         {5e-11, "0 ms"},   {-5e-11, "0 ms"},  {0.00005, "0.050 ms"},
        {0.0005, "0.50 ms"}, {0.005, "5.0 ms"}, {0.0125, "12 ms"}, {0.0135, "14 ms"},
        {-0.02, "-20 ms"},   {0.01, "10 ms"},   {2.5, "2500 ms"},  {-0.00005, "-0.050 ms"},
    };
    for (const LocaleDoubleCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToUTF8(Locale.TimeToStringMS(c.value)), c.expected);
    }
}

TEST(MLocale, TimeToStringMSIntWritesSecondsWithADecimalComma)
{
    struct Case
    {
        int milliseconds;
        // Nonzero permits the "1500ms" form, which whole seconds still don't use: 2000 gives "2 s"
        // either way.
        char allowMilliseconds;
        const char* expected;
    };
    // Zeros after the comma stay when they lead and go when they trail: 1005 gives "1,005" and 250
    // gives "0,25". INT_MIN is here because its magnitude does not fit an int.
    const Case cases[] = {
        {0, 1, "0 s"},
        {0, 0, "0 s"},
        {1500, 1, "1500ms"},
        {1500, 0, "1,5 s"},
        {2000, 1, "2 s"},
        {2000, 0, "2 s"},
        {250, 0, "0,25 s"},
        {1050, 0, "1,05 s"},
        {1005, 0, "1,005 s"},
        {999, 0, "0,999 s"},
        {60000, 0, "60 s"},
        {1, 1, "1ms"},
        // Negative counts keep their sign, also below one second.
        {-1500, 0, "-1,5 s"},
        {-500, 0, "-0,5 s"},
        {-2000, 1, "-2 s"},
        {-1500, 1, "-1500ms"},
        {INT_MIN, 0, "-2147483,648 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.milliseconds) + (c.allowMilliseconds != 0 ? " allowing ms" : ""));
        EXPECT_EQ(ToUTF8(Locale.TimeToStringMSInt(c.milliseconds, c.allowMilliseconds)), c.expected);
    }
}

TEST(MLocale, PercentsToStringAddsADecimalForSmallRatios)
{
    // Two decimals apply below one percent, judged by magnitude: 0.0099 gives "0.99%", 0.01 gives
    // "1.0%".
    const LocaleDoubleCase cases[] = {
        {0.5, "50.0%"}, {0.005, "0.50%"},  {0.01, "1.0%"}, {0.0099, "0.99%"},
        {1, "100.0%"},  {-0.25, "-25.0%"}, {0, "0.00%"},   {-0.001, "-0.10%"},
    };
    for (const LocaleDoubleCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToUTF8(Locale.PercentsToString(c.value)), c.expected);
    }
}

TEST(MLocale, TextsIgnoreTheProcessLocale)
{
    // A null locale name only queries. The result is copied because later setlocale calls may
    // overwrite the returned text.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Both texts are made while the comma locale is active, and checked only once the old one is
    // back.
    const std::string percent = ToUTF8(Locale.PercentsToString(0.5));
    const std::string time = ToUTF8(Locale.TimeToStringMS(0.005));
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(percent, "50.0%");
    EXPECT_EQ(time, "5.0 ms");
}

TEST(MLocale, GlobalLocaleIsLanguageCAndCountryDefault)
{
    EXPECT_EQ(Locale.GetLanguage(), MLocale::Language::C);
    EXPECT_EQ(Locale.GetCountry(), MLocale::Country::Default);
    // Pins the numbers themselves: a name inserted earlier in a list would shift them.
    EXPECT_EQ(MLocale::Language::English, 31);
    EXPECT_EQ(MLocale::Language::Nynorsk, 141);
    EXPECT_EQ(MLocale::Country::Zimbabwe, 240);
}

TEST(MLocale, LanguageAndCountryNamesResolveToTheirOwnIndexes)
{
    // 142 is one past Nynorsk, and 241 below is one past Zimbabwe. Two entries sharing a name
    // would fail here, as one text can resolve to one index only.
    for (int i = 0; i < 142; ++i)
        EXPECT_EQ(MLocale::Language::ParseString(MLocale::Language::Names[i]), i)
            << MLocale::Language::Names[i];
    for (int i = 0; i < 241; ++i)
        EXPECT_EQ(MLocale::Country::ParseString(MLocale::Country::Names[i]), i) << MLocale::Country::Names[i];
    EXPECT_EQ(MLocale::Language::ParseString("english"), MLocale::Language::English);
    EXPECT_EQ(MLocale::Language::ParseString("c"), MLocale::Language::C);
    EXPECT_EQ(MLocale::Country::ParseString("UNITEDKINGDOM"), MLocale::Country::UnitedKingdom);
    EXPECT_EQ(MLocale::Language::ParseString("Klingon"), -1);
    EXPECT_EQ(MLocale::Country::ParseString(""), -1);
}
