// The XML text checked against xmllint and Python's xml.etree.
#include "kernel/MEncoding.h"
#include "kernel/MException.h"
#include "xml/MXmlItem.h"

#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace {

// Asks the shell for xmllint: command -v ends with exit code 0 when it finds the tool, and
// whatever it prints is thrown away. Callers skip or leave out their check on false, so a machine
// without the tool reports no failure.
bool HasXmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

/// Runs of codes 32 and below made one blank, and none at either end.
std::string Normalised(const std::string& text)
{
    std::string result;
    // A blank is remembered here and written just before the next visible character, so one at the
    // end of the text has nothing to precede and drops out.
    bool blank = false;
    for (const char c : text) {
        // The cast matters for UTF-8: where char is signed, the bytes from 0x80 up are negative
        // and would count as blanks.
        if (static_cast<unsigned char>(c) <= 32) {
            // Blanks ahead of the first visible character leave the flag false. Two blanks, "a", a
            // tab, a blank and "b" give "a b".
            blank = !result.empty();
            continue;
        }
        if (blank)
            result += ' ';
        blank = false;
        result += c;
    }
    return result;
}

// Writes the tree as name[attribute=value;](value){children}, calling itself for each child. The
// Python script below builds the same form and the two are compared as plain text, so a bracket or
// separator changed here has to change there too.
std::string DumpNormalised(const MXmlItem& item)
{
    std::string text = ToUTF8(item.GetName()) + "[";
    for (const MAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext()) {
        const std::string name = ToUTF8(a->GetName().GetString());
        if (name == "xmlns" || name.rfind("xmlns:", 0) == 0)
            continue; // etree turns these into the tags' namespaces
        text += name + "=" + Normalised(ToUTF8(a->GetValue().GetString())) + ";";
    }
    text += "](" + Normalised(ToUTF8(item.GetValue().GetString())) + "){";
    for (const MXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext())
        text += DumpNormalised(*child);
    return text + "}";
}

// The same canonical form from xml.etree: a value is the element's text and its children's
// tails, each piece normalised, joined by blanks.
const char kEtreeDump[] = R"(import re, sys
import xml.etree.ElementTree as ET
def norm(text):
    return " ".join(w for w in re.split("[\\x00-\\x20]+", text or "") if w)
def name(n):
    n = n.replace("{http://www.w3.org/XML/1998/namespace}", "xml:")
    return n.split("}", 1)[1] if n.startswith("{") else n
def dump(e):
    pieces = [norm(e.text)] + [norm(c.tail) for c in e]
    out = name(e.tag) + "[" + "".join(name(k) + "=" + norm(v) + ";" for k, v in e.attrib.items()) + "]("
    out += " ".join(p for p in pieces if p) + "){"
    return out + "".join(dump(c) for c in e) + "}"
# Our reader skips a DOCTYPE whole; expat would add the default attributes it declares.
data = re.sub(rb"<!DOCTYPE[^\[>]*\[.*?\]\s*>", b"", sys.stdin.buffer.read(), count=1, flags=re.S)
sys.stdout.write(dump(ET.fromstring(data)))
)";

// Documents written by Python's own writer, in two encodings.
const char kEtreeWrite[] = R"(import sys
import xml.etree.ElementTree as ET
root = ET.Element("catalogue", {"title": "Sounds & <more>", "quote": "say \"hi\"", "wide": "\u0160\u00e9"})
for i in range(3):
    item = ET.SubElement(root, "item", {"id": str(i)})
    item.text = "  first   piece %d " % i
    ET.SubElement(item, "note").text = "x > y"
    item[0].tail = " tail\ttext "
ET.SubElement(root, "empty")
sys.stdout.buffer.write(ET.tostring(root, encoding=encoding, xml_declaration=True))
)";

std::string Etree(const std::string& document)
{
    return RunPython(kEtreeDump, document, "etree_dump");
}

// Loads the document with our reader from memory. An exception from LoadXML is not caught here, so
// a document the reader refuses fails the test that passed it.
std::string Ours(const std::string& document)
{
    BytesStream stream(document);
    MXmlItem item;
    item.LoadXML(stream);
    return DumpNormalised(item);
}

} // namespace

