/*
 * Checks a value type that holds numbers, texts or bytes, through its saved byte form, its
 * conversions, its ordering and its handling of compressed data. Small helpers build a value in
 * one expression, save it, load it back and extract its bytes, so that most tests are tables of
 * values with expected results. Python's struct module serves as an independent reference for the
 * byte form. The last test builds the same text in several ways and demands the same behaviour
 * from them.
 */
#include "io/MVariant.h"

#include "io/MZLibStream.h"
#include "kernel/MStreamWriter.h"
#include "tests/io/TestCompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Runs the setter on a new variant and returns the result, which lets a table row hold a finished
// value as one expression.
MVariant Make(const std::function<void(MVariant&)>& set)
{
    MVariant variant;
    set(variant);
    return variant;
}

std::string Saved(const MVariant& variant)
{
    return Written([&](MStreamWriter& writer) { variant.Save(writer); });
}

// Copies the bytes into a buffer of exactly their size, so a read past the value's end is out of
// range. When end is given, it receives the position Load returns, which is the offset just behind
// the value.
MVariant Loaded(const std::string& bytes, long long* end = nullptr)
{
    MBuffer buffer;
    buffer.Allocate(static_cast<long long>(bytes.size()));
    std::memcpy(buffer.data, bytes.data(), bytes.size());
    MVariant variant;
    const long long position = variant.Load(buffer, 0);
    if (end != nullptr)
        *end = position;
    return variant;
}

TEST(MVariant, ByteFormsEqualWhatPythonsStructPacks)
{
    // The python column is an expression that yields the expected bytes, and typeRead is the type
    // after loading. The two can differ from what was set, because an integer is saved in the
    // smallest width that holds it: SetInt64(5) is written with the tag 1 and comes back as Int8,
    // while -129 is one below the 8-bit range and needs 16 bits. An empty variant is written as an
    // empty text.
    const struct
    {
        MVariant variant;
        const char* python;
        MVariant::Type typeRead;
    } cases[] = {
        {Make([](MVariant& v) { v.SetInt64(5); }), "b'1' + pack('<b', 5)", MVariant::Int8},
        {Make([](MVariant& v) { v.SetInt64(-129); }), "b'2' + pack('<h', -129)", MVariant::Int16},
        {Make([](MVariant& v) { v.SetInt32(70000); }), "b'4' + pack('<i', 70000)", MVariant::Int32},
        {Make([](MVariant& v) { v.SetInt64(2147483648LL); }), "b'8' + pack('<q', 2147483648)",
         MVariant::Int64},
        {Make([](MVariant& v) { v.SetInt64(std::numeric_limits<int64_t>::min()); }),
         "b'8' + pack('<q', -2**63)", MVariant::Int64},
        {Make([](MVariant& v) { v.SetInt8(-128); }), "b'1' + pack('<b', -128)", MVariant::Int8},
        {Make([](MVariant& v) { v.SetFloat(1.5f); }), "b'f' + pack('<f', 1.5)", MVariant::Float},
        {Make([](MVariant& v) { v.SetDouble(0.1); }), "b'd' + pack('<d', 0.1)", MVariant::Double},
        {Make([](MVariant& v) { v.SetString("abc"); }), "b's' + b'abc\\0'", MVariant::Text},
        {Make([](MVariant& v) { v.SetString(MStringT<60>::CreateUTF16(u"\u00E9")); }), "b's\\xe9\\0'",
         MVariant::Text},
        {Make([](MVariant& v) { v.SetString(MStringT<60>::CreateUTF16(u"\u20AC")); }),
         "b'u' + pack('<i', 3) + '\\u20ac'.encode()", MVariant::Text},
        {MVariant(), "b's\\0'", MVariant::Text},
        {Make([](MVariant& v) { v.SetBuffer("\0\1\2", 3, 0); }), "b'b' + pack('<i', 3) + bytes([0, 1, 2])",
         MVariant::Bytes},
    };
    // One script prints one line of hex for each case, so Python is started once and the whole
    // output is compared at a time.
    std::string script = "from struct import pack\n";
    std::string expected;
    for (const auto& c : cases) {
        script += std::string("print((") + c.python + ").hex())\n";
        expected += Hex(Saved(c.variant)) + "\n";
    }
    EXPECT_EQ(RunPython(script, "", "variant"), expected);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.python);
        const std::string bytes = Saved(c.variant);
        long long end = 0;
        // The extra bytes behind the value show that Load stops at the value's own end and does
        // not take what follows.
        const MVariant read = Loaded(bytes + "tail", &end);
        EXPECT_EQ(end, static_cast<long long>(bytes.size()));
        EXPECT_EQ(read.GetType(), c.typeRead);
        EXPECT_EQ(read.Compare(c.variant), 0);
        EXPECT_EQ(Saved(read), bytes);
    }
}

