// The plug-ins page of a catalogue of 100 plug-ins in 10 categories, each with a picture of
// 240 x 160 (shown at 120 x 80), at scale 1.0 on the headless window system:
// - a full repaint of the page, the window tall enough to show every tile, through our software
//   drawer, against cairo with pango drawing the same rectangles, pictures and texts (recorded
//   once from our paint; the tiles' mark-up titles laid out by pango) into an image surface of
//   the same size;
// - a cold picture cache: the 100 pictures fetched from nginx over TLS on loopback through the
//   page's own fetch (one shared connection), written to the cache and decoded, against one curl
//   process fetching the same 100 files over one connection; and as two whole processes
//   (picture_cache_ours against curl).
#include "bench/tools/CairoPeer.h"
#include "bench/tools/ProcessTiming.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MScroller.h"
#include "gui/core/MWindows.h"
#include "gui/style/MTexturedStyle.h"
#include "installer/catalogue/MProgramLog.h"
#include "installer/catalogue/MServerFetch.h"
#include "installer/catalogue/Vantreel_PluginsPage.h"
#include "installer/catalogue/Vantreel_Shell.h"
#include "io/MHTTPStream.h"
#include "kernel/MEventProcessor.h"
#include "platform/headless/MWindowSystemHeadless.h"
#include "tests/platform/headless/TexturedHeadlessGui.h"

#include "../../tests/io/TestHTTPSServers.h"
#include "BenchController.h"
#include "BenchText.h"
#include "BenchWork.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kPagePlugins = 100;
constexpr int kPageCategories = 10;

std::string PagePluginName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "Plugin%03d", i);
    return name;
}

// Every fourth plug-in is new, every fourth other one a beta: the two mark-up colours.
std::string PagePostfix(int i)
{
    return i % 4 == 0 ? "(NEW)" : i % 4 == 2 ? "(beta)" : "";
}

std::string PageCatalogueText()
{
    std::string text = "<VantreelDefinition>";
    for (int c = 0; c < kPageCategories; ++c) {
        text += "<category name=\"Category " + std::to_string(c) + "\" columns=\"4\">";
        for (int p = 0; p < kPagePlugins / kPageCategories; ++p) {
            const int i = c * (kPagePlugins / kPageCategories) + p;
            text += "<item name=\"" + PagePluginName(i) + "\" postfix=\"" + PagePostfix(i) +
                    "\" bundles=\"1\">" + PagePluginName(i) + "</item>";
        }
        text += "</category>";
    }
    return text + "<bundle name=\"Complete\" id=\"1\"/></VantreelDefinition>";
}

// A picture with gradients and a little noise, as a product shot compresses: 240 x 160.
void WritePagePicture(const std::string& path, int seed)
{
    MBitmap picture({240, 160});
    uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(seed * 7919);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28);
            picture.GetRow(y)[x] = MColor(static_cast<unsigned char>((x + seed * 13) % 256),
                                          static_cast<unsigned char>((y * 3 / 2 + seed * 29) % 256),
                                          static_cast<unsigned char>((x + y + noise + seed * 61) % 256), 255);
        }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    picture.SavePNG(Text(path));
}

/// The page's scroller: the first one below `control`, depth first.
MScroller* FindScroller(MControl& control)
{
    if (auto* scroller = dynamic_cast<MScroller*>(&control))
        return scroller;
    for (MControl* child : control.Children)
        if (MScroller* found = FindScroller(*child))
            return found;
    return nullptr;
}

