// List boxes of 100,000 text rows: the layout with a fixed row height and with every row measured,
// a full paint of the visible rows of a 400 x 600 list into a bitmap, beside cairo with pango
// drawing the same rows (the selection band, the check boxes, the texts), and loading a window
// state of 10,000 checked ids. DejaVu Sans at 12 pixels on both sides.

#include "bench/gui/BenchFontStyle.h"
#include "bench/tools/CairoPeer.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MFont.h"
#include "gui/controls/MListBox.h"
#include "gui/controls/MScrollBar.h"
#include "gui/core/MDrawerUsingStyle.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "io/MFileMode.h"
#include "io/MFileStream.h"
#include "kernel/MEventProcessor.h"
#include "xml/MXmlItem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Measures a long string list in three ways: laying out its rows, painting the visible ones, and
// restoring checks from saved XML. Each of the list's own benchmarks builds a fresh ListScene and,
// where painting or loading is timed, calls Actualise first so that the layout is already done.
// The cairo benchmark needs no list: it draws rows from the same RowText and the same size
// constants. Changing a constant therefore changes both sides of the paint comparison.
constexpr int kRows = 100000;
constexpr int kListWidth = 400;
constexpr int kListHeight = 600;
constexpr int kRowHeight = 20;

// Depends on i alone, and the number makes each text unique. The list rows, the cairo rows and the
// ids saved in LoadState_Ours all rely on getting the same text for the same i.
std::string RowText(int i)
{
    return "Add-on " + std::to_string(i) + " - Grand piano, felt and soft pedal samples";
}

/// One face for every font request, black text.
class ListBenchStyle : public BenchFontStyle
{
public:
    // Negative means pixels, which matches the 12 that Paint_CairoPango asks of its layouts.
    ListBenchStyle() : BenchFontStyle(-12) {}
    MColor GetColor(MStdColor::Enum, MControl*, MControlState::Set) override { return MColor(0, 0, 0, 255); }
};

/// A checked, multiple-selection list of kRows rows under a plain control.
struct ListScene
{
    // A rowHeight of 0 requests measured rows; kRowHeight requests fixed ones.
    explicit ListScene(int rowHeight)
    {
        module.SetDefaultStyle(&style);
        parent = std::make_unique<MControl>(module.GetDesktop(), "w");
        list = new MListBoxStrings(*parent, "list");
        for (int i = 0; i < kRows; ++i)
            list->GetList().Add(new MListBoxStringItem(MStringT<60>(RowText(i).c_str())));
        list->SetListFlag(MListBox::MultiSelect, true);
        list->SetItemChecks(true);
        list->BaseFlags |= MListBoxBase::ItemHeightInPixels;
        list->ItemHeightRequest = rowHeight;
        // Set by hand, as no window or layout sizes the list here. Right and bottom are inclusive:
        // 0 to 399 is 400 pixels.
        list->ClientRect = {0, 0, kListWidth - 1, kListHeight - 1};
    }
    ~ListScene()
    {
        // The controls go first, then the queued events run while the style and module still
        // exist; those members are destroyed only after this body ends.
        parent.reset();
        MEventProcessor::Global().ExecuteEvents();
    }
    ListBenchStyle style;
    MWindowsModule module;
    std::unique_ptr<MControl> parent;
    MListBoxStrings* list = nullptr;
};

void Layout_Ours(benchmark::State& state)
{
    ListScene scene(state.range(0) != 0 ? kRowHeight : 0);
    for (auto _ : state) {
        scene.list->Actualise();
        benchmark::DoNotOptimize(scene.list->ItemHeight);
    }
    state.counters["row height"] = scene.list->ItemHeight;
    state.SetLabel(state.range(0) != 0 ? "fixed height" : "measured heights");
}
// A fixed height lays out in constant time (nanoseconds), measuring every row in milliseconds.
BENCHMARK(Layout_Ours)->Arg(1)->Unit(benchmark::kNanosecond);
BENCHMARK(Layout_Ours)->Arg(0)->Unit(benchmark::kMillisecond);

