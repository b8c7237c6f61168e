/*
 * Tests what a content handle's data records, measures and paints. Copies of a handle share their
 * data, so the first tests watch share counts and pointers while a setter or MakeWritable splits
 * one holder off. Others build the data from constructors, XML definitions or markup and read the
 * fields back. The measuring tests pass the handle, its data and a style drawer together and
 * compare the result with sums of text, icon, gap and borders. The painting tests reuse that
 * drawer on a small black bitmap, which needs its pixels and clip before Paint runs, and read
 * single pixels back.
 */
#include "gui/content/MContent.h"

#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/gui/controls/ContentTestSupport.h"
#include "tests/kernel/TestStreams.h"
#include "xml/MXmlItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using D = MContentData;

// The element of a definition read from XML text.
class ContentDefinition
{
public:
    explicit ContentDefinition(const char* xml)
    {
        // The stream ends with the constructor, so the tests work on the loaded element alone.
        BytesStream stream(xml);
        mRoot.LoadXML(stream);
    }
    // Refers into this object, so the definition must outlive the use of the element; the tests
    // keep it in a named variable for that.
    MXmlItem& Element() { return mRoot; }

private:
    MXmlItem mRoot;
};

TEST(MContent, ChangingASharedContentLeavesTheOtherHolderAlone)
{
    MContent first("one", 24);
    MContent second = first;
    EXPECT_EQ(first.GetShareCount(), 2);
    // The setter first gives second its own copy, flags 24 included, and then changes the text.
    // That drops the share count of first from 2 to 1.
    second.SetTextValue("two");
    EXPECT_EQ(first.GetText().GetSTDString(), "one");
    EXPECT_EQ(second.GetText().GetSTDString(), "two");
    EXPECT_EQ(second.GetTextFlags().GetBits(), 24);
    EXPECT_EQ(first.GetShareCount(), 1);

    // An unshared content changes in place.
    const MContentData* before = second.GetData();
    // By now second is the sole holder, so the same pointer before and after shows that no
    // needless copy was made.
    second.SetTextValue("three");
    EXPECT_EQ(second.GetData(), before);

    // An empty handle gets default data holding only the text.
    MContent empty;
    empty.SetTextValue("four");
    // An assertion that stops the test, because the next lines read through this pointer.
    ASSERT_NE(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetData()->ContentFlags.GetBits(), D::HasText);
    EXPECT_EQ(empty.GetTextFlags().GetBits(), 8);
}

