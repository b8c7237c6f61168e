#include "graphics/MBitmap_Stretch.h"
#include "graphics/MDrawerToMBitmap.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Stretched blits against pixman and cairo at the sizes of a UI: a 32 x 32 icon enlarged to
// 48 x 48, a 64 x 64 icon shrunk to 40 x 40, a 48 x 48 skin piece stretched over a 160 x 120
// panel and a 200 x 150 picture doubled, each drawn bilinearly into the same 500 x 300 back
// buffer, blended over it (AlphaBlend / OVER) or copied (Copy / SRC). One blit per iteration,
// moved a little each time. The source has soft alpha edges; every pixel's colour is kept no
// larger than its alpha, so the peers, which read premultiplied pixels, see valid ones. The
// peers map pixel centres where we map corner pixels, and round differently: the same job,
// not the same arithmetic.

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 300;

struct Job
{
    int sourceWidth, sourceHeight, width, height;
};

const Job kJobs[] = {{32, 32, 48, 48}, {64, 64, 40, 40}, {48, 48, 160, 120}, {200, 150, 400, 280}};

MBitmap Source(const Job& job)
{
    MBitmap source(MVector2DT<int>{job.sourceWidth, job.sourceHeight});
    for (int y = 0; y < job.sourceHeight; ++y)
        for (int x = 0; x < job.sourceWidth; ++x) {
            const int edge = std::min({x, y, job.sourceWidth - 1 - x, job.sourceHeight - 1 - y});
            const int alpha = std::min(255, 60 + edge * 40);
            source.GetRow(y)[x] =
                MColor(static_cast<uint8_t>((x * 7) % alpha), static_cast<uint8_t>((y * 5) % alpha),
                       static_cast<uint8_t>(alpha / 2), static_cast<uint8_t>(alpha));
        }
    return source;
}

struct Target
{
    MBitmap bitmap{MVector2DT<int>{kWidth, kHeight}};
    int offset = 0;
    MVector2DT<int> Next()
    {
        offset = (offset + 7) % 13;
        return {5 + offset, 3 + offset / 2};
    }
};

// The timed loop of one of our jobs: draw(drawer, source, target rectangle, source rectangle),
// moved a little each time.
template <class Draw>
void DrawJob(benchmark::State& state, const Job& job, Draw&& draw)
{
    MBitmap source = Source(job);
    Target target;
    MDrawerToMBitmap drawer(&target.bitmap);
    const MRectT<int> from{0, 0, job.sourceWidth - 1, job.sourceHeight - 1};
    for (auto _ : state) {
        const MVector2DT<int> at = target.Next();
        draw(drawer, source, MRectT<int>{at.x, at.y, at.x + job.width - 1, at.y + job.height - 1}, from);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * job.width * job.height);
}

void Ours(benchmark::State& state)
{
    const auto op = state.range(1) == 0 ? MColorOp::AlphaBlend : MColorOp::Copy;
    DrawJob(state, kJobs[state.range(0)],
            [op](MDrawerToMBitmap& drawer, MBitmap& source, MRectT<int> to, MRectT<int> from) {
                drawer.StretchBlt(to, source, from, 255, op);
            });
}

