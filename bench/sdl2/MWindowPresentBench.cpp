// A full repaint and present on an X server of the run's own (Xvfb; OpenGL is Mesa's llvmpipe
// there), through the software drawer and through the OpenGL drawer, beside the floor: a minimal
// SDL2 program presenting the same pixels through its window surface. Two windows at 900 x 600:
// one of 96 controls in the textured style, and the program's main window with its plug-ins page
// built from a small catalogue.
//
// taskset -c 7 build/bench/bench/sdl2_bench

#include "bench/sdl2/BenchMainWindow.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MProgressBar.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTracker.h"
#include "gui/core/MWindow.h"
#include "gui/layouts/MLayoutGrid.h"
#include "gui/values/MValueNumber.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

namespace {
// Rows of buttons, check boxes, trackers, progress bars and statics.
class PaintedWindow : public BenchGui
{
public:
    // The base class has already set up the GUI root and the style, so Module can supply the
    // desktop here.
    explicit PaintedWindow(int gpu) : BenchGui(gpu)
    {
        mWindow = std::make_unique<MWindow>(Module.GetDesktop(), "main");
        MWindow& w = *mWindow;
        Window = &w;
        w.SetCaption("Vantreel", MCaptionType::Small);
        auto* grid = new MLayoutGrid(w, 8);
        for (int i = 0; i < 96; ++i) {
            const MStringT<60> id = MStringT<60>::Format("c{0}").arg(i);
            MControl* c = nullptr;
            // Five kinds take turns: of the indices 0 to 95, twenty give 0 and become buttons, and
            // each other kind gets nineteen.
            switch (i % 5) {
            case 0:
                c = new MButton(w, id, MContent("Install", 24));
                break;
            case 1:
                c = new MCheckBox(w, id, MContent("VST3", 24), MTypeStorage<char, char>::Value(i % 2));
                break;
            case 2:
                // Dividing by 96.0 spreads the trackers over their range of 0 to 1: i = 2 gives
                // about 0.02 and i = 92 about 0.96.
                c = new MTracker(w, id, new MValueDouble(MValueDouble::Storage::Value(i / 96.0), 0, 1), 1,
                                 nullptr, 0);
                break;
            case 3: {
                auto* bar = new MProgressBar(w, id, 0, 100);
                bar->SetValue(i, 1);
                c = bar;
                break;
            }
            default:
                c = new MStatic(w, id, MContent("Quorvane", 24), 0);
                break;
            }
            // Breaks before i = 8, 16 up to 88, which makes twelve groups of eight; i = 0 is left
            // out so that no break comes ahead of the first control.
            if (i > 0 && i % 8 == 0)
                grid->AddRow();
            grid->Add(*c);
        }
        // The benchmark's size is set afterwards by ShowWindow, which works through the Window
        // pointer assigned above.
        w.MakeWindow(nullptr, "Vantreel", 0, {20, 20}, {1, 1}, 0, 1);
        ShowWindow();
    }
    // The window has to go while the root and the style still exist; BenchGui's destructor, which
    // releases them, runs after this one.
    ~PaintedWindow() override { mWindow.reset(); }

private:
    std::unique_ptr<MWindow> mWindow;
};

// Builds the scene, checks that it got the drawer and size asked for, then times full frames.
// Building, settling and the screenshot stay outside the timed loop.
template <class Scene>
void Repaint(benchmark::State& state, int gpu, MBitmap& picture)
{
    if (!Display().server.IsRunning()) {
        state.SkipWithError("Xvfb is missing");
        return;
    }
    // Read before the scene exists, because BenchGui's constructor writes gpu into this global.
    const int32_t saved = MWindows::EnableGPU;
    {
        Scene scene(gpu);
        // With gpu 2 and a window that fell back to software drawing, true != false skips the run,
        // so software times are not reported as OpenGL ones.
        if ((gpu != 0) != scene.System->UsesOpenGL()) {
            state.SkipWithError("no OpenGL on this X server");
            return;
        }
        // RepaintAndPresent invalidates a fixed 900 x 600 area and the pixel counter assumes it,
        // so another size would make the figures incomparable.
        if (scene.Window->GetEffectiveSize() != MVector2DT<int>{kWidth, kHeight}) {
            state.SkipWithError("the window did not take its size");
            return;
        }
        // Null pixels mean no frame has been kept yet. The picture belongs to Display(), so it
        // outlives this scene and the floor can present it later.
        if (gpu == 0 && picture.GetPixels() == nullptr)
            scene.System->GetScreenshot(*scene.Window, picture);
        state.counters["pixels"] = kWidth * kHeight;
        for (auto _ : state)
            scene.RepaintAndPresent();
    }
    // Put back after the block above has closed, so the scene is torn down under the setting it
    // ran with.
    MWindows::EnableGPU = saved;
    state.SetItemsProcessed(state.iterations());
}

void BM_Repaint_Software(benchmark::State& state)
{
    Repaint<PaintedWindow>(state, 0, Display().picture);
}
BENCHMARK(BM_Repaint_Software)->Unit(benchmark::kMillisecond);

void BM_Repaint_OpenGL(benchmark::State& state)
{
    // The 2 reaches EnableGPU unchanged; Repaint itself just tells zero from nonzero, and leaves
    // the picture alone here.
    Repaint<PaintedWindow>(state, 2, Display().picture);
}
BENCHMARK(BM_Repaint_OpenGL)->Unit(benchmark::kMillisecond);

void BM_MainWindow_Software(benchmark::State& state)
{
    Repaint<MainWindow>(state, 0, Display().mainPicture);
}
BENCHMARK(BM_MainWindow_Software)->Unit(benchmark::kMillisecond);

void BM_MainWindow_OpenGL(benchmark::State& state)
{
    Repaint<MainWindow>(state, 2, Display().mainPicture);
}
BENCHMARK(BM_MainWindow_OpenGL)->Unit(benchmark::kMillisecond);

// The floor: SDL alone, converting the finished picture into its window surface and showing it.
template <class Scene>
void PresentFloor(benchmark::State& state, MBitmap& picture)
{
    if (!Display().server.IsRunning()) {
        state.SkipWithError("Xvfb is missing");
        return;
    }
    // Empty when the software run was filtered out; a scene is then built just for its frame and
    // destroyed before SDL is used directly below.
    if (picture.GetPixels() == nullptr) {
        Scene scene(0);
        scene.System->GetScreenshot(*scene.Window, picture);
    }
    // Must be set before the window surface is created, or SDL may present it through an
    // accelerated renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window =
        SDL_CreateWindow("floor", 20, 20, picture.GetWidth(), picture.GetHeight(), SDL_WINDOW_SHOWN);
    // A failed window also yields a null surface, so the one check below covers both calls.
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        state.SkipWithError("no window surface");
        return;
    }
    for (auto _ : state) {
        // The source has four bytes a pixel, 3600 a row at 900 wide; the surface brings its own
        // pitch, as its rows may be padded. Converting inside the loop counts it in the frame's
        // cost.
        SDL_ConvertPixels(picture.GetWidth(), picture.GetHeight(), SDL_PIXELFORMAT_RGBA32,
                          picture.GetPixels(), picture.GetWidth() * 4, surface->format->format,
                          surface->pixels, surface->pitch);
        SDL_UpdateWindowSurface(window);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.SetItemsProcessed(state.iterations());
}

void BM_Present_SDLFloor(benchmark::State& state)
{
    PresentFloor<PaintedWindow>(state, Display().picture);
}
BENCHMARK(BM_Present_SDLFloor)->Unit(benchmark::kMillisecond);

void BM_MainWindow_SDLFloor(benchmark::State& state)
{
    PresentFloor<MainWindow>(state, Display().mainPicture);
}
BENCHMARK(BM_MainWindow_SDLFloor)->Unit(benchmark::kMillisecond);
} // namespace
