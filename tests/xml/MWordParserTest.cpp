/*
 * Checks a mark-up word parser on short inputs: what its reads return, which characters they take
 * and when the data counts as ended. Parsing owns the chain from bytes to parser, so a test keeps
 * it alive while using parser(). The parser holds its position between calls, so the reads on one
 * Parsing build on each other and cannot be reordered.
 */
#include "xml/MWordParser.h"

#include "kernel/MEncoding.h"
#include "kernel/MStreamTextReader.h"
#include "tests/xml/TestXml.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A mark-up parser over the lines of text (read from a stream) or over text given whole.
class Parsing
{
public:
    static std::unique_ptr<Parsing> OverLines(const std::string& text)
    {
        return std::unique_ptr<Parsing>(new Parsing(text, true));
    }
    static std::unique_ptr<Parsing> OverText(const std::string& text)
    {
        return std::unique_ptr<Parsing>(new Parsing(text, false));
    }

    MWordParser& parser() { return *mParser; }

private:
    Parsing(const std::string& text, bool lines)
        : mStream(text), mReader(mStream, *MEncoding::GetCodec("utf-8"))
    {
        // The stream and the reader are built in both cases, but the whole-text parser is given
        // the text itself and no reader.
        if (lines)
            mParser = std::make_unique<MWordParser>(mReader);
        else
            mParser = std::make_unique<MWordParser>(MStringT<60>(text.c_str()));
        mParser->SetMarkupClasses();
    }

    // Members are built in this order and destroyed in reverse: the reader is made over the stream
    // and the line parser over the reader, so the parser stays last.
    BytesStream mStream;
    MStreamTextReader mReader;
    std::unique_ptr<MWordParser> mParser;
};

std::string Str(const MStringT<60>& text)
{
    return ToUTF8(text);
}

} // namespace

TEST(MWordParser, ReadGivesWordsAndLeavesSpecialCharacters)
{
    for (const bool lines : {true, false}) {
        SCOPED_TRACE(lines);
        auto words = lines ? Parsing::OverLines("  ab  cd") : Parsing::OverText("  ab  cd");
        EXPECT_EQ(Str(words->parser().Read()), "ab");
        EXPECT_EQ(Str(words->parser().Read()), "cd");
        // Taking the last word does not yet count as the end; it needs one more Read, which finds
        // nothing.
        EXPECT_FALSE(words->parser().IsEnd());
        EXPECT_EQ(Str(words->parser().Read()), "");
        EXPECT_TRUE(words->parser().IsEnd());

        auto special = lines ? Parsing::OverLines("ab=cd") : Parsing::OverText("ab=cd");
        MWordParser& parser = special->parser();
        EXPECT_EQ(Str(parser.Read()), "ab");
        EXPECT_EQ(Str(parser.Read()), "=");
        // Read hands out a special character without moving past it, so "=" comes twice;
        // ReadSpecChar is what takes it.
        EXPECT_EQ(Str(parser.Read()), "=");
        EXPECT_EQ(parser.ReadSpecChar(), u'=');
        EXPECT_EQ(Str(parser.Read()), "cd");

        auto word = lines ? Parsing::OverLines("  x") : Parsing::OverText("  x");
        // With an ordinary character ahead the result is 0, and the word is still there for Read.
        EXPECT_EQ(word->parser().ReadSpecChar(), 0);
        EXPECT_EQ(Str(word->parser().Read()), "x");
    }
}

TEST(MWordParser, CollapsingReadMakesEachWhiteRunOneBlank)
{
    struct Case
    {
        const char* text;
        const char* expected;
        // What IsEnd gives after the read: true for "abc", where the text runs out before a '<'
        // and still comes back without an error.
        bool end;
    };
    constexpr Case kCases[] = {
        {"abc<", "abc", false},
        {"  Hello   world  <", " Hello world ", false},
        {"   <", " ", false},
        {"<", "", false},
        {"abc", "abc", true},
        {"a\nb<", "a b", false},
        {"a\n\n\t b <rest", "a b ", false},
        {"\n\nx<", "x", false}, // empty lines before the text are fetched, not read as blanks
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto parsing = Parsing::OverLines(c.text);
        EXPECT_EQ(Str(parsing->parser().ReadToCharacterNoException('<')), c.expected);
        EXPECT_EQ(parsing->parser().IsEnd(), c.end);
    }
}

TEST(MWordParser, VerbatimReadJoinsLinesWithNothing)
{
    auto parsing = Parsing::OverLines("a b\ncd\"rest");
    // With 0 as second argument blanks stay as they are, but the line break is gone: "a b" and
    // "cd" join to "a bcd". The quote is taken as well, so "rest" is next.
    EXPECT_EQ(Str(parsing->parser().ReadToCharacter('"', 0)), "a bcd");
    EXPECT_EQ(Str(parsing->parser().Read()), "rest");

    auto text = Parsing::OverText("a b\ncd\"");
    EXPECT_EQ(ToU16(text->parser().ReadToCharacter('"', 0)), u"a b\ncd");
}

TEST(MWordParser, ReadsToSequenceWithinOneWord)
{
    auto parsing = Parsing::OverLines(" x  y-->z");
    // The sequence is found inside the word "y-->z": the "y" before it joins "x" with one blank,
    // and "z" is left for the next Read.
    EXPECT_EQ(Str(parsing->parser().ReadToSequence("-->")), "x y");
    EXPECT_EQ(Str(parsing->parser().Read()), "z");

    auto upper = Parsing::OverLines("a]]>b");
    EXPECT_EQ(Str(upper->parser().ReadToSequence("]]>")), "a");
}

TEST(MWordParser, RaisesWhenTheDataEndsBeforeTheDelimiter)
{
    const std::u16string message = u"Invalid file contents. No ending delimiter found.";
    auto collapsing = Parsing::OverLines("abc");
    EXPECT_TRUE(ThrowsMException([&] { (void)collapsing->parser().ReadToCharacter('>', 1); }, message, 256));
    // The failed read has used up "abc", which is why the same call does not raise a second time.
    EXPECT_TRUE(collapsing->parser().IsEnd());
    EXPECT_EQ(Str(collapsing->parser().ReadToCharacter('>', 1)), ""); // nothing left: no error

    auto verbatim = Parsing::OverLines("abc\ndef");
    EXPECT_TRUE(ThrowsMException([&] { (void)verbatim->parser().ReadToCharacter('"', 0); }, message, 256));

    // The blank between "--" and ">" keeps them from matching "-->".
    auto sequence = Parsing::OverLines("x -- >");
    EXPECT_TRUE(ThrowsMException([&] { (void)sequence->parser().ReadToSequence("-->"); }, message, 256));

    auto empty = Parsing::OverLines("");
    EXPECT_EQ(Str(empty->parser().ReadToSequence("-->")), "");
    EXPECT_TRUE(empty->parser().IsEnd());
}
