#include "gui/content/MSTML.h"

#include "gui/content/MContent.h"
#include "kernel/MException.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/GoldenBitmap.h"
#include "tests/gui/content/STMLTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Parse(const char* markup, bool singleLine = false)
{
    MSTML document;
    document.SingleLine = singleLine;
    document.Load(MStringT<60>(markup));
    return STMLDump::Of(document);
}

TEST(MSTMLParsing, TagsBecomeParagraphsRunsRowsAndObjects)
{
    struct Case
    {
        const char* markup;
        const char* tree;
    };
    const Case cases[] = {
        // Runs: the base style, bold, the base style again.
        {"a <b>bold</b> c", "\np0: \"a \" \"bold\" f1 \" c\"\n"},
        {"<p>x", "\np0: \"x\"\n"},
        {"a<p><p>b", "\np0: \"a\"\np0:\np0: \"b\"\n"},
        // Leading whitespace goes; two spaces reach the document as one.
        {"   lead  two", "\np0: \"lead two\"\n"},
        {"<center><l1>A</l1><spacer><spacer><i>B</i>", "\np1: \"A\" f4 \"  \" \"B\" f2\n"},
        // A closing tag without its opening only pops down to the base.
        {"</b></b>x<b>y", "\np0: \"x\" \"y\" f1\n"},
        // The alignment stays after its closing tag, in a new paragraph.
        {"<center>a</center>b", "\np1: \"a\"\np1: \"b\"\n"},
        {"<right>r<justify>j<left>l", "\np2: \"r\"\np3: \"j\"\np0: \"l\"\n"},
        // Cells without "/td", the row closed, then more text in the document.
        {"<tr><td>a<td width=30%>b</tr>after",
         "\ntr\n  td 0%"
         " v0\n    p0: \"a\"\n  td 30% v0\n    p0: \"b\"\np0: \"after\"\n"},
        // Text between cells is dropped.
        {"<tr>lost<td>a</td>lost too</tr>", "\ntr\n  td 0% v0\n    p0: \"a\"\n"},
        {"<td>no row</td>", "\np0: \"no row\"\n"},
        {"<li>item</li>", "\ntr\n  td 0% auto v1\n    img icon 90\n  td 0% v0\n    p0: \"item\"\n"},
        {"<li size=1>x</li><li size=7>y</li>",
         "\ntr\n  td 0% auto v1\n    img icon 89\n  td 0% v0\n    p0: \"x\"\ntr\n  td 0% auto v1\n"
         "    img icon 91\n  td 0% v0\n    p0: \"y\"\n"},
        // A self-closed image is one inline object; its closing half does nothing.
        {"a<img icon=ok/>b", "\np0: \"a\" <img icon 45> \"b\"\n"},
        {"<img icon=nosuchicon number=3>", "\np0: <img key 3>\n"},
        {"<img number=3 bitmap=question>", "\np0: <img bitmap 3>\n"},
        // A line ends the paragraph; a rectangle leaves it current.
        {"a<hline>b", "\np0: \"a\"\nhline 1 c1 a200\np0: \"b\"\n"},
        {"a<rectangle width=10 height=4>b", "\np0: \"ab\"\nrectangle 10x4 #FF0000FF\n"},
        {"<indicator value=0.25>", "\nindicator 0.250000\n"},
        {"<cred>r<cgreen>g</cgreen>r</cred><cblue>b<cd>d",
         "\np0: \"r\" c2 \"g\" c3 \"r\" c2 \"b\" c4 \"d\" c0\n"},
        {"<c color=FF000080>x</c>y<c color=00FF00>z", "\np0: \"x\" c0 #FF000080 \"y\" \"z\" c0 #00FF00FF\n"},
        {"<alpha value=128>x</alpha>y<alpha>z", "\np0: \"x\" a128 \"y\" \"z\"\n"},
        {"<ci>x</ci>y</ci></ci><ci>z", "\np0: \"x\" inv \"y\" \"z\"\n"},
        {"a<header1>T</header1>b", "\np0: \"a\"\np0:\np0: \"T\" f4\np0:\np0: \"b\"\n"},
        {"<p singleline=1 invert=1>x", "\np16: \"x\"\n"},
        // Tag sets replay their tags; the closing tag replays the closes backwards.
        {"<tagset name=w><b><cred></tagset><w>x</w>y", "\np0: \"x\" f1 c2 \"y\"\n"},
        // A tag set cannot take a built-in name.
        {"<tagset name=b><cred></tagset><b>x</b>", "\np0: \"x\" f1\n"},
        {"<tagset name=w><b></tagset><tagset name=w><i></tagset><w>x</w>y", "\np0: \"x\" f2 \"y\"\n"},
        {"<unknown a=1>x</unknown>", "\np0: \"x\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(Parse(c.markup), c.tree);
    }
    EXPECT_EQ(Parse("a<p singleline=0>b", true), "\np16: \"a\"\np0: \"b\"\n");
}

TEST(MSTMLParsing, BrokenNestingNeverCrashesNorLoops)
{
    // A row inside a row before any cell gets an implicit cell to live in.
    EXPECT_EQ(Parse("<tr><tr>x"), "\ntr\n  td 0% v0\n    tr\n");
    EXPECT_EQ(
        Parse("<tr><td>a</td><li>b</li>c"),
        "\ntr\n  td 0% v0\n    p0: \"a\"\n  td 0% v0\n    tr\n      td 0% auto v1\n        img icon 90\n"
        "      td 0% v0\n        p0: \"b\"\n    p0: \"c\"\n");
    // A tag set naming itself stops replaying at a fixed depth and after a fixed number of tags.
    EXPECT_EQ(Parse("<tagset name=r><r><b></tagset><r>x</r>y"), "\np0: \"x\" f1 \"y\"\n");
    EXPECT_EQ(Parse("<tagset name=a><b1></tagset><tagset name=b1><a><a></tagset><a>x"), "\np0: \"x\"\n");
    // Four uses a level would be 4^16 tags within the depth: a document replays at most so many.
    MSTML exploding;
    exploding.Load(MStringT<60>("<tagset name=q><q><q><q><q></tagset><q>x"));
    EXPECT_EQ(STMLDump::Of(exploding), "\np0: \"x\"\n");
    EXPECT_EQ(exploding.GetReplayedTagCount(), MSTML::kMaxReplayedTags);
    // A set naming itself once stops at the depth: one tag a level.
    MSTML self;
    self.Load(MStringT<60>("<tagset name=r><r></tagset><r>x"));
    EXPECT_EQ(self.GetReplayedTagCount(), MSTML::kMaxReplayDepth);
}

TEST(MSTMLParsing, MalformedMarkupThrowsAndKeepsWhatWasParsed)
{
    MSTML document;
    try {
        document.Load(MStringT<60>("one <b>two</b><p>three<p =>"));
        FAIL() << "no exception";
    } catch (const MException& e) {
        EXPECT_EQ(e.code, 256);
        EXPECT_EQ(e.message.GetSTDString().rfind("Invalid file contents. ", 0), 0u);
    }
    EXPECT_EQ(STMLDump::Of(document), "\np0: \"one \" \"two\" f1\np0: \"three\"\n");

    // A content keeps the part parsed before the fault.
    MContentData data;
    data.SetSTML(MStringT<60>("kept<tr =>"));
    ASSERT_NE(data.STML, nullptr);
    EXPECT_EQ(STMLDump::Of(*data.STML), "\np0: \"kept\"\n");
}

TEST(MSTMLParsing, AttributeValues)
{
    struct SizeCase
    {
        const char* text;
        MSTMLSize::Type type;
        int value;
        int metric;
    };
    const SizeCase sizes[] = {
        {"", MSTMLSize::Pixels, 0, 0},
        {"12", MSTMLSize::Pixels, 12, 0},
        {"50%", MSTMLSize::Percent, 50, 0},
        {"MaxStdIconSizeX", MSTMLSize::Metric, 0, MStyleMetrics::MaxStdIconSizeX},
        {"-5", MSTMLSize::Metric, 0, 0},
        {"maxstdiconsizex", MSTMLSize::Metric, 0, MStyleMetrics::MaxStdIconSizeX},
        {"99999999999", MSTMLSize::Pixels, 1000000, 0},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.text);
        MSTMLSize size;
        size.ParseString(MStringT<60>(c.text));
        EXPECT_EQ(size.SizeType, c.type);
        EXPECT_EQ(size.Value, c.value);
        EXPECT_EQ(size.MetricIndex, c.metric);
    }

    MSTML document;
    document.Load(
        MStringT<60>("<p fillalpha=50 fill=10203040 invert=2>x<tr padding=3 border=1 borderalpha=80 "
                     "cellspaces=5 height=100%><td valign=fill width=MaxStdIconSizeX autosize=1>a"
                     "<td valign=bottom><img id=abcdef><img id=ab>"));
    const auto& paragraph = static_cast<const MSTMLParagraph&>(*document.Items[0]);
    EXPECT_EQ(paragraph.FillOpacity, 0x50);
    EXPECT_EQ(paragraph.FillColor, MColor(0x10, 0x20, 0x30, 0x40));
    EXPECT_EQ(paragraph.Invert, 1);
    const auto& row = static_cast<const MSTMLTableRow&>(*document.Items[1]);
    EXPECT_EQ(row.InnerMargin, 3);
    EXPECT_EQ(row.Border, 1);
    EXPECT_EQ(row.BorderOpacity, 0x80);
    EXPECT_EQ(row.CellSpacing, 5);
    EXPECT_EQ(row.RowHeight.SizeType, MSTMLSize::Percent);
    ASSERT_EQ(row.Cells.size(), 2u);
    EXPECT_EQ(row.Cells[0]->VAlign, MVerticalObjectLayout::Center);
    EXPECT_EQ(row.Cells[0]->AutoSize, 1);
    EXPECT_EQ(row.Cells[1]->VAlign, MVerticalObjectLayout::Bottom);
    const auto& images = static_cast<const MSTMLParagraph&>(*row.Cells[1]->Items[0]);
    ASSERT_GE(images.Runs.size(), 2u);
    // Four characters at most, the first in the lowest byte.
    EXPECT_EQ(static_cast<const MSTMLImage&>(*images.Runs[0]->Object).Value, 0x64636261);
    EXPECT_EQ(static_cast<const MSTMLImage&>(*images.Runs[1]->Object).Value, 0x6261);
}

