#include "graphics/MBitmap_Stretch.h"
#include "graphics/MDrawerToMBitmap.h"

#include "tests/graphics/ChannelGrid.h"
#include "tests/graphics/TestColors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>

namespace {

using ChannelGrid::Numbered;
using ChannelGrid::Rows;

const MColor kClear(0, 0, 0, 0);
const MColorOp::CopyOp kCopy{MColor(255, 255, 255, 255)};
constexpr double kPi = 3.141592653589793;

MBitmap Random(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    MBitmap bitmap(MVector2DT<int>{width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.GetRow(y)[x] = MColor::FromValue(static_cast<uint32_t>(random()));
    return bitmap;
}

std::string AllChannels(const MBitmap& bitmap)
{
    return ChannelGrid::Of(bitmap, ChannelGrid::Red) + ChannelGrid::Of(bitmap, ChannelGrid::Green) +
           ChannelGrid::Of(bitmap, ChannelGrid::Blue) + ChannelGrid::Of(bitmap, ChannelGrid::Alpha);
}

// "#" for the pixels drawn over a transparent start, "." for those left.
std::string Drawn(const MBitmap& bitmap)
{
    std::string text;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            text += bitmap.GetRow(y)[x].Alpha == 0 ? '.' : '#';
        text += '\n';
    }
    return text;
}

std::string Marks(std::initializer_list<const char*> rows)
{
    std::string text;
    for (const char* row : rows)
        text += std::string(row) + '\n';
    return text;
}

// The pixels inside rect of a, the others of b: what a clipped call must leave.
MBitmap Inside(const MBitmap& a, const MBitmap& b, MRectT<int> rect)
{
    MBitmap out(b);
    for (int y = rect.top; y <= rect.bottom; ++y)
        for (int x = rect.left; x <= rect.right; ++x)
            out.GetRow(y)[x] = a.GetRow(y)[x];
    return out;
}

TEST(MBitmapStretchBlt, SameSizeIsAnExactCopyInEveryQuality)
{
    MBitmap source = Random(5, 4, 7);
    for (int quality = 0; quality <= 2; ++quality) {
        SCOPED_TRACE(quality);
        MBitmap target = ChannelGrid::Filled(5, 4, kBlack);
        target.StretchBlt({0, 0, 4, 3}, source, 0, 0, 4, 3, kCopy, quality);
        EXPECT_EQ(AllChannels(target), AllChannels(source));
    }
}

TEST(MBitmapStretchBlt, BilinearWeightsRoundHalvesToEvenAndLoseAStepInTheMiddle)
{
    MBitmap source = ChannelGrid::Filled(2, 2, MColor(0, 0, 0, 0));
    source.GetRow(0)[1] = source.GetRow(1)[1] = MColor(255, 255, 255, 255);
    MBitmap target = ChannelGrid::Filled(3, 3, kClear);
    MDrawerToMBitmap(&target).StretchBlt({0, 0, 2, 2}, source, {0, 0, 1, 1}, 255, MColorOp::Copy);
    const std::string expected = Rows({". 127 255", ". 126 254", ". 127 255"});
    EXPECT_EQ(ChannelGrid::Of(target), expected);
    EXPECT_EQ(ChannelGrid::Of(target, ChannelGrid::Alpha), expected);
}

TEST(MBitmapStretchBlt, NearestSamplingRules)
{
    // Halves go to the even neighbour: 2.5 samples pixel 2, 3.5 pixel 4.
    MBitmap row = Numbered(6, 2);
    MBitmap target = ChannelGrid::Filled(2, 1, kClear);
    target.StretchBlt({0, 0, 1, 0}, row, 2.5f, 0, 3.5f, 0, kCopy, 0);
    EXPECT_EQ(ChannelGrid::Of(target), Rows({"3 5"}));

    // A source one pixel wide is sampled by nearest pixel whatever the quality asked.
    MBitmap column = Numbered(1, 3);
    for (int quality = 0; quality <= 3; ++quality) {
        MBitmap tall = ChannelGrid::Filled(1, 5, kClear);
        tall.StretchBlt({0, 0, 0, 4}, column, 0, 0, 0, 2, kCopy, quality);
        EXPECT_EQ(ChannelGrid::Of(tall), Rows({"1", "1", "2", "3", "3"})) << quality;
    }

    // Quality 3 on a source of 2 x 2 or more draws nothing.
    MBitmap untouched = ChannelGrid::Filled(2, 1, kClear);
    untouched.StretchBlt({0, 0, 1, 0}, row, 0, 0, 5, 1, kCopy, 3);
    EXPECT_EQ(ChannelGrid::Of(untouched), Rows({". ."}));
}

struct MappingCase
{
    const char* name;
    MRectT<int> dest;
    float sx1, sx2;
    const char* expected;
};

// One row of a 10 x 2 source drawn by nearest pixel onto a row of 11 columns.
TEST(MBitmapStretchBlt, ColumnsOutsideTheSourceAreSkipped)
{
    MBitmap source = Numbered(10, 2);
    const MappingCase cases[] = {
        // U0 = -2.5: two columns skipped, the third samples position 0.
        {"starts left of the source", {0, 0, 5, 0}, -2.5f, 2.5f, ". . 1 2 3 4 . . . . ."},
        // Step 2 reaching 20: X1 = trunc(9 x 0.5) = 4; columns 5 to 10 stay.
        {"ends beyond the source", {0, 0, 10, 0}, 0, 20, "1 3 5 7 9 . . . . . ."},
        {"wholly right of the source", {0, 0, 10, 0}, 10, 20, ". . . . . . . . . . ."},
        {"reversed", {0, 0, 10, 0}, 5, 4, ". . . . . . . . . . ."},
        {"one column samples sx1", {3, 0, 3, 0}, 6, 9, ". . . 7 . . . . . . ."},
        {"one position everywhere", {0, 0, 10, 0}, 4, 4, "5 5 5 5 5 5 5 5 5 5 5"},
    };
    for (const MappingCase& c : cases) {
        MBitmap target = ChannelGrid::Filled(11, 1, kClear);
        target.StretchBlt(c.dest, source, c.sx1, 0, c.sx2, 0, kCopy, 0);
        EXPECT_EQ(ChannelGrid::Of(target), Rows({c.expected})) << c.name;
    }
}

TEST(MBitmapStretchBlt, ClippedCallsDrawWhatTheUnclippedCallDrawsThere)
{
    MBitmap source = Random(5, 4, 3);
    const MRectT<int> clip{2, 1, 7, 6};
    for (int quality = 0; quality <= 2; ++quality) {
        SCOPED_TRACE(quality);
        const MBitmap start = Random(10, 8, 4);
        MBitmap whole(start);
        // Steps of a quarter: the clipped and unclipped sums are exact in float.
        whole.StretchBlt({-3, -2, 12, 8}, source, 0.25f, 0.5f, 4.0f, 3.0f, kCopy, quality);
        MBitmap clipped(start);
        clipped.SetClipRect(clip);
        clipped.StretchBlt({-3, -2, 12, 8}, source, 0.25f, 0.5f, 4.0f, 3.0f, kCopy, quality);
        EXPECT_EQ(AllChannels(clipped), AllChannels(Inside(whole, start, clip)));
    }
}

TEST(MBitmapStretchBlt, AlphaBlendKeepsTheAlphaAndCopyScalesIt)
{
    MBitmap source = ChannelGrid::Filled(2, 2, MColor(90, 90, 90, 200));
    MBitmap blended = ChannelGrid::Filled(3, 3, MColor(10, 10, 10, 77));
    MDrawerToMBitmap(&blended).StretchBlt({0, 0, 2, 2}, source, {0, 0, 1, 1}, 255, MColorOp::AlphaBlend);
    // The corners sample whole pixels; the blend weight is ((200 + 1) x 255) >> 8 = 200.
    EXPECT_EQ(blended.GetRow(2)[2], MColor((10 * 55 + 90 * 200) >> 8, 72, 72, 77));
    MBitmap copied = ChannelGrid::Filled(3, 3, MColor(10, 10, 10, 77));
    MDrawerToMBitmap(&copied).StretchBlt({0, 0, 2, 2}, source, {0, 0, 1, 1}, 128, MColorOp::Copy);
    EXPECT_EQ(copied.GetRow(2)[0], MColor(90, 90, 90, (201 * 128) >> 8));
}

// The row-wise bilinear sample of the blits is the bitmap's own GetItemf, position by position.
TEST(MBitmapStretchBlt, RowSamplerGivesGetItemf)
{
    std::mt19937 random(11);
    for (const MVector2DT<int> size : {MVector2DT<int>{2, 2}, {3, 5}, {7, 2}, {16, 9}}) {
        MBitmap source = Random(size.x, size.y, static_cast<unsigned>(size.x * 31 + size.y));
        std::uniform_real_distribution<float> u(0, static_cast<float>(size.x - 1));
        std::uniform_real_distribution<float> v(0, static_cast<float>(size.y - 1));
        for (int i = 0; i < 2000; ++i) {
            float x = u(random);
            float y = v(random);
            if (i % 4 == 0)
                x = std::round(x * 2) / 2; // halves and whole pixels
            if (i % 3 == 0)
                y = std::round(y * 2) / 2;
            ASSERT_EQ(StretchMap::BilinearRow(source, y).Sample(x), source.GetItemf(x, y)) << x << ", " << y;
        }
    }
}

// The run sampler of the bilinear blits (rows mixed along once, kept while needed, then mixed
// between) gives the row sampler's values, in both vector widths, for runs of any length and
// row positions that repeat, step by one, jump and go back.
TEST(MBitmapStretchBlt, RunSamplerGivesTheRowSampler)
{
    std::mt19937 random(23);
    MBitmap source = Random(300, 9, 5);
    std::uniform_real_distribution<float> u(0, 299);
    const float positions[] = {0, 0.25f, 0.25f, 1, 1.5f, 2, 3.75f, 7.9f, 8, 8, 2.5f, 0.5f, 0};
    for (const int count : {1, 5, 8, 13, StretchMap::kRun}) {
        SCOPED_TRACE(count);
        StretchMap::Taps taps;
        for (int i = 0; i < count; ++i)
            taps.Set(i, i % 3 == 0 ? std::round(u(random) * 2) / 2 : u(random), source.GetWidth());
        taps.Set(count - 1, 299, source.GetWidth()); // the last column, weight 255 on its left pair
        taps.Pad(count);
        const auto expected = [&](float v, int i) {
            return StretchMap::BilinearRow(source, v).Sample(StretchMap::Tap{taps.lanes[i], taps.columns[i]});
        };
        StretchMap::BilinearRun run(source, taps);
        for (const float v : positions) {
            const MColor* samples = run.At(v);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(samples[i].GetValue(), expected(v, i)) << v << ", " << i;
        }
        MColor narrow[StretchMap::kPadded];
        MColor wide[StretchMap::kPadded];
        for (int y = 0; y < source.GetHeight(); ++y) {
            StretchMap::MixAlongNarrow(source.GetRow(y), taps, narrow);
            if (AlphaBlendSpans::kWide)
                StretchMap::MixAlongWide(source.GetRow(y), taps, wide);
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(narrow[i].GetValue(), expected(static_cast<float>(y), i)) << y << ", " << i;
                if (AlphaBlendSpans::kWide) {
                    ASSERT_EQ(wide[i].GetValue(), narrow[i].GetValue()) << y << ", " << i;
                }
            }
        }
        for (const int weight : {1, 2, 127, 128, 254}) {
            const StretchMap::Weights w = StretchMap::Weights::Of(weight);
            StretchMap::MixBetweenNarrow(source.GetRow(1), source.GetRow(6), w, narrow, count);
            if (AlphaBlendSpans::kWide)
                StretchMap::MixBetweenWide(source.GetRow(1), source.GetRow(6), w, wide, count);
            for (int i = 0; i < count; ++i) {
                const uint32_t mixed =
                    StretchMap::Mix(source.GetRow(1)[i].GetValue(), source.GetRow(6)[i].GetValue(), w);
                ASSERT_EQ(narrow[i].GetValue(), mixed) << weight << ", " << i;
                if (AlphaBlendSpans::kWide) {
                    ASSERT_EQ(wide[i].GetValue(), mixed) << weight << ", " << i;
                }
            }
        }
    }
}

// The bicubic run sampler (source rows filtered along the run once, kept in four slots, then
// mixed down) gives GetItemfCubic's values, in both vector widths, for runs of any length,
// positions at the edges and on whole pixels, and row positions that repeat, step, jump back.
TEST(MBitmapStretchBlt, CubicRunGivesGetItemfCubic)
{
    std::mt19937 random(29);
    const MBitmap source = Random(300, 9, 7);
    const float positions[] = {0, 0.25f, 0.25f, 1, 1.5f, 2, 3.75f, 7.9f, 8, 8, 2.5f, 0.5f, 0, 4, 6.5f};
    for (const int count : {1, 5, 8, 13, StretchMap::kRun}) {
        SCOPED_TRACE(count);
        // An axis from a whole pixel or a fraction, stepping by whole pixels or by fractions.
        const float start = count % 2 ? 0 : 0.3f;
        const float step = count == 8 ? 2 : 298.0f / static_cast<float>(std::max(count - 1, 1));
        const StretchMap::Axis axis{0, count - 1, start, step};
        StretchMap::CubicRun run(source, axis, 0, count);
        for (const float v : positions) {
            const MColor* samples = run.At(v);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(samples[i], source.GetItemfCubic(axis.At(i, 299), v)) << v << ", " << i;
        }
        // Each kernel on its own, at random positions: enough of them to meet the values where
        // a step taken in another order would round the other way.
        Cubic::Tap taps[StretchMap::kRun];
        std::uniform_real_distribution<float> u(0, 299);
        for (int i = 0; i < count; ++i)
            taps[i] = Cubic::TapAt(i % 3 == 0 ? std::round(u(random)) : u(random), source.GetWidth());
        std::uniform_real_distribution<float> down(0, 8);
        for (int k = 0; k < 100; ++k) {
            const float v = down(random);
            const Cubic::Tap rowsAbout = Cubic::TapAt(v, source.GetHeight());
            for (const bool wide : {false, true}) {
                if (wide && !AlphaBlendSpans::kWide)
                    continue;
                static float filtered[4][StretchMap::kRun * 4];
                const float* rows[4];
                for (int r = 0; r < 4; ++r) {
                    (wide ? StretchMap::CubicAlongWide : StretchMap::CubicAlongNarrow)(
                        source.GetRow(rowsAbout.index[r]), taps, count, filtered[r]);
                    rows[r] = filtered[r];
                }
                MColor out[StretchMap::kRun];
                (wide ? StretchMap::CubicBetweenWide : StretchMap::CubicBetweenNarrow)(rows, rowsAbout.t, out,
                                                                                       count);
                for (int i = 0; i < count; ++i) {
                    const float x = static_cast<float>(taps[i].index[1]) + taps[i].t;
                    ASSERT_EQ(out[i], source.GetItemfCubic(x, v)) << wide << ", " << v << ", " << i;
                }
            }
        }
    }
}

// The vector kernels take Catmull-Rom's steps in the scalar order, so they round alike: a
// step taken in another order shows only on about one value in 10^5, hence the many values.
TEST(MBitmapStretchBlt, CubicKernelsRoundAsTheScalarSpline)
{
    std::mt19937 random(31);
    const MBitmap source = Random(64, 1, 3);
    const MColor* row = source.GetRow(0);
    std::uniform_real_distribution<float> u(0, 63);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> fraction(0, 1);
    const auto channel = [](MColor c, int i) { return static_cast<float>((c.GetValue() >> (8 * i)) & 0xFF); };
    Cubic::Tap taps[StretchMap::kRun];
    static float along[StretchMap::kRun * 4];
    static float rows[4][StretchMap::kRun * 4];
    MColor out[StretchMap::kRun];
    for (int round = 0; round < 1000; ++round) {
        for (Cubic::Tap& tap : taps)
            tap = Cubic::TapAt(u(random), source.GetWidth());
        for (auto& r : rows)
            for (float& value : r)
                value = static_cast<float>(byte(random));
        const float t = fraction(random);
        const float* const down[4] = {rows[0], rows[1], rows[2], rows[3]};
        for (const bool wide : {false, true}) {
            if (wide && !AlphaBlendSpans::kWide)
                continue;
            (wide ? StretchMap::CubicAlongWide : StretchMap::CubicAlongNarrow)(row, taps, StretchMap::kRun,
                                                                               along);
            (wide ? StretchMap::CubicBetweenWide : StretchMap::CubicBetweenNarrow)(down, t, out,
                                                                                   StretchMap::kRun);
            for (int i = 0; i < StretchMap::kRun; ++i)
                for (int c = 0; c < 4; ++c) {
                    const int* x = taps[i].index;
                    ASSERT_EQ(along[4 * i + c],
                              Cubic::CatmullRom(channel(row[x[0]], c), channel(row[x[1]], c),
                                                channel(row[x[2]], c), channel(row[x[3]], c), taps[i].t))
                        << wide << ", " << i;
                    const int k = 4 * i + c;
                    ASSERT_EQ(channel(out[i], c),
                              Cubic::CatmullRom(rows[0][k], rows[1][k], rows[2][k], rows[3][k], t))
                        << wide << ", " << i;
                }
        }
    }
}

TEST(MBitmapStretchBltH, RepeatsTheRowsFromTheRectanglesOwnTop)
{
    MBitmap source = Numbered(2, 8);
    MBitmap target = ChannelGrid::Filled(2, 7, kClear);
    MDrawerToMBitmap drawer(&target);
    drawer.StretchBltH({0, 0, 1, 6}, source, {0, 4, 1, 6}, 255, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(target), Rows({"9 10", "11 12", "13 14", "9 10", "11 12", "13 14", "9 10"}));

    MBitmap clipped = ChannelGrid::Filled(2, 7, kClear);
    clipped.SetClipRect({0, 2, 1, 6});
    MDrawerToMBitmap(&clipped).StretchBltH({0, 0, 1, 6}, source, {0, 4, 1, 6}, 255, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(clipped), Rows({". .", ". .", "13 14", "9 10", "11 12", "13 14", "9 10"}));

    // A tile reaching above the source is cut to rows 0 to 3; row 0 still shows row 0.
    MBitmap cut = ChannelGrid::Filled(2, 6, kClear);
    MDrawerToMBitmap(&cut).StretchBltH({0, 0, 1, 5}, source, {0, -2, 1, 3}, 255, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(cut), Rows({"1 2", "3 4", "5 6", "7 8", "1 2", "3 4"}));

    // Tiles wholly below or above the source draw nothing.
    MBitmap none = ChannelGrid::Filled(2, 3, kClear);
    MDrawerToMBitmap(&none).StretchBltH({0, 0, 1, 2}, source, {0, 8, 1, 9}, 255, MColorOp::Copy);
    MDrawerToMBitmap(&none).StretchBltH({0, 0, 1, 2}, source, {0, -3, 1, -1}, 255, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(none), Rows({". .", ". .", ". ."}));
}

TEST(MBitmapStretchBltH, InterpolatesAlongTheRowOnly)
{
    MBitmap source = ChannelGrid::Filled(2, 2, MColor(0, 0, 0, 255));
    source.GetRow(0)[1] = source.GetRow(1)[1] = MColor(255, 255, 255, 255);
    MBitmap target = ChannelGrid::Filled(3, 1, kClear);
    MDrawerToMBitmap(&target).StretchBltH({0, 0, 2, 0}, source, {0, 0, 1, 1}, 255, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(target), Rows({". 127 255"}));
    EXPECT_EQ(ChannelGrid::Of(target, ChannelGrid::Alpha), Rows({"255 254 255"}));

    // One pixel high: nearest pixel, halves to even.
    MBitmap flat = Numbered(6, 1);
    MBitmap two = ChannelGrid::Filled(2, 1, kClear);
    two.StretchBltH({0, 0, 1, 0}, flat, 2.5f, 0, 3.5f, 0, kCopy);
    EXPECT_EQ(ChannelGrid::Of(two), Rows({"3 5"}));
}

TEST(MBitmapStretchBltV, RepeatsTheColumnsFromTheRectanglesOwnLeft)
{
    MBitmap source = Numbered(3, 2);
    MBitmap target = ChannelGrid::Filled(5, 2, kClear);
    // Column -1 is outside the picture and shows source column 0; column 0 shows column 1.
    MDrawerToMBitmap(&target).StretchBltV({-1, 0, 4, 1}, source, {0, 0, 2, 1}, 255, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(target), Rows({"2 3 1 2 3", "5 6 4 5 6"}));

    // Rows are stretched: 2.5 samples row 2, 3.5 row 4 (one pixel wide: nearest).
    MBitmap tall = Numbered(1, 6);
    MBitmap two = ChannelGrid::Filled(3, 2, kClear);
    two.StretchBltV({0, 0, 2, 1}, tall, 0, 2.5f, 0, 3.5f, kCopy);
    EXPECT_EQ(ChannelGrid::Of(two), Rows({"3 3 3", "5 5 5"}));
}

// A turn by a quarter: a point right of the centre lands above it, one above lands left.
TEST(MBitmapRotatedBlt, QuarterTurnIsAnticlockwiseOnScreen)
{
    MBitmap source = Numbered(3, 3); // 1 2 3 / 4 5 6 / 7 8 9
    MBitmap target = ChannelGrid::Filled(3, 3, kClear);
    MDrawerToMBitmap(&target).RotatedBlt({0, 0, 2, 2}, source, {0, 0, 2, 2}, static_cast<float>(kPi / 2), 255,
                                         MColorOp::Copy);
    EXPECT_EQ(target.GetRow(0)[1].Red, 6); // right of the centre, drawn above it
    EXPECT_EQ(target.GetRow(1)[0].Red, 2); // above the centre, drawn left of it
    EXPECT_EQ(target.GetRow(1)[1].Red, 5);
    EXPECT_EQ(target.GetRow(1)[2].Red, 8);
    EXPECT_EQ(target.GetRow(2)[1].Red, 4);
}

TEST(MBitmapRotatedBlt, CornersOutsideTheTurnedPictureStay)
{
    MBitmap source = ChannelGrid::Filled(9, 9, MColor(200, 0, 0, 255));
    MBitmap target = ChannelGrid::Filled(9, 9, kClear);
    MDrawerToMBitmap(&target).RotatedBlt({0, 0, 8, 8}, source, {0, 0, 8, 8}, static_cast<float>(kPi / 4), 255,
                                         MColorOp::Copy);
    // Inside |a - b| and |a + b| up to 4 x sqrt 2 (a, b: offsets from the centre); the
    // samples lose a step or two to the 8-bit weights.
    EXPECT_EQ(Drawn(target), Marks({"...###...", "..#####..", ".#######.", "#########", "#########",
                                    "#########", ".#######.", "..#####..", "...###..."}));
}

TEST(MBitmapRotatedBlt, ClippedCallsDrawWhatTheUnclippedCallDrawsThere)
{
    MBitmap source = Random(6, 5, 21);
    const MBitmap start = Random(10, 10, 22);
    const MRectT<int> clip{3, 2, 8, 7};
    MBitmap whole(start);
    whole.RotatedBlt({-2, -1, 10, 9}, source, 0, 0, 5, 4, 0.7f, kCopy);
    MBitmap clipped(start);
    clipped.SetClipRect(clip);
    clipped.RotatedBlt({-2, -1, 10, 9}, source, 0, 0, 5, 4, 0.7f, kCopy);
    EXPECT_EQ(AllChannels(clipped), AllChannels(Inside(whole, start, clip)));
    EXPECT_NE(AllChannels(whole), AllChannels(start));
}

TEST(MBitmapRotatedBlt, DegenerateCallsDrawNothing)
{
    MBitmap source = Numbered(4, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        MRectT<int> dest;
        float sx1, sy1, sx2, sy2, angle;
    } cases[] = {
        {"x1 = x2", {2, 0, 2, 3}, 0, 0, 3, 3, 0},
        {"x1 = x2, turned", {2, 0, 2, 3}, 0, 0, 3, 3, 1},
        {"y1 = y2", {0, 1, 3, 1}, 0, 0, 3, 3, 0},
        {"sx1 > sx2", {0, 0, 3, 3}, 3, 0, 0, 3, 0},
        {"sx1 > sx2, turned", {0, 0, 3, 3}, 3, 0, 0, 3, 2},
        {"sy1 > sy2", {0, 0, 3, 3}, 0, 3, 3, 0, 0},
        {"angle not a number", {0, 0, 3, 3}, 0, 0, 3, 3, nan},
        {"source not a number", {0, 0, 3, 3}, nan, 0, 3, 3, 0},
    };
    for (const auto& c : cases) {
        MBitmap target = ChannelGrid::Filled(4, 4, kClear);
        target.RotatedBlt(c.dest, source, c.sx1, c.sy1, c.sx2, c.sy2, c.angle, kCopy);
        EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Of(ChannelGrid::Filled(4, 4, kClear))) << c.name;
    }
    // The same call with a real width draws: the cases above fail only by their fault.
    MBitmap target = ChannelGrid::Filled(4, 4, kClear);
    target.RotatedBlt({0, 0, 3, 3}, source, 0, 0, 3, 3, 0, kCopy);
    EXPECT_EQ(ChannelGrid::Of(target), ChannelGrid::Of(source));
}

