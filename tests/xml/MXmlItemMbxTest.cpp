#include "xml/MXmlItem.h"

#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "io/MInflatedPieces.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"
#include "tests/io/TestCompression.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Mbx(const MXmlItem& item, char compressed = 0)
{
    return Saved([&](MStream& stream) { item.SaveMBX(stream, compressed); });
}

/// A tree with every value kind, attributes and nesting.
MXmlItem MakeRichTree()
{
    MXmlItem root("root");
    root.SetAttribute("text", Text("plain"));
    root.SetAttribute("wide", Text(MStringT<60>::CreateUTF16(u"\u4e2d\u00e9 \U0001F600")));
    MVariant number;
    number.SetInt64(-5000000000LL);
    root.SetAttribute("i64", number);
    number.SetInt32(70000);
    root.SetAttribute("i32", number);
    number.SetInt16(-300);
    root.SetAttribute("i16", number);
    number.SetInt8(-7);
    root.SetAttribute("i8", number);
    number.SetFloat(1.5f);
    root.SetAttribute("f", number);
    number.SetDouble(-2.25);
    root.SetAttribute("d", number);
    MXmlItem& child = root.AddSubItem("child");
    const unsigned char bytes[] = {0, 1, 2, 254, 255};
    child.SetValue(bytes, sizeof bytes, 0);
    root.AddSubItem("packed").SetValue(bytes, sizeof bytes, 1);
    root.AddSubItem(MStringT<60>::CreateUTF16(u"n\u00e4me")).GetValue().SetString("v");
    root.AddSubItem("empty").AddSubItem("deeper").GetValue().SetInt32(1);
    return root;
}

/// Short records around two longer than any piece, about 2 MB of MBX for 20,000 records.
MXmlItem MakeTreeWithLongRecords(int count = 20000)
{
    MXmlItem root("root");
    MVariant number;
    for (int i = 0; i < count; ++i) {
        MXmlItem& item = root.AddSubItem(i % 3 != 0 ? "preset" : "group");
        item.SetAttribute("name", Text("Warm Pad"));
        number.SetInt32(i);
        item.SetAttribute("id", number);
        item.GetValue().SetDouble(i * 0.5);
        if (i == 9000) {
            item.SetAttribute("long", Text(MStringT<60>(std::string(300000, 'w').c_str())));
            item.AddSubItem("blob").SetValue(std::string(700000, '\x7f').data(), 700000, 0);
        }
    }
    return root;
}

/// Compressed bytes and the inflation limit they are loaded under.
struct CompressedCase
{
    std::string bytes;
    long long limit;
};

/// Each case loaded from memory and from a file, by LoadMBXCompressed and by content (or,
/// without everyForm, from memory by the one and from a file by the other), gives what it
/// gives read through a stream (the tree, or the error and its code).
void ExpectOutcomesAsThroughAStream(const std::vector<CompressedCase>& cases, bool everyForm = true)
{
    auto outcome = [](auto&& load) {
        try {
            MXmlItem item;
            load(item);
            return Dump(item);
        } catch (const MException& e) {
            return "error " + std::to_string(e.code) + ": " + ToUTF8(e.message);
        }
    };
    std::string pattern = testing::TempDir() + "vantreel-mbx-test-XXXXXX";
    char* path = pattern.data();
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    const long long saved = MXmlItem::MaxInflatedSize;
    for (const auto& c : cases) {
        for (const bool byContent : {false, true}) {
            SCOPED_TRACE(Hex(c.bytes.substr(0, 12)) + " limit " + std::to_string(c.limit) +
                         (byContent ? " by content" : ""));
            using Load = void (MXmlItem::*)(MStream&);
            const Load load = byContent ? Load(&MXmlItem::Load) : Load(&MXmlItem::LoadMBXCompressed);
            MXmlItem::MaxInflatedSize = c.limit;
            const std::string expected = outcome([&](MXmlItem& item) {
                BytesStream stream(c.bytes);
                (item.*load)(stream);
            });
            if (everyForm || !byContent) {
                EXPECT_EQ(outcome([&](MXmlItem& item) {
                              MMemoryStream stream;
                              stream.Write(c.bytes.data(), static_cast<long long>(c.bytes.size()));
                              stream.Seek(0, MStream::SeekOrigin::Start);
                              (item.*load)(stream);
                          }),
                          expected);
            }
            if (!everyForm && !byContent)
                continue;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
            EXPECT_EQ(outcome([&](MXmlItem& item) {
                          if (byContent)
                              item.Load(MStringT<60>(path));
                          else
                              item.LoadMBXCompressed(MStringT<60>(path));
                      }),
                      expected);
        }
    }
    MXmlItem::MaxInflatedSize = saved;
    std::remove(path);
}

} // namespace