/// The page of the 100 plug-ins with their pictures in the cache, in a window that shows all
/// their tiles.
struct PluginsPageScene
{
    PluginsPageScene()
    {
        const std::string work = MakeBenchWork("plugins-page");
        // The page's write check looks at the plug-in folders: below the work folder here.
        setenv("VANTREEL_ROOT", (work + "/root").c_str(), 1);
        const std::string settings = work + "/settings";
        // Written once per process: the pictures are the same each time, and saving them at
        // PNG level 9 takes seconds.
        for (int i = 0; i < kPagePlugins; ++i)
            if (const std::string path = settings + "/PluginPictures/" + PagePluginName(i) + "00.png";
                !std::filesystem::exists(path))
                WritePagePicture(path, i);
        // Room for a window that shows the whole page.
        v = MakeBenchController(work, settings, PageCatalogueText(), 1280, 16384);
        TexturedHeadlessGui& gui = TexturedHeadlessGui::Get();
        MControl& window = *v->GetMainWindow();
        gui.system->SetPositionAndSize(window, {0, 0, 1279, 799});
        window.Initialize();
        gui.system->AdvanceClock(100);
        MEventProcessor::Global().ExecuteEvents();
        // The page scrolls inside the window: grow the window by what its scroller hides, so
        // every tile shows.
        if (MScroller* scroller = FindScroller(window)) {
            const int hidden = scroller->Container->MinimalSize.y - scroller->ClientRect.GetHeight();
            if (hidden > 0) {
                window.SetSize({window.Size.x, window.Size.y + hidden});
                window.Initialize();
                MEventProcessor::Global().ExecuteEvents();
            }
        }
        picture.Create({window.Size.x, window.Size.y});
        for (auto& plugin : v->PluginItems) {
            auto* shown = static_cast<Vantreel::MPluginTileControl*>(plugin.Tile);
            if (shown == nullptr)
                continue;
            if (!shown->VisibleRect.IsEmpty())
                ++tilesShown;
            if (shown->Picture.GetWidth() > 0)
                ++pictures;
            // The title is the tile's mark-up control: its name above the postfix, centred.
            for (MControl* child : shown->Children) {
                auto* content = dynamic_cast<MControlContent*>(child);
                if (content == nullptr || content->GetContentRef().GetData() == nullptr ||
                    !content->GetContentRef().GetData()->STML)
                    continue;
                // One line: the name in the large font, two spaces, the postfix in italics.
                const std::string postfix = PagePostfix(plugin.Index);
                titles[child] = plugin.Name.GetSTDString() + "  <small><i><span foreground=\"" +
                                (postfix == "(NEW)" ? "green" : "blue") + "\">" + postfix +
                                "</span></i></small>";
            }
        }
    }
    ~PluginsPageScene()
    {
        v.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    void Paint(MDrawer& target) { PaintControlTree(*v->GetMainWindow(), target); }

    std::unique_ptr<Vantreel> v;
    MBitmap picture;
    std::map<const MControl*, std::string> titles;
    int tilesShown = 0, pictures = 0;
};

void PluginsPageRepaint_Ours(benchmark::State& state)
{
    PluginsPageScene scene;
    if (scene.tilesShown != kPagePlugins)
        state.SkipWithError("the window does not show every tile");
    MDrawerToMBitmap drawer(&scene.picture);
    for (auto _ : state) {
        scene.Paint(drawer);
        benchmark::DoNotOptimize(scene.picture.GetPixels());
    }
    state.counters["width"] = scene.picture.GetWidth();
    state.counters["height"] = scene.picture.GetHeight();
    state.counters["tiles"] = scene.tilesShown;
    state.counters["pictures"] = scene.pictures;
}
BENCHMARK(PluginsPageRepaint_Ours)->Unit(benchmark::kMicrosecond);

void PluginsPageRepaint_CairoPango(benchmark::State& state)
{
    std::vector<RecordedOp> ops;
    std::unique_ptr<CairoPictures> pictures;
    int width = 0, height = 0;
    {
        PluginsPageScene scene;
        PaintRecorder recorder(&scene.picture);
        const MColor titleColour =
            TexturedHeadlessGui::Get().textured.GetColor(MStdColor::Text, nullptr, MControlState::Set());
        const int titlePixels = TexturedHeadlessGui::Get()
                                    .textured.GetFont(MStdFont::Large1, nullptr, MControlState::Set())
                                    .GetLineHeight();
        PaintControlTree(*scene.v->GetMainWindow(), recorder, [&](MControl& control) {
            const auto title = scene.titles.find(&control);
            recorder.RecordMasks = title == scene.titles.end();
            if (title != scene.titles.end())
                recorder.Ops.push_back({RecordedOp::Markup,
                                        control.VisibleRect.Offset(control.AbsolutePosition),
                                        {},
                                        titleColour,
                                        nullptr,
                                        title->second,
                                        titlePixels});
        });
        ops = recorder.Ops;
        width = scene.picture.GetWidth();
        height = scene.picture.GetHeight();
        pictures = std::make_unique<CairoPictures>(ops);
    }
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(target);
    {
        PangoLayouts texts(cr, "Roboto"), titles(cr, "Roboto");
        int images = 0, fills = 0, masks = 0, runs = 0, markups = 0;
        for (const RecordedOp& op : ops)
            (op.What == RecordedOp::Image  ? images
             : op.What == RecordedOp::Fill ? fills
             : op.What == RecordedOp::Mask ? masks
             : op.What == RecordedOp::Text ? runs
                                           : markups)++;
        for (auto _ : state) {
            ReplayOnCairo(cr, ops, *pictures, [&](const RecordedOp& op) {
                SetCairoColour(cr, op.Colour);
                PangoLayout* layout = nullptr;
                if (op.What == RecordedOp::Markup) {
                    layout = titles.At(op.Pixels);
                    pango_layout_set_width(layout, (op.Dest.right - op.Dest.left + 1) * PANGO_SCALE);
                    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
                    pango_layout_set_markup(layout, op.Run.data(), static_cast<int>(op.Run.size()));
                } else {
                    layout = texts.At(op.Pixels);
                    pango_layout_set_text(layout, op.Run.data(), static_cast<int>(op.Run.size()));
                }
                cairo_move_to(cr, op.Dest.left, op.Dest.top);
                pango_cairo_show_layout(cr, layout);
            });
            cairo_surface_flush(target);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
        }
        state.counters["images"] = images;
        state.counters["fills"] = fills;
        state.counters["masks"] = masks;
        state.counters["texts"] = runs;
        state.counters["titles"] = markups;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}
BENCHMARK(PluginsPageRepaint_CairoPango)->Unit(benchmark::kMicrosecond);

/// The 100 pictures served by the loopback nginx below "pictures/download/PluginPictures".
struct ServedPictures
{
    bool ready = false;
    std::string server, ca, work, curl, names, files;

    /// The served pictures; null, the benchmark marked failed, when the servers did not start.
    static ServedPictures* For(benchmark::State& state)
    {
        static ServedPictures served;
        if (!served.ready)
            state.SkipWithError("the loopback servers did not start");
        return served.ready ? &served : nullptr;
    }

private:
    ServedPictures()
    {
        const HTTPSServers& servers = HTTPSServers::Get();
        if (!servers.IsRunning())
            return;
        work = MakeBenchWork("picture-cache");
        server = "https://127.0.0.1:" + std::to_string(servers.port) + "/pictures";
        ca = servers.ca;
        curl = "curl -sS --fail --cacert " + ca;
        for (int i = 0; i < kPagePlugins; ++i) {
            const std::string file = PagePluginName(i) + "00.png";
            names.append(" ").append(PagePluginName(i));
            files.append(" ").append(work + "/curl/" + file);
            WritePagePicture(servers.FilePath("pictures/download/PluginPictures/" + file), i);
            curl += " -o " + work + "/curl/" + file + " " + server + "/download/PluginPictures/" + file;
        }
        Server = Text(server);
        MHTTPStream::GetSettings().extraCABundle = Text(ca);
        ready = true;
    }
};

void ColdPictureCache_Ours(benchmark::State& state)
{
    const ServedPictures* served = ServedPictures::For(state);
    if (served == nullptr)
        return;
    const std::string settings = served->work + "/settings";
    Vantreel v(Text(settings));
    int decoded = 0;
    long connections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(settings + "/PluginPictures");
        auto page = std::make_unique<Vantreel::MPluginsPage>(v);
        std::vector<MBitmap> pictures(kPagePlugins);
        state.ResumeTiming();
        for (int i = 0; i < kPagePlugins; ++i)
            page->LoadPicture(Text(PagePluginName(i)), pictures[static_cast<size_t>(i)]);
        state.PauseTiming();
        decoded = 0;
        for (const MBitmap& picture : pictures)
            decoded += picture.GetWidth() == 240 ? 1 : 0;
        connections = page->GetPictureConnectionCount();
        page.reset();
        state.ResumeTiming();
    }
    if (decoded != kPagePlugins)
        state.SkipWithError("not every picture arrived");
    state.counters["pictures"] = decoded;
    state.counters["connections"] = static_cast<double>(connections);
}
BENCHMARK(ColdPictureCache_Ours)->Unit(benchmark::kMillisecond);

// curl, one process over one connection, into an emptied folder.
void ColdPictureCache_CurlProcess(benchmark::State& state)
{
    const ServedPictures* served = ServedPictures::For(state);
    if (served == nullptr)
        return;
    TimeProcess(state,
                "rm -rf " + served->work + "/curl && mkdir " + served->work + "/curl && " + served->curl);
}
BENCHMARK(ColdPictureCache_CurlProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// The like-for-like peer of ours as a process: curl fetches the 100 pictures over one connection
// into an emptied folder, then one python3 process decodes each with Pillow.
void ColdPictureCache_CurlPillowProcess(benchmark::State& state)
{
    const ServedPictures* served = ServedPictures::For(state);
    if (served == nullptr)
        return;
    TimeProcess(state,
                "rm -rf " + served->work + "/curl && mkdir " + served->work + "/curl && " + served->curl +
                    " && python3 -c 'import sys; from PIL import Image; [Image.open(f).load() for f in "
                    "sys.argv[1:]]'" +
                    served->files);
}
BENCHMARK(ColdPictureCache_CurlPillowProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ours as a whole process: the page's picture cache emptied, then filled by picture_cache_ours.
void ColdPictureCache_OursProcess(benchmark::State& state)
{
    const ServedPictures* served = ServedPictures::For(state);
    if (served == nullptr)
        return;
    const std::string settings = served->work + "/process";
    TimeProcess(state, "rm -rf " + settings + " && " + VANTREEL_PICTURE_CACHE + " " + served->server + " " +
                           served->ca + " " + settings + served->names);
}
BENCHMARK(ColdPictureCache_OursProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