TEST(MBitmapRotatedBlt, OpacityScalesTheSample)
{
    MBitmap source = ChannelGrid::Filled(3, 3, MColor(90, 90, 90, 255));
    MBitmap blended = ChannelGrid::Filled(3, 3, MColor(10, 10, 10, 77));
    MDrawerToMBitmap(&blended).RotatedBlt({0, 0, 2, 2}, source, {0, 0, 2, 2}, 0.3f, 0, MColorOp::AlphaBlend);
    EXPECT_EQ(ChannelGrid::Of(blended), ChannelGrid::Of(ChannelGrid::Filled(3, 3, MColor(10, 10, 10, 77))));
    MBitmap copied = ChannelGrid::Filled(3, 3, MColor(10, 10, 10, 77));
    MDrawerToMBitmap(&copied).RotatedBlt({0, 0, 2, 2}, source, {0, 0, 2, 2}, 0, 100, MColorOp::Copy);
    EXPECT_EQ(copied.GetRow(1)[1], MColor(90, 90, 90, 100));
}

struct ArcCase
{
    const char* name;
    double a1, a2;
    std::initializer_list<const char*> drawn;
};

// A 5 x 5 picture onto a 5 x 5 rectangle centred on pixel (2, 2); "#" marks drawn pixels.
// The arc blit places most pixels by a rough angle and takes atan2 only within 1e-3 of an end
// or of the turn: the rough angle must stay well inside that, near the centre and far out.
TEST(MBitmapStretchBltArc, RoughAngleStaysWithinItsBound)
{
    double worst = 0;
    const auto check = [&](double dx, double dy) {
        const double d = std::fabs(StretchMap::ArcAngleRough(dx, dy) - StretchMap::ArcAngle(dx, dy));
        worst = std::max(worst, std::min(d, 2 * kPi - d));
    };
    for (int y = -300; y <= 300; ++y)
        for (int x = -300; x <= 300; ++x)
            check(x * 0.5, y * 0.5);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> far(-4e9, 4e9);
    for (int i = 0; i < 100000; ++i)
        check(far(random), i % 2 ? far(random) : std::round(far(random) / 1e9) + 0.5);
    EXPECT_LT(worst, 2e-5);
    // Exactly at straight down (2 pi), just right of it (below 2 pi), just left (past the
    // turn, near 0), and at the centre.
    EXPECT_TRUE(StretchMap::InArc(0, 5, 2 * kPi, 2 * kPi));
    EXPECT_FALSE(StretchMap::InArc(1e-7, 5, 0.5, 2 * kPi - 1e-6));
    EXPECT_TRUE(StretchMap::InArc(1e-7, 5, 2 * kPi - 1e-6, 2 * kPi));
    EXPECT_TRUE(StretchMap::InArc(-1e-7, 5, 0, 1e-6));
    EXPECT_FALSE(StretchMap::InArc(-1e-7, 5, 0.5, 2 * kPi));
    EXPECT_TRUE(StretchMap::InArc(0, 0, 3 * kPi / 2, 3 * kPi / 2));
}

