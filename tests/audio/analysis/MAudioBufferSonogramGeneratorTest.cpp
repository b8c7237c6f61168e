/*
 * Checks the spectrogram generator from its parts up to the whole: colour mapping, FFT size,
 * refused input, the row a tone lands on, the time axis, and equal pictures for different worker
 * counts. Most tests synthesize a sine, set the generator's decibel and sample range, call
 * GenerateBitmap on a bitmap they have sized themselves, and read the pixels back. The last test
 * restarts a global thread pool and needs the generator to be constructed after that; it also runs
 * pngcheck on a saved picture.
 */
#include "audio/analysis/MAudioBufferSonogramGenerator.h"

#include "audio/MAudioBuffer.h"
#include "graphics/MBitmap.h"
#include "kernel/MGlobals.h"
#include "tests/audio/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Fills a mono buffer with a sine of amplitude 0.5. The rate is a divisor here, so tests of
// corrupt rates build the tone at a valid rate and overwrite SampleRate afterwards.
void Sine(MAudioBuffer& buffer, double rate, int length, double frequency)
{
    buffer.Allocate(1, length);
    buffer.SampleRate = rate;
    for (int i = 0; i < length; ++i)
        buffer.GetChannel(0)[i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate));
}

// The sizes are compared first, and && stops there if they differ, so memcmp never runs past the
// smaller picture.
bool SamePixels(MBitmap& a, MBitmap& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::memcmp(a.GetPixels(), b.GetPixels(), sizeof(MColor) * a.GetWidth() * a.GetHeight()) == 0;
}

// Asks for the whole pixel value to be 0, colour channels included, which is stricter than an
// alpha of 0.
bool IsTransparent(MBitmap& bitmap)
{
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            if (bitmap.GetRow(y)[x].GetValue() != 0)
                return false;
    return true;
}

} // namespace

TEST(MAudioBufferSpectrumBitmapGenerator, ColoursAndSizes)
{
    MAudioBufferSpectrumBitmapGenerator generator;
    struct ColourCase
    {
        float level;
        MColor colour;
    };
    // Levels run from 0 at the floor to 1 at the ceiling; values outside are clamped, and NaN has
    // to fall to the transparent end.
    const ColourCase colours[] = {
        {0, MColor(0, 0, 0, 0)},                                            // the floor is transparent
        {-3, MColor(0, 0, 0, 0)},         {1, MColor(255, 255, 255, 255)},  // the ceiling white
        {7, MColor(255, 255, 255, 255)},  {0.5f, MColor(221, 149, 0, 254)}, // t = 127.5 rounds to 128
        {0.2f, MColor(20, 60, 120, 255)}, {NAN, MColor(0, 0, 0, 0)},
    };
    for (const ColourCase& c : colours)
        EXPECT_EQ(generator.GetColor(c.level).GetValue(), c.colour.GetValue()) << c.level;

    // A corrupt rate asks for no more than the picture needs.
    const std::pair<double, int> sizes[] = {{44100, 4096}, {48000, 4096},   {96000, 8192},      {32000, 2048},
                                            {0, 0},        {768000, 65536}, {2000000000, 65536}};
    // The sizes are powers of two that keep a bin roughly 11 to 16 Hz wide: 48000 / 4096 and 96000
    // / 8192 are both 11.7 Hz. 65536 is the upper limit, and a rate of 0 gives size 0.
    for (const auto& [rate, size] : sizes)
        EXPECT_EQ(MAudioBufferSpectrumBitmapGenerator::GetFFTSize(rate), size) << rate;
}

TEST(MAudioBufferSpectrumBitmapGenerator, FailuresAndTransparentPictures)
{
    MAudioBufferSpectrumBitmapGenerator generator;
    MAudioBuffer buffer;
    MBitmap none;
    EXPECT_EQ(MessageOf([&] { generator.GenerateBitmap(buffer, none, 0); }), "Bitmap is not initialized.");
    // Empty, and rates no real file has (0, NaN, below 1 kHz): transparent, nothing divided by 0.
    MBitmap bitmap(MVector2DT<int>{8, 8});
    // The non-zero fill matters: without it, a call that returned early and left the bitmap alone
    // would pass as transparent.
    bitmap.Fill(MColor(1, 2, 3, 4));
    generator.GenerateBitmap(buffer, bitmap, 0);
    EXPECT_TRUE(IsTransparent(bitmap));
    for (const double rate : {0.0, double(NAN), 999.0, -48000.0}) {
        Sine(buffer, 48000, 100, 1000);
        buffer.SampleRate = rate;
        bitmap.Fill(MColor(1, 2, 3, 4));
        generator.GenerateBitmap(buffer, bitmap, 1);
        EXPECT_TRUE(IsTransparent(bitmap)) << rate;
    }
}

