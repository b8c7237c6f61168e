// A full repaint of a gallery window of 1280 x 800 with the textured style over the built-in
// library: every control of the window painted in turn into one picture through our software
// drawer, as the direct renderer paints. Against cairo drawing the same rectangles, images and
// text runs (recorded once from our paint) into an image surface of the same size. And the
// textured style's Initialize at 1.0 with the variant a window on a screen of factor 2 gets.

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
#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGalleryWidth = 1280;
constexpr int kGalleryHeight = 800;

/// What the recording pass saw, in order.
struct GalleryOp
{
    enum Kind
    {
        Fill,
        Image,
        Text
    } What;
    MRectT<int> Dest;
    MRectT<int> Source;
    MColor Colour;
    const MBitmap* Picture = nullptr;
    std::string Run;
    int Pixels = 0;
};

/// Our software drawer, logging what it draws (the timed runs use the plain one).
class GalleryRecorder : public MDrawerToMBitmap
{
public:
    using MDrawerToMBitmap::MDrawerToMBitmap;
    std::vector<GalleryOp> Ops;

    void Image(MRectT<int> d, MBitmap& b, MRectT<int> s)
    {
        Ops.push_back({GalleryOp::Image, d, s, {}, &b, {}, 0});
    }
    void Fill(MRectT<int> d, MColor c) { Ops.push_back({GalleryOp::Fill, d, {}, c, nullptr, {}, 0}); }

    void StretchBlt(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::StretchBlt(d, b, s, o, op);
    }
    void BitBlt(MRectT<int> d, MBitmap& b, MVector2DT<int> p, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, {p.x, p.y, p.x + d.right - d.left, p.y + d.bottom - d.top});
        MDrawerToMBitmap::BitBlt(d, b, p, o, op);
    }
    void PatBltFromRect(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::PatBltFromRect(d, b, s, o, op);
    }
    void StretchBltH(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::StretchBltH(d, b, s, o, op);
    }
    void StretchBltV(MRectT<int> d, MBitmap& b, MRectT<int> s, unsigned char o, MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::StretchBltV(d, b, s, o, op);
    }
    void RotatedBlt(MRectT<int> d, MBitmap& b, MRectT<int> s, float a, unsigned char o,
                    MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::RotatedBlt(d, b, s, a, o, op);
    }
    void StretchBltArc(MRectT<int> d, MBitmap& b, MRectT<int> s, double a1, double a2, unsigned char o,
                       MColorOp::Enum op) override
    {
        Image(d, b, s);
        MDrawerToMBitmap::StretchBltArc(d, b, s, a1, a2, o, op);
    }
    void FillRectangle(MRectT<int> r, MColor c, MColorOp::Enum op) override
    {
        Fill(r, c);
        MDrawerToMBitmap::FillRectangle(r, c, op);
    }
    void FillRoundRectangle(MRectT<int> r, int radius, MColor c, MColorOp::Enum op) override
    {
        Fill(r, c);
        MDrawerToMBitmap::FillRoundRectangle(r, radius, c, op);
    }
    void FillRectangleGradient(MRectT<int> r, MColor a, MColor b, MOrientation::Enum o,
                               MColorOp::Enum op) override
    {
        Fill(r, a);
        MDrawerToMBitmap::FillRectangleGradient(r, a, b, o, op);
    }
    void AlignedTextOutCore(MFont& font, MRectT<int> r, const MStringT<60>& text, MSet<char> flags, MColor c,
                            MColorOp::Enum op) override
    {
        Ops.push_back({GalleryOp::Text, r, {}, c, nullptr, text.GetSTDString(), font.GetLineHeight()});
        MDrawerToMBitmap::AlignedTextOutCore(font, r, text, flags, c, op);
    }
};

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
    void Paint(MDrawer& target)
    {
        const auto walk = [&target](auto& self, MControl& control) -> void {
            if (!control.HasFlag(MControlFlags::Visible) || control.VisibleRect.IsEmpty())
                return;
            if (control.ControlType != MControlType::Empty) {
                MDrawerUsingStyle<MDrawer> drawer(control, &target, control.AbsolutePosition, control.Size);
                target.SetClipRect(control.VisibleRect.Offset(control.AbsolutePosition));
                control.GetWindowStyle().PreparePainting(control);
                if (control.PaintBackground(drawer) && !control.IsCollapsed())
                    control.Paint(drawer);
            }
            for (MControl* child : control.Children)
                self(self, *child);
        };
        walk(walk, *window);
    }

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