TEST(MBitmapStretchBltArc, AnglesRunClockwiseFromStraightDown)
{
    MBitmap source = Numbered(5, 5);
    const ArcCase cases[] = {
        {"whole turn", 0, 2 * kPi, {"#####", "#####", "#####", "#####", "#####"}},
        {"whole turn, reversed", 2 * kPi, 0, {"#####", "#####", "#####", "#####", "#####"}},
        {"nothing has angle 0", 0, 0, {".....", ".....", ".....", ".....", "....."}},
        {"right half with the centre", kPi, 2 * kPi, {"..###", "..###", "..###", "..###", "..###"}},
        {"left half", 0, kPi, {"###..", "###..", "##...", "##...", "##..."}},
        {"straight right only", 1.5 * kPi, 1.5 * kPi, {".....", ".....", "..###", ".....", "....."}},
    };
    for (const ArcCase& c : cases) {
        MBitmap target = ChannelGrid::Filled(5, 5, kClear);
        MDrawerToMBitmap(&target).StretchBltArc({0, 0, 4, 4}, source, {0, 0, 4, 4}, c.a1, c.a2, 255,
                                                MColorOp::Copy);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                if (target.GetRow(y)[x].Alpha != 0) {
                    EXPECT_EQ(target.GetRow(y)[x], source.GetRow(y)[x]) << c.name; // pixel for pixel
                }
        EXPECT_EQ(Drawn(target), Marks(c.drawn)) << c.name;
    }
}