TEST(MAudioBufferSpectrumBitmapGenerator, ToneLandsOnItsLogFrequencyRow)
{
    MAudioBufferSpectrumBitmapGenerator generator;
    // The wide range from -140 to 0 dB leaves room for the peak to stand out from its
    // surroundings.
    generator.DecibelFloor = -140;
    generator.DecibelCeiling = 0;
    for (const double frequency : {100.0, 1000.0, 10000.0}) {
        SCOPED_TRACE(frequency);
        MAudioBuffer buffer;
        Sine(buffer, 48000, 48000, frequency);
        MBitmap bitmap(MVector2DT<int>{4, 1024});
        generator.GenerateBitmap(buffer, bitmap, 0);
        // With the full range, row 1023 - j shows V[j], j = 1023 log10(f / 20) / 3.
        const int expected = 1023 - static_cast<int>(std::lround(1023 * std::log10(frequency / 20) / 3));
        // The middle of the brightest rows (at 100 Hz one bin spans 17 rows of equal colour).
        std::vector<int> levels(1024);
        for (int y = 0; y < 1024; ++y) {
            // The sum of the four channels stands in for brightness. It grows with the level in
            // the colour table above: 0, 455, 624 and 1020 for the levels 0, 0.2, 0.5 and 1.
            const MColor p = bitmap.GetRow(y)[2];
            levels[y] = p.Red + p.Green + p.Blue + p.Alpha;
        }
        const int best = *std::max_element(levels.begin(), levels.end());
        const int top = static_cast<int>(std::find(levels.begin(), levels.end(), best) - levels.begin());
        // Searching from the back finds the last row with the best value; the distance is counted
        // from row 1023, hence the subtraction.
        const int bottom =
            1023 - static_cast<int>(std::find(levels.rbegin(), levels.rend(), best) - levels.rbegin());
        const int brightest = (top + bottom) / 2;
        // For 1000 Hz, 1023 * log10(50) / 3 is 579.3, so row 1023 - 579 = 444 is expected, give or
        // take 3 rows.
        EXPECT_NEAR(brightest, expected, 3);
    }
}

TEST(MAudioBufferSpectrumBitmapGenerator, OnePixelAxisShowsTheFirstSample)
{
    MAudioBuffer buffer;
    Sine(buffer, 44100, 20000, 440);
    MAudioBufferSpectrumBitmapGenerator generator;
    generator.FirstSample = 5000;
    generator.LastSample = 15000;
    MBitmap one(MVector2DT<int>{1, 64});
    MBitmap two(MVector2DT<int>{2, 64});
    // Both pictures start at sample 5000, so the single column has to equal the first of two,
    // although one pixel has no span over which to spread the samples.
    generator.GenerateBitmap(buffer, one, 0);
    generator.GenerateBitmap(buffer, two, 0);
    for (int y = 0; y < 64; ++y)
        ASSERT_EQ(one.GetRow(y)[0].GetValue(), two.GetRow(y)[0].GetValue()) << y;
    // Vertical: frequency along x, time from the bottom up.
    generator.Vertical = 1;
    MBitmap vertical(MVector2DT<int>{64, 2});
    generator.GenerateBitmap(buffer, vertical, 0);
    // Row 1 is the bottom row and so the earliest time, matching column 0 of the horizontal
    // picture. Low frequencies sit at the left here and at the bottom there, hence 63 - x.
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(vertical.GetRow(1)[x].GetValue(), two.GetRow(63 - x)[0].GetValue()) << x;
}

TEST(MAudioBufferSpectrumBitmapGenerator, ConcurrentSlicesGiveOnePictureWithAnyWorkerCount)
{
    MAudioBuffer buffer;
    buffer.Load(MStringT<60>((AudioFolder() + "sweep.wav").c_str()));
    MThreadPool& pool = MGlobalsInstance().ThreadPools[0];
    MBitmap reference(MVector2DT<int>{480, 256});
    // The single worker has to come first, because its picture becomes the reference for the
    // others.
    for (const int workers : {1, 2, 6}) {
        SCOPED_TRACE(workers);
        pool.Start(false, workers);
        MAudioBufferSpectrumBitmapGenerator generator; // takes the pool's worker count
        generator.DecibelFloor = -140;
        generator.DecibelCeiling = 0;
        MBitmap bitmap(MVector2DT<int>{480, 256});
        generator.GenerateBitmap(buffer, bitmap, 1);
        // Compared with the pool's own thread count and not with the number requested from Start.
        EXPECT_EQ(generator.Tasks.GetCount(), pool.GetThreadCount());
        generator.GenerateBitmap(buffer, bitmap, 1); // a second call reuses the tasks
        if (workers == 1) {
            reference.CreateSized(bitmap, {480, 256}, 0);
            const std::string path = ScratchFolder() + "spectrogram.png";
            bitmap.SavePNG(MStringT<60>(path.c_str()));
            EXPECT_EQ(std::system(("pngcheck -q '" + path + "'").c_str()), 0);
            RecordProperty("picture", path);
        } else {
            // The bitmap holds the result of the second call, so this also shows that reused tasks
            // carry nothing over from the first.
            EXPECT_TRUE(SamePixels(bitmap, reference));
        }
    }
}
