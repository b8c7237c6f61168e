/*
 * Checks how strings write integers and floating-point numbers and how they read them back. Small
 * helpers build one fresh text per call, so tables and loops can compare results directly. Tables
 * pin the edge cases, while loops over random values from a fixed seed compare with printf and
 * to_chars. Most reading cases run on text as given and again on a widened 16-bit copy, and both
 * must agree. Tests that depend on the numeric locale set it through a scoped object, which puts
 * the old one back.
 */
#include "kernel/MString.h"

#include "kernel/MException.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

/// Sets LC_NUMERIC for the test's lifetime; IsSet() tells whether the locale exists.
class ScopedNumericLocale
{
public:
    // The current name is copied before the body sets the new locale, since a later setlocale call
    // may overwrite the string that was returned.
    explicit ScopedNumericLocale(const char* name) : mPrevious(std::setlocale(LC_NUMERIC, nullptr))
    {
        mSet = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, mPrevious.c_str()); }
    bool IsSet() const { return mSet; }

private:
    std::string mPrevious;
    bool mSet = false;
};

MStringT<60> IntText(long long value, int base, int width, MChar fill)
{
    MStringT<60> text;
    text.InitializeInt(value, static_cast<char>(base), static_cast<char>(width), fill);
    return text;
}

MStringT<60> UIntText(unsigned long long value, int base, int width, MChar fill)
{
    MStringT<60> text;
    text.InitializeUInt(value, static_cast<char>(base), static_cast<char>(width), fill);
    return text;
}

// N sets the inline capacity, which lets a test push a number's text out of the string and into a
// shared block.
template <int N = 60>
MStringT<N> FloatText(double value, int precision)
{
    MStringT<N> text;
    text.InitializeFloat(value, static_cast<char>(precision));
    return text;
}

/// The same text as 16-bit characters rather than a borrowed constant.
MStringT<60> Widened(const char* text)
{
    MStringT<60> copy = MStringT<60>(text);
    copy.PrepareToModify();
    return copy;
}

std::string Printed(const char* format, auto... values)
{
    char buffer[512];
    // n is the length of the whole text even if it did not fit, so results must stay below 512
    // characters. The longest a double needs here is 320: sign, 309 digits, point and nine
    // decimals.
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return std::string(buffer, n);
}

struct IntCase
{
    long long value;
    int base;
    int width;
    char fill;
    std::string expected;
};