TEST(MBitmapStretchBltArc, TruncatesPositionsAndStaysPutUnderTheClip)
{
    MBitmap source = Numbered(5, 5);
    // One column wide: every row samples column trunc(2.7) = 2.
    MBitmap narrow = ChannelGrid::Filled(3, 5, kClear);
    narrow.StretchBltArc({1, 0, 1, 4}, source, 2.7f, 0, 3.9f, 4, 0, 2 * kPi, kCopy);
    EXPECT_EQ(ChannelGrid::Of(narrow), Rows({". 3 .", ". 8 .", ". 13 .", ". 18 .", ". 23 ."}));

    // Enlarged twice with its top-left quarter clipped away: the rest is the unclipped arc.
    const MBitmap start = ChannelGrid::Filled(9, 9, kClear);
    MBitmap whole(start);
    whole.StretchBltArc({0, 0, 8, 8}, source, 0, 0, 4, 4, 1.0, 6.0, kCopy);
    MBitmap clipped(start);
    clipped.SetClipRect({4, 4, 8, 8});
    clipped.StretchBltArc({0, 0, 8, 8}, source, 0, 0, 4, 4, 1.0, 6.0, kCopy);
    EXPECT_EQ(AllChannels(clipped), AllChannels(Inside(whole, start, {4, 4, 8, 8})));
    EXPECT_EQ(whole.GetRow(4)[0].Red, 11); // straight left (pi / 2) samples (0, 2)
    EXPECT_EQ(whole.GetRow(8)[0].Red, 0);  // angle pi / 4: outside
    EXPECT_NE(whole.GetRow(5)[7].Red, 0);  // the lower right quarter is partly drawn
}

