/*
 * Exercises MBitmap without image files: creation, clipping, block copies and fills, interpolated
 * reads, copying and moving, and the life of an attached texture. Pictures are written and
 * compared as character grids through kLegend, where each letter stands for one exact colour
 * including alpha. Rectangles include their right and bottom edges, so a side of n pixels runs
 * from 0 to n - 1 and an empty rectangle has its right or bottom edge below its left or top one.
 */
#include "graphics/MBitmap.h"
#include "graphics/detail/AlphaBlendSpans.h"

#include "tests/graphics/PixelGrid.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const MColor kRed(255, 0, 0, 255);
// Alpha 128 makes a difference visible: a copy or fill that blended would no longer match 'b', and
// interpolation of alpha gets something to work on.
const MColor kBlue(0, 0, 255, 128);
const std::map<char, MColor> kLegend = {{'.', kWhite}, {'r', kRed}, {'b', kBlue}};

} // namespace

TEST(MBitmap, CreateGivesOpaqueWhiteAndKeepsPixelsForTheSameSize)
{
    MBitmap bitmap({2, 2});
    const auto* bytes = reinterpret_cast<const uint8_t*>(bitmap.GetPixels());
    // Four pixels of four bytes each: all 16 bytes must be 0xFF, alpha included.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0xFF);
    EXPECT_EQ(bitmap.GetClipRect(), (MRectT<int>{0, 0, 1, 1}));
    EXPECT_TRUE(bitmap.IsChanged());
    EXPECT_TRUE(bitmap.GetFlags() & MBitmapFlags::StandardUnits);

    // A marked pixel, a narrowed clip and a cleared flag show what a second Create of the same
    // size does: pixels and clip stay, but the bitmap counts as changed again.
    bitmap.GetRow(1)[1] = kRed;
    bitmap.SetClipRect({1, 1, 1, 1});
    bitmap.ClearChanged();
    bitmap.Create({2, 2});
    EXPECT_EQ(bitmap.GetItem(1, 1), kRed);
    EXPECT_EQ(bitmap.GetClipRect(), (MRectT<int>{1, 1, 1, 1}));
    EXPECT_TRUE(bitmap.IsChanged());

    // The same size in the other form is a new picture.
    bitmap.CreatePalletized({2, 2});
    EXPECT_TRUE(bitmap.IsPalletized());
    // Switching to the palettised form resets the clip that the same-size Create had kept.
    EXPECT_EQ(bitmap.GetClipRect(), (MRectT<int>{0, 0, 1, 1}));
}

TEST(MBitmap, NonPositiveSideGivesAnEmptyBitmapWithoutChangedFlag)
{
    for (MVector2DT<int> size : {MVector2DT<int>{0, 5}, {5, 0}, {-1, 3}}) {
        MBitmap bitmap;
        bitmap.Create(size);
        EXPECT_EQ(bitmap.GetSize(), (MVector2DT<int>{0, 0}));
        EXPECT_EQ(bitmap.GetPixels(), nullptr);
        // With inclusive edges the right edge is width - 1, so an empty bitmap has -1 there.
        EXPECT_EQ(bitmap.GetClipRect(), (MRectT<int>{0, 0, -1, -1}));
        EXPECT_FALSE(bitmap.IsChanged());
    }
}

TEST(MBitmap, SetClipRectLimitsToThePicture)
{
    struct Case
    {
        MRectT<int> given, expected;
    };
    // Left and top are only raised to 0, right and bottom only lowered to 9. A rectangle wholly
    // outside therefore keeps 20 on the left with 9 on the right, and counts as empty.
    const Case cases[] = {
        {{-5, -5, 1000, 1000}, {0, 0, 9, 9}},
        {{2, 3, 4, 5}, {2, 3, 4, 5}},
        {{20, 20, 30, 30}, {20, 20, 9, 9}}, // empty
    };
    MBitmap bitmap({10, 10});
    for (const Case& c : cases) {
        bitmap.SetClipRect(c.given);
        EXPECT_EQ(bitmap.GetClipRect(), c.expected);
    }
    // Nothing is drawn through an empty clip.
    bitmap.FillRectangleFast({0, 0, 9, 9}, kRed);
    EXPECT_EQ(BitmapToGrid(bitmap, kLegend).find('r'), std::string::npos);
}

