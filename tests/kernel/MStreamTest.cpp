#include "kernel/MStream.h"

#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string ReadAll(MStream& stream)
{
    std::string bytes;
    char piece[100];
    for (long long n; (n = stream.Read(piece, sizeof piece)) > 0;)
        bytes.append(piece, static_cast<size_t>(n));
    return bytes;
}

TEST(MStream, UnservedOperationsRaiseNamedServiceErrors)
{
    MStream stream;
    char byte = 0;
    struct Case
    {
        std::function<void()> call;
        const char16_t* message;
    };
    const Case cases[] = {
        {[&] { stream.GetStream(); }, u"Service \"return substream\" is not implemented."},
        {[&] { stream.Write(&byte, 1); }, u"Service \"write to stream\" is not implemented."},
        {[&] { stream.Read(&byte, 1); }, u"Service \"read from stream\" is not implemented."},
        {[&] { stream.GetPosition(); }, u"Service \"get stream position\" is not implemented."},
        {[&] { stream.Flush(); }, u"Service \"flush stream\" is not implemented."},
        {[&] { stream.Eof(); }, u"Service \"end of stream test\" is not implemented."},
        {[&] { stream.Truncate(); }, u"Service \"truncate stream\" is not implemented."},
        {[&] { stream.GetSize(); }, u"Service \"stream size detection\" is not implemented."},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ThrowsMException(c.call, c.message, 1));
    EXPECT_TRUE(stream.IsOpen());
}

TEST(MStream, WriteSpaceWritesZerosInPiecesOfAtMost1024)
{
    RecordingStream stream;
    stream.WriteSpace(2500);
    EXPECT_EQ(stream.writes, (std::vector<long long>{1024, 1024, 452}));
    EXPECT_EQ(stream.bytes, std::string(2500, '\0'));
    stream.WriteSpace(0);
    stream.WriteSpace(-5);
    EXPECT_EQ(stream.writes.size(), 3u);
}

TEST(MStream, WritesTextAndLines)
{
    RecordingStream stream;
    stream.WriteLine("abc", 0);
    stream.WriteLine("abc", 1);
    EXPECT_EQ(stream.bytes, "abc\r\nabc\n");

    stream.bytes.clear();
    stream.WriteText("caf\xE9"); // a literal is written as its bytes
    stream.WriteText(MStringT<60>::CreateUTF16(u"caf\u00E9 \U0001F600"));
    EXPECT_EQ(stream.bytes, "caf\xE9"
                            "caf\xC3\xA9 \xF0\x9F\x98\x80");

    // Long text crosses the encoder's chunks.
    stream.bytes.clear();
    const std::u16string longText(3000, u'\u20AC');
    stream.WriteText(MStringT<60>::CreateUTF16(longText.c_str()));
    EXPECT_EQ(stream.bytes, RunTool("iconv -f UTF-16LE -t UTF-8",
                                    std::string(reinterpret_cast<const char*>(longText.data()), 6000)));
}

