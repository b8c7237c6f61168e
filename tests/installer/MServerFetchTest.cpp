#include "installer/catalogue/MServerFetch.h"
#include "io/MMemoryStream.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct XmlCase
{
    std::string bytes;
    bool expected;
};

void Fill(MMemoryStream& stream, const std::string& bytes)
{
    stream.Write(bytes.data(), static_cast<long long>(bytes.size()));
}

TEST(IsValidXmlStream, TellsXmlFromHtmlPagesAndOtherBytes)
{
    MXmlItem tree("list");
    tree.AddSubItem("item");
    MMemoryStream mbx;
    tree.SaveMBX(mbx, 0);
    const XmlCase cases[] = {
        {"\xEF\xBB\xBF \r\n\t<?xml version=\"1.0\"?><a/>", true},
        {"<list><item/></list>", true},
        {"<!DOCTYPE html><html><body>blocked</body></html>", false},
        {"<?xml version=\"1.0\"?><!-- <HtMl> --><a/>", false}, // even inside a comment
        {"<a/>", false},                                       // four bytes or fewer
        {"     ", false},                                      // only blanks
        {"plain text, no markup", false},
        {"<root>" + std::string(60, 'x') + "<html>", true}, // beyond the first 63 bytes
        {std::string(reinterpret_cast<const char*>(mbx.GetData()), static_cast<size_t>(mbx.GetSize())),
         false},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        MMemoryStream stream;
        Fill(stream, c.bytes);
        EXPECT_EQ(IsValidXmlStream(stream), c.expected);
        EXPECT_EQ(stream.GetPosition(), 0);
        EXPECT_EQ(stream.GetSize(), static_cast<long long>(c.bytes.size()));
    }
}

TEST(IsSafeServerPath, KeepsServerDataBelowTheServerAndTheOverrideFolder)
{
    const std::pair<const char*, bool> cases[] = {
        {"/download/PKG/Sample/Sample_17.05.pkg", true},
        {"/download/addons/Kit 2.beatwrightpack", true},
        {"download/x", false},       // no leading "/": would join to the host name
        {"//evil.example/x", false}, // another host
        {"/download/../../etc/passwd", false},
        {"/download/./x", false},
        {"/download/a\\..\\b", false},
        {"/download/x\n", false},
        {"/", false},
        {"", false},
    };
    for (const auto& [path, safe] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(IsSafeServerPath(path), safe);
    }
}

} // namespace
