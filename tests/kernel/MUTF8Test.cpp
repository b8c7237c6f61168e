#include "kernel/MUTF8.h"

#include "kernel/MBuffer.h"
#include "kernel/MEncoding.h"
#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::string Encode(const std::u16string& units)
{
    std::string bytes;
    MEncodeUTF8(units.data(), static_cast<int>(units.size()),
                [&](uint8_t b) { bytes.push_back(static_cast<char>(b)); });
    return bytes;
}

std::u16string Decode(const std::string& bytes)
{
    MBuffer buffer;
    buffer.Attach(const_cast<char*>(bytes.data()), static_cast<long long>(bytes.size()));
    return ToU16(MEncoding::UTF8Codec().Decode(buffer));
}

// Random valid text: ASCII, Latin-1, CJK, other BMP characters and astral pairs.
std::u16string RandomText(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::u16string text;
    while (text.size() < count) {
        const uint32_t kind = generator() % 5;
        uint32_t p = kind == 0   ? 0x20 + generator() % 0x5F
                     : kind == 1 ? 0xA0 + generator() % 0x60
                     : kind == 2 ? 0x4E00 + generator() % 0x5000
                     : kind == 3 ? 0x100 + generator() % 0xFF00
                                 : 0x10000 + generator() % 0x100000;
        if ((p >= 0xD800 && p <= 0xDFFF) || p == 0xFEFF)
            p = 'x';
        if (p < 0x10000) {
            text.push_back(static_cast<char16_t>(p));
            continue;
        }
        text.push_back(static_cast<char16_t>(((p - 0x10000) >> 10) + 0xD800));
        text.push_back(static_cast<char16_t>((p & 0x3FF) | 0xDC00));
    }
    return text;
}