TEST(MSTMLParsing, TheImageSetRefusesAnImageWhenFull)
{
    MSTML document;
    MBitmap bitmaps[2];
    for (int key = 0; key < MSTML::kImageSlots; ++key)
        ASSERT_TRUE(document.InsertImage(key * 64, &bitmaps[0], nullptr)); // every key starts at slot 0
    EXPECT_FALSE(document.InsertImage(5000, &bitmaps[1], nullptr));
    EXPECT_EQ(document.FindImage(5000), nullptr);
    ASSERT_NE(document.FindImage(63 * 64), nullptr);
    // The same key is replaced, not added.
    EXPECT_TRUE(document.InsertImage(128, &bitmaps[1], nullptr));
    EXPECT_EQ(document.FindImage(128)->Bitmap, &bitmaps[1]);

    // A copy keeps the images and duplicates the items.
    document.Load(MStringT<60>("<b>x</b><hline>"));
    const MSTML copy(document);
    EXPECT_EQ(copy.FindImage(128)->Bitmap, &bitmaps[1]);
    EXPECT_EQ(STMLDump::Of(copy), STMLDump::Of(document));
    EXPECT_NE(copy.Items[0].get(), document.Items[0].get());
}

// Layout through a style drawer with DejaVu Sans 12 (the test style has no factor: standard
// units are pixels).
class MSTMLLayout : public ::testing::Test
{
protected:
    STMLStyle style;
    MBitmap target;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{nullptr, 0, &style, &target};
    int line = style.Normal.GetLineHeight();

