// The MBX bytes checked against an independent reader and writer in Python (tests/tools/mbx.py).
#include "xml/MXmlItem.h"

#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>

namespace {

std::string Script()
{
    const char* source = std::getenv("VANTREEL_SOURCE_DIR");
    return std::string("python3 ") + (source != nullptr ? source : ".") + "/tests/tools/mbx.py ";
}

std::string Shortest(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

/// The peer's description of a value: kind, then the value (numbers by value, bytes as the
/// hexadecimal of their stored form after their codec letter).
std::string DescribeForPeer(const MVariant& value)
{
    switch (value.GetType()) {
    case MVariant::Float:
        return "f:" + Shortest(value.GetFloat());
    case MVariant::Double:
        return "d:" + Shortest(value.GetDouble());
    case MVariant::Text:
        return "s:" + ToUTF8(value.GetString());
    case MVariant::Bytes: {
        static const char kCodecs[] = "bzx";
        static const char kDigits[] = "0123456789abcdef";
        std::string text = std::string("b") + kCodecs[value.GetBufferCodec()] + ":";
        const MBuffer& stored = *value.GetStoredBuffer();
        for (long long i = 0; i < stored.size; ++i)
            text += std::string{kDigits[stored.data[i] >> 4], kDigits[stored.data[i] & 15]};
        return text;
    }
    default:
        return "i:" + std::to_string(value.GetInt64());
    }
}

std::string DumpForPeer(const MXmlItem& item)
{
    std::string text = ToUTF8(item.GetName()) + "[";
    for (const MAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
        text += ToUTF8(a->GetName().GetString()) + "=" + DescribeForPeer(a->GetValue()) + ";";
    text += "](" + (item.GetValue().IsEmpty() ? std::string() : DescribeForPeer(item.GetValue())) + "){";
    for (const MXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext())
        text += DumpForPeer(*child);
    return text + "}";
}

MXmlItem MakeTreeOfEveryKind()
{
    MXmlItem root("root");
    MVariant value;
    const long long integers[] = {0, -128, 127, 128, -32769, 2147483647, -2147483649LL, 9007199254740993LL};
    for (int i = 0; i < 8; ++i) {
        value.SetInt64(integers[i]);
        root.SetAttribute(MStringAndHashT<24>(MStringT<60>(("n" + std::to_string(i)).c_str())), value);
    }
    value.SetFloat(-0.125f);
    root.SetAttribute("f", value);
    value.SetDouble(1e-300);
    root.SetAttribute("d", value);
    root.SetAttribute("latin", Text(MStringT<60>::CreateUTF16(u"caf\u00e9")));
    root.SetAttribute("wide", Text(MStringT<60>::CreateUTF16(u"\u4e2d \U0001F600")));
    root.SetAttribute("empty", Text(""));
    const unsigned char bytes[] = {0, 1, 2, 3, 250, 255};
    root.AddSubItem("raw").SetValue(bytes, sizeof bytes, 0);
    root.AddSubItem("zstd").SetValue(bytes, sizeof bytes, 1);
    root.AddSubItem(MStringT<60>::CreateUTF16(u"\u00fcber")).AddSubItem("x").GetValue().SetString("deep");
    // Names around the reader's 16-byte keys and its 64-byte cache limit, told apart only by
    // their lengths, taken in turns so that each is met again after others.
    MXmlItem& names = root.AddSubItem("names");
    for (int round = 0; round < 3; ++round) {
        for (const int length : {1, 14, 15, 16, 17, 31, 64, 65, 80}) {
            const MStringT<60> name(std::string(static_cast<size_t>(length), 'n').c_str());
            value.SetInt32(round * 100 + length);
            names.AddSubItem(name).SetAttribute(MStringAndHashT<24>(name), value);
        }
    }
    // More names alike in their first 8 bytes than the reader keeps: some share a place.
    for (int i = 0; i < 300; ++i)
        names.AddSubItem(MStringT<60>(("sameHead" + std::to_string(i * 7 % 300)).c_str()));
    return root;
}

} // namespace

TEST(MbxPeer, PythonReadsWhatWeWriteAndWritesTheSameBytes)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    const MXmlItem tree = MakeTreeOfEveryKind();
    const std::string ours = Saved([&](MStream& stream) { tree.SaveMBX(stream, 0); });
    const std::string theirDump = RunTool(Script() + "dump", ours);
    EXPECT_EQ(theirDump, DumpForPeer(tree));
    EXPECT_EQ(RunTool(Script() + "roundtrip", ours), ours);
    // Our reader, in place and in pieces, against the peer's reading of the same bytes.
    ForEachMBXLoad(ours, [&](const MXmlItem& back) { EXPECT_EQ(DumpForPeer(back), theirDump); });
}

TEST(MbxPeer, WeReadWhatPythonWrites)
{
    if (!HasPython3())
        GTEST_SKIP() << "python3 is not installed";
    const std::string theirs = RunTool(Script() + "sample", "");
    BytesStream stream(theirs);
    MXmlItem tree;
    tree.LoadMBX(stream);
    EXPECT_EQ(DumpForPeer(tree), RunTool(Script() + "dump", theirs));
    EXPECT_EQ(Saved([&](MStream& out) { tree.SaveMBX(out, 0); }), theirs);
}