TEST(MXmlItemMbx, WritesTheDocumentedBytes)
{
    MXmlItem root("r");
    root.SetAttribute("k", Text("v"));
    root.AddSubItem("c").GetValue().SetInt32(5);
    EXPECT_EQ(Hex(Mbx(root)), "004d4258"
                              "587200"
                              "416b00737600"
                              "586300"
                              "563105"
                              "2f"
                              "7e");
    MXmlItem back;
    BytesStream stream(Mbx(root));
    back.LoadMBX(stream);
    EXPECT_EQ(Dump(back), "r[k=s:v;](){c[](i:5){}}");
    EXPECT_EQ(back.GetSubItem("c").GetValue().GetType(), MVariant::Int8);

    EXPECT_EQ(Hex(Mbx(MXmlItem("ab"))), "004d4258"
                                        "58616200"
                                        "7e");
}

TEST(MXmlItemMbx, RejectsBrokenBytes)
{
    struct Case
    {
        std::string bytes;
        const char16_t* message;
    };
    const std::string magic("\0MBX", 4);
    const Case kCases[] = {
        {magic + "Xr" + std::string(1, '\0') + "/", u"Incorrect MBX ending."},
        {magic + "Xr" + std::string(1, '\0') + "Xc" + std::string(1, '\0') + "~", u"Unexpected MBX end."},
        {magic + "Q", u"Incorrect MBX command identifier."},
        {magic + "Xr", u"Not a terminated string for GetStringLength."},
        {magic + "X", u"Invalid buffer GetStringLength call."},
        {magic + "~", u"Unexpected MBX end."},
        {magic, u"Unexpected MBX end."},
        {magic + "Xr" + std::string(1, '\0'), u"Unexpected MBX end."},
        {magic + "Ak" + std::string(1, '\0') + "s", u"MBX record found before the root element."},
        {magic + "V1" + std::string(1, '\5'), u"MBX record found before the root element."},
        {magic + "Xr" + std::string(1, '\0') + "Ak" + std::string(1, '\0') + "?", u"Unknown variant type."},
        {magic + "Xr" + std::string(1, '\0') + "Vu" + std::string("\xff\0\0\0", 4),
         u"Data range not available."},
        {magic + "Xr" + std::string(1, '\0') + "V4" + std::string("\1\0\0", 3), u"Data range not available."},
        {magic + "Xr" + std::string(1, '\0') + "Ak" + std::string(1, '\0') + "d1234567",
         u"Data range not available."},
        {magic + "Xr" + std::string(1, '\0') + "Vs" + std::string(40, 't'),
         u"Not a terminated string for GetStringLength."},
        {std::string("\0MBY", 4), u"Not an MBX file."},
        {std::string("\0MB", 3), u"Not an MBX file."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Hex(c.bytes));
        BytesStream stream(c.bytes);
        MXmlItem item;
        EXPECT_TRUE(ThrowsMException([&] { item.LoadMBX(stream); }, c.message, 0));
    }
}

TEST(MXmlItemMbx, RemovesBlanksFromAttributeNames)
{
    const std::string magic("\0MBX", 4);
    const std::string zero(1, '\0');
    EXPECT_EQ(DumpLoaded(magic + "Xr" + zero + "Aa b" + zero + "sv" + zero + "~", &MXmlItem::LoadMBX),
              "r[ab=v;](){}");
}

TEST(MXmlItemMbx, ElementNamesTravelAsUtf8AndOldByteNamesStillLoad)
{
    const std::string magic("\0MBX", 4);
    const std::string zero(1, '\0');
    MXmlItem item;
    BytesStream utf8(magic + "Xn\xC3\xA4me" + zero + "~");
    item.LoadMBX(utf8);
    EXPECT_EQ(ToU16(item.GetName()), u"n\u00e4me");
    BytesStream latin1(magic + "Xn\xE4me" + zero + "~");
    item.LoadMBX(latin1);
    EXPECT_EQ(ToU16(item.GetName()), u"n\u00e4me");
}

