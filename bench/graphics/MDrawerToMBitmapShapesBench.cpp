#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

// The round shapes against cairo and pixman, drawing into the same 500 x 300 block of pixels:
// filled discs, circle outlines and rounded rectangles (filled and framed) at the sizes of a
// UI (knob handles, check marks, buttons, panels), anti-aliased, blended over the block with a
// translucent and an opaque colour. One shape per iteration, moved a little each time so the
// caches see a spread of pixels. cairo fills its own paths (its image backend's rasteriser);
// pixman has no curves, so its shapes are polygons of 64 corners per full turn rasterised as
// triangle fans, which is how a caller would use it. The peers work on premultiplied pixels
// and round differently: the same job, not the same arithmetic.

namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 300;
constexpr double kPi = 3.14159265358979323846;

enum Shape
{
    Disc,
    Ring,
    FilledRound,
    FramedRound
};

struct Size
{
    int width; // discs and rings: the diameter
    int height;
    int radius;
};

// The sizes of each benchmark, by its argument.
Size SizeOf(Shape shape, int64_t index)
{
    if (shape == Disc || shape == Ring) {
        static const int kRadii[] = {3, 8, 16, 48};
        const int r = kRadii[index];
        return {2 * r + 1, 2 * r + 1, r};
    }
    static const Size kRects[] = {{16, 16, 3}, {80, 24, 6}, {160, 40, 10}, {400, 240, 16}};
    return kRects[index];
}

struct Target
{
    MBitmap bitmap{MVector2DT<int>{kWidth, kHeight}};
    int offset = 0;
    // The shape's top-left corner for this iteration.
    MVector2DT<int> Next()
    {
        offset = (offset + 7) % 37;
        return {20 + offset, 10 + offset / 2};
    }
};

const MColor kColours[] = {MColor(200, 120, 40, 200), MColor(40, 120, 200, 255)};