void Pixman(benchmark::State& state)
{
    const Job job = kJobs[state.range(0)];
    const auto op = state.range(1) == 0 ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
    MBitmap source = Source(job);
    Target target;
    pixman_image_t* image = pixman_image_create_bits(
        PIXMAN_a8b8g8r8, kWidth, kHeight, reinterpret_cast<uint32_t*>(target.bitmap.GetPixels()), kWidth * 4);
    pixman_image_t* picture =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, job.sourceWidth, job.sourceHeight,
                                 reinterpret_cast<uint32_t*>(source.GetPixels()), job.sourceWidth * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(job.sourceWidth) / job.width),
                                pixman_double_to_fixed(double(job.sourceHeight) / job.height));
    pixman_image_set_transform(picture, &scale);
    pixman_image_set_filter(picture, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(picture, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        const MVector2DT<int> at = target.Next();
        pixman_image_composite32(op, picture, nullptr, image, 0, 0, 0, 0, at.x, at.y, job.width, job.height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(picture);
    pixman_image_unref(image);
    state.SetItemsProcessed(state.iterations() * job.width * job.height);
}

// The timed loop of a cairo job: the picture scaled onto the target through a pattern that
// setUp(cr, pattern) prepares, fill(cr, at) drawing it, moved a little each time.
template <class SetUp, class Fill>
void CairoJob(benchmark::State& state, const Job& job, SetUp&& setUp, Fill&& fill)
{
    MBitmap source = Source(job);
    Target target;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.bitmap.GetPixels()),
                                            CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(source.GetPixels()), CAIRO_FORMAT_ARGB32, job.sourceWidth,
        job.sourceHeight, job.sourceWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    setUp(cr, pattern);
    for (auto _ : state) {
        const MVector2DT<int> at = target.Next();
        cairo_matrix_t matrix;
        cairo_matrix_init_scale(&matrix, double(job.sourceWidth) / job.width,
                                double(job.sourceHeight) / job.height);
        cairo_matrix_translate(&matrix, -at.x, -at.y);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_set_source(cr, pattern);
        fill(cr, at);
        benchmark::ClobberMemory();
    }
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * job.width * job.height);
}

void Cairo(benchmark::State& state)
{
    const Job job = kJobs[state.range(0)];
    const bool copy = state.range(1) != 0;
    CairoJob(
        state, job,
        [copy](cairo_t* cr, cairo_pattern_t* pattern) {
            cairo_set_operator(cr, copy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        },
        [&job](cairo_t* cr, MVector2DT<int> at) {
            cairo_rectangle(cr, at.x, at.y, job.width, job.height);
            cairo_fill(cr);
        });
}

// The other resampling blits, blended, one size each of what a UI draws with them: a 48 x 48
// skin piece stretched bicubically over a 160 x 120 panel (pixman: separable cubic
// convolution), a 64 x 64 knob picture turned by half a radian into its own square (ours and
// pixman bilinear, nothing drawn outside the turned picture), and a 96 x 96 gauge arc of two
// thirds of a turn from the 64 x 64 picture, sampled at the nearest pixel (cairo: an aliased
// wedge filled through a nearest pattern). The peers' rounding, centres and cubic differ.

constexpr double kTurn = 0.5;
constexpr double kArcFrom = 0.5;
constexpr double kArcTo = 0.5 + 4.18879;

void BicubicOurs(benchmark::State& state)
{
    const Job job{48, 48, 160, 120};
    MBitmap source = Source(job);
    Target target;
    const MColorOp::AlphaBlendOp blend{MColor(255, 255, 255, 255)};
    for (auto _ : state) {
        const MVector2DT<int> at = target.Next();
        target.bitmap.StretchBlt({at.x, at.y, at.x + job.width - 1, at.y + job.height - 1}, source, 0.0f,
                                 0.0f, static_cast<float>(job.sourceWidth - 1),
                                 static_cast<float>(job.sourceHeight - 1), blend, 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * job.width * job.height);
}

pixman_image_t* PixmanTarget(Target& target)
{
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight,
                                    reinterpret_cast<uint32_t*>(target.bitmap.GetPixels()), kWidth * 4);
}

pixman_image_t* PixmanPicture(MBitmap& source)
{
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, source.GetWidth(), source.GetHeight(),
                                    reinterpret_cast<uint32_t*>(source.GetPixels()), source.GetWidth() * 4);
}

