/*
 * Puts the codecs for plain bytes, UTF-8, UTF-16 and the code page tables through the same paths:
 * lookup by name, whole buffers, lines on a stream, and headers. GetCodec fills a shared registry
 * on demand, and Clear empties it together with the tables' reverse maps. The stream tests use
 * tiny buffers and short reads so that characters and line ends fall across refills. Several tests
 * loop over the whole table list, so a new table is covered without further changes.
 */
#include "kernel/MEncoding.h"

#include "kernel/MStreamReader.h"
#include "kernel/MStreamWriter.h"
#include "tests/kernel/TestStreams.h"
#include "tests/kernel/TestStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using MEncoding::GetCodec;

// The result is dereferenced at once, which relies on GetCodec throwing for an unknown name, as
// GetCodecRefusesUnknownNames checks.
const MEncoding::Codec& Codec(const char* name)
{
    return *GetCodec(MStringT<60>(name));
}

std::u16string Decode(const MEncoding::Codec& codec, const std::string& bytes)
{
    MBuffer buffer;
    // The explicit length lets zero bytes in the middle reach the codec. The cast is there because
    // Attach takes a pointer to non-const data.
    buffer.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    return ToU16(codec.Decode(buffer));
}

// Every line ReadLine gives, read with a tiny buffer from a stream that delivers few bytes a
// time, so lines and sequences cross refills; the last entry is "<false>" when the data ended.
std::vector<std::u16string> ReadLines(const MEncoding::Codec& codec, const std::string& bytes)
{
    ChunkedStream stream(bytes, 3);
    MStreamReader reader(stream, 4);
    std::vector<std::u16string> lines;
    // Starts with old text because a ReadLine that returns false must also empty the line, which
    // the loop checks.
    MStringT<60> line("stale");
    // The limit turns a codec that does not report the end of the data into a failure instead of
    // an endless loop.
    for (int i = 0; i < 1000; ++i) {
        if (!codec.ReadLine(reader, line)) {
            EXPECT_TRUE(line.IsEmpty());
            lines.push_back(u"<false>");
            return lines;
        }
        lines.push_back(ToU16(line));
    }
    ADD_FAILURE() << "no end";
    return lines;
}

TEST(MEncoding, GetCodecFindsCodecsByName)
{
    struct Case
    {
        const char* name;
        const char* codecName;
    };
    constexpr Case kCases[] = {
        {"", "ascii"},
        {"UTF-8", "utf8"},
        {"utf8", "utf8"},
        {"Utf-16", "utf16"},
        {"UTF16", "utf16"},
        {"latin2", "ISO-8859-2"},
        {"LATIN2", "ISO-8859-2"},
        {"ISO-8859-1", "windows-1252"},
        {"cp1251", "windows-1251"},
        {"hp-roman8", "roman8"},
        {"Apple Roman", "Apple Roman"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUTF8(Codec(c.name).GetName()), c.codecName);
    }
    // Two spellings must lead to the same object, not to two equal ones.
    EXPECT_EQ(&Codec("UTF-8"), &Codec("utf8"));
    EXPECT_EQ(&Codec("\xDC"
                     "TF-8"),
              &Codec("utf8")); // the UTF names ignore diacritics too
}

TEST(MEncoding, GetCodecRefusesUnknownNames)
{
    // "ascii" is refused although the codec for the empty name calls itself that. The trailing
    // blank in the last name is not trimmed away.
    for (const char* name : {"ascii", "utf-7", "latin", "ISO-8859-1 "}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ThrowsMException([&] { (void)Codec(name); },
                                     u"No codec found for encoding " + ToU16(MStringT<60>(name)) + u".", 0));
    }
}

// A codec reference obtained before Clear is still used afterwards: looking the name up again
// gives the same address, and encoding builds the table's map anew.
TEST(MEncoding, ClearDropsTheRegistryAndReverseMaps)
{
    const auto& cp1251 = Codec("CP1251");
    EXPECT_TRUE(MEncoding::IsRegistered());
    (void)cp1251.Encode(FromU16(u"\x0416"), 0);
    // The cast is valid because a code page name leads to a TableCodec; for one of the UTF codecs
    // it would be undefined behaviour.
    const MEncoding::EncodingTable& table = static_cast<const MEncoding::TableCodec&>(cp1251).GetTable();
    EXPECT_EQ(table.GetPairCount(), 128);
    MEncoding::Clear();
    EXPECT_FALSE(MEncoding::IsRegistered());
    EXPECT_EQ(table.GetPairCount(), 0);
    EXPECT_EQ(&Codec("CP1251"), &cp1251);
    EXPECT_EQ(&table, &MEncoding::EncodingTables[18]);
    EXPECT_EQ(Bytes(cp1251.Encode(FromU16(u"\x0416"), 0)), "\xC6");
}