// The blit finds each row's runs by searching for their ends: it must draw exactly the pixels
// that InArc takes one by one, and leave the rest. Set-ups at random: centres on, between and far
// off pixels, limits on the quarter turns, before 0 and past 2 pi, and clipped rows.
TEST(MBitmapStretchBltArc, DrawsExactlyThePixelsInTheArc)
{
    const double limits[] = {0,   kPi / 2, kPi,  1.5 * kPi,       2 * kPi,          -0.5,
                             7.0, 0.5,     4.69, kPi / 2 + 1e-10, 1.5 * kPi - 1e-10};
    std::mt19937 random(11);
    const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
    const MColorOp::AddOp add{MColor(255, 255, 255, 200)};
    for (int i = 0; i < 400; ++i) {
        const MBitmap source = Random(pick(1, 9), pick(1, 9), random());
        MBitmap start = Random(pick(1, 40), pick(1, 40), random());
        const int w = start.GetWidth();
        const int h = start.GetHeight();
        if (i % 3 == 0)
            start.SetClipRect({pick(0, w - 1), pick(0, h - 1), pick(0, w - 1), pick(0, h - 1)});
        // Every fourth centre lies far away, so only an edge of the arc crosses the picture.
        const int far = i % 4 == 0 ? 1000000 : 0;
        const MRectT<int> dest{pick(-10, w) - pick(0, far), pick(-10, h) - pick(0, far),
                               pick(0, w + 10) + pick(0, far), pick(0, h + 10) + pick(0, far)};
        const double a1 =
            i % 2 ? limits[pick(0, 10)] : std::uniform_real_distribution<double>(-0.5, 7)(random);
        const double a2 =
            i % 3 ? std::uniform_real_distribution<double>(-0.5, 7)(random) : limits[pick(0, 10)];
        const float sx2 = static_cast<float>(source.GetWidth() - 1);
        const float sy2 = static_cast<float>(source.GetHeight() - 1);
        MBitmap arc(start);
        arc.SetClipRect(start.GetClipRect());
        arc.StretchBltArc(dest, source, 0, 0, sx2, sy2, a1, a2, add);
        // Pixel by pixel: the mapping, InArc and the rule once on each pixel drawn.
        StretchMap::Axis across{};
        StretchMap::Axis down{};
        const MRectT<int>& clip = start.GetClipRect();
        const bool mapped =
            StretchMap::Map(dest.left, dest.right, clip.left, clip.right, 0, sx2, source.GetWidth(),
                            across) &&
            StretchMap::Map(dest.top, dest.bottom, clip.top, clip.bottom, 0, sy2, source.GetHeight(), down);
        const double mx = static_cast<double>(int64_t{dest.left} + dest.right) * 0.5;
        const double my = static_cast<double>(int64_t{dest.top} + dest.bottom) * 0.5;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                MColor expected = start.GetRow(y)[x];
                if (mapped && x >= across.first && x <= across.last && y >= down.first && y <= down.last &&
                    StretchMap::InArc(x - mx, y - my, std::min(a1, a2), std::max(a1, a2)))
                    add.Blit(expected, source.GetRow(static_cast<int>(
                                           down.At(y, sy2)))[static_cast<int>(across.At(x, sx2))]);
                ASSERT_EQ(arc.GetRow(y)[x], expected)
                    << "set-up " << i << " pixel " << x << "," << y << " angles " << a1 << " " << a2;
            }
    }
}

