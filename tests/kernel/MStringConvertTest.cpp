/*
 * Checks the conversions of a string to UTF-8, UTF-16 and 8-bit buffers, reading UTF-8 back, and
 * the forms written to a stream. The Get conversions lend the string's own memory where its stored
 * form already fits and otherwise build a new buffer, while the Create conversions tested here
 * return a copy. A lent buffer points into the string, so the string has to outlive it.
 */
#include "kernel/MString.h"

#include "kernel/MBuffer.h"
#include "kernel/MStreamWriter.h"
#include "tests/kernel/TestStreams.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MStringConvert, LiteralsLendTheirOwnBytes)
{
    const MStringT<60> literal("caf\xE9");
    // The argument 1 asks for a terminating zero, hence size 5 for four characters. The byte 0xE9
    // is handed out as it stands, not encoded as C3 A9.
    const MBuffer utf8 = literal.GetUTF8(1);
    EXPECT_EQ(utf8.data, reinterpret_cast<const unsigned char*>(literal.GetLiteralText()));
    EXPECT_TRUE(utf8.attached);
    EXPECT_EQ(utf8.size, 5);
    EXPECT_EQ(literal.GetASCII(0).size, 4);
    EXPECT_TRUE(literal.GetASCII(0).attached);
    const MBuffer copied = literal.CreateASCII(1);
    EXPECT_TRUE(copied.IsOwning());
    EXPECT_EQ(Bytes(copied), std::string("caf\xE9\0", 5));
    EXPECT_EQ(Bytes(literal.GetUTF16(1)), std::string("c\0a\0f\0\xE9\0\0\0", 10));
}

TEST(MStringConvert, SixteenBitTextLendsItsCharactersAsUTF16)
{
    // One character and a hundred, so that text kept inside the object and text in a block are
    // both covered.
    for (const std::u16string& units : {std::u16string(u"\x4E2D"), std::u16string(100, u'\xE9')}) {
        const MStringT<60> text = FromU16(units);
        const MBuffer buffer = text.GetUTF16(1);
        EXPECT_TRUE(buffer.attached);
        EXPECT_EQ(buffer.data, reinterpret_cast<const unsigned char*>(text.GetText16()));
        EXPECT_EQ(buffer.size, 2 * (static_cast<long long>(units.size()) + 1));
    }
}

TEST(MStringConvert, UTF8RoundTripsThroughSetUTF8)
{
    // The last two units form a surrogate pair and become one four-byte sequence: 1 + 2 + 3 + 4
    // bytes plus the zero make 11.
    const MStringT<60> text = FromU16(u"A\xE9\x4E2D\xD83D\xDE00");
    const MBuffer bytes = text.GetUTF8(1);
    EXPECT_TRUE(bytes.IsOwning());
    EXPECT_EQ(Bytes(bytes), std::string("A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\0", 11));
    MStringT<24> small("old");
    // The buffer includes the terminating zero, which must not become a character of the text.
    small.SetUTF8(bytes);
    EXPECT_EQ(ToU16(small), ToU16(text));
    MStringT<60> empty("x");
    empty.SetUTF8(MBuffer());
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(MStringConvert, EightBitTextFoldsThenCuts)
{
    // 0xC4 fits in a byte and stays. 0x101 folds to a, and 0x4E2D has no smaller base, so its low
    // byte 0x2D remains.
    const MStringT<60> text = FromU16(u"\xC4\x101\x4E2D"
                                      u"z");
    EXPECT_EQ(Bytes(text.GetASCII(0)), "\xC4"
                                       "a\x2Dz");
    EXPECT_EQ(Bytes(text.CreateASCII(1)), std::string("\xC4"
                                                      "a\x2Dz\0",
                                                      5));
}

TEST(MStringConvert, SavesTheThreeStreamForms)
{
    struct Case
    {
        MStringT<60> text;
        std::string save, saveTerminated, saveASCII, withSize;
    };
    // The size prefix counts the bytes written, not the characters: one 0xE9 held as 16-bit text
    // has size 2. A literal's bytes are saved unchanged, so ab\xE9 has size 3.
    const Case cases[] = {
        {MStringT<60>(), "", std::string(1, '\0'), "", std::string(4, '\0')},
        {FromU16(u"\xE9"), "\xC3\xA9", std::string("\xC3\xA9\0", 3), "\xE9",
         std::string("\x02\0\0\0\xC3\xA9", 6)},
        {MStringT<60>("ab\xE9"), "ab\xE9", std::string("ab\xE9\0", 4), "ab\xE9",
         std::string("\x03\0\0\0"
                     "ab\xE9",
                     7)},
        {FromU16(u"\x4E2D\xD83D\xDE00"), "\xE4\xB8\xAD\xF0\x9F\x98\x80",
         std::string("\xE4\xB8\xAD\xF0\x9F\x98\x80\0", 8), std::string("\x2D\x3D\x00", 3),
         std::string("\x07\0\0\0\xE4\xB8\xAD\xF0\x9F\x98\x80", 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.text));
        EXPECT_EQ(Written([&](MStreamWriter& w) { c.text.Save(w, 0); }), c.save);
        EXPECT_EQ(Written([&](MStreamWriter& w) { c.text.Save(w, 1); }), c.saveTerminated);
        const MStringT<24> small(c.text);
        EXPECT_EQ(Written([&](MStreamWriter& w) { small.SaveASCII(w, 0); }), c.saveASCII);
        EXPECT_EQ(Written([&](MStreamWriter& w) { small.SaveWithSize<int>(w); }), c.withSize);
    }
    const MStringT<24> latin(FromU16(u"\xE9\x101"));
    EXPECT_EQ(Written([&](MStreamWriter& w) { latin.SaveASCII(w, 1); }), std::string("\xE9"
                                                                                     "a\0",
                                                                                     3));
}

} // namespace
