#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <memory>

// The software drawer against pixman on the same pixel blocks: a 500 x 300 back buffer (a
// typical control), solid and translucent fills, a blended blit of a picture with varied
// alpha, and anti-aliased lines at UI lengths. Rates are pixels per second (for lines, pixels
// of length). pixman works on premultiplied pixels and rounds differently: the peer does the
// same job, not the same arithmetic.

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 300;

struct PixmanImage
{
    pixman_image_t* image;
    explicit PixmanImage(MBitmap& bitmap)
        : image(pixman_image_create_bits(PIXMAN_a8b8g8r8, bitmap.GetWidth(), bitmap.GetHeight(),
                                         reinterpret_cast<uint32_t*>(bitmap.GetPixels()),
                                         bitmap.GetWidth() * 4))
    {}
    ~PixmanImage() { pixman_image_unref(image); }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

MBitmap MakePicture(int width, int height)
{
    MBitmap bitmap(MVector2DT<int>{width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto alpha = static_cast<uint8_t>((x * 7 + y * 3) & 255);
            // Premultiplied-safe: colour no larger than alpha, so pixman reads a valid pixel.
            bitmap.GetRow(y)[x] =
                MColor(alpha, static_cast<uint8_t>(alpha / 2), static_cast<uint8_t>(alpha / 3), alpha);
        }
    return bitmap;
}

void SetPixels(benchmark::State& state, int64_t pixelsPerCall)
{
    state.SetItemsProcessed(state.iterations() * pixelsPerCall);
}

// Runs call once per iteration over the whole back buffer.
template <class Call>
void MeasureBuffer(benchmark::State& state, Call call)
{
    for (auto _ : state) {
        call();
        benchmark::ClobberMemory();
    }
    SetPixels(state, kWidth * kHeight);
}

void Ours_FillSolid(benchmark::State& state)
{
    MBitmap target(MVector2DT<int>{kWidth, kHeight});
    MDrawerToMBitmap drawer(&target);
    MeasureBuffer(state, [&] {
        drawer.FillRectangle({0, 0, kWidth - 1, kHeight - 1}, MColor(10, 20, 30, 255), MColorOp::Copy);
    });
}

void Pixman_FillSolid(benchmark::State& state)
{
    MBitmap target(MVector2DT<int>{kWidth, kHeight});
    PixmanImage image(target);
    const pixman_color_t colour{10 * 257, 20 * 257, 30 * 257, 0xFFFF};
    const pixman_rectangle16_t rect{0, 0, kWidth, kHeight};
    MeasureBuffer(state,
                  [&] { pixman_image_fill_rectangles(PIXMAN_OP_SRC, image.image, &colour, 1, &rect); });
}

void Ours_FillAlphaBlend(benchmark::State& state)
{
    MBitmap target(MVector2DT<int>{kWidth, kHeight});
    MDrawerToMBitmap drawer(&target);
    MeasureBuffer(state, [&] {
        drawer.FillRectangle({0, 0, kWidth - 1, kHeight - 1}, MColor(200, 100, 50, 128),
                             MColorOp::AlphaBlend);
    });
}

void Pixman_FillAlphaBlend(benchmark::State& state)
{
    MBitmap target(MVector2DT<int>{kWidth, kHeight});
    PixmanImage image(target);
    // Premultiplied (200, 100, 50) at alpha 128.
    const pixman_color_t colour{100 * 257, 50 * 257, 25 * 257, 128 * 257};
    const pixman_rectangle16_t rect{0, 0, kWidth, kHeight};
    MeasureBuffer(state,
                  [&] { pixman_image_fill_rectangles(PIXMAN_OP_OVER, image.image, &colour, 1, &rect); });
}

void Ours_BlitAlphaBlend(benchmark::State& state)
{
    MBitmap target(MVector2DT<int>{kWidth, kHeight});
    MBitmap source = MakePicture(kWidth, kHeight);
    MDrawerToMBitmap drawer(&target);
    MeasureBuffer(state, [&] {
        drawer.BitBlt({0, 0, kWidth - 1, kHeight - 1}, source, {0, 0}, 255, MColorOp::AlphaBlend);
    });
}

void Pixman_BlitAlphaBlend(benchmark::State& state)
{
    MBitmap target(MVector2DT<int>{kWidth, kHeight});
    MBitmap source = MakePicture(kWidth, kHeight);
    PixmanImage to(target);
    PixmanImage from(source);
    MeasureBuffer(state, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, from.image, nullptr, to.image, 0, 0, 0, 0, 0, 0, kWidth,
                                 kHeight);
    });
}