TEST(MBitmap, ClipBlockTransferMovesTheOffsetWithTheDestination)
{
    struct Case
    {
        MRectT<int> dest;
        MVector2DT<int> offset;
        bool empty;
        MRectT<int> clippedDest;
        MVector2DT<int> clippedOffset;
    };
    // In the first case the left edge moves from -3 to 0, so the offset grows to 3 and just one of
    // the source's four columns is left: right edge 0. In the last, the offset becomes 10, and 0 +
    // 3 - 10 = -7 puts the right edge before the left. A destination empty from the start is
    // returned unchanged.
    const Case cases[] = {
        {{-3, 0, 10, 5}, {0, 0}, false, {0, 0, 0, 3}, {3, 0}},
        {{2, 2, 20, 20}, {-1, -2}, false, {3, 4, 6, 7}, {0, 0}}, // negative offset moves dest
        {{0, 0, 99, 99}, {1, 1}, false, {0, 0, 2, 2}, {1, 1}},
        {{95, 95, 120, 120}, {0, 0}, false, {95, 95, 98, 98}, {0, 0}}, // clip right/bottom
        {{5, 5, 4, 9}, {0, 0}, true, {5, 5, 4, 9}, {0, 0}},            // empty dest
        {{-10, 0, 10, 3}, {0, 0}, true, {0, 0, -7, 3}, {10, 0}},       // source passed entirely
    };
    MBitmap target({100, 100});
    target.SetClipRect({0, 0, 98, 98});
    MBitmap source({4, 4});
    for (const Case& c : cases) {
        MRectT<int> dest = c.dest;
        MVector2DT<int> offset = c.offset;
        EXPECT_EQ(target.ClipBlockTransfer(dest, source, offset), c.empty);
        EXPECT_EQ(dest, c.clippedDest);
        EXPECT_EQ(offset, c.clippedOffset);
    }
}

TEST(MBitmap, BitBltFastAndFillRectangleFastHonourTheClip)
{
    MBitmap source = GridToBitmap({"rb", "br"}, kLegend);
    MBitmap target({5, 4});
    target.SetClipRect({1, 0, 4, 2});
    target.BitBltFast({0, 0, 1, 1}, source, {0, 0}); // left column clipped away
    target.BitBltFast({3, 1, 9, 9}, source, {0, 0}); // cut at the clip's bottom and right
    // The first copy loses its column 0, so column 1 shows the source's second column, 'b' over
    // 'r'. The second copy ends where the 2 x 2 source does, although its rectangle reaches to 9.
    EXPECT_EQ(BitmapToGrid(target, kLegend), JoinRows({".b...", ".r.rb", "...br", "....."}));

    target.FillRectangleFast({-3, 2, 2, 7}, kBlue);
    // The clip reduces the fill to columns 1 and 2 of row 2. Blue replaces the old pixels without
    // blending, despite its alpha of 128.
    EXPECT_EQ(BitmapToGrid(target, kLegend), JoinRows({".b...", ".r.rb", ".bbbr", "....."}));
}

// The solid fill stores whole aligned blocks after single pixels up to the first aligned one:
// every start and length around the blocks' sizes, in both widths, fills exactly its run.
TEST(MBitmap, SolidFillFillsExactlyItsRunAtEveryAlignment)
{
    const MColor colour(1, 2, 3, 4);
    const MColor before(9, 9, 9, 9);
    for (const bool wide : {false, true}) {
        for (size_t start = 0; start < 9; ++start) {
            for (size_t count = 0; count < 140; ++count) {
                // A fresh buffer for each run keeps an earlier fill from hiding a gap. The
                // furthest run ends at 8 + 139 = 147, so pixels remain behind it in the 160 to
                // reveal a write past the end.
                std::vector<MColor> pixels(160, before);
                AlphaBlendSpans::FillSolid(pixels.data() + start, count, colour, wide);
                for (size_t i = 0; i < pixels.size(); ++i)
                    ASSERT_EQ(pixels[i], i >= start && i < start + count ? colour : before)
                        << wide << " " << start << " " << count << " " << i;
            }
        }
    }
    // A rectangle as wide as the picture is one run; a narrower one fills row by row.
    MBitmap bitmap({7, 5});
    // The three fills cover the full picture, full-width rows that start further down, and a part
    // of one row.
    bitmap.FillRectangleFast({0, 0, 6, 4}, kRed);
    bitmap.FillRectangleFast({0, 1, 6, 2}, kBlue);
    bitmap.FillRectangleFast({2, 3, 4, 3}, kBlue);
    EXPECT_EQ(BitmapToGrid(bitmap, kLegend),
              JoinRows({"rrrrrrr", "bbbbbbb", "bbbbbbb", "rrbbbrr", "rrrrrrr"}));
}

