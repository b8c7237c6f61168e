#include "graphics/MRenderingDrawer.h"

#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"
#include "tests/graphics/FontSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// DejaVu Sans Mono: every character has one advance, which a letter spacing tops up to whole
// pixels, so positions read as multiples of it.
class MRenderingDrawerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadFontFile(mFont, kDejaVuMono, 16);
        mFont.LetterSpacing = (64 - mFont.GetCharacterAdvance(u'a') % 64) % 64;
        cw = mFont.GetCharacterWidth(u'a');
        ASSERT_EQ(mFont.GetCharacterAdvance(u'a'), 64 * cw);
        lh = mFont.Processor->LineHeight;
        ASSERT_GE(cw, 9);
    }
    void TearDown() override { mFont.Clear(); }

    struct Item
    {
        int x;
        int top;
        int width;
    };
    // Every item the layout hands out.
    std::vector<Item> Layout(const char* text, MRectT<int> rect, char flags)
    {
        MRenderingStringSource source(MStringT<60>(text), &mFont);
        MRenderingDrawer layout(rect, source, MSet<char>(flags));
        std::vector<Item> items;
        MRenderingNextParams params;
        while (layout.GetNext(params))
            items.push_back({params.ItemRect.left, params.ItemRect.top,
                             params.ItemRect.right - params.ItemRect.left + 1});
        return items;
    }
    MRenderingDrawer Made(MRenderingSource& source, MRectT<int> rect, char flags)
    {
        return MRenderingDrawer(rect, source, MSet<char>(flags));
    }

    FontSystemScope mFonts;
    MFont mFont;
    int cw = 0;
    int lh = 0;
};

TEST_F(MRenderingDrawerTest, WrapsAfterTheBlankAndSplitsLongWords)
{
    MRenderingStringSource hello(MStringT<60>("Hello world"), &mFont);
    MRenderingLineDrawer line(hello);
    line.PreCompute(8 * cw); // room for "Hello wo"
    EXPECT_EQ(line.ItemCount, 5);
    EXPECT_EQ(line.Consumed, 6);
    EXPECT_EQ(line.LineWidth, 5 * cw);
    EXPECT_FALSE(line.HardBreak);
    EXPECT_FALSE(line.EndReached);
    EXPECT_EQ(line.Baseline, mFont.Processor->Ascender);

    const std::vector<Item> items = Layout("Hello world", {0, 0, 8 * cw - 1, 1000}, 0);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[4].x, 4 * cw);
    EXPECT_EQ(items[5].x, 0);
    EXPECT_EQ(items[5].top, lh);
    EXPECT_EQ(items[9].x, 4 * cw);

    // A word wider than the rectangle breaks between characters.
    MRenderingStringSource word(MStringT<60>("abcdefgh"), &mFont);
    const MRenderingDrawer split = Made(word, {0, 0, 3 * cw - 1, 1000}, 0);
    EXPECT_EQ(split.Lines, 3);
    EXPECT_EQ(split.WidestLine, 3 * cw);
    EXPECT_EQ(split.TotalHeight, 3 * lh);
    // A rectangle narrower than one character shows nothing.
    EXPECT_TRUE(Layout("abc", {0, 0, cw - 2, 1000}, 0).empty());
    EXPECT_TRUE(Layout("", {0, 0, 100, 100}, 0).empty());
    MRenderingStringSource none(MStringT<60>(""), &mFont);
    EXPECT_EQ(Made(none, {0, 0, 100, 100}, 0).TotalHeight, 0);
}

