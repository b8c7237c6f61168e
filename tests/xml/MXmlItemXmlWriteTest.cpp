/*
 * Saves small trees with SaveXML and compares the exact text, then reads some of it back. The
 * second argument of SaveXML selects compression, the third the minimal form instead of the
 * indented one. Both forms begin with the same declaration line and differ in the white space they
 * put around elements and values. The reader has to collapse that added white space again, which
 * the last test checks for both forms.
 */
#include "xml/MXmlItem.h"

#include "io/MZLibStream.h"
#include "tests/io/TestCompression.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::string Indented(const MXmlItem& item)
{
    return Saved([&](MStream& stream) { item.SaveXML(stream, 0, 0); });
}

std::string Minimal(const MXmlItem& item)
{
    return Saved([&](MStream& stream) { item.SaveXML(stream, 0, 1); });
}

} // namespace

TEST(MXmlItemXmlWrite, WritesIndentedAndMinimalForms)
{
    MXmlItem root("r");
    root.GetValue().SetString("v");
    root.AddSubItem("c");
    EXPECT_EQ(Indented(root), kDeclaration + "<r>\n\tv\n\t<c/>\n</r>\n");
    // The minimal form still has line breaks: one follows each direct child of the root, as after
    // c here and after b below, but none appears deeper.
    EXPECT_EQ(Minimal(root), kDeclaration + "<r>v<c/>\n</r>\n");

    MXmlItem deep("a");
    deep.AddSubItem("b").AddSubItem("c").AddSubItem("d").GetValue().SetString("x");
    EXPECT_EQ(Minimal(deep), kDeclaration + "<a><b><c><d>x</d></c></b>\n</a>\n");
}

