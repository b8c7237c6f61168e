#include "xml/MXMLParser.h"

#include "kernel/MException.h"
#include "tests/xml/TestXml.h"
#include "xml/MWordParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

/// What one build left: the tree, the result of Process, and the error raised (if any).
std::string Build(const std::string& bytes, bool plainRounds)
{
    BytesStream stream(bytes);
    MXmlItem item;
    std::string outcome;
    try {
        MWordParser parser(stream);
        MLibraryInternals::MXMLParser builder(item, plainRounds);
        outcome = builder.Process(parser) ? "stopped " : "ended ";
    } catch (const MException& error) {
        outcome = "raised " + std::to_string(error.code) + " " + ToUTF8(error.message) + " ";
    }
    return outcome + Dump(item);
}

/// The bytes taken straight from the text must build what the tokenizer builds.
void ExpectSameBuild(const std::string& bytes)
{
    EXPECT_EQ(Build(bytes, true), Build(bytes, false)) << "for: " << bytes;
}

} // namespace

TEST(MXMLParser, PlainRoundsBuildWhatTheTokenizerBuilds)
{
    const char* const kCases[] = {
        "<r a=\"1\" b=\"two words\"><c/><d>text</d></r>",
        "< r >< c / >< /c ></ r >",
        "<r\n  a\n=\n\"1\"\t/>",
        "<r><x></X></r>",            // names compare ignoring case
        "<r><x></y></r>",            // wrong closing name
        "</r>",                      // closing with nothing open
        "text<r/>",                  // text before the first element
        "   \n <r>  a \t\n b  </r>", // white space collapsed and trimmed
        "<r>a<b/>c<d/>  e  </r>",    // texts joined with one blank
        "<r>a &amp; b</r>",
        "<r a=\"x&lt;y\"/>",
        "<r a=\"two\nlines\"/>",
        "<r a='1'/>",
        "<r a=1 b=\"2\"/>",
        "<r a=\"\"/>",
        "<r a=\"1\"b=\"2\"/>",
        "<r a=\"1\" ?>",
        "<r a = \"1\" / >",
        "<r a=\"1\" / x>",
        "<r a>",
        "<r a=>",
        "<r a=\"1>",
        "<r><!-- c --><x/></r>",
        "<?xml version=\"1.0\"?><r><x/></r>",
        "<r><![CDATA[ <x/> ]]></r>",
        "<r/><after/>",
        "<r></r>tail",
        "<r><x>",
        "<r",
        "<",
        "<r>caf\xC3\xA9 \xF0\x9F\x8E\xB5</r>",
        "<caf\xC3\xA9 n\xC3\xA4me=\"\xE2\x82\xAC\"></CAF\xC3\x89>",
        "<r a=\"1\" b=\"1\" c=\"1\" d=\"1\" e=\"1\" f=\"1\" g=\"1\" h=\"1\" i=\"1\" j=\"1\" k=\"1\" "
        "l=\"1\" m=\"1\" n=\"1\" o=\"1\" p=\"1\" q=\"1\"/>",
        "<r><aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa "
        "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb=\"v\"/></r>",
        "<r>\xC2\xA0x\xC2\xA0</r>", // no-break spaces are not trimmed
        "<r>a long text of single blanks only, longer than thirty-two bytes</r>",
        "<r>a long text whose blanks  come twice in the middle of its bytes</r>",
        "<r>a long text with a tab\there and a line\nend in the middle of its bytes</r>",
        // Comments, taken up to the first "-->" after "<!-".
        "<r>a<!-- x -- y -->b<!----><!--->c<!-x-->d</r>",
        "<r><!-- never closed </r>",
        "<r><! -- spaced --></r>",
        "<!-- before --><r/>",
        "text<!-- c --><r/>",
        // What a 16-byte block notes, on either side of its end.
        "<r>0123456789abcde  f</r>",
        "<r>0123456789abcdef &amp; g</r>",
        "<r>0123456789abcdefghijklmnop \t </r>",
        "<r>0123456789abcdefghij\xC3\xA9 \xE4\xB8\xAD</r>",
        "<r a=\"0123456789abcdefghij&amp;\"/>",
        "<r a=\"0123456789abcdefghij\nk\"/>",
        "<r a=\"0123456789abcdefghij\xC3\xA9\" b=\"0123456789abcdefghijklm\"/>",
        "<r><name0123456789abcdefghijklm attribute0123456789abcdefgh=\"1\"/></r>",
        // Attribute names predicted from the element of the same name before.
        "<r><p ab=\"1\" b=\"2\"/><p a=\"1\" b=\"2\"/><p abc=\"1\" a =\"2\"/><P a=\"3\" b\n=\"4\"/>"
        "<p a=\"5\"b=\"6\"/><q b=\"7\" a=\"8\"/></r>",
        // End tags told by the start tag's bytes: 16 and 17 bytes, a last byte off, other case.
        "<r><abcdefghijklmnop></abcdefghijklmnop><abcdefghijklmnopq></abcdefghijklmnopq>"
        "<Ab></aB><abcdefghijklmnop></abcdefghijklmnoq></r>",
        "<r><a><b/></a><a><b></b></A><b><a></a ></b></r>",
        // Texts above U+00FF kept as UTF-8, then grown by later pieces.
        "<r a=\"\xE4\xB8\xAD\xE6\x96\x87\" b=\"0123456789abc\xE2\x82\xAC\">\xD0\x96<!-- c -->\xC3\xA9 "
        "tail<x/>\xE4\xB8\xAD</r>",
        "<r>0123456789abcdefghij\xF0\x9F\x8E\xB5<x/>more</r>",
    };
    for (const char* text : kCases)
        ExpectSameBuild(text);
    // Deeper than the start tags kept for their end tags, closed right and once wrong.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "<e" + std::to_string(i % 3) + ">";
    for (int i = 39; i >= 0; --i)
        deep += "</e" + std::to_string(i % 3) + ">";
    ExpectSameBuild(deep);
    deep.replace(deep.rfind("</e0>"), 5, "</e1>");
    ExpectSameBuild(deep);
}

TEST(MXMLParser, RandomDocumentsBuildAlike)
{
    // Documents stitched from pieces that sit on the edges of plain rounds.
    const char* const kPieces[] = {
        "<a>",
        "</a>",
        "<B>",
        "</b>",
        "<a/>",
        "< a x=\"1\">",
        "<a x=\"1\" y=\"\"/>",
        "text",
        " ",
        "\n",
        "\t",
        "&amp;",
        "<!-- c -->",
        "<?pi x?>",
        "\"",
        "=",
        "/",
        ">",
        "<",
        "x=\"v\"",
        "'",
        "?",
        "\xC3\xA9",
        "<c d=e>",
        "</ a >",
        "<![CDATA[z]]>",
        "\r\n",
        "<!DOCTYPE a>",
        "<!--",
        "<!-",
        "-->",
        "0123456789abcdef",
        "\xE4\xB8\xAD",
        "\xF0\x9F\x8E\xB5",
    };
    std::mt19937 random(14);
    std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(kPieces)) - 1);
    std::uniform_int_distribution<int> length(1, 24);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += kPieces[piece(random)];
        ExpectSameBuild(text);
        if (HasFailure())
            return;
    }
}