std::string ToUTF16LE(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

TEST(MUTF8, AgreesWithPythonOnValidText)
{
    // The code points U+10FE01 to U+10FEFF are included on purpose: they take the 4-byte form.
    std::u16string text = RandomText(40000, 11) + u"\U0010FE41\U0010FEFF\U0010FFFF\U00010000";
    const std::string python = RunTool("python3 -c \"import sys; d=sys.stdin.buffer.read(); "
                                       "sys.stdout.buffer.write(d.decode('utf-16-le').encode('utf-8'))\"",
                                       ToUTF16LE(text));
    const std::string ours = Encode(text);
    ASSERT_FALSE(python.empty());
    EXPECT_TRUE(ours == python);

    const std::string back = RunTool("python3 -c \"import sys; d=sys.stdin.buffer.read(); "
                                     "sys.stdout.buffer.write(d.decode('utf-8').encode('utf-16-le'))\"",
                                     ours);
    EXPECT_TRUE(ToUTF16LE(Decode(ours)) == back);
    EXPECT_TRUE(Decode(ours) == text);
}

TEST(MUTF8, EncodesByTheRules)
{
    struct Case
    {
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        {u"\xD83D\xDE00"
         u"A",
         "\xF0\x9F\x98\x80"
         "A"},
        {u"\xDC00", ""}, // lone low surrogate dropped
        {u"\xD800"
         u"A",
         "A"},                                       // lone high surrogate dropped, A kept
        {u"\xD800\xD83D\xDE00", "\xF0\x9F\x98\x80"}, // a high surrogate replaced by the next
        {u"\xDBFF\xDE41", "\xF4\x8F\xB9\x81"},       // U+10FE41 in the 4-byte form, never a raw byte
        {u"\xE9", "\xC3\xA9"},
        {u"\x7FF\x800\xFFFF", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {u"x\xD800", "x"}, // pending at the end: dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(Encode(c.text), c.bytes);
    }
}

TEST(MUTF8, DecodesAndMendsBrokenInput)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "A",
         u"A"}, // byte-order mark
        {"A\xEF\xBB\xBF"
         "B",
         u"AB"}, // U+FEFF anywhere
        {"\xC3"
         "A",
         u"\x01"
         "A"},                     // the breaking byte is decoded again
        {"\xE2\x82\n", u"\x01\n"}, // a line feed after a cut sequence survives
        {"\x80"
         "A",
         u"A"}, // stray continuation byte
        {"\xF8\xFF"
         "A",
         u"A"},
        {std::string("A\0B", 3), u"A"}, // zero ends the text
        {std::string("A\xC3\0B", 4), u"A\x01"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xE2\x82", u""},     // cut by the end: dropped
        {"\xC0\x80", u"\x01"}, // overlong zero
        {"\xC0\xAF", u"\x01"}, // overlong "/"
        {"\xC1\x8A", u"\x01"}, // overlong line feed
        {"\xE0\x80\xAF", u"\x01"},
        {"\xF0\x80\x80\xAF", u"\x01"},
        {"\xED\xA0\x80", u"\x01"}, // encoded surrogate
        {"\xED\xBF\xBF"
         "A",
         u"\x01"
         "A"},
        {"\xF4\x90\x80\x80", u"\x01"}, // above U+10FFFF
        {"\xF7\xBF\xBF\xBF", u"\x01"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"}, // U+10FFFF itself
        {"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(Decode(c.bytes), c.text);
    }
}

TEST(MUTF8, RandomBytesNeverGiveMoreCharactersThanBytes)
{
    for (unsigned seed = 0; seed < 200; ++seed) {
        const std::string bytes = RandomBytes(1 + seed * 7, seed);
        const std::u16string text = Decode(bytes);
        EXPECT_LE(text.size(), bytes.size());
        // What decodes re-encodes and decodes to itself: no surrogate halves escape the decoder.
        EXPECT_EQ(Decode(Encode(text)), text);
    }
}

// Pieces that meet the block paths at every offset: ASCII runs longer and shorter than a block,
// whole sequences, and every kind of broken one.
std::string RandomPieces(size_t pieces, unsigned seed)
{
    static const char* const kPieces[] = {"\xC3\xA9",     "\xE4\xB8\x80", "\xF0\x9F\x8E\xB9",
                                          "\xEF\xBB\xBF", "\xC0\xAF",     "\xE0\x80\xAF",
                                          "\xED\xA0\x80", "\x80",         "\xF8",
                                          "\xE4\xB8",     "\xC3",         "\xF4\x90\x80\x80",
                                          "\xDF\xBF",     "\xEF\xBF\xBF"};
    std::mt19937 generator(seed);
    std::string bytes;
    for (size_t i = 0; i < pieces; ++i) {
        if (generator() % 2 == 0)
            bytes.append(generator() % 40, static_cast<char>('a' + generator() % 26));
        else
            bytes.append(kPieces[generator() % std::size(kPieces)]);
    }
    return bytes;
}

TEST(MUTF8, BlockPathsAgreeWithTheByteRules)
{
    for (unsigned seed = 0; seed < 300; ++seed) {
        const std::string bytes = RandomPieces(1 + seed % 60, seed);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        MUTF8Decoder byByte;
        std::u16string expected;
        for (const uint8_t b : bytes)
            byByte.Put(b, [&](char16_t c) { expected.push_back(c); });
        // Fed in two parts, so a sequence may stay open between the calls.
        const size_t split = seed % (bytes.size() + 1);
        MUTF8Decoder block;
        std::u16string got(bytes.size(), u'\0');
        size_t length = block.PutBytes(data, split, got.data());
        length += block.PutBytes(data + split, bytes.size() - split, got.data() + length);
        got.resize(length);
        EXPECT_EQ(got, expected) << "seed " << seed;
        EXPECT_EQ(block.IsPending(), byByte.IsPending()) << "seed " << seed;
    }
}

TEST(MUTF8, BlockEncodingAgreesWithTheCharacterRules)
{
    const auto byCharacter = [](const auto* text, int length) {
        std::string bytes;
        MEncodeUTF8(text, length, [&](uint8_t b) { bytes.push_back(static_cast<char>(b)); });
        return bytes;
    };
    for (unsigned seed = 0; seed < 100; ++seed) {
        // ASCII runs with lone and paired surrogates between them, long enough for several chunks.
        std::mt19937 generator(seed);
        std::u16string text;
        while (text.size() < 2500) {
            text.append(generator() % 40, u'q');
            const char16_t odd[] = {0xD83C, 0xDFB9, 0xE9, 0x4E00, 0xDC00, 0xD800};
            text.push_back(odd[generator() % std::size(odd)]);
        }
        // A pair astride the chunk boundary.
        text[1023] = 0xD83C;
        text[1024] = 0xDFB9;
        const std::string expected = byCharacter(text.data(), static_cast<int>(text.size()));
        std::string got(3 * text.size(), '\0');
        got.resize(MEncodeUTF8To(text.data(), static_cast<int>(text.size()),
                                 reinterpret_cast<uint8_t*>(got.data())));
        EXPECT_EQ(got, expected) << "seed " << seed;
        std::string chunked;
        MEncodeUTF8Chunks(text.data(), static_cast<int>(text.size()),
                          [&](const uint8_t* bytes, std::size_t count) {
                              chunked.append(reinterpret_cast<const char*>(bytes), count);
                          });
        EXPECT_EQ(chunked, expected) << "seed " << seed;
    }
    // Eight-bit text: Latin-1 characters among ASCII runs.
    const std::string latin = std::string(37, 'a') + "\xE9" + std::string(16, 'b') + "\xFF";
    std::string got(3 * latin.size(), '\0');
    got.resize(
        MEncodeUTF8To(latin.data(), static_cast<int>(latin.size()), reinterpret_cast<uint8_t*>(got.data())));
    EXPECT_EQ(got, byCharacter(latin.data(), static_cast<int>(latin.size())));
    EXPECT_EQ(got, std::string(37, 'a') + "\xC3\xA9" + std::string(16, 'b') + "\xC3\xBF");
}

} // namespace