// A diagonal-ish line of the given length across the buffer, varied per call so the cache
// sees a spread of pixels.
void Ours_LineF(benchmark::State& state)
{
    const double length = static_cast<double>(state.range(0));
    MBitmap target(MVector2DT<int>{kWidth + 20, kWidth + 20});
    MDrawerToMBitmap drawer(&target);
    const MLineParams params{MColor(20, 40, 60, 255), 1, MColorOp::AlphaBlend};
    const double dx = length * std::cos(0.4);
    const double dy = length * std::sin(0.4);
    double offset = 0;
    for (auto _ : state) {
        drawer.LineF({3.3 + offset, 5.7}, {3.3 + offset + dx, 5.7 + dy}, params);
        offset = offset > 5 ? 0 : offset + 0.37;
        benchmark::ClobberMemory();
    }
    SetPixels(state, state.range(0));
}

void Ours_Line(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    MBitmap target(MVector2DT<int>{kWidth + 20, kWidth + 20});
    MDrawerToMBitmap drawer(&target);
    const MLineParams params{MColor(20, 40, 60, 255), 1, MColorOp::AlphaBlend};
    const int dx = static_cast<int>(length * std::cos(0.4));
    const int dy = static_cast<int>(length * std::sin(0.4));
    int offset = 0;
    for (auto _ : state) {
        drawer.Line({3 + offset, 5}, {3 + offset + dx, 5 + dy}, params);
        offset = (offset + 1) % 6;
        benchmark::ClobberMemory();
    }
    SetPixels(state, state.range(0));
}

// pixman's anti-aliased line: the one-pixel-wide quad of the line as two triangles, OVER a
// solid colour, rasterised with 8-bit coverage.
void Pixman_Line(benchmark::State& state)
{
    const double length = static_cast<double>(state.range(0));
    MBitmap target(MVector2DT<int>{kWidth + 20, kWidth + 20});
    PixmanImage image(target);
    const pixman_color_t colour{20 * 257, 40 * 257, 60 * 257, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    const double ux = std::cos(0.4);
    const double uy = std::sin(0.4);
    double offset = 0;
    for (auto _ : state) {
        const double x0 = 3.3 + offset;
        const double y0 = 5.7;
        const double x1 = x0 + length * ux;
        const double y1 = y0 + length * uy;
        // Half a pixel either side of the centre line.
        const double nx = -uy * 0.5;
        const double ny = ux * 0.5;
        const auto fixed = [](double v) { return pixman_double_to_fixed(v); };
        const pixman_triangle_t triangles[2] = {
            {{fixed(x0 + nx), fixed(y0 + ny)},
             {fixed(x0 - nx), fixed(y0 - ny)},
             {fixed(x1 + nx), fixed(y1 + ny)}},
            {{fixed(x0 - nx), fixed(y0 - ny)},
             {fixed(x1 - nx), fixed(y1 - ny)},
             {fixed(x1 + nx), fixed(y1 + ny)}},
        };
        pixman_composite_triangles(PIXMAN_OP_OVER, solid, image.image, PIXMAN_a8, 0, 0, 0, 0, 2, triangles);
        offset = offset > 5 ? 0 : offset + 0.37;
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    SetPixels(state, state.range(0));
}

} // namespace

BENCHMARK(Ours_FillSolid);
BENCHMARK(Pixman_FillSolid);
BENCHMARK(Ours_FillAlphaBlend);
BENCHMARK(Pixman_FillAlphaBlend);
BENCHMARK(Ours_BlitAlphaBlend);
BENCHMARK(Pixman_BlitAlphaBlend);
BENCHMARK(Ours_Line)->RangeMultiplier(4)->Range(8, 512);
BENCHMARK(Ours_LineF)->RangeMultiplier(4)->Range(8, 512);
BENCHMARK(Pixman_Line)->RangeMultiplier(4)->Range(8, 512);