// "u" texts that are clean UTF-8 with a character above U+00FF are kept as read; whichever
// form a text takes, it reads, compares and saves as the generic value reader reads it, in a
// small load and in a large one (load blocks, records cut between the pieces of a stream).
TEST(MXmlItemMbx, Utf8TextsLoadAsTheValueReaderReadsThem)
{
    const std::string zero(1, '\0');
    const std::string texts[] = {
        "\xD0\xA2\xD1\x91\xD0\xBF\xD0\xBB\xD1\x8B\xD0\xB9 1",         // Cyrillic
        "\xE6\xB8\xA9\xE6\x9A\x96 \xF0\x9F\x98\x80",                  // Chinese, a pair
        "caf\xC3\xA9",                                                // Latin-1 only
        "plain",                                                      // ASCII
        std::string(40, 'a') + "\xE4\xB8\xAD" + std::string(40, 'b'), // long
        "\xD0\x96\r\xD0\x96",                                         // carriage return
        "\xEF\xBB\xBF\xD0\x96",                                       // U+FEFF
        "\xED\xA0\x80\xD0\x96",                                       // lone surrogate
        "\xC0\xAF\xD0\x96",                                           // overlong
        "\xE0\x80\xAF\xD0\x96",                                       // overlong, three bytes
        "\xF4\x90\x80\x80\xD0\x96",                                   // past U+10FFFF
        "\xD0\x96\xD0",                                               // cut
        "\xD0\x96" + zero + "\xD0\x96",                               // zero byte
        std::string(70, 'c') + "\xD0\x96\xFF",                        // long and broken
    };
    std::string records;
    MXmlItem expected("r");
    for (const std::string& text : texts) {
        const int32_t size = static_cast<int32_t>(text.size());
        std::string tagged = "u" + std::string(reinterpret_cast<const char*>(&size), 4) + text;
        records += "Xv" + zero + "Aa" + zero + tagged + "V" + tagged + "/";
        MBuffer buffer;
        buffer.Attach(tagged.data(), static_cast<long long>(tagged.size()));
        MVariant value;
        value.Load(buffer, 0);
        MXmlItem& item = expected.AddSubItem("v");
        item.SetAttribute("a", value);
        item.GetValue() = value;
    }
    const std::string magic("\0MBX", 4);
    const std::string small = magic + "Xr" + zero + records + "~";
    std::string large = magic + "Xr" + zero;
    MXmlItem expectedLarge("r");
    while (large.size() < (600u << 10)) {
        large += records;
        expectedLarge += expected;
    }
    large += "~";
    for (const auto& [bytes, tree] : {std::pair{small, &expected}, std::pair{large, &expectedLarge}}) {
        ForEachMBXLoad(bytes, [tree = tree](const MXmlItem& loaded) {
            ASSERT_EQ(Dump(loaded), Dump(*tree));
            EXPECT_EQ(Mbx(loaded), Mbx(*tree));
            const MXmlItem* want = tree->GetChildren().GetFirst();
            for (const MXmlItem* item = loaded.GetChildren().GetFirst(); item;
                 item = item->GetNext(), want = want->GetNext()) {
                EXPECT_EQ(item->GetValue().Compare(want->GetValue()), 0);
                EXPECT_EQ(item->GetAttributes().GetFirst()->GetValue().Compare(want->GetValue()), 0);
            }
        });
    }
}

