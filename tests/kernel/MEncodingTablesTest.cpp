/*
 * Compares the single-byte code page tables with glibc's iconv, then checks encoding, lookup by
 * name and the reverse maps that encoding builds on demand. U+FFFD stands for a byte without a
 * character when decoding, and a question mark for a character without a byte when encoding. The
 * tables are global and keep their reverse maps from one test to the next, so the tests about
 * first use call ReleaseReverseMap beforehand.
 */
#include "kernel/MEncodingTables.h"

#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <iconv.h>

using MEncoding::EncodingTable;
using MEncoding::EncodingTables;

namespace {

// Positions in EncodingTables, which must agree with the order of kIconvNames below: kWindows1252
// is 19 and kIconvNames[19] is "WINDOWS-1252". A table added in the middle shifts the numbers
// after it, here and in the tests that write an index directly.
constexpr int kKoi8R = 0;
constexpr int kGreek = 7;
constexpr int kHebrew = 8;
constexpr int kWindows1252 = 19;
constexpr int kWindows1255 = 22;
constexpr int kAppleRoman = 26;
constexpr int kRoman8 = 27;

// glibc's name for each table's code page, in table order.
constexpr const char* kIconvNames[MEncoding::kTableCount] = {
    "KOI8-R",       "KOI8-U",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",
    "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-13",
    "ISO-8859-14",  "ISO-8859-16",  "IBM850",       "WINDOWS-874",  "IBM866",       "WINDOWS-1250",
    "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256",
    "WINDOWS-1257", "WINDOWS-1258", "MACINTOSH",    "HP-ROMAN8",
};

// The byte is an int so that it compares directly with the loop counters and prints as a number. A
// character of 0xFFFD means the table leaves the byte undefined.
struct ByteCase
{
    int table;
    int byte;
    char16_t character;
};
// Bytes where the tables follow another edition than glibc on purpose, with what they hold.
constexpr ByteCase kEditionDifferences[] = {
    {kGreek, 0xA4, 0xFFFD}, // the 2003 additions are not read
    {kGreek, 0xA5, 0xFFFD},
    {kGreek, 0xAA, 0xFFFD},
    {kHebrew, 0xAF, 0x203E}, // overline, not the macron
    {kHebrew, 0xFD, 0xFFFD}, // no direction marks
    {kHebrew, 0xFE, 0xFFFD},
    {kAppleRoman, 0xC6, 0x2206}, // Apple maps the increment sign; glibc a Greek capital delta
    {kAppleRoman, 0xF0, 0xF8FF}, // Apple's logo in Apple's private-use position; glibc uses U+E01E
};

// Bytes reported here are skipped in the comparison with iconv, and
// KeepsItsOwnEditionWhereGlibcDiffers checks them against fixed values instead. An exception added
// to one place therefore stays tested.
bool IsEditionDifference(int table, int byte)
{
    if (table == kRoman8 && byte >= 0x80 && byte <= 0x9F)
        return true; // glibc gives the C1 control characters there
    for (const ByteCase& c : kEditionDifferences) {
        if (c.table == table && c.byte == byte)
            return true;
    }
    return false;
}

/// A glibc converter from one code page to UTF-16LE, closed when destroyed.
class IconvDecoder
{
public:
    // iconv_open can fail when glibc has no converter for the name, so callers must ask IsOpen
    // before they call Decode.
    explicit IconvDecoder(const char* name) : mHandle(iconv_open("UTF-16LE", name)) {}
    // A copy would share the handle, and both destructors would then close it.
    IconvDecoder(const IconvDecoder&) = delete;
    IconvDecoder& operator=(const IconvDecoder&) = delete;
    ~IconvDecoder()
    {
        if (IsOpen())
            iconv_close(mHandle);
    }

    // iconv_open reports failure as -1 cast to the handle type, not as a null pointer.
    bool IsOpen() const { return mHandle != reinterpret_cast<iconv_t>(-1); }

