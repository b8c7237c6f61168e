// The graph editor of the level analyser's size: a 1000 x 600 window with percent axes, the grid,
// the position text and ten minutes of stereo zoomed to 30 s, repainted as it stands and after
// one wheel step (zoom, areas, a new picture, repaint); the same fills, pictures and labels
// replayed on cairo with pango; and the labels of a one-hour time axis.

#include "audio/MAudioBuffer.h"
#include "bench/tools/CairoPeer.h"
#include "editors/MAudioImageGraph.h"
#include "editors/MAxisRenderer.h"
#include "editors/MGraphEditor.h"
#include "gui/controls/MZoomer.h"
#include "kernel/MEventProcessor.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 600;

class EditorScene
{
public:
    EditorScene()
    {
        audio.Create(2, kRate, kRate * kSeconds, 0);
        // A tone under a slow swell, and its octave on the right: every column has a span.
        float* left = audio.GetChannel(0);
        float* right = audio.GetChannel(1);
        for (int i = 0; i < audio.GetLength(); ++i) {
            const float swell = 0.5f + 0.4f * std::sin(static_cast<float>(i) * 1e-5f);
            left[i] = swell * std::sin(static_cast<float>(i % 480) * (2 * 3.14159265f / 480));
            right[i] = 0.5f * std::sin(static_cast<float>(i % 240) * (2 * 3.14159265f / 240));
        }
        graph.Audio = &audio;
        graph.ShowLength = 1;
        unitsX.Initialize(0, 100, 20);
        unitsY.Initialize(0, 100, 20);

        TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
        window = std::make_unique<MControl>(gui.module.GetDesktop(), "GraphBench");
        window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window->SetFlag(MControlFlags::AutoDetectMinimalSize, false);
        window->Size = {1000, 600};
        editor = new MGraphEditor(*window, "editor");
        window->SetClientLayout(editor);
        editor->AxisRendererX = &unitsX;
        editor->AxisRendererY = &unitsY;
        editor->SetOption(MGraphEditor::PositionText, true);
        editor->AddGraph(graph, 0);
        editor->DetectMinimalSize();
        window->MakeWindow();
        window->Show();
        gui.system->AdvanceClock(1);
        editor->ZoomerX->SetAll(0, 1, 0.4, 0.05, 1);
        centre = {(editor->PlotArea.left + editor->PlotArea.right) / 2,
                  (editor->PlotArea.top + editor->PlotArea.bottom) / 2};
        gui.system->MoveMouseTo(*editor, centre);
        picture.Create(window->Size);
    }
    ~EditorScene()
    {
        window.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    void Paint(MDrawer& target) { PaintControlTree(*window, target); }

    MAudioBuffer audio;
    MAudioImageGraph graph;
    MAxisRendererPercents unitsX;
    MAxisRendererPercents unitsY;
    std::unique_ptr<MControl> window;
    MGraphEditor* editor = nullptr;
    MVector2DT<int> centre;
    MBitmap picture;
};

void GraphEditorRepaint_Ours(benchmark::State& state)
{
    EditorScene scene;
    MDrawerToMBitmap drawer(&scene.picture);
    scene.Paint(drawer); // the picture is made once per view
    for (auto _ : state) {
        scene.Paint(drawer);
        benchmark::DoNotOptimize(scene.picture.GetPixels());
    }
    state.counters["plotWidth"] = scene.editor->PlotArea.GetWidth();
}
BENCHMARK(GraphEditorRepaint_Ours)->Unit(benchmark::kMicrosecond);

void GraphEditorWheelStep_Ours(benchmark::State& state)
{
    EditorScene scene;
    MDrawerToMBitmap drawer(&scene.picture);
    bool in = true;
    for (auto _ : state) {
        // In and out by turns, so every step sees the same range of views.
        if (in)
            scene.editor->ZoomIn(scene.centre, 3);
        else
            scene.editor->ZoomOut(scene.centre, 3);
        in = !in;
        scene.Paint(drawer);
        benchmark::DoNotOptimize(scene.picture.GetPixels());
    }
}
BENCHMARK(GraphEditorWheelStep_Ours)->Unit(benchmark::kMicrosecond);

// The fills (grid lines, the text box), the picture and the label texts our repaint draws,
// replayed on cairo, the texts laid out by pango. The two axis lines are not recorded.
void GraphEditorRepaint_CairoPango(benchmark::State& state)
{
    std::vector<RecordedOp> ops;
    std::unique_ptr<CairoPictures> pictures;
    int width = 0;
    int height = 0;
    EditorScene scene;
    {
        MDrawerToMBitmap plain(&scene.picture);
        scene.Paint(plain);
        PaintRecorder recorder(&scene.picture);
        recorder.RecordMasks = true;
        scene.Paint(recorder);
        ops = recorder.Ops;
        width = scene.picture.GetWidth();
        height = scene.picture.GetHeight();
        pictures = std::make_unique<CairoPictures>(ops);
    }
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(target);
    {
        PangoLayouts texts(cr, "Roboto");
        int fills = 0;
        int runs = 0;
        for (const RecordedOp& op : ops) {
            fills += op.What == RecordedOp::Fill;
            runs += op.What == RecordedOp::Text;
        }
        for (auto _ : state) {
            ReplayOnCairo(cr, ops, *pictures, [&](const RecordedOp& op) {
                SetCairoColour(cr, op.Colour);
                PangoLayout* layout = texts.At(op.Pixels);
                pango_layout_set_text(layout, op.Run.data(), static_cast<int>(op.Run.size()));
                cairo_move_to(cr, op.Dest.left, op.Dest.top);
                pango_cairo_show_layout(cr, layout);
            });
            cairo_surface_flush(target);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
        }
        state.counters["fills"] = fills;
        state.counters["texts"] = runs;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}
BENCHMARK(GraphEditorRepaint_CairoPango)->Unit(benchmark::kMicrosecond);

void TimeAxisOfAnHour(benchmark::State& state)
{
    TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
    MBitmap picture(MVector2DT<int>{1000, 20});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer{nullptr, 0, &gui.textured, &picture};
    MAxisRendererTimeMS axis;
    int labels = 0;
    for (auto _ : state) {
        axis.Initialize(0, 3600, 0.1, 1.7e308);
        MAxisRenderer::Result result;
        MAxisRenderer::Params params;
        axis.Process(drawer, {0, 0, 999, 19}, MOrientation::Horizontal, result, params, 0, 1,
                     MStdFont::Small);
        labels = axis.GetCount();
        benchmark::DoNotOptimize(result.Labels.GetCount());
    }
    state.counters["labels"] = labels;
}
BENCHMARK(TimeAxisOfAnHour)->Unit(benchmark::kMicrosecond);

} // namespace
