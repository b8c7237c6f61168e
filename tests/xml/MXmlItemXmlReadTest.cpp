/*
 * Feeds XML text through a stream into the loaders of MXmlItem and checks the resulting tree,
 * mostly as a compact dump of the form name[attributes](value){children}. The reader is lenient
 * about structure, so several odd inputs are expected to load, while the error table fixes exact
 * messages and codes. The later tests compare the number of live MXmlArena blocks with a baseline
 * taken before the load, because the counter is not tied to one tree.
 */
#include "xml/MXmlItem.h"

#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "tests/io/TestCompression.h"
#include "tests/xml/TestXml.h"
#include "xml/detail/Arena.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string ReadXml(const std::string& text)
{
    return DumpLoaded(text, &MXmlItem::LoadXML);
}

} // namespace

TEST(MXmlItemXmlRead, BuildsTheTreeOfTheText)
{
    struct Case
    {
        const char* text;
        const char* tree;
    };
    // Unclosed elements end with the text, closing names match without regard to case, and
    // whatever follows the root element is dropped. A repeated attribute stays in the list twice,
    // so the list is not a map. Text split by a child or a comment is joined with one blank.
    // Apostrophes do not delimit an attribute value here and remain part of it.
    constexpr Case kCases[] = {
        {"<root a=1><x/><y>t</y></root>", "root[a=1;](){x[](){}y[](t){}}"},
        {"<root a=\"1\"><x/><y>t</y></root>", "root[a=1;](){x[](){}y[](t){}}"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><c/></r>\n", "r[](){c[](){}}"},
        {"<e>  hello\n   world  </e>", "e[](hello world){}"},
        {"<a>x<b/>y</a>", "a[](x y){b[](){}}"},
        {"<a v=plain w=&amp;x/>", "a[v=plain;w=&x;](){}"},
        {"<a><![CDATA[ x < y ]]></a>", "a[](x < y){}"},
        {"<!-- <skipped/> --><!DOCTYPE r SYSTEM \"r.dtd\"><r/>", "r[](){}"},
        {"<r/>trailing <<< </x> text", "r[](){}"},
        {"<a><b>", "a[](){b[](){}}"},
        {"<R><c></C></r>", "R[](){c[](){}}"},
        {"<r a=1 a=2/>", "r[a=1;a=2;](){}"},
        {"<r>a<!-- c -->b</r>", "r[](a b){}"},
        {"\xEF\xBB\xBF<r>\r\nv\r\n</r>", "r[](v){}"},
        {"<r>caf\xC3\xA9</r>", "r[](caf\xC3\xA9){}"},
        {"<r x='1' />", "r[x='1';](){}"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadXml(c.text), c.tree);
    }
}

// The order matters: were entities decoded first, the line feed from the numeric reference would
// count as white space and collapse into a blank.
TEST(MXmlItemXmlRead, DecodesEntitiesAfterCollapsingWhiteSpace)
{
    BytesStream stream("<e>&lt;&amp;&#10;z</e>");
    MXmlItem item;
    item.LoadXML(stream);
    EXPECT_EQ(ToU16(item.GetValue().GetString()), u"<&\nz");

    // Quoted attribute values follow another rule than element text: blanks are kept and a raw
    // line break vanishes without leaving a blank, while a numeric reference still yields a line
    // feed.
    BytesStream quoted("<e a=\"  two\nwords  \" b=\"&#10;\"/>");
    item.LoadXML(quoted);
    EXPECT_EQ(ToU16(item.GetAttribute("a", "")), u"  twowords  ");
    EXPECT_EQ(ToU16(item.GetAttribute("b", "")), u"\n");
}

TEST(MXmlItemXmlRead, ReportsEachSyntaxError)
{
    struct Case
    {
        const char* text;
        const char16_t* message;
        int code;
    };
    // Code 256 goes with the messages that start with "Invalid file contents", the others carry 0.
    // The case "a b c=1" reports the blank after b, which stands where an equals sign was
    // expected. Text outside of any element is quoted only up to 32 characters, so the 40 digits
    // come back cut.
    const Case kCases[] = {
        {"<a></a x>", u"Invalid file contents. Invalid closing element syntax. 'a'", 256},
        {"<a>< \n ", u"Invalid file contents. No element name found. ' '", 256},
        {"<a/b>", u"Invalid file contents. Invalid element finishing sequence. ' '", 256},
        {"<a/=>", u"Invalid file contents. Invalid element finishing sequence. '='", 256},
        {"<a <b>", u"Invalid file contents. Special character found where attribute was expected. '<'", 256},
        {"<?xml ? x>", u"Invalid file contents. Invalid special element sequence. ' '", 256},
        {"<a b>", u"Invalid file contents. Invalid character found where attribute was expected. '>'", 256},
        {"<a b c=1>", u"Invalid file contents. Invalid character found where attribute was expected. ' '",
         256},
        {"</a>", u"Invalid file contents. Unexpected closing element, no current element exists.", 256},
        {"<a></b>", u"Invalid file contents. Invalid closing element name.", 256},
        {"hello<a/>", u"Text outside of any element. 'hello'", 0},
        {"0123456789012345678901234567890123456789<a/>",
         u"Text outside of any element. '01234567890123456789012345678901'", 0},
        {"", u"Error parsing a XML file.", 0},
        {"  \n  ", u"Error parsing a XML file.", 0},
        {"<?xml version=\"1.0\"?>", u"The XML does not contain any elements.", 0},
        {"<a b=\"open", u"Invalid file contents. No ending delimiter found.", 256},
        {"<a><!-- open", u"Invalid file contents. No ending delimiter found.", 256},
        {"<a><![CDATA[ open", u"Invalid file contents. No ending delimiter found.", 256},
        {"<!DOCTYPE open", u"Invalid file contents. No ending delimiter found.", 256},
        {"<?xml encoding=\"klingon\"?>\n<a/>", u"No codec found for encoding klingon.", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        BytesStream stream(c.text);
        // A fresh item per case keeps it nameless, which matters for the text that holds just a
        // declaration: an item with a name accepts it, as the next test shows.
        MXmlItem item;
        EXPECT_TRUE(ThrowsMException([&] { item.LoadXML(stream); }, c.message, c.code));
    }
}

TEST(MXmlItemXmlRead, KeepsTheNameOfAnItemLoadedWithoutElements)
{
    MXmlItem item("kept");
    // The attribute is there to be lost: a load without elements still clears attributes.
    item.SetAttribute("a", Text("1"));
    BytesStream stream("<?xml version=\"1.0\"?>");
    item.LoadXML(stream);
    EXPECT_EQ(Dump(item), "kept[](){}");
}

TEST(MXmlItemXmlRead, SwitchesTheCodecAfterTheDeclarationLine)
{
    // 0x8A is S with caron in windows-1250; the declaration's own line is still UTF-8.
    BytesStream stream("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r v=\"\x8A\"/>");
    MXmlItem item;
    item.LoadXML(stream);
    EXPECT_EQ(ToU16(item.GetAttribute("v", "")), u"\u0160");
}

TEST(MXmlItemXmlRead, LoadsIntoAnItemInsideATree)
{
    MXmlItem root("root");
    // The reference stays valid through the load, which renames the child from slot to x and
    // refills it in its place under root.
    MXmlItem& child = root.AddSubItem("slot");
    BytesStream stream("<x><y/></x> after");
    child.LoadXML(stream);
    EXPECT_EQ(Dump(root), "root[](){x[](){y[](){}}}");
}

TEST(MXmlItemXmlRead, LoadsCompressedAndPlainText)
{
    const std::string text = "<r><c a=\"1\">v</c></r>";
    EXPECT_EQ(DumpLoaded(text, &MXmlItem::LoadXMLCompressed), "r[](){c[a=1;](v){}}");

    EXPECT_EQ(DumpLoaded(CompressWith<MZLibStream>(text, 100), &MXmlItem::LoadXMLCompressed),
              "r[](){c[a=1;](v){}}");
}

// The declaration accepts apostrophes as delimiters, unlike an ordinary attribute, where the first
// table expects them to stay in the value.
TEST(MXmlItemXmlRead, TakesAnEncodingNameInApostrophes)
{
    BytesStream stream("<?xml version='1.0' encoding='windows-1250'?>\n<r v=\"\x8A\"/>");
    MXmlItem item;
    item.LoadXML(stream);
    EXPECT_EQ(ToU16(item.GetAttribute("v", "")), u"\u0160");
}

namespace {

/// A document large enough for a load of its own blocks: count items with two attributes and
/// a text each.
std::string LargeDocument(int count)
{
    std::string text = "<r>";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "<item id=\"" + n + "\" name=\"name number " + n + "\">text of item " + n + "</item>\n";
    }
    return text + "</r>";
}

} // namespace

TEST(MXmlItemXmlRead, ItemsOfALargeLoadOutliveTheTreeTheyAreTakenFrom)
{
    const long long before = MXmlArena::GetLiveBlockCount();
    // Declared outside the inner scope so that it outlives root; the block count taken between the
    // two destructions shows that one item is enough to hold memory.
    std::unique_ptr<MXmlItem> kept;
    {
        BytesStream stream(LargeDocument(8000));
        MXmlItem root;
        root.LoadXML(stream);
        ASSERT_EQ(root.GetChildren().GetCount(), 8000);
        EXPECT_GT(MXmlArena::GetLiveBlockCount(), before);
        MXmlItem* middle = root.GetChildren().GetFirst();
        // Starting at id 0, 4321 steps forward end at the item with id 4321, which the dump
        // further down expects.
        for (int i = 0; i < 4321; ++i)
            middle = middle->GetNext();
        kept = root.DetachChild(*middle);
        // Items and attributes made later, and freed, beside the loaded ones.
        root.GetChildren().GetFirst()->SetAttribute("extra", Text("x"));
        root.AddSubItem("added").AddSubItem("deeper");
        root.DeleteSubItems("item");
        EXPECT_EQ(root.GetChildren().GetCount(), 1);
    }
    EXPECT_EQ(Dump(*kept, false), "item[id=4321;name=name number 4321;](text of item 4321){}");
    EXPECT_GT(MXmlArena::GetLiveBlockCount(), before) << "the kept item holds its block";
    kept->AddSubItem("child").SetAttribute("a", Text("1"));
    kept->DeleteAttribute("name");
    EXPECT_EQ(Dump(*kept, false), "item[id=4321;](text of item 4321){child[a=1;](){}}");
    kept.reset();
    EXPECT_EQ(MXmlArena::GetLiveBlockCount(), before);
}

TEST(MXmlItemXmlRead, SmallLoadsTakeNoBlock)
{
    const long long before = MXmlArena::GetLiveBlockCount();
    BytesStream stream(LargeDocument(10));
    MXmlItem root;
    root.LoadXML(stream);
    // Checked while root is still alive, so the equal count means that the load of ten items holds
    // no block, not that the tree has already returned one.
    EXPECT_EQ(MXmlArena::GetLiveBlockCount(), before);
}

TEST(MXmlItemXmlReadThreads, ItemsOfOneLoadAreFreedOnOtherThreads)
{
    const long long before = MXmlArena::GetLiveBlockCount();
    const std::string document = LargeDocument(6000);
    for (int round = 0; round < 3; ++round) {
        // Neighbouring items go to different halves, 3000 to each, so two threads free items of
        // the same load at the same time.
        std::vector<std::unique_ptr<MXmlItem>> halves[2];
        std::thread loader([&] {
            BytesStream stream(document);
            MXmlItem root;
            root.LoadXML(stream);
            int i = 0;
            // Takes the first child until none is left; detaching changes the list, so a walk with
            // GetNext would start from an item that has already left it.
            while (MXmlItem* child = root.GetChildren().GetFirst())
                halves[i++ % 2].push_back(root.DetachChild(*child));
        });
        // The vectors have no lock: the loader must be finished before the other threads touch
        // them, and each of those keeps to its own half.
        loader.join();
        std::thread first([&] { halves[0].clear(); });
        std::thread second([&] {
            for (auto& item : halves[1])
                item->AddSubItem("more");
            halves[1].clear();
        });
        first.join();
        second.join();
    }
    EXPECT_EQ(MXmlArena::GetLiveBlockCount(), before);
}

// A large text read from a stream gives its past back while the tree is built; a codec switch
// far into it must still find its line, and the tree must equal that of the same bytes read in
// place from memory (whose bytes are never given back).
TEST(MXmlItemXmlRead, ALargeTextSwitchesItsCodecLateAsWhenReadInPlace)
{
    std::string bytes = "<r>\n";
    for (int i = 0; bytes.size() < (5u << 20); ++i)
        bytes += "<a n=\"Z\xC3\xBCrich " + std::to_string(i) + "\" v=\"" + std::to_string(i % 7) +
                 "\">t\xC3\xA9xt</a>\n";
    // Well-formed UTF-8 throughout, so the text is scanned in place: windows-1250 reads the
    // two bytes of U+0160 as two characters.
    bytes += "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<b v=\"\xC5\xA0\"/>\n</r>\n";

    BytesStream stream(bytes);
    MXmlItem streamed;
    streamed.LoadXML(stream);
    MMemoryStream memory;
    memory.Attach(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<long long>(bytes.size()));
    MXmlItem inPlace;
    inPlace.LoadXML(memory);

    EXPECT_EQ(Dump(streamed), Dump(inPlace));
    const MXmlItem* last = streamed.GetChildren().GetLast();
    ASSERT_NE(last, nullptr);
    // Under windows-1250 the bytes C5 and A0 read as U+0139 and U+00A0; a reader that stayed with
    // UTF-8 would give the single U+0160.
    EXPECT_EQ(ToU16(last->GetAttribute("v", "")), u"\u0139\u00A0");
    EXPECT_EQ(ToU16(streamed.GetChildren().GetFirst()->GetAttribute("n", "")), u"Z\u00FCrich 0");
}