// Every blit, at and past each edge of the clip, with huge and non-finite coordinates and
// every operation, finishes and changes no pixel outside the clip (the sanitizer build checks
// the memory, too).
TEST(MDrawerToMBitmapStretch, NoCallWritesOutsideTheClip)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const int ints[] = {INT_MIN, -100000, -1, 0, 1, 2, 5, 6, 7, 100000, INT_MAX};
    const float floats[] = {-inf, -3e38f, -1e-30f, -1.5f, 0, 1e-30f, 1, 1.5f, 2, 2.99f, 3e38f, inf, nan};
    MBitmap source = Numbered(3, 3, 200);
    MBitmap target = ChannelGrid::Filled(8, 8, kBlack);
    target.SetClipRect({1, 1, 6, 6});
    MDrawerToMBitmap drawer(&target);
    for (int op = 1; op <= MColorOp::Count; ++op) {
        const auto e = static_cast<MColorOp::Enum>(op);
        for (int a : ints)
            for (int b : ints) {
                drawer.StretchBlt({a, b, b, a}, source, {a, b, b, a}, 200, e);
                drawer.StretchBlt({a, a, b, b}, source, {b, 0, 2, a}, 200, e);
                drawer.StretchBltH({a, b, b, a}, source, {a, b, b, a}, 200, e);
                drawer.StretchBltV({a, a, b, b}, source, {a, b, b, a}, 200, e);
                drawer.RotatedBlt({a, b, b, a}, source, {0, 0, 2, 2}, 0.5f, 200, e);
                drawer.RotatedBlt({a, a, b, b}, source, {a, b, b, a}, 2.0f, 200, e);
                drawer.StretchBltArc({a, b, b, a}, source, {a, b, b, a}, 0, 7, 200, e);
                drawer.StretchBltArc({a, a, b, b}, source, {0, 0, b, a}, 1, 5, 200, e);
            }
    }
    const MColorOp::AddOp add{MColor(255, 255, 255, 200)};
    for (float a : floats)
        for (float b : floats) {
            drawer.StretchBltF({a, b, b, a}, source, {0, 0, 2, 2}, 200, MColorOp::Add);
            drawer.RotatedBlt({-3, -3, 9, 9}, source, {0, 0, 2, 2}, a, 200, MColorOp::Add);
            drawer.StretchBltArc({-3, -3, 9, 9}, source, {0, 0, 2, 2}, a, b, 200, MColorOp::Add);
            for (int quality = 0; quality <= 2; ++quality) {
                target.StretchBlt({-3, 0, 9, 8}, source, a, b, b, a, add, quality);
                target.StretchBlt({-3, 0, 9, 8}, source, a, 0, b, 2, add, quality);
                target.StretchBlt({0, -3, 8, 9}, source, 0, a, 2, b, add, quality);
            }
            target.StretchBltH({-3, 0, 9, 8}, source, a, -1, b, 5, add);
            target.StretchBltV({-3, 0, 9, 8}, source, -1, a, 5, b, add);
            target.RotatedBlt({-3, 0, 9, 8}, source, a, b, b, a, 1.0f, add);
            target.RotatedBlt({-3, 0, 9, 8}, source, a, 0, b, 2, 1.0f, add);
            target.StretchBltArc({-3, 0, 9, 8}, source, a, b, b, a, 0, 7, add);
            target.StretchBltArc({-3, 0, 9, 8}, source, a, 0, b, 2, 0, 7, add);
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (!target.GetClipRect().Contains({x, y})) {
                ASSERT_EQ(target.GetRow(y)[x], kBlack) << x << ", " << y;
            }
}

