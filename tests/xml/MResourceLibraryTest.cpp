#include "xml/MResourceLibrary.h"

#include "io/MZLibStream.h"

#include "tests/io/TestSandbox.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

namespace {

/// A library of the XML definition text and the data block.
std::string Library(const std::string& definition, const std::string& data)
{
    return Word(0) + Word(static_cast<uint32_t>(definition.size())) +
           Word(static_cast<uint32_t>(data.size())) + definition + data;
}

std::string Deflated(const std::string& bytes)
{
    BytesStream out;
    MZLibStream deflater;
    deflater.Reset(&out, 1, 100);
    deflater.Write(bytes.data(), static_cast<long long>(bytes.size()));
    deflater.Finalize();
    deflater.Close();
    return out.bytes;
}

std::string ReadAll(MStream& stream)
{
    BytesStream out;
    stream.CopyTo(out, 1 << 30);
    return out.bytes;
}

const std::string kCompressed = Deflated(std::string(5000, 'z') + "end");

std::string Sample()
{
    const std::string data = "RAWBYTES" + kCompressed + "font";
    return Library("<solution><resources>"
                   "<resource id=\"raw\" offset=\"0\" size=\"8\"/>"
                   "<resourcebitmapyes id=\"Bitmap Ünï\" offset=\"8\" size=\"" +
                       std::to_string(kCompressed.size()) +
                       "\" compressed=\"1\"/>"
                       "<resourc id=\"not an item\" offset=\"0\" size=\"1\"/>"
                       "<other id=\"neither\" offset=\"0\" size=\"1\"/>"
                       "<resource id=\"font\" offset=\"" +
                       std::to_string(8 + kCompressed.size()) +
                       "\" size=\"4\" compressed=\"0\"/>"
                       "</resources></solution>",
                   data);
}

TEST(MResourceLibraryTest, ItemsByIdInPlaceAndCopied)
{
    std::string bytes = Sample();
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace);
        MResourceLibrary library;
        MMemoryStream block;
        block.Attach(bytes.data(), static_cast<long long>(bytes.size()));
        if (inPlace)
            library.Load(block);
        else
            library.Load(static_cast<MStream&>(block));
        EXPECT_EQ(library.GetCount(), 3);
        EXPECT_TRUE(library.Exists("RAW"));
        EXPECT_FALSE(library.Exists("not an item"));
        EXPECT_FALSE(library.Exists("neither"));
        EXPECT_EQ(ReadAll(library.Get("Raw").GetStream()), "RAWBYTES");
        EXPECT_EQ(ReadAll(library.Get("font").GetMemoryStream()), "font");
        // Ids ignore case and diacritics; a compressed resource reads whole every time.
        MResourceLibrary::Item& bitmap = library.Get(Utf8("bitmap unï"));
        EXPECT_EQ(ReadAll(bitmap.GetStream()), std::string(5000, 'z') + "end");
        EXPECT_EQ(ReadAll(bitmap.GetStream()), std::string(5000, 'z') + "end");
        EXPECT_TRUE(Throws([&] { bitmap.GetMemoryStream(); },
                           "Attempt to attach compressed resource using memory-stream.", 0));
        EXPECT_TRUE(Throws([&] { library.Get("missing"); }, "Cannot find requested resource (missing).", 0));
        // In place, an item is a window into the caller's block: nothing was copied.
        const unsigned char* dataStart =
            reinterpret_cast<unsigned char*>(bytes.data()) + bytes.size() - (8 + kCompressed.size() + 4);
        EXPECT_EQ(library.Get("raw").GetMemoryStream().GetData() == dataStart, inPlace);
        library.Clear(); // the borrowed block is not freed (ASan would tell)
        EXPECT_EQ(library.GetCount(), 0);
    }
}

TEST(MResourceLibraryTest, SaveThenLoadKeepsItemsWithACompressedDefinition)
{
    const std::string bytes = Sample();
    BytesStream source(bytes);
    MResourceLibrary library;
    library.Load(source);
    BytesStream saved;
    library.Save(saved);
    const std::string data = bytes.substr(bytes.size() - (12 + kCompressed.size()));
    EXPECT_EQ(saved.bytes.substr(0, 4), Word(0));
    EXPECT_EQ(saved.bytes.substr(8, 4), Word(static_cast<uint32_t>(data.size())));
    EXPECT_EQ(saved.bytes.substr(saved.bytes.size() - data.size()), data);
    EXPECT_EQ(static_cast<unsigned char>(saved.bytes[12]), 0x78); // zlib
    MResourceLibrary again;
    BytesStream reread(saved.bytes);
    again.Load(reread);
    EXPECT_EQ(Dump(again.GetDefinition()), Dump(library.GetDefinition()));
    EXPECT_EQ(ReadAll(again.Get("raw").GetStream()), "RAWBYTES");
}

TEST(MResourceLibraryTest, BrokenLibrariesAreRefused)
{
    struct Case
    {
        std::string bytes;
        std::string error;
        int code;
    };
    const Case cases[] = {
        {Library("<solution/>", ""), "", 0},
        {std::string(11, '\0'), "Could not read the required data from stream.", 256},
        {Word(0) + Word(100) + Word(0) + "<a/>", "Invalid resource library format (sizes 100 and 0).", 0},
        {Word(0) + Word(4) + Word(1000) + "<a/>", "Invalid resource library format (sizes 4 and 1000).", 0},
        {Word(0) + Word(0x80000000u) + Word(0), "Invalid resource library format (sizes -2147483648 and 0).",
         0},
        {Library("<s><resources><resource id=\"a\" offset=\"2\" size=\"3\"/></resources></s>", "1234"),
         "Resource a lies outside the library's data.", 0},
        {Library("<s><resources><resource id=\"a\" offset=\"-1\" size=\"1\"/></resources></s>", "1234"),
         "Resource a lies outside the library's data.", 0},
        {Library("<s><resources><resource id=\"a\" size=\"1\"/></resources></s>", "1234"),
         "Could not find required attribute (offset).", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        for (const bool inPlace : {true, false}) {
            std::string bytes = c.bytes;
            MMemoryStream block;
            block.Attach(bytes.data(), static_cast<long long>(bytes.size()));
            MResourceLibrary library;
            auto load = [&] {
                if (inPlace)
                    library.Load(block);
                else
                    library.Load(static_cast<MStream&>(block));
            };
            if (c.error.empty()) {
                load();
                // Without "resources" there are no items, and the element now exists.
                EXPECT_EQ(library.GetCount(), 0);
                EXPECT_EQ(Dump(library.GetDefinition()), "solution[](){resources[](){}}");
            } else if (c.code == 256 || c.error.find("sizes") == std::string::npos || inPlace) {
                EXPECT_TRUE(Throws(load, c.error, c.code));
            } else {
                // A copying load finds the stream short of the claimed sizes.
                EXPECT_TRUE(Throws(load, c.error, 0) ||
                            Throws(load, "Could not read the required data from stream.", 256));
            }
        }
    }
}

} // namespace