    MSTMLState State(MSTML& document)
    {
        return {&document, &drawer, MStdFont::Normal, MColor(20, 20, 20, 255)};
    }
    int TextWidth(const char* text) { return style.Normal.GetTextSize(MStringT<60>(text)).x; }
};

TEST_F(MSTMLLayout, CellsShareTheRowWidth)
{
    struct Case
    {
        const char* markup;
        int width;
        std::vector<int> widths;
    };
    // Cells have an inset of 2 on each side by default; padding=0 removes it.
    const Case cases[] = {
        {"<tr><td width=24 padding=0><td padding=0>", 200, {24, 176}},
        {"<tr><td padding=0><td padding=0>", 200, {100, 100}},
        {"<tr><td padding=0><td padding=0><td padding=0>", 100, {33, 33, 34}},
        {"<tr><td width=30% padding=0><td padding=0>", 100, {30, 70}},
        {"<tr><td width=24><td>", 200, {28, 172}},
        {"<tr cellspaces=5><td padding=0><td padding=0><td padding=0>", 110, {33, 33, 34}},
        {"<tr padding=3 border=2><td padding=0>", 110, {100}},
        // Percentages beyond 100 leave the cells without width nothing, never less.
        {"<tr><td width=80% padding=0><td width=40% padding=0><td padding=0>", 100, {80, 40, 0}},
        // Fixed cells wider than the row leave the shared cells 0.
        {"<tr><td width=300 padding=0><td padding=0>", 100, {300, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        MSTML document;
        document.Load(MStringT<60>(c.markup));
        MSTMLState state = State(document);
        document.Prepare(state, {c.width, 100});
        const auto& row = static_cast<const MSTMLTableRow&>(*document.Items[0]);
        std::vector<int> widths;
        for (const auto& cell : row.Cells)
            widths.push_back(cell->ComputedWidth);
        EXPECT_EQ(widths, c.widths);
    }
}

TEST_F(MSTMLLayout, RowsAutosizeCellsAndHeights)
{
    MSTML document;
    document.Load(MStringT<60>("<tr><td autosize=1 padding=0>Volume<td padding=0>a b c</tr>"
                               "<tr height=100%><td>x</tr>"));
    MSTMLState state = State(document);
    // The autosize cell takes its one-line width plus its inset again (0 here).
    document.Prepare(state, {200, 300});
    const auto& first = static_cast<const MSTMLTableRow&>(*document.Items[0]);
    EXPECT_EQ(first.Cells[0]->ComputedWidth, TextWidth("Volume"));
    EXPECT_EQ(first.Cells[1]->ComputedWidth, 200 - TextWidth("Volume"));
    EXPECT_EQ(first.Height, line);
    // "height=100%" fills what is left of the height it is given.
    EXPECT_EQ(document.Items[1]->Height, 300 - line);
    EXPECT_TRUE(document.IsPlastic());

    // Measuring at the widest width, as GetWidth does, stays in range.
    int used = 0;
    EXPECT_EQ(document.ComputeMinimalHeight(state, 2147483647, used), line + line + 4);
    EXPECT_GE(used, TextWidth("Volumea b c"));
    EXPECT_LT(used, 1000);
    EXPECT_GT(document.GetWidth(drawer, 2 * line + 4, MStdFont::Normal), 0);

    // A share of 0 (the other cells take 100 %) is no need, not a division by zero.
    MSTML full;
    full.Load(MStringT<60>("<tr><td width=100%>wide text<td>x"));
    MSTMLState fullState = State(full);
    EXPECT_GT(full.ComputeMinimalHeight(fullState, 300, used), 0);
    EXPECT_GT(full.GetWidth(drawer, 1000, MStdFont::Normal), 0);
    EXPECT_GT(full.ComputeTotallyMinimalWidth(fullState), 0);
}

TEST_F(MSTMLLayout, WidthIsFoundByBisection)
{
    MSTML empty;
    EXPECT_EQ(empty.GetWidth(drawer, 100, MStdFont::Normal), 0);

    const char* text = "one two three four five six";
    MSTML document;
    document.Load(MStringT<60>(text));
    // A text fitting on one line at any width: its one-line width.
    EXPECT_EQ(document.GetWidth(drawer, line, MStdFont::Normal), TextWidth(text));
    // Any height: the widest word (the bisection never tries the lower bound itself).
    EXPECT_NEAR(document.GetWidth(drawer, 1000, MStdFont::Normal), TextWidth("three"), 1);
    // At the height of n lines: the narrowest width the layout engine fits in n lines.
    for (int lines = 2; lines <= 4; ++lines) {
        SCOPED_TRACE(lines);
        MRenderingStringSource source{MStringT<60>(text), &style.Normal};
        const int width = document.GetWidth(drawer, lines * line, MStdFont::Normal);
        EXPECT_EQ(width, MRenderingDrawer::ComputeMinimalWidth(source, lines * line, MSet<char>()));
        MSTMLState state = State(document);
        int used = 0;
        EXPECT_LE(document.ComputeMinimalHeight(state, width, used), lines * line);
        EXPECT_GT(document.ComputeMinimalHeight(state, width - 1, used), lines * line);
    }
}

// Centred lines measured at the widest width (as GetWidth does), also a line of characters
// without width, keep their place in range.
TEST_F(MSTMLLayout, CentredLinesMeasureAtTheWidestWidth)
{
    for (const char16_t* markup : {u"<center>\u0090", u"<center>\u0090<p>one two"}) {
        MSTML document;
        document.Load(MStringT<60>::CreateUTF16(markup));
        MSTMLState state = State(document);
        int used = 0;
        EXPECT_EQ(document.ComputeMinimalHeight(state, 2147483647, used),
                  static_cast<int>(document.Items.size()) * line);
        EXPECT_GE(used, 0);
        EXPECT_GE(document.GetWidth(drawer, line, MStdFont::Normal), 0);
    }
}

TEST_F(MSTMLLayout, PlasticityAndEmptyParagraphs)
{
    MSTML document;
    document.Load(MStringT<60>("<p singleline=1>one two<p><p>"));
    MSTMLState state = State(document);
    EXPECT_FALSE(document.Items[0]->IsPlastic());
    EXPECT_EQ(document.Items[0]->ComputeTotallyMinimalWidth(state), TextWidth("one two"));
    EXPECT_TRUE(document.Items[1]->IsPlastic());
    // An empty paragraph is one line high.
    EXPECT_EQ(document.Items[1]->Prepare(state, {100, 100}), line);
    EXPECT_EQ(document.Items[1]->ComputeTotallyMinimalHeight(state), line);
    int used = 0;
    EXPECT_EQ(document.Items[1]->ComputeMinimalHeight(state, 100, used), line);
}

// Painting into tiny bitmaps, one channel at a time.
class MSTMLPainting : public MSTMLLayout
{
protected:
    MSTMLPainting() { Reset({6, 5}); }
    void Reset(MVector2DT<int> size)
    {
        target.Create(size);
        target.FillRectangleFast({0, 0, size.x - 1, size.y - 1}, MColor(0, 0, 0, 255));
        target.ClearClipRect();
        drawer.SetClipRect({0, 0, size.x - 1, size.y - 1});
    }
    MColor At(int x, int y) const { return target.GetRow(y)[x]; }
};

TEST_F(MSTMLPainting, ColourRules)
{
    // The shade: 16 nearer the middle in the largest channel, the others in proportion.
    EXPECT_EQ(MSTMLItem::GetShade(MColor(200, 100, 0, 7)), MColor(184, 92, 0, 7));
    EXPECT_EQ(MSTMLItem::GetShade(MColor(64, 32, 0, 7)), MColor(80, 40, 0, 7));
    EXPECT_EQ(MSTMLItem::GetShade(MColor(0, 0, 0, 7)), MColor(16, 16, 16, 7));
    EXPECT_EQ(MSTMLItem::GetContrastInversion(MColor(100, 50, 0, 9)), MColor(255, 127, 0, 9));
    EXPECT_EQ(MSTMLItem::GetContrastInversion(MColor(200, 50, 0, 9)), MColor(0, 0, 0, 9));
    EXPECT_EQ(MSTMLItem::GetContrastInversion(MColor(0, 0, 0, 9)), MColor(255, 255, 255, 9));
}

TEST_F(MSTMLPainting, PillowFillAndInversion)
{
    MSTMLContainer item;
    item.FillColor = MColor(255, 0, 0, 255);
    // Red at the top and bottom rows, its shade (239) in the middle row (2 of 0..4).
    MSTML none;
    MSTMLState state = State(none);
    EXPECT_EQ(item.InvertRect(state, {0, 0, 5, 4}, 0, 0, 255), 0);
    EXPECT_EQ(At(0, 0), MColor(255, 0, 0, 255));
    EXPECT_EQ(At(5, 2), MColor(239, 0, 0, 255));
    EXPECT_EQ(At(3, 4), MColor(255, 0, 0, 255));

    // Inside an inverted parent an explicit fill takes its contrast inversion, and the content
    // is drawn normally.
    Reset({6, 5});
    item.FillColor = MColor(100, 0, 0, 255);
    EXPECT_EQ(item.InvertRect(state, {0, 0, 5, 4}, 1, 0, 255), 0);
    EXPECT_EQ(At(0, 0), MColor(255, 0, 0, 255));

    // "invert": the text colour fills and the content is inverted; in an inverted parent the
    // fill is the inverted text colour and the content normal again.
    Reset({6, 5});
    item.Invert = 1;
    EXPECT_EQ(item.InvertRect(state, {0, 0, 5, 4}, 0, 0, 255), 1);
    EXPECT_EQ(At(0, 0), MColor(20, 20, 20, 255));
    EXPECT_EQ(item.InvertRect(state, {0, 0, 5, 4}, 1, 0, 255), 0);
    EXPECT_EQ(At(0, 0), MColor(235, 235, 235, 255));

    // A border of two draws two outlines of the text colour; nothing inside without a fill.
    Reset({6, 5});
    MSTMLContainer framed;
    EXPECT_EQ(framed.InvertRect(state, {0, 0, 5, 4}, 0, 2, 255), 0);
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Rows({
                                           "20 20 20 20 20 20",
                                           "20 20 20 20 20 20",
                                           "20 20  .  . 20 20",
                                           "20 20 20 20 20 20",
                                           "20 20 20 20 20 20",
                                       }));
}

TEST_F(MSTMLPainting, ObjectsInTinyRectangles)
{
    const auto paint = [&](const char* markup, MVector2DT<int> size) {
        Reset(size);
        MSTML document;
        document.Load(MStringT<60>(markup));
        document.Paint(drawer, {0, 0, size.x - 1, size.y - 1}, 0, MStdFont::Normal, MColor());
        return ChannelGrid::Of(target);
    };
    // A rectangle 40 wide in an 8-pixel cell is cut to the cell; two rows high, its outline
    // leaves no inside to fill.
    EXPECT_EQ(
        paint("<tr><td padding=0 width=8><rectangle width=40 height=2 bordercolor=00FF00></td><td>", {10, 4}),
        paint("", {10, 4}));
    paint("<tr><td padding=0 width=8><rectangle width=40 height=2 bordercolor=00FF00></td><td>", {10, 4});
    EXPECT_EQ(ChannelGrid::Of(target, ChannelGrid::Green), ChannelGrid::Rows({
                                                               "255 255 255 255 255 255 255 255   .   .",
                                                               "255 255 255 255 255 255 255 255   .   .",
                                                               "  .   .   .   .   .   .   .   .   .   .",
                                                               "  .   .   .   .   .   .   .   .   .   .",
                                                           }));
    // An indicator with an empty range draws at its left edge instead of dividing by zero.
    paint("<indicator min=1 max=1 value=5 bordercolor=00000000 width=100% height=6>", {8, 6});
    EXPECT_EQ(At(0, 1).Red, 255);
    EXPECT_EQ(At(1, 1).Red, 0);
    // A line of alpha 0 draws nothing.
    EXPECT_EQ(paint("<hline alpha=0 size=3 hspace=0 vspace=0>", {4, 3}), paint("", {4, 3}));
    // The indicator's bar from min to the middle mark when the value is below min.
    paint("<indicator value=-3 middle=0.5 bordercolor=00000000 width=100% height=3>", {11, 3});
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Rows({
                                           "  .   .   .   .   .   .   .   .   .   .   .",
                                           "255 255 255 255 255 255   .   .   .   .   .",
                                           "  .   .   .   .   .   .   .   .   .   .   .",
                                       }));
}

