#include "kernel/MStringScanner.h"

#include "kernel/MException.h"
#include "kernel/MStringFormatter.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// What a variable holds after an arg call that left it alone.
constexpr double kUntouched = -77;

MStringT<60> RawUnits(const std::u16string& text)
{
    MStringT<60> result;
    result.AppendString(reinterpret_cast<const MChar*>(text.data()), static_cast<int>(text.size()));
    return result;
}

template <class T>
double ReadOne(MStringScanner& scanner)
{
    T value = static_cast<T>(kUntouched);
    scanner.arg(value);
    return static_cast<double>(value);
}

// One arg call per letter: c char, s short, i int, l long long, d double, f float.
std::vector<double> ReadAll(MStringScanner& scanner, const std::string& types)
{
    std::vector<double> values;
    for (const char type : types) {
        switch (type) {
        case 'c':
            values.push_back(ReadOne<char>(scanner));
            break;
        case 's':
            values.push_back(ReadOne<short>(scanner));
            break;
        case 'i':
            values.push_back(ReadOne<int>(scanner));
            break;
        case 'l':
            values.push_back(ReadOne<long long>(scanner));
            break;
        case 'd':
            values.push_back(ReadOne<double>(scanner));
            break;
        case 'f':
            values.push_back(ReadOne<float>(scanner));
            break;
        default:
            ADD_FAILURE() << "unknown type " << type;
        }
    }
    return values;
}

struct ScanCase
{
    const char* pattern;
    std::u16string text;
    const char* types;
    std::vector<double> values;
    int count;
};

TEST(MStringScanner, MatchesTextsAndReadsValues)
{
    const double u = kUntouched;
    const double inf = std::numeric_limits<float>::infinity();
    const ScanCase cases[] = {
        // Times: three narrow values and one int; a short text; a broken middle value.
        {"{0:02}:{1:02}:{2:02}.{3}", u"12:34:56.789", "ccci", {12, 34, 56, 789}, 4},
        {"{0:02}:{1:02}:{2:02}.{3}", u"12:34", "ccci", {12, 34, u, u}, 2},
        {"{0:02}:{1:02}:{2:02}.{3}", u"12:xx:56", "ccci", {12, 0, u, u}, 1},
        {"{0:02}:{1:02}:{2:02}.{3}", u"12:34:", "ccci", {12, 34, u, u}, 2}, // text ends first
        // Blanks: one pattern blank meets any run of blanks and control characters.
        {"{0} {1}", u"1   2", "ll", {1, 2}, 2},
        {"{0} {1}", u"1\t\n 2", "ll", {1, 2}, 2},
        {"{0}  \t{1}", u"1 2", "ll", {1, 2}, 2},
        {"{0} {1}", u"a   b", "ll", {0, 0}, 2}, // 64-bit reads carry on past non-numbers
        {"{0} {1}", u"1,5", "dd", {1.5, u}, 1}, // no blank: the whole text is value 0
        {"{0} {1}", u"1 ", "ll", {1, u}, 1},    // text ends inside the run
        {"{0} ", u"1  ", "l", {1}, 1},
        {"a b", u"ab", "", {}, 0},
        {"{0}", u"  5", "i", {0}, 0}, // the piece ends at the first blank: empty
        // Literals compare exactly and stop silently.
        {"{0}x", u"abc", "l", {0}, 1},
        {"K{0}", u"k9", "l", {u}, 0},
        {"{0}", u"", "i", {u}, 0},
        {"", u"123", "i", {u}, 0},
        {"{0};{1}", u"7;", "ii", {7, u}, 1},
        // Braces: "{{" meets "{", "}c" stands for c and is the stop character.
        {"{{{0}}}", u"{7}", "i", {7}, 1},
        {"{0}}:{1}", u"4:5", "ii", {4, 5}, 2},
        {"{{{0}", u"x7", "i", {u}, 0},
        {"{0}:}", u"1:2", "ii", {1, u}, 1}, // a closing brace at the end ends the pattern
        {"{0}}", u"8 9", "i", {8}, 1},
        // Order and indexes: values are read in index order wherever they stand.
        {"{1}-{0}", u"3-4", "ii", {4, 3}, 2},
        {"{}", u"6", "i", {6}, 1},
        {"{-}", u"6", "i", {6}, 1},
        {"{0} {2}", u"1 2", "iii", {1, 0, u}, 1}, // a gap reads as a failed value
        {"{0} {0}", u"1 2", "ll", {2, 0}, 2},     // the later capture wins, both count
        {"{40}-{0}", u"x-5", "ii", {5, u}, 1},    // no slot: the piece is matched and dropped
        {"{-1}-{0}", u"x-5", "ii", {5, u}, 1},
        {"{31}", u"5", "i", {0}, 0},
        // Numbers: hexadecimal, signs, lone minus, comma decimal point, float range.
        {"{0x}", u"ff", "i", {255}, 1},
        {"{0x;02}", u"-FF", "i", {-255}, 1},
        {"{0}", u"ff", "i", {0}, 0},
        {"{0}", u"ff", "l", {0}, 1},
        {"{0}", u"-", "i", {0}, 1},
        {"{0}", u"+5", "i", {5}, 1},
        {"{0+}", u"+", "i", {0}, 0},
        {"{0}", u"+-5", "i", {0}, 0},
        {"{0}", u"12abc", "i", {12}, 1},
        {"{0}", u"3,5", "d", {3.5}, 1},
        {"{0}", u"abc", "d", {0}, 1},
        {"{0}", u"2.5", "f", {2.5}, 1},
        {"{0}", u"1e300", "f", {inf}, 1},
        {"{0}", u"-1e300", "f", {-inf}, 1},
        // Wider characters: only the full code counts; U+013A ends in the byte of ":".
        {"{0}:{1}", u"12\u013A34", "ll", {12, u}, 1},
        {"{0}\xB0/{1}", u"21\u00B0/5", "ii", {21, 5}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " | " + ToUTF8(RawUnits(c.text)));
        MStringScanner scanner(c.pattern, RawUnits(c.text));
        EXPECT_EQ(ReadAll(scanner, c.types), c.values);
        EXPECT_EQ(scanner.Count, c.count);
    }
}