TEST(MContent, ConstructorsSetWhatTheyShow)
{
    // The contents record the address of an image, as the pointer check at the end shows, so both
    // images are declared before the cases and outlive them.
    MAlphaMask mask;
    MBitmap bitmap;
    struct Case
    {
        const char* name;
        MContent content;
        // Compared as a whole, so an unexpected extra flag fails as well as a missing one.
        uint16_t flags;
        int kind;
        // Constructors that take an image alone have no side argument and are expected to leave
        // Right.
        int side;
    };
    const Case cases[] = {
        {"icon", MContent(MStdIcon::Ok, 1), D::HasImage, D::StdIcon, MSide::Right},
        {"std bitmap", MContent(MStdBitmap::Question, 0), D::HasImage, D::StdBitmap, MSide::Right},
        {"bitmap", MContent(bitmap, 0), D::HasImage, D::Bitmap, MSide::Right},
        {"mask", MContent(mask, MStdColor::Red, 0), D::HasImage, D::AlphaMask, MSide::Right},
        {"text and icon", MContent("Ok", MStdIcon::Ok, MSide::Left), D::HasText | D::HasImage, D::StdIcon,
         MSide::Left},
        {"text and mask", MContent(MStringT<60>("x"), mask, MStdColor::Red, MSide::Top),
         D::HasText | D::HasImage, D::AlphaMask, MSide::Top},
        {"text and bitmap", MContent(MStringT<60>("x"), bitmap, MSide::Bottom), D::HasText | D::HasImage,
         D::Bitmap, MSide::Bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MContentData& data = *c.content.GetData();
        EXPECT_EQ(data.ContentFlags.GetBits(), c.flags);
        EXPECT_EQ(data.ImageKind, c.kind);
        EXPECT_EQ(data.TextSide, c.side);
    }
    EXPECT_EQ(MContent(MStdIcon::Cancel, 0).GetData()->ImageIndex, MStdIcon::Cancel);
    EXPECT_EQ(MContent(mask, MStdColor::Red, 0).GetData()->ImageColor, MStdColor::Red);
    EXPECT_EQ(MContent(bitmap, 0).GetData()->Image, &bitmap);
}

TEST(MContent, DefinitionsSetTextImagesDocumentAndLook)
{
    struct Case
    {
        const char* xml;
        uint16_t flags;
        int kind;
        int index;
        const char* text;
    };
    // Where no image is named, the kind reads Bitmap and the index 0. An unknown icon name still
    // counts as an image, with index 0. ICON and Text are found in spite of their capitals, so
    // attribute names match in either case.
    const Case cases[] = {
        {R"(<c text="Hello"/>)", D::HasText, D::Bitmap, 0, "Hello"},
        // The document wins over the text.
        {R"(<c stml="&lt;b&gt;x" text="Hello"/>)", D::HasSTML, D::Bitmap, 0, ""},
        // The icon wins over the bitmap.
        {R"(<c icon="cancel" bitmap="question"/>)", D::HasImage, D::StdIcon, MStdIcon::Cancel, ""},
        {R"(<c bitmap="question"/>)", D::HasImage, D::StdBitmap, MStdBitmap::Question, ""},
        {R"(<c icon="no such icon"/>)", D::HasImage, D::StdIcon, 0, ""},
        {R"(<c ICON="ok" Text="Go"/>)", D::HasText | D::HasImage, D::StdIcon, MStdIcon::Ok, "Go"},
        // Only the horizontal border becomes the content's own.
        {R"(<c borderx="7"/>)", D::OwnBorderX, D::Bitmap, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new definition and a new content for each case, so no flag from an earlier case can
        // carry over.
        ContentDefinition definition(c.xml);
        MContent content;
        content.LoadDefinition(definition.Element());
        const MContentData& data = *content.GetData();
        EXPECT_EQ(data.ContentFlags.GetBits(), c.flags);
        EXPECT_EQ(data.ImageKind, c.kind);
        EXPECT_EQ(data.ImageIndex, c.index);
        EXPECT_EQ(data.Text.GetSTDString(), c.text);
    }

    ContentDefinition look(
        R"(<c stml="x" font="bold" alignment="right,bottom" bordery="3" spacebetweentextandbitmap="9"/>)");
    MContent content;
    content.LoadDefinition(look.Element());
    const MContentData& data = *content.GetData();
    EXPECT_EQ(data.Font, MStdFont::Bold);
    // The comma-separated words combine into one set: "right,bottom" gives both bits.
    EXPECT_EQ(data.Alignment, MAlignment::Right | MAlignment::Bottom);
    EXPECT_EQ(data.BorderSizeY, 3);
    EXPECT_EQ(data.SpaceBetweenTextAndBitmap, 9);
    ASSERT_NE(data.STML, nullptr);
    ASSERT_EQ(data.STML->Items.size(), 1u);
}

TEST(MContent, DocumentsResetTheDataAndKeepTheSingleLineMark)
{
    // Flags 24 differ from 8 in the bit 16, which marks a single line. SetSTML moves that mark
    // into the document: the text flags fall back to 8 and SingleLine becomes true.
    MContent content("line", 24);
    MContentData& data = content.MakeWritable();
    data.CustomColor = MColor(1, 2, 3, 4);
    data.Alignment = MAlignment::Right;
    data.SetSTML(MStringT<60>("<b>x</b>"));
    EXPECT_EQ(data.TextFlags.GetBits(), 8);
    EXPECT_EQ(data.ContentFlags.GetBits(), D::HasSTML);
    EXPECT_TRUE(data.Text.IsEmpty());
    ASSERT_NE(data.STML, nullptr);
    EXPECT_TRUE(data.STML->SingleLine);
    // SetDefaults keeps the custom colour and the alignment.
    EXPECT_EQ(data.CustomColor, MColor(1, 2, 3, 4));
    EXPECT_EQ(data.Alignment, MAlignment::Right);

    // A copy made before a change duplicates the document and shares the kept object.
    auto kept = std::make_shared<MBitmap>(MVector2DT<int>{2, 2});
    data.SetKeptObject(kept);
    MContent other = content;
    // Splits other off, so each handle has data of its own. The document is then duplicated, while
    // the kept object gains one more owner: the local pointer, the data of content and the data of
    // other make 3.
    other.MakeWritable();
    EXPECT_NE(other.GetData()->STML.get(), content.GetData()->STML.get());
    EXPECT_TRUE(other.GetData()->STML->SingleLine);
    EXPECT_EQ(kept.use_count(), 3);
    // Assigning an empty handle releases the old data and its hold on the kept object, leaving the
    // local pointer and other.
    content = MContent();
    EXPECT_EQ(kept.use_count(), 2);
}

TEST(MContent, TextsAndWrappingDocumentsArePlasticImagesAndSingleLinesAreNot)
{
    MBitmap picture(MVector2DT<int>{4, 4});
    // The flags go in through the constructor before SetSTML runs, because SetSTML takes the
    // single-line mark from the text flags already there.
    const auto document = [](char flags) {
        MContent content("", flags);
        content.MakeWritable().SetSTML(MStringT<60>("some <b>words</b> to wrap"));
        return content;
    };
    const struct
    {
        const char* what;
        MContent content;
        bool plastic;
    } cases[] = {
        {"text", MContent("some words", 8), true},
        {"single-line text", MContent("some words", 24), false},
        {"bitmap", MContent(picture, MSet<unsigned char>()), false},
        {"document", document(8), true},
        {"single-line document", document(24), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.content.GetData()->IsPlastic(), c.plastic) << c.what;
}

TEST(MContent, ProcessTextJoinsWordsAroundANumberSign)
{
    // A number sign with a space on both sides shrinks with them to one space, so "a # b # c"
    // becomes "a b c". Without both spaces, as in "#1" or "a#b", it stays.
    const char* const cases[][2] = {
        {"Gain # Left", "Gain Left"}, {"#1 and a#b", "#1 and a#b"}, {"a # b # c", "a b c"}, {"", ""}};
    for (const auto& c : cases) {
        MStringT<60> text(c[0]);
        MContent::ProcessText(text);
        EXPECT_EQ(text.GetSTDString(), c[1]) << c[0];
    }
}

// Measuring and painting through a style drawer with DejaVu Sans 12.
class ContentMeasuring : public ::testing::Test
{
protected:
    // Declared before the drawer, as target is, because the drawer holds the addresses of both and
    // must be destroyed first.
    ContentStyle style;
    // Paints into target, which only the painting tests give pixels.
    MBitmap target;
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{nullptr, 0, &style, &target};
    int bx = 2; // the style's content borders
    int by = 1;

    // Expected sizes come from the same font the drawer uses, so the tests need no fixed glyph
    // widths.
    MVector2DT<int> TextSize(const char* text) { return style.Normal.GetTextSize(MStringT<60>(text)); }
    // Needs data behind the handle, since it measures through GetData; an empty handle has to go
    // through MakeWritable first.
    MVector2DT<int> Size(MContent& content)
    {
        MVector2DT<int> size;
        content.GetData()->GetSize(content, drawer, size.x, size.y);
        return size;
    }
};

TEST_F(ContentMeasuring, TextAndImageSizesAddUpWithGapAndBorders)
{
    const MVector2DT<int> text = TextSize("Volume");
    // With a text of no width, the sums below could agree without proving anything.
    ASSERT_GT(text.x, 0);
    const int line = style.Normal.GetLineHeight();
    struct Case
    {
        const char* name;
        MContent content;
        MVector2DT<int> size;
    };
    MContent beside("Volume", MStdIcon::Ok, MSide::Right);
    MContent above("Volume", MStdIcon::Ok, MSide::Bottom);
    MContent odd("Volume", MStdIcon::Ok, MSide::Right);
    // A value outside the named sides, set directly in the data because the constructor takes a
    // side.
    odd.MakeWritable().TextSide = 5;
    MContent emptyWithImage("", MStdIcon::Ok, MSide::Right);
    // The icon is 8 x 8, the gap 4 beside the text and 3 above or below it. An empty text takes no
    // gap, so with the icon it measures 8 + 4 by 8 + 2, or 12 x 10. An empty text alone keeps the
    // height of a line but has width 0, without even the horizontal borders.
    const Case cases[] = {
        {"text", MContent("Volume", 24), {text.x + 2 * bx, text.y + 2 * by}},
        {"text beside icon", beside, {text.x + 4 + 8 + 2 * bx, std::max(text.y, 8) + 2 * by}},
        {"text above icon", above, {std::max(text.x, 8) + 2 * bx, text.y + 3 + 8 + 2 * by}},
        // Sides from 2 up measure as above and below.
        {"side 5", odd, {std::max(text.x, 8) + 2 * bx, text.y + 3 + 8 + 2 * by}},
        {"icon", MContent(MStdIcon::Ok, 0), {8 + 2 * bx, 8 + 2 * by}},
        {"empty text beside icon", emptyWithImage, {8 + 2 * bx, 8 + 2 * by}},
        {"empty text", MContent("", 24), {0, line + 2 * by}},
        {"nothing", MContent(MStringT<60>(), 0), {0, line + 2 * by}},
    };
    // Copies the case, because Size takes a content that is not const; the copy still shares the
    // data.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Size(c.content), c.size);
    }
    // Data without the text flag: no line height is added, only the two vertical borders, which
    // make 2.
    MContent nothing;
    nothing.MakeWritable();
    EXPECT_EQ(Size(nothing), (MVector2DT<int>{0, 2 * by}));
}

TEST_F(ContentMeasuring, HeightForWidthAgreesWithTheNaturalSize)
{
    MContent above("Volume", MStdIcon::Ok, MSide::Top);
    // Going from the natural width to a height and from the natural height to a width must lead
    // back to the same size.
    const MVector2DT<int> natural = Size(above);
    int used = 0;
    EXPECT_EQ(above.GetData()->GetHeight(above, drawer, natural.x, &used), natural.y);
    EXPECT_EQ(used, natural.x);
    EXPECT_EQ(above.GetData()->GetWidth(above, drawer, natural.y), natural.x);

    // Wrapped text grows in height when narrowed; one line does not wrap.
    MContent wrapped("one two three four", 8);
    const int wide = wrapped.GetData()->GetHeight(wrapped, drawer, 1000, nullptr);
    // Just wide enough for the widest word, so the four words must wrap; at 1000 they fit on one
    // line.
    const int narrow = wrapped.GetData()->GetHeight(wrapped, drawer, TextSize("three").x + 2 * bx, nullptr);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(wrapped.GetData()->GetMinimalWidth(wrapped, drawer), TextSize("three").x + 2 * bx);
    MContent single("one two three four", 24);
    // A single line cannot break, so its minimal width is the whole text and not the widest word.
    EXPECT_EQ(single.GetData()->GetMinimalWidth(single, drawer), TextSize("one two three four").x + 2 * bx);
    EXPECT_EQ(single.GetData()->GetMinimalHeight(single, drawer), TextSize("x").y + 2 * by);

    MContent beside("Volume", MStdIcon::Ok, MSide::Left);
    // The icon and its gap cannot shrink: 8 + 4 + 4 for the borders, 16 in all, come on top of the
    // text.
    EXPECT_EQ(beside.GetData()->GetMinimalWidth(beside, drawer), TextSize("Volume").x + 8 + 4 + 2 * bx);
    MContent below("Volume", MStdIcon::Ok, MSide::Bottom);
    EXPECT_EQ(below.GetData()->GetMinimalHeight(below, drawer), TextSize("Volume").y + 8 + 3 + 2 * by);

    // Own borders replace the style's.
    MContent bordered("Volume", 24);
    // Each border counts twice, so 5 and 6 add 10 to the width and 12 to the height.
    bordered.MakeWritable().SetBorderSize({5, 6});
    EXPECT_EQ(Size(bordered), (MVector2DT<int>{TextSize("Volume").x + 10, TextSize("Volume").y + 12}));
}

// A box of 24 x 12 painted onto black; the content's pixels are read back.
class ContentPainting : public ContentMeasuring
{
protected:
    ContentPainting()
    {
        target.Create({24, 12});
        // Rectangles include their last column and row, so 23 and 11 cover the whole 24 x 12. On
        // black, a channel of 0 shows that nothing was painted there.
        target.FillRectangleFast({0, 0, 23, 11}, MColor(0, 0, 0, 255));
        target.ClearClipRect();
        drawer.SetClipRect({0, 0, 23, 11});
        // Without borders, positions follow from the box alone. The members bx and by keep 2 and
        // 1, so sums with them do not fit the painting tests.
        style.Metrics[MStyleMetrics::XBorderInMContent] = 0;
        style.Metrics[MStyleMetrics::YBorderInMContent] = 0;
    }
};

TEST_F(ContentPainting, AMaskBesideTheTextStandsAtTheBoxEdgeInItsColour)
{
    MAlphaMask mask;
    mask.Create({3, 2});
    mask.Fill(255);
    mask.SetFlag(MBitmapFlags::StandardUnits, false);
    // The text is a single space and leaves no pixels, but it makes the content take the path for
    // text with an image.
    MContent content(MStringT<60>(" "), mask, MStdColor::Red, MSide::Right);
    MContentData& data = content.MakeWritable();
    // With -1 here the mask takes the custom colour, whose red of 200 is what the grid shows.
    data.ImageColor = -1;
    data.CustomColor = MColor(200, 100, 50, 255);
    data.ImageFlags = MSet<unsigned char>(1 | 8); // left, top
    // The box starts at column 2, row 3, so the 3 x 2 mask covers columns 2 to 4 in rows 3 and 4.
    // Only the first five rows are compared.
    data.Paint(content, drawer, {2, 3, 21, 10}, nullptr, 255);
    // Left, top alignment paints into the whole rectangle: the mask at its top left corner.
    EXPECT_EQ(ChannelGrid::Of(target).substr(0, 1 + 4 * 24 * 5 + 5),
              ChannelGrid::Rows({
                  ".  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
                  ".  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
                  ".  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
                  ".  . 200 200 200 .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
                  ".  . 200 200 200 .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .  .",
              }));
}

TEST_F(ContentPainting, BitmapsTakeTheOpacityOfTheStyleShapeColour)
{
    MBitmap white({2, 2});
    white.FillRectangleFast({0, 0, 1, 1}, MColor(255, 255, 255, 255));
    white.SetFlag(MBitmapFlags::StandardUnits, false);
    // The bitmap itself is opaque, so the halved brightness can only come from this alpha.
    style.ShapeColour.Alpha = 128;
    MContent content(white, MSet<unsigned char>(1 | 8));
    content.GetData()->Paint(content, drawer, {0, 0, 23, 11}, nullptr, 255);
    // ((128 + 1) x 255) >> 8 = 128 over black.
    EXPECT_NEAR(target.GetItem(0, 0).Red, 128, 1);
    // The column right after the 2 x 2 bitmap, still black: the bitmap was not enlarged.
    EXPECT_EQ(target.GetItem(2, 0).Red, 0);
}

TEST_F(ContentPainting, CentredContentIsPlacedByItsMeasuredSize)
{
    MContent content(MStdIcon::Ok, 0);
    // The free space is halved: (24 - 8) / 2 = 8 and (12 - 8) / 2 = 2, so the icon covers columns
    // 8 to 15 and rows 2 to 9. The pixels checked are two of its corners and their neighbours
    // outside.
    content.MakeWritable().Alignment = MAlignment::Center;
    content.GetData()->Paint(content, drawer, {0, 0, 23, 11}, nullptr, 255);
    // The 8 x 8 icon in the middle of 24 x 12, in the shape colour.
    EXPECT_EQ(target.GetItem(8, 2).Red, 60);
    EXPECT_EQ(target.GetItem(15, 9).Red, 60);
    EXPECT_EQ(target.GetItem(7, 2).Red, 0);
    EXPECT_EQ(target.GetItem(16, 9).Red, 0);
    EXPECT_EQ(target.GetItem(8, 1).Red, 0);

    MAlignment::Set right = MAlignment::Right | MAlignment::Bottom;
    // The centred icon has to go first: it covered pixel 15, 4, which must be black below.
    target.FillRectangleFast({0, 0, 23, 11}, MColor(0, 0, 0, 255));
    // An alignment passed in replaces the content's own Center, and the icon moves to column 24 -
    // 8 = 16, row 12 - 8 = 4.
    content.GetData()->Paint(content, drawer, {0, 0, 23, 11}, &right, 255);
    EXPECT_EQ(target.GetItem(16, 4).Red, 60);
    EXPECT_EQ(target.GetItem(15, 4).Red, 0);
}

TEST_F(ContentPainting, NothingIsPaintedOutsideTheClipAndTheClipIsKept)
{
    MContent content(MStdIcon::Ok, MSet<unsigned char>(1 | 8));
    // The clip ends at column 5 and the box begins at column 10, so they share no pixel.
    drawer.SetClipRect({0, 0, 5, 5});
    content.GetData()->Paint(content, drawer, {10, 0, 23, 11}, nullptr, 255);
    // Paint may narrow the clip while it works but must leave the caller's clip as it was.
    EXPECT_EQ(drawer.GetClipRect(), (MRectT<int>{0, 0, 5, 5}));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(target.GetItem(x, y).Red, 0) << x << ", " << y;

    // Side 5 with text and image paints nothing.
    MContent odd("x", MStdIcon::Ok, MSide::Right);
    odd.MakeWritable().TextSide = 5;
    // Opens the clip to the whole box again, so that a blank bitmap is due to the side and not to
    // clipping.
    drawer.SetClipRect({0, 0, 23, 11});
    odd.GetData()->Paint(odd, drawer, {0, 0, 23, 11}, nullptr, 255);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(target.GetItem(x, y).Red, 0) << x << ", " << y;
}

TEST_F(ContentPainting, TextStartsAfterTheImageAndItsGap)
{
    MContent content("I", MStdIcon::Ok, MSide::Right);
    MContentData& data = content.MakeWritable();
    data.ImageFlags = MSet<unsigned char>(1 | 8);
    data.TextFlags = MSet<char>(16);
    // Has no red, so text pixels can be told from the icon, whose red is 60.
    style.TextColour = MColor(0, 250, 0, 255);
    data.Paint(content, drawer, {0, 0, 23, 11}, nullptr, 255);
    // The icon covers columns 0 to 7 in red 60; the text's green starts at 8 + 4 or later.
    int firstGreen = -1;
    // Columns form the outer loop, so the first hit is the leftmost column with text, and the
    // search ends after that column.
    for (int x = 0; x < 24 && firstGreen < 0; ++x)
        for (int y = 0; y < 12; ++y)
            if (target.GetItem(x, y).Green > 0 && target.GetItem(x, y).Red == 0)
                firstGreen = x;
    // Also fails when no text was painted, since firstGreen is then still -1.
    EXPECT_GE(firstGreen, 12);
    // The last column and row of the 8 x 8 icon: the text has not covered it.
    EXPECT_EQ(target.GetItem(7, 7).Red, 60);
}

} // namespace