    /// The character of one byte on its own: U+FFFD when glibc refuses the byte, -1 when it
    /// gives other than one UTF-16 unit.
    int Decode(uint8_t byte)
    {
        // A call with null buffers returns the converter to its initial state, so a letter held
        // back from the previous byte cannot show up in this result.
        iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
        char input = static_cast<char>(byte);
        char output[16];
        char* in = &input;
        char* out = output;
        size_t inLeft = 1;
        size_t outLeft = sizeof output;
        if (iconv(mHandle, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1))
            return 0xFFFD;
        // The Hebrew and Vietnamese converters hold a base letter back until the flush.
        iconv(mHandle, nullptr, nullptr, &out, &outLeft);
        // Two output bytes are one UTF-16 unit. No output even after the flush counts as a refused
        // byte, and a longer result gives -1, which equals no table character and so fails the
        // comparison.
        if (out - output != 2)
            return out == output ? 0xFFFD : -1;
        // The low byte comes first: 0xAC, 0x20 gives 0x20AC. The casts to uint8_t stop a signed
        // char from spreading its sign bit over the upper byte.
        return uint8_t(output[0]) | uint8_t(output[1]) << 8;
    }

private:
    iconv_t mHandle;
};

std::string Encode(int table, const MStringT<60>& text)
{
    // Starts with old text so that a call which appends to the output, or leaves it untouched for
    // empty input, shows up as a difference.
    std::string out = "left over";
    MEncoding::EncodeWithTable(EncodingTables[table], text, out);
    return out;
}

// The count is passed apart from the string, so a test can give one that is shorter than the
// bytes, zero or negative.
std::u16string Decode(int table, const std::string& bytes, int count)
{
    MStringT<60> out("left over");
    MEncoding::DecodeWithTable(EncodingTables[table], reinterpret_cast<const uint8_t*>(bytes.data()), count,
                               out);
    return ToU16(out);
}

} // namespace

// Compares the upper half of each table. A code page that this system's iconv does not know is
// skipped and listed at the end instead of failing the test.
TEST(MEncodingTables, DecodesEveryByteAsGlibcIconv)
{
    std::string missing;
    for (int t = 0; t < MEncoding::kTableCount; ++t) {
        IconvDecoder iconvDecoder(kIconvNames[t]);
        if (!iconvDecoder.IsOpen()) {
            missing += std::string(" ") + kIconvNames[t];
            continue;
        }
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            if (IsEditionDifference(t, byte))
                continue;
            SCOPED_TRACE(std::string(EncodingTables[t].GetName()) + " byte " + std::to_string(byte));
            EXPECT_EQ(MEncoding::DecodeTableByte(EncodingTables[t], uint8_t(byte)),
                      iconvDecoder.Decode(static_cast<uint8_t>(byte)));
        }
    }
    if (!missing.empty())
        std::printf("iconv lacks:%s\n", missing.c_str());
}

TEST(MEncodingTables, KeepsItsOwnEditionWhereGlibcDiffers)
{
    for (const ByteCase& c : kEditionDifferences) {
        SCOPED_TRACE(std::string(EncodingTables[c.table].GetName()) + " byte " + std::to_string(c.byte));
        EXPECT_EQ(MEncoding::DecodeTableByte(EncodingTables[c.table], uint8_t(c.byte)), c.character);
    }
    for (int byte = 0x80; byte <= 0x9F; ++byte)
        EXPECT_EQ(MEncoding::DecodeTableByte(EncodingTables[kRoman8], uint8_t(byte)), 0xFFFD) << byte;
}

// Since each defined byte must come back as itself, this also proves that no character stands at
// two bytes of the same table.
TEST(MEncodingTables, EncodesEveryDefinedByteBackToItself)
{
    for (const EncodingTable& table : EncodingTables) {
        SCOPED_TRACE(table.GetName());
        int firstUndefined = -1;
        for (int byte = 0; byte <= 0xFF; ++byte) {
            const char16_t character = MEncoding::DecodeTableByte(table, uint8_t(byte));
            if (character != 0xFFFD) {
                EXPECT_EQ(MEncoding::EncodeTableCharacter(table, character), byte);
                continue;
            }
            // Bytes are visited upwards, so keeping the first hit keeps the lowest. If a table
            // defines all its bytes this stays -1, and encoding U+FFFD must then give -1 too.
            firstUndefined = firstUndefined < 0 ? byte : firstUndefined;
        }
        // U+FFFD goes to the lowest undefined byte, so it reads back as U+FFFD.
        EXPECT_EQ(MEncoding::EncodeTableCharacter(table, 0xFFFD), firstUndefined);
    }
}

