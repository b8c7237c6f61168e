// Layout of a window of 10,100 controls in nested layouts: 100 rows (horizontal client layouts)
// of 10 cells (vertical client layouts) of 9 leaves that share the free space. Measured: the
// first initialisation (minimal sizes detected, every control laid out) and a resize (every
// control laid out again). Peer: Qt 5's QVBoxLayout/QHBoxLayout on the same tree, on the
// offscreen platform (first show, and a resize of the shown window).

#include "gui/core/MControl.h"
#include "gui/core/MStyle.h"
#include "gui/core/MWindows.h"
#include "gui/layouts/MLayoutSide.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {
// Times one nested tree twice over, as the project's own controls and as Qt widgets, first laid
// out from scratch and then resized. The constants below shape both trees, so counts, gaps and
// leaf minimums agree and the times can be compared. The two build functions only create the tree;
// the benchmark functions trigger the layout, which keeps construction out of the measurement.
// GetGui and GetQt create the state shared by the runs on first use, and must be called before a
// control or widget is made.
constexpr int kRows = 100;
constexpr int kCells = 10;
constexpr int kLeaves = 9;
constexpr int kSpacing = 4;

class BenchStyle : public MStyle
{
public:
    // Answers 4 for whichever metric is asked, the same gap BuildQtWindow hands to setSpacing.
    int GetMetrics(MStyleMetrics::Enum) override { return kSpacing; }
};

// A leaf that needs 20 × 10 pixels of its own and shares the rest.
class Leaf : public MControl
{
public:
    using MControl::MControl;
    void GetMinimalClientAreaSize(int& width, int& height) override
    {
        width = 20;
        height = 10;
    }
    uint8_t DetectResizability() override { return 3; }
};

struct Gui
{
    Gui() { module.SetDefaultStyle(&style); }
    // Declared before the module, so it is destroyed after it: the module keeps working with a
    // pointer to this style.
    BenchStyle style;
    MWindowsModule module;
};

Gui& GetGui()
{
    static Gui gui;
    return gui;
}

// Returns the tree without a size and not yet initialised; the caller does both. Controls name
// their parent in the constructor and are also added to that parent's layout. The benchmarks index
// Children by creation order, so the last row is Children[kRows - 1].
std::unique_ptr<MControl> BuildWindow()
{
    auto window = std::make_unique<MControl>(GetGui().module.GetDesktop(), "window");
    window->SetFlag2(MControlFlags2::MoveToScreenCenter, false);
    auto* rows = new MLayoutVertical(*window);
    for (int r = 0; r < kRows; ++r) {
        auto* row = new MControl(*window, "row");
        rows->Add(*row);
        auto* cells = new MLayoutHorizontal(*row);
        for (int c = 0; c < kCells; ++c) {
            auto* cell = new MControl(*row, "cell");
            cells->Add(*cell);
            auto* leaves = new MLayoutVertical(*cell);
            for (int l = 0; l < kLeaves; ++l)
                leaves->Add(*new Leaf(*cell, "leaf"));
        }
    }
    return window;
}

void Ours_FirstInitialization(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = BuildWindow();
        // The size is set before the timer resumes, so FirstInitialize has the final 1600 x 1000
        // to distribute.
        window->Size = {1600, 1000};
        state.ResumeTiming();
        window->FirstInitialize();
        benchmark::DoNotOptimize(window->Children[kRows - 1]->Position);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    // 1 + 100 * (1 + 10 * (1 + 9)) = 10,101: the window itself and the 10,100 controls below it.
    state.counters["controls"] = 1 + kRows * (1 + kCells * (1 + kLeaves));
}

