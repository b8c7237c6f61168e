// Text edits: one typed character at the start, middle and end of a 1 MB text wrapped at 400
// pixels (the edit rewraps the whole text), beside pango relaying out the same text at the same
// width; the first paint of a one-line edit holding 100,000 characters with the caret at the end,
// beside pango laying out that line; and opening a pop-up menu of 1,000 rows. DejaVu Sans at 12
// pixels on both sides; the headless window system.

#include "bench/gui/BenchFontStyle.h"
#include "graphics/MFont.h"
#include "gui/controls/MEditKinds.h"
#include "gui/core/MMenu.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindow.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>

namespace {

/// Words of 1 to 12 letters, blanks, a line feed now and then: length characters.
std::string MakeText(size_t length)
{
    std::string text;
    uint32_t seed = 7;
    while (text.size() < length) {
        seed = seed * 1664525u + 1013904223u;
        const int word = 1 + static_cast<int>((seed >> 8) % 12);
        for (int i = 0; i < word; ++i)
            text += static_cast<char>('a' + (seed >> (i % 16)) % 26);
        text += (seed >> 28) == 0 ? '\n' : ' ';
    }
    text.resize(length);
    return text;
}

/// A GUI root on the headless window system with one window of one edit.
struct EditScene
{
    explicit EditScene(bool multiLine, int width)
    {
        module.SetDefaultStyle(&style);
        window = std::make_unique<MWindow>(module.GetDesktop(), "w");
        auto* layout = new MLayoutTop(*window);
        edit = multiLine ? new MEditMultiLine(*window, "e", MStringT<60>(), 0)
                         : new MEdit(*window, "e", MStringT<60>(), 0);
        layout->Add(*edit);
        window->MinClientSize = {width, multiLine ? 300 : 0};
        window->MakeWindow();
        window->Show();
    }
    ~EditScene()
    {
        window.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    BenchFontStyle style;
    MWindows root{std::make_unique<MWindowSystemHeadless>()};
    MWindowsModule module;
    std::unique_ptr<MWindow> window;
    MEdit* edit = nullptr;
};

/// A pango layout of the font at 12 pixels.
struct PangoScene
{
    PangoScene()
    {
        map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        layout = pango_layout_new(context);
        PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(description, 12 * PANGO_SCALE);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
    }
    ~PangoScene()
    {
        g_object_unref(layout);
        g_object_unref(context);
        g_object_unref(map);
    }
    PangoFontMap* map;
    PangoContext* context;
    PangoLayout* layout;
};

size_t Where(int which, size_t length)
{
    return which == 0 ? 0 : which == 1 ? length / 2 : length;
}

void TypeIntoWrappedText_Ours(benchmark::State& state)
{
    EditScene scene(true, 400);
    MEdit& edit = *scene.edit;
    const std::string text = MakeText(1 << 20);
    edit.SetText(MStringT<60>(text.c_str()));
    edit.ClientRect.right = edit.ClientRect.left + 400;
    const int at = static_cast<int>(Where(static_cast<int>(state.range(0)), text.size()));
    for (auto _ : state) {
        edit.Caret = at;
        edit.InsertCharacter('x');
        benchmark::DoNotOptimize(edit.Lines.GetCount());
        state.PauseTiming();
        edit.SetSelection(at, at + 1);
        edit.DeleteSelection();
        state.ResumeTiming();
    }
    state.counters["lines"] = edit.Lines.GetCount();
}
BENCHMARK(TypeIntoWrappedText_Ours)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void TypeIntoWrappedText_Pango(benchmark::State& state)
{
    PangoScene scene;
    std::string text = MakeText(1 << 20);
    pango_layout_set_width(scene.layout, 400 * PANGO_SCALE);
    pango_layout_set_wrap(scene.layout, PANGO_WRAP_WORD_CHAR);
    const size_t at = Where(static_cast<int>(state.range(0)), text.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::string typed = text;
        typed.insert(at, 1, 'x');
        state.ResumeTiming();
        pango_layout_set_text(scene.layout, typed.data(), static_cast<int>(typed.size()));
        benchmark::DoNotOptimize(pango_layout_get_line_count(scene.layout));
    }
    state.counters["lines"] = pango_layout_get_line_count(scene.layout);
}
BENCHMARK(TypeIntoWrappedText_Pango)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void FirstPaintOfALongLine_Ours(benchmark::State& state)
{
    EditScene scene(false, 300);
    MEdit& edit = *scene.edit;
    std::string text = MakeText(100000);
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    edit.SetText(MStringT<60>(text.c_str()));
    MWindowSystem& system = MWindows::Instance->GetWindowSystem();
    for (auto _ : state) {
        // As a fresh edit: nothing scrolled yet, the caret at the end.
        edit.HorizontalScroll = 0;
        edit.Caret = static_cast<int>(text.size());
        edit.Invalidate();
        scene.window->PerformInvalidate();
        system.Update(*scene.window);
        benchmark::DoNotOptimize(edit.HorizontalScroll);
    }
}
BENCHMARK(FirstPaintOfALongLine_Ours)->Unit(benchmark::kMicrosecond);

void FirstPaintOfALongLine_Pango(benchmark::State& state)
{
    PangoScene scene;
    std::string text = MakeText(100000);
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    pango_layout_set_width(scene.layout, -1);
    for (auto _ : state) {
        pango_layout_set_text(scene.layout, text.data(), static_cast<int>(text.size()));
        int width = 0, height = 0;
        pango_layout_get_pixel_size(scene.layout, &width, &height);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(FirstPaintOfALongLine_Pango)->Unit(benchmark::kMicrosecond);

void OpenMenuOf1000Rows(benchmark::State& state)
{
    EditScene scene(false, 300);
    auto* menu = new MMenu(*scene.window, "Menu");
    scene.module.SetCurrentPopup(menu);
    for (int i = 0; i < 1000; ++i)
        menu->GetList().Add(new MMenuItem(MContent(MStringT<60>(("entry " + std::to_string(i)).c_str()),
                                                   MSet<char>(MContent::kValueTextFlags)),
                                          i));
    for (auto _ : state) {
        menu->Popup();
        state.PauseTiming();
        menu->CloseMenuWindows(MModalValue::Cancel);
        state.ResumeTiming();
    }
    state.counters["columns"] = menu->ColumnCount;
}
BENCHMARK(OpenMenuOf1000Rows)->Unit(benchmark::kMillisecond);

} // namespace
