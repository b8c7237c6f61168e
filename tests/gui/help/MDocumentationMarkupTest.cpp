/*
 * Checks the text functions that turn help mark-up into HTML: rewriting tags, replacing icons by a
 * word or a picture, extracting a name, escaping, and cutting text to a number of UTF-8 bytes.
 * Each is tried on its own with small tables of input and expected output. Tags are matched
 * without regard to case, and an icon tag that is never closed runs to the end of the text. Some
 * functions return a new string, while the two that replace icons change the string they are
 * given.
 */
#include "gui/help/MDocumentationMarkup.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string Processed(const char* text)
{
    return ProcessDocumentationString(MStringT<60>(text)).GetSTDString();
}

std::string WithoutIcons(const char* text)
{
    MStringT<60> s(text);
    ReplaceImgWithThis(s);
    return s.GetSTDString();
}
} // namespace

TEST(ProcessDocumentationString, RewritesEveryHelpTagInBothCases)
{
    struct Case
    {
        const char* tag;
        const char* html;
    };
    // Most tags become a span whose class is the tag's name. The headings do not map by number: l1
    // gives h3, while l2 and l3 both give h2. A closing p leaves nothing, since a paragraph
    // becomes a single line break.
    constexpr Case kSteps[] = {
        {"<name>", "<span class=\"name\">"},
        {"</name>", "</span>"},
        {"<shortcut>", "<span class=\"shortcut\">"},
        {"</shortcut>", "</span>"},
        {"<shortcutnop>", "<span class=\"shortcutnop\">"},
        {"</shortcutnop>", "</span>"},
        {"<control>", "<span class=\"control\">"},
        {"</control>", "</span>"},
        {"<value>", "<span class=\"value\">"},
        {"</value>", "</span>"},
        {"<range>", "<span class=\"range\">"},
        {"</range>", "</span>"},
        {"<reference>", "<span class=\"reference\">"},
        {"</reference>", "</span>"},
        {"<symbol>", "<span class=\"symbol\">"},
        {"</symbol>", "</span>"},
        {"<example>", "<span class=\"example\">"},
        {"</example>", "</span>"},
        {"<cred>", "<span class=\"cred\">"},
        {"</cred>", "</span>"},
        {"<cblue>", "<span class=\"cblue\">"},
        {"</cblue>", "</span>"},
        {"<cgreen>", "<span class=\"cgreen\">"},
        {"</cgreen>", "</span>"},
        {"<module>", "<span class=\"module\">"},
        {"</module>", "</span>"},
        {"<p>", "<br />"},
        {"</p>", ""},
        {"<l1>", "<h3>"},
        {"</l1>", "</h3>"},
        {"<l2>", "<h2>"},
        {"</l2>", "</h2>"},
        {"<l3>", "<h2>"},
        {"</l3>", "</h2>"},
        {"<header1>", "<h3>"},
        {"</header1>", "</h3>"},
        {"<header2>", "<h2>"},
        {"</header2>", "</h2>"},
    };
    // Thirteen span tags, p, three l levels and two headers, each opened and closed, make 38. A
    // row lost by accident stops the build instead of quietly shrinking the test.
    static_assert(std::size(kSteps) == 38);
    for (const Case& c : kSteps) {
        SCOPED_TRACE(c.tag);
        std::string upper = c.tag;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // One text holds the tag in both cases, so a single call shows that every occurrence is
        // replaced and the letters around them survive.
        const std::string text = std::string("a") + c.tag + "b" + upper + "c";
        EXPECT_EQ(Processed(text.c_str()), std::string("a") + c.html + "b" + c.html + "c");
    }
}

TEST(ProcessDocumentationString, LeavesOtherMarkupAlone)
{
    struct Case
    {
        const char* text;
        const char* html;
    };
    // Tags match as a whole, closing bracket included: <p/> is not <p>, <li> is not <l1>, and
    // <shortcut> does not match the start of <shortcutnop>.
    constexpr Case kCases[] = {
        {"", ""},
        {"plain <b>bold</b> <p/> <s/><li>", "plain <b>bold</b> <p/> <s/><li>"},
        {"<shortcutnop>x</shortcutnop><shortcut>y</shortcut>",
         "<span class=\"shortcutnop\">x</span><span class=\"shortcut\">y</span>"},
        // Replaced text is not searched again: a step's output never feeds its own pattern.
        {"<p><p>", "<br /><br />"},
        {"<control>Ctrl+C</control> copies.<p>Next",
         "<span class=\"control\">Ctrl+C</span> copies.<br />Next"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Processed(c.text), c.html);
    }
}

