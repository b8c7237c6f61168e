// A full repaint of a gallery window of 1280 x 800 with the textured style over the built-in
// library: every control of the window painted in turn into one picture through our software
// drawer, as the direct renderer paints. Against cairo drawing the same rectangles, images and
// text runs (recorded once from our paint) into an image surface of the same size. And the
// textured style's Initialize at 1.0 with the variant a window on a screen of factor 2 gets.

#include "bench/gui/BenchGallery.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/core/MControl.h"
#include "gui/style/MTexturedStyle.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void TexturedGalleryRepaint(benchmark::State& state)
{
    BenchGallery gallery;
    MDrawerToMBitmap drawer(&gallery.picture);
    for (auto _ : state) {
        gallery.Paint(drawer);
        benchmark::DoNotOptimize(gallery.picture.GetPixels());
    }
    state.counters["width"] = gallery.picture.GetWidth();
    state.counters["height"] = gallery.picture.GetHeight();
}
BENCHMARK(TexturedGalleryRepaint)->Unit(benchmark::kMillisecond);

void CairoGalleryRepaint(benchmark::State& state)
{
    RunCairoGalleryRepaint(state);
}
BENCHMARK(CairoGalleryRepaint)->Unit(benchmark::kMillisecond);

/// Initialize at 1.0, then the variant a window on a screen of factor 2 gets (built anew: the
/// next Initialize destroys it).
void TexturedStyleInitializeWithVariant(benchmark::State& state)
{
    auto owned = std::make_unique<MWindowSystemHeadless>();
    MWindowSystemHeadless* system = owned.get();
    MWindows root(std::move(owned));
    system->SetScreens({{{0, 0, 1919, 1079}, {0, 30, 1919, 1079}, 1.0},
                        {{1920, 0, 3199, 1023}, {1920, 0, 3199, 1023}, 2.0}});
    MWindowsModule module;
    MTexturedStyle style;
    style.SetResourceLibrary(*BuiltInLibrary().release());
    style.Initialize(module);
    module.SetDefaultStyle(&style);
    {
        MControl window(module.GetDesktop(), "second");
        window.SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window.MakeWindow();
        window.Show();
        system->SetPosition(window, {2000, 10});
        for (auto _ : state) {
            style.Initialize(module);
            if (state.range(0) != 0)
                benchmark::DoNotOptimize(&style.GetStyleForWindow(window));
        }
    }
    module.SetDefaultStyle(nullptr);
}
BENCHMARK(TexturedStyleInitializeWithVariant)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
