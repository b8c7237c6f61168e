/*
 * Checks the texts a formatter builds when its placeholders are filled one call at a time. The
 * order of the calls alone decides which index an argument serves: the first goes to index 0, the
 * second to index 1, wherever those stand in the format. Table rows keep their arguments as
 * variants, which Apply turns into the matching call, and the result is compared as 16-bit text.
 * The later tests look at storage kinds and share counts to show when text is borrowed, shared or
 * separated.
 */
#include "kernel/MStringFormatter.h"

#include "kernel/MException.h"

#include "TestStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace {

// Gives a character code a type of its own, so that Apply can send it to argchar instead of a
// numeric overload.
struct Character
{
    char16_t code;
};
using Argument = std::variant<const char*, long long, unsigned long long, double, Character>;

// Strings are wrapped in MStringT<60>, while numbers keep their exact type, so a table entry picks
// its overload by its spelling: 5LL, 5ULL and 5.0 land in three different alternatives.
MStringFormatter& Apply(MStringFormatter& formatter, const Argument& argument)
{
    // The lambda's return type must be spelled out: plain deduction would drop the reference and
    // yield a copy, which cannot bind to the reference returned here.
    return std::visit(
        [&](auto value) -> MStringFormatter& {
            if constexpr (std::is_same_v<decltype(value), const char*>)
                return formatter.arg(MStringT<60>(value));
            else if constexpr (std::is_same_v<decltype(value), Character>)
                return formatter.argchar(MChar(value.code));
            else
                return formatter.arg(value);
        },
        argument);
}

// Returns a string of its own, because the formatter is gone when the function ends.
std::u16string Formatted(const MStringT<60>& format, std::initializer_list<Argument> arguments)
{
    MStringFormatter formatter(format);
    for (const auto& argument : arguments)
        Apply(formatter, argument);
    return ToU16(formatter.GetText());
}

struct FormatCase
{
    const char* format;
    std::vector<Argument> arguments;
    std::u16string expected;
};

