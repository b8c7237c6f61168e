// The envelope graph in a 1000 x 600 graph editor: repainting envelopes of 32, 1,000 and 100,000
// points, and one drag step of a point among 10,000 (the move, the change events, the repaint);
// against cairo filling and stroking the same polyline (one vertex per plot column, as our
// painting samples the curve) and drawing the same circles at the points.

#include "bench/tools/CairoPeer.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MGraphEditor.h"
#include "gui/core/MSystemEventParams.h"
#include "kernel/MEventProcessor.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class EnvelopeScene
{
public:
    explicit EnvelopeScene(int points)
    {
        MEnvelope& e = *graph.Envelope;
        for (int i = 0; i < points; ++i) {
            const double x = points == 1 ? 0 : static_cast<double>(i) / (points - 1);
            auto* point = new MEnvelopeItem(x, 0.5 + 0.4 * std::sin(x * 37.0) * std::cos(x * 5.0), 0);
            point->Type = static_cast<MEnvelopeItemType::Enum>(i % 3);
            e.Points.Add(point);
        }
        e.RepairFull();
        graph.Computer.Initialize(e, 1, 0);

        TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
        window = std::make_unique<MControl>(gui.module.GetDesktop(), "EnvelopeBench");
        window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window->SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        // The window would restore the envelope of the last scene from its saved state.
        window->SetFlag2(MControlFlags2::SaveSubControlState, false);
        window->Size = {1000, 600};
        editor = new MGraphEditor(*window, "editor");
        window->SetClientLayout(editor);
        editor->AddGraph(graph, 1);
        editor->DetectMinimalSize();
        window->MakeWindow();
        window->Show();
        gui.system->AdvanceClock(1);
        picture.Create(window->Size);
    }
    ~EnvelopeScene()
    {
        window.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    void Paint(MDrawer& target) { PaintControlTree(*window, target); }
    int Send(int type, MVector2DT<int> local, uint8_t buttons)
    {
        MSystemEventParams p;
        p.Target = window.get();
        p.Type = type;
        p.Position = {local.x + editor->AbsolutePosition.x, local.y + editor->AbsolutePosition.y};
        p.Buttons = buttons;
        return graph.Event(*editor, p);
    }

    MEnvelopeGraph graph;
    std::unique_ptr<MControl> window;
    MGraphEditor* editor = nullptr;
    MBitmap picture;
};

void EnvelopeRepaint_Ours(benchmark::State& state)
{
    EnvelopeScene scene(static_cast<int>(state.range(0)));
    MDrawerToMBitmap drawer(&scene.picture);
    scene.Paint(drawer);
    for (auto _ : state) {
        scene.Paint(drawer);
        benchmark::DoNotOptimize(scene.picture.GetPixels());
    }
    state.counters["points"] = static_cast<double>(state.range(0));
}
BENCHMARK(EnvelopeRepaint_Ours)->Arg(32)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void EnvelopeDragStep_Ours(benchmark::State& state)
{
    EnvelopeScene scene(10000);
    MDrawerToMBitmap drawer(&scene.picture);
    const MEnvelopeItem& point = scene.graph.Envelope->GetPoint(5000);
    const MVector2DT<int> at{static_cast<int>(scene.graph.XToPixel(point.x)),
                             static_cast<int>(scene.graph.YToPixel(point.y))};
    scene.Send(MSystemEventType::LMouseButtonDown, at, MButtonBits::Left);
    int dy = 1;
    for (auto _ : state) {
        // Up and down by turns, so every step moves the point the same way.
        scene.Send(MSystemEventType::MouseMove, {at.x, at.y + dy}, MButtonBits::Left);
        dy = -dy;
        scene.Paint(drawer);
        benchmark::DoNotOptimize(scene.picture.GetPixels());
    }
    scene.Send(MSystemEventType::LMouseButtonUp, at, 0);
    MEventProcessor::Global().ExecuteEvents();
}
BENCHMARK(EnvelopeDragStep_Ours)->Unit(benchmark::kMicrosecond);

// The fill down to the base value and the curve through one vertex per plot column, and a
// circle of 3 pixels at each point inside the plot, drawn on a cairo surface of the window's size.
void EnvelopeRepaint_Cairo(benchmark::State& state)
{
    EnvelopeScene scene(static_cast<int>(state.range(0)));
    const MRectT<int> plot = scene.editor->PlotArea;
    std::vector<double> columns;
    for (int x = plot.left; x <= plot.right; ++x)
        columns.push_back(
            scene.graph.YToPixel(scene.graph.Computer.Get(scene.graph.PosToX(*scene.editor, x, 0))));
    std::vector<MVector2DT<double>> circles;
    const MEnvelope& e = *scene.graph.Envelope;
    for (int i = 0; i < e.GetCount(); ++i)
        circles.push_back({scene.graph.XToPixel(e.GetPoint(i).x), scene.graph.YToPixel(e.GetPoint(i).y)});
    const double base = scene.graph.YToPixel(e.BaseValue);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 600);
    cairo_t* cr = cairo_create(target);
    for (auto _ : state) {
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_paint(cr);
        cairo_move_to(cr, plot.left, base);
        for (size_t i = 0; i < columns.size(); ++i)
            cairo_line_to(cr, plot.left + static_cast<double>(i), columns[i]);
        cairo_line_to(cr, plot.right, base);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.3, 0.3, 0.3, 0.4);
        cairo_fill(cr);
        cairo_move_to(cr, plot.left, columns[0]);
        for (size_t i = 1; i < columns.size(); ++i)
            cairo_line_to(cr, plot.left + static_cast<double>(i), columns[i]);
        cairo_set_line_width(cr, 2);
        cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 1);
        cairo_stroke(cr);
        for (const auto& c : circles) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, c.x, c.y, 3, 0, 2 * M_PI);
        }
        cairo_fill(cr);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    state.counters["points"] = static_cast<double>(state.range(0));
}
BENCHMARK(EnvelopeRepaint_Cairo)->Arg(32)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