TEST(MStringNumber, WritesIntegerTexts)
{
    // The fill limit of 63 includes a minus sign: for -7 at width 99, 62 places remain, which
    // gives 61 zeros and the 7. Digits themselves are not cut, as LLONG_MIN in base 2 shows with
    // 64 digits and a sign.
    const IntCase cases[] = {
        {255, 16, 4, '0', "00FF"},
        {-255, 16, 4, '0', "-00FF"}, // the width never counts the sign
        {0, 10, 3, ' ', "  0"},
        {-42, 10, 5, '0', "-00042"},
        {-42, 10, 5, ' ', "-   42"},
        {42, 10, 5, '0', "00042"},
        {12345, 10, 3, '0', "12345"}, // the width is a lower bound
        {42, 10, -7, '0', "42"},      // a negative width adds nothing
        {0, 16, 0, ' ', "0"},
        {LLONG_MIN, 10, 0, ' ', "-9223372036854775808"},
        {LLONG_MAX, 16, 0, ' ', "7FFFFFFFFFFFFFFF"},
        {LLONG_MIN, 2, 0, ' ', "-1" + std::string(63, '0')}, // longer than any fill may make a text
        {5, 2, 8, '0', "00000101"},
        {35, 36, 0, ' ', "23"}, // bases above 16 are clamped to 16
        {5, 1, 0, ' ', "101"},  // and below 2 to 2
        {5, -3, 0, ' ', "101"},
        {7, 10, 99, '0', std::string(62, '0') + "7"}, // at most 63 characters
        {-7, 10, 99, '0', "-" + std::string(61, '0') + "7"},
        {-7, 10, 62, ' ', "-" + std::string(61, ' ') + "7"},
        {7, 10, 63, '*', std::string(62, '*') + "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ToUTF8(IntText(c.value, c.base, c.width, c.fill)), c.expected);
    }
    EXPECT_EQ(ToUTF8(UIntText(ULLONG_MAX, 10, 0, ' ')), "18446744073709551615");
    EXPECT_EQ(ToUTF8(UIntText(ULLONG_MAX, 2, 0, ' ')), std::string(64, '1'));
    EXPECT_EQ(ToUTF8(UIntText(9, 10, 99, ' ')), std::string(62, ' ') + "9");
}

TEST(MStringNumber, FillsWithAnySixteenBitCharacter)
{
    EXPECT_EQ(ToU16(IntText(-3, 10, 3, MChar(u'\u2007'))), u"-\u2007\u20073");
}

TEST(MStringNumber, KeepsShortNumberTextsInside)
{
    EXPECT_EQ(IntText(1, 10, 59, '0').GetKind(), MStringStorageKind::Inline);
    EXPECT_EQ(IntText(1, 10, 60, '0').GetKind(), MStringStorageKind::Shared);
    MStringT<24> small;
    // The sign comes on top of the width, so this text has 23 characters.
    small.InitializeInt(-1, 10, 22, '0');
    EXPECT_EQ(small.GetKind(), MStringStorageKind::Inline);
    // 31 digits, a point and one decimal make 33 characters, too many for the small string.
    EXPECT_EQ(FloatText<24>(1e30, 1).GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(ToUTF8(FloatText<24>(1e30, 1)), "1000000000000000019884624838656.0");
}

// Digits in base 8, 10 and 16 come from printf; the other bases from std::to_chars.
std::string ExpectedInteger(unsigned long long magnitude, bool negative, int base, int width, char fill)
{
    std::string digits;
    if (base == 8 || base == 10 || base == 16) {
        const char* const format = base == 8 ? "%llo" : base == 10 ? "%llu" : "%llX";
        digits = Printed(format, magnitude);
    } else {
        char buffer[80];
        // The longest case, base 2, needs 64 characters, so 80 cannot run out.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
        digits.assign(buffer, result.ptr);
        // to_chars writes letters in lower case, the strings under test in upper case.
        std::transform(digits.begin(), digits.end(), digits.begin(), [](char c) { return std::toupper(c); });
    }
    const int limit = negative ? 62 : 63;
    // The width is capped before the digits are taken off: three digits at width 74 with a minus
    // give 62 - 3 = 59 fills. A negative result, from digits longer than the width, counts as
    // none.
    const int fillCount = std::min(width, limit) - static_cast<int>(digits.size());
    return (negative ? "-" : "") + std::string(std::max(fillCount, 0), fill) + digits;
}

TEST(MStringNumber, MatchesIntegerTextsOfTheCLibrary)
{
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 4000; ++i) {
        // Magnitudes spread over every bit length.
        const unsigned long long bits = random() >> (random() % 64);
        // Negating as unsigned is defined for every bit pattern. A pattern above LLONG_MAX turns
        // into the other sign, so the sign is later read from value and not from i.
        const auto value = static_cast<long long>(i % 2 == 0 ? bits : 0ULL - bits);
        const int base = 2 + static_cast<int>(random() % 15);
        // Gives -5 to 74, which takes in negative widths and widths beyond the limit of 63.
        const int width = static_cast<int>(random() % 80) - 5;
        const char fill = random() % 2 == 0 ? '0' : ' ';
        SCOPED_TRACE(std::to_string(value) + " base " + std::to_string(base) + " width " +
                     std::to_string(width));
        const auto raw = static_cast<unsigned long long>(value);
        EXPECT_EQ(ToUTF8(IntText(value, base, width, fill)),
                  ExpectedInteger(value < 0 ? 0ULL - raw : raw, value < 0, base, width, fill));
        EXPECT_EQ(ToUTF8(UIntText(raw, base, width, fill)), ExpectedInteger(raw, false, base, width, fill));
    }
}

struct FloatCase
{
    double value;
    int precision;
    const char* expected;
};

TEST(MStringNumber, WritesFloatingPointTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The precision chooses the notation: -0.0000001 is 0.00 at 2, where it counts as zero, but
    // -1e-07 at 12. Zero results carry no minus sign, so -0.5 at precision 0 gives 0.
    const FloatCase cases[] = {
        // Precision 0 rounds halfway cases to even and saturates to 64 bits.
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-2.5, 0, "-2"},
        {0.5, 0, "0"},
        {-0.5, 0, "0"},
        {2.4999999999999996, 0, "2"},
        {-3.7, 0, "-4"},
        {3000000000.0, 0, "3000000000"},
        {4503599627370497.0, 0, "4503599627370497"},
        {-9223372036854775808.0, 0, "-9223372036854775808"},
        {1e300, 0, "9223372036854775807"},
        {-infinity, 0, "-9223372036854775808"},
        {nan, 0, "0"},
        // Precision 1 to 9: fixed notation; magnitudes below 0.000001 are zero.
        {1.0 / 3.0, 3, "0.333"},
        {-0.0000001, 2, "0.00"},
        {0.0000004, 3, "0.000"},
        {-0.0, 2, "0.00"},
        {-0.000001, 6, "-0.000001"},
        {2.675, 2, "2.67"}, // the double lies below the halfway point
        {0.125, 2, "0.12"}, // an exact tie rounds to even
        {-1234567.891, 9, "-1234567.891000000"},
        {infinity, 4, "inf"},
        // Precision 10 to 99: %g with that many significant digits.
        {-0.0000001, 12, "-1e-07"},
        {1.0 / 3.0, 10, "0.3333333333"},
        {1e21, 15, "1e+21"},
        {123456.0, 10, "123456"},
        {0.1, 99, "0.1000000000000000055511151231257827021181583404541015625"},
        {0.1, 120, "0.1000000000000000055511151231257827021181583404541015625"}, // clamped to 99
        {2.5, -4, "2"},                                                          // clamped to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " precision " + std::to_string(c.precision));
        EXPECT_EQ(ToUTF8(FloatText(c.value, c.precision)), c.expected);
    }
    EXPECT_EQ(ToUTF8(FloatText(-std::numeric_limits<double>::max(), 9)).size(), 320u);
}