// The timed loop of a pixman job: the picture, which setUp(picture) transforms and filters,
// blended over the target, moved a little each time.
template <class SetUp>
void PixmanJob(benchmark::State& state, const Job& job, SetUp&& setUp)
{
    MBitmap source = Source(job);
    Target target;
    pixman_image_t* image = PixmanTarget(target);
    pixman_image_t* picture = PixmanPicture(source);
    setUp(picture);
    for (auto _ : state) {
        const MVector2DT<int> at = target.Next();
        pixman_image_composite32(PIXMAN_OP_OVER, picture, nullptr, image, 0, 0, 0, 0, at.x, at.y, job.width,
                                 job.height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(picture);
    pixman_image_unref(image);
    state.SetItemsProcessed(state.iterations() * job.width * job.height);
}

void BicubicPixman(benchmark::State& state)
{
    const Job job{48, 48, 160, 120};
    PixmanJob(state, job, [&job](pixman_image_t* picture) {
        const pixman_fixed_t sx = pixman_double_to_fixed(double(job.sourceWidth) / job.width);
        const pixman_fixed_t sy = pixman_double_to_fixed(double(job.sourceHeight) / job.height);
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, sx, sy);
        pixman_image_set_transform(picture, &scale);
        int count = 0;
        pixman_fixed_t* filter = pixman_filter_create_separable_convolution(
            &count, sx, sy, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_IMPULSE,
            PIXMAN_KERNEL_IMPULSE, 4, 4);
        pixman_image_set_filter(picture, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, filter, count);
        std::free(filter);
        pixman_image_set_repeat(picture, PIXMAN_REPEAT_PAD);
    });
}

void RotatedOurs(benchmark::State& state)
{
    DrawJob(state, {64, 64, 64, 64},
            [](MDrawerToMBitmap& drawer, MBitmap& source, MRectT<int> to, MRectT<int> from) {
                drawer.RotatedBlt(to, source, from, static_cast<float>(kTurn), 255, MColorOp::AlphaBlend);
            });
}

void RotatedPixman(benchmark::State& state)
{
    const Job job{64, 64, 64, 64};
    PixmanJob(state, job, [&job](pixman_image_t* picture) {
        // Destination point to source point: about the centre, by the angle.
        pixman_f_transform turn;
        pixman_f_transform_init_identity(&turn);
        pixman_f_transform_translate(&turn, nullptr, -job.width / 2.0, -job.height / 2.0);
        pixman_f_transform_rotate(&turn, nullptr, std::cos(kTurn), std::sin(kTurn));
        pixman_f_transform_translate(&turn, nullptr, job.sourceWidth / 2.0, job.sourceHeight / 2.0);
        pixman_transform_t fixed;
        pixman_transform_from_pixman_f_transform(&fixed, &turn);
        pixman_image_set_transform(picture, &fixed);
        pixman_image_set_filter(picture, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(picture, PIXMAN_REPEAT_NONE);
    });
}

void ArcOurs(benchmark::State& state)
{
    DrawJob(state, {64, 64, 96, 96},
            [](MDrawerToMBitmap& drawer, MBitmap& source, MRectT<int> to, MRectT<int> from) {
                drawer.StretchBltArc(to, source, from, kArcFrom, kArcTo, 255, MColorOp::AlphaBlend);
            });
}

void ArcCairo(benchmark::State& state)
{
    const Job job{64, 64, 96, 96};
    CairoJob(
        state, job,
        [](cairo_t* cr, cairo_pattern_t* pattern) {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        },
        [&job](cairo_t* cr, MVector2DT<int> at) {
            // Our angles run clockwise from straight down; cairo's from the right, the same way.
            constexpr double kHalfPi = 1.5707963267948966;
            const double cx = at.x + job.width / 2.0;
            const double cy = at.y + job.height / 2.0;
            cairo_save(cr);
            cairo_rectangle(cr, at.x, at.y, job.width, job.height);
            cairo_clip(cr);
            cairo_move_to(cr, cx, cy);
            cairo_arc(cr, cx, cy, job.width, kArcFrom + kHalfPi, kArcTo + kHalfPi);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_restore(cr);
        });
}

void Jobs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"job", "copy"});
    for (int copy = 0; copy < 2; ++copy)
        for (int job = 0; job < 4; ++job)
            b->Args({job, copy});
}

} // namespace

BENCHMARK(Ours)->Name("Stretch/Ours")->Apply(Jobs);
BENCHMARK(Pixman)->Name("Stretch/Pixman")->Apply(Jobs);
BENCHMARK(Cairo)->Name("Stretch/Cairo")->Apply(Jobs);
BENCHMARK(BicubicOurs)->Name("Resample/Bicubic/Ours");
BENCHMARK(BicubicPixman)->Name("Resample/Bicubic/Pixman");
BENCHMARK(RotatedOurs)->Name("Resample/Rotated/Ours");
BENCHMARK(RotatedPixman)->Name("Resample/Rotated/Pixman");
BENCHMARK(ArcOurs)->Name("Resample/Arc/Ours");
BENCHMARK(ArcCairo)->Name("Resample/Arc/Cairo");