TEST_F(MRenderingDrawerTest, LineFeedsEndLinesAndSingleLineStopsAtTheFirst)
{
    const std::vector<Item> two = Layout("ab\ncd", {0, 0, 1000, 1000}, 0);
    ASSERT_EQ(two.size(), 4u);
    EXPECT_EQ(two[2].x, 0);
    EXPECT_EQ(two[2].top, lh);
    const std::vector<Item> one = Layout("ab\ncd", {0, 0, 1000, 1000}, 0x10);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[1].x, cw);
    // Single line: a control character or blank that ends the text is left out of the width.
    MRenderingStringSource trailing(MStringT<60>("ab "), &mFont);
    const MRenderingDrawer single = Made(trailing, {0, 0, 1000, 1000}, 0x10);
    EXPECT_EQ(single.WidestLine, 2 * cw);
    EXPECT_EQ(single.ItemCount, 2);
    // Control characters other than tab are measured as nothing and never handed out.
    const std::vector<Item> control = Layout("a\rb\tc", {0, 0, 1000, 1000}, 0x10);
    ASSERT_EQ(control.size(), 4u);
    EXPECT_EQ(control[1].x, cw);
    EXPECT_EQ(control[3].x, 2 * cw + mFont.GetCharacterWidth(u'\t'));
}

TEST_F(MRenderingDrawerTest, FlagsPlaceTheLinesAndTheBlock)
{
    // One line "abc" (3 cw wide, one line high) in a rectangle at (10, 20), W x H.
    const int w = 10 * cw + 1;
    const int h = 5 * lh;
    const MRectT<int> rect{10, 20, 10 + w - 1, 20 + h - 1};
    struct Case
    {
        char flags;
        int x;
        int top;
    };
    const Case cases[] = {
        {0, 10, 20},
        {1, 10 + ((w - 3 * cw + 1) >> 1), 20},
        {2, 10 + w - 3 * cw, 20},
        {3, 10, 20}, // the last line stays left aligned
        {4, 10, 20 + h - lh},
        {8, 10, 20 + (h - lh) / 2},
        {12, 10, 20 + (h - lh) / 2}, // vertical centre wins over bottom
        {0x10, 10, 20},
        {0x11, 10 + ((w - 3 * cw + 1) >> 1), 20},
        {0x13, 10, 20},
        {0x19, 10 + ((w - 3 * cw + 1) >> 1), 20 + (h - lh) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags));
        const std::vector<Item> items = Layout("abc", rect, c.flags);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].x, c.x);
        EXPECT_EQ(items[0].top, c.top);
        EXPECT_EQ(items[2].x, c.x + 2 * cw);
    }
    // A block taller than the rectangle starts at its top, whatever the vertical flag; a
    // centred line wider than the rectangle sticks out on both sides.
    for (const char flags : {4, 8, 12}) {
        const std::vector<Item> items = Layout("ab cd ef", {0, 5, 2 * cw - 1, 5 + lh}, flags);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0].top, 5);
    }
    EXPECT_EQ(Layout("abcd", {0, 0, 2 * cw - 1, 100}, 0x11)[0].x, (2 * cw - 4 * cw + 1) >> 1);
    EXPECT_EQ(Layout("abcd", {0, 0, 2 * cw - 1, 100}, 0x12)[0].x, -2 * cw);
}

TEST_F(MRenderingDrawerTest, JustificationSharesTheSpareOverItemsThenBlanks)
{
    // "ab cd ef" fills the first line (8 cw, 9 items consumed) with 17 pixels to spare:
    // item spacing 17 / 8 = 2, remainder 1, which goes to the second of the two blanks.
    const int w = 8 * cw + 17;
    const std::vector<Item> items = Layout("ab cd ef gh", {0, 0, w - 1, 1000}, 3);
    ASSERT_EQ(items.size(), 10u);
    const int expected[] = {0,          cw + 2,      2 * cw + 4,  3 * cw + 6,
                            4 * cw + 8, 5 * cw + 10, 6 * cw + 13, 7 * cw + 15};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(items[i].x, expected[i]) << i;
    EXPECT_EQ(items[2].width, cw);
    EXPECT_EQ(items[5].width, cw + 1);
    // The last line stays left aligned.
    EXPECT_EQ(items[8].x, 0);
    EXPECT_EQ(items[9].x, cw);

    // Three words of 3 + 3 + 3 in a line 10 pixels short: spacing 10 / 11 = 0, the blanks take 5 each.
    const std::vector<Item> three = Layout("aaa bbb ccc dd", {0, 0, 11 * cw + 10 - 1, 1000}, 3);
    ASSERT_EQ(three.size(), 13u);
    EXPECT_EQ(three[4].x, 4 * cw + 5);
    EXPECT_EQ(three[8].x, 8 * cw + 10);
    // A line ended by a line feed is not stretched.
    EXPECT_EQ(Layout("ab cd\nef", {0, 0, 20 * cw, 1000}, 3)[3].x, 3 * cw);
}