TEST(MStringFormatter, BuildsTextsFromPlaceholders)
{
    // Braces pair up from the left: in {{{0}}} the first two give one brace, {0} is the
    // placeholder and the last two give the closing brace, whereas the single one left over in
    // {0}} is dropped. A width follows its fill character and leaves out the sign, so -42 with {0
    // 4} is a minus, two blanks and 42.
    const FormatCase cases[] = {
        {"plain text", {}, u"plain text"},
        {"a{{b}}c}x", {}, u"a{b}cx"},
        {"{{{0}}}", {"a"}, u"{a}"},
        {"{0}{1}", {"A", "B"}, u"AB"},
        {"{1}{0}", {"A", "B"}, u"BA"},
        {"{1} {0}", {"A", "B"}, u"B A"},
        {"{0}{1}{2}", {"A", "B", "C"}, u"ABC"},
        {"{2}{0}{1}", {"A", "B", "C"}, u"CAB"},
        {"<{1}{2}{0}>", {"A", "", "C"}, u"<CA>"},
        {"a{0}b{1}c", {"X"}, u"aXbc"},        // an unfilled placeholder vanishes
        {"{0}", {"A", "B"}, u"A"},            // surplus calls insert nothing
        {"{0}|{2}", {"A", "B", "C"}, u"A|C"}, // so does a call for a gap
        {"{0}-{0}", {"A"}, u"-A"},            // a repeated index keeps the later place
        {"{}", {7LL}, u"7"},
        {"{0}}", {"a"}, u"a"},
        {"ab}", {}, u"ab"},
        // Integer options.
        {"{0:02}", {123LL}, u"123"},
        {"{0:02}|{1:02}", {5LL, -5LL}, u"05|-05"},
        {"{0:04}", {5LL}, u"0005"},
        {"{0x;02}", {255LL}, u"FF"},
        {"{0x;02}", {10LL}, u"0A"},
        {"{0x}", {-255LL}, u"-FF"},
        {"{0 4}", {-42LL}, u"-  42"},
        {"{0+ 4}", {42LL}, u"+  42"},
        {"{0+}|{1+}|{2+}", {5LL, 0LL, -5LL}, u"+5|0|-5"},
        {"{0+}|{1+x}", {0ULL, 255ULL}, u"0|+FF"},
        {"{0x}", {ULLONG_MAX}, u"FFFFFFFFFFFFFFFF"},
        {"{0:4}", {5LL}, u"5"},               // digits after no option are skipped
        {"{0:10}", {5LL}, u"5"},              // fill '0' with no width
        {"{0 -5}", {42LL}, u"42"},            // a negative width adds nothing
        {"{0 1234}", {7LL}, u"           7"}, // width 12; the "34" is skipped
        {"{12345}", {"A"}, u""},              // index 123: no slot
        // Floating-point options.
        {"{0.1}", {0.5}, u"0.5"},
        {"{0}", {1.5}, u"1.5000"},
        {"{0}", {0.0000001}, u"0.0000"},
        {"{0 5}", {1.5}, u"1.5000"},
        {"{0+}", {0.00000000001}, u"0.0000"},
        {"{0;+.02}", {2.0}, u"+2.00"},
        {"{0.0}", {2.5}, u"2"},
        {"{0.-3}", {3.5}, u"4"}, // a negative precision counts as 0
        {"{0.12}", {1.0 / 3.0}, u"0.333333333333"},
        // Characters.
        {"[{0}]", {Character{0}}, u"[ ]"},
        {"{0}C", {Character{176}}, u"\u00B0C"},
        {"{0}", {Character{0x20AC}}, u"\u20AC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        MStringFormatter formatter{MStringT<60>(c.format)};
        for (const auto& argument : c.arguments)
            Apply(formatter, argument);
        EXPECT_EQ(ToU16(formatter.GetText()), c.expected);
    }
}

TEST(MStringFormatter, ClampsWidthsToTheLongestNumberText)
{
    // The fill stops at 63 characters with a minus sign counted in: 62 blanks and a digit here, a
    // minus, 61 zeros and a digit in the next case.
    EXPECT_EQ(Formatted("{0 99}", {5LL}), std::u16string(62, u' ') + u"5");
    EXPECT_EQ(Formatted("{0:099}", {-5LL}), u"-" + std::u16string(61, u'0') + u"5");
    // A plus sign comes on top of that limit, which makes 64 characters.
    EXPECT_EQ(Formatted("{0+:099}", {5ULL}), u"+" + std::u16string(62, u'0') + u"5");
}

TEST(MStringFormatter, IgnoresPlaceholdersOutsideTheTable)
{
    // Slots run from 0 to 31. The dropped {40} uses up no call, so X still goes to {0} and Y finds
    // no place.
    EXPECT_EQ(Formatted("a{40}b{0}", {"X", "Y"}), u"abX");
    EXPECT_EQ(Formatted("a{-1}b{0}", {"X"}), u"abX");
    EXPECT_EQ(Formatted("{32:05}{-99}{0}", {1LL}), u"1");
    EXPECT_EQ(Formatted("{31}", {}), u"");
    // Arguments for slots 1 to 30 have no place; the 32nd call fills slot 31.
    std::u16string result;
    {
        MStringFormatter formatter(MStringT<60>("<{31}>"));
        for (long long i = 0; i < 40; ++i)
            formatter.arg(i);
        result = ToU16(formatter.GetText());
    }
    EXPECT_EQ(result, u"<31>");
}

TEST(MStringFormatter, ThrowsWhenTheFormatEndsInsideAPlaceholder)
{
    for (const char* format : {"{0", "abc{1.2", "{", "{0:02", "x{0 ", "{0+x", "{40", "{-"}) {
        SCOPED_TRACE(format);
        try {
            // Braces are needed: with parentheses this would declare a function with a parameter
            // named format, and nothing would be constructed.
            MStringFormatter formatter{MStringT<60>(format)};
            ADD_FAILURE() << "no exception";
        } catch (const MException& e) {
            EXPECT_TRUE(e.title.IsEmpty());
            EXPECT_EQ(ToUTF8(e.message), "Formatting string ends in an argument specification.");
            EXPECT_EQ(e.code, 0);
        }
    }
}

TEST(MStringFormatter, PlacesArgumentsInLongFormats)
{
    // Placeholders around the 255th literal character and the 60-character inline limit.
    std::string format;
    std::u16string expected;
    int next = 0;
    for (int i = 0; i < 300; ++i) {
        if (i == 0 || i == 59 || i == 254 || i == 255 || i == 299) {
            format += "{" + std::to_string(next) + "}";
            expected += u"<" + std::u16string(1, static_cast<char16_t>(u'a' + next)) + u">";
            ++next;
        }
        const char c = static_cast<char>('A' + i % 26);
        format += c;
        expected += static_cast<char16_t>(c);
    }
    const MStringT<60> widened(format.c_str());
    EXPECT_EQ(Formatted(widened, {"<a>", "<b>", "<c>", "<d>", "<e>"}), expected);
}

TEST(MStringFormatter, ReadsSixteenBitFormats)
{
    const MStringT<60> format = MStringT<60>::CreateUTF16(u"\u20AC{0}\u00E9{{\u4E2D}");
    EXPECT_EQ(Formatted(format, {12LL}), u"\u20AC12\u00E9{\u4E2D");
    // The length of 8 takes in the zero and the unfinished {1 behind it, which would throw if the
    // formatter read past the zero.
    const MStringT<60> stopsAtZero = MStringT<60>::CreateUTF16(u"a{0}b\0{1", 8);
    EXPECT_EQ(Formatted(stopsAtZero, {"X"}), u"aXb");
}

TEST(MStringFormatter, BorrowsFormatsWithoutPlaceholders)
{
    static const char kFormat[] = "No placeholders here.";
    const MStringFormatter formatter{MStringT<60>(kFormat)};
    ASSERT_EQ(formatter.GetText().GetKind(), MStringStorageKind::Literal);
    // Compares addresses, not characters: the text must still point at kFormat.
    EXPECT_EQ(formatter.GetText().GetLiteralText(), kFormat);

    EXPECT_EQ(MStringFormatter(MStringT<60>("{0}")).GetText().GetKind(), MStringStorageKind::Literal);
}

TEST(MStringFormatter, CopiesAreIndependent)
{
    MStringFormatter first(
        MStringT<60>("{0}, {1} and a tail long enough to need a heap block ..............."));
    first.arg(MStringT<60>("one"));
    // The copy also takes over how many arguments were given, so the next one fills {1} in both.
    MStringFormatter second = first;
    EXPECT_EQ(second.GetText().GetShareCount(), 2);
    first.arg(1LL);
    second.arg(2LL);
    EXPECT_EQ(ToU16(first.GetText()), u"one, 1 and a tail long enough to need a heap block ...............");
    EXPECT_EQ(ToU16(second.GetText()), u"one, 2 and a tail long enough to need a heap block ...............");
}

TEST(MStringFormatter, InsertsItsOwnText)
{
    MStringFormatter formatter(MStringT<60>("ab{0}"));
    // The argument is the very text being changed: it is ab when the call starts, so ab is put
    // behind ab.
    formatter.arg(formatter.GetText());
    EXPECT_EQ(ToU16(formatter.GetText()), u"abab");

    // A copy sharing the formatter's block stays intact while the formatter writes.
    const std::u16string tail(70, u'-');
    MStringFormatter shared(MStringT<60>::CreateUTF16((u"{0}|{1}" + tail).c_str()));
    const MStringT<60> copy = shared.GetText();
    shared.arg(copy).arg(copy);
    EXPECT_EQ(ToU16(copy), u"|" + tail);
    // Both slots receive the copy, a bar and the tail, on either side of the format's own bar and
    // before its own tail.
    EXPECT_EQ(ToU16(shared.GetText()), u"|" + tail + u"||" + tail + tail);
}

TEST(MStringFormatter, HandsItsTextToStringsAndNames)
{
    MStringT<60> text = "old";
    text = MStringT<60>::Format("{0}/{1}").arg(MStringT<24>("name")).arg(MStringT<60>("Value"));
    EXPECT_EQ(ToU16(text), u"name/Value");

    const std::u16string longArgument(80, u'x');
    // Held by value because arg returns a reference to the temporary formatter, which dies at the
    // end of this statement.
    const MStringFormatter formatter =
        MStringT<60>::Format("[{0}]").arg(MStringT<60>::CreateUTF16(longArgument.c_str()));
    const MStringT<60> shared(formatter.GetText());
    EXPECT_EQ(shared.GetKind(), MStringStorageKind::Shared);
    EXPECT_EQ(formatter.GetText().GetShareCount(), 2);
    EXPECT_EQ(ToU16(shared), u"[" + longArgument + u"]");

    MStringAndHashT<24> name;
    name.SetString(MStringT<60>::Format("Name{0}").arg(3LL));
    EXPECT_EQ(ToU16(name.GetString()), u"Name3");
    // The hash ignores case, so Name3 and name3 agree.
    EXPECT_EQ(name.GetHash(), MStringAndHashT<24>("name3").GetHash());
}

} // namespace
