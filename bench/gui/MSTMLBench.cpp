// Styled-text documents of 1,000 and 10,000 paragraphs loaded, laid out whole at 800 pixels and
// painted into an 800 x 600 picture, against pango laying out the same text (its own mark-up,
// DejaVu Sans 12 px) and painting it through cairo into a picture of the same size; and one
// wheel step of a viewer over about 1 MB of text in a shown headless window.
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MFont.h"
#include "gui/content/MSTML.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MScroller.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MStyle.h"
#include "gui/core/MSystemEventParams.h"
#include "gui/core/MWindows.h"
#include "gui/style/MBaseStyle.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/gui/BuiltInLibrarySupport.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPixels = 12;

// Paragraph i in the given mark-up: ours opens it with "<p>", pango's ends it with a line feed.
std::string Text(int paragraphs, bool pango)
{
    std::string text;
    for (int i = 0; i < paragraphs; ++i) {
        if (!pango)
            text += "<p>";
        text += "Paragraph " + std::to_string(i) +
                ": the installer fetches the catalogue, downloads the <b>packages</b> over HTTPS with resume "
                "and checks every MiB of them before it installs, updates or repairs the plug-ins.";
        if (pango)
            text += '\n';
    }
    return text;
}

// DejaVu Sans and DejaVu Sans Bold at 12 pixels, black text.
class BenchStyle : public MStyle
{
public:
    BenchStyle()
    {
        MFont::Init();
        Load(mNormal, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
        Load(mBold, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 1);
    }
    ~BenchStyle() override
    {
        mNormal.Clear();
        mBold.Clear();
        MFont::Close();
    }
    MFont& GetFont(MStdFont::Enum font, MControl*, MControlState::Set) override
    {
        return font == MStdFont::Bold ? mBold : mNormal;
    }
    MColor GetColor(MStdColor::Enum, MControl*, MControlState::Set) override { return MColor(0, 0, 0, 255); }

private:
    static void Load(MFont& font, const char* path, char bold)
    {
        MFileStream file{MStringT<60>(path), MSet<unsigned char>(MFileMode::Read)};
        font.LoadFile(file, bold, 0, -kPixels, 0);
    }
    MFont mNormal;
    MFont mBold;
};

void LoadPreparePaint_Ours(benchmark::State& state)
{
    BenchStyle style;
    MBitmap target({kWidth, kHeight});
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(nullptr, 0, &style, &target);
    drawer.SetClipRect({0, 0, kWidth - 1, kHeight - 1});
    const MStringT<60> text(Text(static_cast<int>(state.range(0)), false).c_str());
    int height = 0;
    for (auto _ : state) {
        MSTML document;
        document.Load(text);
        document.Paint(drawer, {0, 0, kWidth - 1, kHeight - 1}, 0, MStdFont::Normal, MColor());
        MSTMLState measuring{&document, &drawer, MStdFont::Normal, MColor(0, 0, 0, 255)};
        int used = 0;
        benchmark::DoNotOptimize(height = document.ComputeMinimalHeight(measuring, kWidth, used));
    }
    state.counters["height"] = height;
}
BENCHMARK(LoadPreparePaint_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void LoadPreparePaint_Pango(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cairo = cairo_create(surface);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(font, kPixels * PANGO_SCALE);
    const std::string text = Text(static_cast<int>(state.range(0)), true);
    int height = 0;
    for (auto _ : state) {
        PangoLayout* layout = pango_cairo_create_layout(cairo);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, kWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_markup(layout, text.c_str(), static_cast<int>(text.size()));
        cairo_move_to(cairo, 0, 0);
        pango_cairo_show_layout(cairo, layout);
        int width = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        g_object_unref(layout);
    }
    state.counters["height"] = height;
    pango_font_description_free(font);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}
BENCHMARK(LoadPreparePaint_Pango)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One wheel step in a shown viewer window over about 1 MB of mark-up: the scroll, its layout
// and its repaint, down the text and back up.
void ViewerWheelStep_Ours(benchmark::State& state)
{
    // The base style over the built-in library, as the program shows its windows.
    MWindowsModule module;
    MBaseStyle style;
    style.SetResourceLibrary(*BuiltInLibrary().release());
    style.Initialize(module);
    module.SetDefaultStyle(&style);
    auto owned = std::make_unique<MWindowSystemHeadless>();
    MWindowSystemHeadless& system = *owned;
    auto root = std::make_unique<MWindows>(std::move(owned));
    system.SetScreenSize(1600, 1200);
    std::string markup;
    while (markup.size() < 1000000)
        markup += Text(100, false);
    MContent content;
    content.MakeWritable().SetSTML(MStringT<60>(markup.c_str()));
    {
        MViewerWindow window(module.GetDesktop(), "viewer", content, MStringT<60>(), 0, MContent("Close", 24),
                             MContent());
        window.Show();
        system.AdvanceClock(1);
        // The wheel event as the window hands it to the viewer under the pointer.
        MSystemEventParams wheel;
        wheel.Type = MSystemEventType::MouseWheel;
        wheel.WheelDelta = -120;
        long long moved = 0;
        for (auto _ : state) {
            const int before = window.Viewer->VerticalBar->Position;
            window.Viewer->Event(wheel);
            if (window.Viewer->VerticalBar->Position == 0 ||
                window.Viewer->VerticalBar->Position > 20 * window.Viewer->VerticalBar->GetStep())
                wheel.WheelDelta = -wheel.WheelDelta;
            moved += window.Viewer->VerticalBar->Position != before;
        }
        state.counters["bytes"] = static_cast<double>(markup.size());
        state.counters["moved"] = static_cast<double>(moved);
        state.counters["range"] = window.Viewer->VerticalBar->Max;
        window.Close();
    }
    MEventProcessor::Global().ExecuteEvents();
}
BENCHMARK(ViewerWheelStep_Ours)->Unit(benchmark::kMillisecond);

} // namespace