TEST_F(MRenderingDrawerTest, OnlyLinesStartingInsideTheRectangleAreHandedOut)
{
    // The first line always shows, even in a rectangle without height.
    EXPECT_EQ(Layout("ab cd ef", {0, 0, 2 * cw, -1}, 0).size(), 2u);
    EXPECT_EQ(Layout("ab cd ef", {0, 0, 2 * cw, 0}, 0).size(), 2u);
    // The second line starts at lh: inside a rectangle of lh + 1 rows, below one of lh rows.
    EXPECT_EQ(Layout("ab cd ef", {0, 0, 2 * cw, lh - 1}, 0).size(), 2u);
    EXPECT_EQ(Layout("ab cd ef", {0, 0, 2 * cw, lh}, 0).size(), 4u);
}

TEST_F(MRenderingDrawerTest, VerticalSpaceAndShiftMoveLinesAndGlyphs)
{
    mFont.VerticalSpace = 3;
    MRenderingStringSource source(MStringT<60>("a\nb\nc"), &mFont);
    const MRenderingDrawer layout = Made(source, {0, 0, 1000, 1000}, 0);
    EXPECT_EQ(layout.TotalHeight, 2 * (lh + 3) + lh);
    EXPECT_EQ(Layout("a\nb", {0, 0, 1000, 1000}, 0)[1].top, lh + 3);

    mFont.VerticalShift = 2;
    MRenderingStringSource one(MStringT<60>("x"), &mFont);
    MRenderingDrawer placed = Made(one, {5, 7, 1000, 1000}, 0);
    MRenderingNextParams params;
    ASSERT_TRUE(placed.GetNext(params));
    const MFontCharacter* glyph = mFont.GetCharacter(u'x');
    ASSERT_EQ(params.Mask, glyph->Mask.get());
    EXPECT_EQ(params.MaskX, 5 + glyph->BitmapLeft);
    EXPECT_EQ(params.MaskY, 7 + mFont.Processor->Ascender - (glyph->BitmapTop + 2));
    EXPECT_EQ(params.ItemRect.bottom, 7 + lh - 1);
}

TEST_F(MRenderingDrawerTest, MinimalSizes)
{
    MRenderingStringSource source(MStringT<60>("ab cdef"), &mFont);
    EXPECT_EQ(MRenderingDrawer::ComputeLongestWordWidth(source), 4 * cw);
    EXPECT_EQ(MRenderingDrawer::ComputeTotallyMinimalWidth(source, 0), 4 * cw);
    EXPECT_EQ(MRenderingDrawer::ComputeTotallyMinimalWidth(source, 0x10), 7 * cw);
    // The height of one line gives the one-line width, of two lines the wider word.
    EXPECT_EQ(MRenderingDrawer::ComputeMinimalWidth(source, lh, 0), 7 * cw);
    EXPECT_EQ(MRenderingDrawer::ComputeMinimalWidth(source, 2 * lh, 0), 4 * cw);
    EXPECT_EQ(MRenderingDrawer::ComputeMinimalWidth(source, 2 * lh, 0x10), 7 * cw);
    int widest = 0;
    EXPECT_EQ(MRenderingDrawer::ComputeMinimalHeight(source, 5 * cw, &widest, 0), 2 * lh);
    EXPECT_EQ(widest, 4 * cw);
    EXPECT_EQ(mFont.GetTextSize(MStringT<60>("ab\ncde")).x, 3 * cw);
    EXPECT_EQ(mFont.GetTextSize(MStringT<60>("ab\ncde")).y, 2 * lh);
}