TEST(XmlPeer, EveryWrittenFormPassesXmllint)
{
    if (!HasXmllint())
        GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
    MXmlItem root("root");
    root.SetAttribute("text", Text("1 < 2 & \"3\" > 'x'\r\nnext"));
    // The last character lies beyond 16 bits and is a surrogate pair in the UTF-16 literal. It has
    // to come out as one character, since XML admits no lone surrogates.
    root.SetAttribute("wide", Text(MStringT<60>::CreateUTF16(u"\u4e2d \U0001F600")));
    root.GetValue().SetString(std::string(200, 'w').c_str());
    MVariant number;
    number.SetDouble(-2.5);
    root.AddSubItem("number").GetValue() = number;
    const unsigned char bytes[] = {1, 2, 3};
    root.AddSubItem("bytes").SetValue(bytes, 3, 0);
    MXmlItem* item = &root;
    // Each turn adds a child to the item of the turn before, which makes a chain 40 levels deep.
    // Afterwards item is the innermost one, and it takes the value below.
    for (int depth = 0; depth < 40; ++depth)
        item = &item->AddSubItem("deep");
    item->GetValue().SetString("a <b> & c ]]> d");
    // Control characters XML cannot hold are written as the blanks they read back as.
    root.SetAttribute("controls", Text("a\x01"
                                       "b\x1f\x0b\tc"));
    // Here y and z are no hexadecimal digits, so the escapes end before them. The b of the
    // attribute above is one, which is why that literal is split in two.
    root.AddSubItem("controls").GetValue().SetString("x\x02y\x1bz");
    for (const char minimal : {0, 1}) {
        // As a char the value would be traced as an unprintable character; as an int it shows 0 or
        // 1.
        SCOPED_TRACE(static_cast<int>(minimal));
        const std::string text = Saved([&](MStream& stream) { root.SaveXML(stream, 0, minimal); });
        // With --noout xmllint prints nothing for a well-formed document, so the output is exactly
        // "valid". Its errors go to the same output and appear in the failure message.
        EXPECT_EQ(RunTool("xmllint --noout - 2>&1 && echo valid", text), "valid\n");
        BytesStream stream(text);
        MXmlItem back;
        back.LoadXML(stream);
        EXPECT_EQ(ToUTF8(back.GetAttribute("text", "")), "1 < 2 & \"3\" > 'x'\r\nnext");
        // Character by character: 01 becomes a blank, 1f and 0b become two more, and the tab stays
        // a tab.
        EXPECT_EQ(ToUTF8(back.GetAttribute("controls", "")), "a b  \tc");
        EXPECT_EQ(ToUTF8(back.GetExistingSubItem("controls")->GetValue().GetString()), "x y z");
    }
}

// A conforming reader turns a raw tab or line break in an attribute into a blank, and a raw
// carriage return anywhere into a line end; ours drops it. All three are written as references,
// so other readers and ours give the value back as it was.
TEST(XmlPeer, TabsLineFeedsAndCarriageReturnsSurviveEtree)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    MXmlItem root("root");
    root.SetAttribute("value", Text("a\tb\nc\t\td \r\n"));
    MXmlItem& item = root.AddSubItem("item");
    item.SetAttribute("value", Text("\t\n\r"));
    item.GetValue().SetString("cr\rhere");
    for (const char minimal : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(minimal));
        const std::string text = Saved([&](MStream& stream) { root.SaveXML(stream, 0, minimal); });
        // iter() gives the root first and then the item, and repr shows tabs and line ends as
        // escapes. strip removes blanks, tabs and line feeds around the item's text but no
        // carriage return, the character under test there.
        EXPECT_EQ(RunPython("import sys, xml.etree.ElementTree as ET\n"
                            "root = ET.fromstring(sys.stdin.buffer.read())\n"
                            "sys.stdout.write(repr([e.get('value') for e in root.iter()] + "
                            "[root.find('item').text.strip(' \\t\\n')]))\n",
                            text, "etree_attributes"),
                  "['a\\tb\\nc\\t\\td \\r\\n', '\\t\\n\\r', 'cr\\rhere']");
        BytesStream stream(text);
        MXmlItem back;
        back.LoadXML(stream);
        EXPECT_EQ(ToUTF8(back.GetAttribute("value", "")), "a\tb\nc\t\td \r\n");
        EXPECT_EQ(ToUTF8(back.GetExistingSubItem("item")->GetAttribute("value", "")), "\t\n\r");
        EXPECT_EQ(ToUTF8(back.GetExistingSubItem("item")->GetValue().GetString()), "cr\rhere");
    }
}