TEST(MXmlItemXmlWrite, EscapesValuesAndWritesEmptyElementsShort)
{
    struct Case
    {
        const char* name;
        MVariant value;
        const char* expected;
    };
    // An empty text counts as no value and gives the short form, whereas the integer 0 is a value
    // and is written out. Line feeds become a numeric reference, since a raw one would be read
    // back as a blank.
    const Case kCases[] = {
        {"e", Text(""), "<e/>\n"},
        {"e", Int(0), "<e>\n\t0\n</e>\n"},
        {"e", Text("1 < 2 & 3"), "<e>\n\t1 &lt; 2 &amp; 3\n</e>\n"},
        {"e", Text("a\nb\"'>"), "<e>\n\ta&#10;b&quot;&apos;&gt;\n</e>\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expected);
        MXmlItem item(c.name);
        item.GetValue() = c.value;
        EXPECT_EQ(Indented(item), kDeclaration + c.expected);
    }
    MXmlItem attributes("a");
    attributes.SetAttribute("v", Text("1 < 2 & 3"));
    attributes.SetAttribute("w", Text("x\ny"));
    EXPECT_EQ(Indented(attributes), kDeclaration + "<a v=\"1 &lt; 2 &amp; 3\" w=\"x&#10;y\"/>\n");
}

TEST(MXmlItemXmlWrite, WrapsLongValuesAtTheFirstBlankAfterSixty)
{
    const std::string sixty(60, 'a');
    struct Case
    {
        std::string value;
        std::string lines;
    };
    // A line ends at the first blank found at position 60 or later, and the line break replaces
    // that blank. In the fourth case the blanks at 5 and 11 come too early; the one at 12 + 60 =
    // 72 is taken, leaving "tail and more" for the next line. A text without blanks is not cut.
    const Case kCases[] = {
        {std::string(150, 'x'), "\t" + std::string(150, 'x') + "\n"},
        {sixty + " b", "\t" + sixty + "\n\tb\n"},
        {sixty, "\t" + sixty + "\n"},
        {"short words " + sixty + " tail and more", "\tshort words " + sixty + "\n\ttail and more\n"},
        {sixty + " ", "\t" + sixty + "\n\t\n"}, // the empty last piece is a line of its own
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        MXmlItem item("e");
        item.GetValue().SetString(MStringT<60>(c.value.c_str()));
        EXPECT_EQ(Indented(item), kDeclaration + "<e>\n" + c.lines + "</e>\n");
    }
}

TEST(MXmlItemXmlWrite, IndentsAtMostThirtyTwoTabs)
{
    MXmlItem root("d");
    MXmlItem* item = &root;
    // Adds 39 levels to the root, 40 in all. The innermost element would need 39 tabs but gets 32,
    // and its value one more, 33.
    for (int depth = 1; depth < 40; ++depth)
        item = &item->AddSubItem("d");
    item->GetValue().SetString("v");
    const std::string text = Indented(root);
    EXPECT_NE(text.find(std::string(32, '\t') + "<d>\n" + std::string(33, '\t') + "v\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(34, '\t')), std::string::npos);
    EXPECT_EQ(text.find(std::string(33, '\t') + "<"), std::string::npos);
}

TEST(MXmlItemXmlWrite, CompressedFormHoldsTheMinimalForm)
{
    MXmlItem root("r");
    root.AddSubItem("c").GetValue().SetString("v");
    // The last argument asks for the indented form, yet compressed output holds the minimal one.
    const std::string compressed = Saved([&](MStream& stream) { root.SaveXML(stream, 1, 0); });
    EXPECT_EQ(static_cast<unsigned char>(compressed[0]), 0x78);
    EXPECT_EQ(DecompressWith<MZLibStream>(compressed), Minimal(root));
    EXPECT_EQ(DumpLoaded(compressed, &MXmlItem::LoadXMLCompressed), Dump(root, false));
}

TEST(MXmlItemXmlWrite, MinimalFormRefusesUnnamedItems)
{
    MXmlItem unnamed;
    RecordingStream stream;
    EXPECT_TRUE(
        ThrowsMException([&] { unnamed.SaveXML(stream, 0, 1); }, u"XML entity cannot have empty name.", 0));
    // The declaration has already reached the stream when the name is refused, so a failed save
    // leaves partial output.
    EXPECT_EQ(stream.bytes, kDeclaration);
    EXPECT_EQ(Indented(unnamed), kDeclaration + "</>\n");
}

TEST(MXmlItemXmlWrite, ValuesSurviveAReadBack)
{
    struct Case
    {
        const char16_t* written;
        const char16_t* read;      // as an element value
        const char16_t* attribute; // as an attribute value: quoted text keeps its blanks
    };
    const Case kCases[] = {
        {u"plain words", u"plain words", u"plain words"},
        {u"line\nfeed", u"line\nfeed", u"line\nfeed"},
        {u"a\r\nb", u"a\r\nb", u"a\r\nb"},
        {u"cr\rhere", u"cr\rhere", u"cr\rhere"},
        {u"tab\there", u"tab here", u"tab\there"},
        {u"  padded  ", u"padded", u"  padded  "},
        {u"<&>\"'", u"<&>\"'", u"<&>\"'"},
        {u"\u00e9\u4e2d\U0001F600", u"\u00e9\u4e2d\U0001F600", u"\u00e9\u4e2d\U0001F600"},
    };
    for (const auto& c : kCases) {
        MXmlItem item("e");
        // Long enough to wrap: the blanks the writer broke at come back as blanks.
        std::u16string longText = c.read;
        // Built from the read form, since padding or a tab in the written form would not return
        // unchanged; the 31 copies exceed 60 characters even for the shortest text.
        for (int i = 0; i < 30; ++i)
            longText += u" " + std::u16string(c.read);
        item.GetValue().SetString(MStringT<60>::CreateUTF16(c.written));
        item.SetAttribute("a", Text(MStringT<60>::CreateUTF16(c.written)));
        item.AddSubItem("long").GetValue().SetString(MStringT<60>::CreateUTF16(longText.c_str()));
        for (const char form : {0, 1}) {
            BytesStream stream;
            item.SaveXML(stream, 0, form);
            // Saving leaves the position behind the written bytes, so the load needs the rewind.
            stream.Seek(0, MStream::SeekOrigin::Start);
            MXmlItem back;
            back.LoadXML(stream);
            EXPECT_EQ(ToU16(back.GetValue().GetString()), c.read);
            EXPECT_EQ(ToU16(back.GetAttribute("a", "")), c.attribute);
            EXPECT_EQ(ToU16(back.GetSubItem("long").GetValue().GetString()), longText);
        }
    }
}
