/*
 * Checks the editing operations of MStringT: substrings, insertion, deletion, search, replacement,
 * splitting, trimming and text clean-up. A text can be a Literal that points to constant
 * characters, Inline inside the object, or Shared in a counted block, and many tests repeat a case
 * over these kinds because the result must not depend on them. Copies of a long text share one
 * block, so an edit has to detach from it first. Most tests run a table of cases and compare the
 * result as UTF-16.
 */
#include "kernel/MString.h"

#include "TestStrings.h"
#include "kernel/MCharFilter.h"
#include "kernel/MStringList.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Kind = MStringStorageKind::Enum;
using Classifiers = MStringT<60>::CutOffClassificators;

/// A 16-bit copy of UTF-16 text (never a Literal).
/// n characters 'a', 'b', ... as a 16-bit copy.
MStringT<60> MakeText(int n)
{
    // The alphabet repeats every 26 characters, so a test can work out what stands at any
    // position: index 57 holds f, as 57 % 26 = 5.
    std::u16string text;
    for (int i = 0; i < n; ++i)
        text.push_back(static_cast<char16_t>(u'a' + i % 26));
    return FromU16(text);
}

// Turns the list into plain strings, so that a failed comparison covers the number, order and
// content of the pieces at once.
std::vector<std::u16string> ItemsU16(const MStringList& list)
{
    std::vector<std::u16string> items;
    for (const MStringT<60>& item : list)
        items.push_back(ToU16(item));
    return items;
}

} // namespace

// --- Substrings, deletion, insertion ----------------------------------------------------------------

TEST(MString, GetSubStringClampsItsRange)
{
    struct Case
    {
        int start;
        int n;
        const char16_t* expected;
    };
    // A negative start becomes 0 without shortening the count: (-5, 3) gives abc, not an empty
    // text. A start at or past the length, or a count of 0 or less, gives an empty text.
    constexpr Case kCases[] = {
        {-5, 3, u"abc"}, {4, 100, u"ef"}, {6, 1, u""}, {7, 1, u""}, {2, 0, u""}, {2, -3, u""}, {1, 2, u"bc"},
    };
    for (const MStringT<60>& text : {MStringT<60>("abcdef"), FromU16(u"abcdef")}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.start << ", " << c.n << " kind " << text.GetKind());
            const MStringT<60> part = text.GetSubString(c.start, c.n);
            EXPECT_EQ(ToU16(part), c.expected);
            // An empty part needs no storage of its own, whatever kind the source has.
            if (part.IsEmpty()) {
                EXPECT_EQ(part.GetKind(), MStringStorageKind::Literal);
            }
        }
    }
}