TEST(MVariant, HostileByteFormsRaiseTheirErrors)
{
    using namespace std::string_literals;
    // Several rows announce more bytes than follow: the u row with size 3 has 2 bytes, and the z
    // row with size 5 has 3. Others carry a size of -1 or one near the integer limits, which must
    // be refused before it is used in an addition or an allocation. The s suffix on the literals
    // keeps their embedded zero bytes, which would otherwise end the string early.
    const struct
    {
        std::string bytes;
        const char16_t* message;
    } cases[] = {
        {"", u"Data range not available."},
        {"!", u"Unknown variant type."},
        {"q\1\2", u"Unknown variant type."},
        {"4\1\2", u"Data range not available."},
        {"d\1\2\3\4\5\6\7", u"Data range not available."},
        {"sabc", u"Not a terminated string for GetStringLength."},
        {"s", u"Invalid buffer GetStringLength call."},
        {"u\3\0\0\0ab"s, u"Data range not available."},
        {"u\xff\xff\xff\xff"s, u"Data range not available."},
        {"b\xff\xff\xff\x7f"s, u"Data range not available."},
        {"B\0\0\0\0\0\0\0\x80"s, u"Data range not available."},
        {"X\xff\xff\xff\xff\xff\xff\xff\x7f"s, u"Data range not available."},
        {"z\5\0\0\0abc"s, u"Data range not available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        EXPECT_TRUE(ThrowsMException([&] { Loaded(c.bytes); }, c.message, 0));
    }
}

TEST(MVariant, ConvertsBetweenKinds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The narrower results follow from the 64-bit one: 3e9 less 2^32 is -1294967296, and its low
    // 16 bits are 24064. A saturated 1e30 has all low bits set and so gives -1, while -1e30 gives
    // 0. Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. For int8, the float,
    // double and Int32 rows give 1 or 0 for nonzero or zero, but the text 300 keeps its low byte,
    // 300 - 256 = 44.
    const struct
    {
        MVariant variant;
        int64_t int64;
        int32_t int32;
        int16_t int16;
        int8_t int8;
        const char* text;
    } cases[] = {
        // A float goes to 64 bits in 64 bits, saturating (3e9 once came out as -1294967296).
        {Make([](MVariant& v) { v.SetDouble(3e9); }), 3000000000LL, -1294967296, 24064, 1, "3000000000"},
        {Make([](MVariant& v) { v.SetDouble(1e30); }), std::numeric_limits<int64_t>::max(), -1, -1, 1,
         "1e+30"},
        {Make([](MVariant& v) { v.SetDouble(-1e30); }), std::numeric_limits<int64_t>::min(), 0, 0, 1,
         "-1e+30"},
        {Make([&](MVariant& v) { v.SetDouble(nan); }), 0, 0, 0, 0, nullptr},
        {Make([](MVariant& v) { v.SetDouble(2.5); }), 2, 2, 2, 1, "2.5"},
        {Make([](MVariant& v) { v.SetFloat(3.5f); }), 4, 4, 4, 1, "3.500000"},
        {Make([](MVariant& v) { v.SetFloat(-2.5f); }), -2, -2, -2, 1, "-2.500000"},
        {Make([](MVariant& v) { v.SetDouble(1e-11); }), 0, 0, 0, 0, "1e-11"},
        {Make([](MVariant& v) { v.SetInt32(70000); }), 70000, 70000, 4464, 1, "70000"},
        {Make([](MVariant& v) { v.SetInt8(-3); }), -3, -3, -3, -3, "-3"},
        {Make([](MVariant& v) { v.SetString("-12abc"); }), -12, -12, -12, -12, "-12abc"},
        {Make([](MVariant& v) { v.SetString("300"); }), 300, 300, 300, 44, "300"},
        {Make([](MVariant& v) { v.SetString(" 5"); }), 0, 0, 0, 0, " 5"},
        {Make([](MVariant& v) { v.SetString("+5"); }), 0, 0, 0, 0, "+5"},
        {Make([](MVariant& v) { v.SetBuffer("\0\1\2", 3, 0); }), 0, 0, 0, 0, "$AAEC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.variant.GetString()));
        EXPECT_EQ(c.variant.GetInt64(), c.int64);
        EXPECT_EQ(c.variant.GetInt32(), c.int32);
        EXPECT_EQ(c.variant.GetInt16(), c.int16);
        EXPECT_EQ(c.variant.GetInt8(), c.int8);
        // The row for NaN has no expected text, so only its numbers are checked.
        if (c.text != nullptr) {
            EXPECT_EQ(ToUTF8(c.variant.GetString()), c.text);
        }
    }
    EXPECT_EQ(ToUTF8(MVariant(MVector2DT<int>{-3, 40}).GetString()), "-3,40");
    // A comma is taken as the decimal separator, and reading stops at the first character that
    // does not belong to the number.
    EXPECT_DOUBLE_EQ(Make([](MVariant& v) { v.SetString("2,5x"); }).GetDouble(), 2.5);
}

TEST(MVariant, StringsTakeTheTextForm)
{
    MVariant number;
    number.SetInt32(-42);
    const MStringT<60> made(number);
    EXPECT_EQ(made.GetSTDString(), "-42");
    MStringT<4> small("old");
    // The assignment replaces the old text, and the three characters of the number fit the room
    // inside.
    small = number;
    EXPECT_EQ(small.GetSTDString(), "-42");
    MVariant bytes;
    bytes.SetBuffer("\x01\x02\x03", 3, 0);
    MStringT<60> text;
    text = bytes;
    EXPECT_EQ(text.GetSTDString(), "$AQID");
    small = bytes; // longer than the room inside: shared
    EXPECT_EQ(small.GetSTDString(), "$AQID");
}

TEST(MVariant, ComparesWithinKindsAndAcross)
{
    // Two doubles that differ by 1e-12 count as equal, a text equals the number it spells, and
    // texts differ by case. For bytes the first difference decides, so abd is above abc, and a
    // buffer that is the start of another is below it.
    const struct
    {
        MVariant left;
        MVariant right;
        int sign;
    } cases[] = {
        {Make([](MVariant& v) { v.SetInt8(1); }), Make([](MVariant& v) { v.SetInt64(1); }), 0},
        {Make([](MVariant& v) { v.SetDouble(1.0); }), Make([](MVariant& v) { v.SetDouble(1.0 + 1e-12); }), 0},
        {Make([](MVariant& v) { v.SetDouble(1.0); }), Make([](MVariant& v) { v.SetInt32(2); }), -1},
        {Make([](MVariant& v) { v.SetString("b"); }), Make([](MVariant& v) { v.SetString("a"); }), 1},
        {Make([](MVariant& v) { v.SetString("a"); }), Make([](MVariant& v) { v.SetString("A"); }), 1},
        {Make([](MVariant& v) { v.SetString("5"); }), Make([](MVariant& v) { v.SetInt32(5); }), 0},
        {Make([](MVariant& v) { v.SetBuffer("ab", 2, 0); }),
         Make([](MVariant& v) { v.SetBuffer("abc", 3, 0); }), -1},
        {Make([](MVariant& v) { v.SetBuffer("abd", 3, 0); }),
         Make([](MVariant& v) { v.SetBuffer("abc", 3, 0); }), 1},
    };
    for (const auto& c : cases) {
        const int result = c.left.Compare(c.right);
        // Compare promises no particular magnitude here, so the result is reduced to -1, 0 or 1
        // before it is checked.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << ToUTF8(c.left.GetString()) << " | " << ToUTF8(c.right.GetString());
    }
}

// Returns the bytes GetBuffer writes and checks that its return value equals the count written.
// The default for maxBytes stands for no limit from the caller.
std::string BufferOf(const MVariant& variant, char tryZlib, char detect, long long maxBytes = LLONG_MAX)
{
    MMemoryStream out;
    const long long count = variant.GetBuffer(out, tryZlib, detect, maxBytes);
    EXPECT_EQ(count, out.GetSize());
    return Contents(out);
}

std::string Zlib(const std::string& data)
{
    return CompressWith<MZLibStream>(data, 100);
}

// Stores the bytes uncompressed, takes their text form and puts that into a second variant. The
// result is of type Text, so GetBuffer has to decode it instead of handing out a stored block.
MVariant TextOf(const std::string& bytes)
{
    MVariant holder;
    holder.SetBuffer(bytes.data(), static_cast<long long>(bytes.size()), 0);
    MVariant text;
    text.SetString(holder.GetString()); // "$" and Base64
    return text;
}

TEST(MVariant, StoresAndGivesBackBytes)
{
    // This input is the repetitive text of 157930 bytes, which compresses far below a tenth and is
    // still longer than the limit of 100000 used below.
    const std::string data = CompressionInputs()[2];
    MVariant compressed;
    compressed.SetBuffer(data.data(), static_cast<long long>(data.size()), 1);
    EXPECT_EQ(compressed.GetBufferCodec(), MVariant::Zstd);
    EXPECT_LT(compressed.GetStoredBuffer()->size, static_cast<long long>(data.size()) / 10);
    EXPECT_EQ(BufferOf(compressed, 0, 1), data);
    // A limit below the full size cuts the output short without an error.
    EXPECT_EQ(BufferOf(compressed, 0, 1, 100000), data.substr(0, 100000));
    EXPECT_EQ(BufferOf(Loaded(Saved(compressed)), 0, 1), data);

    const std::string zlib = Zlib(data);
    const uint32_t size = static_cast<uint32_t>(zlib.size());
    // The size goes in front of the data with its low byte first, so a size of 0x0102 is written
    // as 02 01 00 00.
    const char sizeBytes[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
    const MVariant stored = Loaded("z" + std::string(sizeBytes, 4) + zlib);
    EXPECT_EQ(stored.GetBufferCodec(), MVariant::Zlib);
    EXPECT_EQ(BufferOf(stored, 0, 1), data);

    MVariant empty;
    // A size of zero gives an empty text even though compression is asked for, so no Bytes value
    // without content arises.
    empty.SetBuffer("abc", 0, 1);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetType(), MVariant::Text);

    MVariant number;
    number.SetInt32(1);
    EXPECT_TRUE(ThrowsMException([&] { BufferOf(number, 0, 1); }, u"Not a buffer variant.", 0));
}

TEST(MVariant, DecodesTextsAndInflatesThemWhenTheyAreZlib)
{
    const MVariant raw = TextOf(std::string("\0\1\2", 3));
    EXPECT_EQ(ToUTF8(raw.GetString()), "$AAEC");
    EXPECT_EQ(BufferOf(raw, 0, 1), std::string("\0\1\2", 3));
    EXPECT_EQ(BufferOf(raw, 1, 1), std::string("\0\1\2", 3)); // not zlib: the decoded bytes

    MVariant hexa;
    // A text without the leading $ is decoded as pairs of hex digits, here into three bytes.
    hexa.SetString("00ff10");
    EXPECT_EQ(BufferOf(hexa, 0, 1), std::string("\0\xff\x10", 3));

    const std::string data = CompressionInputs()[2];
    EXPECT_EQ(BufferOf(TextOf(Zlib(data)), 1, 1), data);
    EXPECT_EQ(BufferOf(TextOf(Zlib(data)), 1, 1, 10), data.substr(0, 10));
}

TEST(MVariant, AZstdValueWrittenAsTextReadsBackWhole)
{
    // Compressed for the byte form, then written as XML text ("$" and Base64 of the zstd frame).
    const std::string data = CompressionInputs()[2];
    MVariant compressed;
    compressed.SetBuffer(data.data(), static_cast<long long>(data.size()), 1);
    MVariant text;
    // The text form holds the compressed frame itself, not the original data, so the reader has to
    // recognise zstd after decoding the Base64.
    text.SetString(compressed.GetString());
    EXPECT_EQ(BufferOf(text, 1, 1), data);
    EXPECT_EQ(BufferOf(text, 1, 1, 10), data.substr(0, 10));
    // A cut frame is not zstd either: the decoded bytes come back as they are.
    const MVariant cut = TextOf(std::string("\x28\xB5\x2F\xFD\x01", 5));
    // The first four bytes are the zstd magic number, so the data looks like a frame at first and
    // fails only when it is decompressed.
    EXPECT_EQ(BufferOf(cut, 1, 1), std::string("\x28\xB5\x2F\xFD\x01", 5));
}

TEST(MVariant, RefusesATextThatInflatesBeyondTheLimit)
{
    // About 300 KB of "$" text that would inflate to 300 MiB.
    MMemoryStream memory;
    {
        MZLibStream compressor;
        compressor.Reset(&memory, 1, 100);
        const std::string zeros(1 << 20, '\0');
        // 300 writes of 1 MiB make 300 MiB, which is above the limit of 268435456 bytes, or 256
        // MiB. The zeros are compressed as they are written, so the test never holds the full size
        // in memory.
        for (int i = 0; i < 300; ++i)
            compressor.Write(zeros.data(), static_cast<long long>(zeros.size()));
        compressor.Finalize();
    }
    const MVariant bomb = TextOf(Contents(memory));
    EXPECT_LT(bomb.GetString().GetLength(), 1 << 20);
    EXPECT_TRUE(ThrowsMException([&] { BufferOf(bomb, 1, 1); },
                                 u"The value inflates to more than 268435456 bytes.", 0));
    // With a limit of 1000 bytes the inflating stops long before the large limit is reached, so
    // the same text gives its first bytes and no error.
    EXPECT_EQ(BufferOf(bomb, 1, 1, 1000), std::string(1000, '\0'));
}

} // namespace

// Texts are held 8-bit inside the value up to 14 characters, in a block beyond, and 16-bit or
// as UTF-8 once a character is above U+00FF: every way of building one must read back, save,
// order and give numbers alike.
TEST(MVariant, TextsReadSaveAndOrderAlikeWhicheverWayTheyAreHeld)
{
    const std::u16string texts[] = {
        u"",
        u"abcdefghijklmn",  // 14: the most held inside
        u"abcdefghijklmno", // 15: the first in a block
        u"caf\u00E9 cr\u00E8me br\u00FBl\u00E9e",
        u"\u20AC 12",                         // short, above U+00FF
        std::u16string(70, u'x') + u"\u0416", // long, above U+00FF (a shared block)
        std::u16string(300, u'\u00FF'),
        u"abcdefghijklm\u20AC",      // 14 characters above U+00FF (16 bytes of UTF-8)
        u"abcdefghijklmn\u20AC",     // 15
        u"12 abcdefghijk\U0001F3B5", // a pair of surrogates ends a text of 15
        u"-7\u0416\U0001F3B5\u00E9\u4E2D",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(std::string(text.begin(), text.end()).substr(0, 20));
        const MStringT<60> expected = MStringT<60>::CreateUTF16(text.c_str(), static_cast<int>(text.size()));
        const bool narrow = std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
        std::vector<MVariant> ways;
        ways.push_back(Make([&](MVariant& v) { v.SetString(expected); }));
        // Piece by piece, crossing from inside to a block (and to 16 bits) on the way.
        ways.push_back(Make([&](MVariant& v) {
            // The value starts as a number to show that appending drops it: the text has to begin
            // empty and not with 1.
            v.SetInt32(1);
            v.AppendString("");
            // Steps of three also split the surrogate pair of the text that ends in one: its
            // halves are units 14 and 15, so they arrive in separate pieces and must join again.
            for (std::size_t at = 0; at < text.size(); at += 3)
                v.AppendString(expected.GetSubString(static_cast<int>(at), 3));
        }));
        if (!narrow) {
            // Kept as the UTF-8 read, alone and grown by both kinds of appending.
            const std::string utf8 = ToUTF8(expected);
            ways.push_back(Make([&](MVariant& v) {
                // The call takes the byte count and then the length in UTF-16 units: the euro sign
                // followed by " 12" has 6 bytes and a length of 4.
                v.SetTextUTF8(utf8.data(), static_cast<int>(utf8.size()), static_cast<int>(text.size()));
            }));
            const MStringT<60> first = expected.GetSubString(0, static_cast<int>(text.size()) - 1);
            const std::string firstUTF8 = ToUTF8(first);
            // Cutting the last unit off a pair would leave half a character, which has no UTF-8
            // form. The part that remains must also still hold a character above U+00FF, which
            // rules out the text of 13 letters and a euro sign.
            const bool pairLast = text.back() >= 0xDC00 && text.back() <= 0xDFFF;
            if (!pairLast && std::any_of(text.begin(), text.end() - 1, [](char16_t c) { return c > 0xFF; })) {
                ways.push_back(Make([&](MVariant& v) {
                    v.SetTextUTF8(firstUTF8.data(), static_cast<int>(firstUTF8.size()), first.GetLength());
                    v.AppendString(expected.GetSubString(first.GetLength(), 1));
                }));
            }
            // When the first character is narrow, the wide one must be in the rest, so the value
            // is first held as UTF-8, then replaced by a single narrow character and then widened
            // again.
            if (MCharCode(expected[0]) <= 0xFF) {
                const std::string rest = ToUTF8(expected.GetSubString(1, INT_MAX));
                ways.push_back(Make([&](MVariant& v) {
                    v.SetTextUTF8(rest.data(), static_cast<int>(rest.size()),
                                  static_cast<int>(text.size()) - 1);
                    v.SetString(expected.GetSubString(0, 1)); // the block given back
                    v.AppendString(expected.GetSubString(1, INT_MAX));
                }));
            }
        }
        if (narrow) {
            const std::string bytes(text.begin(), text.end());
            ways.push_back(
                Make([&](MVariant& v) { v.SetText8(bytes.data(), static_cast<int>(bytes.size())); }));
            // For the empty text the loop does not run, so an untouched variant has to behave like
            // an empty text too.
            ways.push_back(Make([&](MVariant& v) {
                for (char c : bytes)
                    v.AppendText8(&c, 1);
            }));
        }
        // A narrow text is saved as s, one byte per character and a zero byte. Any other is saved
        // as u, a 32-bit size and UTF-8. The form must depend on the characters alone and not on
        // how the value was built.
        const std::string saved = narrow ? "s" + std::string(text.begin(), text.end()) + std::string(1, '\0')
                                         : Written([&](MStreamWriter& writer) {
                                               writer.WriteByte('u');
                                               expected.SaveWithSize<int32_t>(writer);
                                           });
        for (const MVariant& way : ways) {
            const MVariant copy(way); // copies hold their own text
            for (const MVariant* v : {&way, &copy}) {
                EXPECT_EQ(v->GetType(), MVariant::Text);
                EXPECT_EQ(ToUTF8(v->GetString()), ToUTF8(expected));
                EXPECT_EQ(v->GetString().GetLength(), expected.GetLength());
                // The first way serves as the reference for numbers, since not every text here
                // spells one.
                EXPECT_EQ(v->GetInt64(), ways.front().GetInt64());
                EXPECT_EQ(v->GetDouble(), ways.front().GetDouble());
                EXPECT_EQ(v->IsEmpty(), text.empty());
                EXPECT_EQ(Saved(*v), saved);
                EXPECT_EQ(v->Compare(ways.front()), 0);
                EXPECT_EQ(ToUTF8(Loaded(saved).GetString()), ToUTF8(expected));
            }
        }
    }
    // Order by character code, as the strings order themselves.
    MVariant small, large;
    small.SetText8("abcdefghijklmnop\xE9", 17);
    large.SetString(MStringT<60>::CreateUTF16(u"abcdefghijklmnop\u20AC"));
    EXPECT_LT(small.Compare(large), 0);
    EXPECT_GT(large.Compare(small), 0);
    EXPECT_EQ(MStringT<60>::CompareStringsCS(small.GetString(), 0, large.GetString(), 0, INT_MAX) < 0, true);
    MVariant read;
    // The same 17 characters as UTF-8 take 16 + 3 = 19 bytes. Comparing raw bytes would give the
    // wrong order, because the 8-bit text has E9 where this one has E2, although U+00E9 is below
    // U+20AC.
    read.SetTextUTF8("abcdefghijklmnop\xE2\x82\xAC", 19, 17);
    EXPECT_LT(small.Compare(read), 0);
    EXPECT_GT(read.Compare(small), 0);
    EXPECT_EQ(read.Compare(large), 0);
    read.SetTextUTF8("\xE2\x82\xAC", 3, 1);
    EXPECT_GT(read.Compare(large), 0);
    EXPECT_LT(large.Compare(read), 0);
}