TEST(MStringScanner, ReadsLiteralAndSharedTexts)
{
    // A borrowed 8-bit pattern against a text longer than the inline room, with a long piece.
    const std::u16string longPiece(70, u'a');
    MStringScanner scanner("{0};{1} {2}", RawUnits(longPiece + u";7 8"));
    double first = kUntouched;
    int second = 0;
    long long third = 0;
    scanner.arg(first).arg(second).arg(third);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 7);
    EXPECT_EQ(third, 8);
    EXPECT_EQ(scanner.Count, 3);

    // A borrowed pattern and text with a Latin-1 character.
    MStringScanner degrees("{0}\xB0", "21\xB0");
    int value = 0;
    degrees.arg(value);
    EXPECT_EQ(value, 21);
    EXPECT_EQ(degrees.Count, 1);
}

TEST(MStringScanner, IntegersWrapAtTheArgumentWidth)
{
    struct WrapCase
    {
        const char* pattern;
        const char* text;
        char type;
        double expected;
    };
    const WrapCase cases[] = {
        {"{0}", "300", 'c', 44},
        {"{0}", "-129", 'c', 127},
        {"{0}", "70000", 's', 4464},
        {"{0x}", "ffffffff", 'i', -1},
        {"{0x}", "7fffffff", 'i', 2147483647},
        {"{0}", "9223372036854775807", 'l', 9223372036854775807.0},
        {"{0x}", "10000000000000001", 'l', 1}, // 2^64 + 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " | " + c.text);
        MStringScanner scanner(c.pattern, c.text);
        EXPECT_EQ(ReadAll(scanner, std::string(1, c.type)), std::vector<double>{c.expected});
    }
}