TEST(ReplaceImgWithThis, StartsTheSentenceUnlessACapitalOrDigitFollows)
{
    struct Case
    {
        const char* text;
        const char* result;
    };
    // A capital or digit after the tag means the sentence can stand without the icon, so the tag
    // just goes and the space after it stays. Otherwise, also at the end of the text, the tag
    // becomes "This".
    constexpr Case kCases[] = {
        {"<img icon=\"help\"> opens the help.", "This opens the help."},
        {"<IMG ICON=help> Opens", " Opens"},
        {"<img icon=x> 12 steps", " 12 steps"},
        {"Press <img icon=x>", "Press This"},
        // Each icon counts alone: the first sees the second tag follow, not a word.
        {"<img icon=a><img icon=b> twice", "ThisThis twice"},
        {"no icon here", "no icon here"},
        {"", ""},
        // No closing ">": the rest of the text is the tag, and the loop ends.
        {"Click <img icon=\"help\" and more", "Click This"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WithoutIcons(c.text), c.result);
    }
}

TEST(MReplaceDocumentationIcons, PutsOnePicturePerIconAndEndsOnAnOpenTag)
{
    int pictures = 0;
    // The counter is captured by reference and runs on through all three texts below.
    const auto picture = [&] {
        ++pictures;
        return MStringT<60>(" src=\"images/p.png\" ");
    };
    MStringT<60> title("<img icon=a> Knob <img icon=b>");
    EXPECT_TRUE(MReplaceDocumentationIcons(title, picture));
    // The callback's text goes between "<img" and "/>", so it has to bring its own spaces.
    EXPECT_EQ(title.GetSTDString(), "<img src=\"images/p.png\" /> Knob <img src=\"images/p.png\" />");
    EXPECT_EQ(pictures, 2);

    MStringT<60> open("Knob <img icon=a");
    EXPECT_TRUE(MReplaceDocumentationIcons(open, picture));
    EXPECT_EQ(open.GetSTDString(), "Knob <img src=\"images/p.png\" />");

    MStringT<60> none("Knob");
    EXPECT_FALSE(MReplaceDocumentationIcons(none, picture));
    // Two icons in the title and one in the open tag make three; a text without icons returns
    // false and never calls back.
    EXPECT_EQ(pictures, 3);
}

TEST(MGetDocumentationName, TakesTheTextUpToTheFirstClosingTag)
{
    struct Case
    {
        const char* text;
        const char* name;
    };
    // Without both tags in the right order the result is empty, the same as for an empty name, so
    // a caller cannot tell these apart.
    constexpr Case kCases[] = {
        {"<name>Volume</name> sets the level.", "Volume"},
        {"<NAME>Pan</Name>", "Pan"},
        {"no tag", ""},
        {"<name>open", ""},
        // The first closing tag comes before the opening one.
        {"</name><name>Late</name>", ""},
        {"<name></name>", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MGetDocumentationName(MStringT<60>(c.text)).GetSTDString(), c.name);
    }
}

TEST(MEscapeHTML, EscapesMarkupCharacters)
{
    // The ampersands that escaping adds must not be escaped again, so < gives &lt; and not
    // &amp;lt;. Text that is already escaped gets a second layer, as the last part shows, so this
    // should be applied once only.
    EXPECT_EQ(MEscapeHTML(MStringT<60>("a<b>&\"c\" &amp;")).GetSTDString(),
              "a&lt;b&gt;&amp;&quot;c&quot; &amp;amp;");
}

TEST(MCutToUTF8Bytes, CutsAtCharacterBoundaries)
{
    // "é" takes two bytes, "€" three, the clef (a surrogate pair) four.
    const MStringT<60> text = MStringT<60>::CreateUTF16(u"a\u00e9\u20ac\U0001D11Eb");
    struct Case
    {
        int bytes;
        int length;
    };
    // The characters end at bytes 1, 3, 6, 10 and 11, and one that does not fit whole is dropped:
    // 9 bytes stop before the clef. The length counts UTF-16 units, so the clef adds two and 10
    // bytes give 5. A limit beyond the text keeps all of it.
    constexpr Case kCases[] = {{0, 0}, {1, 1}, {2, 1},  {3, 2},  {5, 2},
                               {6, 3}, {9, 3}, {10, 5}, {11, 6}, {99, 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(MCutToUTF8Bytes(text, c.bytes).GetLength(), c.length);
    }
}