TEST(MEncoding, TablesEncodeAndDecode)
{
    const auto& cp1252 = Codec("windows-1252");
    EXPECT_EQ(Bytes(cp1252.Encode(FromU16(u"\x20AC"), 0)), "\x80");
    // The second argument asks for a terminator: 1 adds a zero after the text, 0 adds none. The
    // literal is split because "a" is a hex digit and would otherwise become part of the escape
    // before it.
    EXPECT_EQ(Bytes(cp1252.Encode(FromU16(u"\x03A9"
                                          u"a"),
                                  1)),
              std::string("?a\0", 3));
    EXPECT_EQ(Decode(cp1252, "\x81"), u"\xFFFD");
    EXPECT_EQ(Decode(cp1252, std::string("A\0B", 3)), u"A");
    EXPECT_EQ(Written([&](MStreamWriter& w) { cp1252.WriteLine(w, FromU16(u"\x20AC\x3A9")); }), "\x80?\n");
}

// Encode turns U+0101 into its base letter "a", and U+4E2D, which has none, into its low byte
// 0x2D. WriteText does no folding, so the same U+0101 is written as 0x01.
TEST(MEncoding, AsciiKeepsBytesAndFoldsOnlyInEncode)
{
    const auto& ascii = Codec("");
    EXPECT_EQ(Decode(ascii, "\xE9"), u"\xE9");
    EXPECT_EQ(ReadLines(ascii, "\xE9"), (std::vector<std::u16string>{u"\xE9", u"<false>"}));
    EXPECT_EQ(Bytes(ascii.Encode(FromU16(u"\x101\x4E2D"), 1)), std::string("a\x2D\0", 3));
    EXPECT_EQ(Written([&](MStreamWriter& w) { ascii.WriteText(w, FromU16(u"\x101")); }), "\x01");
}

TEST(MEncoding, UTF16UsesLittleEndianUnitsAndItsHeader)
{
    const auto& utf16 = Codec("utf-16");
    // Each unit goes out low byte first, so U+4E2D becomes 0x2D 0x4E, and the terminator is a
    // whole unit of two zero bytes.
    EXPECT_EQ(Bytes(utf16.Encode(FromU16(u"x\x4E2D"), 1)), std::string("x\0\x2D\x4E\0\0", 6));
    EXPECT_EQ(Decode(utf16, std::string("x\0\x2D\x4E\0\0y\0", 8)), u"x\x4E2D");
    EXPECT_EQ(Decode(utf16, "x"), u"");
    EXPECT_EQ(Written([&](MStreamWriter& w) { utf16.WriteLine(w, MStringT<60>("x")); }),
              std::string("x\0\n\0", 4));
    // The low byte of U+010A is 0x0A. A reader that looked for a line feed byte by byte would
    // split the line there, so the comparison must be made on whole units.
    EXPECT_EQ(ReadLines(utf16, std::string("\x0A\x01\n\0z", 5)),
              (std::vector<std::u16string>{u"\x010A", u"<false>"})); // the odd last byte is dropped

    RecordingStream header;
    utf16.WriteHeader(header);
    EXPECT_EQ(header.bytes, "\xFF\xFE");
    EXPECT_EQ(header.writes, (std::vector<long long>{1, 1}));
    ChunkedStream good("\xFF\xFEx");
    utf16.ReadHeader(good);
    EXPECT_EQ(good.GetPosition(), 2);
    ChunkedStream swapped("\xFE\xFF");
    EXPECT_TRUE(ThrowsMException([&] { utf16.ReadHeader(swapped); }, u"Invalid UTF8 header.", 0));
    ChunkedStream shortStream("\xFF");
    EXPECT_TRUE(ThrowsMException([&] { utf16.ReadHeader(shortStream); },
                                 u"Could not read the required data from stream.", 256));
    // An empty stream shows whether anything is read: a codec that asked for header bytes here
    // would fail as the short stream above does.
    ChunkedStream none("");
    Codec("utf8").ReadHeader(none); // the others read nothing
}