TEST(MXmlItemMbx, EveryFormRoundTrips)
{
    const MXmlItem tree = MakeRichTree();
    const std::string expected = Dump(tree);
    const std::string mbx = Mbx(tree);
    const std::string compressed = Mbx(tree, 1);
    EXPECT_EQ(static_cast<unsigned char>(compressed[0]), 0x78);

    EXPECT_EQ(DumpLoaded(mbx, &MXmlItem::LoadMBX, true), expected);
    EXPECT_EQ(DumpLoaded(mbx, &MXmlItem::Load, true), expected);
    EXPECT_EQ(DumpLoaded(compressed, &MXmlItem::Load, true), expected);
    EXPECT_EQ(DumpLoaded(compressed, &MXmlItem::LoadMBXCompressed, true), expected);
    EXPECT_EQ(DumpLoaded(mbx, &MXmlItem::LoadMBXCompressed, true), expected);
    BytesStream wrong(compressed);
    MXmlItem item;
    EXPECT_TRUE(ThrowsMException([&] { item.LoadMBX(wrong); }, u"Not an MBX file.", 0));

    const std::string base64 = ToUTF8(tree.SaveBASE64());
    EXPECT_EQ(base64[0], '$');
    EXPECT_EQ(base64.find_first_of("\r\n"), std::string::npos);
    for (const char* ending : {"", "\n", "\r\n"})
        EXPECT_EQ(DumpLoaded(base64 + ending, &MXmlItem::Load, true), expected);

    // The XML forms bring every value back as a text.
    const std::string xmlExpected = Dump(tree, false);
    for (const char xmlCompressed : {0, 1}) {
        const std::string xml = Saved([&](MStream& stream) { tree.SaveXML(stream, xmlCompressed, 0); });
        EXPECT_EQ(DumpLoaded(xml, &MXmlItem::Load, false), xmlExpected);
    }
}

// Memory streams are parsed where their bytes lie: from the stream's position, which then
// stands at the end as after reading.
TEST(MXmlItemMbx, MemoryStreamsLoadFromTheirPositionInPlace)
{
    const MXmlItem tree = MakeRichTree();
    const std::string xml = Saved([&](MStream& stream) { tree.SaveXML(stream, 0, 0); });
    const struct
    {
        std::string bytes;
        void (MXmlItem::*load)(MStream&);
        bool withKinds;
    } cases[] = {{Mbx(tree), &MXmlItem::LoadMBX, true},
                 {Mbx(tree), &MXmlItem::Load, true},
                 {Mbx(tree, 1), &MXmlItem::Load, true},
                 {xml, &MXmlItem::LoadXML, false},
                 {xml, &MXmlItem::Load, false}};
    for (const auto& form : cases) {
        const std::string bytes = "skip" + form.bytes;
        MMemoryStream stream;
        stream.Write(bytes.data(), static_cast<long long>(bytes.size()));
        stream.Seek(4, MStream::SeekOrigin::Start);
        MXmlItem item;
        (item.*form.load)(stream);
        EXPECT_EQ(Dump(item, form.withKinds), Dump(tree, form.withKinds));
        EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    }
}

// Other streams are read on in pieces: records cut by a piece's end, records longer than a
// piece and streams that deliver a few bytes per read load as the bytes in place do, the stream
// left at its end; cut files fail with the error the same bytes give in place.
TEST(MXmlItemMbx, StreamsReadInPiecesLoadAndFailAsBytesInPlace)
{
    const MXmlItem root = MakeTreeWithLongRecords();
    const std::string mbx = Mbx(root);
    const std::string expected = Dump(root, true);

    EXPECT_EQ(DumpLoaded(mbx, &MXmlItem::LoadMBX, true), expected);
    for (const long long perRead : {1000LL, 100000LL}) {
        ChunkedStream chunked(mbx + "after the end", perRead);
        MXmlItem item;
        item.LoadMBX(chunked);
        EXPECT_EQ(Dump(item, true), expected);
        EXPECT_EQ(chunked.GetPosition(), chunked.GetSize());
    }

    auto error = [](MStream& stream) {
        try {
            MXmlItem item;
            item.LoadMBX(stream);
        } catch (const MException& e) {
            return ToUTF8(e.message);
        }
        return std::string("loaded");
    };
    const size_t piece = 256 * 1024 + 4; // the magic, then the first piece
    std::vector<size_t> cuts = {3, 4, 5, 9, mbx.size() / 2, mbx.size() - 2, mbx.size() - 1};
    for (size_t offset = 0; offset < 12; ++offset) {
        cuts.push_back(piece - 6 + offset);
        cuts.push_back(mbx.find("Along") + offset * 50000);
        cuts.push_back(mbx.find("Xblob") + 4 + offset * 60000);
    }
    for (const size_t cut : cuts) {
        SCOPED_TRACE(cut);
        BytesStream pieces(mbx.substr(0, cut));
        MMemoryStream inPlace;
        inPlace.Write(mbx.data(), static_cast<long long>(cut));
        inPlace.Seek(0, MStream::SeekOrigin::Start);
        const std::string inPlaceError = error(inPlace);
        EXPECT_NE(inPlaceError, "loaded");
        EXPECT_EQ(error(pieces), inPlaceError);
    }
}

