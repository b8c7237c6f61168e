/*
 * Checks the folding and ordering rules of the string library. Folding a character to its base
 * comes first, then comparison and equality built on that folding, then the natural order that
 * reads numbers by value. Expected results sit in tables, and the same texts run through the
 * 8-bit, 16-bit and whole-string entry points, which have to agree. The last part also checks that
 * texts folded beforehand sort as the originals do.
 */
#include "kernel/MStringCompare.h"
#include "kernel/MStringFolded.h"

#include "kernel/MString.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The largest int, used as a character limit that no text here reaches, so a comparison runs to
// the end of the text.
constexpr int kWhole = 2147483647;

// Comparisons return a difference of varying size, while the tables hold -1, 0 or 1. A result of
// -99 gives 0 - 1 = -1.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// A character and the base it must fold to; equal values mean that the character has to stay as it
// is.
struct FoldCase
{
    char16_t character;
    char16_t base;
};
// Folding takes one step and need not end in ASCII: 0x1E9B gives 0x017F, and 0x0385 gives 0x00A8.
constexpr FoldCase kFoldCases[] = {
    {0x00C0, 0x0041},
    {0x00C7, 0x0043},
    {0x00E9, 0x0065},
    {0x00FF, 0x0079},
    {0x0130, 0x0049},
    {0x0385, 0x00A8},
    {0x0958, 0x0915},
    {0x1E08, 0x0043},
    {0x1E9B, 0x017F},
    {0x1F02, 0x03B1},
    {0x219A, 0x2190},
    {0x2260, 0x003D},
    {0x304C, 0x304B},
    {0xFB4E, 0x05E4},
    // Not folded: below the table, ligatures and sharp s, Cyrillic, Hangul, U+0344, later additions.
    {0x0041, 0x0041},
    {0x00BF, 0x00BF},
    {0x00DF, 0x00DF},
    {0x00C6, 0x00C6},
    {0x0416, 0x0416},
    {0xAC00, 0xAC00},
    {0x0344, 0x0344},
    {0x1B06, 0x1B06},
    {0xFFFF, 0xFFFF},
};

TEST(MChar, FoldsPrecomposedCharactersToTheirBase)
{
    for (const auto& c : kFoldCases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.character));
        EXPECT_EQ(char16_t(MChar(c.character).GetWithoutDiacritics()), c.base);
    }
}

TEST(MChar, TableIsSortedAndComplete)
{
    const auto& table = MChar::RemoveDiacriticsTab;
    EXPECT_EQ(table[0][0], 0x00C0);
    EXPECT_EQ(table[MChar::RemoveDiacriticsCount - 1][0], 0xFB4E);
    // Strictly rising codes also rule out a character that is listed twice.
    for (int i = 1; i < MChar::RemoveDiacriticsCount; ++i)
        ASSERT_LT(table[i - 1][0], table[i][0]);
}

// One pair of texts with the sign expected from the case-folding and from the case-sensitive
// routine.
struct CompareCase
{
    const char16_t* left;
    const char16_t* right;
    int folded;        // sign of CompareStringsTemplate
    int caseSensitive; // sign of CompareStringsCSTemplate
};
// Both routines fold diacritics, which is why the second row is 0 twice. In the first row the
// case-sensitive routine stops at the second character: e - E = 101 - 69 = 32, so the sign is 1.
// In the last row the first characters match and the end of the left text, 0, is below b.
const CompareCase kCompareCases[] = {
    {u"R\u00E9sum\u00E9", u"RESUME", 0, 1},
    {u"R\u00E9sum\u00E9", u"Resume", 0, 0},
    {u"abc", u"ABC", 0, 1},
    {u"", u"", 0, 0},
    {u"ab", u"abc", -1, -1},
    {u"abc", u"ab", 1, 1},
    {u"\u00DF", u"ss", 1, 1},
    {u"\u0416", u"\u0436", -1, -1},
    {u"a", u"\u00E0b", -1, -1},
};

TEST(MStringCompare, FoldsDiacriticsAndASCIICase)
{
    for (const auto& c : kCompareCases) {
        SCOPED_TRACE(ToUTF8(MStringT<60>::CreateUTF16(c.left)) + " | " +
                     ToUTF8(MStringT<60>::CreateUTF16(c.right)));
        const auto left = MStringT<60>::CreateUTF16(c.left);
        const auto right = MStringT<60>::CreateUTF16(c.right);
        // VisitText passes a pointer whose type follows the storage of the text, so the routine
        // has to be generic. Nesting the two visits covers any mix of 8-bit and 16-bit text.
        const auto compare = [&](auto routine) {
            return left.VisitText([&](const auto* l) {
                return right.VisitText([&](const auto* r) { return Sign(routine(l, r)); });
            });
        };
        EXPECT_EQ(compare([](const auto* l, const auto* r) {
                      return MStringT<60>::CompareStringsTemplate(l, r, kWhole);
                  }),
                  c.folded);
        EXPECT_EQ(compare([](const auto* l, const auto* r) {
                      return MStringT<60>::CompareStringsCSTemplate(l, r, kWhole);
                  }),
                  c.caseSensitive);
        // The overloads for whole strings take a start offset for each side and must agree with
        // the pointer versions.
        EXPECT_EQ(Sign(MStringT<60>::CompareStrings(left, 0, right, 0, kWhole)), c.folded);
        EXPECT_EQ(Sign(MStringT<60>::CompareStringsCS(left, 0, right, 0, kWhole)), c.caseSensitive);
    }
}