// The line reader of the base class, over a stream that serves only Read.
TEST(MStream, BaseLineBufferEndsAtLineFeedOrZeroAndDropsCarriageReturns)
{
    struct Step
    {
        std::string line;
        int result;
    };
    struct Case
    {
        std::string input;
        long long bufferSize;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a\r\nb\nc", 10, {{"a", 0}, {"b", 0}, {"c", 0}, {"", 2}}},
        {"x\0y\n"s, 10, {{"x", 0}, {"y", 0}, {"", 2}}},
        {"a\rb\n\n", 10, {{"ab", 0}, {"", 0}, {"", 2}}},
        {"abcdefg\n", 4, {{"abc", 1}, {"def", 1}, {"g", 0}, {"", 2}}},
        {"abc\n", 4, {{"abc", 1}, {"", 0}, {"", 2}}}, // the line end stays for the next call
        {"ab", 1, {{"", 1}}},
        {"\r", 10, {{"", 2}}},
        {"", 10, {{"", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ChunkedStream stream(c.input);
        for (const auto& step : c.steps) {
            std::vector<char> buffer(static_cast<size_t>(c.bufferSize), '#');
            EXPECT_EQ(stream.ReadLineToBuffer(buffer.data(), c.bufferSize), step.result);
            EXPECT_EQ(std::string(buffer.data()), step.line);
        }
    }
    ChunkedStream stream("abc");
    EXPECT_EQ(stream.ReadLineToBuffer(nullptr, 0), 0);
    EXPECT_TRUE(ThrowsMException([&] { stream.ReadLineToBuffer(nullptr, -1); },
                                 u"Trying to read a string of negative size.", 0));
}

TEST(MStream, ReadLineReportsTheEndOnlyWhenNothingIsLeft)
{
    ChunkedStream stream("abc");
    MStringT<60> line = "old";
    EXPECT_TRUE(stream.ReadLine(line, 0));
    EXPECT_EQ(ToU16(line), u"abc");
    EXPECT_FALSE(stream.ReadLine(line, 0));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_TRUE(
        ThrowsMException([&] { (void)stream.ReadLine(0); }, u"Could not load a line from stream.", 256));

    ChunkedStream empties("\n\r\n");
    EXPECT_TRUE(empties.ReadLine(line, 0));
    EXPECT_TRUE(empties.ReadLine(line, 0));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(empties.ReadLine(line, 0));
}

TEST(MStream, ReadLineJoinsLongLinesAndDecodesUTF8AcrossPieces)
{
    // 255 bytes fill the first piece, so the two-byte character straddles the pieces.
    const std::string head(254, 'x');
    const std::string line = head + "\xC3\xA9" + std::string(44, 'y');
    ChunkedStream stream(line + "\r\nnext");
    const MStringT<60> decoded = stream.ReadLine(1);
    EXPECT_EQ(ToU16(decoded), std::u16string(254, u'x') + u"\u00E9" + std::u16string(44, u'y'));
    EXPECT_EQ(ToU16(stream.ReadLine(0)), u"next");
    ChunkedStream latin(line);
    EXPECT_EQ(latin.ReadLine(0).GetLength(), 300); // each byte one character
}

TEST(MStream, ReadLineInUTF8ModeFollowsTheDecoderRules)
{
    struct Case
    {
        std::string input;
        std::u16string line;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "A",
         u"A"}, // byte-order mark dropped
        {"\xC3"
         "A",
         u"\u0001A"},            // broken sequence, the breaking byte read again
        {"\xC0\xAF", u"\u0001"}, // overlong "/" refused
        {"\x80"
         "A",
         u"A"},                              // stray continuation byte ignored
        {"\xF0\x9F\x98\x80", u"\U0001F600"}, // surrogate pair
        {"A\xE2\x82", u"A"},                 // cut sequence dropped
    };
    for (const auto& c : cases) {
        ChunkedStream stream(c.input);
        EXPECT_EQ(ToU16(stream.ReadLine(1)), c.line);
    }
}

TEST(MStream, BaseSeekMovesForwardByReading)
{
    const std::string bytes = RandomBytes(300, 1);
    ChunkedStream stream(bytes, 7);
    stream.Seek(100, MStream::SeekOrigin::Start);
    EXPECT_EQ(stream.GetPosition(), 100);
    stream.Seek(50, MStream::SeekOrigin::Current);
    EXPECT_EQ(stream.GetPosition(), 150);
    stream.Seek(-10, MStream::SeekOrigin::End);
    EXPECT_EQ(stream.GetPosition(), 290);
    EXPECT_TRUE(ThrowsMException([&] { stream.Seek(0, MStream::SeekOrigin::Start); },
                                 u"Service \"backward seek in a stream\" is not implemented.", 1));
    EXPECT_TRUE(ThrowsMException([&] { stream.Seek(0, static_cast<MStream::SeekOrigin>(3)); },
                                 u"Invalid seek origin.", 2));
    stream.Seek(1000, MStream::SeekOrigin::Current); // stops quietly at the end
    EXPECT_EQ(stream.GetPosition(), 300);
    stream.Seek(LLONG_MAX, MStream::SeekOrigin::End);
    EXPECT_TRUE(ThrowsMException([&] { stream.Seek(LLONG_MIN, MStream::SeekOrigin::Start); },
                                 u"Service \"backward seek in a stream\" is not implemented.", 1));
}

TEST(MStream, CopyToCopiesUpToTheCountEvenFromShortReads)
{
    const std::string bytes = RandomBytes(70000, 2);
    for (const long long perRead : {1LL << 40, 1000LL}) {
        SCOPED_TRACE(perRead);
        ChunkedStream source(bytes, perRead);
        RecordingStream target;
        EXPECT_EQ(source.CopyTo(target, 200000), 70000);
        EXPECT_EQ(target.bytes, bytes);

        ChunkedStream limited(bytes, perRead);
        RecordingStream part;
        EXPECT_EQ(limited.CopyTo(part, 65537), 65537);
        EXPECT_EQ(part.bytes, bytes.substr(0, 65537));
    }
    ChunkedStream source(bytes);
    RecordingStream target;
    EXPECT_EQ(source.CopyTo(target, 0), 0);
    EXPECT_TRUE(target.writes.empty());
}

TEST(MStream, CompareGivesTheOrderAndRewindsOnlyWhenLengthsAgree)
{
    auto makeStream = [](const std::string& bytes) { return std::make_unique<BytesStream>(bytes); };
    const std::string bytes = RandomBytes(10000, 3);
    auto a = makeStream(bytes);
    auto b = makeStream(bytes);
    EXPECT_EQ(a->Compare(*b), 0);
    EXPECT_EQ(a->GetPosition(), 0);
    EXPECT_EQ(b->GetPosition(), 0);

    std::string changed = bytes;
    changed[9000] = static_cast<char>(changed[9000] + 1);
    auto c = makeStream(changed);
    EXPECT_LT(a->Compare(*c), 0);
    EXPECT_GT(c->Compare(*a), 0);

    auto ten = makeStream(std::string(10, 'a'));
    auto twenty = makeStream(std::string(20, 'a'));
    EXPECT_EQ(ten->Compare(*twenty), -10);
    EXPECT_EQ(ten->GetPosition(), 10);
    EXPECT_EQ(twenty->GetPosition(), 20);

    // A stream that delivers in small reads still compares equal.
    BytesStream whole(bytes);
    struct RewindableChunked : ChunkedStream
    {
        using ChunkedStream::ChunkedStream;
        void Seek(long long, SeekOrigin) override {}
    } chunked(bytes, 100);
    EXPECT_EQ(whole.Compare(chunked), 0);
}

TEST(MStream, GetStringTurnsZerosIntoLineFeedsAndDropsControlCharacters)
{
    ChunkedStream stream(std::string("a\0b\tc\x01\x1F\r\n\xE9", 10), 3);
    EXPECT_EQ(ToU16(stream.GetString(0)), u"a\nb\tc\n\u00E9");
    EXPECT_TRUE(stream.GetString(0).IsEmpty());

    BytesStream memory("xyz");
    memory.Seek(3, MStream::SeekOrigin::Start);
    EXPECT_EQ(ToU16(memory.GetString(1)), u"xyz");
}

TEST(MStream, GetStringUTF8ReadsLinesThroughTheBufferedReader)
{
    // The line of 1500 characters crosses the reader's 1024-byte buffer, a character straddling it.
    const std::string longLine = std::string(1023, 'a') + "\xC3\xA9" + std::string(475, 'b');
    const std::string bytes = "\xEF\xBB\xBFone\r\ntwo\0three\n"s + longLine + "\n\x01last";
    ChunkedStream stream(bytes, 500);
    const std::u16string expected = u"one\ntwo\nthree\n" + std::u16string(1023, u'a') + u"\u00E9" +
                                    std::u16string(475, u'b') + u"\nlast\n";
    EXPECT_EQ(ToU16(stream.GetStringUTF8(0)), expected);
    EXPECT_TRUE(stream.GetStringUTF8(0).IsEmpty());
}

TEST(MStream, GivesHexadecimalAndBase64Texts)
{
    ChunkedStream hexa("\x0A\xFF");
    EXPECT_EQ(ToU16(hexa.GetHexaString(0)), u"0AFF");

    struct Case
    {
        std::string bytes;
        char dollar;
        std::u16string text;
    };
    const Case cases[] = {
        {"\xFB\xFF", 0, u"+-8="},
        {"\xFF\xFF\xFF", 0, u"----"},
        {"ABC", 0, u"QUJD"},
        {"ABC", 1, u"$QUJD"},
        {"", 1, u"$"},
    };
    for (const auto& c : cases) {
        ChunkedStream stream(c.bytes);
        EXPECT_EQ(ToU16(stream.GetBASE64String(0, c.dollar)), c.text);
    }
}

TEST(MStream, LongTextFormsAgreeWithTheTools)
{
    const std::string bytes = RandomBytes(5000, 4);
    // Reads of 100 bytes must not put "=" fill inside the Base64 text.
    ChunkedStream base64(bytes, 100);
    std::string expected = RunTool("base64 -w0", bytes);
    std::replace(expected.begin(), expected.end(), '/', '-');
    EXPECT_EQ(ToUTF8(base64.GetBASE64String(0, 0)), expected);

    ChunkedStream hexa(bytes, 100);
    EXPECT_EQ(ToUTF8(hexa.GetHexaString(0)), RunTool("basenc --base16 -w0", bytes));
}

TEST(MStream, WritesBytesFromHexadecimalText)
{
    RecordingStream stream;
    EXPECT_EQ(stream.WriteBinarizedHexaString("0aFf7"), 2); // the odd last digit is ignored
    EXPECT_EQ(stream.bytes, "\x0A\xFF");

    // 300 good pairs, then a bad character: the 300 bytes are written before the error.
    stream.bytes.clear();
    const std::string text = std::string(600, 'A') + "G0";
    EXPECT_TRUE(ThrowsMException([&] { stream.WriteBinarizedHexaString(MStringT<60>(text.c_str())); },
                                 u"Invalid character to be converted to a number.", 0));
    EXPECT_EQ(stream.bytes, std::string(300, '\xAA'));
}

TEST(MStream, WritesBytesFromBase64OrDetectedText)
{
    struct Case
    {
        MStringT<60> text;
        char detect;
        std::string bytes;
    };
    const Case cases[] = {
        {"$QUJD", 1, "ABC"}, {"414243", 1, "ABC"},   {"QUI", 0, "AB"},
        {"QUI=", 0, "AB"},   {"QUJD\r\n", 0, "ABC"}, {"QUI\r", 0, ""},
        {"", 1, ""},         {"$", 1, ""},           {MStringT<60>::CreateUTF16(u"QUJD\u4E2DQUJD"), 0, "ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUTF8(c.text));
        RecordingStream stream;
        EXPECT_EQ(stream.WriteBinarizedBASE64String(c.text, c.detect), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(stream.bytes, c.bytes);
        EXPECT_LE(stream.writes.size(), 1u);
    }
    RecordingStream stream;
    EXPECT_TRUE(ThrowsMException([&] { stream.WriteBinarizedBASE64String("4X", 1); },
                                 u"Invalid character to be converted to a number.", 0));
}

TEST(MStream, TextFormsRoundTrip)
{
    const std::string bytes = RandomBytes(1000, 5);
    ChunkedStream source(bytes);
    const MStringT<60> base64 = source.GetBASE64String(0, 1);
    ChunkedStream again(bytes);
    const MStringT<60> hexa = again.GetHexaString(0);

    BytesStream target;
    EXPECT_EQ(target.WriteBinarizedBASE64String(base64, 1), 1000);
    EXPECT_EQ(target.WriteBinarizedBASE64String(hexa, 1), 1000);
    target.Seek(0, MStream::SeekOrigin::Start);
    EXPECT_EQ(ReadAll(target), bytes + bytes);
}

TEST(MStream, ThrowOperatorErrorReportsAShortRead)
{
    EXPECT_TRUE(ThrowsMException([] { MStream::ThrowOperatorError(); },
                                 u"Could not read the required data from stream.", 256));
}

} // namespace
