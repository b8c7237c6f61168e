#include "kernel/MEscapeConvertor.h"

#include "TestCommand.h"
#include "TestStrings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

/// Random texts of the six escaped characters, letters, a blank and characters beyond ASCII.
std::vector<std::u16string> RandomTexts(int count)
{
    constexpr char16_t kAlphabet[] = u"&<>'\"\nab; #\u00e9\u4e2d";
    std::mt19937 random(11);
    std::vector<std::u16string> texts;
    for (int i = 0; i < count; ++i) {
        std::u16string text(random() % (i % 5 == 0 ? 400 : 40), u' ');
        for (char16_t& c : text)
            c = kAlphabet[random() % (sizeof(kAlphabet) / sizeof(char16_t) - 1)];
        texts.push_back(text);
    }
    return texts;
}

} // namespace

TEST(MEscapeConvertor, WritesReferencesForTheSixCharacters)
{
    MEscapeConvertor convertor;
    const MStringT<60> text = FromU16(u"a<b & 'c'\n\"\u0126\u013c");
    const std::u16string expected = u"a&lt;b &amp; &apos;c&apos;&#10;&quot;\u0126\u013c";
    EXPECT_EQ(ToU16(convertor.ConvertSpecialChars(text)), expected);
    EXPECT_EQ(ToU16(MEscapeConvertor::ConvertToXML(text)), expected);
    convertor.InitializeEncoder();
    EXPECT_EQ(ToU16(convertor.ConvertSpecialChars(text)), expected);

    // Text without any of them comes back shared, not copied.
    const MStringT<60> plain = FromU16(std::u16string(100, u'x'));
    const MStringT<60> same = convertor.ConvertSpecialChars(plain);
    EXPECT_EQ(same.GetShareCount(), 2);
}

TEST(MEscapeConvertor, ReplacerAndReplacePassesAgreeAndRoundTrip)
{
    MEscapeConvertor byPasses;
    MEscapeConvertor byTable;
    byTable.InitializeEncoder();
    for (const std::u16string& text : RandomTexts(300)) {
        const MStringT<60> escaped = byTable.ConvertSpecialChars(FromU16(text));
        EXPECT_EQ(ToU16(byPasses.ConvertSpecialChars(FromU16(text))), ToU16(escaped));
        EXPECT_EQ(ToU16(byPasses.ConvertEscapeSequencies(escaped)), text);
    }
}

TEST(MEscapeConvertor, DecodesKnownReferencesOnly)
{
    struct Case
    {
        const char* text;
        const char16_t* expected;
    };
    constexpr Case kCases[] = {
        {"&amp;lt;", u"&lt;"}, // a decoded '&' never starts another reference
        {"&LT;", u"<"},        // names ignore ASCII case
        {"&AMP;", u"&"},
        {"&ltx", u"<"}, // the character after the name is dropped unread
        {"&nbsp;", u"&nbsp;"},
        {"x&amp", u"x&"}, // at the end only the remaining characters go
        {"&", u"&"},
        {"&&&gt;&", u"&&>&"},
        {"&#10;", u"\n"},
        {"&#13;", u"\r"},
        {"&#xD;", u"\r"},
        // Numeric references: decimal and hexadecimal, beyond U+FFFF as a pair; a reference
        // without its ";" or out of range stays, and "&#10" still matches as a table entry.
        {"&#1046;&#100;&#233;", u"\u0416d\u00e9"},
        {"&#x41;&#X4e2D;&#x1F600;", u"A\u4e2d\U0001F600"},
        {"&#010;&#xa;", u"\n\n"},
        {"&#0;&#xD800;&#x110000;&#99999999999;&#;&#x;", u"&#0;&#xD800;&#x110000;&#99999999999;&#;&#x;"},
        {"&#65x", u"&#65x"},
        {"&#10x", u"\n"},
        {"&apos;&quot;", u"'\""},
        {"&\xe1mp;", u"&"}, // and diacritics
        {"no references", u"no references"},
    };
    MEscapeConvertor convertor;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToU16(convertor.ConvertEscapeSequencies(c.text)), c.expected);
    }
}

TEST(MEscapeConvertor, ConvertToXMLIsUsableFromManyThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                if (ToU16(MEscapeConvertor::ConvertToXML("a&b")) != u"a&amp;b")
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

TEST(MEscapeConvertor, XMLParserReadsBackWhatConvertToXMLWrites)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not available";
    // One line per text: the original as hex UTF-8, a tab, the escaped text as UTF-8; the
    // parser reads the escaped text both as an attribute value and as element content.
    const std::string path = testing::TempDir() + "escape_texts_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream file(path, std::ios::binary);
        for (const std::u16string& text : RandomTexts(300)) {
            const std::string original = ToUTF8(FromU16(text));
            for (unsigned char byte : original) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", byte);
                file << hex;
            }
            file << '\t' << ToUTF8(MEscapeConvertor::ConvertToXML(FromU16(text))) << '\n';
        }
    }
    const std::string script = R"(
import sys, xml.dom.minidom
bad = 0
lines = open(sys.argv[1], 'rb').read().decode('utf-8').split('\n')[:-1]
for line in lines:
    original, escaped = line.split('\t')
    original = bytes.fromhex(original).decode('utf-8')
    doc = xml.dom.minidom.parseString(('<r a="' + escaped + '">' + escaped + '</r>').encode('utf-8'))
    root = doc.documentElement
    text = ''.join(node.data for node in root.childNodes)
    if root.getAttribute('a') != original or text != original:
        bad += 1
print('checked', len(lines), 'bad', bad)
)";
    const std::string scriptPath = testing::TempDir() + "escape_check_" + std::to_string(getpid()) + ".py";
    std::ofstream(scriptPath) << script;
    EXPECT_EQ(RunCommand("python3 " + scriptPath + " " + path), "checked 300 bad 0\n");
    std::remove(path.c_str());
    std::remove(scriptPath.c_str());
}