TEST(MBitmap, GetItemfBlendsWithEightBitWeights)
{
    MBitmap bitmap = GridToBitmap({".r", "b."}, kLegend);
    struct Case
    {
        float x, y;
        MColor expected;
    };
    // At 0.5 the farther pixel weighs 128 and the nearer 127. Between white and blue, alpha is
    // (255 * 127 + 128 * 128) >> 8 = 190, and red is 255 * 127 >> 8 = 126.
    const Case cases[] = {
        {0.5f, 0, {254, 126, 126, 254}}, // weights 128/127 shifted by 8
        {1, 0, kRed},                    // exact positions give the pixel
        {0, 1, kBlue},
        {1, 1, kWhite},
        {5, 5, kWhite}, // far outside: limited to the picture
        {-3, -3, kWhite},
        {0, 0.5f, {126, 126, 254, 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(ColourText(bitmap.GetItemf(c.x, c.y)), ColourText(c.expected));
    }
    MBitmap white({2, 1});
    // The weights add up to 255, not 256, so even plain white drops to 255 * 255 >> 8 = 254
    // between pixels.
    EXPECT_EQ(ColourText(white.GetItemf(0.5f, 0)), "254,254,254,254");
    MBitmap one = GridToBitmap({"r"}, kLegend);
    // With a single pixel there is no neighbour to blend, and the colour must come back without
    // that loss.
    EXPECT_EQ(one.GetItemf(0.7f, 0.2f), kRed);
}

TEST(MBitmap, GetItemfCubicReturnsPixelsAtIntegersAndRepeatsEdges)
{
    MBitmap bitmap = GridToBitmap({"rb.", "b.r", ".rb"}, kLegend);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bitmap.GetItemfCubic(static_cast<float>(x), static_cast<float>(y)),
                      bitmap.GetItem(x, y));
    // A ramp 0, 100, 200, 255 in red: Catmull-Rom at 1.5 gives 152.8125.
    MBitmap ramp({4, 1});
    const uint8_t reds[4] = {0, 100, 200, 255};
    for (int x = 0; x < 4; ++x)
        ramp.GetRow(0)[x] = MColor(reds[x], 0, 0, 255);
    // Halfway the formula is (-p0 + 9 p1 + 9 p2 - p3) / 16: (900 + 1800 - 255) / 16 = 152.8125,
    // and the fraction is cut off, not rounded.
    EXPECT_EQ(ramp.GetItemfCubic(1.5f, 0).Red, 152);
    // At the left edge the clamped column repeats pixel 0: p0 = p1 = 0, p2 = 100, p3 = 200.
    EXPECT_EQ(ramp.GetItemfCubic(0.5f, 0).Red, 43); // 43.75
    // With the edge repeated, p0 = 200 and the others are 255, for which the formula gives about
    // 258.4. The result must stop at 255 and not wrap around in a byte.
    EXPECT_EQ(ramp.GetItemfCubic(3.5f, 0).Red, 255);
}

TEST(MBitmap, DuplicateOfPalettisedBitmapOwnsItsPaletteAndIndices)
{
    MBitmap copy;
    {
        MBitmap source;
        MPalette palette;
        for (int i = 0; i < 256; ++i)
            palette[i] = MColor(static_cast<uint8_t>(i), 0, 0, 255);
        source.CreatePalletized({3, 1}, palette);
        std::memcpy(source.GetIndices(), "\x05\x06\x07", 3);
        source.SetFlag(MBitmapFlags::NearestMagnification, true);
        source.SetScale(2);
        // The source dies at the end of this block, so the checks below read a copy that must own
        // its palette and indices.
        copy = source;
    }
    ASSERT_TRUE(copy.IsPalletized());
    EXPECT_EQ(copy.GetItem(2, 0), MColor(7, 0, 0, 255));
    EXPECT_EQ(copy.GetScale(), 2);
    EXPECT_TRUE(copy.GetFlags() & MBitmapFlags::NearestMagnification);
    EXPECT_TRUE(copy.IsChanged());

    copy.ClearChanged();
    // Each index is replaced by its palette colour, so pixel 1 with index 6 becomes red 6. This
    // counts as a change.
    copy.MakeNonpalletized();
    EXPECT_FALSE(copy.IsPalletized());
    EXPECT_TRUE(copy.IsChanged());
    EXPECT_EQ(copy.GetPixels()[1], MColor(6, 0, 0, 255));

    copy.ClearChanged();
    // Red and blue trade places in the stored pixels, but unlike the conversion above this leaves
    // the changed flag alone.
    copy.SwapToGetRGBA();
    EXPECT_EQ(copy.GetPixels()[1], MColor(0, 0, 6, 255));
    EXPECT_FALSE(copy.IsChanged());
}

// A move hands over the very pixel block with what a copy keeps, and leaves the source empty.
TEST(MBitmap, MoveTakesThePixelBlockAndLeavesTheSourceEmpty)
{
    MBitmap source;
    MPalette palette;
    for (int i = 0; i < 256; ++i)
        palette[i] = MColor(static_cast<uint8_t>(i), 1, 2, 255);
    source.CreatePalletized({3, 1}, palette);
    std::memcpy(source.GetIndices(), "\x05\x06\x07", 3);
    source.SetFlag(MBitmapFlags::NearestMagnification, true);
    source.SetScale(2);
    source.SetClipRect({1, 0, 1, 0});
    // Kept from before the move: finding the same address afterwards proves that the block was
    // handed over and not copied.
    const uint8_t* block = source.GetIndices();

    MBitmap moved(std::move(source));
    EXPECT_EQ(moved.GetIndices(), block);
    ASSERT_TRUE(moved.IsPalletized());
    EXPECT_EQ(moved.GetItem(2, 0), MColor(7, 1, 2, 255));
    EXPECT_EQ(moved.GetScale(), 2);
    EXPECT_TRUE(moved.GetFlags() & MBitmapFlags::NearestMagnification);
    EXPECT_TRUE(moved.IsChanged());
    // The clip is not carried over. The new owner starts with the full 3 x 1 picture instead of
    // the source's {1, 0, 1, 0}.
    EXPECT_EQ(moved.GetClipRect(), (MRectT<int>{0, 0, 2, 0}));
    EXPECT_TRUE(source.IsEmpty()); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(source.GetIndices(), nullptr);

    // The target already has pixels of its own, which the assignment must replace together with
    // the size.
    MBitmap target({5, 5});
    target = std::move(moved);
    EXPECT_EQ(target.GetIndices(), block);
    EXPECT_EQ(target.GetSize(), (MVector2DT<int>{3, 1}));
    EXPECT_TRUE(moved.IsEmpty()); // NOLINT(bugprone-use-after-move)

    MBitmap& same = target;
    // Moving a bitmap onto itself must keep its block; clearing the target before taking over the
    // source would lose it.
    target = std::move(same);
    EXPECT_EQ(target.GetIndices(), block);

    MBitmap empty;
    // Taking over an empty bitmap must also drop the pixels the target held.
    target = std::move(empty);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.GetPixels(), nullptr);
}

TEST(MBitmap, ClearDeletesTheTexture)
{
    // Counts destructions in a variable outside the texture, which can still be read once the
    // texture is gone.
    struct CountingTexture : MOpenGLTexture
    {
        explicit CountingTexture(int& deaths) : deaths(deaths) {}
        ~CountingTexture() override { ++deaths; }
        int& deaths;
    };
    // Declared before the bitmap so that it outlives any texture the bitmap still holds when the
    // test ends.
    int deaths = 0;
    MBitmap bitmap({2, 2});
    bitmap.SetTexture(std::make_unique<CountingTexture>(deaths));
    bitmap.Create({3, 3}); // new pixels: the texture goes
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(bitmap.GetTexture(), nullptr);
    bitmap.SetTexture(std::make_unique<CountingTexture>(deaths));
    bitmap.Clear();
    // The count goes from 1 to 2 while the bitmap is still alive, so Clear itself deleted the
    // second texture.
    EXPECT_EQ(deaths, 2);
}