/// A premultiplied copy of a picture for cairo.
cairo_surface_t* ToCairo(const MBitmap& picture)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const MColor c = picture.GetItem(x, y);
            auto* p = reinterpret_cast<uint32_t*>(out + y * stride) + x;
            const auto pre = [&c](int v) { return static_cast<uint32_t>(v * c.Alpha / 255); };
            *p = static_cast<uint32_t>(c.Alpha) << 24 | pre(c.Red) << 16 | pre(c.Green) << 8 | pre(c.Blue);
        }
    cairo_surface_mark_dirty(surface);
    return surface;
}

void CairoGalleryRepaint(benchmark::State& state)
{
    std::vector<GalleryOp> ops;
    int width = 0, height = 0;
    std::map<const MBitmap*, cairo_surface_t*> pictures;
    {
        Gallery gallery;
        GalleryRecorder recorder(&gallery.picture);
        gallery.Paint(recorder);
        ops = recorder.Ops;
        width = gallery.picture.GetWidth();
        height = gallery.picture.GetHeight();
        // The pictures live in the style; cairo gets its copies before the style goes.
        for (const GalleryOp& op : ops)
            if (op.Picture != nullptr && pictures.count(op.Picture) == 0)
                pictures[op.Picture] = ToCairo(*op.Picture);
    }
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    int images = 0, fills = 0, texts = 0;
    for (const GalleryOp& op : ops)
        (op.What == GalleryOp::Image ? images : op.What == GalleryOp::Fill ? fills : texts)++;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_select_font_face(cr, "Roboto", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        for (const GalleryOp& op : ops) {
            const double w = op.Dest.right - op.Dest.left + 1, h = op.Dest.bottom - op.Dest.top + 1;
            if (w <= 0 || h <= 0)
                continue;
            switch (op.What) {
            case GalleryOp::Fill:
                cairo_set_source_rgba(cr, op.Colour.Red / 255.0, op.Colour.Green / 255.0,
                                      op.Colour.Blue / 255.0, op.Colour.Alpha / 255.0);
                cairo_rectangle(cr, op.Dest.left, op.Dest.top, w, h);
                cairo_fill(cr);
                break;
            case GalleryOp::Image: {
                const double sw = op.Source.right - op.Source.left + 1,
                             sh = op.Source.bottom - op.Source.top + 1;
                if (sw <= 0 || sh <= 0)
                    break;
                cairo_save(cr);
                cairo_rectangle(cr, op.Dest.left, op.Dest.top, w, h);
                cairo_clip(cr);
                cairo_translate(cr, op.Dest.left, op.Dest.top);
                cairo_scale(cr, w / sw, h / sh);
                cairo_set_source_surface(cr, pictures[op.Picture], -op.Source.left, -op.Source.top);
                cairo_paint(cr);
                cairo_restore(cr);
                break;
            }
            case GalleryOp::Text:
                cairo_set_source_rgba(cr, op.Colour.Red / 255.0, op.Colour.Green / 255.0,
                                      op.Colour.Blue / 255.0, op.Colour.Alpha / 255.0);
                cairo_set_font_size(cr, op.Pixels);
                cairo_move_to(cr, op.Dest.left, op.Dest.top + op.Pixels);
                cairo_show_text(cr, op.Run.c_str());
                break;
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    state.counters["images"] = images;
    state.counters["fills"] = fills;
    state.counters["texts"] = texts;
    cairo_surface_destroy(target);
    for (auto& [picture, surface] : pictures)
        cairo_surface_destroy(surface);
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