// A large file is read on a second thread while the records are read: records cut by the
// pieces' ends load, the file is left at its end, and cut or broken files fail with the error
// the same bytes give in place.
TEST(MXmlItemMbx, ThreadsReadingAFileLoadAndFailAsBytesInPlace)
{
    const MXmlItem root = MakeTreeWithLongRecords(30000); // more pieces than the ring holds
    const std::string mbx = Mbx(root);
    std::string pattern = testing::TempDir() + "vantreel-mbx-test-XXXXXX";
    char* path = pattern.data();
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    const long long saved = MPieceRing::MinimumSize;
    MPieceRing::MinimumSize = 0;
    auto load = [&](const std::string& bytes, bool byContent) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        try {
            MXmlItem item;
            MFileStream file(MStringT<60>(path), MFileMode::Read);
            if (byContent)
                item.Load(file);
            else
                item.LoadMBX(file);
            EXPECT_EQ(file.GetPosition(), file.GetSize());
            return Dump(item, true);
        } catch (const MException& e) {
            return "error " + ToUTF8(e.message);
        }
    };
    auto inPlace = [](const std::string& bytes) {
        MMemoryStream stream;
        stream.Write(bytes.data(), static_cast<long long>(bytes.size()));
        stream.Seek(0, MStream::SeekOrigin::Start);
        try {
            MXmlItem item;
            item.LoadMBX(stream);
            return Dump(item, true);
        } catch (const MException& e) {
            return "error " + ToUTF8(e.message);
        }
    };
    const std::string expected = Dump(root, true);
    EXPECT_EQ(load(mbx, false), expected);
    EXPECT_EQ(load(mbx + "after the end", true), expected);

    // The pieces start after the magic; a file may end just before, at or after a piece's end.
    constexpr long long kPiece = MPieceRing::kPieceSize;
    std::vector<long long> cuts = {5, static_cast<long long>(mbx.size()) - 1};
    for (long long edge = 1; edge <= 4; ++edge) {
        for (const long long offset : {-1, 0, 1})
            cuts.push_back(4 + edge * kPiece + offset);
    }
    cuts.push_back(static_cast<long long>(mbx.find("Along")) + 100000);
    for (const long long cut : cuts) {
        SCOPED_TRACE(cut);
        ASSERT_LT(cut, static_cast<long long>(mbx.size()));
        const std::string cutBytes = mbx.substr(0, static_cast<size_t>(cut));
        const std::string error = inPlace(cutBytes);
        EXPECT_EQ(error.substr(0, 6), "error ");
        EXPECT_EQ(load(cutBytes, false), error);
        if ((cut - 4) % kPiece == 0) { // a broken record starting a piece
            std::string broken = mbx;
            broken[static_cast<size_t>(cut)] = 'Q';
            EXPECT_EQ(load(broken, false), inPlace(broken));
        }
    }
    MPieceRing::MinimumSize = saved;
    std::remove(path);
}

TEST(MXmlItemMbx, LoadingByContentEndsQuietlyOnUnknownData)
{
    BytesStream empty("");
    MXmlItem item("kept");
    EXPECT_TRUE(
        ThrowsMException([&] { item.Load(empty); }, u"Could not read the required data from stream.", 256));
    item.SetAttribute("a", Text("1"));
    BytesStream hello("hello");
    item.Load(hello);
    EXPECT_EQ(Dump(item), "kept[](){}");
}

TEST(MXmlItemMbx, DisabledMbxWritesXmlText)
{
    MXmlItem root("r");
    root.AddSubItem("c").GetValue().SetInt32(5);
    MXmlItem::DisableMBX = 1;
    const std::string text = Mbx(root);
    const std::string line = ToUTF8(root.SaveBASE64());
    MXmlItem::DisableMBX = 0;
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_EQ(DumpLoaded(text, &MXmlItem::Load), "r[](){c[](5){}}");
    EXPECT_EQ(DumpLoaded(line, &MXmlItem::Load), "r[](){c[](5){}}");
}

