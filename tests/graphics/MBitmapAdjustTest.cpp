/*
 * Runs colour adjustments on bitmaps of a single pixel, and turns, resampling and crops on small
 * pictures whose results can be worked out by hand. Most tests clear the changed flag before the
 * call and read it afterwards, since the flag is part of what each operation promises. Comparisons
 * go through ColourText or a letter grid where a readable failure helps. Extreme and non-numeric
 * factors are covered too, because they must give defined channel values.
 */
#include "graphics/MBitmap.h"

#include "tests/graphics/PixelGrid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// One pixel is enough for operations that work on each pixel by itself, and it lets a case state
// its whole input and output as two colours.
MBitmap OnePixel(MColor c)
{
    MBitmap bitmap({1, 1});
    bitmap.GetRow(0)[0] = c;
    return bitmap;
}

} // namespace

TEST(MBitmapAdjust, ColourOperationsPerPixel)
{
    struct Case
    {
        const char* name;
        MColor before;
        void (*apply)(MBitmap&);
        MColor after;
    };
    // Alpha stays as it was except for "set alpha" and "fill". Inverting brightness turns the
    // largest channel v into 255 - v and keeps the proportions: 64 becomes 191 and 32 becomes 32 x
    // 191 / 64 = 95, while full red ends up black. Removing saturation raises the other channels
    // to the largest, so 200, 100, 50 becomes 200 three times.
    const Case cases[] = {
        {"contrast 1 changes nothing",
         {10, 200, 30, 40},
         [](MBitmap& b) { b.AdjustContrastBrightness(1, 0); },
         {10, 200, 30, 40}},
        {"contrast 0 gives 127",
         {10, 200, 30, 40},
         [](MBitmap& b) { b.AdjustContrastBrightness(0, 0); },
         {127, 127, 127, 40}},
        // (v - 127) x 510 / 255 + 26 + 127, clamped: 10 -> -81, 200 -> 299, 130 -> 159.
        {"contrast 2 brightness 0.1",
         {10, 200, 130, 7},
         [](MBitmap& b) { b.AdjustContrastBrightness(2, 0.1); },
         {0, 255, 159, 7}},
        {"saturation -1 removes it",
         {200, 100, 50, 255},
         [](MBitmap& b) { b.AdjustHSV(0, -1, 0); },
         {200, 200, 200, 255}},
        {"invert brightness of black",
         {0, 0, 0, 9},
         [](MBitmap& b) { b.InvertBrightness(); },
         {255, 255, 255, 9}},
        {"invert brightness of red", {255, 0, 0, 9}, [](MBitmap& b) { b.InvertBrightness(); }, {0, 0, 0, 9}},
        {"invert brightness of dark grey",
         {64, 32, 0, 9},
         [](MBitmap& b) { b.InvertBrightness(); },
         {191, 95, 0, 9}},
        {"invert", {1, 2, 3, 4}, [](MBitmap& b) { b.Invert(); }, {254, 253, 252, 4}},
        {"set alpha", {1, 2, 3, 4}, [](MBitmap& b) { b.SetAlpha(99); }, {1, 2, 3, 99}},
        {"fill",
         {1, 2, 3, 4},
         [](MBitmap& b) {
             // Fill writes all four channels, so alpha goes from 4 to 8.
             b.Fill({5, 6, 7, 8});
         },
         {5, 6, 7, 8}},
        {"saturation to zero",
         {200, 100, 50, 255},
         [](MBitmap& b) { b.ChangeSaturation(0, 0); },
         {200, 200, 200, 255}},
        // Factors from style files may be huge or not numbers at all: huge ones saturate as
        // large ones do, one that is not a number counts as 0, the hue turns round.
        {"huge contrast and brightness saturate",
         {10, 127, 130, 7},
         [](MBitmap& b) { b.AdjustContrastBrightness(1e300, -1e20); },
         {0, 0, 0, 7}},
        {"infinite contrast",
         {10, 127, 130, 7},
         [](MBitmap& b) { b.AdjustContrastBrightness(INFINITY, 0); },
         {0, 127, 255, 7}},
        {"contrast not a number counts as 0",
         {10, 200, 30, 40},
         [](MBitmap& b) { b.AdjustContrastBrightness(NAN, NAN); },
         {127, 127, 127, 40}},
        {"huge saturation and value",
         {200, 100, 50, 255},
         [](MBitmap& b) { b.AdjustHSV(0, 1e300, -1e300); },
         {0, 0, 0, 255}},
        {"hue, saturation and value not numbers change nothing",
         {200, 100, 50, 255},
         [](MBitmap& b) { b.AdjustHSV(NAN, NAN, NAN); },
         {200, 100, 50, 255}},
        {"saturation factor not a number counts as 0",
         {200, 100, 50, 255},
         [](MBitmap& b) { b.ChangeSaturation(0, NAN); },
         {200, 200, 200, 255}},
        {"saturation offset and product past int saturate",
         {200, 100, 50, 255},
         [](MBitmap& b) { b.ChangeSaturation(INT_MAX, 1e30f); },
         {200, 65, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MBitmap bitmap = OnePixel(c.before);
        // Cleared here, so that the flag read at the end comes from the operation and not from
        // building the pixel.
        bitmap.ClearChanged();
        c.apply(bitmap);
        EXPECT_EQ(ColourText(bitmap.GetItem(0, 0)), ColourText(c.after));
        // The flag is expected even where the colour comes out the same, as with contrast 1: it
        // records that the operation ran, not that a pixel differs.
        EXPECT_TRUE(bitmap.IsChanged());
    }
}

// A hue step far beyond one turn gives what the same step modulo 256 gives.
TEST(MBitmapAdjust, HugeHueStepsTurnRound)
{
    // The last value gives a step of about 7.7e14, far past 32 bits but still exact in a double.
    for (const double turns : {1e3, -1e6, 3e12}) {
        SCOPED_TRACE(turns);
        const double step = std::nearbyint(turns) * 256 + 40;
        MBitmap far = OnePixel({200, 100, 50, 255});
        far.AdjustHSV(step / 255.0, 0, 0);
        MBitmap near = OnePixel({200, 100, 50, 255});
        // fmod keeps the sign of the step, so for -1e6 turns the short way is -216, which is the
        // same place as 40 on a circle of 256.
        near.AdjustHSV(std::fmod(step, 256.0) / 255.0, 0, 0);
        EXPECT_EQ(ColourText(far.GetItem(0, 0)), ColourText(near.GetItem(0, 0)));
    }
}

TEST(MBitmapAdjust, ColorizeRecoloursOnlyWhenEnabled)
{
    MBitmap bitmap = OnePixel({200, 100, 50, 77});
    bitmap.ClearChanged();
    MColorizationSettings settings;
    // The settings start out disabled, so giving a colour alone must change neither the pixel nor
    // the flag.
    settings.colour = MColor(0, 0, 255, 255);
    bitmap.Colorize(settings); // not enabled
    EXPECT_EQ(bitmap.GetItem(0, 0), MColor(200, 100, 50, 77));
    EXPECT_FALSE(bitmap.IsChanged());

    settings.enabled = 1;
    bitmap.Colorize(settings); // the tint's hue with the pixel's saturation and value
    // The expected colour goes through the same byte-sized HSV conversion as the pixel, so
    // rounding falls alike on both sides. Its alpha of 77 is the pixel's, not the tint's 255.
    MColor expected(0, 0, 255, 77);
    unsigned char h, s, v, ph, ps, pv;
    expected.GetHSV(h, s, v);
    MColor(200, 100, 50).GetHSV(ph, ps, pv);
    expected.SetHSV(h, ps, pv);
    EXPECT_EQ(ColourText(bitmap.GetItem(0, 0)), ColourText(expected));
    EXPECT_TRUE(bitmap.IsChanged());
}

TEST(MBitmapAdjust, RotateRightTurnsRowsIntoColumns)
{
    const std::map<char, MColor> legend = {{'a', {1, 0, 0}}, {'b', {2, 0, 0}}, {'c', {3, 0, 0}},
                                           {'d', {4, 0, 0}}, {'e', {5, 0, 0}}, {'f', {6, 0, 0}}};
    MBitmap bitmap = GridToBitmap({"abc", "def"}, legend);
    // A turn to the right reads each column from the bottom up, so the first row is d, a. The clip
    // must follow the swapped sides: 3 x 2 becomes 2 x 3, with right 1 and bottom 2.
    bitmap.RotateRight();
    EXPECT_EQ(BitmapToGrid(bitmap, legend), JoinRows({"da", "eb", "fc"}));
    EXPECT_EQ(bitmap.GetClipRect(), (MRectT<int>{0, 0, 1, 2}));

    // A palettised bitmap has its indices turned instead of colours; the left end of the row
    // becomes the top of the column.
    MBitmap palettised;
    palettised.CreatePalletized({3, 1}, MPalette{});
    palettised.GetIndices()[0] = 7;
    palettised.RotateRight();
    EXPECT_EQ(palettised.GetSize(), (MVector2DT<int>{1, 3}));
    EXPECT_EQ(palettised.GetIndices()[0], 7);
}

TEST(MBitmapAdjust, FixZeroAlphaSpreadsAlongDiagonalsOnly)
{
    MBitmap bitmap({3, 1});
    bitmap.GetRow(0)[0] = MColor(10, 20, 30, 255);
    bitmap.GetRow(0)[1] = MColor(1, 1, 1, 0);
    bitmap.GetRow(0)[2] = MColor(2, 2, 2, 0);
    bitmap.ClearChanged();
    // Pixel 1 takes the colour of the visible pixel beside it and keeps alpha 0. Pixel 2 has no
    // visible neighbour, and a single row has no diagonals to carry the colour on, so it is left
    // with the mark, 255,0,0. The changed flag stays clear although colours were written.
    bitmap.FixZeroAlpha();
    EXPECT_EQ(ColourText(bitmap.GetItem(1, 0)), "10,20,30,0");
    EXPECT_EQ(ColourText(bitmap.GetItem(2, 0)), "255,0,0,0");
    EXPECT_FALSE(bitmap.IsChanged());

    // A red neighbour is written as 254 so it never equals the mark; diagonals take it on.
    MBitmap square({3, 3});
    square.SetAlpha(0);
    // An alpha of 9 is enough to make this pixel a source of colour; all the others are fully
    // transparent.
    square.GetRow(0)[0] = MColor(255, 0, 0, 9);
    square.FixZeroAlpha();
    EXPECT_EQ(ColourText(square.GetItem(1, 1)), "254,0,0,0");
    EXPECT_EQ(ColourText(square.GetItem(2, 2)), "254,0,0,0"); // through the queue
    EXPECT_EQ(ColourText(square.GetItem(2, 1)), "254,0,0,0"); // from (1, 0), a diagonal
}

TEST(MBitmapAdjust, ResamplingRoads)
{
    MBitmap source({2, 2});
    for (int i = 0; i < 4; ++i)
        source.GetPixels()[i] = MColor(static_cast<uint8_t>(i), 0, 0, 255);
    MBitmap half;
    // The four reds 0 to 3 average 1.5, which is cut to 1.
    half.CreateHalfSized(source);
    EXPECT_EQ(ColourText(half.GetItem(0, 0)), "1,0,0,255");
    MBitmap tiny({1, 1});
    half.Clear();
    // Half of one pixel rounds down to none, so there is nothing to create.
    half.CreateHalfSized(tiny);
    EXPECT_TRUE(half.IsEmpty());

    // Mixed alphas: colour weighted by alpha, alpha the mean.
    source.GetPixels()[0] = MColor(200, 0, 0, 0);
    source.GetPixels()[1] = MColor(100, 0, 0, 100);
    half.Clear();
    // The reds are 200, 100, 2, 3 with alphas 0, 100, 255, 255. The 200 counts for nothing, and
    // (100 x 100 + 2 x 255 + 3 x 255) / 610 = 18.48 is cut to 18; alpha is 610 / 4, cut to 152.
    half.CreateHalfSized(source);
    EXPECT_EQ(ColourText(half.GetItem(0, 0)), "18,0,0,152");

    // Enlarging at quality 0 still samples bilinearly: halfway from 0 to 200 is 200 x 128 >> 8.
    MBitmap ramp({2, 2});
    for (int y = 0; y < 2; ++y) {
        ramp.GetRow(y)[0] = MColor(0, 0, 0, 255);
        ramp.GetRow(y)[1] = MColor(200, 0, 0, 255);
    }
    MBitmap wide;
    wide.CreateSized(ramp, {3, 2}, 0);
    EXPECT_EQ(wide.GetItem(1, 1).Red, 100);

    MBitmap big({100, 60});
    big.Fill(MColor(9, 9, 9, 255));
    MBitmap halfRoad;
    // The target is exactly half the source each way. With one colour throughout, correct
    // averaging must return it unchanged, and the last pixel shows that the far edge was written
    // too.
    halfRoad.CreateSized(big, {50, 30}, 2);
    EXPECT_EQ(halfRoad.GetSize(), (MVector2DT<int>{50, 30}));
    EXPECT_EQ(halfRoad.GetItem(49, 29), MColor(9, 9, 9, 255));

    // Neither side shrinks by a whole factor here, and the clip has to shrink with the picture or
    // it would reach outside it.
    big.ChangeSize({7, 5}, 1);
    EXPECT_EQ(big.GetSize(), (MVector2DT<int>{7, 5}));
    EXPECT_EQ(big.GetClipRect(), (MRectT<int>{0, 0, 6, 4}));
    EXPECT_EQ(big.GetItem(6, 4), MColor(9, 9, 9, 255));
}

TEST(MBitmapAdjust, CropKeepsThePartInsideThePicture)
{
    const std::map<char, MColor> legend = {{'.', {255, 255, 255}}, {'r', {255, 0, 0}}, {'b', {0, 0, 255}}};
    MBitmap bitmap = GridToBitmap({"r.b", ".rb", "bbr"}, legend);
    bitmap.ClearChanged();
    // This rectangle covers the whole 3 x 3 picture, so nothing is cut and the flag stays clear.
    bitmap.Crop({0, 0, 2, 2});
    EXPECT_FALSE(bitmap.IsChanged());
    // Cut to the picture, the rectangle leaves columns 1 to 2 and rows 0 to 1.
    bitmap.Crop({1, -4, 9, 1});
    EXPECT_EQ(BitmapToGrid(bitmap, legend), JoinRows({".b", "rb"}));
    EXPECT_TRUE(bitmap.IsChanged());
    // The picture is 2 x 2 by now, so the rectangle misses it entirely and the result is an empty
    // bitmap, not an error.
    bitmap.Crop({5, 5, 8, 8});
    EXPECT_TRUE(bitmap.IsEmpty());
}