// Decoding leaves the pair count at 0, and the first encoding raises it to 128, the number of
// bytes from 0x80 to 0xFF. The release at the start is needed because an earlier test in the same
// process may have built the map already.
TEST(MEncodingTables, BuildsReverseMapOnFirstEncodingOnly)
{
    const EncodingTable& table = EncodingTables[kKoi8R];
    table.ReleaseReverseMap();
    EXPECT_EQ(Decode(kKoi8R, "\xF0\xD2", 2), u"Пр");
    EXPECT_EQ(table.GetPairCount(), 0);
    EXPECT_EQ(Encode(kKoi8R, FromU16(u"Пр")), "\xF0\xD2");
    EXPECT_EQ(table.GetPairCount(), 128);
    table.ReleaseReverseMap();
    EXPECT_EQ(table.GetPairCount(), 0);
    EXPECT_EQ(Encode(kKoi8R, FromU16(u"р")), "\xD2");
}

TEST(MEncodingTables, WritesQuestionMarkForCharactersTheTableCannotHold)
{
    struct Case
    {
        int table;
        std::u16string text;
        std::string bytes;
    };
    // A surrogate pair is one character and gives one question mark, while each lone surrogate
    // gives its own. The strings with a zero inside are built with an explicit length, as a plain
    // literal would be cut at the zero.
    const Case cases[] = {
        {kWindows1252, u"A€Ω", "A\x80?"},
        {kKoi8R, u"Привет", "\xF0\xD2\xC9\xD7\xC5\xD4"},
        {kKoi8R, u"café", "caf?"},                    // a Latin-1 character is not a byte of its own
        {kGreek, u"Ωμέγα€", "\xD9\xEC\xDD\xE3\xE1?"}, // no euro before the 2003 edition
        {kHebrew, u"\u203E\u00AF", "\xAF?"},          // only the overline has a byte
        {kWindows1255, u"שלום", "\xF9\xEC\xE5\xED"},
        {kWindows1252, u"a\U0001F600b", "a?b"},  // one character, one question mark
        {kWindows1252, u"\xD83Dx\xDE00", "?x?"}, // lone surrogates
        {kWindows1252, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {kWindows1252, u"", ""},
        {kWindows1252, std::u16string(100, u'é'), std::string(100, '\xE9')}, // shared storage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EncodingTables[c.table].GetName()) + ": " + ToUTF8(FromU16(c.text)));
        EXPECT_EQ(Encode(c.table, FromU16(c.text)), c.bytes);
    }
}

TEST(MEncodingTables, EncodesLiteralTextByteAsCharacter)
{
    // A literal's bytes are the characters 0 to 255, so its 0xE9 is é.
    const MStringT<60> literal("caf\xE9");
    // Guards the premise of the test: if the string held its text in another way, the checks below
    // would pass without touching the literal path.
    ASSERT_EQ(literal.GetKind(), MStringStorageKind::Literal);
    EXPECT_EQ(Encode(kWindows1252, literal), "caf\xE9");
    EXPECT_EQ(Encode(kKoi8R, literal), "caf?");
}

// Decoding ends at the count or at the first zero byte, whichever comes first, so "A\0B" with a
// count of 3 gives "A". A count of 0 or -1 gives an empty text that replaces the old one.
TEST(MEncodingTables, DecodesUpToTheFirstZeroByte)
{
    struct Case
    {
        int table;
        std::string bytes;
        int count;
        std::u16string text;
    };
    const Case cases[] = {
        {kWindows1252, std::string("A\0B", 3), 3, u"A"},
        {kWindows1252, "\x81\x80", 2, u"\uFFFD€"},
        {kWindows1252, "AB", 1, u"A"},
        {kWindows1252, "AB", 0, u""},
        {kWindows1252, "AB", -1, u""},
        {kKoi8R, "\xF0\xD2\xC9\xD7\xC5\xD4", 6, u"Привет"},
        {kHebrew, "\xAF\xFD", 2, u"\u203E\uFFFD"},
        {kWindows1252, std::string(100, '\xE9'), 100, std::u16string(100, u'é')}, // shared storage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EncodingTables[c.table].GetName()) + " count " + std::to_string(c.count));
        EXPECT_EQ(Decode(c.table, c.bytes, c.count), c.text);
    }
}

TEST(MEncodingTables, FindsEveryNameIgnoringASCIICase)
{
    for (const EncodingTable& table : EncodingTables) {
        // The list of names ends with a null pointer. Comparing addresses requires the lookup to
        // find this very table, so a name listed under two tables would fail for one of them.
        for (const char* const* name = table.GetNames(); *name != nullptr; ++name) {
            SCOPED_TRACE(*name);
            std::string upper = *name;
            std::string lower = *name;
            for (char& c : upper)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(MEncoding::FindTable(MStringT<60>(*name)), &table);
            EXPECT_EQ(MEncoding::FindTable(MStringT<60>(upper.c_str())), &table);
            EXPECT_EQ(MEncoding::FindTable(MStringT<60>(lower.c_str())), &table);
        }
    }
}

// A name must match as a whole: a prefix, a trailing blank or text after an embedded zero makes it
// unknown. Some names lead to a table with another name, such as "ISO-8859-1" to the Windows-1252
// one.
TEST(MEncodingTables, FindTableKnowsOnlyTheTableNames)
{
    struct Case
    {
        std::u16string name;
        int table; // -1: unknown
    };
    const Case cases[] = {
        {u"latin2", 2},
        {u"LATIN2", 2},
        {u"ISO-8859-1", kWindows1252},
        {u"iso 8859-8-i", kHebrew},
        {u"KOI8-RU", 1},
        {u"apple roman", kAppleRoman},
        {u"HP-Roman8", kRoman8},
        {u"Windows-1251", 18},
        {u"ascii", -1},
        {u"utf8", -1},
        {u"", -1},
        {u"latin", -1},
        {u"latin2 ", -1},
        {u"lätin2", -1}, // only ASCII case is ignored
        {std::u16string(u"latin2\0x", 8), -1},
        {u"ISO-8859-15", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUTF8(FromU16(c.name)));
        const EncodingTable* expected = c.table < 0 ? nullptr : &EncodingTables[c.table];
        EXPECT_EQ(MEncoding::FindTable(FromU16(c.name)), expected);
    }
}

TEST(MEncodingTables, ConcurrentFirstEncodingsAgree)
{
    const EncodingTable& table = EncodingTables[kWindows1255];
    std::u16string text;
    std::string expected;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        // GetCharacter counts from the upper half, so byte 0x80 is index 0.
        const char16_t character = table.GetCharacter(byte - 0x80);
        if (character != 0xFFFD) {
            text.push_back(character);
            expected.push_back(char(byte));
        }
    }
    // Adds a character the table lacks and an ASCII one, so the threads also go through the
    // question mark and the plain byte.
    text += u"Ωx";
    expected += "?x";
    const MStringT<60> input = FromU16(text);

    constexpr int kThreads = 8;
    // The map is built once per release, so each round gives the threads one chance to collide;
    // repeating it makes a race more likely to show.
    for (int round = 0; round < 20; ++round) {
        table.ReleaseReverseMap();
        // Holds the threads until all eight have arrived, so that their first encodings overlap
        // instead of running one after another.
        std::latch start(kThreads);
        std::vector<std::string> results(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            // The index is captured by value because the loop goes on changing it. Each thread
            // writes its own element of a vector sized in advance, so the results need no lock.
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                MEncoding::EncodeWithTable(table, input, results[i]);
            });
        }
        // The threads must be finished before the results are read and before the next round
        // releases the map they use.
        for (std::thread& thread : threads)
            thread.join();
        for (const std::string& result : results)
            EXPECT_EQ(result, expected);
    }
}