TEST(MXmlItemMbx, RefusesCompressedDataThatInflatesTooFar)
{
    struct Case
    {
        void (MXmlItem::*load)(MStream&);
        std::string start; // the bomb's content: this, then zeros or blanks
        char fill;
    };
    const Case kCases[] = {
        {&MXmlItem::LoadMBXCompressed, std::string("\0MBXXr\0Vb\xff\xff\xff\x7f", 13), '\0'},
        {&MXmlItem::Load, std::string("\0MBXXr\0Vb\xff\xff\xff\x7f", 13), '\0'},
        {&MXmlItem::LoadXMLCompressed, "<r>", ' '},
        {&MXmlItem::Load, "<r>", ' '},
    };
    const long long saved = MXmlItem::MaxInflatedSize;
    MXmlItem::MaxInflatedSize = 1 << 20; // the same rule as the default, at a size a test affords
    for (const auto& c : kCases) {
        // A run of one byte compresses about a thousandfold.
        BytesStream bomb(CompressWith<MZLibStream>(c.start + std::string(3 << 20, c.fill), 100));
        EXPECT_LT(bomb.bytes.size(), 10000u);
        MXmlItem item;
        EXPECT_TRUE(ThrowsMException([&] { (item.*c.load)(bomb); },
                                     u"The data inflates to more than 1048576 bytes.", 0));
    }
    MXmlItem::MaxInflatedSize = saved;
}

// Compressed bytes in memory or in a file are inflated whole in one call; every outcome (the
// tree, or the error and its code) is the one the same bytes give read through a stream.
TEST(MXmlItemMbx, WholeCompressedBytesLoadAndFailAsThroughAStream)
{
    const MXmlItem tree = MakeRichTree();
    const std::string mbx = Mbx(tree);
    const std::string compressed = Mbx(tree, 1);
    std::string badChecksum = compressed;
    badChecksum.back() ^= 1;
    const std::string zero(1, '\0');
    const std::string xml = Saved([&](MStream& stream) { tree.SaveXML(stream, 1, 0); });
    const long long limit = static_cast<long long>(mbx.size());
    // Over 8 MiB inflated: the pages read are handed back while the records go on.
    MXmlItem large("large");
    for (int i = 0; i < 9000; ++i)
        large.AddSubItem("c").GetValue().SetString(
            MStringT<60>((std::to_string(i) + std::string(1000, 'a' + i % 26)).c_str()));
    const std::vector<CompressedCase> kCases = {
        {compressed, 1 << 20},
        {compressed + "after the end", 1 << 20},
        {Mbx(large, 1), 64 << 20},
        {compressed, limit},     // inflates to the limit exactly
        {compressed, limit - 1}, // one byte over
        {CompressWith<MZLibStream>(std::string("\0MBXXr", 6) + zero + "Q~", 100), 1 << 20},
        {CompressWith<MZLibStream>(mbx.substr(0, mbx.size() - 1), 100), 1 << 20},
        {badChecksum, 1 << 20},
        {compressed.substr(0, compressed.size() / 2), 1 << 20},
        {xml, 1 << 20},
        {CompressWith<MZLibStream>(std::string("\0MBXXr", 6) + zero + "~" + std::string(3 << 20, '\0'), 100),
         1 << 20},
    };
    ExpectOutcomesAsThroughAStream(kCases);
}

TEST(MXmlItemMbx, DeepTreesTravelThroughEveryFormWithoutRecursion)
{
    constexpr int kDepth = 100000; // far beyond what recursion on the stack would survive
    MXmlItem root("d");
    MXmlItem* item = &root;
    for (int i = 0; i < kDepth; ++i)
        item = &item->AddSubItem("d");
    item->GetValue().SetString("bottom");
    for (int form = 0; form < 4; ++form) {
        SCOPED_TRACE(form);
        BytesStream stream;
        if (form < 2)
            root.SaveMBX(stream, static_cast<char>(form));
        else
            root.SaveXML(stream, 0, static_cast<char>(form - 2));
        stream.Seek(0, MStream::SeekOrigin::Start);
        MXmlItem back;
        back.Load(stream);
        EXPECT_EQ(back.GetSubItemCountRecursive("d"), kDepth);
        EXPECT_TRUE(back.HasSubItemRecursive("d"));
    }
}