TEST(MEncoding, ReadLineSplitsLinesAlike)
{
    struct Case
    {
        const char* codec;
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    const std::string hundred(100, 'q');
    // A zero byte ends a line just as a line feed does, and a carriage return is dropped wherever
    // it stands, so "a\0b\rc" gives "a" and "bc". In UTF-8 a malformed sequence becomes U+0001, a
    // leading byte order mark disappears, and a sequence cut off by the end of the data adds
    // nothing.
    const Case cases[] = {
        {"utf8", "ab\r\ncd", {u"ab", u"cd", u"<false>"}},
        {"latin2", "ab\r\ncd", {u"ab", u"cd", u"<false>"}},
        {"", "abc", {u"abc", u"<false>"}},
        {"utf8", hundred, {std::u16string(100, u'q'), u"<false>"}},
        {"utf8", "\n", {u"", u"<false>"}},
        {"utf8", "", {u"<false>"}},
        {"utf8", std::string("a\0b\rc", 5), {u"a", u"bc", u"<false>"}},
        {"utf8",
         "\xC3\n"
         "A\n",
         {u"\x01", u"A", u"<false>"}}, // the line feed still ends the line
        {"utf8",
         "\xC0\x8A"
         "x",
         {u"\x01"
          "x",
          u"<false>"}}, // an overlong line feed is no line end
        {"utf8",
         "\xEF\xBB\xBF"
         "a\xF0\x9F\x98\x80\xE2\x82",
         {u"a\xD83D\xDE00", u"<false>"}},
        {"windows-1251", "\xC6\n\x98", {u"\x0416", u"\xFFFD", u"<false>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + ": " + ::testing::PrintToString(c.bytes));
        EXPECT_EQ(ReadLines(Codec(c.codec), c.bytes), c.lines);
    }
}

TEST(MEncoding, ReadLineEndsTheLineWhenTheStreamFails)
{
    // Delivers up to 70 bytes without a line end, then throws on the next read. ReadLine must
    // therefore meet the exception in the middle of a line, return the 70 characters it has, and
    // report the end on the following call instead of letting the exception through.
    struct FailingStream : MStream
    {
        long long Read(void* data, long long count) override
        {
            if (mDone)
                throw MException("", "device gone", 256);
            mDone = true;
            std::memset(data, 'z', static_cast<size_t>(std::min(count, 70LL)));
            return std::min(count, 70LL);
        }
        bool mDone = false;
    } stream;
    MStreamReader reader(stream, 128);
    MStringT<60> line;
    EXPECT_TRUE(Codec("utf8").ReadLine(reader, line));
    EXPECT_EQ(ToU16(line), std::u16string(70, u'z'));
    EXPECT_FALSE(Codec("utf8").ReadLine(reader, line));
}

TEST(MEncoding, EveryCodecRoundTripsWhatItCanHold)
{
    std::vector<const char*> names = {"", "utf8", "utf16"};
    for (const auto& table : MEncoding::EncodingTables)
        names.push_back(table.GetName());
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto& codec = Codec(name);
        // The characters this codec can hold: every byte it decodes (UTF: a sample with pairs).
        std::string all;
        // Starts at 1 because a zero byte would end the decoding before the other bytes were seen.
        for (int b = 1; b < 256; ++b)
            all.push_back(static_cast<char>(b));
        std::u16string text = Decode(codec, all);
        if (std::string(name).starts_with("utf"))
            text = u"a\xE9\x4E2D\xD83D\xDE00\xFFFD z";
        // U+FFFD only marks bytes without a character, and line feeds and carriage returns would
        // not survive ReadLine, so none of them can take part in the round trip.
        std::erase(text, u'\xFFFD');
        std::erase(text, u'\n');
        std::erase(text, u'\r');
        const MStringT<60> source = FromU16(text);
        EXPECT_EQ(Decode(codec, Bytes(codec.Encode(source, 1))), text);
        // Writing the text twice shows that the first line ends where it should and that the
        // second starts clean.
        const std::string lines = Written([&](MStreamWriter& w) {
            codec.WriteLine(w, source);
            codec.WriteLine(w, source);
        });
        EXPECT_EQ(ReadLines(codec, lines), (std::vector<std::u16string>{text, text, u"<false>"}));
    }
}

TEST(MEncoding, MalformedInputNeverBreaksAnyCodec)
{
    std::vector<const char*> names = {"", "utf8", "utf16"};
    for (const auto& table : MEncoding::EncodingTables)
        names.push_back(table.GetName());
    // The lengths grow from 1 to 1444 bytes, and the seed fixes the content, so a failure can be
    // repeated.
    for (unsigned seed = 0; seed < 40; ++seed) {
        const std::string bytes = RandomBytes(1 + seed * 37, seed);
        for (const char* name : names) {
            const auto& codec = Codec(name);
            const std::u16string text = Decode(codec, bytes);
            EXPECT_LE(text.size(), bytes.size());
            size_t total = 0;
            for (const auto& line : ReadLines(codec, bytes))
                total += line.size();
            // The 7 is the length of the "<false>" entry that ReadLines adds at the end.
            EXPECT_LE(total, bytes.size() + 7);
        }
    }
}

TEST(MEncoding, ConcurrentFirstUseGivesOneCodecAndOneMap)
{
    // Empties the registry and the maps so that the threads compete both to register the codecs
    // and to build the table's map.
    MEncoding::Clear();
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            const auto& codec = *GetCodec(MStringT<60>("koi8-r"));
            results[i] = Bytes(codec.Encode(FromU16(u"\x0416\x0436"), 0));
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, "\xF6\xD6");
}

} // namespace