TEST(XmlPeer, DocumentsOfOtherToolsReadAsEtreeReadsThem)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    // Mixed content is the delicate part: the second item's value is its text before the b element
    // joined with the text after it, "text tail & more lines" once normalised. The second document
    // adds a byte order mark and CRLF line ends.
    std::vector<std::string> documents = {
        "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<!-- written by hand -->\n<!DOCTYPE cat>\n"
        "<cat name=\"\xA9\xE8\">\n  <item id=\"1\"><![CDATA[ a < b & c ]]></item>\n"
        "  <item id=\"2\">text <b>bold</b> tail &amp; more&#10;lines</item>\n</cat>\n",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<r>\r\n  <a x=\"1\" y=\"&lt;&gt;&quot;&apos;\">\r\n  v  "
        "</a>\r\n</r>\r\n",
    };
    // The script uses a variable named encoding that it does not set itself, so the assignment is
    // put in front of it.
    for (const std::string encoding : {"utf-8", "windows-1250"})
        documents.push_back(RunPython("encoding = \"" + encoding + "\"\n" + kEtreeWrite, "", "etree_write"));
    // back() is the windows-1250 document at this point, so the list gains a copy of it laid out
    // anew by xmllint.
    if (HasXmllint())
        documents.push_back(RunTool("xmllint --format -", documents.back()));
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(Ours(document), Etree(document));
    }
}

/// Our reading of each file against etree's; skips when one is missing.
void ExpectFilesReadAsEtreeReadsThem(std::initializer_list<const char*> paths)
{
    // GTEST_SKIP returns from this helper alone. The tests that call it do nothing afterwards, so
    // they end as skipped; a check added after the call would still run.
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        std::ifstream file(path, std::ios::binary);
        // A missing file ends the loop: the paths before it have been compared, those after it are
        // not read.
        if (!file)
            GTEST_SKIP() << path << " is missing (packages shared-mime-info, iso-codes)";
        std::stringstream bytes;
        bytes << file.rdbuf();
        // Compared as a flag: a failure would print megabytes.
        EXPECT_TRUE(Ours(bytes.str()) == Etree(bytes.str()));
    }
}

// Internal DOCTYPE subsets (with comments and quoted strings holding ">"), namespaces,
// character references and many languages.
TEST(XmlPeer, TheMimeDatabaseReadsAsEtreeReadsIt)
{
    ExpectFilesReadAsEtreeReadsThem({"/usr/share/mime/packages/freedesktop.org.xml"});
}

TEST(XmlPeer, TheIsoCodesReadAsEtreeReadsThem)
{
    ExpectFilesReadAsEtreeReadsThem({"/usr/share/xml/iso-codes/iso_3166-1.xml",
                                     "/usr/share/xml/iso-codes/iso_4217.xml",
                                     "/usr/share/xml/iso-codes/iso_15924.xml"});
}

TEST(XmlPeer, TheLargestIsoCodesFileReadsAsEtreeReadsIt)
{
    ExpectFilesReadAsEtreeReadsThem({"/usr/share/xml/iso-codes/iso_639-3.xml"});
}

TEST(XmlPeer, ReferencesEncodingsAndDeclarationsReadAsEtreeReadsThem)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    // The quoted ">" and the "]" in the comment must not end the DOCTYPE early. The Python side
    // cuts the subset at the first "]" followed by ">" with nothing but blanks between, which the
    // "]" before "and" is not.
    const std::string body =
        "<!DOCTYPE r [\n  <!ELEMENT r (#PCDATA|i)*>\n  <!ENTITY e \"a>b\">\n"
        "  <!-- a ] and a > and an ' in a comment -->\n]>\n"
        "<r n=\"&#1046;&#x41;&#100;&#233;&#x1F600;\">&#10;&#65;&#x4e2d; \u00e9\u4e2d<i>&#9;t</i></r>\n";
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
    // The bytes are plain ASCII, yet both references name characters outside it: the declared
    // encoding limits the bytes of a document, not the characters it can refer to.
    const std::string ascii =
        "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<r a=\"&#233;\">x&#x4e2d;</r>\n";
    std::vector<std::string> documents = {utf8, ascii,
                                          "<?xml version='1.0' encoding='ascii'?>\n<r>plain</r>\n"};
    // UTF-16 in either byte order with its mark, made by iconv.
    for (const char* encoding : {"UTF-16LE", "UTF-16BE"}) {
        // iconv writes no byte order mark when the target names its byte order, so the mark is put
        // in front by hand: FF FE for little-endian, FE FF for big-endian.
        const std::string mark = std::string(encoding) == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF";
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body;
        documents.push_back(mark + RunTool(std::string("iconv -f UTF-8 -t ") + encoding, text));
    }
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(Ours(document), Etree(document));
    }
    // What the codec registry answers for the names stays as it was.
    EXPECT_THROW((void)MEncoding::GetCodec("US-ASCII"), MException);
}
