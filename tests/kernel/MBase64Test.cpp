#include "kernel/MBase64.h"

#include "tests/kernel/TestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& bytes)
{
    std::string text((bytes.size() + 2) / 3 * 4, '?');
    const int n = MBase64::Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()), text.data());
    EXPECT_EQ(n, static_cast<int>(text.size()));
    return text;
}

// Decodes into a vector of exactly the documented room, so that the sanitizer run catches any
// write beyond it.
template <class CharT>
std::string Decode(const std::basic_string<CharT>& text)
{
    std::vector<unsigned char> out((text.size() + 3) / 4 * 3);
    const int n = MBase64::Decode(text.data(), static_cast<int>(text.size()), out.data());
    return std::string(out.begin(), out.begin() + n);
}

TEST(MBase64, EncodesWithPlusAndMinus)
{
    EXPECT_EQ(Encode("\xFB\xFF"), "+-8=");
    EXPECT_EQ(Encode("\xFF\xFF\xFF"), "----");
    EXPECT_EQ(Encode("ABC"), "QUJD");
    EXPECT_EQ(Encode("A"), "QQ==");
    EXPECT_EQ(Encode(""), "");
}

TEST(MBase64, AgreesWithTheBase64ToolWithMinusForSlash)
{
    std::vector<std::string> inputs;
    for (size_t length = 0; length <= 100; ++length)
        inputs.push_back(RandomBytes(length, static_cast<unsigned>(length)));
    for (const size_t length : {191, 192, 193, 4096, 100000})
        inputs.push_back(RandomBytes(length, static_cast<unsigned>(length)));
    std::vector<std::string> expected = RunToolOnEach("base64 -w0", inputs);
    for (auto& text : expected)
        std::replace(text.begin(), text.end(), '/', '-');
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].size());
        EXPECT_EQ(Encode(inputs[i]), expected[i]);
        EXPECT_EQ(Decode(expected[i]), inputs[i]);
    }
}

TEST(MBase64, DecodesOrStopsOnAnyText)
{
    struct Case
    {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"QUI", "AB"}, // missing fill
        {"QUI=", "AB"},
        {"QUJD\r\n", "ABC"},  // the carriage return stops decoding after a whole group
        {"QUI\r", ""},        // ... and drops an unfinished one
        {"QU\nJD", "ABC"},    // line feeds are skipped
        {"QQ==QUJD", "A"},    // "=" ends the text
        {"Q", ""},            // a lone character gives nothing
        {"QUJD/QUJD", "ABC"}, // the standard "/" is not in the alphabet
        {"QU\xC3\xA9JD", ""}, // bytes above 127 stop decoding
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(c.text), c.bytes);
    }
    EXPECT_EQ(Decode(std::u16string(u"QUJD\u0151QUJD")), "ABC"); // characters from 256 up stop it
}

TEST(MBase64, DecodesRandomTextWithinItsRoom)
{
    const std::string alphabet = std::string(MBase64::Characters) + "=\n\r$ ";
    std::mt19937 generator(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text(generator() % 40, ' ');
        for (auto& c : text)
            c = generator() % 4 == 0 ? static_cast<char>(generator())
                                     : alphabet[generator() % alphabet.size()];
        const std::string bytes = Decode(text);
        EXPECT_LE(bytes.size(), (text.size() + 3) / 4 * 3);
    }
}

} // namespace
