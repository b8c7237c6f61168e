#include "xml/detail/ByteScan.h"

#include "xml/detail/Utf8Names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

/// The clean prefix as one character at a time reads it.
std::size_t CleanPrefixOneByOne(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        if (bytes[i] == 0 || bytes[i] == '\r')
            return i;
        if (text.compare(i, 3, "\xEF\xBB\xBF") == 0)
            return i;
        const std::size_t length = Utf8Names::SequenceLength(bytes + i, text.size() - i);
        if (length == 0)
            return i;
        i += length;
    }
    return text.size();
}

/// The clean length as this processor checks it, also checked without the wide blocks (as on
/// processors without AVX2), which must agree.
std::size_t CleanLength(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t length = ByteScan::CleanUTF8Length(bytes, text.size());
    EXPECT_EQ(ByteScan::CleanUTF8Length(bytes, text.size(), false), length);
    return length;
}

// Blocks of 16 bytes (32 where the processor has them) are checked at once, so every fragment
// is tried at every offset around the ends of the first blocks, and long random mixes cross
// many of them.
TEST(ByteScanTest, CleanUTF8LengthAgreesWithCheckingEachCharacter)
{
    const std::vector<std::string> fragments = {
        "a", "<x>", " ", "\n", "\xC3\xA9", "\xD8\xB9", "\xE2\x82\xAC", "\xE4\xB8\xAD", "\xF0\x9F\x8E\xB5",
        "\xEE\x80\x80", "\xEF\xBC\xA1", "\xE0\xA4\x95", "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF",
        // Not clean: CR, zero, U+FEFF, stray and cut sequences, overlong forms, surrogates, beyond U+10FFFF.
        std::string("\r"), std::string(1, '\0'), "\xEF\xBB\xBF", "\x80", "\xBF", "\xC3", "\xE2\x82",
        "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80", "\xFF", "\xC3\x28", "\xE2\x28\xA1"};
    const std::size_t firstUnclean = 14;
    for (std::size_t f = 0; f < fragments.size(); ++f) {
        for (std::size_t offset = 0; offset < 72; ++offset) {
            for (const char* filler : {"a", "\xC3\xA9", "\xE4\xB8\xAD"}) {
                std::string text;
                while (text.size() < offset)
                    text += filler;
                text.append(fragments[f]);
                text.append(20, 'z');
                SCOPED_TRACE(testing::Message() << "fragment " << f << " after " << text.size() << " bytes");
                ASSERT_EQ(CleanLength(text), CleanPrefixOneByOne(text));
                if (f >= firstUnclean) {
                    EXPECT_LT(CleanLength(text), text.size());
                }
            }
        }
    }

    std::mt19937 random(7);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int pieces = static_cast<int>(random() % 40);
        for (int p = 0; p < pieces; ++p) {
            // Mostly clean pieces, so the unclean one lands anywhere in a long text.
            const std::size_t pick =
                random() % 8 == 0 ? random() % fragments.size() : random() % firstUnclean;
            text += fragments[pick];
        }
        // A cut at any byte, too.
        if (!text.empty() && random() % 4 == 0)
            text.resize(random() % text.size());
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_EQ(CleanLength(text), CleanPrefixOneByOne(text));
        // Counted as the decoder reads them: 16-bit characters of a clean text, none otherwise.
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        int units = -1;
        const bool counted = ByteScan::CountUTF16(bytes, text.size(), units);
        ASSERT_EQ(counted, CleanPrefixOneByOne(text) == text.size());
        if (counted) {
            MStringT<60> decoded;
            ByteScan::AppendText(decoded, bytes, text.size());
            ASSERT_EQ(units, decoded.GetLength());
            bool wide = false;
            ASSERT_EQ(ByteScan::CountCleanUTF16(bytes, text.size(), wide), static_cast<std::size_t>(units));
            bool above = false;
            for (int i = 0; i < decoded.GetLength(); ++i)
                above = above || MCharCode(decoded[i]) > 0xFF;
            ASSERT_EQ(wide, above);
        }
    }
}

TEST(ByteScanTest, EveryLeadAndFollowerIsJudgedAsOneCharacterAtATime)
{
    // Every pair of bytes, then a third and fourth byte from the edges of the continuation
    // ranges, inside a block and across the end of the first ones.
    const uint8_t kFollowers[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBB, 0xBF, 0xC3};
    for (const std::size_t offset : {std::size_t(5), std::size_t(30), std::size_t(31), std::size_t(62)}) {
        std::string text(offset + 40, 'a');
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                for (const uint8_t third : kFollowers) {
                    text[offset] = static_cast<char>(first);
                    text[offset + 1] = static_cast<char>(second);
                    text[offset + 2] = static_cast<char>(third);
                    text[offset + 3] = static_cast<char>(third == 0xBB ? 0xBF : 0x80);
                    ASSERT_EQ(CleanLength(text), CleanPrefixOneByOne(text))
                        << "bytes " << first << " " << second << " " << int(third) << " at " << offset;
                }
            }
        }
    }
}

TEST(ByteScanTest, RealMultilingualFileIsCleanThroughout)
{
    // Python reads this file as strict UTF-8 without carriage returns or byte-order marks.
    std::ifstream file("/usr/share/mime/packages/freedesktop.org.xml", std::ios::binary);
    if (!file)
        GTEST_SKIP() << "the MIME database is missing";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(CleanLength(text), text.size());
    EXPECT_EQ(CleanPrefixOneByOne(text), text.size());
    // A stray byte dropped in the middle of its multilingual part is found where it stands.
    const std::size_t middle = text.find("xml:lang=\"zh_CN\"", text.size() / 2);
    ASSERT_NE(middle, std::string::npos);
    const std::string broken =
        text.substr(0, middle + 24) + '\xA9' + text.substr(middle + 24); // after a Chinese character
    EXPECT_EQ(CleanLength(broken), middle + 24);
}

} // namespace