TEST(MStringCompare, MixesEightAndSixteenBitText)
{
    const char* latin1 = "R\xE9sum\xE9";
    const auto wide = MStringT<60>::CreateUTF16(u"resume");
    // The byte 0xE9 has to be read as unsigned to match the 16-bit code 0x00E9; both then fold to
    // e.
    EXPECT_EQ(MStringT<60>::CompareStringsTemplate(latin1, wide.GetText16(), kWhole), 0);
    EXPECT_EQ(MStringT<60>::CompareStringsTemplate(wide.GetText16(), latin1, kWhole), 0);
    EXPECT_EQ(MStringT<60>::CompareStringsTemplate(latin1, "RESUME", kWhole), 0);
    EXPECT_EQ(MStringT<60>::CompareStrings(MStringT<60>("Quorvane"), 0,
                                           MStringT<60>::CreateUTF16(u"QUORVANE"), 0, kWhole),
              0);
    // The difference is that of the folded characters as unsigned 16-bit values; the end counts as 0.
    EXPECT_EQ(MStringT<60>::CompareStringsTemplate("ab", "abc", kWhole), -'c');
    // 0xFF folds to y, so the result is 121 - 97 = 24.
    EXPECT_EQ(MStringT<60>::CompareStringsTemplate("\xFF", "a", kWhole), 'y' - 'a');
}

// Folded equality as the string library defines it: diacritics fold to their base, then only
// ASCII letters lose their case. So it answers differently from Python's str.casefold (which
// folds every script's case and expands U+00DF to "ss") wherever those rules differ.
TEST(MStringCompare, EqualsFoldedTakesWholeTextsAndFoldsOnlyDiacriticsAndASCIICase)
{
    using namespace std::string_literals;
    // The texts are std::u16string with the s suffix because some contain a zero character. A
    // plain pointer would end there, and a\0b would look equal to A\0C.
    const struct
    {
        std::u16string left;
        std::u16string right;
        bool equal;
    } cases[] = {
        {u"R\u00E9sum\u00E9"s, u"RESUME"s, true}, // casefold: "résumé" != "resume"
        {u"\u0130stanbul"s, u"istanbul"s, true},  // I with dot above folds to I
        {u"\u1F02"s, u"\u03B1"s, true},           // alpha with psili and varia
        {u"\u00C6ON"s, u"\u00E6on"s, false},      // casefold: equal
        {u"\u0416"s, u"\u0436"s, false},          // Cyrillic keeps its case; casefold: equal
        {u"stra\u00DFe"s, u"STRASSE"s, false},    // no expansion; casefold: equal
        {u"plug"s, u"plugin"s, false},            // a prefix is not equal
        {u"a\0b"s, u"A\0C"s, false},              // characters after a code 0 count
        {u"a\0b"s, u"A\0B"s, true},
        {u""s, u""s, true},
    };
    for (const auto& c : cases) {
        const MStringT<60> left = FromU16(c.left);
        const MStringT<60> right = FromU16(c.right);
        SCOPED_TRACE(ToUTF8(left) + " | " + ToUTF8(right));
        EXPECT_EQ(MStringCompare::EqualsFolded(left, right), c.equal);
        // Swapping the sides must not change the answer.
        EXPECT_EQ(MStringCompare::EqualsFolded(right, left), c.equal);
    }
    // 8-bit text (Latin-1) against 16-bit text.
    EXPECT_TRUE(
        MStringCompare::EqualsFolded(MStringT<60>("R\xE9sum\xE9"), MStringT<60>::CreateUTF16(u"resume")));
    EXPECT_TRUE(
        MStringCompare::EqualsFolded(MStringT<60>("Quorvane"), MStringT<60>::CreateUTF16(u"QUORVANE")));
    EXPECT_FALSE(MStringCompare::EqualsFolded(MStringT<60>("Quorvane"), MStringT<60>("Quorvana")));
}

TEST(MStringCompare, StopsAfterNCharacters)
{
    // X and Y stand at index 3, just outside the three characters compared.
    EXPECT_EQ(MStringT<60>::CompareStringsTemplate("abcX", "abcY", 3), 0);
    EXPECT_EQ(MStringT<60>::CompareStringsTemplate("abcX", "abcY", 0), 0);
    // A negative limit acts like 0: nothing is compared and the texts count as equal.
    EXPECT_EQ(MStringT<60>::CompareStringsTemplate("a", "b", -5), 0);
    const MStringT<60> left("xxhello");
    const MStringT<60> right("HELLO");
    // Offset 2 skips the leading xx on the left side.
    EXPECT_EQ(MStringT<60>::CompareStrings(left, 2, right, 0, kWhole), 0);
    EXPECT_EQ(MStringT<60>::CompareStrings(left, 0, right, 0, 0), 0);
}