void Ours_Resize(benchmark::State& state)
{
    auto window = BuildWindow();
    window->Size = {1600, 1000};
    window->FirstInitialize();
    MControl* leaf = window->Children[kRows - 1]->Children[kCells - 1]->Children[kLeaves - 1];
    const int before = leaf->Size.x;
    // A trial resize proves that a size change reaches the deepest level. If the last leaf keeps
    // its width, SkipWithError reports it and the loop below runs no iterations.
    window->SetSize({1800, 1060});
    if (leaf->Size.x == before)
        state.SkipWithError("the leaves were not laid out again");
    // The trial left the window at 1800 x 1060, so the first pass must flip to 1600 x 1000.
    // Starting with false would ask for the size it already has.
    bool wide = true;
    for (auto _ : state) {
        wide = !wide;
        window->SetSize(wide ? MVector2DT<int>{1800, 1060} : MVector2DT<int>{1600, 1000});
        benchmark::DoNotOptimize(window->Children[kRows - 1]->Position);
    }
}

QApplication& GetQt()
{
    // QApplication keeps references to argc and argv, so they are static and outlive this call.
    static int argc = 1;
    static char name[] = "layout_bench";
    static char* argv[] = {name, nullptr};
    // Has to be set before the application is constructed, because Qt picks its platform plugin
    // there.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The offscreen platform warns about window hints it ignores.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QApplication app(argc, argv);
    return app;
}

// Rows, cells and leaves are created without a parent; addWidget gives them the widget that owns
// the layout. Once built, the window therefore owns the whole tree, and deleting it frees
// everything.
std::unique_ptr<QWidget> BuildQtWindow()
{
    auto window = std::make_unique<QWidget>();
    // show() then runs the layout as for a visible window, without putting it on a screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    auto* rows = new QVBoxLayout(window.get());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kSpacing);
    for (int r = 0; r < kRows; ++r) {
        auto* row = new QWidget;
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(kSpacing);
        for (int c = 0; c < kCells; ++c) {
            auto* cell = new QWidget;
            auto* leaves = new QVBoxLayout(cell);
            leaves->setContentsMargins(0, 0, 0, 0);
            leaves->setSpacing(kSpacing);
            for (int l = 0; l < kLeaves; ++l) {
                auto* leaf = new QWidget;
                leaf->setMinimumSize(20, 10);
                leaf->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                leaves->addWidget(leaf);
            }
            cells->addWidget(cell);
        }
        rows->addWidget(row);
    }
    window->resize(1600, 1000);
    return window;
}

void Qt_FirstShow(benchmark::State& state)
{
    GetQt();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = BuildQtWindow();
        state.ResumeTiming();
        window->show();
        benchmark::DoNotOptimize(window->layout()->itemAt(kRows - 1)->geometry());
        state.PauseTiming();
        // findChildren walks depth first, so its last entry is the last leaf of the last cell of
        // the last row.
        if (window->findChildren<QWidget*>().last()->width() < 20)
            state.SkipWithError("the leaves were not laid out");
        state.ResumeTiming();
        state.PauseTiming();
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void Qt_Resize(benchmark::State& state)
{
    GetQt();
    auto window = BuildQtWindow();
    window->show();
    QWidget* leaf = window->findChildren<QWidget*>().last();
    const int before = leaf->width();
    window->resize(1800, 1060);
    if (leaf->width() == before)
        state.SkipWithError("the leaves were not laid out again");
    bool wide = true;
    // As in Ours_Resize, the trial size was the wide one, so each pass changes the width: a cell
    // gets about (1600 - 9 * 4) / 10 = 156 pixels, or 176 at 1800.
    for (auto _ : state) {
        wide = !wide;
        window->resize(wide ? QSize(1800, 1060) : QSize(1600, 1000));
        benchmark::DoNotOptimize(window->layout()->itemAt(kRows - 1)->geometry());
    }
}
} // namespace

BENCHMARK(Ours_FirstInitialization)->Unit(benchmark::kMillisecond);
BENCHMARK(Qt_FirstShow)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_Resize)->Unit(benchmark::kMillisecond);
BENCHMARK(Qt_Resize)->Unit(benchmark::kMillisecond);