double RandomDouble(std::mt19937_64& random)
{
    switch (random() % 5) {
    case 0: // any bit pattern: huge, tiny, subnormal, infinite, NaN
        return std::bit_cast<double>(random());
    case 1: // exact binary fractions, full of halfway cases
        // Steps of 1/1024 from about -977 to 977; 128/1024 is 0.125, a tie at two decimals.
        return static_cast<double>(static_cast<long long>(random() % 2000001) - 1000000) / 1024.0;
    case 2: // close to the small-value limit
        // Runs from -0.000002 to just under 0.000002, so values fall on both sides of the 0.000001
        // limit.
        return (static_cast<double>(random() % 4000) - 2000.0) * 1e-9;
    case 3: // full 53-bit mantissas from 1e-6 up to about 1e9, either sign
        return std::ldexp(static_cast<double>(random() >> 11), -23 - static_cast<int>(random() % 50)) *
               (random() % 2 == 0 ? 1.0 : -1.0);
    default: // ordinary magnitudes
        return std::ldexp(static_cast<double>(random() % 1000000) - 500000.0,
                          static_cast<int>(random() % 80) - 40);
    }
}

TEST(MStringNumber, MatchesFloatingPointTextsOfTheCLibrary)
{
    // printf writes the decimal sign of the current locale, so the comparison needs one with a
    // point.
    ScopedNumericLocale locale("C");
    std::mt19937_64 random(7);
    for (int i = 0; i < 10000; ++i) {
        const double value = RandomDouble(random);
        const int precision = 1 + i % 20;
        // %a shows the exact value in hexadecimal, where a rounded decimal could hide which number
        // failed.
        SCOPED_TRACE(Printed("%a precision %d", value, precision));
        // Repeats the small-value rule for printf; the positive zero also keeps a minus sign out
        // of the expected text.
        const double written = precision < 10 && std::fabs(value) < 0.000001 ? 0.0 : value;
        EXPECT_EQ(ToUTF8(FloatText(value, precision)),
                  Printed(precision < 10 ? "%.*f" : "%.*g", precision, written));
        // 17 significant digits identify every double, and reading them back gives it again.
        if (std::isfinite(value)) {
            EXPECT_EQ(FloatText(value, 17).GetDouble(), value);
        }
    }
}