TEST_F(MSTMLPainting, TextRunsTakeTheirColours)
{
    const auto brightest = [&](ChannelGrid::Channel channel) {
        int most = 0;
        for (int y = 0; y < target.GetHeight(); ++y)
            for (int x = 0; x < target.GetWidth(); ++x) {
                const MColor c = At(x, y);
                most = std::max<int>(most, channel == ChannelGrid::Red ? c.Red : c.Green);
            }
        return most;
    };
    // A full block has pixels of full coverage at any hinting; after an H, the run's top-left
    // pixel lies above the glyphs.
    const auto Block = [](const char* tag) {
        return MStringT<60>(tag) << MStringT<60>::CreateUTF16(u"H\u2588");
    };
    Reset({40, 20});
    MSTML red;
    red.Load(Block("<cred>"));
    red.Paint(drawer, {0, 0, 39, 19}, 0, MStdFont::Normal, MColor());
    EXPECT_EQ(brightest(ChannelGrid::Red), 200);
    // At opacity 128 about half of it.
    Reset({40, 20});
    MSTML faint;
    faint.Load(Block("<alpha value=128><cred>"));
    faint.Paint(drawer, {0, 0, 39, 19}, 0, MStdFont::Normal, MColor());
    EXPECT_NEAR(brightest(ChannelGrid::Red), 100, 2);
    // A custom colour at the brightness of the colour it replaces (the text's 20).
    Reset({40, 20});
    MSTML custom;
    custom.Load(Block("<c color=00FF00>"));
    custom.Paint(drawer, {0, 0, 39, 19}, 0, MStdFont::Normal, MColor());
    EXPECT_EQ(brightest(ChannelGrid::Green), 20);
    EXPECT_EQ(brightest(ChannelGrid::Red), 0);
    // An inverted run is a block of the text colour with glyphs in its contrast colour.
    Reset({40, 20});
    MSTML inverted;
    inverted.Load(Block("<ci>"));
    inverted.Paint(drawer, {0, 0, 39, 19}, 0, MStdFont::Normal, MColor());
    EXPECT_EQ(At(1, 1), MColor(20, 20, 20, 255));
    EXPECT_EQ(brightest(ChannelGrid::Red), 255);
}

