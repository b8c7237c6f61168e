#include "graphics/MBitmap_Text.h"

#include "graphics/MColorOp.h"
#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/FontSupport.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MBitmapText : public testing::Test
{
protected:
    void SetUp() override { LoadFontFile(mFont, kDejaVuSans, 14); }
    void TearDown() override { mFont.Clear(); }

    // The text painted through MBitmap::AlignedTextOut with the operation.
    template <class Op>
    MBitmap Painted(const char* text, MRectT<int> rect, char flags, Op op, MVector2DT<int> size = {48, 24})
    {
        MBitmap bitmap = ChannelGrid::Filled(size.x, size.y, kBlack);
        bitmap.AlignedTextOut(rect, MStringT<60>(text), mFont, MSet<char>(flags), op);
        return bitmap;
    }

    FontSystemScope mFonts;
    MFont mFont;
};

TEST_F(MBitmapText, GlyphsLandWhereTheMaskTextPutsThem)
{
    // The same layout written into a coverage mask, then that mask painted once: the glyphs of
    // "Tx" do not overlap, so both ways give the same pixels.
    const MRectT<int> rect{3, 2, 44, 20};
    MAlphaMask coverage;
    coverage.Create({48, 24});
    coverage.Fill(0);
    coverage.AlignedTextOut(rect, MStringT<60>("Tx"), mFont, 0, MAlphaOp::Add{255});
    MBitmap expected = ChannelGrid::Filled(48, 24, kBlack);
    expected.AlphaMask({0, 0, 47, 23}, coverage, {0, 0}, MColorOp::AlphaBlendOp{kWhite});

    const MBitmap painted = Painted("Tx", rect, 0, MColorOp::AlphaBlendOp{kWhite});
    EXPECT_EQ(ChannelGrid::Of(painted), ChannelGrid::Of(expected));
    int lit = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x)
            lit += painted.GetRow(y)[x].Red > 0;
    EXPECT_GT(lit, 20);
}

// The box of the pixels a rule changed clearly (low coverages round away differently per rule).
MRectT<int> LitBox(const MBitmap& bitmap)
{
    MRectT<int> box{1000, 1000, -1, -1};
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            if (bitmap.GetRow(y)[x].Red > 16)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
    return box;
}

TEST_F(MBitmapText, EveryOperationPlacesTheGlyphsAlike)
{
    const MRectT<int> rect{0, 0, 47, 23};
    const MRectT<int> blended = LitBox(Painted("Ag", rect, 0x19, MColorOp::AlphaBlendOp{kWhite}));
    EXPECT_GT(blended.right, blended.left);
    for (const MRectT<int> other : {LitBox(Painted("Ag", rect, 0x19, MColorOp::AddOp{kWhite})),
                                    LitBox(Painted("Ag", rect, 0x19, MColorOp::MaxOp{kWhite})),
                                    LitBox(Painted("Ag", rect, 0x19, MColorOp::ScreenOp{kWhite}))}) {
        EXPECT_EQ(other.left, blended.left);
        EXPECT_EQ(other.top, blended.top);
        EXPECT_EQ(other.right, blended.right);
        EXPECT_EQ(other.bottom, blended.bottom);
    }
}

TEST_F(MBitmapText, NothingIsPaintedWithoutTextOrFontAndSingleLinesRunPastTheRectangle)
{
    const MBitmap black = ChannelGrid::Filled(48, 24, kBlack);
    EXPECT_EQ(ChannelGrid::Of(Painted("", {0, 0, 47, 23}, 0, MColorOp::AlphaBlendOp{kWhite})),
              ChannelGrid::Of(black));
    EXPECT_EQ(ChannelGrid::Of(Painted("\r\x01", {0, 0, 47, 23}, 0, MColorOp::AlphaBlendOp{kWhite})),
              ChannelGrid::Of(black));
    MFont unloaded;
    MBitmap untouched = ChannelGrid::Filled(8, 8, kBlack);
    untouched.AlignedTextOut({0, 0, 7, 7}, MStringT<60>("W"), unloaded, 0, MColorOp::AlphaBlendOp{kWhite});
    EXPECT_EQ(ChannelGrid::Of(untouched), ChannelGrid::Of(ChannelGrid::Filled(8, 8, kBlack)));

    // A single line wider than its rectangle is cut only by the bitmap's clip.
    const MBitmap wide = Painted("WWWW", {0, 0, 9, 23}, 0x10, MColorOp::AlphaBlendOp{kWhite});
    bool pastTheRectangle = false;
    for (int y = 0; y < 24; ++y)
        pastTheRectangle = pastTheRectangle || wide.GetRow(y)[30].Red != 0 || wide.GetRow(y)[20].Red != 0;
    EXPECT_TRUE(pastTheRectangle);
    // With wrapping, the word moves to lines below, and lines starting below the rectangle stay out.
    const MBitmap wrapped = Painted("W W W W", {0, 0, 47, 0}, 0, MColorOp::AlphaBlendOp{kWhite}, {48, 64});
    for (int y = mFont.GetLineHeight(); y < 64; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(wrapped.GetRow(y)[x].Red, 0) << x << "," << y;
}

} // namespace