TEST(MDrawerToMBitmapStretch, FractionalDestinationRoundsHalvesToEven)
{
    MBitmap source = Numbered(3, 1);
    MBitmap target = ChannelGrid::Filled(6, 1, kClear);
    // 0.5 -> 0, 2.5 -> 2: three columns, an exact copy.
    MDrawerToMBitmap(&target).StretchBltF({0.5, 0, 2.5, 0}, source, {0, 0, 2, 0}, 255, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(target), Rows({"1 2 3 . . ."}));
    // 3.5 -> 4, 5.5 -> 6 (clipped at 5).
    MDrawerToMBitmap(&target).StretchBltF({3.5, 0, 5.5, 0}, source, {0, 0, 2, 0}, 255, MColorOp::Copy);
    EXPECT_EQ(ChannelGrid::Of(target), Rows({"1 2 3 . 1 2"}));
}

TEST(MDrawerToMBitmapStretch, NoneAndSourcesWithoutPixelsDrawNothing)
{
    MBitmap empty;
    MBitmap palette;
    palette.CreatePalletized({2, 2});
    MBitmap source = Numbered(2, 2);
    MBitmap target = ChannelGrid::Filled(3, 3, kClear);
    MDrawerToMBitmap drawer(&target);
    for (MBitmap* s : {&empty, &palette, &source}) {
        const auto op = s == &source ? MColorOp::None : MColorOp::Copy;
        drawer.StretchBlt({0, 0, 2, 2}, *s, {0, 0, 1, 1}, 255, op);
        drawer.StretchBltH({0, 0, 2, 2}, *s, {0, 0, 1, 1}, 255, op);
        drawer.StretchBltV({0, 0, 2, 2}, *s, {0, 0, 1, 1}, 255, op);
        drawer.RotatedBlt({0, 0, 2, 2}, *s, {0, 0, 1, 1}, 0, 255, op);
        drawer.StretchBltArc({0, 0, 2, 2}, *s, {0, 0, 1, 1}, 0, 7, 255, op);
        drawer.StretchBlt({0, 0, 2, 2}, *s, {0, 0, 1, 1}, 255, static_cast<MColorOp::Enum>(27));
    }
    EXPECT_EQ(ChannelGrid::Of(target, ChannelGrid::Alpha), Rows({". . .", ". . .", ". . ."}));
}

} // namespace