void Paint_Ours(benchmark::State& state)
{
    ListScene scene(kRowHeight);
    scene.list->Actualise();
    // 50,000 * 20 = 1,000,000 pixels, which puts row 50,000 at the top, the row the cairo side
    // starts from. The layout above has to come first, as the scroll position refers to it.
    scene.list->ScrollBar->SetPosition(kRows / 2 * kRowHeight, 0);
    // Checks rows 50,000, 50,003 and so on to 50,027: ten of the 30 visible rows, the same ones
    // that r % 3 == 0 picks in Paint_CairoPango.
    for (int i = kRows / 2; i < kRows / 2 + 30; i += 3)
        scene.list->GetItem(i)->SetCheck(1);
    MBitmap canvas({kListWidth, kListHeight});
    int64_t rows = 0;
    for (auto _ : state) {
        // Wiped on every pass, as cairo_paint does for the peer; otherwise blended text edges
        // would darken from one pass to the next.
        canvas.FillRectangleFast({0, 0, kListWidth - 1, kListHeight - 1}, MColor(255, 255, 255, 255));
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(*scene.list, &canvas);
        scene.list->Paint(drawer);
        // 600 / 20 = 30 rows a pass; the counter divides the sum by the elapsed time.
        rows += kListHeight / kRowHeight;
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(Paint_Ours)->Unit(benchmark::kMicrosecond);

void Paint_CairoPango(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kListWidth, kListHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayouts layouts(cr, "DejaVu Sans");
    PangoLayout* layout = layouts.At(12);
    // Ellipsizing needs a width. Text starts at x = 18, so 380 pixels end at 398, inside the 400
    // of the list.
    pango_layout_set_width(layout, (kListWidth - 20) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    const int first = kRows / 2;
    int64_t rows = 0;
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int r = 0; r < kListHeight / kRowHeight; ++r) {
            const int i = first + r;
            const double top = r * kRowHeight;
            if (r == 0) {
                // Black at one third over white gives a grey of about 170; only the top row gets
                // this band.
                cairo_set_source_rgba(cr, 0, 0, 0, 1.0 / 3);
                cairo_rectangle(cr, 0, top, kListWidth, kRowHeight);
                cairo_fill(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            // The half-pixel offsets make the one-pixel stroke cover whole pixels: the box spans x
            // 4 to 12. The 4 x 4 mark at 6 then leaves a one-pixel gap inside the frame.
            cairo_rectangle(cr, 4.5, top + 6.5, 7, 7);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            if (r % 3 == 0) {
                cairo_rectangle(cr, 6, top + 8, 4, 4);
                cairo_fill(cr);
            }
            const std::string text = RowText(i);
            pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
            cairo_move_to(cr, 18, top + 3);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_surface_flush(surface);
        rows += kListHeight / kRowHeight;
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(Paint_CairoPango)->Unit(benchmark::kMicrosecond);

void LoadState_Ours(benchmark::State& state)
{
    ListScene scene(kRowHeight);
    scene.list->Actualise();
    MXmlItem saved("list");
    // The step is 100,000 / 10,000 = 10, giving ids for rows 0, 10 and so on to 99,990. kRows must
    // stay at 10,000 or more, or the step becomes 0 and the loop never ends.
    for (int i = 0; i < kRows; i += kRows / 10000) {
        MXmlItem& item = saved.AddSubItem("item");
        MVariant id;
        id.SetString(MStringT<60>(RowText(i).c_str()));
        item.SetAttribute(MStringAndHashT<24>(MStringT<60>("id")), id);
        MVariant check;
        check.SetInt32(1);
        item.SetAttribute(MStringAndHashT<24>(MStringT<60>("check")), check);
    }
    for (auto _ : state) {
        // The same state is loaded into the same list on each pass, with no reset in between.
        // Events left in the queue are run with the timer stopped, so they neither count nor pile
        // up.
        scene.list->LoadState(saved);
        state.PauseTiming();
        MEventProcessor::Global().ExecuteEvents();
        state.ResumeTiming();
    }
    // Counted after the timing as a check on the result: 10,000 means that each saved id found its
    // row.
    int checked = 0;
    for (int i = 0; i < kRows; ++i)
        checked += scene.list->GetItem(i)->GetCheck() != 0 ? 1 : 0;
    state.counters["checked"] = checked;
}
BENCHMARK(LoadState_Ours)->Unit(benchmark::kMillisecond);

} // namespace