TEST_F(MSTMLPainting, ARememberedLayoutPaintsTheSamePixels)
{
    const char* markup =
        "<tr><td width=40%>Some words that wrap<td autosize=1>auto</tr><li>a bullet with text";
    const auto paint = [&](MSTML& document, int width) {
        Reset({width, 60});
        document.Paint(drawer, {0, 0, width - 1, 59}, 0, MStdFont::Normal, MColor());
        return ChannelGrid::Of(target);
    };
    MSTML fresh;
    fresh.Load(MStringT<60>(markup));
    const std::string wide = paint(fresh, 120);
    MSTML document;
    document.Load(MStringT<60>(markup));
    EXPECT_EQ(paint(document, 120), wide);
    const std::string narrow = paint(document, 70);
    MSTMLState state = State(document);
    int used = 0;
    document.ComputeMinimalHeight(state, 30, used); // measuring in between changes nothing painted
    EXPECT_EQ(paint(document, 120), wide);
    EXPECT_EQ(paint(document, 120), wide);
    EXPECT_EQ(paint(document, 70), narrow);
    MSTML other;
    other.Load(MStringT<60>(markup));
    EXPECT_EQ(paint(other, 70), narrow);
}

// Whole documents on white, compared with pictures that were looked at.
TEST_F(MSTMLPainting, GoldenDocuments)
{
    struct Case
    {
        const char* name;
        MVector2DT<int> size;
        const char* markup;
    };
    const Case cases[] = {
        {"runs",
         {230, 64},
         "Plain <b>bold</b> <i>italic</i> <cred>red</cred> <cgreen>green</cgreen> <cblue>blue</cblue> "
         "<c color=C08020>custom</c> <alpha value=90>faint</alpha> <ci>inverted</ci> an icon <img icon=ok> "
         "inline<p singleline=1 fill=3060C0 fillalpha=0>A filled line<center>centred <s>small</s>"},
        {"blocks",
         {230, 150},
         "Above the line<hline size=2 color=red alpha=255><rectangle width=60 height=10 color=40A040 "
         "bordercolor=000000 align=center><indicator value=0.8 middle=0.25 width=100% height=12 color=D04020>"
         "<tr padding=1 border=1 cellspaces=4><td autosize=1 fill=F0D060>auto</td><td width=40% "
         "valign=center>forty percent of the rest<td border=1>rest</tr><li>a bullet</li><li size=3>and "
         "another"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.size);
        target.FillRectangleFast({0, 0, c.size.x - 1, c.size.y - 1}, MColor(255, 255, 255, 255));
        MSTML document;
        document.Load(MStringT<60>(c.markup));
        document.Paint(drawer, {2, 2, c.size.x - 3, c.size.y - 3}, 0, MStdFont::Normal, MColor());
        ExpectGoldenBitmap(target, "tests/gui/content/golden", (std::string("stml_") + c.name).c_str());
    }
}

} // namespace
