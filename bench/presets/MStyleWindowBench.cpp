// One colour change in the style window with the gallery open as the program's main window: the
// configuration built from the window's settings, the style initialised again, every window
// re-initialised and, at the next frame, repainted on the headless window system. Beside it, the
// gallery repaint's cairo peer: cairo drawing one recorded paint of the same gallery.

#include "bench/gui/BenchGallery.h"
#include "gui/style/MTexturedStyle.h"
#include "io/MVariant.h"
#include "presets/MStyleConfiguration.h"
#include "xml/MXmlItem.h"
#include "xml/MXmlStore.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The style reads its library from the built-in style file, as the program's does, so that the
// style window can list it and load it again.
void ConfigureFromStyleFile(MTexturedStyle& style, MWindowsModule& module)
{
    MTexturedStyle::InstallBuiltInLibrary();
    style.Module = &module;
    MXmlItem configuration(MStringT<60>("StyleConfiguration"));
    configuration.SetAttribute(MStringAndHashT<24>(MStringT<60>("Style")),
                               MXmlStore::ToVariant(MStringT<60>("Charcoal")));
    configuration.SetAttribute(MStringAndHashT<24>(MStringT<60>("Resize")), MXmlStore::ToVariant(1.0));
    style.LoadConfiguration(configuration);
    style.Initialize(module);
}

void StyleWindowColourChange(benchmark::State& state)
{
    BenchGallery gallery(ConfigureFromStyleFile);
    MTexturedStyleConfiguration::Install();
    // Goes before the gallery and its style.
    std::unique_ptr<MControl> made(gallery.style.ShowConfiguration(*gallery.window));
    auto* window = dynamic_cast<MTexturedStyleConfiguration*>(made.get());
    if (window == nullptr) {
        state.SkipWithError("the style window was not made");
        return;
    }
    window->Show();
    gallery.system->AdvanceClock(1);
    // The highlight colour, between its own and another, as the colour button's change sets it.
    const MColor colours[2] = {window->Colors[3], MColor(200, 60, 40, 255)};
    int changes = 0;
    MOnNotifyParams params;
    for (auto _ : state) {
        window->Colors[3] = colours[++changes % 2];
        window->OnStyleSettingsChange(params);
        // The frame: every window the change invalidated is repainted.
        gallery.system->AdvanceClock(1);
    }
    state.counters["windows"] = static_cast<double>(MWindows::Instance->Windows.GetCount());
    made.reset();
}
BENCHMARK(StyleWindowColourChange)->Unit(benchmark::kMillisecond);

void CairoGalleryRepaint(benchmark::State& state)
{
    RunCairoGalleryRepaint(state);
}
BENCHMARK(CairoGalleryRepaint)->Unit(benchmark::kMillisecond);

} // namespace