TEST(MStringNumber, IgnoresTheNumericLocale)
{
    ScopedNumericLocale locale("de_DE.UTF-8");
    if (!locale.IsSet())
        GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
    // Without this check the expectations that follow could pass under a locale with a decimal
    // point and prove nothing.
    ASSERT_EQ(Printed("%.1f", 1.5), "1,5"); // the locale is in effect
    EXPECT_EQ(ToUTF8(FloatText(1.5, 2)), "1.50");
    EXPECT_EQ(ToUTF8(FloatText(1.5, 12)), "1.5");
    EXPECT_EQ(MStringT<60>("1.25").GetDouble(), 1.25);
    EXPECT_EQ(MStringT<60>("2,75").GetDouble(), 2.75);
    // The comma is taken as the decimal sign, so the point after it ends the number.
    EXPECT_EQ(MStringT<60>("1,234.5").GetDouble(), 1.234);
}

struct Int64Case
{
    const char* text;
    int base;
    long long value;
    int used;
};

TEST(MStringNumber, ReadsLeadingIntegers)
{
    // 12ab in base 16 is 4096 + 512 + 160 + 11 = 4779 from four characters; in base 10 reading
    // stops at the a. The count includes a minus sign even with no digit after it. 2^64 + 1 wraps
    // to 1, and bases 0 and 1 read nothing.
    const Int64Case cases[] = {
        {"12ab", 16, 4779, 4},
        {"12ab", 10, 12, 2},
        {"-", 10, 0, 1},
        {"", 10, 0, 0},
        {"x", 10, 0, 0},
        {"-FF", 16, -255, 3},
        {"eF", 15, 14, 1}, // digits must lie below the base
        {"1a", 11, 21, 2},
        {"10112", 2, 11, 4},
        {"+5", 10, 0, 0}, // no plus sign
        {" 5", 10, 0, 0}, // no leading blanks
        {"--5", 10, 0, 1},
        {"007", 10, 7, 3},
        {"9223372036854775807", 10, LLONG_MAX, 19},
        {"-9223372036854775808", 10, LLONG_MIN, 20},
        {"18446744073709551617", 10, 1, 20}, // wraps
        {"12", 0, 0, 0},
        {"12", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
        for (const auto& text : {MStringT<60>(c.text), Widened(c.text)}) {
            // Starts at a value no row expects, so a count left unwritten shows up.
            int used = -1;
            EXPECT_EQ(text.GetInt64(c.base, &used), c.value);
            EXPECT_EQ(used, c.used);
            EXPECT_EQ(text.GetInt64(c.base, nullptr), c.value);
        }
    }
}

TEST(MStringNumber, ReadsWideDigitsOnlyFromASCII)
{
    // U+0131 and U+FF11 keep the code of '1' in their low byte.
    EXPECT_EQ(MStringT<60>::CreateUTF16(u"7\u0131").GetInt64(10, nullptr), 7);
    // Cut to its low byte, the second character would read as 1 and give 71.
    EXPECT_EQ(MStringT<60>::CreateUTF16(u"7\u0131").GetDouble(), 7.0);
    EXPECT_EQ(MStringT<60>::CreateUTF16(u"2\uFF11").GetDouble(), 2.0);
    // U+00B2 fits in a single byte but is no digit, so it ends the number.
    EXPECT_EQ(MStringT<60>::CreateUTF16(u"2.5\u00B2").GetDouble(), 2.5);
}

struct DoubleCase
{
    const char* text;
    double value;
};

TEST(MStringNumber, ReadsLeadingFloatingPointNumbers)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // An exponent counts only if digits follow, so 1e and 1e+ both read as 1. The comma works in
    // hexadecimal too: 0x1,8 is 1 + 8/16 = 1.5.
    const DoubleCase cases[] = {
        {" 2,75", 2.75},
        {"abc", 0.0},
        {"1,234.5", 1.234},
        {"1e3", 1000.0},
        {"-.5", -0.5},
        {"+7", 7.0},
        {"\t\n 3", 3.0},
        {"12abc", 12.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {".", 0.0},
        {"", 0.0},
        {"-", 0.0},
        {"0x1p4", 16.0},
        {"0x1,8", 1.5},
        {"inf", infinity},
        {"-Infinity", -infinity},
        {"1e400", infinity},
        {"1e-400", 0.0},
        {"4.9e-324", 4.9e-324},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MStringT<60>(c.text).GetDouble(), c.value);
        EXPECT_EQ(Widened(c.text).GetDouble(), c.value);
        EXPECT_EQ(MStringT<24>(MStringT<60>(c.text)).GetDouble(), c.value);
    }
    EXPECT_TRUE(std::isnan(MStringT<60>("nan(123)").GetDouble()));

    // Longer than any small buffer: the digits far out still count.
    const std::string longNumber = "0," + std::string(400, '0') + "1e401";
    // The 1 is the 401st decimal, so the exponent brings it back to 1; text cut off before it
    // would give 0.
    EXPECT_EQ(Widened(longNumber.c_str()).GetDouble(), 1.0);
    const MStringT<60> text = MStringT<60>("3,5");
    (void)text.GetDouble();
    EXPECT_EQ(ToUTF8(text), "3,5"); // the text itself is untouched
}