TEST(MString, GetSubStringOfTheWholeTextSharesIt)
{
    const MStringT<60> literal("abcdef");
    // The start -1 becomes 0 and six characters cover the text, so the result points to the same
    // literal instead of copying it.
    const MStringT<60> whole = literal.GetSubString(-1, 6);
    ASSERT_EQ(whole.GetKind(), MStringStorageKind::Literal);
    EXPECT_EQ(whole.GetLiteralText(), literal.GetLiteralText());

    const MStringT<60> longText = MakeText(100);
    // A hundred characters do not fit inside the object, so the whole text is shared and the count
    // rises to 2.
    const MStringT<60> shared = longText.GetSubString(0, 1000);
    EXPECT_EQ(shared.GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(longText.GetShareCount(), 2);

    // A Literal's bytes read unsigned.
    const MStringT<60> latin("x\xe9y");
    EXPECT_EQ(ToU16(latin.GetSubString(1, 2)), u"\u00e9y");
    // Parts of a long text go inside when they fit.
    EXPECT_EQ(longText.GetSubString(1, 59).GetKind(), MStringStorageKind::Inline);
    // One character more than the 59 that fit inside.
    EXPECT_EQ(longText.GetSubString(1, 60).GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(ToU16(longText.GetSubString(26, 3)), u"abc");
}

TEST(MString, DeleteIgnoresPositionsOutsideTheText)
{
    struct Case
    {
        int index;
        int n;
        const char16_t* expected;
    };
    // A negative index is not moved to 0 as in GetSubString: (-1, 1) changes nothing. A count that
    // runs past the end is cut, so (2, 100) leaves ab.
    constexpr Case kCases[] = {
        {2, 100, u"ab"},    {6, 1, u"abcdef"}, {-1, 1, u"abcdef"}, {0, 0, u"abcdef"},
        {0, -2, u"abcdef"}, {0, 6, u""},       {1, 2, u"adef"},    {5, 1, u"abcde"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.index << ", " << c.n);
        MStringT<60> text("abcdef");
        text.Delete(c.index, c.n);
        EXPECT_EQ(ToU16(text), c.expected);
        // The zero after the last character has to move along with the new end, also when the text
        // becomes empty.
        EXPECT_EQ(text[text.GetLength()], 0);
    }
}

TEST(MString, InsertClampsTheIndexToTheLength)
{
    struct Case
    {
        int index;
        const char* insert;
        const char16_t* expected;
    };
    // Index 3 is the end of abc, and 100 is brought back to it, so both append.
    constexpr Case kCases[] = {
        {100, "xy", u"abcxy"}, {3, "xy", u"abcxy"}, {0, "xy", u"xyabc"}, {1, "xy", u"axybc"}, {1, "", u"abc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.insert);
        MStringT<60> text("abc");
        text.InsertT(c.index, MStringT<60>(c.insert));
        EXPECT_EQ(ToU16(text), c.expected);
    }
    MStringT<60> text("abc");
    text.Insert(100, u'!');
    text.Insert(0, MChar(u'\u00e9'));
    text.Insert(2, u'-');
    EXPECT_EQ(ToU16(text), u"\u00e9a-bc!");
}

TEST(MString, InsertsAStringIntoItself)
{
    // The three originals cover literal, inline and shared storage.
    for (const MStringT<60>& original : {MStringT<60>("abc"), FromU16(u"abc"), MakeText(70)}) {
        MStringT<60> text(original);
        // Source and target are the same object, so the insertion must still read the old
        // characters while it makes room. For abc the result is a + abc + bc.
        text.InsertT(1, text);
        std::u16string expected = ToU16(original);
        expected.insert(1, ToU16(original));
        EXPECT_EQ(ToU16(text), expected);
    }
}

TEST(MString, EditsAcrossTheInlineLimit)
{
    // 59 characters fit inside; one more moves the text into a block.
    MStringT<60> text = MakeText(58);
    // 58 + 1 = 59 characters, the most that fit inside.
    text.Insert(0, u'x');
    EXPECT_EQ(text.GetKind(), MStringStorageKind::Inline);
    text.InsertT(59, "yz");
    EXPECT_EQ(text.GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(text.GetLength(), 61);
    // The inserted x moved the rest by one, so index 58 holds character 57 of MakeText, an f.
    EXPECT_EQ(ToU16(text.GetSubString(58, 3)), u"fyz");

    // A sole-owned block keeps its text even when it shrinks; a copy then goes inside.
    text.Delete(0, 2);
    // After the deletion 59 characters are left, which would fit inside, yet the text stays in its
    // block.
    EXPECT_EQ(text.GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(MStringT<60>(text).GetKind(), MStringStorageKind::Inline);

    // The letter a stands at 0, 26 and 52. Three replacements that each add one character give 62,
    // and removing the three pairs gives 62 - 6 = 56.
    MStringT<60> replaced = MakeText(59);
    EXPECT_EQ(replaced.ReplaceAllT("a", "AA", 1), 3);
    EXPECT_EQ(replaced.GetLength(), 62);
    EXPECT_EQ(replaced.GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(replaced.ReplaceAllT("AA", "", 1), 3);
    EXPECT_EQ(replaced.GetLength(), 56);
}

TEST(MString, EditingACopyLeavesTheSharedOriginal)
{
    // Each edit has to change the text built below, since the loop also checks that the copy
    // differs. A new edit needs something in that text to act on.
    const std::vector<std::function<void(MStringT<60>&)>> kEdits = {
        [](MStringT<60>& s) { s.Delete(3, 4); },
        [](MStringT<60>& s) { s.Insert(2, u'#'); },
        [](MStringT<60>& s) { s.InsertT(5, "ins"); },
        [](MStringT<60>& s) { s.ReplaceAll(u'a', u'#'); },
        [](MStringT<60>& s) { s.ReplaceAllT(u'b', "##"); },
        [](MStringT<60>& s) { s.ReplaceAllT("cd", "", 0); },
        [](MStringT<60>& s) { s.ReplaceT("cd", "#", 1); },
        [](MStringT<60>& s) { s.CutOffInsideT<Classifiers::AllExceptAlpha>(); },
        [](MStringT<60>& s) { s.CutOffFromBeginningT<Classifiers::Whitespace>(); },
        [](MStringT<60>& s) { s.CutOffFromEndT<Classifiers::Whitespace>(); },
        [](MStringT<60>& s) { s.CutOffPlusDoubleSpaces(); },
        [](MStringT<60>& s) { s.FixNewlines(); },
        [](MStringT<60>& s) { s.CutOffHTMLTags(); },
    };
    // Blanks, mixed line ends, tags and a double space give each clean-up something to do, and the
    // 70 letters make the text long enough for a shared block.
    const std::u16string expected = u" \r\n <b>" + ToU16(MakeText(70)) + u"</b>  x\r ";
    for (size_t i = 0; i < kEdits.size(); ++i) {
        SCOPED_TRACE(i);
        const MStringT<60> original = FromU16(expected);
        MStringT<60> copy(original);
        // Without a shared block the edit could not touch the original, and the test would prove
        // nothing.
        ASSERT_EQ(original.GetShareCount(), 2);
        kEdits[i](copy);
        EXPECT_EQ(ToU16(original), expected);
        EXPECT_NE(ToU16(copy), expected);
        // The edited copy has let go of the block, so the original is its single owner again.
        EXPECT_EQ(original.GetShareCount(), 1);
    }
}

// --- Search -------------------------------------------------------------------------------------------

TEST(MString, SearchesForwardsAndBackwards)
{
    // Chooses the search: SearchT folds ASCII case, SearchCST compares exactly, and SearchFromEndT
    // goes backwards and folds case too.
    enum Form
    {
        Folded,
        Exact,
        FromEnd
    };
    struct Case
    {
        Form form;
        const char* text;
        const char* pattern;
        int from;
        int expected;
    };
    // Forwards, from is the lowest position where a match may start; backwards, it is the highest.
    // So CD from 3 is found at 4 in one direction and at 2 in the other. An empty pattern is not
    // found. In aaab the search for aab fails at 0 after two matching characters and has to try
    // again at 1.
    constexpr Case kCases[] = {
        {Folded, "abcdcd", "CD", 0, 2},   {Folded, "abcdcd", "CD", 3, 4},
        {Folded, "abcdcd", "CD", 5, -1},  {Folded, "abcdcd", "CD", 100, -1},
        {Folded, "abcdcd", "", 0, -1},    {Folded, "ab", "abc", 0, -1},
        {Folded, "AbC", "aBc", 0, 0},     {Folded, "ab[", "{", 0, -1}, // '[' and '{' are not a case pair
        {Exact, "abcdcd", "CD", 0, -1},   {Exact, "abCDcd", "CD", 0, 2},
        {Exact, "abcdcd", "cd", 3, 4},    {Exact, "aaab", "aab", 0, 1},
        {FromEnd, "abcdcd", "cd", 6, 4},  {FromEnd, "abcdcd", "CD", 3, 2},
        {FromEnd, "abcdcd", "cd", 1, -1}, {FromEnd, "abcdcd", "abcdcdx", 6, -1},
        {FromEnd, "abcdcd", "", 6, -1},   {FromEnd, "abcdcd", "ab", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.form << " " << c.text << " " << c.pattern << " " << c.from);
        // The same answers for 8-bit and 16-bit text on either side.
        const MStringT<60> text(c.text);
        const MStringT<60> wide = FromU16(ToU16(text));
        const MStringT<60> pattern(c.pattern);
        const MStringT<60> widePattern = FromU16(ToU16(pattern));
        for (const MStringT<60>* t : {&text, &wide}) {
            for (const MStringT<60>* p : {&pattern, &widePattern}) {
                const int found = c.form == Folded  ? t->SearchT(*p, c.from)
                                  : c.form == Exact ? t->SearchCST(*p, c.from)
                                                    : t->SearchFromEndT(*p, c.from);
                EXPECT_EQ(found, c.expected);
            }
        }
    }
}

TEST(MString, SearchFoldsASCIICaseOnly)
{
    const MStringT<60> text("Caf\xe9");
    EXPECT_EQ(text.SearchT(FromU16(u"\u00e9"), 0), 3); // bytes read unsigned
    EXPECT_EQ(text.SearchT(FromU16(u"\u00c9"), 0), -1);
    EXPECT_EQ(text.SearchT("e", 0), -1);
    // A start beyond the end is accepted and the search begins at the last possible position.
    EXPECT_EQ(text.SearchFromEndT(FromU16(u"CAF\u00e9"), 100), 0);
}

// --- Replacement -----------------------------------------------------------------------------------

TEST(MString, ReplaceAllCharactersMakesTheTextPrivate)
{
    MStringT<60> text("banana");
    // Even without a match the literal is copied into the object, as the kind checked next shows.
    EXPECT_EQ(text.ReplaceAll(u'x', u'y'), 0);
    EXPECT_EQ(text.GetKind(), MStringStorageKind::Inline);
    EXPECT_EQ(text.ReplaceAll(u'a', u'o'), 3);
    EXPECT_EQ(ToU16(text), u"bonono");
    EXPECT_EQ(text.ReplaceAll(u'B', u'x'), 0); // exact

    MStringT<60> empty;
    EXPECT_EQ(empty.ReplaceAll(u'a', u'b'), 0);
    // An empty text has nothing to replace and stays a Literal.
    EXPECT_EQ(empty.GetKind(), MStringStorageKind::Literal);

    MStringT<24> name("a-b-c");
    EXPECT_EQ(name.ReplaceAll(u'-', u'_'), 2);
    EXPECT_EQ(ToU16(name), u"a_b_c");
}

TEST(MString, ReplaceAllNeverSearchesInsertedText)
{
    MStringT<60> banana("bAnana");
    // The form that takes a character folds case by default, so the capital A counts as one of the
    // three matches.
    EXPECT_EQ(banana.ReplaceAllT(u'a', "aa"), 3);
    EXPECT_EQ(ToU16(banana), u"baanaanaa");

    struct Case
    {
        const char* text;
        const char* find;
        const char* with;
        char caseSensitive;
        int count;
        const char16_t* expected;
    };
    // The search goes on behind the match just replaced. In banana, ana matches at 1 and leaves
    // just na to search, so the count is 1. In aaaa two pairs become aa, and that new pair is not
    // replaced again.
    constexpr Case kCases[] = {
        {"banana", "a", "aa", 0, 3, u"baanaanaa"},
        {"banana", "A", "aa", 1, 0, u"banana"},
        {"banana", "ana", "-", 0, 1, u"b-na"},
        {"aaaa", "aa", "a", 1, 2, u"aa"},
        {"abc", "", "x", 0, 0, u"abc"},
        {"abc", "abc", "", 0, 1, u""},
        {"xAx", "a", "<tag>", 0, 1, u"x<tag>x"},
        {"a.b.c", ".", "..", 1, 2, u"a..b..c"},
        {"", "a", "b", 0, 0, u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.find << " " << c.with);
        MStringT<60> text(c.text);
        EXPECT_EQ(text.ReplaceAllT(c.find, c.with, c.caseSensitive), c.count);
        EXPECT_EQ(ToU16(text), c.expected);
    }
}

TEST(MString, ReplaceAllMatchesDeleteAndInsertOneByOne)
{
    // The reference: delete and insert each match, then search on after the inserted text.
    auto reference = [](std::u16string text, const std::u16string& find, const std::u16string& with) {
        auto lower = [](std::u16string s) {
            for (char16_t& c : s)
                c = MToLowerASCII(c);
            return s;
        };
        int count = 0;
        for (size_t from = 0;;) {
            const size_t at = lower(text).find(lower(find), from);
            if (at == std::u16string::npos)
                return std::make_pair(text, count);
            text.erase(at, find.size());
            text.insert(at, with);
            // Going on behind the inserted text keeps the reference from matching its own output,
            // which could otherwise loop without end.
            from = at + with.size();
            ++count;
        }
    };
    // The fixed seed gives the same texts on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    auto randomText = [&](int maxLength) {
        std::u16string text(random() % (maxLength + 1), u'a');
        for (char16_t& c : text)
            c = u"aAb\u00e1"[random() % 4];
        return text;
    };
    for (int round = 0; round < 2000; ++round) {
        // The lengths fall on both sides of the 59 characters that fit inside, so edits meet
        // inline and shared storage.
        const std::u16string text = randomText(round % 3 == 0 ? 150 : 70);
        const std::u16string find = randomText(3);
        const std::u16string with = randomText(5);
        // The reference would find an empty pattern again and again and would not finish.
        if (find.empty())
            continue;
        SCOPED_TRACE(testing::Message() << round);
        MStringT<60> subject = FromU16(text);
        // A second owner of the text, which shows whether the replacement wrote into a block that
        // is still shared.
        const MStringT<60> keep(subject);
        const auto [expectedText, expectedCount] = reference(text, find, with);
        EXPECT_EQ(subject.ReplaceAllT(FromU16(find), FromU16(with), 0), expectedCount);
        EXPECT_EQ(ToU16(subject), expectedText);
        EXPECT_EQ(ToU16(keep), text);
    }
}

TEST(MString, ReplaceChangesTheFirstMatchOnly)
{
    MStringT<60> text("one ONE one");
    EXPECT_EQ(text.ReplaceT("one", "two", 1), 1);
    EXPECT_EQ(ToU16(text), u"two ONE one");
    // With case folded, ONE at index 4 is now the first match, ahead of the exact one after it.
    EXPECT_EQ(text.ReplaceT("one", "three", 0), 1);
    EXPECT_EQ(ToU16(text), u"two three one");
    EXPECT_EQ(text.ReplaceT("four", "x", 0), 0);
    EXPECT_EQ(text.ReplaceT("", "x", 0), 0);
    // The result is the old text two three one in place of two, followed by the rest, three one.
    EXPECT_EQ(text.ReplaceT("two", text, 1), 1); // replacing with itself reads the old text
    EXPECT_EQ(ToU16(text), u"two three one three one");
}

// --- Splitting ------------------------------------------------------------------------------------

TEST(MString, SplitsAtACharacter)
{
    struct Case
    {
        const char* text;
        std::vector<std::u16string> expected;
    };
    // A separator ends the piece before it, and what follows the last separator is added just when
    // it is not empty. So a,, gives a and one empty piece, and an empty text gives none.
    const Case kCases[] = {
        {"a,,b", {u"a", u"", u"b"}},
        {",a", {u"", u"a"}},
        {"a,", {u"a"}},
        {"a,,", {u"a", u""}},
        {",", {u""}},
        {",,", {u"", u""}},
        {"", {}},
        {"abc", {u"abc"}},
        {"a,b,c", {u"a", u"b", u"c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        for (const MStringT<60>& text : {MStringT<60>(c.text), FromU16(ToU16(MStringT<60>(c.text)))}) {
            MStringList list;
            text.Split(u',', list);
            EXPECT_EQ(ItemsU16(list), c.expected);
        }
    }
}

TEST(MString, SplitsAtASeparatorText)
{
    struct Case
    {
        const char* text;
        const char* separator;
        std::vector<std::u16string> expected;
    };
    // Separators match without regard to case, so X splits at x. An empty separator, or one longer
    // than the text, leaves the text in one piece, and an empty piece at the end is dropped as in
    // the character split.
    const Case kCases[] = {
        {"a--b----c", "--", {u"a", u"b", u"", u"c"}},
        {"--a--", "--", {u"", u"a"}},
        {"aXbxc", "x", {u"a", u"b", u"c"}},
        {"abc", "", {u"abc"}},
        {"abc", "abcd", {u"abc"}},
        {"", "x", {u""}}, // unlike the character split, an empty text gives one empty piece
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.separator);
        MStringList list;
        MStringT<60>(c.text).Split(MStringT<60>(c.separator), list);
        EXPECT_EQ(ItemsU16(list), c.expected);
    }
}

TEST(MString, SplitAppendsToTheListEvenFromItsOwnItem)
{
    // The pieces are appended behind the existing items, which stay unchanged. The text being
    // split lives in the list that grows, so the split must not depend on that item staying in
    // place.
    MStringList list{"first", "x;y;z"};
    // The list grows while the split reads its second item.
    list[1].Split(u';', list);
    // IR matches the ir in first without regard to case and leaves f and st.
    list[0].Split(MStringT<60>("IR"), list);
    EXPECT_EQ(ItemsU16(list),
              (std::vector<std::u16string>{u"first", u"x;y;z", u"x", u"y", u"z", u"f", u"st"}));
}

TEST(MString, SplitTUsesTheGivenEmptyPiece)
{
    Classifiers::SpecificCharacter separator{u'|'};
    MStringList list;
    // The last argument stands in for each empty piece, here the one before the first separator
    // and the one between the two in the middle.
    MStringT<60>("|a||b").SplitT(separator, list, MStringT<60>("-"));
    EXPECT_EQ(ItemsU16(list), (std::vector<std::u16string>{u"-", u"a", u"-", u"b"}));
}

// --- Trimming and filtering -------------------------------------------------------------------------

TEST(MString, CutsOffSelectedCharacters)
{
    // The length 16 is given because the text contains a zero character, where a plain literal
    // would end.
    const MStringT<60> text = FromU16(std::u16string(u" \t\u0001a\r\n b_\u00e9\u0000c 7\u001f ", 16));
    // Each edit gets a fresh copy, so the expectations do not build on one another.
    auto cut = [&](auto edit) {
        MStringT<60> copy(text);
        edit(copy);
        return ToU16(copy);
    };
    EXPECT_EQ(cut([](auto& s) { s.template CutOffFromBeginningT<Classifiers::Whitespace>(); }),
              std::u16string(u"a\r\n b_\u00e9\u0000c 7\u001f ", 13));
    EXPECT_EQ(cut([](auto& s) { s.template CutOffFromEndT<Classifiers::Whitespace>(); }),
              std::u16string(u" \t\u0001a\r\n b_\u00e9\u0000c 7", 14));
    // Cutting inside the text removes the zero character too, which leaves seven characters.
    EXPECT_EQ(cut([](auto& s) { s.template CutOffInsideT<Classifiers::Whitespace>(); }), u"ab_\u00e9c7");
    // Tab and line feed stay; carriage return and the other control characters go (the zero
    // character is not a bad character).
    EXPECT_EQ(cut([](auto& s) { s.template CutOffInsideT<Classifiers::BadCharacter>(); }),
              std::u16string(u" \ta\n b_\u00e9\u0000c 7 ", 13));
    EXPECT_EQ(cut([](auto& s) { s.template CutOffInsideT<Classifiers::AllExceptAlpha>(); }), u"abc7");
    // A Filter keeps the characters that its MCharFilter accepts, so Integer leaves 7 and All
    // leaves the text unchanged.
    EXPECT_EQ(cut([](auto& s) { s.CutOffInsideT(Classifiers::Filter{&MCharFilter::Integer}); }), u"7");
    EXPECT_EQ(cut([](auto& s) { s.CutOffInsideT(Classifiers::Filter{&MCharFilter::All}); }), ToU16(text));

    // Trimming has to stop at the start of the text when no other character is found.
    MStringT<60> blanks(" \t ");
    blanks.CutOffFromEndT<Classifiers::Whitespace>();
    EXPECT_TRUE(blanks.IsEmpty());
    MStringT<60> empty;
    empty.CutOffFromBeginningT<Classifiers::Whitespace>();
    EXPECT_EQ(empty.GetKind(), MStringStorageKind::Literal);
}

TEST(MString, CleansUpBlanksAndLineEnds)
{
    struct Case
    {
        bool fixNewlines;
        std::u16string text;
        std::u16string expected;
    };
    // Runs of blanks at either end vanish, while a run inside shrinks to one character, so a space
    // before a line feed leaves the line feed. For line ends, \r\n counts as one, but \n\r counts
    // as two because the pair is in the wrong order.
    const Case kCases[] = {
        {false, u"a \t b", u"a b"},
        {false, u"a \nb", u"a\nb"},
        {false, u"  a  b \r\n c\t", u"a b c"}, // a run keeps its last character
        {false, u"   ", u""},
        {false, u"ab", u"ab"},
        {true, u"\r\n\r\n", u"\n\n"},
        {true, u"\r\r", u"\n\n"},
        {true, u"a\rb\r\nc\n\r", u"a\nb\nc\n\n"},
        {true, u"\n\r\n", u"\n\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.fixNewlines << " " << c.text.size());
        MStringT<60> text = FromU16(c.text);
        if (c.fixNewlines)
            text.FixNewlines();
        else
            text.CutOffPlusDoubleSpaces();
        EXPECT_EQ(ToU16(text), c.expected);
    }
}

// --- Derived texts --------------------------------------------------------------------------------

TEST(MString, GetSentenceCapitalisesTheFirstLetter)
{
    struct Case
    {
        const char* text;
        const char16_t* expected;
    };
    // Blanks at both ends are dropped and a letter at the start becomes a capital. In these rows a
    // later capital is lowered when it stands beside another capital and is otherwise kept: World
    // keeps its W, WORLD becomes world, and the C in ab1C stays.
    constexpr Case kCases[] = {
        {"hello World", u"Hello World"},
        {"HELLO WORLD", u"Hello world"},
        {"3 ITEMS", u"3 items"},
        {"  x  ", u"X"},
        {"A", u"A"},
        {" \t ", u""},
        {"a!?", u"A!?"},
        {"aBC", u"Abc"},
        {"ab1C", u"Ab1C"},
        {"\xe9T\xc9", u"\u00e9t\u00c9"}, // only ASCII letters change case
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const MStringT<60> text(c.text);
        const MStringT<60> sentence = text.GetSentence();
        EXPECT_EQ(ToU16(sentence), c.expected);
        // A text of nothing but blanks gives an empty Literal.
        if (sentence.IsEmpty()) {
            EXPECT_EQ(sentence.GetKind(), MStringStorageKind::Literal);
        }
    }
}

TEST(MString, CutOffHTMLTagsLeavesPlainText)
{
    struct Case
    {
        const char* text;
        const char16_t* expected;
    };
    // A br tag in any of the shown spellings becomes a line feed, and other tags vanish. A >
    // without an opening < is dropped as well, which leaves two blanks in a > b. Decoding can
    // produce a new reference that is decoded in turn: &amp;nbsp; becomes &nbsp; and then a blank.
    // Names of references ignore case.
    constexpr Case kCases[] = {
        {"A<br>B<b>C</b> &amp; D&nbsp;E", u"A\nBC & D E"},
        {"1<BR/>2<Br />3", u"1\n2\n3"},
        {"a > b", u"a  b"},
        {"x < y", u"x < y"},           // no closing '>': the rest stays
        {"<i>x</i> < y > z", u"x  z"}, // the second '<' pairs with the later '>'
        {"<p>a<b</p>", u"a"},          // '<' inside a tag is part of it
        {"&lt;b&gt;", u"<b>"},         // references decode after the tags are gone
        {"&amp;nbsp;", u" "},
        {"&NBSP;&#10;&quot;&apos;", u" \n\"'"},
        {"", u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        MStringT<60> text(c.text);
        text.CutOffHTMLTags();
        EXPECT_EQ(ToU16(text), c.expected);
    }
}
