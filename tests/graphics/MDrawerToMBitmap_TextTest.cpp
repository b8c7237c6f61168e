/*
 * Paints text through MDrawerToMBitmap onto one grey bitmap, draws what should result straight
 * onto a second one, and compares the two as text grids. The fixture holds the font, which each
 * test loads at a chosen line height before drawing. A drawer paints into the bitmap whose address
 * it was given, so the tests read that bitmap directly after the calls. Several calls may share
 * one bitmap, and a single comparison then covers them together.
 */
#include "graphics/MDrawerToMBitmap.h"

#include "graphics/MBitmap_Text.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/FontSupport.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

namespace {

const MColor kGrey(100, 100, 100, 255);
// Leaves room for the shadow inside the 48 by 24 bitmap: moved by one pixel, the rectangle ends at
// 46, 23.
const MRectT<int> kRect{2, 1, 45, 22};

class MDrawerText : public testing::Test
{
protected:
    // DejaVu Sans at the pixel size whose line height is the one asked for.
    void LoadWithLineHeight(int lineHeight)
    {
        // Several sizes can round to one line height; the first match from below is kept.
        for (double height = 5; height < 30; height += 0.25) {
            LoadFontFile(mFont, kDejaVuSans, height);
            if (mFont.GetLineHeight() == lineHeight)
                return;
        }
        // FAIL returns from this helper only, so the calling test carries on with the last size
        // tried.
        FAIL() << "no size with line height " << lineHeight;
    }
    void TearDown() override { mFont.Clear(); }
    static MBitmap Grey() { return ChannelGrid::Filled(48, 24, kGrey); }
    static std::string All(const MBitmap& bitmap)
    {
        // The colours painted here are greys, whose blue equals their red, so blue would add
        // nothing.
        return ChannelGrid::Of(bitmap, ChannelGrid::Red) + ChannelGrid::Of(bitmap, ChannelGrid::Green) +
               ChannelGrid::Of(bitmap, ChannelGrid::Alpha);
    }

    // Declared before mFont, hence built first and destroyed last: the font lives wholly within
    // the scope.
    FontSystemScope mFonts;
    MFont mFont;
};

TEST_F(MDrawerText, TheShadowComesAboveTenPixelsOfLineHeight)
{
    // 10 sits on the limit and must give no shadow; 12 lies above it.
    for (const int lineHeight : {10, 12}) {
        SCOPED_TRACE(lineHeight);
        LoadWithLineHeight(lineHeight);
        MBitmap painted = Grey();
        MDrawerToMBitmap drawer(&painted);
        drawer.SetTextShadowAlpha(128);
        drawer.AlignedTextOut(mFont, kRect, MStringT<60>("Hg"), 0, kWhite, MColorOp::AlphaBlend);

        // The shadow: alpha (255 + 1) x 128 / 256, the colour inverted, one pixel right and down.
        MBitmap expected = Grey();
        // The shadow goes down before the text, as blending the two in the other order gives other
        // pixels.
        if (lineHeight > 10)
            expected.AlignedTextOut({kRect.left + 1, kRect.top + 1, kRect.right + 1, kRect.bottom + 1},
                                    MStringT<60>("Hg"), mFont, 0,
                                    MColorOp::AlphaBlendOp{MColor(0, 0, 0, 128)});
        expected.AlignedTextOut(kRect, MStringT<60>("Hg"), mFont, 0, MColorOp::AlphaBlendOp{kWhite});
        EXPECT_EQ(All(painted), All(expected));
        MBitmap plain = Grey();
        plain.AlignedTextOut(kRect, MStringT<60>("Hg"), mFont, 0, MColorOp::AlphaBlendOp{kWhite});
        EXPECT_EQ(All(painted) == All(plain), lineHeight == 10);
    }
}

TEST_F(MDrawerText, WeakShadowsTransparentColoursUnloadedFontsAndNoOperationDrawNothingExtra)
{
    LoadWithLineHeight(14);
    MBitmap painted = Grey();
    MDrawerToMBitmap drawer(&painted);
    // Even at full shadow strength, colour alpha 0 gives (0 + 1) x 255 / 256 = 0.
    drawer.SetTextShadowAlpha(255);
    drawer.AlignedTextOut(mFont, kRect, MStringT<60>("Hg"), 0, MColor(255, 255, 255, 0),
                          MColorOp::AlphaBlend);
    drawer.AlignedTextOutCore(mFont, kRect, MStringT<60>("Hg"), 0, kWhite, MColorOp::None);
    drawer.AlignedTextOutCore(mFont, kRect, MStringT<60>("Hg"), 0, kWhite, static_cast<MColorOp::Enum>(27));
    MFont unloaded;
    drawer.AlignedTextOut(unloaded, kRect, MStringT<60>("Hg"), 0, kWhite, MColorOp::AlphaBlend);
    EXPECT_EQ(All(painted), All(Grey()));

    // No shadow while (colour alpha + 1) x shadow alpha stays below 256.
    const MColor almost(255, 255, 255, 254);
    // (254 + 1) x 1 = 255, just under 256.
    drawer.SetTextShadowAlpha(1);
    drawer.AlignedTextOut(mFont, kRect, MStringT<60>("Hg"), 0, almost, MColorOp::AlphaBlend);
    MBitmap plain = Grey();
    plain.AlignedTextOut(kRect, MStringT<60>("Hg"), mFont, 0, MColorOp::AlphaBlendOp{almost});
    EXPECT_EQ(All(painted), All(plain));
}

TEST_F(MDrawerText, ASubAreaMovesTheTextByItsOrigin)
{
    LoadWithLineHeight(12);
    MBitmap painted = Grey();
    MDrawerToMBitmap drawer(&painted);
    // The origin 5, 3 turns the rectangle 0, 0, 30, 15 into 5, 3, 35, 18.
    MDrawer area(&drawer, {5, 3});
    area.AlignedTextOut(mFont, {0, 0, 30, 15}, MStringT<60>("ab c"), 1, kWhite, MColorOp::Add);
    MBitmap expected = Grey();
    MDrawerToMBitmap direct(&expected);
    direct.AlignedTextOut(mFont, {5, 3, 35, 18}, MStringT<60>("ab c"), 1, kWhite, MColorOp::Add);
    EXPECT_EQ(All(painted), All(expected));
    // Rules out that both bitmaps match only because neither was drawn on.
    EXPECT_NE(All(painted), All(Grey()));
}

} // namespace