TEST(MStringNumber, AssignsTheDecimalTextOfAnInt)
{
    MStringT<60> text = MStringT<60>::CreateUTF16(std::u16string(100, u'x').c_str());
    // Holds the block as well, so its later count of 1 shows that the assignment released it.
    const MStringT<60> shared = text;
    text = INT_MIN;
    EXPECT_EQ(ToUTF8(text), "-2147483648");
    EXPECT_EQ(shared.GetShareCount(), 1);
    text = 0;
    EXPECT_EQ(ToUTF8(text), "0");
    text = 2024;
    EXPECT_EQ(ToUTF8(text), "2024");
    EXPECT_EQ(text.GetKind(), MStringStorageKind::Inline);
}

TEST(MChar, ConvertsHexadecimalDigits)
{
    const std::u16string digits = u"0123456789ABCDEFabcdef";
    // Places 16 to 21 are the small letters, so a at 16 maps to 10.
    for (std::size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(MChar(digits[i]).ConvertHexaToNumber(), static_cast<int>(i < 16 ? i : i - 6));
    // These sit just outside each valid range: the slash and colon around the digits, @ and G
    // around the capitals, the backtick and g around the small letters. The last two lie beyond
    // ASCII.
    for (const char16_t c : std::u16string(u"gG/:@`\u0131\uFF10")) {
        SCOPED_TRACE(static_cast<int>(c));
        try {
            (void)MChar(c).ConvertHexaToNumber();
            ADD_FAILURE() << "no exception";
        } catch (const MException& e) {
            EXPECT_TRUE(e.title.IsEmpty());
            EXPECT_EQ(ToUTF8(e.message), "Invalid character to be converted to a number.");
            EXPECT_EQ(e.code, 0);
        }
    }
}

} // namespace