// Characters and inline objects: "a", an object, "b"; objects are no break opportunities.
class ObjectSource final : public MRenderingSource
{
public:
    ObjectSource(MFont& font, MVector2DT<int> object) : mFont(font), mObject(object) {}
    bool IsFinished() override { return mPosition >= 3; }
    bool IsCharacter() override { return mPosition != 1; }
    MFont* GetNextCharacter(MChar* character) override
    {
        *character = mPosition++ == 0 ? u'a' : u'b';
        return &mFont;
    }
    MVector2DT<int> GetNextObjectSize() override
    {
        ++mPosition;
        return mObject;
    }
    void SeekToCharacter(int index) override { mPosition = index; }

private:
    MFont& mFont;
    MVector2DT<int> mObject;
    int mPosition = 0;
};

TEST_F(MRenderingDrawerTest, InlineObjectsTakeTheirSizeAndAnEmptyLineWhole)
{
    ObjectSource source(mFont, {2 * cw, lh + 7});
    const MRenderingDrawer wide = Made(source, {0, 0, 1000, 1000}, 0);
    EXPECT_EQ(wide.Lines, 1);
    EXPECT_EQ(wide.WidestLine, 4 * cw);
    EXPECT_EQ(wide.TotalHeight, lh + 7);
    // Too wide after "a": the object opens the next line alone, counted as the full width.
    ObjectSource huge(mFont, {50 * cw, 4});
    const MRenderingDrawer split = Made(huge, {0, 0, 10 * cw - 1, 1000}, 0);
    EXPECT_EQ(split.Lines, 3);
    EXPECT_EQ(split.WidestLine, 10 * cw);
}

TEST_F(MRenderingDrawerTest, TextIntoMasksAddsGlyphCoverage)
{
    MAlphaMask mask;
    mask.Create({60, 30});
    mask.Fill(0);
    mask.AlignedTextOut(MRectT<int>{0, 0, 59, 29}, MStringT<60>("I"), mFont, 0, MAlphaOp::Add{255});
    const MFontCharacter* glyph = mFont.GetCharacter(u'I');
    const int top = mFont.Processor->Ascender - glyph->BitmapTop;
    for (int y = 0; y < glyph->Mask->GetHeight(); ++y)
        for (int x = 0; x < glyph->Mask->GetWidth(); ++x)
            ASSERT_EQ(mask.GetRow(top + y)[glyph->BitmapLeft + x], glyph->Mask->GetRow(y)[x])
                << x << "," << y;
    // The same text again saturates instead of replacing.
    mask.AlignedTextOut(MRectT<int>{0, 0, 59, 29}, MStringT<60>("I"), mFont, 0, MAlphaOp::Add{255});
    for (int y = 0; y < glyph->Mask->GetHeight(); ++y)
        for (int x = 0; x < glyph->Mask->GetWidth(); ++x)
            ASSERT_EQ(mask.GetRow(top + y)[glyph->BitmapLeft + x],
                      std::min(255, 2 * glyph->Mask->GetRow(y)[x]));

    MAlphaMask vertical;
    mFont.GetVerticalTextAlphaMask(MStringT<60>("ab"), vertical, 1);
    EXPECT_EQ(vertical.GetWidth(), lh);
    EXPECT_EQ(vertical.GetHeight(), 2 * cw);
    MFont unloaded;
    MAlphaMask untouched;
    untouched.Create({4, 4});
    untouched.Fill(7);
    untouched.AlignedTextOut(MRectT<int>{0, 0, 3, 3}, MStringT<60>("I"), unloaded, 0, MAlphaOp::Add{255});
    EXPECT_EQ(untouched.GetRow(1)[1], 7);
}

} // namespace
