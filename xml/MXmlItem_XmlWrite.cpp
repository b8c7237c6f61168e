// The XML text writer of MXmlItem: the indented and the minimal form.
#include "xml/MXmlItem.h"

#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "kernel/MEncoding.h"
#include "kernel/MEscapeConvertor.h"
#include "kernel/MException.h"
#include "kernel/MStreamTextWriter.h"
#include "xml/detail/StoredForms.h"
#include "xml/detail/TreeWalk.h"

#include <algorithm>

namespace {

constexpr int kMaxIndent = 32;
// Value lines wrap at the first blank once a piece holds this many characters.
constexpr int kWrapLength = 60;
constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
static_assert(sizeof(kTabs) - 1 == kMaxIndent + 1);

void WriteASCII(MStreamTextWriter& writer, const char* text, int length)
{
    writer.GetWriter().WriteBytes(text, length);
}

template <std::size_t N>
void WriteASCII(MStreamTextWriter& writer, const char (&text)[N])
{
    WriteASCII(writer, text, static_cast<int>(N - 1));
}

/// The text with each control character other than tab, line feed and carriage return made a
/// blank: XML cannot hold them, and the reader gives a blank back for them in values anyway.
MStringT<60> WithoutControls(MStringT<60> text)
{
    const auto isControl = [](char16_t c) { return c < 32 && c != u'\t' && c != u'\n' && c != u'\r'; };
    const bool any = text.VisitText([&](const auto* chars) {
        return std::any_of(chars, chars + text.GetLength(), [&](auto c) { return isControl(MCharCode(c)); });
    });
    if (!any)
        return text;
    text.PrepareToModify();
    MChar* chars = text.GetCharacters();
    for (int i = 0; i < text.GetLength(); ++i) {
        if (isControl(MCharCode(chars[i])))
            chars[i] = MChar(u' ');
    }
    return text;
}

/// An element without children and value is written as an empty-element tag.
bool IsShort(const MXmlItem& item)
{
    return item.GetChildren().IsEmpty() && item.GetValue().IsEmpty();
}

/// The text escaped, with its carriage returns as references: a raw one is dropped by our reader
/// and read as a line end (or a blank) by others.
MStringT<60> EscapeText(const MEscapeConvertor& convertor, const MStringT<60>& text)
{
    static const MStringT<60> kCarriageReturnReference("&#13;");
    MStringT<60> escaped = convertor.ConvertSpecialChars(WithoutControls(text));
    escaped.ReplaceAllT(MChar(u'\r'), kCarriageReturnReference);
    return escaped;
}

/// " name="value"" for each attribute, values escaped. A raw tab (like a raw line feed, which
/// the convertor already writes as a reference) reads back as a blank in other readers.
void WriteAttributes(MStreamTextWriter& writer, MEscapeConvertor& convertor, const MAttributeList& attributes)
{
    static const MStringT<60> kTabReference("&#9;");
    for (const MAttribute* attribute = attributes.GetFirst(); attribute; attribute = attribute->GetNext()) {
        WriteASCII(writer, " ");
        writer.WriteText(attribute->GetName().GetString());
        WriteASCII(writer, "=\"");
        MStringT<60> value = EscapeText(convertor, attribute->GetValue().GetString());
        value.ReplaceAllT(MChar(u'\t'), kTabReference);
        writer.WriteText(value);
        WriteASCII(writer, "\"");
    }
}

/// Value lines of at least kWrapLength characters, broken at the first blank after that.
void WriteWrappedValue(MStreamTextWriter& writer, const MStringT<60>& text, int indent)
{
    const int length = text.GetLength();
    int start = 0;
    for (;;) {
        int end = length;
        if (length - start > kWrapLength) {
            for (int i = start + kWrapLength; i < length; ++i) {
                if (text[i] == u' ') {
                    end = i;
                    break;
                }
            }
        }
        WriteASCII(writer, kTabs, indent);
        writer.WriteLine(text.GetSubString(start, end - start));
        if (end >= length)
            return;
        start = end + 1;
    }
}

} // namespace

void MXmlItem::SaveXML(MStream& stream, char compressed, char minimal) const
{
    if (compressed) {
        StoredForms::SaveDeflated(stream, [this](MStream& deflated) { SaveXML(deflated, 0, 1); });
        return;
    }
    MStreamTextWriter writer(stream, *MEncoding::GetCodec("utf-8"));
    writer.WriteLine("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    MEscapeConvertor convertor;
    convertor.InitializeEncoder();
    if (minimal)
        SaveXMLMinimalistic_(writer, convertor, 0);
    else
        SaveXML_(writer, convertor, 0);
    writer.Flush();
}

void MXmlItem::SaveXML(const MStringT<60>& path, char compressed) const
{
    MFile::SaveThroughTemporaryFile(path, [&](MStream& file) { SaveXML(file, compressed, 0); });
}

bool MXmlItem::SaveXMLIfChanged(const MStringT<60>& path, char compressed) const
{
    MMemoryStream text;
    SaveXML(text, compressed, 0);
    return MFile::SaveIfChanged(path, text.GetData(), text.GetSize());
}

void MXmlItem::SaveXML_(MStreamTextWriter& writer, MEscapeConvertor& convertor, int depth) const
{
    // Elements deeper than kMaxIndent are written at that indent.
    WalkTree(
        *this, depth,
        [&](const MXmlItem& item, int level) {
            const int indent = std::min(level, kMaxIndent);
            WriteASCII(writer, kTabs, indent);
            WriteASCII(writer, "<");
            writer.WriteText(item.GetName());
            WriteAttributes(writer, convertor, item.mAttributes);
            if (IsShort(item)) {
                WriteASCII(writer, "/>\n");
                return;
            }
            WriteASCII(writer, ">\n");
            const MStringT<60> value = EscapeText(convertor, item.mValue.GetString());
            if (!value.IsEmpty())
                WriteWrappedValue(writer, value, indent + 1);
        },
        [&](const MXmlItem& item, int level) {
            if (IsShort(item))
                return;
            WriteASCII(writer, kTabs, std::min(level, kMaxIndent));
            WriteASCII(writer, "</");
            writer.WriteText(item.GetName());
            WriteASCII(writer, ">\n");
        });
}

void MXmlItem::SaveXMLMinimalistic_(MStreamTextWriter& writer, MEscapeConvertor& convertor, int depth) const
{
    // Line feeds only after the root and its children.
    WalkTree(
        *this, depth,
        [&](const MXmlItem& item, int level) {
            if (item.GetName().IsEmpty())
                throw MException("", "XML entity cannot have empty name.", 0);
            WriteASCII(writer, "<");
            writer.WriteText(item.GetName());
            WriteAttributes(writer, convertor, item.mAttributes);
            if (IsShort(item)) {
                WriteASCII(writer, "/>");
                if (level <= 1)
                    WriteASCII(writer, "\n");
                return;
            }
            WriteASCII(writer, ">");
            writer.WriteText(EscapeText(convertor, item.mValue.GetString()));
        },
        [&](const MXmlItem& item, int level) {
            if (IsShort(item))
                return;
            WriteASCII(writer, "</");
            writer.WriteText(item.GetName());
            WriteASCII(writer, ">");
            if (level <= 1)
                WriteASCII(writer, "\n");
        });
}
