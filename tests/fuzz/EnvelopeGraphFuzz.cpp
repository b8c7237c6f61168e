// libFuzzer target for the envelope graph over any envelope preset or saved graph state: the
// input is read as an XML tree (any form the XML layer reads), loaded into a shown graph as a
// preset and as its state, previewed, painted at three zooms, hit-tested over the plot and
// dragged once. Errors must be MExceptions.
#include "editors/MEnvelopeGraph.h"
#include "editors/MGraphEditor.h"
#include "gui/content/MContent.h"
#include "gui/core/MSystemEventParams.h"
#include "gui/core/MWindows.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/fuzz/FuzzInput.h"
#include "xml/MXmlItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

int SendToGraph(MEnvelopeGraph& graph, MGraphEditor& editor, int type, MVector2DT<int> local, uint8_t buttons)
{
    MSystemEventParams p;
    p.Target = editor.Window;
    p.Type = type;
    p.Position = local + editor.AbsolutePosition;
    p.Buttons = buttons;
    return graph.Event(editor, p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXmlItem::MaxInflatedSize = 1 << 20;
    static MWindowsModule module;
    static MWindows root(std::make_unique<MWindowSystemHeadless>());
    auto* system = static_cast<MWindowSystemHeadless*>(MWindows::GetSystem());

    FuzzInput input(data, size);
    MXmlItem tree;
    try {
        tree.Load(input.FromStart());
    } catch (const MException&) {
        return 0;
    }
    // The points a fuzzed envelope may have are bounded by the input's size; painting them
    // once per zoom is the work under test.
    auto window = std::make_unique<MControl>(module.GetDesktop(), "fuzz");
    window->Size = {160, 120};
    auto* editor = new MGraphEditor(*window, "editor");
    window->SetClientLayout(editor);
    window->MakeWindow();
    window->Show();
    MEnvelopeGraph graph;
    editor->AddGraph(graph, 1);
    editor->ActualiseState();

    Try([&] { graph.LoadState(tree); });
    Try([&] { graph.LoadPreset(tree, editor); });
    Try([&] {
        MContent content;
        graph.GetPresetContent(tree, content, *editor);
    });
    const double zooms[3][2] = {{0, 1}, {0.25, 0.5}, {0.4999, 0.5001}};
    for (const auto& zoom : zooms) {
        editor->MinX = editor->MinY = MTypeStorage<double, double>::Value(zoom[0]);
        editor->MaxX = editor->MaxY = MTypeStorage<double, double>::Value(zoom[1]);
        editor->ActualiseState();
        Try([&] {
            editor->Invalidate();
            window->Update();
            MBitmap shot;
            system->GetScreenshot(*window, shot);
        });
    }
    const MRectT<int> plot = editor->PlotArea;
    for (int y = plot.top; y <= plot.bottom; y += 7)
        for (int x = plot.left; x <= plot.right; x += 7)
            Try([&] {
                char left = 0;
                graph.PointAtPos(*editor, 0, x, y);
                graph.PointCurvatureAtPos(*editor, 1, x, y);
                graph.LineAtPos(*editor, 0, x, y);
                graph.PointWidthAtPos(*editor, 0, x, y, left);
                graph.GetCursor(*editor, {x, y}, nullptr);
            });
    Try([&] {
        const MVector2DT<int> from{(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2};
        SendToGraph(graph, *editor, MSystemEventType::LMouseButtonDown, from, MButtonBits::Left);
        SendToGraph(graph, *editor, MSystemEventType::MouseMove, from + MVector2DT<int>{13, -9},
                    MButtonBits::Left);
        SendToGraph(graph, *editor, MSystemEventType::LMouseButtonUp, from + MVector2DT<int>{13, -9}, 0);
    });
    MEventProcessor::Global().ExecuteEvents();
    return 0;
}
