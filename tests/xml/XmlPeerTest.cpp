// The XML text checked against xmllint and Python's xml.etree.
#include "xml/MXmlItem.h"

#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool HasXmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

/// Runs of codes 32 and below made one blank, and none at either end.
std::string Normalised(const std::string& text)
{
    std::string result;
    bool blank = false;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 32) {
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

std::string DumpNormalised(const MXmlItem& item)
{
    std::string text = ToUTF8(item.GetName()) + "[";
    for (const MAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
        text += ToUTF8(a->GetName().GetString()) + "=" + Normalised(ToUTF8(a->GetValue().GetString())) + ";";
    text += "](" + Normalised(ToUTF8(item.GetValue().GetString())) + "){";
    for (const MXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext())
        text += DumpNormalised(*child);
    return text + "}";
}

// The same canonical form from xml.etree: a value is the element's text and its children's
// tails, each piece normalised, joined by blanks.
const char kEtreeDump[] = R"(import sys
import xml.etree.ElementTree as ET
def norm(text):
    return " ".join((text or "").split())
def dump(e):
    pieces = [norm(e.text)] + [norm(c.tail) for c in e]
    out = e.tag + "[" + "".join(k + "=" + norm(v) + ";" for k, v in e.attrib.items()) + "]("
    out += " ".join(p for p in pieces if p) + "){"
    return out + "".join(dump(c) for c in e) + "}"
sys.stdout.write(dump(ET.fromstring(sys.stdin.buffer.read())))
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
    root.SetAttribute("text", Text("1 < 2 & \"3\" > 'x'\nnext"));
    root.SetAttribute("wide", Text(MStringT<60>::CreateUTF16(u"\u4e2d \U0001F600")));
    root.GetValue().SetString(std::string(200, 'w').c_str());
    MVariant number;
    number.SetDouble(-2.5);
    root.AddSubItem("number").GetValue() = number;
    const unsigned char bytes[] = {1, 2, 3};
    root.AddSubItem("bytes").SetValue(bytes, 3, 0);
    MXmlItem* item = &root;
    for (int depth = 0; depth < 40; ++depth)
        item = &item->AddSubItem("deep");
    item->GetValue().SetString("a <b> & c ]]> d");
    for (const char minimal : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(minimal));
        const std::string text = Saved([&](MStream& stream) { root.SaveXML(stream, 0, minimal); });
        EXPECT_EQ(RunTool("xmllint --noout - 2>&1 && echo valid", text), "valid\n");
    }
}

TEST(XmlPeer, DocumentsOfOtherToolsReadAsEtreeReadsThem)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    std::vector<std::string> documents = {
        "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<!-- written by hand -->\n<!DOCTYPE cat>\n"
        "<cat name=\"\xA9\xE8\">\n  <item id=\"1\"><![CDATA[ a < b & c ]]></item>\n"
        "  <item id=\"2\">text <b>bold</b> tail &amp; more&#10;lines</item>\n</cat>\n",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<r>\r\n  <a x=\"1\" y=\"&lt;&gt;&quot;&apos;\">\r\n  v  "
        "</a>\r\n</r>\r\n",
    };
    for (const std::string encoding : {"utf-8", "windows-1250"})
        documents.push_back(RunPython("encoding = \"" + encoding + "\"\n" + kEtreeWrite, "", "etree_write"));
    if (HasXmllint())
        documents.push_back(RunTool("xmllint --format -", documents.back()));
    for (const auto& document : documents) {
        SCOPED_TRACE(document);
        EXPECT_EQ(Ours(document), Etree(document));
    }
}
