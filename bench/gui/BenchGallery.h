#pragma once
// The gallery window of the repaint benchmarks: 1280 x 800 of panels of the three caption sizes
// holding every kind of control, on the headless window system with the textured style; and its
// cairo peer, which replays one recorded paint of it.
#include "bench/tools/CairoPeer.h"
#include "graphics/MBitmap.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValueVerticalDragging.h"
#include "gui/controls/MPanel.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MWindow.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"
#include "gui/style/MTexturedStyle.h"
#include "gui/values/MValueNumber.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

constexpr int kGalleryWidth = 1280;
constexpr int kGalleryHeight = 800;

/// The headless root, the textured style and the gallery: rows of panels of the three caption
/// sizes holding every kind of control, until the window is full.
struct BenchGallery
{
    /// The style is prepared by prepareStyle (initialised for module); by default over the
    /// built-in library.
    explicit BenchGallery(const std::function<void(MTexturedStyle&, MWindowsModule&)>& prepareStyle = {})
        : system(new MWindowSystemHeadless),
          root(std::make_unique<MWindows>(std::unique_ptr<MWindowSystemHeadless>(system)))
    {
        MBuiltInStyle::Embed();
        if (prepareStyle) {
            prepareStyle(style, module);
        } else {
            style.SetResourceLibrary(*BuiltInLibrary().release());
            style.Initialize(module);
        }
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
    ~BenchGallery()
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

/// The peer of a gallery repaint: cairo drawing the rectangles, pictures and text runs of one
/// recorded paint of the gallery into an image surface of the same size.
inline void RunCairoGalleryRepaint(benchmark::State& state)
{
    std::vector<RecordedOp> ops;
    int width = 0, height = 0;
    std::unique_ptr<CairoPictures> pictures;
    {
        BenchGallery gallery;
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
