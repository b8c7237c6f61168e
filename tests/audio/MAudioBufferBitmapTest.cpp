#include "audio/MAudioBuffer.h"

#include "graphics/MBitmap.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Transformation = MAudioBuffer::BitmapTransformation;

void SetSamples(MAudioBuffer& buffer, const std::vector<std::vector<float>>& channels)
{
    buffer.Allocate(static_cast<int>(channels.size()), static_cast<int>(channels[0].size()));
    for (size_t c = 0; c < channels.size(); ++c)
        std::copy(channels[c].begin(), channels[c].end(), buffer.GetChannel(static_cast<int>(c)));
}

MBitmap Empty(int width, int height)
{
    MBitmap bitmap(MVector2DT<int>{width, height});
    bitmap.Fill(MColor(0, 0, 0, 0));
    return bitmap;
}

// The rows of a column that have any alpha.
std::vector<int> PaintedRows(MBitmap& bitmap, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        if (bitmap.GetRow(y)[x].Alpha != 0)
            rows.push_back(y);
    return rows;
}

// '#' for colour 1 alone, '+' for colour 1 averaged with colour 2, '.' for untouched.
std::string Grid(MBitmap& bitmap)
{
    std::string text;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            const MColor p = bitmap.GetRow(y)[x];
            text += p.Alpha == 0 ? '.' : p.Red == 200 ? '#' : p.Red == 100 ? '+' : '?';
        }
        text += '\n';
    }
    return text;
}

constexpr MColor kColour1(200, 100, 50, 255);
constexpr MColor kColour2(0, 0, 0, 255);

} // namespace

TEST(MAudioBufferBitmap, TransformationsPlaceTheValue)
{
    struct Case
    {
        Transformation::Enum transformation;
        float sample;
        int row; // trunc((1 - t) x 1000 / 1.1), t the scale's value
    };
    const Case cases[] = {
        {Transformation::dBLR1, 0.5f, 68},    // 0.924743
        {Transformation::dBLR1, 0.01f, 454},  // 0.5
        {Transformation::dBLR1, 0.001f, 681}, // 0.25
        {Transformation::dBLR1, 5e-5f, 909},  // below the threshold: 0
        {Transformation::dBLR0, 0.5f, 45},    // 0.949828
        {Transformation::dBLR0, 0.001f, 454}, // 0.5
        {Transformation::Abs, -0.5f, 454},
        {Transformation::Sqr, -0.5f, 681},
        {Transformation::None, 0.3f, 636},
        {static_cast<Transformation::Enum>(7), 0.3f, 636}, // unknown values are None
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transformation << " of " << c.sample);
        MAudioBuffer buffer;
        SetSamples(buffer, {{c.sample}});
        MBitmap bitmap = Empty(3, 1000);
        buffer.CreateBitmap(bitmap, 0, 0, 0, -0.1, 1, kColour1, kColour2, c.transformation, 0);
        // first = last: one line across the whole width at the sample's value.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PaintedRows(bitmap, x), std::vector<int>{c.row});
    }
}