void Ours(benchmark::State& state, Shape shape)
{
    const Size size = SizeOf(shape, state.range(0));
    const MColor colour = kColours[state.range(1)];
    Target target;
    MDrawerToMBitmap drawer(&target.bitmap);
    for (auto _ : state) {
        const MVector2DT<int> at = target.Next();
        const MRectT<int> rect{at.x, at.y, at.x + size.width - 1, at.y + size.height - 1};
        const MVector2DT<int> centre{at.x + size.radius, at.y + size.radius};
        switch (shape) {
        case Disc:
            drawer.FillCircle(centre, size.radius, colour, MColorOp::AlphaBlend);
            break;
        case Ring:
            drawer.Circle(centre, size.radius, colour, MColorOp::AlphaBlend);
            break;
        case FilledRound:
            drawer.FillRoundRectangle(rect, size.radius, colour, MColorOp::AlphaBlend);
            break;
        case FramedRound:
            drawer.RoundRectangle(rect, size.radius, colour, MColorOp::AlphaBlend);
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The path of a rounded rectangle (or a circle, with radius = half the side) through the
// centres of the edge pixels, as our shapes place them.
void RoundPath(cairo_t* cr, double x1, double y1, double x2, double y2, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x2 - r, y1 + r, r, -kPi / 2, 0);
    cairo_arc(cr, x2 - r, y2 - r, r, 0, kPi / 2);
    cairo_arc(cr, x1 + r, y2 - r, r, kPi / 2, kPi);
    cairo_arc(cr, x1 + r, y1 + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void Cairo(benchmark::State& state, Shape shape)
{
    const Size size = SizeOf(shape, state.range(0));
    const MColor colour = kColours[state.range(1)];
    Target target;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.bitmap.GetPixels()),
                                            CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, colour.Red / 255.0, colour.Green / 255.0, colour.Blue / 255.0,
                          colour.Alpha / 255.0);
    cairo_set_line_width(cr, 1.0);
    for (auto _ : state) {
        const MVector2DT<int> at = target.Next();
        // Pixel centres: the shape runs from at + 0.5 to at + size - 0.5.
        const double x1 = at.x + 0.5, y1 = at.y + 0.5;
        const double x2 = at.x + size.width - 0.5, y2 = at.y + size.height - 0.5;
        switch (shape) {
        case Disc:
        case Ring:
            cairo_new_path(cr);
            cairo_arc(cr, at.x + size.radius + 0.5, at.y + size.radius + 0.5,
                      shape == Disc ? size.radius + 0.5 : size.radius, 0, 2 * kPi);
            break;
        case FilledRound:
            cairo_new_path(cr);
            RoundPath(cr, x1 - 0.5, y1 - 0.5, x2 + 0.5, y2 + 0.5, size.radius + 0.5);
            break;
        case FramedRound:
            cairo_new_path(cr);
            RoundPath(cr, x1, y1, x2, y2, size.radius);
            break;
        }
        if (shape == Ring || shape == FramedRound)
            cairo_stroke(cr);
        else
            cairo_fill(cr);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}

// The outline of a rounded rectangle as a polygon, 16 corners per quarter circle.
void RoundPolygon(std::vector<pixman_point_fixed_t>& points, double x1, double y1, double x2, double y2,
                  double r)
{
    points.clear();
    const double centres[4][3] = {
        {x2 - r, y1 + r, -kPi / 2}, {x2 - r, y2 - r, 0}, {x1 + r, y2 - r, kPi / 2}, {x1 + r, y1 + r, kPi}};
    for (const auto& c : centres)
        for (int i = 0; i <= 16; ++i) {
            const double a = c[2] + (kPi / 2) * i / 16;
            points.push_back({pixman_double_to_fixed(c[0] + r * std::cos(a)),
                              pixman_double_to_fixed(c[1] + r * std::sin(a))});
        }
}

void Pixman(benchmark::State& state, Shape shape)
{
    const Size size = SizeOf(shape, state.range(0));
    const MColor colour = kColours[state.range(1)];
    Target target;
    pixman_image_t* image = pixman_image_create_bits(
        PIXMAN_a8b8g8r8, kWidth, kHeight, reinterpret_cast<uint32_t*>(target.bitmap.GetPixels()), kWidth * 4);
    const auto premultiplied = [&](uint8_t c) { return static_cast<uint16_t>(c * colour.Alpha / 255 * 257); };
    const pixman_color_t fill{premultiplied(colour.Red), premultiplied(colour.Green),
                              premultiplied(colour.Blue), static_cast<uint16_t>(colour.Alpha * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&fill);
    std::vector<pixman_point_fixed_t> outer;
    std::vector<pixman_point_fixed_t> inner;
    std::vector<pixman_triangle_t> triangles;
    for (auto _ : state) {
        const MVector2DT<int> at = target.Next();
        double x1 = at.x, y1 = at.y, x2 = at.x + size.width, y2 = at.y + size.height;
        double r = size.radius + 0.5;
        RoundPolygon(outer, x1, y1, x2, y2, r);
        triangles.clear();
        if (shape == Disc || shape == FilledRound) {
            // A fan from the first corner.
            for (size_t i = 1; i + 1 < outer.size(); ++i)
                triangles.push_back({outer[0], outer[i], outer[i + 1]});
        } else {
            // A one-pixel band between the outline and the outline one pixel in.
            RoundPolygon(inner, x1 + 1, y1 + 1, x2 - 1, y2 - 1, r - 1);
            for (size_t i = 0; i < outer.size(); ++i) {
                const size_t j = (i + 1) % outer.size();
                triangles.push_back({outer[i], outer[j], inner[i]});
                triangles.push_back({inner[i], outer[j], inner[j]});
            }
        }
        pixman_composite_triangles(PIXMAN_OP_OVER, solid, image, PIXMAN_a8, 0, 0, 0, 0,
                                   static_cast<int>(triangles.size()), triangles.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(image);
    state.SetItemsProcessed(state.iterations());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "opaque"});
    for (int opaque = 0; opaque < 2; ++opaque)
        for (int size = 0; size < 4; ++size)
            b->Args({size, opaque});
}

} // namespace

BENCHMARK_CAPTURE(Ours, Disc, Disc)->Apply(Sizes);
BENCHMARK_CAPTURE(Cairo, Disc, Disc)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, Disc, Disc)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, Ring, Ring)->Apply(Sizes);
BENCHMARK_CAPTURE(Cairo, Ring, Ring)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, Ring, Ring)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, FilledRound, FilledRound)->Apply(Sizes);
BENCHMARK_CAPTURE(Cairo, FilledRound, FilledRound)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, FilledRound, FilledRound)->Apply(Sizes);
BENCHMARK_CAPTURE(Ours, FramedRound, FramedRound)->Apply(Sizes);
BENCHMARK_CAPTURE(Cairo, FramedRound, FramedRound)->Apply(Sizes);
BENCHMARK_CAPTURE(Pixman, FramedRound, FramedRound)->Apply(Sizes);
