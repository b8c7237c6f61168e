#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MPolygon.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Filled triangles and polygons at UI sizes (an arrow of 8 pixels to a panel of 256): ours
// against cairo and pixman drawing into the same 320 x 320 pixel block, in the same run. Our
// fills are aliased (whole pixels, non-zero winding), so cairo runs with its antialiasing off
// on the same fill rule, and pixman rasterises the triangles with a 1-bit mask; cairo's default
// antialiased fill is measured beside them for scale. Each call moves the shape by a fraction
// of a pixel so the cache sees a spread of pixels. Rates are calls per second.

namespace {

constexpr int kSide = 320;

struct Target
{
    MBitmap bitmap{MVector2DT<int>{kSide, kSide}};
    unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(bitmap.GetPixels()); }
};

// The triangle of a knob's pointer or a drop-down arrow: size pixels across.
struct Triangle
{
    MVector2DT<double> a, b, c;
};

Triangle TriangleOf(double size, double shift)
{
    return {{10.3 + shift, 12.6},
            {10.3 + shift + size, 12.6 + size * 0.35},
            {10.3 + shift + size * 0.2, 12.6 + size}};
}

// A star of ten corners (five points through every second one: it winds twice round its
// centre), size pixels across.
std::vector<MVector2DT<double>> StarOf(double size, double shift)
{
    std::vector<MVector2DT<double>> points;
    const double r = size / 2;
    for (int k = 0; k < 5; ++k) {
        const double angle = -M_PI / 2 + k * 4 * M_PI / 5;
        points.push_back({10.3 + shift + r + r * std::cos(angle), 12.6 + r + r * std::sin(angle)});
    }
    return points;
}

// A value graph's outline: a sine of one point per pixel column over size columns, closed at
// the bottom, as a graph editor fills under its curve.
std::vector<MVector2DT<double>> GraphOf(double size, double shift)
{
    std::vector<MVector2DT<double>> points;
    const int columns = static_cast<int>(size);
    for (int x = 0; x <= columns; ++x)
        points.push_back({10.3 + shift + x, 12.6 + size / 2 + size / 3 * std::sin(x * 6.283 / size)});
    points.push_back({10.3 + shift + columns, 12.6 + size});
    points.push_back({10.3 + shift, 12.6 + size});
    return points;
}

double Shift(int& step)
{
    step = (step + 1) % 13;
    return step * 0.37;
}

const MColor kColour(200, 100, 50, 128);

void Ours_Triangle(benchmark::State& state)
{
    Target target;
    MDrawerToMBitmap drawer(&target.bitmap);
    int step = 0;
    for (auto _ : state) {
        const Triangle t = TriangleOf(static_cast<double>(state.range(0)), Shift(step));
        const auto corner = [](MVector2DT<double> p) {
            return MVector2DT<int>{static_cast<int>(p.x), static_cast<int>(p.y)};
        };
        drawer.FillTriangle(corner(t.a), corner(t.b), corner(t.c), kColour, MColorOp::AlphaBlend);
        benchmark::ClobberMemory();
    }
}

cairo_t* MakeCairo(Target& target, cairo_antialias_t antialias)
{
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(target.Bytes(), CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    cairo_set_antialias(cr, antialias);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgba(cr, 200 / 255.0, 100 / 255.0, 50 / 255.0, 128 / 255.0);
    return cr;
}

template <cairo_antialias_t Antialias>
void Cairo_Triangle(benchmark::State& state)
{
    Target target;
    cairo_t* cr = MakeCairo(target, Antialias);
    int step = 0;
    for (auto _ : state) {
        const Triangle t = TriangleOf(static_cast<double>(state.range(0)), Shift(step));
        cairo_move_to(cr, t.a.x, t.a.y);
        cairo_line_to(cr, t.b.x, t.b.y);
        cairo_line_to(cr, t.c.x, t.c.y);
        cairo_close_path(cr);
        cairo_fill(cr);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
}

void Pixman_Triangle(benchmark::State& state)
{
    Target target;
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                                     reinterpret_cast<uint32_t*>(target.Bytes()), kSide * 4);
    // Premultiplied (200, 100, 50) at alpha 128.
    const pixman_color_t colour{100 * 257, 50 * 257, 25 * 257, 128 * 257};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    int step = 0;
    for (auto _ : state) {
        const Triangle t = TriangleOf(static_cast<double>(state.range(0)), Shift(step));
        const auto fixed = [](MVector2DT<double> p) {
            return pixman_point_fixed_t{pixman_double_to_fixed(p.x), pixman_double_to_fixed(p.y)};
        };
        const pixman_triangle_t triangle{fixed(t.a), fixed(t.b), fixed(t.c)};
        pixman_composite_triangles(PIXMAN_OP_OVER, solid, image, PIXMAN_a1, 0, 0, 0, 0, 1, &triangle);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(solid);
    pixman_image_unref(image);
}

using Outline = std::vector<MVector2DT<double>> (*)(double, double);

void Ours_Polygon(benchmark::State& state, Outline outline)
{
    Target target;
    MDrawerToMBitmap drawer(&target.bitmap);
    MPolygonT<MVector2DT<double>> polygon;
    int step = 0;
    for (auto _ : state) {
        const auto points = outline(static_cast<double>(state.range(0)), Shift(step));
        polygon.DeleteAllFrom(0);
        for (const auto& p : points)
            polygon.Add(p);
        drawer.FillPolygonF(polygon, kColour, MColorOp::AlphaBlend, {0, 0});
        benchmark::ClobberMemory();
    }
}

void Cairo_Polygon(benchmark::State& state, Outline outline, cairo_antialias_t antialias)
{
    Target target;
    cairo_t* cr = MakeCairo(target, antialias);
    int step = 0;
    for (auto _ : state) {
        const auto points = outline(static_cast<double>(state.range(0)), Shift(step));
        cairo_move_to(cr, points[0].x, points[0].y);
        for (size_t k = 1; k < points.size(); ++k)
            cairo_line_to(cr, points[k].x, points[k].y);
        cairo_close_path(cr);
        cairo_fill(cr);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
}

} // namespace

BENCHMARK(Ours_Triangle)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(256);
BENCHMARK(Cairo_Triangle<CAIRO_ANTIALIAS_NONE>)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(256);
BENCHMARK(Pixman_Triangle)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(256);
BENCHMARK(Cairo_Triangle<CAIRO_ANTIALIAS_DEFAULT>)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(256);
BENCHMARK_CAPTURE(Ours_Polygon, Star, StarOf)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK_CAPTURE(Cairo_Polygon, Star, StarOf, CAIRO_ANTIALIAS_NONE)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK_CAPTURE(Cairo_Polygon, StarAA, StarOf, CAIRO_ANTIALIAS_DEFAULT)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK_CAPTURE(Ours_Polygon, Graph, GraphOf)->Arg(32)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(Cairo_Polygon, Graph, GraphOf, CAIRO_ANTIALIAS_NONE)->Arg(32)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(Cairo_Polygon, GraphAA, GraphOf, CAIRO_ANTIALIAS_DEFAULT)->Arg(32)->Arg(128)->Arg(256);
