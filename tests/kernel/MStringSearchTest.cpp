#include "kernel/MStringSearch.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

MStringT<60> U16(const char16_t* text)
{
    return MStringT<60>::CreateUTF16(text);
}

struct SearchCase
{
    const char16_t* pattern;
    char caseSensitive;
    const char16_t* text;
    int start;
    int expected;
};

constexpr SearchCase kSearchCases[] = {
    {u"cafe", 0, u"Café", 0, 0},
    {u"Café", 0, u"CAFE", 0, 0},
    {u"Café", 1, u"xCafe", 0, 1}, // diacritics folded even when case counts
    {u"Abc", 1, u"abc", 0, -1},
    {u"Abc", 1, u"xAbc", 0, 1},
    {u"abc", 0, u"abcabc", 1, 3},
    {u"abc", 0, u"abcabc", 4, -1},
    {u"abc", 0, u"abcabc", -5, 0}, // a negative start counts as 0
    {u"bc", 0, u"abc", 0, 1},      // match in the last window
    {u"bd", 0, u"abc", 0, -1},     // mismatch in the last window
    {u"", 0, u"abc", 0, 0},
    {u"", 0, u"abc", 3, 3}, // the text's length itself is within the text
    {u"", 0, u"abc", 4, -1},
    {u"", 1, u"", 0, 0},
    {u"a", 0, u"", 0, -1},
    {u"abcd", 0, u"abc", 0, -1},
    {u"°", 0, u"x°y", 0, 1}, // 128 to 255 without a base character
    {u"°", 1, u"x°y", 0, 1},
    {u"ab", 0, u"xaab", 0, 2},        // skip by a byte that also starts the pattern
    {u"\u015E", 0, u"xs", 0, 1},      // from 256 up with a base character
    {u"\u20AC", 0, u"5\u20AC", 0, 1}, // from 256 up without one: found as itself
    {u"\u20AC", 0, u"\u00AC", 0, -1}, // and not as the character of its low 8 bits
    {u"\u00AC", 0, u"\u20AC\u00AC", 0, 1},
    {u"\u1026", 1, u"x\u1025", 0, 1}, // a base character from 256 up
};

} // namespace

TEST(MStringSearch, FindsTheFirstOccurrenceAtOrAfterTheStart)
{
    MStringSearch search;
    for (const auto& c : kSearchCases) {
        SCOPED_TRACE(ToUTF8(U16(c.pattern)) + " in " + ToUTF8(U16(c.text)) + " from " +
                     std::to_string(c.start));
        search.Initialize(U16(c.pattern), c.caseSensitive);
        EXPECT_EQ(search.Search(U16(c.text), c.start), c.expected);
    }
}

TEST(MStringSearch, SearchesBorrowedLiterals)
{
    const MStringT<60> text("Hello World");
    ASSERT_EQ(text.GetKind(), MStringStorageKind::Literal);
    MStringSearch search;
    search.Initialize("WORLD", 0);
    EXPECT_EQ(search.Search(text, 0), 6);
    EXPECT_EQ(search.Search(text, 7), -1);
    search.Initialize("world", 1);
    EXPECT_EQ(search.Search(text, 0), -1);
    search.Initialize("World", 1);
    EXPECT_EQ(search.Search(text, 0), 6);
    // The bytes of a UTF-8 literal are not folded: 0xC3 is no "A".
    const MStringT<60> bytes("Zo\xC3\xAB");
    ASSERT_EQ(bytes.GetKind(), MStringStorageKind::Literal);
    search.Initialize("a", 0);
    EXPECT_EQ(search.Search(bytes, 0), -1);
    search.Initialize("ZO", 0);
    EXPECT_EQ(search.Search(bytes, 0), 0);
}

TEST(MStringSearch, InitializeReplacesThePreviousPattern)
{
    MStringSearch search;
    search.Initialize(U16(u"abcdef"), 0);
    search.Initialize(U16(u"F"), 1);
    EXPECT_EQ(search.Search(U16(u"abcdef"), 0), -1);
    EXPECT_EQ(search.Search(U16(u"abcdeF"), 0), 5);
    EXPECT_EQ(search.GetPatternLength(), 1);
}

TEST(MStringSearch, LongPatternInSharedText)
{
    std::u16string text(500, u'a');
    const std::u16string pattern = std::u16string(100, u'a') + u"b";
    text += pattern;
    MStringSearch search;
    search.Initialize(MStringT<60>::CreateUTF16(pattern.c_str()), 0);
    ASSERT_EQ(MStringT<60>::CreateUTF16(text.c_str()).GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(search.Search(MStringT<60>::CreateUTF16(text.c_str()), 0), 500);
}

// Random texts over a small alphabet of plain, accented and cased letters and characters that
// share their low 8 bits, checked against std::search with the same folding. The text lies in a
// vector of exactly its length (no terminator), so a sanitizer build catches any read past it.
TEST(MStringSearch, AgreesWithStdSearchOnRandomTexts)
{
    const std::u16string alphabet = u"aAbBs\u00E1\u00C1\u0101\u0100\u0161\u00AC\u20AC\u00B0";
    std::mt19937 random(20261214);
    auto pick = [&](int length) {
        std::vector<MChar> chars;
        for (int i = 0; i < length; ++i)
            chars.push_back(alphabet[random() % alphabet.size()]);
        return chars;
    };
    MStringSearch search;
    for (int round = 0; round < 20000; ++round) {
        const char caseSensitive = static_cast<char>(random() % 2);
        const std::vector<MChar> pattern = pick(static_cast<int>(random() % 5));
        const std::vector<MChar> text = pick(static_cast<int>(random() % 24));
        const int n = static_cast<int>(text.size());
        const int start = static_cast<int>(random() % (n + 3)) - 1;

        auto fold = [&](MChar c) {
            const char16_t base = c.GetWithoutDiacritics();
            return caseSensitive ? base : MToLowerASCII(base);
        };
        const int from = std::max(start, 0);
        int expected = -1;
        if (from <= n) {
            const auto at = std::search(text.begin() + from, text.end(), pattern.begin(), pattern.end(),
                                        [&](MChar a, MChar b) { return fold(a) == fold(b); });
            if (at != text.end() || pattern.empty())
                expected = static_cast<int>(at - text.begin());
        }

        const MStringT<60> patternText = MStringT<60>::CreateUTF16(
            reinterpret_cast<const char16_t*>(pattern.data()), static_cast<int>(pattern.size()));
        search.Initialize(patternText, caseSensitive);
        const int found =
            caseSensitive
                ? search.SearchT(text.data(), n, start, MChar::ProcessorRemoveDiacritics{})
                : search.SearchT(text.data(), n, start, MChar::ProcessorRemoveDiacriticsLowerCase{});
        ASSERT_EQ(found, expected) << "pattern " << ToUTF8(patternText) << " text "
                                   << ToUTF8(MStringT<60>::CreateUTF16(
                                          reinterpret_cast<const char16_t*>(text.data()), n))
                                   << " start " << start << " case " << int(caseSensitive);
    }
}