// Two 8-bit texts and the sign of their natural order; the right one is also tried as 16-bit text.
struct NaturalCase
{
    const char* left;
    const char* right;
    int sign;
};
// A number at the start or after a blank is compared by value, so 9 comes before 10 and 007 equals
// 7. A blank between a number and the text after it does not count, which makes the two Item 2 b
// forms equal. The last row differs in the eighteenth digit, beyond what a double can tell apart.
constexpr NaturalCase kNaturalCases[] = {
    {"Track 9", "Track 10", -1},
    {"Track 10", "Track 9", 1},
    {"file10", "file9", -1}, // digits after letters compare as characters
    {"x10", "x2", -1},
    {"Item 2 b", "Item 2b", 0},
    {"2", "10", -1},
    {"10", "10", 0},
    {"10", "10 a", -1},
    {"10 a", "10", 1},
    {"track 9", "TRACK 9", 0},
    {"007", "7", 0},
    {"123456789012345678", "123456789012345679", -1},
};

TEST(MStringCompare, NaturalOrderComparesNumbersByValue)
{
    for (const auto& c : kNaturalCases) {
        SCOPED_TRACE(std::string(c.left) + " | " + c.right);
        EXPECT_EQ(Sign(MStringT<60>::CompareStringsAlphaNumTemplate(c.left, c.right, kWhole)), c.sign);
        // Widening byte by byte is enough here because the table holds ASCII text.
        const auto wide = MStringT<60>::CreateUTF16(
            std::u16string(c.right, c.right + std::char_traits<char>::length(c.right)).c_str());
        EXPECT_EQ(Sign(MStringT<60>::CompareStringsAlphaNumTemplate(c.left, wide.GetText16(), kWhole)),
                  c.sign);
    }
}

TEST(MStringCompare, NaturalOrderSortsFileNames)
{
    std::vector<std::string> names = {"Track 10", "Track 9", "Track 1", "x2", "x10", "B 2", "a 10", "a 9"};
    // The sort needs a strict order, so just a negative result means less; using <= would break
    // that requirement for equal names.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return MStringT<60>::CompareStringsAlphaNumTemplate(a.c_str(), b.c_str(), kWhole) < 0;
    });
    // x10 stays before x2 because a digit right after a letter is compared as a character. B 2
    // falls between the a and Track names because case is folded.
    const std::vector<std::string> expected = {"a 9",     "a 10",     "B 2", "Track 1",
                                               "Track 9", "Track 10", "x10", "x2"};
    EXPECT_EQ(names, expected);
}

// Listings fold their names once and compare them unfolded; that holds only while folding
// keeps what the natural order looks at: number characters, blanks and the end, each itself.
TEST(MStringCompare, NaturalOrderOfTextsFoldedOnceIsTheOriginalOrder)
{
    // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (int code = 0; code < 0x10000; ++code) {
        const auto c = static_cast<char16_t>(code);
        const char16_t folded = MStringCompare::FoldBaseAndCase(c);
        SCOPED_TRACE(code);
        if (MStringCompare::IsNumberRunCharacter(c) || c <= 32)
            ASSERT_EQ(folded, c);
        else
            ASSERT_TRUE(!MStringCompare::IsNumberRunCharacter(folded) && folded > 32);
    }
    // The expectation below calls this for temporary strings. They live until the whole expression
    // ends, so the pointers from c_str() stay valid during the comparison.
    auto foldOnce = [](const std::u16string& text) {
        std::u16string folded;
        for (const char16_t c : text)
            folded.push_back(MStringCompare::FoldBaseAndCase(c));
        return folded;
    };
    // Each text meets each of the ten, itself included, in both orders. The set mixes case,
    // diacritics, signed numbers and the optional blank after a number.
    const std::u16string texts[] = {u"Track 9", u"track 10",   u"\u00c4pfel 2", u"apfel 10", u"-5",
                                    u"+5 x",    u"\u00e9cole", u"ECOLE",        u"10 b",     u"10b"};
    for (const auto& left : texts)
        for (const auto& right : texts)
            EXPECT_EQ(Sign(MStringCompare::AlphaNum(left.c_str(), right.c_str(), kWhole)),
                      Sign(MStringCompare::AlphaNum(foldOnce(left).c_str(), foldOnce(right).c_str(), kWhole,
                                                    MStringCompare::AlreadyFolded())));
}

TEST(MStringCompare, NaturalOrderRunStopsAfterNCharacters)
{
    // Only "12" of each run is read, so the values are equal.
    EXPECT_EQ(MStringT<60>::CompareStringsAlphaNumTemplate("123", "129", 2), 0);
    // With the third digit read, 123 is below 129.
    EXPECT_LT(MStringT<60>::CompareStringsAlphaNumTemplate("123", "129", 3), 0);
}

} // namespace
