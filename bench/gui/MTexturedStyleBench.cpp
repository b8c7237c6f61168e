// A full repaint of a gallery window of 1280 x 800 with the textured style over the built-in
// library: every control of the window painted in turn into one picture through our software
// drawer, as the direct renderer paints. Against cairo drawing the same rectangles, images and
// text runs (recorded once from our paint) into an image surface of the same size. And the
// textured style's Initialize at 1.0 with the variant a window on a screen of factor 2 gets.

#include "bench/tools/CairoPeer.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MFont.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MWindow.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/values/MValueNumber.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGalleryWidth = 1280;
constexpr int kGalleryHeight = 800;

/// The headless root, the textured style and the gallery: rows of panels of the three caption
/// sizes holding every kind of control, until the window is full.
struct Gallery
{
    Gallery()
        : system(new MWindowSystemHeadless),
          root(std::make_unique<MWindows>(std::unique_ptr<MWindowSystemHeadless>(system)))
    {
        MBuiltInStyle::Embed();
        style.SetResourceLibrary(*BuiltInLibrary().release());
        style.Initialize(module);
        module.SetDefaultStyle(&style);
        window = std::make_unique<MWindow>(module.GetDesktop(), "gallery");
        window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
        window->SetCaption("Gallery", MCaptionType::Small);
        auto* column = new MLayoutTop(*window);
        const MCaptionType::Enum captions[3] = {MCaptionType::Small, MCaptionType::Normal,
                                                MCaptionType::Large};
        for (int r = 0; r < 4; ++r) {
            auto* row = new MPanel(*window, "row", 0);
            column->Add(*row);
            auto* line = new MLayoutLeft(*row);
            for (int i = 0; i < 5; ++i) {
                auto* panel = new MPanel(*row, "panel", 1);
                panel->SetCaption("Panel", captions[(r + i) % 3]);
                line->Add(*panel);
                auto* inside = new MLayoutTop(*panel);
                inside->Add(*new MButton(*panel, "button", MContent("Button", 24)));
                inside->Add(*new MCheckBox(*panel, "check", MContent("Check", 24),
                                           MTypeStorage<char, char>::Value(1)));
                inside->Add(*new MTracker(*panel, "tracker",
                                          new MValueDouble(MValueDouble::Storage::Value(0.4), 0, 1), 1,
                                          nullptr, 0));
                auto* bar = new MProgressBar(*panel, "progress", 0, 100);
                bar->SetValue(60, 1);
                inside->Add(*bar);
                inside->Add(*new MScrollBar(*panel, "scroll", MOrientation::Horizontal, 0, 100, 30, 20));
                inside->Add(*new MKnob(*panel, "knob", "Knob",
                                       new MValueDouble(MValueDouble::Storage::Value(0.7), 0, 1), 1));
                inside->Add(*new MStatic(*panel, "static", MContent("Static text", 24), 0));
            }
        }
        window->MakeWindow();
        window->Show();
        window->SetSize({kGalleryWidth, kGalleryHeight});
        system->AdvanceClock(1);
        picture.Create({window->Size.x, window->Size.y});
    }
    ~Gallery()
    {
        window.reset();
        module.SetDefaultStyle(nullptr);
    }
    /// Every visible control in tree order, as the direct renderer paints them.
    void Paint(MDrawer& target) { PaintControlTree(*window, target); }

    MWindowSystemHeadless* system;
    std::unique_ptr<MWindows> root;
    MWindowsModule module;
    MTexturedStyle style;
    std::unique_ptr<MWindow> window;
    MBitmap picture;
};

void TexturedGalleryRepaint(benchmark::State& state)
{
    Gallery gallery;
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
    std::vector<RecordedOp> ops;
    int width = 0, height = 0;
    std::unique_ptr<CairoPictures> pictures;
    {
        Gallery gallery;
        PaintRecorder recorder(&gallery.picture);
        gallery.Paint(recorder);
        ops = recorder.Ops;
        width = gallery.picture.GetWidth();
        height = gallery.picture.GetHeight();
        // The pictures live in the style; cairo gets its copies before the style goes.
        pictures = std::make_unique<CairoPictures>(ops);
    }
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    int images = 0, fills = 0, texts = 0;
    for (const RecordedOp& op : ops)
        (op.What == RecordedOp::Image ? images : op.What == RecordedOp::Fill ? fills : texts)++;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_select_font_face(cr, "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        ReplayOnCairo(cr, ops, *pictures, [cr](const RecordedOp& op) {
            SetCairoColour(cr, op.Colour);
            cairo_set_font_size(cr, op.Pixels);
            cairo_move_to(cr, op.Dest.left, op.Dest.top + op.Pixels);
            cairo_show_text(cr, op.Run.c_str());
        });
        cairo_destroy(cr);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    state.counters["images"] = images;
    state.counters["fills"] = fills;
    state.counters["texts"] = texts;
    cairo_surface_destroy(target);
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