TEST(MAudioBufferBitmap, SpansJoinTheirNeighboursAndBlendTheChannels)
{
    // Eight samples over four pixels: two per pixel; each span reaches the previous one.
    const std::vector<float> samples{0.5f, 0.25f, -0.5f, -0.25f, 1.0f, 0.75f, 0, 0};
    MAudioBuffer buffer;
    SetSamples(buffer, {samples, samples, samples});
    MBitmap bitmap = Empty(4, 8);
    buffer.CreateBitmap(bitmap, 0, 0, 7, -1, 1, kColour1, kColour2, Transformation::None, 0);
    // Channel 0 paints colour 1, channel 1 averages colour 2 in, channel 2 averages colour 1 again.
    EXPECT_EQ(Grid(bitmap), "..?.\n"
                            "..?.\n"
                            "?.?.\n"
                            "?.?.\n"
                            "????\n"
                            ".?..\n"
                            ".?..\n"
                            "....\n");
    const MColor p = bitmap.GetRow(4)[3];
    EXPECT_EQ(p.Red, ((200 / 2) + 200) / 2);
    EXPECT_EQ(p.Alpha, 255);

    // A magnitude scale over a span crossing 0 paints from the larger magnitude to the bottom.
    MAudioBuffer crossing;
    SetSamples(crossing, {{-0.75f, 0.3f}});
    MBitmap column = Empty(1, 10);
    crossing.CreateBitmap(column, 0, 0, 1, 0, 1, MColor(200, 0, 0, 100), kColour2, Transformation::Abs, 0);
    EXPECT_EQ(PaintedRows(column, 0), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(column.GetRow(9)[0].Alpha, 240); // raised to the limit
}

TEST(MAudioBufferBitmap, PolylineOrientationsAndNormalising)
{
    MAudioBuffer buffer;
    SetSamples(buffer, {{0.25f, 0.5f}});
    MBitmap bitmap = Empty(8, 8);
    buffer.CreateBitmap(bitmap, 0, 0, 1, -1, 1, kColour1, kColour2, Transformation::None, 1);
    EXPECT_FLOAT_EQ(buffer.Peak, 0.5f);
    // Normalised, 0.5 is drawn at P(1) = 0: the pen rises from the middle of the left edge to
    // P(0.5) = 2, then to the top at x = 8 (clipped at 7).
    EXPECT_EQ(bitmap.LinePoint.x, 8);
    EXPECT_EQ(bitmap.LinePoint.y, 0);
    EXPECT_NE(bitmap.GetRow(0)[7].Alpha, 0);
    EXPECT_NE(bitmap.GetRow(2)[0].Alpha, 0);

    // Vertical: time runs from the bottom (first sample) to the top.
    MBitmap vertical = Empty(8, 8);
    buffer.CreateBitmap(vertical, 1, 0, 1, -1, 1, kColour1, kColour2, Transformation::None, 0);
    EXPECT_EQ(vertical.LinePoint.x, 2); // P(0.5) along x
    EXPECT_EQ(vertical.LinePoint.y, 0);

    // last < first draws nothing; a silent buffer normalises with a peak of 0.
    MBitmap untouched = Empty(8, 8);
    MAudioBuffer silent;
    SetSamples(silent, {{0, 0, 0}});
    silent.CreateBitmap(untouched, 0, 2, 1, -1, 1, kColour1, kColour2, Transformation::None, 1);
    EXPECT_EQ(silent.Peak, 0.0f);
    EXPECT_EQ(PaintedRows(untouched, 0).size() + PaintedRows(untouched, 7).size(), 0u);
}

TEST(MAudioBufferBitmap, UnboundedSamplesStayInsideTheBitmap)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> wild{nan, inf, -1e30f, 1e30f, -inf, 0.5f, nan, 0};
    for (const char vertical : {0, 1})
        for (const int width : {4, 64}) { // spans and polylines
            SCOPED_TRACE(testing::Message() << int(vertical) << " " << width);
            MAudioBuffer buffer;
            SetSamples(buffer, {wild});
            MBitmap bitmap = Empty(width, width);
            for (const auto t : {Transformation::None, Transformation::dBLR1, Transformation::Sqr})
                buffer.CreateBitmap(bitmap, vertical, 0, 7, -1, 1, kColour1, kColour2, t, 0);
            int painted = 0;
            for (int y = 0; y < width; ++y)
                for (int x = 0; x < width; ++x)
                    painted += bitmap.GetRow(y)[x].Alpha != 0;
            EXPECT_GT(painted, 0);
        }
}

TEST(MAudioBufferBitmap, ErrorsAndEmptyBuffers)
{
    MAudioBuffer buffer;
    SetSamples(buffer, {{0.5f}});
    MBitmap none;
    EXPECT_EQ(MessageOf([&] {
                  buffer.CreateBitmap(none, 0, 0, 0, -1, 1, kColour1, kColour2, Transformation::None, 0);
              }),
              "Bitmap is not initialized.");
    MAudioBuffer empty;
    MBitmap bitmap = Empty(4, 4);
    empty.CreateBitmap(bitmap, 0, 0, 0, -1, 1, kColour1, kColour2, Transformation::None, 0);
    EXPECT_EQ(PaintedRows(bitmap, 0).size(), 0u);
}

TEST(MAudioBufferBitmap, PictureOfARealFile)
{
    MAudioBuffer buffer;
    buffer.Load(MStringT<60>((AudioFolder() + "sweep.wav").c_str()));
    for (const int width : {1920, 50000}) { // spans, and the polyline of a zoomed range
        MBitmap bitmap = Empty(1920, 256);
        const int last = width == 1920 ? buffer.GetLength() - 1 : 1000;
        buffer.CreateBitmap(bitmap, 0, 0, last, -1, 1, MColor(60, 160, 255, 255), MColor(255, 140, 40, 200),
                            Transformation::None, 1);
        const std::string path = ScratchFolder() + "waveform-" + std::to_string(width) + ".png";
        bitmap.SavePNG(MStringT<60>(path.c_str()));
        EXPECT_EQ(std::system(("pngcheck -q '" + path + "'").c_str()), 0);
        RecordProperty("picture" + std::to_string(width), path);
    }
}