// Large compressed bytes are inflated on a second thread while the records are read: every
// outcome stays the stream's, failures the inflating thread meets (the limit, a bad checksum,
// cut data) and records that fail while it still runs included.
TEST(MXmlItemMbx, ThreadsInflatingWhileRecordsAreReadLoadAndFailAsThroughAStream)
{
    // Records cut by the pieces' ends: the first two longer than the bytes kept before a piece
    // (gathered, the second from bytes gathered before), the others short, read on in place
    // (after gathered bytes and after a piece); more pieces than the ring holds.
    constexpr long long kPiece = MInflatedPieces::kPieceSize;
    const long long cuts[][2] = {
        {kPiece - 40000, 60000}, {2 * kPiece - 36000, 50000}, {3 * kPiece - 10, 100}, {4 * kPiece - 20, 100}};
    static_assert(MInflatedPieces::kPieces < 5);
    MXmlItem large("large");
    auto addChild = [&large](long long length) {
        large.AddSubItem("c").GetValue().SetString(
            MStringT<60>(std::string(static_cast<size_t>(length), 'v').c_str()));
    };
    addChild(1);
    const long long overhead = static_cast<long long>(Mbx(large).size()) - 4 - 7 - 1 - 1; // but the value's
    large.Clear();
    long long end = 4 + 7; // the magic and the root's record
    for (const auto& [at, length] : cuts) {
        // Records of a thousand bytes, the last one ending where the cut record starts.
        while (end < at) {
            const long long record = at - end < 2000 ? at - end : 1000;
            addChild(record - overhead);
            end += record;
        }
        addChild(length);
        end += overhead + length;
    }
    const std::string mbx = Mbx(large);
    ASSERT_EQ(static_cast<long long>(mbx.size()), end + 1);
    const std::string compressed = Mbx(large, 1);
    std::string badChecksum = compressed;
    badChecksum.back() ^= 1;
    const std::string zero(1, '\0');
    auto deflated = [](const std::string& bytes) { return CompressWith<MZLibStream>(bytes, 100); };
    std::vector<CompressedCase> cases = {
        {compressed + "after the end", 64 << 20},
        {compressed, 1 << 20}, // over the limit while the records go on
        {badChecksum, 64 << 20},
        {compressed.substr(0, compressed.size() / 2), 64 << 20},
        {deflated(mbx.substr(0, 11) + "Q" + mbx.substr(11)), 64 << 20}, // fails at once
        {deflated(std::string("\0MBXXr", 6) + zero + "~" + std::string(3 << 20, '\0')), 1 << 20},
    };
    // Compressed long enough that a file is read in several pieces as it is inflated.
    MXmlItem random("random");
    const std::string letters = RandomBytes(3 << 20, 9);
    for (size_t at = 0; at < letters.size(); at += 1000) {
        std::string text = letters.substr(at, 1000);
        for (char& c : text)
            c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
        random.AddSubItem("t").GetValue().SetString(MStringT<60>(text.c_str()));
    }
    const std::string randomCompressed = Mbx(random, 1);
    ASSERT_GT(randomCompressed.size(), 4u * MInflatedPieces::kReadSize);
    std::string randomBadChecksum = randomCompressed;
    randomBadChecksum.back() ^= 1;
    cases.push_back({randomCompressed + "after the end", 64 << 20});
    cases.push_back({randomBadChecksum, 64 << 20});
    cases.push_back({randomCompressed.substr(0, randomCompressed.size() - 100), 64 << 20});
    const long long saved = MInflatedPieces::MinimumSize;
    MInflatedPieces::MinimumSize = 0;
    ExpectOutcomesAsThroughAStream(cases, false);
    MMemoryStream stream;
    stream.Write(compressed.data(), static_cast<long long>(compressed.size()));
    stream.Seek(0, MStream::SeekOrigin::Start);
    MXmlItem loaded;
    loaded.LoadMBXCompressed(stream);
    EXPECT_TRUE(Dump(loaded) == Dump(large));
    MInflatedPieces::MinimumSize = saved;
}