TEST(MStringScanner, PatternEndingInsidePlaceholderThrows)
{
    struct MalformedCase
    {
        const char* pattern;
        const char* text;
    };
    // Thrown wherever the match stops, even before it reaches the open placeholder.
    const MalformedCase cases[] = {
        {"{0", "12"},      {"abc{1.2", "abc"}, {"{0:02", "5"},  {"{0}:{1", "12:34"},
        {"{0}x{1", "abc"}, {"{0", ""},         {"}}{{{", "}{"}, {"K{0}{", "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " | " + c.text);
        try {
            MStringScanner scanner(c.pattern, c.text);
            ADD_FAILURE() << "no exception";
        } catch (const MException& e) {
            EXPECT_EQ(ToUTF8(e.message), "Formatting string ends in an argument specification.");
            EXPECT_TRUE(e.title.IsEmpty());
            EXPECT_EQ(e.code, 0);
        }
    }
}

TEST(MStringScanner, MorePlaceholdersThanSlotsReadOnlyTheTable)
{
    // Forty placeholders of one index: Count says 40, but only the 32 slots can be read.
    std::string pattern;
    std::string text;
    for (int i = 0; i < 40; ++i) {
        pattern += "{} ";
        text += std::to_string(i + 1) + " ";
    }
    MStringScanner scanner(MStringT<60>(pattern.c_str()), MStringT<60>(text.c_str()));
    EXPECT_EQ(scanner.Count, 40);
    EXPECT_EQ(scanner.GetSlotCount(), 1);
    std::vector<double> expected(40, 0);
    expected[0] = 40;
    std::fill(expected.begin() + 32, expected.end(), kUntouched);
    EXPECT_EQ(ReadAll(scanner, std::string(40, 'l')), expected);
}

// Every text the formatter writes with these patterns reads back to the values it was given.
TEST(MStringScanner, ReadsBackWhatTheFormatterWrote)
{
    std::mt19937 random(20240609);
    std::uniform_int_distribution<int> year(0, 9999), month(1, 12), day(1, 31), hour(0, 23), minute(0, 59),
        millisecond(0, 999);
    std::uniform_int_distribution<long long> any(std::numeric_limits<long long>::min(),
                                                 std::numeric_limits<long long>::max());
    std::uniform_int_distribution<int> small(-100000, 100000);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        {
            const int y = year(random), m = month(random), d = day(random);
            const MStringT<60> date = MStringT<60>::Format("{0:04}-{1:02}-{2:02}").arg(y).arg(m).arg(d);
            int y2 = -1;
            char m2 = -1, d2 = -1;
            MStringScanner scanner("{0:04}-{1:02}-{2:02}", date);
            scanner.arg(y2).arg(m2).arg(d2);
            EXPECT_EQ(scanner.Count, 3);
            EXPECT_EQ(y2, y);
            EXPECT_EQ(m2, m);
            EXPECT_EQ(d2, d);
        }
        {
            const int h = hour(random), m = minute(random), s = minute(random), ms = millisecond(random);
            const MStringT<60> time =
                MStringT<60>::Format("{0:02}:{1:02}:{2:02}.{3:03}").arg(h).arg(m).arg(s).arg(ms);
            char h2 = -1, m2 = -1, s2 = -1;
            short ms2 = -1;
            MStringScanner scanner("{0:02}:{1:02}:{2:02}.{3:03}", time);
            scanner.arg(h2).arg(m2).arg(s2).arg(ms2);
            EXPECT_EQ(scanner.Count, 4);
            EXPECT_EQ((std::vector<int>{h2, m2, s2, ms2}), (std::vector<int>{h, m, s, ms}));
        }
        {
            // Checked against the C library reading the same text.
            const double a = real(random), b = real(random);
            const MStringT<60> pair = MStringT<60>::Format("{0};{1}").arg(a).arg(b);
            double expectedA = 0, expectedB = 0;
            ASSERT_EQ(std::sscanf(ToUTF8(pair).c_str(), "%lf;%lf", &expectedA, &expectedB), 2);
            double a2 = 0, b2 = 0;
            MStringScanner scanner("{0};{1}", pair);
            scanner.arg(a2).arg(b2);
            EXPECT_EQ(scanner.Count, 2);
            EXPECT_EQ(a2, expectedA);
            EXPECT_EQ(b2, expectedB);
            EXPECT_NEAR(a2, a, 1e-4);
            EXPECT_NEAR(b2, b, 1e-4);
        }
        {
            const long long value = any(random);
            const int narrow = small(random);
            const MStringT<60> text = MStringT<60>::Format("{0x} {1+}").arg(value).arg(narrow);
            long long value2 = 0;
            int narrow2 = 0;
            MStringScanner scanner("{0x} {1+}", text);
            scanner.arg(value2).arg(narrow2);
            EXPECT_EQ(scanner.Count, 2);
            EXPECT_EQ(value2, value);
            EXPECT_EQ(narrow2, narrow);
        }
    }
}

} // namespace
